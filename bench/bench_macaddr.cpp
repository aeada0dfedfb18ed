// Benchmarks of the address reports: the views of getmacaddress and the chassis-assigned address overview on a
// full blade enclosure (a server in each of its 16 slots, three cards each), beside the module report of the
// same chassis.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_common.h"
#include "store.h"

namespace {

// Fills every slot of the default blade enclosure with a single-width server of the same kind as slot 1's.
void fillEnclosure(bench::Chassis &) {
    for (int s = 1; s <= 16; ++s) {
        const std::string id = std::to_string(s);
        char factory[18], assigned[18];
        std::snprintf(factory, sizeof factory, "00:1E:C9:10:%02X:01", 0x40 + s);
        std::snprintf(assigned, sizeof assigned, "F8:B1:56:00:%02X:01", 0x40 + s);
        sim::setFact("slot", id, "status", "1");
        sim::setFact("slot", id, "masterSlot", id);
        if (sim::factInt("server", id, "present", 0) != 0) {
            sim::setFact("server", id, "bladeWidth", "1");
            continue;
        }
        for (const auto &[field, value] : sim::factFields("server", "1")) sim::setFact("server", id, field, value);
        sim::setFact("server", id, "bladeSlot", id);
        sim::setFact("server", id, "bladeMacAddress", factory);
        sim::setFact("server", id, "bladePerMacAddress", assigned);
        sim::setFact("power", id, "state", "on");
    }
}

void runFull(benchmark::State &state, std::vector<std::string> words) {
    bench::chassis("blade", "full", fillEnclosure);
    static std::vector<char> out(1 << 18);
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, out.data(), static_cast<uint32_t>(out.size()));
    for (auto _ : state) {
        const VelmarStatus s = line.run();
        if (s != VELMAR_OK) state.SkipWithError("report failed");
        benchmark::DoNotOptimize(s);
    }
}

} // namespace

BENCHMARK_CAPTURE(runFull, getmodinfo_full, {"getmodinfo"});
BENCHMARK_CAPTURE(runFull, getmacaddress_all_full, {"getmacaddress", "-a"});
BENCHMARK_CAPTURE(runFull, getmacaddress_full, {"getmacaddress"});
BENCHMARK_CAPTURE(runFull, getmacaddress_assignment_full, {"getmacaddress", "-c", "all"});
BENCHMARK_CAPTURE(runFull, getqorfaddr_full, {"getqorfaddr"});
