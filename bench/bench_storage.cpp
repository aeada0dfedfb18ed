// In-process cost of raid get on the shared-storage chassis: every physical disk with its properties over the
// profile's full enclosure, and over shelves of more disks to show the cost per object listed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_common.h"
#include "store.h"

namespace {

constexpr int kProfileDisks = 25;
constexpr const char *kTemplateDisk = "4625"; // a ready disk of the profile's enclosure

// Adds disks (copies of a ready disk in further bays) until the chassis holds total of them.
bench::Seed moreDisks(int total) {
    return [total](bench::Chassis &) {
        const auto fields = sim::factFields("smilobj", kTemplateDisk);
        sim::Tx tx;
        for (int bay = kProfileDisks; bay < total; ++bay) {
            const std::string id = std::to_string(7000 + bay);
            for (const auto &[field, value] : fields) {
                std::string v = value;
                if (field == "fqdd") v = "Disk.Bay." + std::to_string(bay) + v.substr(v.find(':'));
                sim::setFact("smilobj", id, field, v);
            }
        }
        tx.commit();
    };
}

void BM_RaidGetPdisksWithProperties(benchmark::State &state) {
    const int disks = static_cast<int>(state.range(0));
    if (disks == kProfileDisks) bench::chassis("storage");
    else bench::chassis("storage", "disks" + std::to_string(disks), moreDisks(disks));
    static char buffer[4 * 1024 * 1024];
    bench::Line line({"raid", "get", "pdisks", "-o"}, VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) {
        const VelmarStatus s = line.run();
        if (s != VELMAR_OK) state.SkipWithError("raid get pdisks -o failed");
        benchmark::DoNotOptimize(s);
    }
    state.SetComplexityN(disks);
    state.counters["disks"] = disks;
}

void BM_RaidGetControllersWithProperties(benchmark::State &state) {
    bench::chassis("storage");
    static char buffer[1024 * 1024];
    bench::Line line({"raid", "get", "controllers", "-o"}, VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}

} // namespace

BENCHMARK(BM_RaidGetPdisksWithProperties)
    ->Arg(kProfileDisks)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RaidGetControllersWithProperties)->Unit(benchmark::kMillisecond);
