// In-process cost of dispatch: help, a rejected line, a property read and a configuration key read (warm and from
// cold), on a blade enclosure.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "bench_common.h"
#include "velmar_prop.h"

namespace {

void runLine(benchmark::State &state, std::vector<std::string> words) {
    bench::chassis("blade");
    static char buffer[256 * 1024];
    bench::Line line(std::move(words), VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}

void BM_Help(benchmark::State &state) { runLine(state, {"help"}); }
void BM_InvalidSubcommand(benchmark::State &state) { runLine(state, {"nosuch"}); }

// A property read (IOM/IOInfo, built from the I/O modules' facts) warm, against its limit of 20 us, and from cold
// (a new connection and an empty read cache, as a process meets them), against 40 us.
void propertyRead(benchmark::State &state, bool cold) {
    bench::chassis("blade");
    char buf[16384];
    bench::Limit limit(state, cold ? 40 : 20);
    for (auto _ : state) {
        if (cold) bench::coldStore();
        benchmark::DoNotOptimize(limit.time([&] { return GetProperty("IOM", "IOInfo", sizeof buf, buf); }));
    }
}
void BM_PropertyRead(benchmark::State &state) { propertyRead(state, false); }
void BM_PropertyReadCold(benchmark::State &state) { propertyRead(state, true); }

// The least any reader of the store pays from cold, to read beside BM_PropertyReadCold (it has no limit of its
// own): SQLite opening the store (its schema read, and the write-ahead log's shared memory set up again as for the
// only process using the store) and stepping one row of the metadata table, with no code of ours in between.
void BM_StoreOpenOneRow(benchmark::State &state) {
    const std::string path = bench::chassis("blade").store();
    bench::coldStore();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3 *h = nullptr;
        sqlite3_open_v2(path.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        int keepLog = 1; // as the store's connections do: the close leaves the log for the next one
        sqlite3_file_control(h, "main", SQLITE_FCNTL_PERSIST_WAL, &keepLog);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, "SELECT value FROM meta LIMIT 1", -1, &st, nullptr);
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_finalize(st);
        sqlite3_close(h);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// A configuration key read, warm and from cold.
void configKeyRead(benchmark::State &state, bool cold) {
    bench::chassis("blade");
    char buf[64];
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            bench::coldStore();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(GetCfgmgrProperty("REPOSITORY_smb_version", buf, sizeof buf));
    }
}
void BM_ConfigKeyRead(benchmark::State &state) { configKeyRead(state, false); }
void BM_ConfigKeyReadCold(benchmark::State &state) { configKeyRead(state, true); }

} // namespace

BENCHMARK(BM_Help);
BENCHMARK(BM_InvalidSubcommand);
BENCHMARK(BM_PropertyRead)->UseManualTime();
BENCHMARK(BM_PropertyReadCold)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreOpenOneRow)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConfigKeyRead);
BENCHMARK(BM_ConfigKeyReadCold)->Unit(benchmark::kMicrosecond);
