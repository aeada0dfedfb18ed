// The session listing with a full session table, as the diagnostic dump runs it.
#include <benchmark/benchmark.h>

#include "bench_common.h"

namespace {

// Root's own session and 30 more of root and operator in turn; the listing runs in the last (an operator's).
void fillSessionTable(bench::Chassis &c) {
    for (int i = 1; i < 31; ++i) ssn_open_local(i % 2 ? "root" : "operator", &c.sid, &c.priv);
}

void GetssninfoFullTable(benchmark::State &state) {
    bench::chassis("blade", "sessions", fillSessionTable);
    static char buffer[64 * 1024];
    bench::Line line({"getssninfo"}, VELMAR_IF_REMOTE, buffer, sizeof buffer);
    for (auto _ : state) benchmark::DoNotOptimize(line.run());
}
BENCHMARK(GetssninfoFullTable);

} // namespace
