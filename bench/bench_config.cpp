// Benchmarks of config: one object write and the import of a whole exported configuration file.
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
    const bench::Limit limit(state, 200);
    for (auto _ : state) {
        const std::string value = std::to_string(600 + (n++ % 100));
        bench::Line line({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", value},
                         VELMAR_IF_FIRMWARE, buf, sizeof buf);
        benchmark::DoNotOptimize(line.run());
    }
}
BENCHMARK(BM_ConfigSingleWrite)->Unit(benchmark::kMicrosecond);

void BM_ConfigImportFullExport(benchmark::State &state) {
    bench::chassis("blade");
    static char buf[1 << 20];
    bench::Line({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE, buf, sizeof buf).run();
    std::string file(buf);
    for (size_t p = 0; (p = file.find("\r\n", p)) != std::string::npos;) file.erase(p, 1);
    std::ofstream(sim::hostPath("/fwupd/cfg.txt"), std::ios::binary) << file;
    bench::Line import({"config", "-f", "/fwupd/cfg.txt"}, VELMAR_IF_REMOTE, buf, sizeof buf);
    // The import of the whole exported configuration, against its limit of 10 ms.
    const bench::Limit limit(state, 10000);
    for (auto _ : state) {
        if (import.run() != VELMAR_OK) state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ConfigImportFullExport)->Unit(benchmark::kMillisecond);

} // namespace
