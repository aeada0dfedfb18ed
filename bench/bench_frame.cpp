// In-process cost of dispatch: help, a rejected line and a property read, on a fresh blade enclosure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"
#include "velmar_prop.h"

namespace {

struct BenchChassis {
    std::string dir;
    BenchChassis() {
        char tmpl[] = "/tmp/velmar-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        sim_open((dir + "/chassis.db").c_str(), "blade");
        uint32_t sid = 0, priv = 0;
        ssn_open_local("root", &sid, &priv);
        VelmarSetSidValue(sid);
        VelmarSetPrivMask(priv);
    }
    ~BenchChassis() {
        sim_close();
        std::filesystem::remove_all(dir);
    }
};

BenchChassis &chassis() {
    static BenchChassis c;
    return c;
}

void runLine(benchmark::State &state, std::vector<std::string> words) {
    chassis();
    static char buffer[256 * 1024];
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        VelmarSetOutputBuffer(buffer, sizeof buffer); // remote context: output stays in the buffer
        benchmark::DoNotOptimize(VelmarMain(static_cast<int>(words.size()), argv.data(), VELMAR_IF_REMOTE));
    }
    VelmarSetOutputBuffer(nullptr, 0);
}

void BM_Help(benchmark::State &state) { runLine(state, {"velmar", "help"}); }
void BM_InvalidSubcommand(benchmark::State &state) { runLine(state, {"velmar", "nosuch"}); }

void BM_PropertyRead(benchmark::State &state) {
    chassis();
    char buf[16384];
    for (auto _ : state) benchmark::DoNotOptimize(GetProperty("IOM", "IOInfo", sizeof buf, buf));
}

void BM_ConfigKeyRead(benchmark::State &state) {
    chassis();
    char buf[64];
    for (auto _ : state) benchmark::DoNotOptimize(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf));
}

} // namespace

BENCHMARK(BM_Help);
BENCHMARK(BM_InvalidSubcommand);
BENCHMARK(BM_PropertyRead);
BENCHMARK(BM_ConfigKeyRead);
