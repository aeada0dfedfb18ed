// Benchmarks of config: one object write and the import of a whole exported configuration file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "store.h"
#include "velmar.h"

namespace {

// A fresh blade enclosure in a temporary directory, with the default administrator logged in locally.
struct BenchChassis {
    std::string dir;
    BenchChassis() {
        char tmpl[] = "/tmp/velmar-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("VELMAR_SIM_TIMESCALE", "0", 1);
        sim_open((dir + "/chassis.db").c_str(), "blade");
        uint32_t sid = 0, priv = 0;
        ssn_open_local("root", &sid, &priv);
        VelmarSetSidValue(sid);
        VelmarSetPrivMask(priv);
    }
    ~BenchChassis() {
        VelmarSetOutputBuffer(nullptr, 0);
        sim_close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

VelmarStatus runLine(std::vector<std::string> words, uint32_t iface, char *buf, uint32_t size) {
    words.insert(words.begin(), "velmar");
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    buf[0] = '\0';
    VelmarSetOutputBuffer(buf, size);
    return VelmarMain(static_cast<int>(words.size()), argv.data(), iface);
}

void BM_ConfigSingleWrite(benchmark::State &state) {
    BenchChassis chassis;
    static char buf[4096];
    int n = 0;
    for (auto _ : state) {
        const std::string value = std::to_string(600 + (n++ % 100));
        benchmark::DoNotOptimize(
            runLine({"config", "-g", "cfgSessionManagement", "-o", "cfgSsnMgtSshIdleTimeout", value}, VELMAR_IF_FIRMWARE,
                    buf, sizeof buf));
    }
}
BENCHMARK(BM_ConfigSingleWrite)->Unit(benchmark::kMicrosecond);

void BM_ConfigImportFullExport(benchmark::State &state) {
    BenchChassis chassis;
    static char buf[1 << 20];
    runLine({"getconfig", "-f", "cfg.txt"}, VELMAR_IF_REMOTE, buf, sizeof buf);
    std::string file(buf);
    for (size_t p = 0; (p = file.find("\r\n", p)) != std::string::npos;) file.erase(p, 1);
    std::ofstream(sim::hostPath("/tmp/cfg.txt"), std::ios::binary) << file;
    for (auto _ : state) {
        const VelmarStatus s = runLine({"config", "-f", "/tmp/cfg.txt"}, VELMAR_IF_REMOTE, buf, sizeof buf);
        if (s != VELMAR_OK) state.SkipWithError("import failed");
    }
}
BENCHMARK(BM_ConfigImportFullExport)->Unit(benchmark::kMillisecond);

} // namespace

// The benchmark program's main is the one of bench_getconfig.cpp.
