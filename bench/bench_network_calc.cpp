// The detailed calculation of a network (a random tree with manhole names) of 100, 1,000 and
// 10,000 segments over the built-in catalogue, both flow methods, with a chain of as many
// segments beside it, and the levels over the tree. Ordering the tree must not make the
// calculation grow faster than the chain's.
#include "bench/BenchEngine.h"
#include "bench/BenchPairs.h"
#include "detail/CalcDetail.h"
#include "detail/NetworkLevels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// A random tree: manhole Jk (k ≥ 1) drains to one of the eight manholes before it, J0 is the
// outfall. Areas are small so that 10,000 segments still find a pipe at the outfall.
DetailCalcList randomTree(int segments, bool named)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    DetailCalcList list;
    list.reserve(segments);
    for (int k = 1; k <= segments; ++k) {
        std::uniform_int_distribution<int> parent(std::max(0, k - 8), k - 1);
        TDetailCalcData s = NewDetailCalcData();
        s.D_管段长度_m = 20 + 40 * unit(random);
        s.D_本段汇水面积_ha = 0.001 + 0.004 * unit(random);
        s.D_本段径流系数 = 0.6;
        s.D_重现期_y = 3;
        s.D_坡度千分之 = 3;
        s.D_管道材质 = QStringLiteral("钢筋混凝土管");
        const int down = parent(random);
        if (named) {
            s.D_起点井 = QStringLiteral("J%1").arg(k);
            s.D_终点井 = QStringLiteral("J%1").arg(down);
        }
        list << s;
    }
    // Rows from the outfall upwards, as a table is often typed: the calculation reorders them.
    std::reverse(list.begin(), list.end());
    return list;
}

NetworkInputs groundOf(const DetailCalcList &list)
{
    NetworkInputs inputs;
    inputs.manholes << NetworkManhole{QStringLiteral("J0"), 10.0, std::nullopt, std::nullopt};
    for (const TDetailCalcData &s : list)
        inputs.manholes << NetworkManhole{s.D_起点井, 12.0, std::nullopt, std::nullopt};
    return inputs;
}

CalcRequest mainInputs()
{
    CalcRequest r;
    r.mode = 4;
    r.province = QStringLiteral("上海");
    r.city = QStringLiteral("上海");
    r.stormTime = QStringLiteral("10");
    r.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
    r.hengGuanPoDu = QStringLiteral("3.0");
    return r;
}

void calculate(benchmark::State &state, bool named, NetworkFlowMethod method)
{
    BenchEngine &e = BenchEngine::shared();
    e.load(QStringLiteral("上海"), QStringLiteral("上海"));
    const int n = static_cast<int>(state.range(0));
    const DetailCalcList table = randomTree(n, named);
    NetworkInputs network;
    network.method = method;
    for (auto _ : state) {
        DetailCalcList list = table;
        const DetailCalcOutcome o = CalcDetail(e.engine, list, mainInputs(), false, ChainMaterialSource(e.engine), network);
        if (o.status != DetailCalcOutcome::Status::Done) {
            state.SkipWithError("the calculation stopped");
            break;
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

static void BM_NetworkCalc_Chain(benchmark::State &state)
{
    calculate(state, false, NetworkFlowMethod::FlowSum);
}
BENCHMARK(BM_NetworkCalc_Chain)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_NetworkCalc_FlowSum(benchmark::State &state)
{
    calculate(state, true, NetworkFlowMethod::FlowSum);
}
BENCHMARK(BM_NetworkCalc_FlowSum)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_NetworkCalc_AreaSum(benchmark::State &state)
{
    calculate(state, true, NetworkFlowMethod::AreaSum);
}
BENCHMARK(BM_NetworkCalc_AreaSum)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

static void BM_NetworkLevels(benchmark::State &state)
{
    BenchEngine &e = BenchEngine::shared();
    e.load(QStringLiteral("上海"), QStringLiteral("上海"));
    const int n = static_cast<int>(state.range(0));
    DetailCalcList list = randomTree(n, true);
    if (CalcDetail(e.engine, list, mainInputs(), false, ChainMaterialSource(e.engine), NetworkInputs{}).status !=
        DetailCalcOutcome::Status::Done) {
        state.SkipWithError("the calculation stopped");
        return;
    }
    const NetworkInputs ground = groundOf(list);
    ChainLevelInputs inputs;
    inputs.startValue = QStringLiteral("1.2");
    for (auto _ : state) {
        const NetworkLevels levels = ComputeNetworkLevels(list, inputs, ground);
        benchmark::DoNotOptimize(levels.levels.segments.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_NetworkLevels)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The network grows with the table as the chain does: ten times the segments, about ten times
// the time, and no more than a few times the chain's.
STORM_BENCH_PAIR("BM_NetworkCalc_FlowSum/10000", "BM_NetworkCalc_FlowSum/1000", "≈10× (linear)");
STORM_BENCH_PAIR("BM_NetworkCalc_AreaSum/10000", "BM_NetworkCalc_AreaSum/1000", "≈10× (linear)");
STORM_BENCH_PAIR("BM_NetworkCalc_FlowSum/10000", "BM_NetworkCalc_Chain/10000", "≈1–3× the chain");
STORM_BENCH_PAIR("BM_NetworkLevels/10000", "BM_NetworkLevels/1000", "≈10× (linear), < 1 s");
