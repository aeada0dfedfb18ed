// Benchmarks of the chassis reports: each report in-process on the default blade enclosure, and the whole
// velmar getsysinfo process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "session_mgr.h"
#include "sim.h"
#include "velmar.h"
#include "velmar_output.h"

namespace fs = std::filesystem;

namespace {

struct Chassis {
    std::string dir;
    std::vector<char> out = std::vector<char>(1 << 16);

    Chassis() {
        char tmpl[] = "/tmp/velmar-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        sim_open((dir + "/chassis.db").c_str(), "blade");
        uint32_t sid = 0, priv = 0;
        ssn_open_local("root", &sid, &priv);
        VelmarSetSidValue(sid);
        VelmarSetPrivMask(priv);
        VelmarSetOutputBuffer(out.data(), static_cast<uint32_t>(out.size()));
    }
    ~Chassis() {
        VelmarSetOutputBuffer(nullptr, 0);
        sim_close();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Chassis &chassis() {
    static Chassis c;
    return c;
}

void runReport(benchmark::State &state, std::vector<std::string> words) {
    Chassis &c = chassis();
    words.insert(words.begin(), "velmar");
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        const VelmarStatus s = VelmarMain(static_cast<int>(words.size()), argv.data(), VELMAR_IF_REMOTE);
        ResetVelmarOutBuffer();
        if (s != VELMAR_OK) state.SkipWithError("report failed");
        benchmark::DoNotOptimize(s);
    }
    (void)c;
}

std::string binDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

void BM_GetsysinfoProcess(benchmark::State &state) {
    Chassis &c = chassis();
    const std::string program = binDir() + "/velmar";
    const std::string store = c.dir + "/chassis.db";
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            setenv("VELMAR_SIM_STORE", store.c_str(), 1);
            execl(program.c_str(), "velmar", "getsysinfo", static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("velmar getsysinfo failed");
    }
}

} // namespace

BENCHMARK_CAPTURE(runReport, getsysinfo, {"getsysinfo"});
BENCHMARK_CAPTURE(runReport, getmodinfo, {"getmodinfo"});
BENCHMARK_CAPTURE(runReport, getsensorinfo, {"getsensorinfo"});
BENCHMARK_CAPTURE(runReport, getsensorinfo_compact, {"getsensorinfo", "-c"});
BENCHMARK_CAPTURE(runReport, getioinfo, {"getioinfo"});
BENCHMARK_CAPTURE(runReport, getioinfo_stack, {"getioinfo", "-s"});
BENCHMARK(BM_GetsysinfoProcess)->Unit(benchmark::kMillisecond);

