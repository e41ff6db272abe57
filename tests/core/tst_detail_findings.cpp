// What a reviewer finds in a calculated segment chain: capacity below the design flow,
// velocities outside their limits, slopes below the minimum of the diameter; each limit
// cited by what it sets.
#include "detail/CalcDetail.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailFindings.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using DetailFindings::Finding;
using DetailFindings::Kind;

Q_DECLARE_METATYPE(DetailFindings::Kind)

namespace {

// Manning's velocity, written out here: v = R^(2/3) · J^(1/2) / n.
double manning(double area, double perimeter, double slopePerMille, double n)
{
    return std::pow(area / perimeter, 2.0 / 3.0) * std::sqrt(slopePerMille / 1000.0) / n;
}

// A full circular pipe of diameter d (m): velocity and flow (L/s).
double pipeVelocity(double d, double slopePerMille, double n)
{
    return manning(M_PI * d * d / 4, M_PI * d, slopePerMille, n);
}

// The fixture catalogue's formula: q = 2001(1 + 0.811 lg P) / (t + 8)^0.711, L/(s·ha).
double intensity(double P, double t)
{
    return 2001 * (1 + 0.811 * std::log10(P)) / std::pow(t + 8, 0.711);
}

// The grid's 2-decimal text of a value, read back.
double shown2(double v)
{
    return std::floor(v * 100 + 0.5) / 100;
}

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

TDetailCalcData ditch(const QString &kind, double depth, double velocity, double flow, double capacity)
{
    TDetailCalcData d = calculated(kind, 0, 2, velocity, flow, capacity);
    d.D_粗糙系数 = 0.013;
    d.D_沟底宽_m = 0.8;
    d.D_沟深度_m = depth;
    return d;
}

} // namespace

class TestDetailFindings : public QObject {
    Q_OBJECT
private slots:
    void segmentFindings_data();
    void segmentFindings();
    void capacityShortfallByHand();
    void citationsNameTheRuleAndNoClause();
    void cellsAndSection();
    void fixtureChain();
};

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
    QTest::newRow("pipe meeting every limit") << calculated(concrete, 400, 3, 1.0, 100, 120) << K{} << I{} << D{} << D{};
    QTest::newRow("capacity equal to the flow as shown")
        << calculated(concrete, 400, 3, 1.0, 100.004, 99.996) << K{} << I{} << D{} << D{};
    QTest::newRow("capacity 0.01 short") << calculated(concrete, 400, 3, 1.0, 100, 99.99) << K{Kind::Capacity} << I{22}
                                        << D{99.99} << D{100};
    QTest::newRow("pipe too slow") << calculated(concrete, 400, 3, 0.74, 100, 120) << K{Kind::VelocityLow} << I{21}
                                   << D{0.74} << D{0.75};
    QTest::newRow("0.746 shows 0.75 and meets the minimum")
        << calculated(concrete, 400, 3, 0.746, 100, 120) << K{} << I{} << D{} << D{};
    QTest::newRow("non-metal pipe too fast") << calculated(concrete, 400, 3, 5.01, 100, 120) << K{Kind::VelocityHigh}
                                             << I{21} << D{5.01} << D{5.0};
    QTest::newRow("metal pipe at 5.01 m/s") << calculated(steel, 400, 3, 5.01, 100, 120) << K{} << I{} << D{} << D{};
    QTest::newRow("metal pipe too fast") << calculated(steel, 400, 3, 10.01, 100, 120) << K{Kind::VelocityHigh} << I{21}
                                         << D{10.01} << D{10.0};
    QTest::newRow("small concrete pipe too flat") << calculated(concrete, 300, 2.99, 0.75, 50, 60) << K{Kind::SlopeLow}
                                                  << I{20} << D{2.99} << D{3};
    QTest::newRow("small concrete pipe at 3 per mille")
        << calculated(concrete, 300, 3, 0.75, 50, 60) << K{} << I{} << D{} << D{};
    QTest::newRow("small plastic pipe at 2 per mille") << calculated(plastic, 315, 2, 0.8, 50, 60) << K{} << I{} << D{}
                                                       << D{};
    QTest::newRow("small plastic pipe too flat") << calculated(plastic, 315, 1.99, 0.8, 50, 60) << K{Kind::SlopeLow}
                                                 << I{20} << D{1.99} << D{2};
    QTest::newRow("larger pipe answers to the velocity alone")
        << calculated(concrete, 400, 1, 0.8, 50, 60) << K{} << I{} << D{} << D{};
    QTest::newRow("pipe below the minimum size") << calculated(concrete, 200, 3, 0.8, 20, 30) << K{Kind::DiameterLow}
                                                 << I{18} << D{200} << D{300};
    QTest::newRow("short, slow and flat, in that order")
        << calculated(concrete, 300, 2, 0.6, 60, 43.3) << K{Kind::Capacity, Kind::VelocityLow, Kind::SlopeLow}
        << I{22, 21, 20} << D{43.3, 0.6, 2} << D{60, 0.75, 3};
    QTest::newRow("open ditch too slow") << ditch(QStringLiteral("矩形明沟"), 0.3, 0.39, 50, 60) << K{Kind::VelocityLow}
                                         << I{21} << D{0.39} << D{0.4};
    QTest::newRow("open ditch too fast for its depth")
        << ditch(QStringLiteral("梯形明沟"), 0.3, 3.41, 50, 60) << K{Kind::VelocityHigh} << I{21} << D{3.41} << D{3.4};
    QTest::newRow("covered ditch: no velocity limit")
        << ditch(QStringLiteral("矩形暗沟"), 0.3, 0.2, 50, 60) << K{} << I{} << D{} << D{};
    QTest::newRow("ditch short of capacity") << ditch(QStringLiteral("矩形明沟"), 0.3, 0.5, 50, 40) << K{Kind::Capacity}
                                             << I{22} << D{40} << D{50};
    QTest::newRow("segment never calculated") << calculated(concrete, 300, 1, 0, 50, 0) << K{} << I{} << D{} << D{};
}

void TestDetailFindings::segmentFindings()
{
    QFETCH(TDetailCalcData, segment);
    QFETCH(QList<Kind>, kinds);
    QFETCH(QList<int>, columns);
    QFETCH(QList<double>, values);
    QFETCH(QList<double>, limits);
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
    const QList<Finding> found = DetailFindings::findingsOf(list);
    QCOMPARE(found.size(), 5);
    const QStringList rules{QStringLiteral("雨水管道按满流计算，排水能力应不小于设计流量"),
                            QStringLiteral("雨水管道满流时的最小设计流速 0.75m/s"),
                            QStringLiteral("最小管径雨水管（非塑料管）的最小设计坡度 3‰"),
                            QStringLiteral("沟渠按有效水深计算的排水能力应不小于设计流量"),
                            QStringLiteral("明渠的最小设计流速 0.4m/s")};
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
    const DetailCalcList list{calculated(QStringLiteral("钢筋混凝土管"), 300, 2.5, 0.8, 60, 50),
                              calculated(QStringLiteral("钢筋混凝土管"), 400, 3, 1.0, 100, 120)};
    const QList<Finding> found = DetailFindings::findingsOf(list);
    QCOMPARE(found.size(), 2);
    const QList<RuleChecks::CellFinding> cells = DetailFindings::cellsOf(found);
    QCOMPARE(cells.size(), 2);
    QCOMPARE(cells[0].row, 1);
    QCOMPARE(cells[0].column, 22);
    QCOMPARE(cells[0].toolTip, found[0].text);
    QCOMPARE(cells[1].column, 20);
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
    const auto fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    StormEngine engine;
    engine.setUserFormulaFile(dir.filePath(QStringLiteral("none.txt")));
    engine.setUserPipesFile(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(engine.openCatalogue(fixture->path()).status, OpenCatalogueResult::Status::Ok);
    engine.loadCityList(QStringLiteral("测试省"));
    engine.loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
    const DetailFileLoad load = LoadDetailData(TestPaths::testData(QStringLiteral("detail/findings.txt")));
    QVERIFY(load.isDetailFile);
    DetailCalcList list = load.content.segments;
    QCOMPARE(list.size(), 3);
    CalcRequest r;
    r.mode = 4;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("手动市");
    r.stormTime = QStringLiteral("10");
    r.stormTimeCaption = QStringLiteral("地面集水t1(分钟)：");
    r.hengGuanPoDu = QStringLiteral("3");
    r.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
    const DetailCalcOutcome o = CalcDetail(engine, list, r, true, ChainMaterialSource(engine));
    QCOMPARE(o.status, DetailCalcOutcome::Status::Done);
    QCOMPARE(o.formulas.size(), 3);

    // By hand: the sections at their slopes, the times down the chain, the flows.
    const double v1 = pipeVelocity(0.3, 2.98, 0.013);
    const double v2 = manning(1.0 * 0.4, 1.0 + 2 * 0.4, 0.3, 0.02);
    const double v3 = pipeVelocity(0.4, 4, 0.013);
    const double capacity3 = v3 * M_PI * 0.4 * 0.4 / 4 * 1000;
    const double t2 = 10 + 50 / v1 / 60;
    const double t3 = t2 + 40 / v2 / 60;
    const double q1 = 0.6 * intensity(2, 10) * 0.1;
    const double q2 = q1 + 0.6 * intensity(2, t2) * 0.2 + 10; // with the branch's 10 L/s
    const double q3 = q2 + 0.9 * intensity(2, t3) * 1.5 + 5;  // with the additional 5 L/s
    QVERIFY(std::fabs(list[2].D_设计流量_ls - q3) < 1e-6);
    QVERIFY(std::fabs(list[2].D_排水能力_ls - capacity3) < 1e-6);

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
    QCOMPARE(found[2].limit, shown2(q3));
    QVERIFY(std::fabs(found[2].shortfall - (shown2(q3) - shown2(capacity3))) < 1e-9);
    QVERIFY(std::fabs(found[2].shortfallPercent - (shown2(q3) - shown2(capacity3)) / shown2(q3) * 100) < 1e-9);
}

QTEST_GUILESS_MAIN(TestDetailFindings)
#include "tst_detail_findings.moc"
