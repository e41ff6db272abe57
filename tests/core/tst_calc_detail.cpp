// The chain of the outdoor detailed calculation over the engine's fixture catalogue.
#include "calc/StormEngine.h"
#include "detail/CalcDetail.h"
#include "hydraulics/Hydraulics.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include "common/Numbers.h"
#include <QtTest>
#include <cmath>

// Each test builds a short list of segments, runs the chain through run() or CalcDetail()
// directly, and checks the list, which is changed in place, together with the returned outcome.
class TestCalcDetail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pipeWithoutRoughnessNamesTheField_data();
    void pipeWithoutRoughnessNamesTheField();
    void emptyTable();
    void transferredAreasAndTotals();
    void timesOfConcentration();
    void branchAndAdditionalFlows();
    void firstSegmentBranchInAverage();
    void defaultSlopeWrittenBack();
    void stops_data();
    void stops();
    void recalculationKeepsDiameters();
    void tabulatedIntensityIsUsed();
    void badDefaultSlopeIsAnError();
    void negativeInputsRefuseTheChain_data();
    void negativeInputsRefuseTheChain();
    void errorInsideTheChainNamesTheSegment();
    void faultNamesTheSegment();

private:
    // Catalogue folder the engine opens; errorInsideTheChainNamesTheSegment reuses its path to
    // open a second engine.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // Temporary directory holding the user formula and user pipes paths. Nothing in this test
    // writes files at those paths.
    QTemporaryDir m_dir;
    // One engine shared by every test; run() and several tests call load() first, so each
    // calculation starts from a freshly loaded city.
    std::unique_ptr<StormEngine> m_engine;
    // Default request: mode 4, the mode whose captions are "默认坡度" and "地面集水t1". Its t1 of 10 and
    // default slope of 3.0 are the values the tests compare against.
    CalcRequest inputs(const QString &city = QStringLiteral("手动市"), bool byInner = false) const;
    void load(const QString &city);
    // Loads the city, then runs the chain with the catalogue's materials. The outcome is returned
    // and the list is rewritten in place.
    DetailCalcOutcome run(DetailCalcList &list, bool recalc = false, const QString &city = QStringLiteral("手动市"),
                          bool byInner = false);
};

// One segment with the given length, own area and coefficient, material "钢筋混凝土管" and return period
// 3. A slope of 0 leaves the slope to the request's default, as defaultSlopeWrittenBack shows.
static TDetailCalcData pipe(double length, double area, double psi = 0.6, double slope = 3)
{
    TDetailCalcData s = NewDetailCalcData();
    s.D_管段长度_m = length;
    s.D_本段汇水面积_ha = area;
    s.D_本段径流系数 = psi;
    // The return period is fixed at 3 because the intensity checks below use lg 3.
    s.D_重现期_y = 3;
    s.D_管道材质 = QStringLiteral("钢筋混凝土管");
    s.D_坡度千分之 = slope;
    return s;
}

void TestCalcDetail::initTestCase()
{
    // The fixture catalogue is built from the "engine" test-data folder.
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    m_engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    // The user formula and pipes files point at paths inside the temporary directory, so the
    // engine is not handed user files from any other location.
    m_engine->setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    m_engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    // Every test depends on the catalogue opening, so a failure here stops the whole case.
    QCOMPARE(m_engine->openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    load(QStringLiteral("手动市"));
}

void TestCalcDetail::load(const QString &city)
{
    // The province's city list is loaded before the city itself, the same order
    // errorInsideTheChainNamesTheSegment uses.
    m_engine->loadCityList(QStringLiteral("测试省"));
    m_engine->loadCity(QStringLiteral("测试省"), city, false);
}

CalcRequest TestCalcDetail::inputs(const QString &city, bool byInner) const
{
    CalcRequest r;
    r.byInner = byInner; // chk_CalcByInner: the calculation takes the option from here
    r.mode = 4;
    r.province = QStringLiteral("测试省");
    r.city = city;
    r.stormTime = QStringLiteral("10");
    r.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
    // The default slope is text, so it has to be parsed; badDefaultSlopeIsAnError replaces it with
    // "abc".
    r.hengGuanPoDu = QStringLiteral("3.0");
    r.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
    return r;
}

DetailCalcOutcome TestCalcDetail::run(DetailCalcList &list, bool recalc, const QString &city, bool byInner)
{
    load(city);
    // ChainMaterialSource looks up each segment's material by name in the shared engine.
    // pipeWithoutRoughnessNamesTheField passes its own source instead.
    return CalcDetail(*m_engine, list, inputs(city, byInner), recalc, ChainMaterialSource(*m_engine));
}

void TestCalcDetail::emptyTable()
{
    DetailCalcList list;
    // An empty list gives the Empty status and writes no totals.
    const DetailCalcOutcome o = run(list);
    QCOMPARE(o.status, DetailCalcOutcome::Status::Empty);
    QVERIFY(!o.totalsWritten);
}

void TestCalcDetail::transferredAreasAndTotals()
{
    // The transferred area is the sum of all upstream own areas: 0, then 0.5, then 0.5 + 0.3 =
    // 0.8.
    DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3), pipe(60.5, 0.2)};
    const DetailCalcOutcome o = run(list);
    QCOMPARE(o.status, DetailCalcOutcome::Status::Done);
    QCOMPARE(list[0].D_转输汇水面积_ha, 0.0);
    QCOMPARE(list[1].D_转输汇水面积_ha, 0.5);
    QCOMPARE(list[2].D_转输汇水面积_ha, 0.8);
    // Total area 0.5 + 0.3 + 0.2 is written with four decimals, and total length 100 + 80 + 60.5
    // with two.
    QCOMPARE(o.totalArea, QStringLiteral("1.0000"));
    QCOMPARE(o.totalLength, QStringLiteral("240.50"));
    for (const TDetailCalcData &s : list) {
        // Every segment is sized to at least 300 mm, can carry its flow and gets the prefix "d".
        QVERIFY(s.D_管径mm >= 300);
        QVERIFY(s.D_排水能力_ls >= s.D_设计流量_ls);
        QCOMPARE(s.D_管径前缀, QStringLiteral("d"));
    }
}

void TestCalcDetail::timesOfConcentration()
{
    DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3)};
    QCOMPARE(run(list).status, DetailCalcOutcome::Status::Done);
    // The first segment's time of concentration is the request's t1 of 10 minutes.
    QCOMPARE(list[0].D_汇流时间_min, 10.0);
    // Time in the pipe is length / velocity / 60, in minutes.
    QCOMPARE(list[0].D_管内时间_min, 100 / list[0].D_流速_ms / 60);
    // The next segment's time is t1 plus the upstream time in the pipe.
    QCOMPARE(list[1].D_汇流时间_min, 10 + list[0].D_管内时间_min); // no reduction factor
    // Each segment's intensity is the formula's for its own P and time of concentration.
    const double q2 = 2001 * (1 + 0.811 * std::log10(3.0)) / std::pow(list[1].D_汇流时间_min + 8, 0.711);
    QVERIFY(std::fabs(list[1].D_暴雨强度_lsha - q2) < 1e-9 * q2);
}

void TestCalcDetail::branchAndAdditionalFlows()
{
    DetailCalcList base{pipe(100, 0.5), pipe(80, 0.3), pipe(60, 0.2)};
    QCOMPARE(run(base).status, DetailCalcOutcome::Status::Done);

    // A copy of the computed base, so each change can be compared against the base's flows.
    DetailCalcList withBranch = base;
    withBranch[1].D_支管汇水面积_ha = 0.2;
    withBranch[1].D_支管设计流量_ls = 15;
    withBranch[0].D_附加流量_ls = 7;
    withBranch[2].D_支管设计流量_ls = 100; // ignored: no branch area
    QCOMPARE(run(withBranch).status, DetailCalcOutcome::Status::Done);
    // With no branch, the first segment's flow grows by exactly its additional flow of 7.
    QCOMPARE(withBranch[0].D_设计流量_ls, base[0].D_设计流量_ls + 7);
    // Downstream segments carry both (their own flows shift with the new times).
    QVERIFY(withBranch[1].D_设计流量_ls > base[1].D_设计流量_ls + 15 + 7 - 1);
    // The branch area counts toward the transferred area: 0.5 + 0.3 + 0.2 = 1.0.
    QCOMPARE(withBranch[2].D_转输汇水面积_ha, 1.0);
    // This is an upper bound, so the 100 L/s set on the third segment's branch flow cannot have
    // been added.
    QVERIFY(withBranch[2].D_设计流量_ls < base[2].D_设计流量_ls + 22 + 1 + 30);
    // Unit flow is the design flow divided by own area 0.2 plus transferred area 1.0.
    QCOMPARE(withBranch[2].D_单位流量lsha, withBranch[2].D_设计流量_ls / (0.2 + 1.0));
}

void TestCalcDetail::firstSegmentBranchInAverage()
{
    DetailCalcList list{pipe(100, 0.5, 0.6), pipe(80, 0.3, 0.6)};
    // A branch on the first segment has no upstream flow to average with, only the segment's own
    // area.
    list[0].D_支管汇水面积_ha = 0.5;
    list[0].D_支管径流系数 = 0.9;
    QCOMPARE(run(list).status, DetailCalcOutcome::Status::Done);
    // The average is weighted by area: (0.6·0.5 + 0.9·0.5) / 1.0 = 0.75.
    QCOMPARE(list[0].D_综合径流系数, (0.6 * 0.5 + 0.9 * 0.5) / 1.0);
    // The second segment weights its own 0.3 ha against the 1.0 ha transferred area at the
    // upstream average: (0.18 + 0.75) / 1.3.
    QCOMPARE(list[1].D_综合径流系数, (0.6 * 0.3 + list[0].D_综合径流系数 * 1.0) / 1.3);
}

void TestCalcDetail::defaultSlopeWrittenBack()
{
    DetailCalcList list{pipe(100, 0.5, 0.6, 0)};
    QCOMPARE(run(list).status, DetailCalcOutcome::Status::Done);
    // The 0 slope is replaced by the request's 3.0 and written back. The fall is 100 m × 3 ‰ = 0.3
    // m.
    QCOMPARE(list[0].D_坡度千分之, 3.0);
    QCOMPARE(list[0].D_管道坡降_m, 0.3);
}

void TestCalcDetail::stops_data()
{
    // Each row gives the setup kind, the row expected to stop and the exact message. Row i is
    // named "i+1"-"i+2", so row 1 reads "2-3".
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");
    QTest::newRow("pipe too small") << "pipe" << 1
                                    << "管段\"2-3\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！";
    QTest::newRow("ditch too deep") << "ditch" << 1 << "管段\"2-3\"有效水深大于100m，\r\n请增加沟宽或者更换管材！";
    QTest::newRow("ditch without depth in the recalculation") << "recalcDitch" << 0
                                                              << "在管段\"1-2\"发现错误有效水深，请检查或先初算";
    QTest::newRow("ditch with a negative depth in the recalculation") << "recalcDitchNegative" << 0
                                                                      << "在管段\"1-2\"发现错误有效水深，请检查或先初算";
    QTest::newRow("stored diameter not in the series") << "recalcPipe" << 0
                                                       << "管段\"1-2\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！";
    QTest::newRow("no formula for the segment's t") << "noFormula" << 1
                                                    << "管段\"2-3\"没有计算出暴雨强度：没有对应的公式";
    // Without these the recalculation gave an endless velocity and capacity, and the
    // initial calculation blamed the depth.
    QTest::newRow("ditch without roughness in the recalculation")
        << "recalcDitchNoRoughness" << 1 << "管段\"2-3\"数据有误：出错：[粗糙系数]数值有误，请检查！";
    QTest::newRow("ditch without roughness in the initial calculation")
        << "ditchNoRoughness" << 1 << "管段\"2-3\"数据有误：出错：[粗糙系数]数值有误，请检查！";
    QTest::newRow("ditch with a negative roughness") << "recalcDitchNegativeRoughness" << 2
                                                     << "管段\"3-4\"数据有误：出错：[粗糙系数]数值有误，请检查！";
    QTest::newRow("ditch section without width and side slope")
        << "recalcDitchNoSection" << 1
        << "管段\"2-3\"的沟渠断面算不出流速和排水能力，请检查沟宽、边坡系数、粗糙系数和坡度！";
    // These gave "出错：出错：…" without a segment and without the rows above.
    QTest::newRow("return period 0") << "noPeriod" << 2 << "管段\"3-4\"数据有误：出错：[重现期]数值有误，请检查！";
    QTest::newRow("negative ditch slope") << "recalcDitchNegativeSlope" << 1
                                          << "管段\"2-3\"数据有误：出错：[坡度]数值有误，请检查！";
    QTest::newRow("negative pipe slope") << "negativePipeSlope" << 1
                                         << "管段\"2-3\"数据有误：出错：[坡度]数值有误，请检查！";
}

void TestCalcDetail::stops()
{
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(QString, message);
    DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3), pipe(60, 0.2)};
    bool recalc = false;
    QString city = QStringLiteral("手动市");
    if (kind == "pipe") {
        // An own area of 1e6 ha produces a flow beyond the largest diameter of the material.
        list[1].D_本段汇水面积_ha = 1e6;
    } else if (kind == "ditch") {
        list[1].D_管道材质 = QStringLiteral("矩形明沟");
        list[1].D_沟底宽_m = 0.1;
        list[1].D_粗糙系数 = 0.013;
        // A 0.1 m wide rectangular ditch with an area of 1e9 ha needs a depth above the 100 m
        // limit.
        list[1].D_本段汇水面积_ha = 1e9;
    } else if (kind == "recalcDitch") {
        // In the recalculation, a trapezoidal ditch with no depth set here is refused on row 0.
        list[0].D_管道材质 = QStringLiteral("梯形明沟");
        list[0].D_沟底宽_m = 0.4;
        list[0].D_粗糙系数 = 0.013;
        recalc = true;
    } else if (kind == "recalcDitchNegative") {
        list[0].D_管道材质 = QStringLiteral("梯形明沟");
        list[0].D_沟底宽_m = 0.6;
        list[0].D_粗糙系数 = 0.013;
        list[0].D_沟深度_m = -5;
        recalc = true;
    } else if (kind == "recalcPipe") {
        recalc = true; // never sized: D_管径mm is 0
    } else if (kind == "noFormula") {
        city = QStringLiteral("六类市"); // T≤120 only
        // A 1e6 m first segment pushes the second segment's time beyond the formula's range.
        list[0].D_管段长度_m = 1e6;
    } else if (kind.contains("Ditch") || kind.startsWith("ditch")) {
        // A rectangular ditch 0.8 m wide, 0.3 m deep, as a file stores it.
        TDetailCalcData &d = list[kind == "recalcDitchNegativeRoughness" ? 2 : 1];
        d.D_管道材质 = QStringLiteral("矩形明沟");
        d.D_沟底宽_m = 0.8;
        d.D_沟深度_m = 0.3;
        d.D_粗糙系数 = 0.013;
        // Only kinds starting with "recalc" run the recalculation; "ditchNoRoughness" runs the
        // initial calculation.
        recalc = kind.startsWith("recalc");
        if (kind == "recalcDitchNoRoughness" || kind == "ditchNoRoughness")
            d.D_粗糙系数 = 0;
        else if (kind == "recalcDitchNegativeRoughness")
            d.D_粗糙系数 = -0.013;
        else if (kind == "recalcDitchNoSection")
            d.D_沟底宽_m = 0;
        else if (kind == "recalcDitchNegativeSlope")
            d.D_坡度千分之 = -2;
    } else if (kind == "noPeriod") {
        list[2].D_重现期_y = 0;
    } else if (kind == "negativePipeSlope") {
        list[1].D_坡度千分之 = -3;
    }
    // The recalculation needs stored diameters, so a plain initial calculation supplies them.
    // Ditches keep their sections, and recalcPipe keeps 0.
    if (recalc) {
        // Stored diameters for the recalculation: those of an initial calculation.
        DetailCalcList sized{pipe(100, 0.5), pipe(80, 0.3), pipe(60, 0.2)};
        QCOMPARE(run(sized).status, DetailCalcOutcome::Status::Done);
        for (int i = 0; i < list.size(); ++i) {
            if (kind != "recalcPipe" && !IsDitch(list[i].D_管道材质))
                list[i].D_管径mm = sized[i].D_管径mm;
        }
    }
    // A snapshot taken before the run, to prove the failing row and the rows below it are
    // untouched.
    const DetailCalcList before = list;
    const DetailCalcOutcome o = run(list, recalc, city);
    QCOMPARE(o.status, DetailCalcOutcome::Status::Stopped);
    QCOMPARE(o.failedRow, row);
    QCOMPARE(o.message, message);
    // A stop still redisplays the table and writes totals, unlike the Error outcomes below.
    QVERIFY(o.redisplay());
    QVERIFY(o.totalsWritten);
    // The rows above are computed: finite velocities and capacities.
    for (int i = 0; i < row; ++i) {
        QVERIFY(list[i].D_流速_ms > 0 && std::isfinite(list[i].D_流速_ms));
        QVERIFY(list[i].D_排水能力_ls > 0 && std::isfinite(list[i].D_排水能力_ls));
    }
    // The failing row and the rows below keep their earlier sections, velocities and
    // capacities: nothing endless or empty is written.
    for (int i = row; i < list.size(); ++i) {
        QCOMPARE(list[i].D_管径mm, before[i].D_管径mm);
        QCOMPARE(list[i].D_流速_ms, before[i].D_流速_ms);
        QCOMPARE(list[i].D_排水能力_ls, before[i].D_排水能力_ls);
    }
}

void TestCalcDetail::recalculationKeepsDiameters()
{
    // With the inner-diameter option (chk_CalcByInner, read into the calculation inputs)
    // the pipes are sized by their inner diameters: HDPE管 dn315 is 277 mm inside, dn400
    // 353 mm. Full-pipe Manning with n = 0.009 at 3 ‰, computed here:
    // Q = 1000 · (π D² / 4) · (D / 4)^(2/3) · √0.003 / 0.009 L/s.
    auto insideOf = [](double nominal) { return nominal == 315 ? 277.0 : nominal == 400 ? 353.0 : 0.0; };
    auto capacity = [](double innerMm) {
        const double D = innerMm / 1000.0;
        return 1000.0 * (M_PI * D * D / 4) * std::pow(D / 4, 2.0 / 3.0) * std::sqrt(0.003) / 0.009;
    };
    DetailCalcList list{pipe(100, 0.2), pipe(80, 0.1)};
    for (TDetailCalcData &s : list)
        s.D_管道材质 = QStringLiteral("HDPE管");
    // The last argument, byInner, makes the pipes be sized by their inner diameters.
    QCOMPARE(run(list, false, QStringLiteral("手动市"), true).status, DetailCalcOutcome::Status::Done);
    for (const TDetailCalcData &s : std::as_const(list)) {
        QVERIFY2(s.D_管径mm == 315 || s.D_管径mm == 400, qPrintable(QString::number(s.D_管径mm)));
        QCOMPARE(s.D_内径mm, insideOf(s.D_管径mm));
        // Capacity must match the full-pipe Manning value for the inner diameter to within a
        // relative 1e-9.
        QVERIFY(std::fabs(s.D_排水能力_ls - capacity(s.D_内径mm)) < 1e-9 * s.D_排水能力_ls);
        QVERIFY(s.D_排水能力_ls >= s.D_设计流量_ls);
    }
    const DetailCalcList initial = list;
    list[1].D_本段汇水面积_ha = 50; // far more flow: the stored diameter stays, capacity below the flow
    // The recalculation returns Done even though the capacity now falls below the flow: stored
    // sizes are not enlarged.
    QCOMPARE(run(list, true, QStringLiteral("手动市"), true).status, DetailCalcOutcome::Status::Done);
    QCOMPARE(list[1].D_管径mm, initial[1].D_管径mm);
    QCOMPARE(list[1].D_内径mm, initial[1].D_内径mm);
    QCOMPARE(list[1].D_排水能力_ls, initial[1].D_排水能力_ls);
    QVERIFY(list[1].D_排水能力_ls < list[1].D_设计流量_ls);
    // The first segment's flow is unchanged, and so is its capacity.
    QCOMPARE(list[0].D_排水能力_ls, initial[0].D_排水能力_ls);

    // Without the option the same pipes are sized by their nominal diameters.
    DetailCalcList nominal{pipe(100, 0.2), pipe(80, 0.1)};
    for (TDetailCalcData &s : nominal)
        s.D_管道材质 = QStringLiteral("HDPE管");
    QCOMPARE(run(nominal).status, DetailCalcOutcome::Status::Done);
    // Without the option, the inner diameter equals the nominal one.
    QCOMPARE(nominal[0].D_内径mm, nominal[0].D_管径mm);
}

void TestCalcDetail::tabulatedIntensityIsUsed()
{
    DetailCalcList list{pipe(100, 0.5)};
    list[0].D_重现期_y = 3.7; // the table holds P = 3, t = 10: 1.2 mm/min
    QCOMPARE(run(list, false, QStringLiteral("查表市")).status, DetailCalcOutcome::Status::Done);
    // 1.2 mm/min ÷ 0.006 = 200 L/s·ha, so the flow is 0.6 × 200 × 0.5 = 60 L/s.
    QCOMPARE(list[0].D_暴雨强度_lsha, 1.2 / 0.006);
    QCOMPARE(list[0].D_设计流量_ls, 0.6 * 200 * 0.5);
}

void TestCalcDetail::badDefaultSlopeIsAnError()
{
    DetailCalcList list{pipe(100, 0.5, 0.6, 0)};
    // CalcDetail is called directly so the request can carry the bad slope text.
    load(QStringLiteral("手动市"));
    CalcRequest r = inputs();
    r.hengGuanPoDu = QStringLiteral("abc");
    const DetailCalcOutcome o = CalcDetail(*m_engine, list, r, false, ChainMaterialSource(*m_engine));
    QCOMPARE(o.status, DetailCalcOutcome::Status::Error);
    // Said in Chinese, naming the segment that takes the default and the field by its caption.
    QCOMPARE(o.message, QStringLiteral("管段\"1-2\"数据有误：出错：[%1]数值有误，请检查！")
                            .arg(r.hengGuanPoDuCaption.chopped(1)));
    QCOMPARE(o.failedRow, 0);
    // An Error outcome asks for no redisplay, unlike a stop.
    QVERIFY(!o.redisplay());
}

void TestCalcDetail::negativeInputsRefuseTheChain_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("label");
    // The field number picks an entry of the values array in negativeInputsRefuseTheChain, in the
    // same order.
    QTest::newRow("length") << 0 << "[管段长度]";
    QTest::newRow("own area") << 1 << "[本段汇水面积]";
    QTest::newRow("own coefficient") << 2 << "[本段径流系数]";
    QTest::newRow("branch area") << 3 << "[支管汇水面积]";
    QTest::newRow("branch coefficient") << 4 << "[支管径流系数]";
    QTest::newRow("branch flow") << 5 << "[支管设计流量]";
    QTest::newRow("additional flow") << 6 << "[附加流量]";
}

void TestCalcDetail::negativeInputsRefuseTheChain()
{
    // A negative value (from a file: the dialog refuses it) in the second segment gave a
    // complete table with negative flows; it refuses the chain before anything changes.
    QFETCH(int, field);
    QFETCH(QString, label);
    DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3), pipe(60, 0.2)};
    // Branch data is set on the second segment so that the branch fields tested below start from
    // nonzero values.
    list[1].D_支管汇水面积_ha = 0.1;
    list[1].D_支管径流系数 = 0.5;
    list[1].D_支管设计流量_ls = 5;
    // Pointers to the second segment's inputs; exactly one of them becomes -0.1.
    double *const values[] = {&list[1].D_管段长度_m,     &list[1].D_本段汇水面积_ha, &list[1].D_本段径流系数,
                              &list[1].D_支管汇水面积_ha, &list[1].D_支管径流系数,   &list[1].D_支管设计流量_ls,
                              &list[1].D_附加流量_ls};
    *values[field] = -0.1;
    const DetailCalcList before = list;
    // Both the initial calculation and the recalculation refuse the list, leave it unchanged and
    // write no totals.
    for (const bool recalc : {false, true}) {
        const DetailCalcOutcome o = run(list, recalc);
        QCOMPARE(o.status, DetailCalcOutcome::Status::Stopped);
        QCOMPARE(o.failedRow, 1);
        QCOMPARE(o.message, QStringLiteral("管段\"2-3\"数据有误：出错：") + label + QStringLiteral("数值有误，请检查！"));
        QVERIFY(!o.totalsWritten);
        QCOMPARE(list, before);
    }
}

void TestCalcDetail::errorInsideTheChainNamesTheSegment()
{
    // A user formula whose range variable a1 = 2001(1 + ln(P - 2)) cannot be evaluated at
    // P = 2: the evaluator's own "出错：" is not repeated, the segment is named and the rows
    // above are computed.
    QTemporaryDir dir;
    // The user formula file lives in its own temporary directory, so the shared engine never sees
    // it.
    const QString userFile = dir.filePath(QStringLiteral("自定义暴雨强度公式.txt"));
    QFile file(userFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // One record in the pipe-separated line the engine reads. Its range expression is
    // 2001*(1+LN(P-2)), and its other fields are 0.811, 8 and 0.711.
    file.write("50001|\xB2\xE2\xCA\xD4\xCA\xA1|\xB3\xFD\xC1\xE3\xCA\xD0|4369|2001*(1+LN(P-2))|0.811||8|0.711\r\n");
    file.close();
    // A separate engine, so the shared one keeps its own user formula path.
    StormEngine engine(BookText::fixedEstimate());
    engine.setUserFormulaFile(userFile);
    engine.setUserPipesFile(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(engine.openCatalogue(m_fixture->path()).status, OpenCatalogueResult::Status::Ok);
    const QString city = QStringLiteral("除零市");
    // The city has to appear in the province's list before it is loaded.
    QVERIFY(engine.loadCityList(QStringLiteral("测试省")).contains(city));
    engine.loadCity(QStringLiteral("测试省"), city, false);

    DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3), pipe(60, 0.2)};
    // P = 2 gives LN(0) on the second segment only; the first keeps P = 3.
    list[1].D_重现期_y = 2;
    const DetailCalcOutcome o = CalcDetail(engine, list, inputs(city), false, ChainMaterialSource(engine));
    QCOMPARE(o.status, DetailCalcOutcome::Status::Stopped);
    QCOMPARE(o.failedRow, 1);
    QVERIFY2(o.message.startsWith(QStringLiteral("管段\"2-3\"出错：")), qPrintable(o.message));
    // The evaluator's "出错：" appears exactly once, after the segment name.
    QCOMPARE(o.message.count(QStringLiteral("出错：")), 1);
    QVERIFY(o.redisplay());
    // q = 2001 (1 + ln 1) (1 + 0.811 lg 3) / (10 + 8)^0.711 for the first segment.
    const double q1 = 2001 * (1 + 0.811 * std::log10(3.0)) / std::pow(18.0, 0.711);
    QVERIFY(std::fabs(list[0].D_暴雨强度_lsha - q1) < 1e-9 * q1);
    // The first row was fully computed before the stop.
    QVERIFY(list[0].D_管径mm >= 300);
}

// A floating-point fault met in a segment names that segment: here the second segment's
// average coefficient divides 0 by 0 (no area of its own, none upstream, no branch).
void TestCalcDetail::faultNamesTheSegment()
{
    // Both of the first two segments have no own area; the expected outcome is an Error, not a
    // stop, on row 1.
    DetailCalcList list{pipe(100, 0), pipe(50, 0), pipe(80, 0.5)};
    const DetailCalcOutcome o = run(list);
    QCOMPARE(o.status, DetailCalcOutcome::Status::Error);
    QCOMPARE(o.failedRow, 1);
    // Said in Chinese, naming the fields the average coefficient divides by.
    QCOMPARE(o.message, QStringLiteral("管段\"2-3\"出错：[本段汇水面积]、转输面积和[支管汇水面积]之和为0，"
                                       "算不出平均径流系数，请检查汇水面积"));
    // An Error leaves the table without a redisplay.
    QVERIFY(!o.redisplay());
}

void TestCalcDetail::pipeWithoutRoughnessNamesTheField_data()
{
    QTest::addColumn<double>("roughness");
    QTest::addColumn<bool>("recalc");
    QTest::newRow("0, initial") << 0.0 << false;
    QTest::newRow("0, recalculation") << 0.0 << true;
    QTest::newRow("negative") << -0.013 << false;
}

// The second segment's material has a roughness of 0 (a hand-edited user pipes file): the
// stop names the segment, the material and the field, not a flow beyond the largest pipe.
void TestCalcDetail::pipeWithoutRoughnessNamesTheField()
{
    QFETCH(double, roughness);
    QFETCH(bool, recalc);
    load(QStringLiteral("手动市"));
    DetailCalcList list{pipe(100, 0.5), pipe(80, 0.3)};
    // Stored diameters of 400 give the recalculation rows a size to keep.
    list[0].D_管径mm = 400;
    list[1].D_管道材质 = QStringLiteral("粗糙为零管");
    list[1].D_管径mm = 400;
    const PipeMaterialSource catalogue = ChainMaterialSource(*m_engine);
    // Every name gets the catalogue's "钢筋混凝土管" data. Only "粗糙为零管" is renamed and given the
    // roughness under test, with its text formatted the way the message quotes it.
    const PipeMaterialSource source = [&](const QString &name) {
        PipeMaterial m = catalogue(QStringLiteral("钢筋混凝土管"));
        if (name == QStringLiteral("粗糙为零管")) {
            m.name = name;
            m.roughness = roughness;
            m.roughnessText = Numbers::formatG(roughness);
        }
        return m;
    };
    // The custom source replaces ChainMaterialSource, so the catalogue itself stays unchanged.
    const DetailCalcOutcome o = CalcDetail(*m_engine, list, inputs(), recalc, source);
    QCOMPARE(o.status, DetailCalcOutcome::Status::Stopped);
    QCOMPARE(o.failedRow, 1);
    QCOMPARE(o.message, QStringLiteral("管段\"2-3\"：管道材质“粗糙为零管”的粗糙系数n为“%1”，粗糙系数必须是大于0的数，"
                                       "请在“编辑管道参数”中修改")
                            .arg(Numbers::formatG(roughness)));
}

QTEST_MAIN(TestCalcDetail)
#include "tst_calc_detail.moc"
