// In-process cost of dispatch: help, a rejected line, a property read and a configuration key read (warm and from
// cold), on a blade enclosure.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_common.h"
#include "velmar_prop.h"

namespace {

void runLine(benchmark::State &state, std::vector<std::string> words) {
    bench::chassis("blade");
    static char buffer[256 * 1024];
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}

void BM_Help(benchmark::State &state) { runLine(state, {"help"}); }
void BM_InvalidSubcommand(benchmark::State &state) { runLine(state, {"nosuch"}); }

// A property read (IOM/IOInfo, built from the I/O modules' facts) warm, against its limit of 20 us, and from cold
// (a new connection and an empty read cache, as a process meets them), against 40 us.
void propertyRead(benchmark::State &state, bool cold) {
    bench::chassis("blade");
    char buf[16384];
    bench::Limit limit(state, cold ? 40 : 20);
    for (auto _ : state) {
        if (cold) bench::coldStore();
        benchmark::DoNotOptimize(limit.time([&] { return GetProperty("IOM", "IOInfo", sizeof buf, buf); }));
    }
}
void BM_PropertyRead(benchmark::State &state) { propertyRead(state, false); }
void BM_PropertyReadCold(benchmark::State &state) { propertyRead(state, true); }

// A configuration key read, warm and from cold.
void configKeyRead(benchmark::State &state, bool cold) {
    bench::chassis("blade");
    char buf[64];
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            bench::coldStore();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf));
    }
}
void BM_ConfigKeyRead(benchmark::State &state) { configKeyRead(state, false); }
void BM_ConfigKeyReadCold(benchmark::State &state) { configKeyRead(state, true); }

} // namespace

BENCHMARK(BM_Help);
BENCHMARK(BM_InvalidSubcommand);
BENCHMARK(BM_PropertyRead)->UseManualTime();
BENCHMARK(BM_PropertyReadCold)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigKeyRead);
BENCHMARK(BM_ConfigKeyReadCold)->Unit(benchmark::kMicrosecond);
