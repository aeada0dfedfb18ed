// Chassis-log views over logs of 1,000 and 1,000,000 records, in time order and out of it: the cost follows the
// records returned, not the size of the log (each filter dimension has its index, a time window becomes ranges of
// sequence numbers, one for each stretch of the log in time order).
//
// BM_ChassisLogScale/<view>/<shape> runs the engine's view on both logs of a shape, turn about, and reports the
// mean time of each ("us_1k", "us_1m"), their ratio ("ratio") and the ratio as a share of its limit of 3
// ("of_limit"). Every run meets the store as a new process does (a new connection, nothing remembered of earlier
// searches; the connection's opening is not timed). The views the commands offer are measured as whole processes
// by bench/chassislog.sh.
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

// The chassis of a log size and shape, built once: the registry's messages in turn, from the reporting agents in
// turn, one a second. Out of time order: nine tenths in time order, then a twentieth of older records (a bulk
// load of an old log), then a twentieth from a clock set back to the middle of the log.
bench::Chassis &useLog(int records, bool ordered = true) {
    const std::string variant = "log-" + std::to_string(records) + (ordered ? "" : "-unordered");
    return bench::chassis("blade", variant, [records, ordered](bench::Chassis &) {
        sim::setFact("retention", "chassisLog", "capacity", std::to_string(2 * records));
        sim::chassisLogClear();
        if (ordered) {
            sim::chassisLogAddGenerated(records, kT0, 1);
            return;
        }
        const int twentieth = records / 20;
        sim::chassisLogAddGenerated(records - 2 * twentieth, kT0, 1);
        sim::chassisLogAddGenerated(twentieth, kT0 - 4 * int64_t{records}, 1);
        sim::chassisLogAddGenerated(twentieth, kT0 + int64_t{records} * 9 / 20, 1);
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

void runScale(benchmark::State &state, const View &view, bool ordered) {
    static char buffer[1 << 20];
    VelmarSetOutputContext(0);
    useLog(kSmall, ordered);
    useLog(kLarge, ordered);
    constexpr int kRuns = 20;
    double small = 0, large = 0;
    for (auto _ : state) {
        for (int records : {kSmall, kLarge}) {
            useLog(records, ordered);
            double us = 0;
            for (int i = 0; i < kRuns; ++i) {
                // A new connection, nothing remembered of earlier searches; opened before the clock starts.
                bench::coldStore();
                benchmark::DoNotOptimize(sim::clockMs());
                VelmarSetOutputBuffer(buffer, sizeof buffer);
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(view(records));
                us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            }
            (records == kSmall ? small : large) += us / kRuns;
            if (records == kLarge) state.SetIterationTime(us / kRuns / 1e6);
        }
    }
    VelmarSetOutputBuffer(nullptr, 0);
    const auto n = static_cast<double>(state.iterations());
    state.counters["us_1k"] = small / n;
    state.counters["us_1m"] = large / n;
    state.counters["ratio"] = large / small;
    state.counters["of_limit"] = large / small / 3;
}

int engine(const char *agent, const char *categories, const char *subcategories, const char *severities,
           const std::string &from, const std::string &to, int startSeq) {
    return GetEvtsWithMultipleFilter(agent, categories, subcategories, severities,
                                     from.empty() ? nullptr : from.c_str(), to.empty() ? nullptr : to.c_str(), startSeq,
                                     25, VQLOG_MODE_BULK);
}

void BM_ChassisLogScale(benchmark::State &state, const char *which, bool ordered) {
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
    runScale(state, view, ordered);
}

// The service's filtered retrieval alone: one batch of 150 audit records of severity critical.
void BM_ServiceFilteredBatch(benchmark::State &state) {
    useLog(static_cast<int>(state.range(0)));
    int first = 0, last = 0;
    XJVQLWRAPGetEventRange(&first, &last);
    const uint16_t category = VQLOG_CATEGORY_AUDIT, severity = VQLOG_SEVERITY_WARNING;
    for (auto _ : state) {
        state.PauseTiming();
        bench::coldStore(); // nothing remembered of the search before
        benchmark::DoNotOptimize(sim::clockMs());
        state.ResumeTiming();
        ChassisLogRecordList *list = nullptr;
        XJVQLWRAPGetEventsWithMultipleFilter(0, &category, 1, nullptr, 0, &severity, 1, 0, 0, 0,
                                             static_cast<uint32_t>(last), 150, &list);
        benchmark::DoNotOptimize(list);
        state.counters["records"] = list ? list->count : 0;
        XJVQLWRAPFreeGeneric(list);
    }
}

} // namespace

#define VELMAR_SCALE(view)                                                                                             \
    BENCHMARK_CAPTURE(BM_ChassisLogScale, view##_ordered, #view, true)                                                 \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    BENCHMARK_CAPTURE(BM_ChassisLogScale, view##_unordered, #view, false)                                              \
        ->UseManualTime()                                                                                              \
        ->Unit(benchmark::kMicrosecond)
VELMAR_SCALE(newest);
VELMAR_SCALE(category);
VELMAR_SCALE(severity);
VELMAR_SCALE(agent);
VELMAR_SCALE(subcategory);
VELMAR_SCALE(sequence);
VELMAR_SCALE(window);
BENCHMARK(BM_ServiceFilteredBatch)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMicrosecond);
