// The main calculation through the engine over the built-in catalogue: the formula step
// with its evaluation for a manual city and for each automatic kind, against the closed
// form of the same formula; a city load; the main calculation of modes 1 to 3.
#include "bench/BenchEngine.h"
#include "bench/BenchPairs.h"
#include "calc/SelfTest.h"
#include "calc/StormEngine.h"
#include "catalogue/Catalogue.h"
#include "common/CpuState.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

void formulaStep(benchmark::State &state, const QString &province, const QString &city, double P, double t)
{
    BenchEngine &e = BenchEngine::shared();
    e.load(province, city);
    for (auto _ : state) {
        const CalcOutcome o = e.engine.calculateIntensity(province, city, P, t, false);
        benchmark::DoNotOptimize(o.status);
    }
}

} // namespace

// The floor: the same formula as the manual city's (上海, P = 5, t = 10) in closed form.
static void BM_FormulaStep_Floor(benchmark::State &state)
{
    volatile double P = 5;
    volatile double t = 10;
    // As the engine does at its entry: a dirty upper vector state left by a system library
    // would make every instruction below many times slower (see common/CpuState.h).
    CpuState::clearUpperVectorState();
    for (auto _ : state)
        benchmark::DoNotOptimize(1600 * (1 + 0.846 * std::log10(P)) / std::pow(t + 7, 0.656));
}
BENCHMARK(BM_FormulaStep_Floor);

static void BM_FormulaStep_Manual(benchmark::State &state)
{
    formulaStep(state, QStringLiteral("上海"), QStringLiteral("上海"), 5, 10);
}
BENCHMARK(BM_FormulaStep_Manual);

// calc_type 2: choice by conditions among 24 formulas (per-P first).
static void BM_FormulaStep_Auto2(benchmark::State &state)
{
    formulaStep(state, QStringLiteral("广东"), QStringLiteral("广州(中心城区)"), 5, 10);
}
BENCHMARK(BM_FormulaStep_Auto2);

// calc_type 2 with range variables (the interval formula for 1 ≤ P < 10).
static void BM_FormulaStep_Auto2Range(benchmark::State &state)
{
    formulaStep(state, QStringLiteral("广东"), QStringLiteral("广州(中心城区)"), 2.5, 10);
}
BENCHMARK(BM_FormulaStep_Auto2Range);

// calc_type 3: the direct table lookup.
static void BM_FormulaStep_Auto3Lookup(benchmark::State &state)
{
    formulaStep(state, QStringLiteral("广东"), QStringLiteral("深圳(西部流域和水系)"), 3.7, 10.2);
}
BENCHMARK(BM_FormulaStep_Auto3Lookup);

// calc_type 3 without a table row: the fallback to the formulas.
static void BM_FormulaStep_Auto3Fallback(benchmark::State &state)
{
    formulaStep(state, QStringLiteral("广东"), QStringLiteral("深圳(西部流域和水系)"), 4, 7);
}
BENCHMARK(BM_FormulaStep_Auto3Fallback);

static void BM_CityLoad(benchmark::State &state)
{
    BenchEngine &e = BenchEngine::shared();
    e.engine.loadCityList(QStringLiteral("广东"));
    for (auto _ : state) {
        const CityLoadResult r = e.engine.loadCity(QStringLiteral("广东"), QStringLiteral("广州(中心城区)"), false);
        benchmark::DoNotOptimize(r.loaded);
    }
}
BENCHMARK(BM_CityLoad);

static void mainCalculation(benchmark::State &state, int mode, const QString &material)
{
    BenchEngine &e = BenchEngine::shared();
    e.load(QStringLiteral("上海"), QStringLiteral("上海"));
    CalcRequest r;
    r.mode = mode;
    r.province = QStringLiteral("上海");
    r.city = QStringLiteral("上海");
    r.material = material;
    for (auto _ : state) {
        const CalcOutcome o = e.engine.calculate(r);
        benchmark::DoNotOptimize(o.book.size());
    }
}

static void BM_MainCalc_Mode1(benchmark::State &state)
{
    mainCalculation(state, 1, QStringLiteral("PVC-U排水管"));
}
BENCHMARK(BM_MainCalc_Mode1);

static void BM_MainCalc_Mode2(benchmark::State &state)
{
    mainCalculation(state, 2, QStringLiteral("PVC-U排水管"));
}
BENCHMARK(BM_MainCalc_Mode2);

static void BM_MainCalc_Mode3Pipe(benchmark::State &state)
{
    mainCalculation(state, 3, QStringLiteral("钢筋混凝土管"));
}
BENCHMARK(BM_MainCalc_Mode3Pipe);

static void BM_MainCalc_Mode3Ditch(benchmark::State &state)
{
    mainCalculation(state, 3, QStringLiteral("梯形明沟"));
}
BENCHMARK(BM_MainCalc_Mode3Ditch);


// The catalogue self-test, one calculation per iteration: the sweep goes on from where the
// last iteration left it (city loads included, as the sweep does them) and starts again
// at its end.
static void BM_SelfTest_PerCalculation(benchmark::State &state)
{
    BenchEngine &e = BenchEngine::shared();
    auto sweep = std::make_unique<SelfTest::Sweep>(e.engine);
    CalcRequest r;
    for (auto _ : state) {
        if (!sweep->next(r)) {
            sweep = std::make_unique<SelfTest::Sweep>(e.engine);
            sweep->next(r);
        }
        const CalcOutcome o = e.engine.calculate(r);
        benchmark::DoNotOptimize(o.status);
    }
}
BENCHMARK(BM_SelfTest_PerCalculation);

STORM_BENCH_PAIR("BM_SelfTest_PerCalculation", "BM_FormulaStep_Floor", "≤ 50× the closed form");
STORM_BENCH_PAIR("BM_FormulaStep_Manual", "BM_FormulaStep_Floor", "≤ 50× the closed form");
STORM_BENCH_PAIR("BM_FormulaStep_Auto2", "BM_FormulaStep_Floor", "≤ 50× the closed form");
STORM_BENCH_PAIR("BM_FormulaStep_Auto2Range", "BM_FormulaStep_Floor", "≤ 50× the closed form");
STORM_BENCH_PAIR("BM_FormulaStep_Auto3Lookup", "BM_FormulaStep_Floor", "≤ 50× the closed form");
STORM_BENCH_PAIR("BM_FormulaStep_Auto3Fallback", "BM_FormulaStep_Floor", "≤ 50× the closed form");
STORM_BENCH_PAIR("BM_CityLoad", "", "");
STORM_BENCH_PAIR("BM_MainCalc_Mode1", "", "");
STORM_BENCH_PAIR("BM_MainCalc_Mode2", "", "");
STORM_BENCH_PAIR("BM_MainCalc_Mode3Pipe", "", "");
STORM_BENCH_PAIR("BM_MainCalc_Mode3Ditch", "", "");
