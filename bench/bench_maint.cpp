// In-process cost of the job queue view and the event filter listing and export on a blade enclosure that
// holds a full job store.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jobs_sim.h"
#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"

namespace {

struct MaintChassis {
    std::string dir;
    uint32_t sid = 0, priv = 0;
    MaintChassis() {
        char tmpl[] = "/tmp/velmar-bench-maint-XXXXXX";
        dir = mkdtemp(tmpl);
        use();
        for (int64_t n = 0; n < sim::kJobCapacity; ++n) {
            sim::Job j;
            j.name = "ConfigRAID:RAID.ChassisIntegrated.1-1";
            j.type = 0x3C;
            j.state = sim::kJobScheduled;
            j.status = "Scheduled";
            j.messageId = "JCP001";
            j.message = "Task successfully scheduled.";
            j.timesValid = true;
            sim::jobAdd(j);
        }
        ssn_open_local("root", &sid, &priv);
    }
    ~MaintChassis() { std::filesystem::remove_all(dir); }
    void use() const { sim_open((dir + "/chassis.db").c_str(), "blade"); }
};

void runLine(benchmark::State &state, std::vector<std::string> words) {
    static MaintChassis chassis;
    chassis.use();
    VelmarSetSidValue(chassis.sid);
    VelmarSetPrivMask(chassis.priv);
    static char buffer[1024 * 1024];
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        VelmarSetOutputBuffer(buffer, sizeof buffer); // remote context: output stays in the buffer
        benchmark::DoNotOptimize(VelmarMain(static_cast<int>(words.size()), argv.data(), VELMAR_IF_REMOTE));
    }
    VelmarSetOutputBuffer(nullptr, 0);
}

void BM_JobqueueViewFullStore(benchmark::State &state) { runLine(state, {"velmar", "jobqueue", "view"}); }
void BM_EventFiltersListAll(benchmark::State &state) {
    runLine(state, {"velmar", "eventfilters", "get", "-c", "zhc.alert.all"});
}
void BM_EventFiltersExport(benchmark::State &state) {
    runLine(state, {"velmar", "eventfilters", "get", "-c", "zhc.alert.all", "-f"});
}

} // namespace

BENCHMARK(BM_JobqueueViewFullStore);
BENCHMARK(BM_EventFiltersListAll);
BENCHMARK(BM_EventFiltersExport);
