// The data file of a network (version 1.50) with 100, 1,000 and 10,000 segments: saving and
// loading a random tree with its manhole table, and laying out its plan.
#include "detail/DetailDataFile.h"
#include "detail/NetworkLayout.h"
#include "bench/BenchPairs.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Network {
    DetailCalcList segments;
    NetworkInputs inputs;
};

// A random tree: manhole Jk (k ≥ 1) drains to one of the manholes before it, J0 is the
// outfall; every manhole has a ground level and coordinates.
Network randomNetwork(int segments)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    Network n;
    n.segments.reserve(segments);
    for (int k = 1; k <= segments; ++k) {
        std::uniform_int_distribution<int> parent(std::max(0, k - 8), k - 1);
        TDetailCalcData d = NewDetailCalcData();
        d.D_管段长度_m = 20 + 60 * unit(random);
        d.D_本段汇水面积_ha = 0.05 + 0.5 * unit(random);
        d.D_本段径流系数 = 0.6;
        d.D_重现期_y = 3;
        d.D_汇流时间_min = 10;
        d.D_设计流量_ls = 50 + 500 * unit(random);
        d.D_管道材质 = QStringLiteral("钢筋混凝土管");
        d.D_管径前缀 = QStringLiteral("DN");
        d.D_管径mm = 300 + 100 * (k % 8);
        d.D_内径mm = d.D_管径mm;
        d.D_坡度千分之 = 2.5;
        d.D_起点井 = QStringLiteral("J%1").arg(k);
        d.D_终点井 = QStringLiteral("J%1").arg(parent(random));
        n.segments << d;
    }
    for (int k = 0; k <= segments; ++k)
        n.inputs.manholes << NetworkManhole{QStringLiteral("J%1").arg(k), 10 + unit(random), 1000 * unit(random),
                                            1000 * unit(random)};
    return n;
}

DetailFileSettings fileSettings()
{
    return {QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("3"), QStringLiteral("10"),
            QStringLiteral("钢筋混凝土管"), true, QStringLiteral("2.5")};
}

} // namespace

static void BM_SaveNetworkData(benchmark::State &state)
{
    const Network n = randomNetwork(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("network.txt"));
    for (auto _ : state)
        SaveDetailData(path, fileSettings(), n.segments, std::nullopt, n.inputs);
}
BENCHMARK(BM_SaveNetworkData)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_LoadNetworkData(benchmark::State &state)
{
    const Network n = randomNetwork(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("network.txt"));
    SaveDetailData(path, fileSettings(), n.segments, std::nullopt, n.inputs);
    for (auto _ : state) {
        const DetailFileLoad load = LoadDetailData(path);
        benchmark::DoNotOptimize(load.content.segments.size());
    }
}
BENCHMARK(BM_LoadNetworkData)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_LayoutNetwork(benchmark::State &state)
{
    const Network n = randomNetwork(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const NetworkLayout layout = LayoutNetwork(n.segments, {});
        benchmark::DoNotOptimize(layout.nodes.size());
    }
}
BENCHMARK(BM_LayoutNetwork)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Loading and saving grow with the file: ten times the segments, about ten times the time.
STORM_BENCH_PAIR("BM_LoadNetworkData/10000", "BM_LoadNetworkData/1000", "≈10× (linear), < 1 s");
STORM_BENCH_PAIR("BM_SaveNetworkData/10000", "BM_SaveNetworkData/1000", "≈10× (linear), < 1 s");
