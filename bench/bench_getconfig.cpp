// getconfig in-process: one large group and the whole configuration group file, on a blade enclosure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_common.h"

namespace {

// The chassis and the command line are set up before the loop, so only the runs are timed, without
// a coldStore between them.
void runGetconfig(benchmark::State &state, std::vector<std::string> words) {
    bench::chassis("blade");
    // Static, so the 1 MiB is allocated once for all three benchmarks and outlives the line, which
    // keeps only a pointer to it.
    static std::vector<char> out(1 << 20);
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, out.data(), static_cast<uint32_t>(out.size()));
    for (auto _ : state) {
        VelmarStatus s = line.run();
        benchmark::DoNotOptimize(s);
    }
}

void BM_GetconfigLargestGroup(benchmark::State &state) { runGetconfig(state, {"getconfig", "-g", "cfgChassisPower"}); }
BENCHMARK(BM_GetconfigLargestGroup)->Unit(benchmark::kMicrosecond);

void BM_GetconfigServerGroup(benchmark::State &state) {
    runGetconfig(state, {"getconfig", "-g", "cfgServerInfo", "-i", "1"});
}
BENCHMARK(BM_GetconfigServerGroup)->Unit(benchmark::kMicrosecond);

// Over the remote interface the exported text lands in the buffer.
void BM_GetconfigExport(benchmark::State &state) { runGetconfig(state, {"getconfig", "-f", "chassis.cfg"}); }
BENCHMARK(BM_GetconfigExport)->Unit(benchmark::kMillisecond);

} // namespace
