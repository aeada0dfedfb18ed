// getconfig in-process: one large group and the whole configuration group file, on a blade enclosure.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"

namespace {

struct Chassis {
    std::string dir;
    std::vector<char> out = std::vector<char>(1 << 20);
    Chassis() {
        char tmpl[] = "/tmp/velmar-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("VELMAR_SIM_TIMESCALE", "0", 1);
        sim_open((dir + "/chassis.db").c_str(), "blade");
        uint32_t sid = 0, priv = 0;
        ssn_open_local("root", &sid, &priv);
        VelmarSetSidValue(sid);
        VelmarSetPrivMask(priv);
    }
    ~Chassis() {
        VelmarSetOutputBuffer(nullptr, 0);
        sim_close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    VelmarStatus run(std::vector<std::string> words, uint32_t iface) {
        words.insert(words.begin(), "velmar");
        std::vector<char *> argv;
        for (auto &w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        VelmarSetOutputBuffer(out.data(), static_cast<uint32_t>(out.size()));
        return VelmarMain(static_cast<int>(words.size()), argv.data(), iface);
    }
};

void BM_GetconfigLargestGroup(benchmark::State &state) {
    Chassis c;
    for (auto _ : state) {
        VelmarStatus s = c.run({"getconfig", "-g", "cfgChassisPower"}, VELMAR_IF_REMOTE);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GetconfigLargestGroup)->Unit(benchmark::kMicrosecond);

void BM_GetconfigServerGroup(benchmark::State &state) {
    Chassis c;
    for (auto _ : state) {
        VelmarStatus s = c.run({"getconfig", "-g", "cfgServerInfo", "-i", "1"}, VELMAR_IF_REMOTE);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GetconfigServerGroup)->Unit(benchmark::kMicrosecond);

void BM_GetconfigExport(benchmark::State &state) {
    Chassis c;
    for (auto _ : state) {
        VelmarStatus s = c.run({"getconfig", "-f", "chassis.cfg"}, VELMAR_IF_REMOTE);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GetconfigExport)->Unit(benchmark::kMillisecond);

} // namespace

