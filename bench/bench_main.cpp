// The benchmarks of every subsystem are linked into one program.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
