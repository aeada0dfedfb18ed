// Benchmarks of config: one object write, and the export of the whole configuration with the import of that file
// with values changed.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench_common.h"
#include "store.h"

namespace {

// One configuration write (a value that changes every time), against its limit of 200 us.
void BM_ConfigSingleWrite(benchmark::State &state) {
    bench::chassis("blade");
    static char buf[4096];
    int n = 0;
    bench::Limit limit(state, 200);
    for (auto _ : state) {
        const std::string value = std::to_string(600 + (n++ % 100));
        bench::Line line({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", value},
                         VELMAR_IF_FIRMWARE, buf, sizeof buf);
        benchmark::DoNotOptimize(limit.time([&] { return line.run(); }));
    }
}
BENCHMARK(BM_ConfigSingleWrite)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Values of the exported file that every round changes (to the value given and the next one in turn).
constexpr std::pair<const char *, int> kChanged[] = {
    {"cfgSsnMgtWebserverTimeout", 1800},   {"cfgSsnMgtTelnetIdleTimeout", 1800}, {"cfgSsnMgtSshIdleTimeout", 1800},
    {"cfgSerialConsoleIdleTimeout", 1800}, {"cfgSerialHistorySize", 8000},       {"cfgADAuthTimeout", 120},
};

// The export of the whole configuration (getconfig -f) and the import of that file with values changed (config
// -f), together against their limit of 20 ms; the counter "reprepared" counts the statements SQLite prepared
// again meanwhile (none in a steady state).
void BM_ConfigExportImport(benchmark::State &state) {
    bench::chassis("blade");
    static char buf[1 << 20];
    bench::Line exporter({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE, buf, sizeof buf);
    bench::Line importer({"config", "-f", "/fwupd/cfg.txt"}, VELMAR_IF_REMOTE, buf, sizeof buf);
    const std::string path = sim::hostPath("/fwupd/cfg.txt");
    int round = 0;
    int64_t reprepared = 0;
    bench::Limit limit(state, 20000);
    for (auto _ : state) {
        const int64_t before = sim::statementReprepares();
        VelmarStatus s = limit.time([&] { return exporter.run(); });
        std::string file(buf);
        for (size_t p = 0; (p = file.find("\r\n", p)) != std::string::npos;) file.erase(p, 1);
        ++round;
        for (const auto &[key, base] : kChanged) {
            const std::string at = std::string("\n") + key + "=";
            const size_t p = file.find(at);
            if (p == std::string::npos) continue;
            const size_t end = file.find('\n', p + at.size());
            file.replace(p + at.size(), end - p - at.size(), std::to_string(base + round % 2));
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
        if (s == VELMAR_OK) s = limit.timeMore([&] { return importer.run(); });
        if (s != VELMAR_OK) state.SkipWithError("the export or the import failed");
        reprepared += sim::statementReprepares() - before;
    }
    state.counters["reprepared"] = static_cast<double>(reprepared);
}
BENCHMARK(BM_ConfigExportImport)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
