// In-process cost of the job queue view and the event filter listing and export on a blade enclosure that
// holds a full job store.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_common.h"
#include "jobs_sim.h"

namespace {

// Runs as the seed of the "blade/jobs" chassis, so once per process: whichever benchmark here
// comes first pays for it, before its timed loop, and the others find the store already filled.
void fillJobStore(bench::Chassis &) {
    for (int64_t n = 0; n < sim::kJobCapacity; ++n) {
        sim::Job j;
        j.name = "ConfigRAID:RAID.ChassisIntegrated.1-1";
        j.type = 0x3C;
        j.state = sim::kJobScheduled;
        j.status = "Scheduled";
        j.messageId = "JCP001";
        j.message = "Task successfully scheduled.";
        j.timesValid = true;
        sim::jobAdd(j);
    }
}

void runLine(benchmark::State &state, std::vector<std::string> words) {
    // The variant name gives these jobs a store of their own; seeding plain "blade" would change
    // the chassis that other benchmarks measure.
    bench::chassis("blade", "jobs", fillJobStore);
    // Static because 1 MiB is too much to put on the stack safely; each run starts it again as an
    // empty string.
    static char buffer[1024 * 1024];
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}

void BM_JobqueueViewFullStore(benchmark::State &state) { runLine(state, {"jobqueue", "view"}); }
void BM_EventFiltersListAll(benchmark::State &state) { runLine(state, {"eventfilters", "get", "-c", "zhc.alert.all"}); }
void BM_EventFiltersExport(benchmark::State &state) {
    runLine(state, {"eventfilters", "get", "-c", "zhc.alert.all", "-f"});
}

} // namespace

BENCHMARK(BM_JobqueueViewFullStore);
BENCHMARK(BM_EventFiltersListAll);
BENCHMARK(BM_EventFiltersExport);
