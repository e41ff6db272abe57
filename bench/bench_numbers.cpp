/*
 * Times Numbers::formatG on a fifteen-digit double and Numbers::roundDecimals to three places,
 * keeping each result alive with DoNotOptimize.
 */
#include "common/Numbers.h"

#include <benchmark/benchmark.h>

static void BM_FormatG(benchmark::State &state)
{
    double v = 2.3456789012345;
    for (auto _ : state)
        benchmark::DoNotOptimize(Numbers::formatG(v));
}
BENCHMARK(BM_FormatG);

static void BM_RoundDecimals(benchmark::State &state)
{
    double v = 123.456789;
    for (auto _ : state)
        benchmark::DoNotOptimize(Numbers::roundDecimals(3, v));
}
BENCHMARK(BM_RoundDecimals);
