// Benchmarks of the chassis reports: each report in-process on the default blade enclosure, and the whole
// velmar getsysinfo process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"

namespace fs = std::filesystem;

namespace {

void runReport(benchmark::State &state, std::vector<std::string> words) {
    bench::chassis("blade");
    static std::vector<char> out(1 << 16);
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, out.data(), static_cast<uint32_t>(out.size()));
    for (auto _ : state) {
        const VelmarStatus s = line.run();
        if (s != VELMAR_OK) state.SkipWithError("report failed");
        benchmark::DoNotOptimize(s);
    }
}

// getmodinfo on the default blade enclosure, against its limit of 0.5 ms.
void BM_GetmodinfoLimit(benchmark::State &state) {
    bench::chassis("blade");
    static std::vector<char> out(1 << 16);
    bench::Line line({"getmodinfo"}, VELMAR_IF_REMOTE, out.data(), static_cast<uint32_t>(out.size()));
    const bench::Limit limit(state, 500);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}

std::string binDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

void BM_GetsysinfoProcess(benchmark::State &state) {
    const std::string store = bench::chassis("blade").store();
    const std::string program = binDir() + "/velmar";
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            setenv("VELMAR_SIM_STORE", store.c_str(), 1);
            execl(program.c_str(), "velmar", "getsysinfo", static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("velmar getsysinfo failed");
    }
}

} // namespace

BENCHMARK_CAPTURE(runReport, getsysinfo, {"getsysinfo"});
BENCHMARK_CAPTURE(runReport, getmodinfo, {"getmodinfo"});
BENCHMARK_CAPTURE(runReport, getsensorinfo, {"getsensorinfo"});
BENCHMARK_CAPTURE(runReport, getsensorinfo_compact, {"getsensorinfo", "-c"});
BENCHMARK_CAPTURE(runReport, getioinfo, {"getioinfo"});
BENCHMARK_CAPTURE(runReport, getioinfo_stack, {"getioinfo", "-s"});
BENCHMARK_CAPTURE(runReport, getactiveerrors, {"getactiveerrors"});
BENCHMARK_CAPTURE(runReport, getpminfo, {"getpminfo"});
BENCHMARK_CAPTURE(runReport, getfanreqinfo, {"getfanreqinfo"});
BENCHMARK(BM_GetmodinfoLimit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetsysinfoProcess)->Unit(benchmark::kMillisecond);
