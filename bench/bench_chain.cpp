// The detailed calculation of chains of 10, 100 and 1000 mixed pipe and ditch segments over
// the built-in catalogue: the initial calculation with the redisplay of every row, and the
// recalculation. The time per segment should stay flat as the chain grows.
#include "bench/BenchEngine.h"
#include "bench/BenchPairs.h"
#include "catalogue/Catalogue.h"
#include "detail/CalcDetail.h"
#include "detail/DetailRows.h"
#include "book/BookFont.h"

#include <benchmark/benchmark.h>

namespace {

// Every fourth segment is an open trapezoidal ditch, the others concrete pipes.
DetailCalcList mixedChain(int n)
{
    DetailCalcList list;
    for (int i = 0; i < n; ++i) {
        TDetailCalcData s = NewDetailCalcData();
        s.D_管段长度_m = 40;
        s.D_本段汇水面积_ha = 0.05;
        s.D_本段径流系数 = 0.6;
        s.D_重现期_y = 3;
        s.D_坡度千分之 = 3;
        if (i % 4 == 3) {
            s.D_管道材质 = QStringLiteral("梯形明沟");
            s.D_沟底宽_m = 2.0;
            s.D_粗糙系数 = 0.02;
            s.D_沟边坡系数 = 1.5;
        } else {
            s.D_管道材质 = QStringLiteral("钢筋混凝土管");
        }
        list.append(s);
    }
    return list;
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

void chain(benchmark::State &state, bool recalculation)
{
    BenchEngine &e = BenchEngine::shared();
    e.load(QStringLiteral("上海"), QStringLiteral("上海"));
    const int n = static_cast<int>(state.range(0));
    DetailCalcList list = mixedChain(n);
    CalcDetail(e.engine, list, mainInputs(), false, ChainMaterialSource(e.engine)); // sized once
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, BookFont::measure());
    grid.setRowCount(n + 1);
    for (auto _ : state) {
        const DetailCalcOutcome o = CalcDetail(e.engine, list, mainInputs(), recalculation, ChainMaterialSource(e.engine));
        if (o.status != DetailCalcOutcome::Status::Done) {
            state.SkipWithError("the chain stopped");
            break;
        }
        RefreshDetailRows(grid, list, 1, n, false, BookFont::measure());
        benchmark::DoNotOptimize(grid.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

static void BM_Chain_Initial(benchmark::State &state)
{
    chain(state, false);
}
BENCHMARK(BM_Chain_Initial)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

static void BM_Chain_Recalc(benchmark::State &state)
{
    chain(state, true);
}
BENCHMARK(BM_Chain_Recalc)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

STORM_BENCH_PAIR("BM_Chain_Initial/1000", "BM_Chain_Initial/10", "≈100× (linear), < 100 ms");
STORM_BENCH_PAIR("BM_Chain_Recalc/1000", "BM_Chain_Recalc/10", "≈100× (linear)");
