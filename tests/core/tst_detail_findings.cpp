// What a reviewer finds in a calculated segment chain: capacity below the design flow,
// velocities outside their limits, slopes below the minimum of the diameter; each limit
// cited by what it sets.
#include "calc/PadToWidth.h"
#include "calc/StormEngine.h"
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailFindings.h"
#include "detail/DetailLinings.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using DetailFindings::Finding;
using DetailFindings::Kind;

// Registers Kind with Qt's meta-type system, so that QList<Kind> can serve as a QTest data column
// and be fetched with QFETCH.
Q_DECLARE_METATYPE(DetailFindings::Kind)

namespace {

// Manning's velocity, written out here: v = R^(2/3) · J^(1/2) / n.
double manning(double area, double perimeter, double slopePerMille, double n)
{
    // The hydraulic radius is area over wetted perimeter, and the slope per mille is divided by
    // 1000 to get m/m. For example, a d300 pipe at 2.98‰ with n = 0.013 has R = 0.075, giving
    // 0.1778 × 0.0546 / 0.013 ≈ 0.747 m/s.
    return std::pow(area / perimeter, 2.0 / 3.0) * std::sqrt(slopePerMille / 1000.0) / n;
}

// A full circular pipe of diameter d (m): velocity and flow (L/s).
double pipeVelocity(double d, double slopePerMille, double n)
{
    // For a full circle the area is πd²/4 and the wetted perimeter is πd, so R reduces to d/4.
    return manning(M_PI * d * d / 4, M_PI * d, slopePerMille, n);
}

// The fixture catalogue's formula: q = 2001(1 + 0.811 lg P) / (t + 8)^0.711, L/(s·ha).
double intensity(double P, double t)
{
    // For P = 2 and t = 10, the numerator is 2001 × 1.2441 ≈ 2489.5 and 18^0.711 ≈ 7.807, so q ≈
    // 318.9 L/(s·ha).
    return 2001 * (1 + 0.811 * std::log10(P)) / std::pow(t + 8, 0.711);
}

// The grid's 2-decimal text of a value, read back.
double shown2(double v)
{
    // Rounds half up at the second decimal. For 0.746, 74.6 + 0.5 floors to 75, giving 0.75. This
    // is why the grid's text, not the raw double, decides whether a limit is met.
    return std::floor(v * 100 + 0.5) / 100;
}

// Builds an already calculated segment without running the engine, so each finding depends only on
// the given velocity, flow, capacity, slope and size. Nominal and inner diameters are set equal.
TDetailCalcData calculated(const QString &material, double nominal, double slope, double velocity, double flow,
                           double capacity)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = 50;
    d.D_本段汇水面积_ha = 0.5;
    d.D_本段径流系数 = 0.6;
    d.D_重现期_y = 2;
    d.D_管道材质 = material;
    d.D_管径mm = nominal;
    d.D_内径mm = nominal;
    d.D_坡度千分之 = slope;
    d.D_流速_ms = velocity;
    d.D_设计流量_ls = flow;
    d.D_排水能力_ls = capacity;
    return d;
}

// A ditch is the same fixed segment with diameter 0 and slope 2‰, sized by a 0.8 m bottom width
// and the given depth. The kind string alone picks open or covered, rectangular or trapezoidal.
TDetailCalcData ditch(const QString &kind, double depth, double velocity, double flow, double capacity)
{
    TDetailCalcData d = calculated(kind, 0, 2, velocity, flow, capacity);
    d.D_粗糙系数 = 0.013;
    d.D_沟底宽_m = 0.8;
    d.D_沟深度_m = depth;
    return d;
}

} // namespace

// Each slot checks findingsOf (or a helper built on its result) against values worked out by hand
// in the slot's own comments.
class TestDetailFindings : public QObject {
    Q_OBJECT
private slots:
    void segmentFindings_data();
    void segmentFindings();
    void capacityShortfallByHand();
    void citationsNameTheRuleAndNoClause();
    void cellsAndSection();
    void fixtureChain();
    void liningVelocity_data();
    void liningVelocity();
    void liningTableAsInResources();
    void openDitchFreeboard();
    void dropManholes_data();
    void dropManholes();
};

// Each row lists the expected findings in order. For each one it gives its kind, the grid column
// it points at, the shown value and the limit it broke. Empty lists mean the segment passes.
void TestDetailFindings::segmentFindings_data()
{
    QTest::addColumn<TDetailCalcData>("segment");
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("limits");

    const QString concrete = QStringLiteral("钢筋混凝土管");
    const QString steel = QStringLiteral("钢管");
    const QString plastic = QStringLiteral("HDPE管");
    using K = QList<Kind>;
    using I = QList<int>;
    using D = QList<double>;
    // Baseline: 1.0 m/s, 3‰ and 120 ≥ 100 L/s breach no limit, so any change to the rules shows up
    // here first.
    QTest::newRow("pipe meeting every limit") << calculated(concrete, 400, 3, 1.0, 100, 120) << K{} << I{} << D{} << D{};
    // Both numbers round to 100.00 (10000.4 and 9999.6 each floor to 10000 after + 0.5), so
    // capacity is compared as shown and equals the flow.
    QTest::newRow("capacity equal to the flow as shown")
        << calculated(concrete, 400, 3, 1.0, 100.004, 99.996) << K{} << I{} << D{} << D{};
    // As the rows show, capacity findings point at column 22, velocity at 21, slope at 20 and
    // diameter at 18.
    QTest::newRow("capacity 0.01 short") << calculated(concrete, 400, 3, 1.0, 100, 99.99) << K{Kind::Capacity} << I{22}
                                        << D{99.99} << D{100};
    QTest::newRow("pipe too slow") << calculated(concrete, 400, 3, 0.74, 100, 120) << K{Kind::VelocityLow} << I{21}
                                   << D{0.74} << D{0.75};
    QTest::newRow("0.746 shows 0.75 and meets the minimum")
        << calculated(concrete, 400, 3, 0.746, 100, 120) << K{} << I{} << D{} << D{};
    // Concrete's upper limit is 5.0 m/s, while the next two rows give steel 10.0 m/s. The same
    // 5.01 m/s is a finding only for the non-metal pipe.
    QTest::newRow("non-metal pipe too fast") << calculated(concrete, 400, 3, 5.01, 100, 120) << K{Kind::VelocityHigh}
                                             << I{21} << D{5.01} << D{5.0};
    QTest::newRow("metal pipe at 5.01 m/s") << calculated(steel, 400, 3, 5.01, 100, 120) << K{} << I{} << D{} << D{};
    QTest::newRow("metal pipe too fast") << calculated(steel, 400, 3, 10.01, 100, 120) << K{Kind::VelocityHigh} << I{21}
                                         << D{10.01} << D{10.0};
    // The 300 mm concrete pipe needs 3‰, but the 315 mm plastic rows below need only 2‰. Both
    // limits are met exactly at the value.
    QTest::newRow("small concrete pipe too flat") << calculated(concrete, 300, 2.99, 0.75, 50, 60) << K{Kind::SlopeLow}
                                                  << I{20} << D{2.99} << D{3};
    QTest::newRow("small concrete pipe at 3 per mille")
        << calculated(concrete, 300, 3, 0.75, 50, 60) << K{} << I{} << D{} << D{};
    QTest::newRow("small plastic pipe at 2 per mille") << calculated(plastic, 315, 2, 0.8, 50, 60) << K{} << I{} << D{}
                                                       << D{};
    QTest::newRow("small plastic pipe too flat") << calculated(plastic, 315, 1.99, 0.8, 50, 60) << K{Kind::SlopeLow}
                                                 << I{20} << D{1.99} << D{2};
    // At 400 mm, 1‰ raises no slope finding; only the velocity, here 0.8 m/s, is checked.
    QTest::newRow("larger pipe answers to the velocity alone")
        << calculated(concrete, 400, 1, 0.8, 50, 60) << K{} << I{} << D{} << D{};
    // Below 300 mm the diameter itself is the finding, and the slope and velocity of this row
    // pass.
    QTest::newRow("pipe below the minimum size") << calculated(concrete, 200, 3, 0.8, 20, 30) << K{Kind::DiameterLow}
                                                 << I{18} << D{200} << D{300};
    // Three findings on one segment come in the order capacity, velocity, slope, which is also the
    // order of their columns, 22, 21, 20.
    QTest::newRow("short, slow and flat, in that order")
        << calculated(concrete, 300, 2, 0.6, 60, 43.3) << K{Kind::Capacity, Kind::VelocityLow, Kind::SlopeLow}
        << I{22, 21, 20} << D{43.3, 0.6, 2} << D{60, 0.75, 3};
    QTest::newRow("open ditch too slow") << ditch(QStringLiteral("矩形明沟"), 0.3, 0.39, 50, 60) << K{Kind::VelocityLow}
                                         << I{21} << D{0.39} << D{0.4};
    // With no lining given, the concrete lining's 4.0 m/s applies, times 0.85 because the depth
    // 0.3 is under 0.4 m, which gives 3.4.
    QTest::newRow("open ditch too fast for its depth")
        << ditch(QStringLiteral("梯形明沟"), 0.3, 3.41, 50, 60) << K{Kind::VelocityHigh} << I{21} << D{3.41} << D{3.4};
    // A covered ditch has no velocity limit at all, so even 0.2 m/s passes.
    QTest::newRow("covered ditch: no velocity limit")
        << ditch(QStringLiteral("矩形暗沟"), 0.3, 0.2, 50, 60) << K{} << I{} << D{} << D{};
    QTest::newRow("ditch short of capacity") << ditch(QStringLiteral("矩形明沟"), 0.3, 0.5, 50, 40) << K{Kind::Capacity}
                                             << I{22} << D{40} << D{50};
    // Velocity 0 and capacity 0 mark an uncalculated segment. Even the 1‰ slope on a 300 mm pipe
    // is not reported, so every check is skipped.
    QTest::newRow("segment never calculated") << calculated(concrete, 300, 1, 0, 50, 0) << K{} << I{} << D{} << D{};
}

void TestDetailFindings::segmentFindings()
{
    QFETCH(TDetailCalcData, segment);
    QFETCH(QList<Kind>, kinds);
    QFETCH(QList<int>, columns);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, limits);
    // An empty first segment puts the tested one in row 2, named "2-3". The empty segment itself
    // gives no finding, which is why the row and name checks below can assume row 2.
    const QList<Finding> found = DetailFindings::findingsOf({NewDetailCalcData(), segment});
    QCOMPARE(found.size(), kinds.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].kind, kinds[i]);
        QCOMPARE(found[i].row, 2);
        QCOMPARE(found[i].segment, QStringLiteral("2-3"));
        QCOMPARE(found[i].column, columns[i]);
        QCOMPARE(found[i].value, values[i]);
        QCOMPARE(found[i].limit, limits[i]);
        QVERIFY2(found[i].text.startsWith(QStringLiteral("× 管段2-3")), qPrintable(found[i].text));
    }
}

void TestDetailFindings::capacityShortfallByHand()
{
    // 446.91 − 131.71 = 315.20 L/s short; 315.20 / 446.91 = 70.53 %.
    const QList<Finding> found =
        DetailFindings::findingsOf({calculated(QStringLiteral("钢筋混凝土管"), 400, 4, 1.05, 446.912, 131.713)});
    // The d400 pipe at 4‰ and 1.05 m/s passes velocity and slope, so only the capacity finding is
    // left. Its value, limit and shortfall are the two-decimal shown figures.
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].value, 131.71);
    QCOMPARE(found[0].limit, 446.91);
    QCOMPARE(found[0].shortfall, 315.20);
    QVERIFY(std::fabs(found[0].shortfallPercent - 70.5292) < 1e-3);
    QCOMPARE(found[0].text, QStringLiteral("× 管段1-2排水能力 131.71L/s 小于设计流量 446.91L/s，不足 315.20L/s（70.5%）"
                                           "（雨水管道按满流计算，排水能力应不小于设计流量）（GB 50014-2021）"));
}

void TestDetailFindings::citationsNameTheRuleAndNoClause()
{
    // Each finding says what its limit sets; none carries a clause number (none was checked
    // against the standard's text).
    const DetailCalcList list{calculated(QStringLiteral("钢筋混凝土管"), 300, 2, 0.6, 60, 43.3),
                              ditch(QStringLiteral("矩形明沟"), 0.3, 0.39, 50, 40)};
    // The pipe gives capacity, velocity and slope findings, and the ditch then gives capacity (40
    // < 50) and velocity (0.39 < 0.4). Five findings are expected, in the order of the rules list.
    const QList<Finding> found = DetailFindings::findingsOf(list);
    QCOMPARE(found.size(), 5);
    const QStringList rules{QStringLiteral("雨水管道按满流计算，排水能力应不小于设计流量"),
                            QStringLiteral("雨水管道满流时的最小设计流速 0.75m/s"),
                            QStringLiteral("最小管径雨水管（非塑料管）的最小设计坡度 3‰"),
                            QStringLiteral("沟渠按有效水深计算的排水能力应不小于设计流量"),
                            QStringLiteral("明渠的最小设计流速 0.4m/s")};
    // Matches a dotted clause number of three parts or the 第…条 form; neither may appear in any
    // finding.
    static const QRegularExpression clause(QStringLiteral("\\d+\\.\\d+\\.\\d+|第.*条"));
    for (int i = 0; i < found.size(); ++i) {
        QVERIFY2(found[i].text.contains(rules[i]), qPrintable(found[i].text));
        QVERIFY2(!clause.match(found[i].text).hasMatch(), qPrintable(found[i].text));
    }
    // A ditch's capacity answers to the calculation's own rule: no standard is cited for it.
    QVERIFY(!found[3].text.contains(QStringLiteral("GB")));
}

void TestDetailFindings::cellsAndSection()
{
    // The first pipe falls short (50 < 60) and is too flat (2.5 < 3 at 300 mm), while its 0.8 m/s
    // passes. The second pipe passes everything, so row 2 has no text.
    const DetailCalcList list{calculated(QStringLiteral("钢筋混凝土管"), 300, 2.5, 0.8, 60, 50),
                              calculated(QStringLiteral("钢筋混凝土管"), 400, 3, 1.0, 100, 120)};
    const QList<Finding> found = DetailFindings::findingsOf(list);
    QCOMPARE(found.size(), 2);
    // cellsOf gives one cell per finding, keeping its row and column and using its text as the
    // tool tip.
    const QList<RuleChecks::CellFinding> cells = DetailFindings::cellsOf(found);
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[0].row, 1);
    QCOMPARE(cells[0].column, 22);
    QCOMPARE(cells[0].toolTip, found[0].text);
    QCOMPARE(cells[1].column, 20);
    // section is a header line followed by each text indented two spaces, one per line. It states
    // no problem found when the list is empty. segmentText joins only the texts of the given row.
    QCOMPARE(DetailFindings::section(found),
             QStringLiteral("[校核意见]\n  ") + found[0].text + QStringLiteral("\n  ") + found[1].text + QLatin1Char('\n'));
    QCOMPARE(DetailFindings::section({}), QStringLiteral("[校核意见]\n  未发现问题\n"));
    QCOMPARE(DetailFindings::segmentText(found, 1), found[0].text + QLatin1Char('\n') + found[1].text);
    QCOMPARE(DetailFindings::segmentText(found, 2), QStringLiteral("无"));
}

void TestDetailFindings::fixtureChain()
{
    // tests/data/detail/findings.txt recalculated with the fixture catalogue's formula: a d300
    // pipe laid at 2.98‰, an open ditch too slow at 0.3‰, a d400 pipe too small.
    QTemporaryDir dir;
    // The catalogue and the city come from the engine test data. The user formula and pipe files
    // are names inside the new, empty temporary folder.
    const auto fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    StormEngine engine(BookText::fixedEstimate());
    engine.setUserFormulaFile(dir.filePath(QStringLiteral("none.txt")));
    engine.setUserPipesFile(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(engine.openCatalogue(fixture->path()).status, OpenCatalogueResult::Status::Ok);
    engine.loadCityList(QStringLiteral("测试省"));
    engine.loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
    const DetailFileLoad load = LoadDetailData(TestPaths::testData(QStringLiteral("detail/findings.txt")));
    QVERIFY(load.isDetailFile);
    DetailCalcList list = load.content.segments;
    QCOMPARE(list.size(), 3);
    // A 10-minute surface inflow time and a 3‰ default slope feed the recalculation. The captions
    // are passed with their values.
    CalcRequest r;
    r.mode = 4;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("手动市");
    r.stormTime = QStringLiteral("10");
    r.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
    r.hengGuanPoDu = QStringLiteral("3");
    r.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
    // CalcDetail writes its results back into list; the later checks on list[2] and
    // findingsOf(list) depend on that.
    const DetailCalcOutcome o = CalcDetail(engine, list, r, true, ChainMaterialSource(engine));
    QCOMPARE(o.status, DetailCalcOutcome::Status::Done);
    QCOMPARE(o.formulas.size(), 3);

    // By hand: the sections at their slopes, the times down the chain, the flows.
    const double v1 = pipeVelocity(0.3, 2.98, 0.013);
    // The open ditch is taken as 1.0 m wide and 0.4 m deep, giving R = 0.4/1.8. At 0.3‰ with n =
    // 0.02 this gives about 0.318 m/s, which is shown as 0.32.
    const double v2 = manning(1.0 * 0.4, 1.0 + 2 * 0.4, 0.3, 0.02);
    const double v3 = pipeVelocity(0.4, 4, 0.013);
    // Full-pipe area times velocity, times 1000 to turn m³/s into L/s.
    const double capacity3 = v3 * M_PI * 0.4 * 0.4 / 4 * 1000;
    // The flow time grows by each segment's length over its velocity, in minutes: 50 m for the
    // first and 40 m for the second.
    const double t2 = 10 + 50 / v1 / 60;
    const double t3 = t2 + 40 / v2 / 60;
    // Each flow adds ψ·q(P, t)·F for its own area to the upstream flow. For the first, 0.6 × 318.9
    // × 0.1 ≈ 19.1 L/s.
    const double q1 = 0.6 * intensity(2, 10) * 0.1;
    const double q2 = q1 + 0.6 * intensity(2, t2) * 0.2 + 10; // with the branch's 10 L/s
    const double q3 = q2 + 0.9 * intensity(2, t3) * 1.5 + 5;  // with the additional 5 L/s
    // A tolerance of 1e-6 confirms the engine used exactly these formulas, before the findings are
    // read.
    QVERIFY(std::fabs(list[2].D_设计流量_ls - q3) < 1e-6);
    QVERIFY(std::fabs(list[2].D_排水能力_ls - capacity3) < 1e-6);

    // Each of the three segments gives exactly one finding, in chain order.
    const QList<Finding> found = DetailFindings::findingsOf(list);
    QCOMPARE(found.size(), 3);
    QCOMPARE(found[0].segment, QStringLiteral("1-2"));
    QCOMPARE(found[0].kind, Kind::SlopeLow);
    QCOMPARE(found[0].value, 2.98);
    QCOMPARE(found[0].limit, 3.0);
    QVERIFY(shown2(v1) >= 0.75); // the flat pipe is not too slow as shown
    QCOMPARE(found[1].segment, QStringLiteral("2-3"));
    QCOMPARE(found[1].kind, Kind::VelocityLow);
    QCOMPARE(found[1].value, shown2(v2));
    QCOMPARE(found[1].value, 0.32);
    QCOMPARE(found[1].limit, 0.4);
    QCOMPARE(found[2].segment, QStringLiteral("3-4"));
    QCOMPARE(found[2].kind, Kind::Capacity);
    QCOMPARE(found[2].value, shown2(capacity3));
    // The limit is the shown design flow, so the shortfall and percentage below come from
    // two-decimal values, not from q3 itself.
    QCOMPARE(found[2].limit, shown2(q3));
    QVERIFY(std::fabs(found[2].shortfall - (shown2(q3) - shown2(capacity3))) < 1e-9);
    QVERIFY(std::fabs(found[2].shortfallPercent - (shown2(q3) - shown2(capacity3)) / shown2(q3) * 100) < 1e-9);
}

void TestDetailFindings::liningVelocity_data()
{
    QTest::addColumn<QString>("lining");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("velocity");
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<double>("limit");
    using K = QList<Kind>;
    // Limits: the lining's velocity (resources/channel_velocity/max_velocity.csv) times the
    // depth factor: h < 0.4 m × 0.85, 0.4 … 1.0 m × 1, 1.0 … 2.0 m × 1.25, from 2.0 m × 1.40.
    QTest::newRow("grass at 3.9 m/s, 0.5 m deep: limit 1.6") << QStringLiteral("草皮护面") << 0.5 << 3.9
                                                            << K{Kind::VelocityHigh} << 1.6;
    QTest::newRow("clay at 3.9 m/s, 0.3 m deep: 1.2 × 0.85 = 1.02") << QStringLiteral("粘土") << 0.3 << 3.9
                                                                  << K{Kind::VelocityHigh} << 1.02;
    QTest::newRow("coarse sand at 0.81 m/s: limit 0.8") << QStringLiteral("粗砂或低塑性粉质粘土") << 0.6 << 0.81
                                                       << K{Kind::VelocityHigh} << 0.8;
    // A velocity equal to the limit meets it; only a velocity above the limit is reported.
    QTest::newRow("coarse sand at 0.80 m/s meets it") << QStringLiteral("粗砂或低塑性粉质粘土") << 0.6 << 0.80 << K{}
                                                     << 0.0;
    // At 1.5 m deep the factor is 1.25, so 2.0 × 1.25 = 2.5, which the 2.5 m/s exactly meets.
    QTest::newRow("dry stone at 2.5 m/s, 1.5 m deep: 2.0 × 1.25 = 2.5") << QStringLiteral("干砌块石") << 1.5 << 2.5
                                                                       << K{} << 0.0;
    // A depth of exactly 2.0 m already takes the 1.40 factor.
    QTest::newRow("masonry at 4.21 m/s, 2.0 m deep: 3.0 × 1.40 = 4.2") << QStringLiteral("浆砌块石或浆砌砖") << 2.0
                                                                      << 4.21 << K{Kind::VelocityHigh} << 4.2;
    QTest::newRow("concrete at 3.41 m/s, 0.3 m deep: 4.0 × 0.85 = 3.4") << QStringLiteral("混凝土") << 0.3 << 3.41
                                                                       << K{Kind::VelocityHigh} << 3.4;
    // No lining named: the highest, concrete, as before.
    QTest::newRow("no lining: grass speed passes") << QString() << 0.5 << 3.9 << K{} << 0.0;
    // With the lining unnamed and a depth of 0.5, the factor is 1, so concrete's 4.0 is the limit
    // that 4.01 exceeds.
    QTest::newRow("no lining: over concrete's limit") << QString() << 0.5 << 4.01 << K{Kind::VelocityHigh} << 4.0;
    // A lining name missing from the table gives a LiningUnknown finding instead of any velocity
    // check. The limit column is then unused.
    QTest::newRow("a lining the table does not know") << QStringLiteral("土工布") << 0.5 << 3.9 << K{Kind::LiningUnknown}
                                                     << 0.0;
}

void TestDetailFindings::liningVelocity()
{
    QFETCH(QString, lining);
    QFETCH(double, depth);
    QFETCH(double, velocity);
    QFETCH(QList<Kind>, kinds);
    QFETCH(double, limit);
    ChainLevelInputs chain;
    chain.lining = lining;
    // Flow 50 against capacity 60 keeps capacity silent, so only lining-related findings appear.
    const DetailCalcList list{ditch(QStringLiteral("梯形明沟"), depth, velocity, 50, 60)};
    const QList<Finding> found = DetailFindings::findingsOf(list, chain);
    QCOMPARE(found.size(), kinds.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].kind, kinds[i]);
        if (kinds[i] == Kind::VelocityHigh) {
            QCOMPARE(found[i].column, 21);
            QCOMPARE(found[i].value, velocity);
            // The limit is compared with a tolerance because it comes from a product of the table
            // value and the depth factor.
            QVERIFY2(std::fabs(found[i].limit - limit) < 1e-9, qPrintable(QString::number(found[i].limit)));
        }
        // The lining checked is named in the finding.
        if (!lining.isEmpty())
            QVERIFY2(found[i].text.contains(lining), qPrintable(found[i].text));
        static const QRegularExpression clause(QStringLiteral("\\d+\\.\\d+\\.\\d+|第.*条"));
        QVERIFY2(!clause.match(found[i].text).hasMatch(), qPrintable(found[i].text));
    }
    // A pipe or a covered ditch has no lining to check.
    const DetailCalcList covered{ditch(QStringLiteral("矩形暗沟"), depth, velocity, 50, 60)};
    // A covered ditch passes with the same lining and velocity, even for an unknown lining or 4.01
    // m/s.
    QVERIFY(DetailFindings::findingsOf(covered, chain).isEmpty());
}

void TestDetailFindings::liningTableAsInResources()
{
    // The compiled table is the one kept with its source in resources/channel_velocity.
    QFile csv(TestPaths::sourceDir() + QStringLiteral("/resources/channel_velocity/max_velocity.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // Empty lines are skipped, so a trailing newline adds no row. After the header is taken off,
    // row i must match table entry i in name and velocity.
    QStringList rows = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(rows.takeFirst(), QStringLiteral("lining,max_velocity_m_s"));
    QCOMPARE(rows.size(), DetailLinings::table().size());
    for (int i = 0; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(QLatin1Char(','));
        QCOMPARE(DetailLinings::table()[i].name, cells[0]);
        QCOMPARE(DetailLinings::table()[i].maxVelocity, cells[1].toDouble());
    }
    QVERIFY(QFile::exists(TestPaths::sourceDir() + QStringLiteral("/resources/channel_velocity/SOURCE.md")));
}

void TestDetailFindings::openDitchFreeboard()
{
    // An open rectangular ditch 0.4 deep running at its capacity (water 0.40) laid 0.40 under
    // the ground at manhole 1 (10.00), fall 2 × 50 / 1000 = 0.10, ground 9.90 at 2: the water
    // surface is at the ground at both ends, freeboard 0.00 < 0.2 m.
    TDetailCalcData d = ditch(QStringLiteral("矩形明沟"), 0.4, 1.0, 120, 120);
    // The width is narrowed to 0.6 m; the freeboard arithmetic in the comment above uses only the
    // depth and levels.
    d.D_沟底宽_m = 0.6;
    ChainLevelInputs chain;
    // One segment needs two ground levels, one for each end manhole.
    chain.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90")};
    chain.startValue = QStringLiteral("0.40");
    const QList<Finding> found = DetailFindings::findingsOf({d}, chain);
    QCOMPARE(found.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(found[i].kind, Kind::Freeboard);
        QCOMPARE(found[i].value, 0.0);
        QCOMPARE(found[i].limit, 0.2);
        QVERIFY2(found[i].text.contains(QStringLiteral("明渠超高 0.00m 小于 0.20m")), qPrintable(found[i].text));
        QVERIFY(found[i].text.contains(ManholeName(i + 1)));
    }
    // The upstream freeboard points at the upstream depth column and the downstream one at the
    // downstream depth column.
    QCOMPARE(found[0].column, DetailFindings::kDepthUpColumn);
    QCOMPARE(found[1].column, DetailFindings::kDepthDownColumn);
    // 0.60 under the ground: freeboard 0.20 at both ends, nothing to say.
    chain.startValue = QStringLiteral("0.60");
    // A freeboard of exactly 0.20 meets the limit, as equality is not reported.
    QVERIFY(DetailFindings::findingsOf({d}, chain).isEmpty());
    // Without levels nothing is said about freeboards.
    QVERIFY(DetailFindings::findingsOf({d}).isEmpty());
}

void TestDetailFindings::dropManholes_data()
{
    QTest::addColumn<QString>("groundAt3");
    QTest::addColumn<QString>("groundAt4");
    QTest::addColumn<QList<Kind>>("kinds");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QList<double>>("drops");
    // Three DN400 pipes of 50 m at 2‰ (fall 0.10), ground 10.00 at 1 and 2, start depth 1.20,
    // minimum cover 0.7: invert 8.80 → 8.70. Segment 2 would start at 8.70 (crown to crown);
    // the cover at its downstream end asks for at most ground(3) − 0.7 − 0.4 + 0.10:
    //   ground(3) 8.50: 7.50, a drop of 1.20 at manhole 2 (advised), then at 7.40;
    //   segment 3 at most ground(4) − 1.0: ground(4) 6.00: 5.00, a drop of 2.40 (required);
    //   ground(3) 8.70: 7.70, a drop of exactly 1.00: nothing; then 7.60 at 3, and with
    //   ground(4) 6.60 segment 3 at most 5.60, a drop of exactly 2.00: advised, not required.
    using K = QList<Kind>;
    using I = QList<int>;
    using D = QList<double>;
    // Drops above 1.00 are advised and drops above 2.00 required, as the three rows bear out.
    // Exactly 1.00 is silent and exactly 2.00 only advised.
    QTest::newRow("1.20 and 2.40") << QStringLiteral("8.50") << QStringLiteral("6.00")
                                   << K{Kind::DropShaftAdvised, Kind::DropShaftRequired} << I{2, 3} << D{1.2, 2.4};
    QTest::newRow("exactly 1.00, then 2.00") << QStringLiteral("8.70") << QStringLiteral("6.60")
                                             << K{Kind::DropShaftAdvised} << I{3} << D{2.0};
    // A ground level of 8.69 at 3 caps segment 2 at 8.69 − 0.7 − 0.4 + 0.10 = 7.69, a drop of 8.70
    // − 7.69 = 1.01. Segment 3 then starts at 7.59, where 8.50 at 4 calls for no drop.
    QTest::newRow("1.01") << QStringLiteral("8.69") << QStringLiteral("8.50") << K{Kind::DropShaftAdvised} << I{2}
                          << D{1.01};
}

void TestDetailFindings::dropManholes()
{
    QFETCH(QString, groundAt3);
    QFETCH(QString, groundAt4);
    QFETCH(QList<Kind>, kinds);
    QFETCH(QList<int>, rows);
    QFETCH(QList<double>, drops);
    // Three equal DN400 pipes pass the capacity, velocity and slope checks, so only drop findings
    // can appear.
    const TDetailCalcData p = calculated(QStringLiteral("钢筋混凝土管"), 400, 2, 1.0, 100, 120);
    ChainLevelInputs chain;
    chain.groundLevels = {QStringLiteral("10.00"), QStringLiteral("10.00"), groundAt3, groundAt4};
    chain.startValue = QStringLiteral("1.20");
    const QList<Finding> found = DetailFindings::findingsOf({p, p, p}, chain);
    QCOMPARE(found.size(), kinds.size());
    for (qsizetype i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].kind, kinds[i]);
        // A drop finding's row is the number of the manhole where the drop lies, and its text
        // names that manhole.
        QCOMPARE(found[i].row, rows[i]);
        QCOMPARE(found[i].column, DetailFindings::kDropColumn);
        QVERIFY2(std::fabs(found[i].value - drops[i]) < 1e-9, qPrintable(QString::number(found[i].value)));
        QVERIFY(found[i].text.contains(ManholeName(rows[i])));
        QVERIFY(found[i].text.contains(kinds[i] == Kind::DropShaftRequired ? QStringLiteral("应设跌水井")
                                                                          : QStringLiteral("宜设跌水井")));
    }
}

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestDetailFindings)
#include "tst_detail_findings.moc"
