// Design-rule checks: every limit of the table just below, at and just above its value,
// the material classes, the book section of modes 1 to 3 (after a real calculation too,
// leaving the designed book as it was), the segment table's cells and "book --checks".
#include "calc/StormEngine.h"
#include "detail/RuleChecks.h"
#include "tests/common/CliRunner.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace RuleChecks;

Q_DECLARE_METATYPE(RuleChecks::Element)
Q_DECLARE_METATYPE(RuleChecks::Quantity)

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QString kOutdoor = QStringLiteral("（GB 50014-2021）");
const QString kBuilding = QStringLiteral("（GB 50015-2019）");
// A clause or section number ("第5.2.7条", "第5.2节"): none was checked, so none is cited.
const QRegularExpression kClauseNumber(QStringLiteral("第\\d"));
}

class TestRuleChecks : public QObject {
    Q_OBJECT
private slots:
    void limitsTable();
    void limits_data();
    void limits();
    void notApplicable_data();
    void notApplicable();
    void materialClasses_data();
    void materialClasses();
    void messageText();
    void bookSectionByMode();
    void bookSectionAfterCalculation();
    void appliesOnlyToSizedBooks();
    void segmentCells();
    void cliChecksFlag();
    void booksCiteNoUncheckedClause_data();
    void booksCiteNoUncheckedClause();
};

// Holds every row of the limits table to the same rules: the standard is one of the two named
// codes, the clause is empty and not marked as checked, the subject is set, and the value is
// positive. A new row that cites a clause or has a zero bound fails here even if no case below
// exercises it.
void TestRuleChecks::limitsTable()
{
    for (const Limit &l : RuleChecks::limits()) {
        QVERIFY(l.standard == QStringLiteral("GB 50014-2021") || l.standard == QStringLiteral("GB 50015-2019"));
        // A rule is cited by what it sets; no clause number was checked against the
        // standards' text, so none is given.
        QVERIFY2(l.clause.isEmpty(), qPrintable(l.clause));
        QVERIFY(!l.clauseChecked);
        QVERIFY(!l.subject.isEmpty());
        QVERIFY(l.value > 0);
    }
}

void TestRuleChecks::limits_data()
{
    QTest::addColumn<Element>("element");
    QTest::addColumn<QString>("material");
    QTest::addColumn<Quantity>("quantity");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<bool>("violated");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("citation");

    // limit is the bound under test and step the distance either side of it. isMin says whether
    // the bound is a lower one. building picks the kBuilding citation instead of kOutdoor.
    // diameter and depth are fixed per case and are NaN where the case does not set them.
    struct Case {
        const char *name;
        Element e;
        const char *material;
        Quantity q;
        double limit;
        double step;
        double diameter;
        double depth;
        bool isMin;
        bool building;
    };
    // The open-channel rows pin which maximum goes with which depth: 0.39 m gets 3.4 m/s, 0.4 m
    // and 1.0 m get 4, 1.5 m gets 5, and 2.0 m gets 5.6. So both ends of each depth band are
    // covered.
    const QList<Case> cases = {
        {"outdoor pipe min velocity", Element::OutdoorPipe, "钢筋混凝土管", Quantity::Velocity, 0.75, 0.01, 300, kNaN, true, false},
        {"metal pipe max velocity", Element::OutdoorPipe, "球墨铸铁管", Quantity::Velocity, 10, 0.01, 300, kNaN, false, false},
        {"non-metal pipe max velocity", Element::OutdoorPipe, "PVC-U埋地排水管", Quantity::Velocity, 5, 0.01, 315, kNaN, false, false},
        {"concrete pipe max velocity", Element::OutdoorPipe, "钢筋混凝土管", Quantity::Velocity, 5, 0.01, 300, kNaN, false, false},
        {"minimum diameter", Element::OutdoorPipe, "钢筋混凝土管", Quantity::Diameter, 300, 1, kNaN, kNaN, true, false},
        {"plastic slope", Element::OutdoorPipe, "HDPE双壁波纹管", Quantity::Slope, 2, 0.01, 300, kNaN, true, false},
        {"other pipe slope", Element::OutdoorPipe, "钢筋混凝土管", Quantity::Slope, 3, 0.01, 300, kNaN, true, false},
        {"channel min velocity", Element::OpenChannel, "矩形明沟", Quantity::Velocity, 0.4, 0.01, kNaN, 0.5, true, false},
        {"channel max, shallow", Element::OpenChannel, "梯形明沟", Quantity::Velocity, 3.4, 0.01, kNaN, 0.39, false, false},
        {"channel max, 0.4 m", Element::OpenChannel, "梯形明沟", Quantity::Velocity, 4, 0.01, kNaN, 0.4, false, false},
        {"channel max, 1.0 m", Element::OpenChannel, "梯形明沟", Quantity::Velocity, 4, 0.01, kNaN, 1.0, false, false},
        {"channel max, 1.5 m", Element::OpenChannel, "矩形明沟", Quantity::Velocity, 5, 0.01, kNaN, 1.5, false, false},
        {"channel max, 2.0 m", Element::OpenChannel, "矩形明沟", Quantity::Velocity, 5.6, 0.01, kNaN, 2.0, false, false},
        {"roof suspended pipe", Element::RoofSuspendedPipe, "PVC-U排水管", Quantity::Velocity, 0.75, 0.01, 160, kNaN, true, true},
        {"roof discharge pipe", Element::RoofDischargePipe, "排水铸铁管", Quantity::Velocity, 0.75, 0.01, 300, kNaN, true, true},
    };
    for (const Case &c : cases) {
        const double values[] = {c.limit - c.step, c.limit, c.limit + c.step};
        const char *names[] = {"just below", "at", "just above"};
        for (int i = 0; i < 3; ++i) {
            const bool violated = c.isMin ? i == 0 : i == 2;
            // For a Diameter case, the tested value is also written into the diameter column. The
            // "minimum diameter" case therefore measures 299, 300 and 301 mm. Other quantities
            // keep the case's fixed diameter.
            QTest::addRow("%s, %s", c.name, names[i])
                << c.e << QString::fromUtf8(c.material) << c.q << values[i]
                << (c.q == Quantity::Diameter ? values[i] : c.diameter) << c.depth << violated << c.limit
                << (c.building ? kBuilding : kOutdoor);
        }
    }
    // Velocities are compared as the book shows them, to 2 decimals.
    QTest::newRow("0.745 shows as 0.75") << Element::OutdoorPipe << QStringLiteral("钢筋混凝土管") << Quantity::Velocity
                                         << 0.745 << 300.0 << kNaN << false << 0.75 << kOutdoor;
    // This row and the one above it pin the rounding edge. 0.745 must pass although its raw value
    // is below 0.75, and 0.7449 must fail. A check on the unrounded value would break the first
    // row, and a check on a one-decimal value would break the second.
    QTest::newRow("0.7449 shows as 0.74") << Element::OutdoorPipe << QStringLiteral("钢筋混凝土管") << Quantity::Velocity
                                          << 0.7449 << 300.0 << kNaN << true << 0.75 << kOutdoor;
}

// Builds a Measured with only the quantity under test set, runs check() on it, and keeps the
// findings of that quantity. It then narrows them to the one whose limit equals the row's bound.
// Outdoor pipe velocity, for instance, yields both a minimum and a maximum finding, and the limit
// value picks between them.
void TestRuleChecks::limits()
{
    QFETCH(Element, element);
    QFETCH(QString, material);
    QFETCH(Quantity, quantity);
    QFETCH(double, value);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(bool, violated);
    QFETCH(double, limit);
    QFETCH(QString, citation);

    Measured m;
    m.element = element;
    m.part = QStringLiteral("管道");
    m.material = material;
    m.diameter = diameter;
    m.depth = depth;
    // A Diameter row sets nothing here, because the diameter was already taken from the row above.
    switch (quantity) {
    case Quantity::Velocity: m.velocity = value; break;
    case Quantity::Slope: m.slope = value; break;
    case Quantity::Diameter: break;
    }
    const QList<Finding> findings = check(m);
    QList<Finding> mine;
    for (const Finding &f : findings) {
        if (f.limit.quantity == quantity)
            mine << f;
    }
    // Exactly one limit of the quantity applies to each case (one maximum by material and depth).
    QList<Finding> sameBound;
    for (const Finding &f : mine) {
        // The bounds are plain literals in both the table and the data, so a 1e-12 tolerance only
        // absorbs representation noise and cannot join two different bounds.
        if (std::fabs(f.limit.value - limit) < 1e-12)
            sameBound << f;
    }
    QCOMPARE(sameBound.size(), 1);
    const Finding &f = sameBound.first();
    QCOMPARE(f.violated, violated);
    const QString text = findingText(f);
    // The finding text must open with "× " for a violation or "√ " otherwise, end with the row's
    // standard citation, name the limit's subject, and carry no clause number.
    QVERIFY(text.startsWith(violated ? QStringLiteral("× ") : QStringLiteral("√ ")));
    QVERIFY2(text.endsWith(citation), qPrintable(text));
    QVERIFY2(text.contains(f.limit.subject), qPrintable(text));
    QVERIFY2(!text.contains(kClauseNumber), qPrintable(text));
}

// The D325 row shows that a diameter above 300 but below 400 still gets a slope finding. These
// rows do not pin exactly where between 325 and 400 the slope rule stops applying.
void TestRuleChecks::notApplicable_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("slope");
    QTest::addColumn<int>("slopeFindings");
    // The table's slope goes with the minimum size: a DN400 pipe is held to the velocity only.
    QTest::newRow("DN300 at 1‰") << 300.0 << 1.0 << 1;
    QTest::newRow("D325 at 1‰") << 325.0 << 1.0 << 1;
    QTest::newRow("DN400 at 1‰") << 400.0 << 1.0 << 0;
    QTest::newRow("DN1000 at 0.5‰") << 1000.0 << 0.5 << 0;
}

// Counts slope findings whether violated or not. 1‰ and 0.5‰ are below both slope minimums in the
// table, so a nonzero count for DN400 or DN1000 would mean the rule was applied to them.
void TestRuleChecks::notApplicable()
{
    QFETCH(double, diameter);
    QFETCH(double, slope);
    QFETCH(int, slopeFindings);
    Measured m;
    m.element = Element::OutdoorPipe;
    m.material = QStringLiteral("钢筋混凝土管");
    m.velocity = 1;
    m.diameter = diameter;
    m.slope = slope;
    int count = 0;
    for (const Finding &f : check(m))
        count += f.limit.quantity == Quantity::Slope ? 1 : 0;
    QCOMPARE(count, slopeFindings);
}

// Classification goes by the material name. 钢塑复合管 is expected to count as plastic and not metal,
// and 钢筋混凝土管 as neither, though both contain 钢. Glass fibre and plain concrete are neither plastic
// nor metal.
void TestRuleChecks::materialClasses_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("plastic");
    QTest::addColumn<bool>("metal");
    QTest::newRow("PVC-U") << QStringLiteral("PVC-U排水管") << true << false;
    QTest::newRow("HDPE") << QStringLiteral("HDPE双壁波纹管") << true << false;
    QTest::newRow("PE solid wall") << QStringLiteral("PE实壁管") << true << false;
    QTest::newRow("polyethylene in Chinese") << QStringLiteral("聚乙烯缠绕管") << true << false;
    QTest::newRow("cast iron") << QStringLiteral("排水铸铁管") << false << true;
    QTest::newRow("ductile iron") << QStringLiteral("球墨铸铁管") << false << true;
    QTest::newRow("steel") << QStringLiteral("镀锌钢管") << false << true;
    QTest::newRow("reinforced concrete") << QStringLiteral("钢筋混凝土管") << false << false;
    QTest::newRow("glass fibre") << QStringLiteral("玻璃钢夹砂管") << false << false;
    QTest::newRow("steel-plastic") << QStringLiteral("钢塑复合管") << true << false;
    QTest::newRow("concrete") << QStringLiteral("混凝土管") << false << false;
}

// The two classifiers are tested separately. No row expects both to be true.
void TestRuleChecks::materialClasses()
{
    QFETCH(QString, material);
    QFETCH(bool, plastic);
    QFETCH(bool, metal);
    QCOMPARE(isPlasticMaterial(material), plastic);
    QCOMPARE(isMetalMaterial(material), metal);
}

// Pins the full text of four findings for one reinforced-concrete DN300 pipe at 0.62 m/s and 2.5‰.
// The velocity is below the 0.75 minimum (×) but within the non-metal maximum of 5 (√). The
// diameter sits at the 300 minimum, which passes. The slope of 2.5 is under the 3‰ limit for
// non-plastic pipes (×). The numbers appear as written, without trailing zeros.
void TestRuleChecks::messageText()
{
    Measured m;
    m.element = Element::OutdoorPipe;
    m.part = QStringLiteral("管道");
    m.material = QStringLiteral("钢筋混凝土管");
    m.velocity = 0.62;
    m.diameter = 300;
    m.slope = 2.5;
    const QList<Finding> f = check(m);
    QStringList texts;
    for (const Finding &x : f)
        texts << findingText(x);
    QVERIFY2(texts.contains(QStringLiteral("× 管道流速 0.62m/s 小于雨水管道满流时的最小设计流速 0.75m/s")
                            + kOutdoor),
             qPrintable(texts.join('\n')));
    QVERIFY(texts.contains(QStringLiteral("√ 管道流速 0.62m/s 不大于非金属管道的最大设计流速 5m/s") + kOutdoor));
    QVERIFY(texts.contains(QStringLiteral("√ 管道管径 300mm 不小于雨水管的最小管径 300mm") + kOutdoor));
    QVERIFY(texts.contains(QStringLiteral("× 管道坡度 2.5‰ 小于最小管径雨水管（非塑料管）的最小设计坡度 3‰") + kOutdoor));
}

// Returns a TAllData in which both the A_横管 and A_悬吊管 fields are sized successfully. The first
// argument sets the A_横管 velocity, which the book reports as 排出管, and the second sets the
// suspended pipe's. Diameters and slopes are fixed.
static TAllData roofData(double velocity, double suspendedVelocity)
{
    TAllData a;
    a.A_管道材质 = QStringLiteral("PVC-U排水管");
    a.A_横管状态 = true;
    a.A_横管流速_ms = velocity;
    a.A_横管管径 = 315;
    a.A_横管坡度 = 10;
    a.A_悬吊管状态 = true;
    a.A_悬吊管流速_ms = suspendedVelocity;
    a.A_悬吊管管径 = 160;
    a.A_悬吊管坡度 = 5;
    return a;
}

// The section opens with the [规范校核] header and a CRLF, and it ends with an empty line. Each
// finding line is indented by two spaces and ends in CRLF.
void TestRuleChecks::bookSectionByMode()
{
    const QString crlf = QStringLiteral("\r\n");
    // Mode 1: the discharge pipe only (the suspended pipe's fields are stale there).
    QString s = bookSection(roofData(0.5, 0.3), 1);
    QVERIFY(s.startsWith(QStringLiteral("[规范校核]") + crlf));
    QVERIFY(s.endsWith(crlf + crlf));
    QVERIFY2(s.contains(QStringLiteral("  × 排出管流速 0.5m/s 小于重力流屋面雨水埋地管（满流）的最小流速 0.75m/s")
                        + kBuilding + crlf),
             qPrintable(s));
    QVERIFY(!s.contains(QStringLiteral("悬吊管")));
    QVERIFY(!s.contains(QStringLiteral("请核对")));
    QVERIFY(!s.contains(kClauseNumber));
    // Mode 2: the suspended pipe too.
    s = bookSection(roofData(1.2, 0.3), 2);
    QVERIFY(s.contains(QStringLiteral("  √ 排出管流速 1.2m/s")));
    QVERIFY(s.contains(QStringLiteral("  × 悬吊管流速 0.3m/s")));
    // A failed sizing is not checked.
    TAllData failed = roofData(0.5, 0.3);
    failed.A_横管状态 = false;
    failed.A_悬吊管状态 = false;
    QVERIFY(bookSection(failed, 2).contains(QStringLiteral("没有可校核的计算结果")));
    // Mode 3 with a covered ditch: said, not checked.
    TAllData ditch;
    ditch.A_管道材质 = QStringLiteral("矩形暗沟");
    ditch.A_横管状态 = true;
    ditch.A_明沟流速_ms = 0.1;
    QVERIFY(bookSection(ditch, 3).contains(QStringLiteral("暗沟：")));
    QVERIFY(!bookSection(ditch, 3).contains(QStringLiteral("×")));
    // Mode 3 with an open ditch at 0.3 m depth and 3.5 m/s.
    ditch.A_管道材质 = QStringLiteral("梯形明沟");
    ditch.A_明沟流速_ms = 3.5;
    ditch.A_明沟水深_m = 0.3;
    s = bookSection(ditch, 3);
    QVERIFY2(s.contains(QStringLiteral("× 明沟流速 3.5m/s 大于雨水明渠的最大设计流速 3.4m/s")), qPrintable(s));
    QVERIFY(!s.contains(QStringLiteral("请核对")));
    QVERIFY(!s.contains(kClauseNumber));
    // Mode 4 has no book.
    QVERIFY(bookSection(roofData(0.5, 0.5), 4).isEmpty());
}

// Runs the real engine on the fixture catalogue. The user formula and pipe files point at names in
// an empty temporary directory, so neither file exists. The book from calculate() must not hold
// the checks section, which is built separately from e.allData(). Calling calculate() a second
// time with the same request must give the same book.
void TestRuleChecks::bookSectionAfterCalculation()
{
    auto fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    QTemporaryDir dir;
    StormEngine e(BookText::fixedEstimate());
    e.setUserFormulaFile(dir.filePath(QStringLiteral("none.txt")));
    e.setUserPipesFile(dir.filePath(QStringLiteral("none.ini")));
    QCOMPARE(e.openCatalogue(fixture->path()).status, OpenCatalogueResult::Status::Ok);
    e.loadCityList(QStringLiteral("测试省"));
    e.loadCity(QStringLiteral("测试省"), QStringLiteral("手动市"), false);
    CalcRequest r;
    r.mode = 3;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("手动市");
    r.material = QStringLiteral("钢筋混凝土管");
    r.hengGuanPoDu = QStringLiteral("1");
    const CalcOutcome o = e.calculate(r);
    QCOMPARE(o.status, CalcOutcome::Status::Ok);
    QVERIFY(!o.book.contains(QStringLiteral("[规范校核]")));
    // A normal mode 3 result must qualify for checking; otherwise bookSection would be asked for
    // an outcome that appliesTo would refuse.
    QVERIFY(appliesTo(o, 3));
    const QString s = bookSection(e.allData(), 3);
    // A small flow on DN300 at 1‰: too slow, and the slope is below the table's 3‰.
    QVERIFY2(s.contains(QStringLiteral("× 管道流速")), qPrintable(s));
    QVERIFY(s.contains(QStringLiteral("× 管道坡度 1‰ 小于")));
    QVERIFY(s.contains(QStringLiteral("√ 管道管径 300mm")));
    // The designed book is the same with or without the checks asked for.
    QCOMPARE(e.calculate(r).book, o.book);
}

// A default CalcOutcome qualifies for mode 1, while modes 0 and 4 never do. lookedUp, noFormula or
// an Error status each disqualifies mode 3. Each flag is reset before the next is set, so only one
// condition differs at a time.
void TestRuleChecks::appliesOnlyToSizedBooks()
{
    CalcOutcome o;
    QVERIFY(appliesTo(o, 1));
    QVERIFY(!appliesTo(o, 4));
    QVERIFY(!appliesTo(o, 0));
    o.lookedUp = true;
    QVERIFY(!appliesTo(o, 3));
    o.lookedUp = false;
    o.noFormula = true;
    QVERIFY(!appliesTo(o, 3));
    o.noFormula = false;
    o.status = CalcOutcome::Status::Error;
    QVERIFY(!appliesTo(o, 3));
}

// Five segments are used: a slow, shallow DN300, a passing DN600, an uncalculated row, a 0.5 m
// deep rectangular channel at 4.2 m/s, and galvanised steel at 10.5 m/s.
void TestRuleChecks::segmentCells()
{
    DetailCalcList list;
    TDetailCalcData pipe = NewDetailCalcData();
    pipe.D_管道材质 = QStringLiteral("钢筋混凝土管");
    pipe.D_管径mm = 300;
    pipe.D_坡度千分之 = 2;
    pipe.D_流速_ms = 0.6;
    list << pipe;
    TDetailCalcData fine = pipe;
    fine.D_管径mm = 600;
    fine.D_坡度千分之 = 2;
    fine.D_流速_ms = 1.1;
    list << fine;
    TDetailCalcData uncalculated = NewDetailCalcData();
    uncalculated.D_管道材质 = QStringLiteral("钢筋混凝土管");
    list << uncalculated;
    TDetailCalcData ditch = NewDetailCalcData();
    ditch.D_管道材质 = QStringLiteral("矩形明沟");
    ditch.D_沟深度_m = 0.5;
    ditch.D_流速_ms = 4.2;
    list << ditch;
    TDetailCalcData fast = fine;
    fast.D_管道材质 = QStringLiteral("镀锌钢管");
    fast.D_流速_ms = 10.5;
    list << fast;

    const QList<CellFinding> cells = detailCellFindings(list);
    QList<QPair<int, int>> where;
    for (const CellFinding &c : cells)
        where << qMakePair(c.row, c.column);
    // Cells appear only for violations: the passing DN600 and the uncalculated row give none. Rows
    // count from 1 in list order, and within a row velocity (column 21) comes before slope (column
    // 20). Row 4 exceeds the 4 m/s channel maximum for 0.5 m depth, and row 5 exceeds the 10 m/s
    // metal maximum.
    QCOMPARE(where, (QList<QPair<int, int>>{{1, 21}, {1, 20}, {4, 21}, {5, 21}}));
    // The tooltip names the segment by its row and the next number, so row 1 is 管段1-2 and row 4 is
    // 管段4-5.
    QVERIFY(cells.at(0).toolTip.startsWith(QStringLiteral("× 管段1-2流速 0.6m/s")));
    QVERIFY(cells.at(2).toolTip.contains(QStringLiteral("管段4-5")));
    QVERIFY(cells.at(2).toolTip.contains(QStringLiteral("4m/s")));
    QVERIFY(cells.at(3).toolTip.contains(QStringLiteral("金属管道的最大设计流速 10m/s")));
    QCOMPARE(detailColumnOf(Quantity::Diameter), 18);
}

// Runs the same book command with and without --checks. The checked output must begin with the
// plain output byte for byte, so the flag only appends. In this output the header line ends in
// "\n", not CRLF.
void TestRuleChecks::cliChecksFlag()
{
    const QStringList args = {QStringLiteral("book"), QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("--mode"),
                              QStringLiteral("3"), QStringLiteral("--slope"), QStringLiteral("1")};
    const CliResult plain = runCli(args);
    QCOMPARE(plain.exitCode, 0);
    QVERIFY(!plain.out.contains(QStringLiteral("[规范校核]")));
    const CliResult checked = runCli(args + QStringList{QStringLiteral("--checks")});
    QCOMPARE(checked.exitCode, 0);
    QVERIFY(checked.out.startsWith(plain.out));
    // Slicing at the plain output's length is meaningful only because the startsWith check above
    // has already passed.
    const QString section = checked.out.mid(plain.out.size());
    QVERIFY2(section.startsWith(QStringLiteral("[规范校核]\n")), qPrintable(section));
    QVERIFY(section.contains(QStringLiteral("雨水管道满流时的最小设计流速 0.75m/s") + kOutdoor));
    QVERIFY2(!section.contains(kClauseNumber), qPrintable(section));
}

// The checks section of every book of modes 1 to 3 cites each rule by what it sets and its
// standard: no clause number the program has not checked, and no note asking the reader to
// check one.
void TestRuleChecks::booksCiteNoUncheckedClause_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("standard");
    QTest::newRow("mode 1") << QStringList{"--mode", "1"} << kBuilding;
    QTest::newRow("mode 2") << QStringList{"--mode", "2"} << kBuilding;
    QTest::newRow("mode 3 pipe") << QStringList{"--mode", "3"} << kOutdoor;
    QTest::newRow("mode 3 open ditch") << QStringList{"--mode", "3", "--material", "梯形明沟"} << kOutdoor;
}

// Program and data directories are pointed at two empty temporary directories through the
// environment. The section is found by its header, and the standard must end a line in it.
void TestRuleChecks::booksCiteNoUncheckedClause()
{
    QFETCH(QStringList, args);
    QFETCH(QString, standard);
    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    const CliResult r = runCli(QStringList{"book", "上海", "上海", "--checks"} + args, {},
                               {QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path(),
                                QStringLiteral("STORMCALC_DATA_DIR=") + dataDir.path()});
    QCOMPARE(r.exitCode, 0);
    const qsizetype at = r.out.indexOf(QStringLiteral("[规范校核]\n"));
    QVERIFY2(at >= 0, qPrintable(r.out));
    const QString section = r.out.mid(at);
    QVERIFY2(!section.contains(QStringLiteral("请核对")), qPrintable(section));
    QVERIFY2(!section.contains(kClauseNumber), qPrintable(section));
    QVERIFY2(section.contains(standard + QLatin1Char('\n')), qPrintable(section));
}

QTEST_MAIN(TestRuleChecks)
#include "tst_rulechecks.moc"
