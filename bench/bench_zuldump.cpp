// zuldump of a full blade enclosure (a server in every slot, every I/O module present) in-process, against
// the reports it chains run one after the other as command lines of their own. Each iteration runs both; the
// reported time is the dump's, the counters give the chain's and the dump's time over it (target: 1.2 or less).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench_common.h"
#include "store.h"

namespace {

constexpr const char *kChained[] = {"getsysinfo",  "getssninfo", "getsensorinfo", "getioinfo", "getdcinfo",
                                    "getmodinfo",  "getpbinfo",  "getkvminfo",    "getniccfg", "getredundancymode",
                                    "gettracelog", "getzullog",  "getsel"};

void fillEnclosure(bench::Chassis &) {
    const uint32_t slots = 16;
    sim::Tx tx;
    for (uint32_t n = 1; n <= slots; ++n) {
        const std::string id = std::to_string(n);
        sim::setFact("slot", id, "status", "1");
        sim::setFact("slot", id, "masterSlot", id);
        sim::setFact("server", id, "present", "1");
        if (!sim::fact("server", id, "bladeModel")) sim::setFact("server", id, "bladeModel", "ZX-630");
        if (!sim::fact("server", id, "kyvraGeneration")) sim::setFact("server", id, "kyvraGeneration", "11");
    }
    for (uint32_t n = 1; n <= 6; ++n) sim::setFact("iom", std::to_string(n), "iomPresent", "1");
    tx.commit();
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_ZuldumpFullEnclosure(benchmark::State &state) {
    const bench::Chassis &c = bench::chassis("blade", "full", fillEnclosure);
    static std::vector<char> out(4 << 20);
    const auto size = static_cast<uint32_t>(out.size());
    // The remote interface keeps the reports' text in the host buffer; the dump moves it on to the session's
    // chunk-transfer file at its log sections, which is emptied between iterations.
    bench::Line dump({"zuldump"}, VELMAR_IF_REMOTE, out.data(), size);
    std::vector<std::unique_ptr<bench::Line>> chain;
    for (const char *cmd : kChained)
        chain.push_back(
            std::make_unique<bench::Line>(std::vector<std::string>{cmd}, VELMAR_IF_REMOTE, out.data(), size));
    const std::string chunk = sim::hostPath("/fwupd/" + std::to_string(c.sid) + "_chunk_transfer");
    double dumpTotal = 0, chainTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (auto &line : chain) benchmark::DoNotOptimize(line->run());
        const double chainTime = seconds(start);
        start = std::chrono::steady_clock::now();
        const VelmarStatus s = dump.run();
        const double dumpTime = seconds(start);
        ::unlink(chunk.c_str());
        if (s != VELMAR_OK) state.SkipWithError("zuldump failed");
        state.SetIterationTime(dumpTime);
        dumpTotal += dumpTime;
        chainTotal += chainTime;
    }
    if (state.iterations() > 0 && chainTotal > 0) {
        state.counters["chain_ms"] = 1000.0 * chainTotal / static_cast<double>(state.iterations());
        state.counters["dump_over_chain"] = dumpTotal / chainTotal;
    }
}

} // namespace

BENCHMARK(BM_ZuldumpFullEnclosure)->UseManualTime()->Unit(benchmark::kMillisecond);
