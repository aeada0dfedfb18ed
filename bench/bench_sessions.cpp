// The session listing with a full session table (32 sessions), as the diagnostic dump runs it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"

namespace {

void GetssninfoFullTable(benchmark::State &state) {
    char dir[] = "/tmp/velmar-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    sim_open((std::string(dir) + "/chassis.db").c_str(), "blade");
    uint32_t sid = 0, priv = 0;
    for (int i = 0; i < 31; ++i) ssn_open_local(i % 2 ? "root" : "operator", &sid, &priv);
    VelmarSetSidValue(sid);
    VelmarSetPrivMask(priv);
    static char buffer[64 * 1024];
    std::string w0 = "velmar", w1 = "getssninfo";
    char *argv[] = {w0.data(), w1.data(), nullptr};
    for (auto _ : state) {
        VelmarSetOutputBuffer(buffer, sizeof buffer);
        benchmark::DoNotOptimize(VelmarMain(2, argv, VELMAR_IF_REMOTE));
    }
    VelmarSetOutputBuffer(nullptr, 0);
    sim_close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(GetssninfoFullTable);

} // namespace

