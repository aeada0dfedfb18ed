// Benchmarks of the read-only reports in-process, each on every family that offers it, against its limits:
//
//   BM_Report/<report>/<family>/warm  the line run again on an open connection whose kept reads are filled (a
//                                     long-lived host running the same line)
//   BM_Report/<report>/<family>/cold  a new connection and an empty read cache every iteration, as a process meets
//                                     them (the connection's opening and the schema's reading included)
//
// and the whole velmar getsysinfo process.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_common.h"

namespace fs = std::filesystem;

namespace {

// Every report from cold at most 1 ms; zuldump, which runs thirteen reports, at most 5 ms.
constexpr double kColdUs = 1000;

struct Report {
    const char *name;
    std::vector<std::string> words;
    std::vector<const char *> families; // the families that offer the command
    double warmUs;                      // the most the warm line may take
    double coldUs = kColdUs;            // the most the line from cold may take
};

const std::vector<const char *> kAll = {"blade", "storage", "sled"};

const std::vector<Report> &reports() {
    static const std::vector<Report> all = {
        {"getsysinfo", {"getsysinfo"}, kAll, 500},
        {"getmodinfo", {"getmodinfo"}, kAll, 500},
        {"getsensorinfo", {"getsensorinfo"}, kAll, 500},
        {"getsensorinfo-c", {"getsensorinfo", "-c"}, kAll, 500},
        {"getioinfo", {"getioinfo"}, kAll, 500},
        {"getioinfo-s", {"getioinfo", "-s"}, kAll, 500},
        {"getpbinfo", {"getpbinfo"}, kAll, 500},
        {"getpminfo", {"getpminfo"}, kAll, 500},
        {"getfanreqinfo", {"getfanreqinfo"}, {"blade"}, 500},
        {"getmacaddress-a", {"getmacaddress", "-a"}, kAll, 500},
        {"getversion", {"getversion"}, kAll, 500},
        {"getactiveerrors", {"getactiveerrors"}, kAll, 500},
        {"raid-get-pdisks-o", {"raid", "get", "pdisks", "-o"}, {"storage"}, 500},
        {"zuldump", {"zuldump"}, kAll, 5000, 5 * kColdUs},
        {"getconfig-g-cfgLanNetworking", {"getconfig", "-g", "cfgLanNetworking"}, kAll, 500},
        {"chassislog-view", {"chassislog", "view"}, kAll, 500},
    };
    return all;
}

void runReport(benchmark::State &state, const Report &report, const char *family, bool cold) {
    const bench::Chassis &c = bench::chassis(family);
    static std::vector<char> out(4 << 20);
    bench::Line line(report.words, VELMAR_IF_REMOTE, out.data(), static_cast<uint32_t>(out.size()));
    // zuldump moves its log sections on to the session's chunk-transfer file, which is emptied every time.
    const std::string chunk = sim_root_dir() + std::string("/fwupd/") + std::to_string(c.sid) + "_chunk_transfer";
    if (line.run() != VELMAR_OK) state.SkipWithError("the report failed");
    bench::Limit limit(state, cold ? report.coldUs : report.warmUs);
    for (auto _ : state) {
        if (cold) bench::coldStore();
        const VelmarStatus s = limit.time([&] { return line.run(); });
        ::unlink(chunk.c_str());
        if (s != VELMAR_OK) state.SkipWithError("the report failed");
    }
}

// Registered when the program starts, one pair for each report and family.
[[maybe_unused]] const bool kRegistered = [] {
    for (const Report &r : reports())
        for (const char *family : r.families)
            for (const bool cold : {false, true})
                benchmark::RegisterBenchmark(
                    (std::string("BM_Report/") + r.name + "/" + family + (cold ? "/cold" : "/warm")).c_str(),
                    [&r, family, cold](benchmark::State &state) { runReport(state, r, family, cold); })
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
    return true;
}();

std::string binDir() { return fs::read_symlink("/proc/self/exe").parent_path().string(); }

void BM_GetsysinfoProcess(benchmark::State &state) {
    const std::string store = bench::chassis("blade").store();
    const std::string program = binDir() + "/velmar";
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

BENCHMARK(BM_GetsysinfoProcess)->Unit(benchmark::kMillisecond);
