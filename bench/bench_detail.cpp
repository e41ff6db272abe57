// The segment table's file and workbook with 1000 segments: saving, loading, redisplaying
// and exporting a large drainage line.
#include "detail/DetailDataFile.h"
#include "detail/DetailRows.h"
#include "book/BookFont.h"
#include "detail/ExcelExport.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSegments = 1000;

DetailCalcList largeLine()
{
    DetailCalcList list;
    list.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        TDetailCalcData d = NewDetailCalcData();
        d.D_管段长度_m = 40 + i % 7 * 10.5;
        d.D_本段汇水面积_ha = 0.12 + i % 5 * 0.0313;
        d.D_本段径流系数 = 0.65;
        d.D_转输汇水面积_ha = i * 0.21;
        d.D_重现期_y = 3;
        d.D_汇流时间_min = 10 + i * 0.83;
        d.D_管内时间_min = 0.83;
        d.D_暴雨强度_lsha = 245.1234 - i * 0.1;
        d.D_综合径流系数 = 0.6312345;
        d.D_单位流量lsha = 151.7;
        d.D_设计流量_ls = 79.665 + i * 12.3;
        d.D_坡度千分之 = 2.5;
        d.D_流速_ms = 1.2;
        d.D_排水能力_ls = 95.4 + i * 13;
        d.D_管道坡降_m = 0.1;
        if (i % 4 == 3) {
            d.D_管道材质 = QStringLiteral("梯形明沟");
            d.D_粗糙系数 = 0.013;
            d.D_沟底宽_m = 0.6;
            d.D_沟深度_m = 0.35;
            d.D_沟边坡系数 = 1.5;
        } else {
            d.D_管道材质 = QStringLiteral("钢筋混凝土管");
            d.D_管径前缀 = QStringLiteral("DN");
            d.D_管径mm = 300 + i % 10 * 100;
            d.D_内径mm = d.D_管径mm;
        }
        if (i % 9 == 0) {
            d.D_支管汇水面积_ha = 0.2;
            d.D_支管径流系数 = 0.6;
            d.D_支管设计流量_ls = 15;
        }
        list << d;
    }
    return list;
}

DetailFileSettings fileSettings()
{
    return {QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("3"), QStringLiteral("10"),
            QStringLiteral("钢筋混凝土管"), true, QStringLiteral("2.5")};
}

DetailGridTexts gridOf(const DetailCalcList &list)
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, BookFont::measure());
    RefreshDetailRows(grid, list, 1, kSegments, false, BookFont::measure());
    return grid;
}

} // namespace

static void BM_RefreshDetailRows1000(benchmark::State &state)
{
    const DetailCalcList list = largeLine();
    for (auto _ : state) {
        DetailGridTexts grid = gridOf(list);
        benchmark::DoNotOptimize(grid.rows.size());
    }
}
BENCHMARK(BM_RefreshDetailRows1000)->Unit(benchmark::kMillisecond);

static void BM_SaveDetailData1000(benchmark::State &state)
{
    const DetailCalcList list = largeLine();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.txt"));
    for (auto _ : state)
        SaveDetailData(path, fileSettings(), list);
}
BENCHMARK(BM_SaveDetailData1000)->Unit(benchmark::kMillisecond);

static void BM_LoadDetailData1000(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("line.txt"));
    SaveDetailData(path, fileSettings(), largeLine());
    for (auto _ : state) {
        const DetailFileLoad load = LoadDetailData(path);
        benchmark::DoNotOptimize(load.content.segments.size());
    }
}
BENCHMARK(BM_LoadDetailData1000)->Unit(benchmark::kMillisecond);

static void BM_ExportDetailBook1000(benchmark::State &state)
{
    const DetailBookPlan plan = PlanDetailBook(gridOf(largeLine()),
                                               {QStringLiteral("广东"), QStringLiteral("广州"),
                                                QStringLiteral("钢筋混凝土管"), 3, QStringLiteral("q=..."), {},
                                                NetworkFlowMethod::FlowSum, {}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    for (auto _ : state)
        WriteDetailBook(path, plan);
}
BENCHMARK(BM_ExportDetailBook1000)->Unit(benchmark::kMillisecond);
