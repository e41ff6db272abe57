// The hydraulic searches that run on every key release of the main window. The ditch
// depth search is measured twice at each depth, the fast search beside the plain 1 mm loop
// ("BM_DitchDepth_Fast/depth_10m" against "BM_DitchDepth_Literal/depth_10m").
#include "bench/BenchEngine.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A series of `count` diameters from 300 mm up in steps of 50 mm (inner 10 mm less).
PipeMaterial series(int count)
{
    PipeMaterial m;
    m.name = QStringLiteral("series");
    for (int i = 0; i < count; ++i) {
        m.nominal.append(Numbers::formatG(300 + 50 * i));
        m.inner.append(Numbers::formatG(290 + 50 * i));
    }
    m.prefix = QStringLiteral("DN");
    m.roughness = 0.013;
    m.pipeType = QStringLiteral(u"钢管");
    return m;
}

constexpr bool open = true;
constexpr double sideSlope = 1.0, gradient = 0.002, roughness = 0.02, width = 0.5;

// The flow that a depth of `steps` millimetres carries, in L/s, so that the search ends there.
double flowAtSteps(int steps)
{
    return DitchSection(open, sideSlope, gradient, roughness, AccumulatedDepth(steps), width).flow * 1000;
}

} // namespace

static void BM_SelectDiameter_200Entries_TakesLast(benchmark::State &state)
{
    const PipeMaterial pipe = series(200);
    const double flow = CircularSection(10240, 1.0, 3, 0.013).flow; // only the last entry carries it
    for (auto _ : state)
        benchmark::DoNotOptimize(SelectDiameter(pipe, true, flow, 1.0, 3));
}
BENCHMARK(BM_SelectDiameter_200Entries_TakesLast);

// A series of the usual length; the search itself takes up to 10000 slopes.
static void BM_SlopeForDiameter_15Entries_NearVelocityLimit(benchmark::State &state)
{
    PipeMaterial pipe = series(15);
    pipe.pipeType = QStringLiteral(u"塑料管");
    // 300 mm (inner 290) reaches 5 m/s at about 140 per mille; ask for a little less.
    const double flow = CircularSection(290, 1.0, 139, 0.013).flow;
    const PipeResult check = SlopeForDiameter(pipe, true, 300, flow, 1.0);
    if (!check.success || check.slope < 130)
        state.SkipWithError("the case does not end near the velocity limit");
    for (auto _ : state)
        benchmark::DoNotOptimize(SlopeForDiameter(pipe, true, 300, flow, 1.0));
}
BENCHMARK(BM_SlopeForDiameter_15Entries_NearVelocityLimit);

static void BM_DitchDepth_Fast(benchmark::State &state, int steps)
{
    const double flow = flowAtSteps(steps);
    for (auto _ : state)
        benchmark::DoNotOptimize(DitchDepthForFlow(open, sideSlope, gradient, roughness, width, flow));
}
static void BM_DitchDepth_Literal(benchmark::State &state, int steps)
{
    const double flow = flowAtSteps(steps);
    for (auto _ : state)
        benchmark::DoNotOptimize(DitchDepthForFlowLiteral(open, sideSlope, gradient, roughness, width, flow));
}
BENCHMARK_CAPTURE(BM_DitchDepth_Fast, depth_0.1m, 100);
BENCHMARK_CAPTURE(BM_DitchDepth_Literal, depth_0.1m, 100);
BENCHMARK_CAPTURE(BM_DitchDepth_Fast, depth_10m, 10000);
BENCHMARK_CAPTURE(BM_DitchDepth_Literal, depth_10m, 10000);
BENCHMARK_CAPTURE(BM_DitchDepth_Fast, depth_1000m, 999999);
BENCHMARK_CAPTURE(BM_DitchDepth_Literal, depth_1000m, 999999)->Unit(benchmark::kMillisecond);

// One section evaluation, the unit in which the searches are counted.
static void BM_DitchSection(benchmark::State &state)
{
    double h = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DitchSection(open, sideSlope, gradient, roughness, h, width));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DitchSection);

// The material list and one material over a user pipes file of many sections: both
// grow with the file, not with its square ("BM_PipeList_UserSections/100000").
static void BM_PipeList_UserSections(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipes.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("the pipes file cannot be written");
        return;
    }
    for (int i = 0; i < state.range(0); ++i)
        file.write(QStringLiteral("[pipe%1]\r\nDiamter=100|200\r\nInnerDiamter=98|196\r\nCrudeRadio=0.011\r\n")
                       .arg(i)
                       .toUtf8());
    file.close();
    CatalogueDb &db = BenchEngine::shared().engine.db();
    const QString last = QStringLiteral("pipe%1").arg(state.range(0) - 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FillPipeList(db, path));
        benchmark::DoNotOptimize(LoadPipeMaterial(db, path, last));
    }
}
BENCHMARK(BM_PipeList_UserSections)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
