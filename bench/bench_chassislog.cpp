// Chassis-log views over logs of 1,000 and 1,000,000 records: the cost follows the records returned, not the
// size of the log (each filter dimension has its index, a time window becomes a range of sequence numbers), and
// the engine's steps through a range without a match are answered at once.
//
// BM_ChassisLogScale/<view> runs the engine's view on both logs, turn about, and reports the mean time of each
// ("us_1k", "us_1m") and their ratio ("ratio", at most 3). The views the commands offer are measured as whole
// processes by bench/chassislog.sh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "bench_common.h"
#include "chassis_log.h"
#include "store.h"
#include "velmar_vqlog.h"

namespace {

constexpr int64_t kT0 = 1766102400; // the first record's time; one record a second after it
constexpr int kSmall = 1000, kLarge = 1000000;

// The chassis of a log size, built once: the registry's messages in turn, from the reporting agents in turn.
bench::Chassis &useLog(int records) {
    return bench::chassis("blade", "log-" + std::to_string(records), [records](bench::Chassis &) {
        sim::setFact("retention", "chassisLog", "capacity", std::to_string(2 * records));
        sim::chassisLogClear();
        sim::chassisLogAddGenerated(records, kT0, 1);
    });
}

// Local time text of a record time, as the view options take it.
std::string localTime(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    struct tm tmv {};
    localtime_r(&tt, &tmv);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tmv);
    return text;
}

// One view of the engine, 25 records at most, on the log of the given size (in bulk mode: a hundred records a
// request, nothing between requests).
using View = std::function<int(int records)>;

int middleSeq() {
    int first = 0, last = 0;
    XJVQLWRAPGetEventRange(&first, &last);
    return (first + last) / 2;
}

void runScale(benchmark::State &state, const View &view) {
    static char buffer[1 << 20];
    VelmarSetOutputContext(0);
    useLog(kSmall);
    useLog(kLarge);
    constexpr int kRuns = 20;
    double small = 0, large = 0;
    for (auto _ : state) {
        for (int records : {kSmall, kLarge}) {
            useLog(records);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i) {
                VelmarSetOutputBuffer(buffer, sizeof buffer);
                benchmark::DoNotOptimize(view(records));
            }
            const double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            (records == kSmall ? small : large) += us / kRuns;
            if (records == kLarge) state.SetIterationTime(us / kRuns / 1e6);
        }
    }
    VelmarSetOutputBuffer(nullptr, 0);
    const auto n = static_cast<double>(state.iterations());
    state.counters["us_1k"] = small / n;
    state.counters["us_1m"] = large / n;
    state.counters["ratio"] = large / small;
}

int engine(const char *agent, const char *categories, const char *subcategories, const char *severities,
           const std::string &from, const std::string &to, int startSeq) {
    return GetEvtsWithMultipleFilter(agent, categories, subcategories, severities,
                                     from.empty() ? nullptr : from.c_str(), to.empty() ? nullptr : to.c_str(), startSeq,
                                     25, VQLOG_MODE_BULK);
}

void BM_ChassisLogScale(benchmark::State &state, const char *which) {
    const std::string w = which;
    View view;
    if (w == "newest") view = [](int) { return engine(nullptr, nullptr, nullptr, nullptr, "", "", 0); };
    else if (w == "category") view = [](int) { return engine(nullptr, "audit", nullptr, nullptr, "", "", 0); };
    else if (w == "severity") view = [](int) { return engine(nullptr, nullptr, nullptr, "critical", "", "", 0); };
    else if (w == "agent") view = [](int) { return engine("SEL", nullptr, nullptr, nullptr, "", "", 0); };
    else if (w == "subcategory") view = [](int) { return engine(nullptr, nullptr, "fan", nullptr, "", "", 0); };
    else if (w == "sequence")
        view = [](int) { return engine(nullptr, nullptr, nullptr, nullptr, "", "", middleSeq()); };
    else if (w == "window")
        view = [](int records) {
            const int64_t mid = kT0 + records / 2;
            return engine(nullptr, nullptr, nullptr, nullptr, localTime(mid), localTime(mid + 49), 0);
        };
    runScale(state, view);
}

// One request of the engine into a range already found without a match, on the large log (a filter that
// matches nothing makes the engine step down through the whole log, a batch at a time).
void BM_ChassisLogEmptyStep(benchmark::State &state) {
    useLog(kLarge);
    int first = 0, last = 0;
    XJVQLWRAPGetEventRange(&first, &last);
    const char *none[] = {"NOSUCH"};
    ChassisLogRecordList *list = nullptr;
    XJVQLWRAPGetEventsWithMultipleFilter(0, nullptr, 0, none, 1, nullptr, 0, 0, 0, 0, static_cast<uint32_t>(last), 10,
                                         &list);
    XJVQLWRAPFreeGeneric(list);
    uint32_t start = static_cast<uint32_t>(last);
    for (auto _ : state) {
        XJVQLWRAPGetEventsWithMultipleFilter(0, nullptr, 0, none, 1, nullptr, 0, 0, 0, 0, start, 10, &list);
        benchmark::DoNotOptimize(list);
        XJVQLWRAPFreeGeneric(list);
        start = start > 10u + static_cast<uint32_t>(first) ? start - 10 : static_cast<uint32_t>(last);
    }
}

// The service's filtered retrieval alone: one batch of 150 audit records of severity critical.
void BM_ServiceFilteredBatch(benchmark::State &state) {
    useLog(static_cast<int>(state.range(0)));
    int first = 0, last = 0;
    XJVQLWRAPGetEventRange(&first, &last);
    const uint16_t category = VQLOG_CATEGORY_AUDIT, severity = VQLOG_SEVERITY_WARNING;
    for (auto _ : state) {
        ChassisLogRecordList *list = nullptr;
        XJVQLWRAPGetEventsWithMultipleFilter(0, &category, 1, nullptr, 0, &severity, 1, 0, 0, 0,
                                             static_cast<uint32_t>(last), 150, &list);
        benchmark::DoNotOptimize(list);
        state.counters["records"] = list ? list->count : 0;
        XJVQLWRAPFreeGeneric(list);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_ChassisLogScale, newest, "newest")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChassisLogScale, category, "category")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChassisLogScale, severity, "severity")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChassisLogScale, agent, "agent")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChassisLogScale, subcategory, "subcategory")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChassisLogScale, sequence, "sequence")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ChassisLogScale, window, "window")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChassisLogEmptyStep);
BENCHMARK(BM_ServiceFilteredBatch)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
