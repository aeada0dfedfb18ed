// In-process cost of dispatch: help, a rejected line and a property read, on a blade enclosure.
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

// A property read, against its limit of 20 us.
void BM_PropertyRead(benchmark::State &state) {
    bench::chassis("blade");
    char buf[16384];
    const bench::Limit limit(state, 20);
    for (auto _ : state) benchmark::DoNotOptimize(GetProperty("IOM", "IOInfo", sizeof buf, buf));
}

void BM_ConfigKeyRead(benchmark::State &state) {
    bench::chassis("blade");
    char buf[64];
    for (auto _ : state) benchmark::DoNotOptimize(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf));
}

} // namespace

BENCHMARK(BM_Help);
BENCHMARK(BM_InvalidSubcommand);
BENCHMARK(BM_PropertyRead);
BENCHMARK(BM_ConfigKeyRead);
