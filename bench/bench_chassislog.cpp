// Filtered chassis-log views over logs of 10,000 and 100,000 records: the cost follows the records returned,
// not the size of the log (each filter dimension has its index), and one request holds at most a batch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_common.h"
#include "chassis_log.h"
#include "store.h"
#include "velmar_vqlog.h"

namespace {

constexpr int64_t kT0 = 1766102400;

// One chassis per log size, built once: categories in turn, one record in 13 critical and one in 10 a warning,
// one in 7 from the SEL agent, sub-categories by message id.
void fillLog(int records) {
    sim::exec("DELETE FROM chassis_log_tlv; DELETE FROM chassis_log;");
    static const char *const ids[] = {"PSU0001", "FAN0001", "TMP0120", "USR0030", "CFG0001", "SUP0518", "SRV0101"};
    sim::Tx tx;
    for (int i = 1; i <= records; ++i) {
        const int severity = i % 13 == 0 ? 1 : i % 10 == 0 ? 2 : 3;
        const std::string text = "Event " + std::to_string(i) + " of the benchmark log" + std::string(1, '\0');
        sim::chassisLogAddRecord(1 + i % 5, severity, i % 7 == 0 ? VQLOG_AGENT_SEL : VQLOG_AGENT_ZHC, kT0 + i,
                                 ids[i % 7], {{VQLOG_TLV_MESSAGE, text}, {VQLOG_TLV_FQDD, "System.Chassis.1"}});
    }
    tx.commit();
}

void useLog(int records) {
    bench::chassis("blade", "log-" + std::to_string(records), [records](bench::Chassis &) { fillLog(records); });
}

// The service's filtered retrieval alone: one batch of 150 audit records of severity critical.
void BM_ServiceFilteredBatch(benchmark::State &state) {
    useLog(static_cast<int>(state.range(0)));
    int first = 0, last = 0;
    XJVQLWRAPGetEventRange(&first, &last);
    const uint16_t category = VQLOG_CATEGORY_AUDIT, severity = VQLOG_SEVERITY_CRITICAL;
    for (auto _ : state) {
        ChassisLogRecordList *list = nullptr;
        XJVQLWRAPGetEventsWithMultipleFilter(0, &category, 1, nullptr, 0, &severity, 1, 0, 0, 0,
                                             static_cast<uint32_t>(last), 150, &list);
        benchmark::DoNotOptimize(list);
        state.counters["records"] = list ? list->count : 0;
        XJVQLWRAPFreeGeneric(list);
    }
}

// The engine as chassislog view -c audit -s critical -n 25 runs it, printing into a host buffer.
void BM_EngineFilteredView(benchmark::State &state) {
    useLog(static_cast<int>(state.range(0)));
    static char buffer[1 << 20];
    VelmarSetOutputContext(0);
    for (auto _ : state) {
        VelmarSetOutputBuffer(buffer, sizeof buffer);
        benchmark::DoNotOptimize(
            GetEvtsWithMultipleFilter(nullptr, "audit", nullptr, "critical", nullptr, nullptr, 0, 25, VQLOG_MODE_BULK));
    }
    VelmarSetOutputBuffer(nullptr, 0);
}

// A sub-category view of 150 records (one request of the remote batch size).
void BM_EngineSubcategoryView(benchmark::State &state) {
    useLog(static_cast<int>(state.range(0)));
    static char buffer[1 << 22];
    VelmarSetOutputContext(0);
    for (auto _ : state) {
        VelmarSetOutputBuffer(buffer, sizeof buffer);
        benchmark::DoNotOptimize(
            GetEvtsWithMultipleFilter(nullptr, nullptr, "tmp", nullptr, nullptr, nullptr, 0, 150, VQLOG_MODE_BULK));
    }
    VelmarSetOutputBuffer(nullptr, 0);
}

} // namespace

BENCHMARK(BM_ServiceFilteredBatch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineFilteredView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSubcategoryView)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
