// The benchmarks of every subsystem are linked into one program. A benchmark with a limit reports the counter
// "of_limit" (its figure as a share of the limit): the program lists the figures beyond their limits at the end and
// then exits 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class LimitReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto it = run.counters.find("of_limit");
            if (it != run.counters.end() && it->second.value > 1.0)
                over_.push_back(run.benchmark_name() + " (" + std::to_string(it->second.value) + " of its limit)");
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::vector<std::string> &over() const { return over_; }

private:
    std::vector<std::string> over_;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    LimitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (reporter.over().empty()) return 0;
    std::fprintf(stderr, "beyond their limits:\n");
    for (const std::string &name : reporter.over()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 1;
}
