// The evaluator runs on every keystroke and in the self-test sweep, so its cost per call
// matters. The baseline computes the same storm intensity directly with the maths library.
#include "catalogue/UnitFormula.h"

#include <benchmark/benchmark.h>
#include <QString>
#include <cmath>

namespace {

const QString kTypicalFormula = QStringLiteral("2011*(1+0.811*(10g5))/(10+8)^(0.711)");

} // namespace

static void BM_EvalFormula(benchmark::State &state)
{
    const TFormula formula;
    for (auto _ : state)
        benchmark::DoNotOptimize(formula.Calc(kTypicalFormula));
}
BENCHMARK(BM_EvalFormula);

// As callers use it: a fresh evaluator for each evaluation.
static void BM_EvalFormula_CreateAndCalc(benchmark::State &state)
{
    for (auto _ : state) {
        const TFormula formula;
        benchmark::DoNotOptimize(formula.Calc(kTypicalFormula));
    }
}
BENCHMARK(BM_EvalFormula_CreateAndCalc);

static void BM_EvalFormula_ClosedForm(benchmark::State &state)
{
    double A = 2011, C = 0.811, P = 5, t = 10, b = 8, n = 0.711;
    for (auto _ : state) {
        benchmark::DoNotOptimize(A);
        benchmark::DoNotOptimize(C);
        benchmark::DoNotOptimize(P);
        benchmark::DoNotOptimize(t);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(A * (1 + C * std::log10(P)) / std::pow(t + b, n));
    }
}
BENCHMARK(BM_EvalFormula_ClosedForm);
