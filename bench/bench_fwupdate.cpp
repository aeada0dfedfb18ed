// In-process cost of fwupdate status requests on a shared-storage chassis: the listing of every target and
// update-package component, and the status of one controller.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_common.h"

namespace {

void runStatus(benchmark::State &state, std::vector<std::string> words) {
    bench::chassis("storage");
    static char buffer[256 * 1024];
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}

void BM_FwupdateStatusAll(benchmark::State &state) { runStatus(state, {"fwupdate", "-s", "-m", "all"}); }
void BM_FwupdateStatusZhc(benchmark::State &state) { runStatus(state, {"fwupdate", "-s", "-m", "zhc-active"}); }

} // namespace

BENCHMARK(BM_FwupdateStatusAll);
BENCHMARK(BM_FwupdateStatusZhc);
