// In-process cost of fwupdate status requests on a fresh shared-storage chassis: the listing of every
// target and update-package component, and the status of one controller.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"

namespace {

void runStatus(benchmark::State &state, std::vector<std::string> words) {
    char tmpl[] = "/tmp/velmar-bench-fw-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    sim_open((dir + "/chassis.db").c_str(), "storage");
    uint32_t sid = 0, priv = 0;
    ssn_open_local("root", &sid, &priv);
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);
    static char buffer[256 * 1024];
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        VelmarSetOutputBuffer(buffer, sizeof buffer); // remote context: output stays in the buffer
        benchmark::DoNotOptimize(VelmarMain(static_cast<int>(words.size()), argv.data(), VELMAR_IF_REMOTE));
    }
    VelmarSetOutputBuffer(nullptr, 0);
    sim_close();
    std::filesystem::remove_all(dir);
}

void BM_FwupdateStatusAll(benchmark::State &state) { runStatus(state, {"velmar", "fwupdate", "-s", "-m", "all"}); }
void BM_FwupdateStatusZhc(benchmark::State &state) { runStatus(state, {"velmar", "fwupdate", "-s", "-m", "zhc-active"}); }

} // namespace

BENCHMARK(BM_FwupdateStatusAll);
BENCHMARK(BM_FwupdateStatusZhc);
