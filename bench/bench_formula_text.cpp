// The formula step of every calculation: build the texts, put P and t in, evaluate.
// Compared with the same formula computed directly in C++.
#include "catalogue/FormulaText.h"

#include <benchmark/benchmark.h>
#include <cmath>

static TFormulaObject workedExample()
{
    TFormulaObject f;
    f.Formula_Type = 0x1111;
    f.a1 = QStringLiteral("2011");
    f.c = QStringLiteral("0.811");
    f.b = QStringLiteral("8");
    f.n = QStringLiteral("0.711");
    return f;
}

static void BM_FormulaText_BuildAndEvaluate(benchmark::State &state)
{
    TFormulaObject f = workedExample();
    for (auto _ : state) {
        FormulaText::BuildFormulaText(f);
        benchmark::DoNotOptimize(FormulaText::Evaluate(f, 5, 10));
    }
}
BENCHMARK(BM_FormulaText_BuildAndEvaluate);

static void BM_FormulaText_EvaluateOnly(benchmark::State &state)
{
    TFormulaObject f = workedExample();
    FormulaText::BuildFormulaText(f);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormulaText::Evaluate(f, 5, 10));
}
BENCHMARK(BM_FormulaText_EvaluateOnly);

static void BM_FormulaText_ClosedForm(benchmark::State &state)
{
    double P = 5, t = 10;
    for (auto _ : state) {
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(2011 * (1 + 0.811 * std::log10(P)) / std::pow(t + 8, 0.711));
    }
}
BENCHMARK(BM_FormulaText_ClosedForm);

static void BM_FormulaText_RangeVariables(benchmark::State &state)
{
    TFormulaObject f;
    f.Formula_Type = 0x1111;
    f.a1 = QStringLiteral("(2000+100LGP)");
    f.c = QStringLiteral("0");
    f.b = QStringLiteral("(8+0.1*T)");
    f.n = QStringLiteral("(0.6+0.05LGP)");
    for (auto _ : state) {
        TFormulaObject work;
        QString book;
        FormulaText::EvalRangeVariables(f, work, 2, 10, book);
        benchmark::DoNotOptimize(work.n);
    }
}
BENCHMARK(BM_FormulaText_RangeVariables);
