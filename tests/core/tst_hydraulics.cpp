// Manning's formula for pipes and ditches and the four searches built on it: known
// values, the rules of each search, bad inputs that must fail without throwing, and the
// fast depth search compared bit for bit with the step-by-step loop.
#include "hydraulics/Hydraulics.h"
#include "common/Numbers.h"
#include "common/StormError.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {

// Used only to build the expected full-circle area and wetted perimeter in fullPipeKnownValues.
constexpr double pi = 3.14159265358979323846;
// Fed in as flow, roughness and filling to check that each search reports failure instead of
// throwing or walking forever.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Builds a PipeMaterial from '|'-separated texts, which are split separately by SplitSeries, so a
// test can give the nominal and inner series different lengths or contents. roughnessText is
// formatted from roughness so the two always agree. The default pipe type is the cast-iron one,
// which slopeForDiameter treats as the 10 m/s group.
PipeMaterial material(const QString &nominal, const QString &inner, double roughness = 0.013,
                      const QString &pipeType = QStringLiteral(u"铸铁管"), const QString &prefix = QStringLiteral("DN"))
{
    PipeMaterial m;
    m.name = QStringLiteral("test");
    m.nominal = SplitSeries(nominal);
    m.inner = SplitSeries(inner);
    m.prefix = prefix;
    m.roughness = roughness;
    m.roughnessText = Numbers::formatG(roughness);
    m.pipeType = pipeType;
    return m;
}

// Capacity of a full circle. Tests use it, and std::nextafter of it, to put a flow exactly on a
// search's >= boundary or one double above it.
double fullFlow(double diameterMm, double slopePermille, double roughness)
{
    return CircularSection(diameterMm, 1.0, slopePermille, roughness).flow;
}

// The slope search written out as the plain walk over 2, 3, 4 ... per mille.
PipeResult slopeWalk(double calcDiameter, double flowM3s, double filling, double roughness, double limit)
{
    // Tries slopes 2 to 10001 per mille. The bound keeps an unreachable flow from looping forever.
    for (int slope = 2; slope < 2 + 10000; ++slope) {
        const SectionResult s = CircularSection(calcDiameter, filling, slope, roughness);
        // The velocity check comes before the flow check. A slope that would carry the flow but is
        // too fast therefore ends the walk as a failure rather than being accepted.
        if (s.velocity > limit)
            return {};
        // >= accepts a flow equal to the capacity at this slope, so that slope is returned and not
        // the next one.
        if (s.flow >= flowM3s) {
            PipeResult r;
            r.success = true;
            r.flow = s.flow;
            r.velocity = s.velocity;
            r.slope = slope;
            return r;
        }
    }
    // No slope in the range carried the flow. This returns the same default result as the velocity
    // stop.
    return {};
}

// QCOMPARE returns early from this function, and QFAIL inside the lambda returns only from the
// lambda. Callers must therefore check QTest::currentTestFailed() afterwards, as every caller here
// does.
void compareDitch(const DitchResult &actual, const DitchResult &expected)
{
    QCOMPARE(actual.success, expected.success);
    // Bit for bit: QCOMPARE on doubles would allow a little difference.
    const auto same = [](const char *what, double a, double e) {
        // The 17 significant digits in the message are enough to show a difference of one unit in
        // the last place.
        if (a != e)
            QFAIL(qPrintable(QStringLiteral("%1 %2 differs from the loop's %3")
                                 .arg(QLatin1String(what)).arg(a, 0, 'g', 17).arg(e, 0, 'g', 17)));
    };
    same("depth", actual.depth, expected.depth);
    same("velocity", actual.velocity, expected.velocity);
    same("flow", actual.flow, expected.flow);
}

// Library code run earlier in the process can leave the upper halves of the AVX registers
// in use; on some processors every later SSE instruction then runs several times slower.
// The reference loops below take millions of steps, so the state is cleared before them.
void clearVectorUpperState()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // vzeroupper is an AVX instruction, so it is issued only where the processor reports AVX
    // support.
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
#endif
}

} // namespace

// Needed so that PipeMaterial can be a QTest::addColumn type and be read back with QFETCH.
Q_DECLARE_METATYPE(PipeMaterial)

class TestHydraulics : public QObject {
    Q_OBJECT
private slots:
    // Each *_data slot fills a table, and Qt Test runs the slot of the same name once per row.
    void materialProblemNamesTheRoughness_data();
    void materialProblemNamesTheRoughness();
    void fullPipeKnownValues();
    void halfFilledPipe();
    void nearlyFullPipeUsesPartialFormulas();
    void ditchSection_data();
    void ditchSection();
    void selectDiameter_data();
    void selectDiameter();
    void badMaterialsFail_data();
    void badMaterialsFail();
    void capacityOfDiameter_data();
    void capacityOfDiameter();
    void slopeForDiameter_data();
    void slopeForDiameter();
    void slopeMatchesTheWalk();
    void searchesThroughSource();
    void accumulatedDepthIsTheLoops();
    void ditchDepth_data();
    void ditchDepth();
    void ditchDepthMatchesLoopOnRandomDitches();
    void ditchDepthAtStepBoundaries();
};

void TestHydraulics::fullPipeKnownValues()
{
    // 300 mm full at 3 per mille with n 0.013. R = 0.3/4 = 0.075 m and 0.075^(2/3) ≈ 0.1778, so v
    // ≈ 0.1778 · √0.003 / 0.013 ≈ 0.749 m/s. Then Q = π·0.15² · 0.749 ≈ 0.05297 m3/s, which is
    // 52.97 when multiplied by 1000.
    const SectionResult s = CircularSection(300, 1.0, 3, 0.013);
    QCOMPARE(Numbers::roundDecimals(3, s.velocity), 0.749);
    QCOMPARE(Numbers::roundDecimals(5, s.flow), 0.05297);
    QCOMPARE(Numbers::roundDecimals(2, s.flow * 1000), 52.97);
    QCOMPARE(s.area, pi * 0.15 * 0.15);
    QCOMPARE(s.perimeter, pi * 0.3);
    QCOMPARE(s.radius, 0.075);
}

void TestHydraulics::halfFilledPipe()
{
    const SectionResult full = CircularSection(400, 1.0, 5, 0.013);
    const SectionResult half = CircularSection(400, 0.5, 5, 0.013);
    // At filling 0.5 the area and the wetted perimeter both halve, so R = A/P and the velocity are
    // unchanged and the flow halves. This checks that the partial formulas meet the full ones at
    // mid-depth.
    QCOMPARE(half.area, full.area / 2);
    QCOMPARE(half.perimeter, full.perimeter / 2);
    QCOMPARE(half.radius, full.radius);
    QCOMPARE(half.velocity, full.velocity);
    QCOMPARE(half.flow, full.flow / 2);
}

void TestHydraulics::nearlyFullPipeUsesPartialFormulas()
{
    const SectionResult full = CircularSection(300, 1.0, 3, 0.013);
    // A filling just under 1 must go through the partial-section formulas instead of being rounded
    // to a full pipe.
    const SectionResult nearly = CircularSection(300, 0.999999, 3, 0.013);
    QVERIFY(nearly.area < full.area);
    QVERIFY(std::fabs(nearly.area - full.area) / full.area < 1e-6);
    // The partial formula's perimeter leaves out the dry arc at the top.
    const double theta = std::acos(1.0 - 2.0 * 0.999999);
    // θ = acos(1 − 2y) is half the wetted central angle, so the wetted arc is D·θ with D = 0.3 m.
    // As y approaches 1, θ approaches π, so the perimeter stays just under π·0.3.
    QCOMPARE(nearly.perimeter, 0.3 * theta);
    QVERIFY(nearly.perimeter < full.perimeter);
}

void TestHydraulics::ditchSection_data()
{
    QTest::addColumn<bool>("open");
    // m is the side slope (horizontal run per unit of depth), b the bottom width and h the water
    // depth, all in metres.
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("h");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("perimeter");

    QTest::newRow("rectangle open") << true << 0.0 << 0.4 << 0.25 << 0.4 * 0.25 << 0.4 + 2 * 0.25;
    QTest::newRow("rectangle covered") << false << 0.0 << 0.4 << 0.25 << 0.4 * 0.25 << 2 * 0.4 + 2 * 0.25;
    // Area (b + m·h)·h = (0.4 + 0.3)·0.2 = 0.14 m². Each side is h·√(1 + m²) = 0.2·1.803, so the
    // open perimeter is about 0.4 + 0.721 = 1.121 m.
    QTest::newRow("trapezoid open") << true << 1.5 << 0.4 << 0.2 << (1.5 * 0.2 + 0.4) * 0.2
                                    << 0.4 + 2 * 0.2 * std::sqrt(1.5 * 1.5 + 1);
    // A covered ditch also counts its top width b + 2·m·h as wetted: 0.4 + 0.6 = 1.0 m is added
    // here. For the covered rectangle that gives 2·0.4 + 2·0.25 = 1.3 m.
    QTest::newRow("trapezoid covered") << false << 1.5 << 0.4 << 0.2 << (1.5 * 0.2 + 0.4) * 0.2
                                       << 0.4 + 2 * 0.2 * std::sqrt(1.5 * 1.5 + 1) + 0.4 + 2 * 1.5 * 0.2;
}

void TestHydraulics::ditchSection()
{
    QFETCH(bool, open);
    QFETCH(double, m);
    QFETCH(double, b);
    QFETCH(double, h);
    QFETCH(double, area);
    QFETCH(double, perimeter);
    const double j = 0.005, n = 0.015;
    // The argument order is open, m, j, n, h, b, with depth before width. The gradient j is used
    // as a plain ratio, as the expected velocity below shows, unlike the per-mille pipe slopes.
    const SectionResult s = DitchSection(open, m, j, n, h, b);
    QCOMPARE(s.area, area);
    QCOMPARE(s.perimeter, perimeter);
    QCOMPARE(s.radius, area / perimeter);
    // Manning's velocity v = R^(2/3) · √j / n, computed independently of the code under test.
    const double v = std::pow(area / perimeter, 2.0 / 3.0) * std::sqrt(j) / n;
    QCOMPARE(s.velocity, v);
    QCOMPARE(s.flow, area * v);
}

void TestHydraulics::selectDiameter_data()
{
    QTest::addColumn<PipeMaterial>("pipe");
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<double>("flow");
    QTest::addColumn<double>("filling");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("calc");

    const PipeMaterial series = material(QStringLiteral("200|250|300|400|500"), QStringLiteral("190|240|280|380|480"));
    // 200 mm would carry 0.001 m3/s, yet 300 is expected. The search passes over entries below
    // 300, and a series with nothing at or above 300 fails.
    QTest::newRow("small flow takes 300, not 200") << series << false << 0.001 << 1.0 << true << 300.0 << 300.0;
    QTest::newRow("zero flow takes 300") << series << false << 0.0 << 1.0 << true << 300.0 << 300.0;
    // A flow exactly equal to the full 400 mm capacity stays at 400, while one double more moves
    // to 500.
    QTest::newRow("flow of 400 full") << series << false << fullFlow(400, 3, 0.013) << 1.0 << true << 400.0 << 400.0;
    QTest::newRow("just above 400 full") << series << false << std::nextafter(fullFlow(400, 3, 0.013), 1.0) << 1.0
                                         << true << 500.0 << 500.0;
    // Nominal 300 computed as a 300 mm circle carries it; its inner 280 mm does not.
    const double between = (fullFlow(280, 3, 0.013) + fullFlow(300, 3, 0.013)) / 2;
    // The flow lies between the full capacities of 280 mm and 300 mm. Computed on the nominal 300
    // it fits; computed on the inner 280 it needs the next size.
    QTest::newRow("by nominal") << series << false << between << 1.0 << true << 300.0 << 300.0;
    // By inner diameter, the reported nominal is 400 but the calculation diameter is its inner
    // 380.
    QTest::newRow("by inner") << series << true << between << 1.0 << true << 400.0 << 380.0;
    QTest::newRow("filling 0.8") << series << false << CircularSection(400, 0.8, 3, 0.013).flow << 0.8 << true
                                 << 400.0 << 400.0;
    // 10 m3/s is beyond the full 500 mm pipe, and there is no larger entry to try.
    QTest::newRow("beyond the largest") << series << false << 10.0 << 1.0 << false << 0.0 << 0.0;
    const PipeMaterial small = material(QStringLiteral("75|110|160|200"), QStringLiteral("70|103|150|190"));
    QTest::newRow("all below 300") << small << false << 0.0 << 1.0 << false << 0.0 << 0.0;
    QTest::newRow("all below 300 by inner") << small << true << 1e-9 << 1.0 << false << 0.0 << 0.0;
    const PipeMaterial descending = material(QStringLiteral("500|400|300"), QStringLiteral("500|400|300"));
    // Entries are walked in the order given, not sorted. The first entry at or above 300 that
    // carries the flow wins, so 500 is chosen here.
    QTest::newRow("descending takes the first that carries") << descending << false << 0.001 << 1.0 << true << 500.0 << 500.0;
    const PipeMaterial fractional = material(QStringLiteral(" 300.5 |400"), QStringLiteral("300|400"));
    // Spaces around an entry are ignored and fractional diameters are kept as they are.
    QTest::newRow("entries read as numbers") << fractional << false << 0.0 << 1.0 << true << 300.5 << 300.5;
    QTest::newRow("nan flow") << series << false << notANumber << 1.0 << false << 0.0 << 0.0;
    // A diameter without a section ends the walk as a failure before 300 is reached.
    const PipeMaterial zero = material(QStringLiteral("0|300|400"), QStringLiteral("0|300|400"));
    // Per the row, a diameter of 0 met before 300 makes the whole search fail instead of being
    // skipped.
    QTest::newRow("diameter 0 on the way") << zero << false << 0.001 << 1.0 << false << 0.0 << 0.0;
    const PipeMaterial negative = material(QStringLiteral("-300|300"), QStringLiteral("-300|300"));
    QTest::newRow("negative diameter on the way") << negative << false << 0.001 << 1.0 << false << 0.0 << 0.0;
}

void TestHydraulics::selectDiameter()
{
    QFETCH(PipeMaterial, pipe);
    QFETCH(bool, byInner);
    QFETCH(double, flow);
    QFETCH(double, filling);
    QFETCH(bool, success);
    QFETCH(double, nominal);
    QFETCH(double, calc);
    // The slope is fixed at 3 per mille, and the calculated capacities in the table use the same
    // value.
    const PipeResult r = SelectDiameter(pipe, byInner, flow, filling, 3);
    QCOMPARE(r.success, success);
    if (!success)
        return;
    QCOMPARE(r.nominal, nominal);
    QCOMPARE(r.calcDiameter, calc);
    QCOMPARE(r.prefix, pipe.prefix);
    const SectionResult s = CircularSection(calc, filling, 3, pipe.roughness);
    // == rather than QCOMPARE, so the search must produce exactly the bits that CircularSection
    // gives for the chosen diameter and filling.
    QVERIFY(r.flow == s.flow && r.velocity == s.velocity);
    QVERIFY(r.flow >= flow);
}

void TestHydraulics::badMaterialsFail_data()
{
    QTest::addColumn<PipeMaterial>("pipe");
    QTest::addColumn<double>("filling");

    const QString good = QStringLiteral("300|400|500");
    // The doubled separator leaves an empty entry even though 300, the diameter later asked about,
    // is present.
    QTest::newRow("empty entry") << material(QStringLiteral("300||500"), good) << 1.0;
    QTest::newRow("empty inner entry") << material(good, QStringLiteral("300|400|")) << 1.0;
    // Letter O instead of zero.
    QTest::newRow("entry not a number") << material(QStringLiteral("300|4OO|500"), good) << 1.0;
    // The prefix belongs in the material's prefix field, not inside an entry.
    QTest::newRow("entry with a prefix") << material(QStringLiteral("DN300|400|500"), good) << 1.0;
    // Only a point is accepted as the decimal separator.
    QTest::newRow("comma decimal") << material(QStringLiteral("300|400|500"), QStringLiteral("300|400,5|500")) << 1.0;
    // The inner series has one entry fewer than the nominal series, even though 300 appears in
    // both.
    QTest::newRow("inner list shorter") << material(good, QStringLiteral("300|400")) << 1.0;
    QTest::newRow("unknown material") << PipeMaterial() << 1.0;
    QTest::newRow("roughness 0") << material(good, good, 0.0) << 1.0;
    QTest::newRow("roughness nan") << material(good, good, notANumber) << 1.0;
    // These rows show that filling must lie above 0 and at most 1. NaN fails as well.
    QTest::newRow("filling 0") << material(good, good) << 0.0;
    QTest::newRow("filling above 1") << material(good, good) << 1.2;
    QTest::newRow("filling below 0") << material(good, good) << -0.5;
    QTest::newRow("filling nan") << material(good, good) << notANumber;
}

void TestHydraulics::badMaterialsFail()
{
    QFETCH(PipeMaterial, pipe);
    QFETCH(double, filling);
    // Every search fails, with whatever diameter it is asked about.
    QVERIFY(!SelectDiameter(pipe, false, 0.001, filling, 3).success);
    QVERIFY(!SelectDiameter(pipe, true, 0.001, filling, 3).success);
    QVERIFY(!CapacityOfDiameter(pipe, false, 300, filling, 3).success);
    QVERIFY(!CapacityOfDiameter(pipe, true, 300, filling, 3).success);
    QVERIFY(!SlopeForDiameter(pipe, false, 300, 0.001, filling).success);
    QVERIFY(!SlopeForDiameter(pipe, true, 300, 0.001, filling).success);
}

void TestHydraulics::capacityOfDiameter_data()
{
    QTest::addColumn<bool>("byInner");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("slope");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("calc");

    QTest::newRow("by nominal") << false << 400.0 << 3.0 << true << 400.0;
    QTest::newRow("by inner") << true << 400.0 << 3.0 << true << 380.0;
    // Unlike SelectDiameter, the capacity of a named diameter below 300 is still computed.
    QTest::newRow("below 300 too") << false << 200.0 << 5.0 << true << 200.0;
    QTest::newRow("slope 0") << false << 300.0 << 0.0 << true << 300.0;
    // A nominal diameter that is not in the series fails here, whereas SlopeForDiameter falls back
    // to the last entry.
    QTest::newRow("not in the series") << false << 350.0 << 3.0 << false << 0.0;
    QTest::newRow("never sized") << false << 0.0 << 3.0 << false << 0.0;
    // Per the rows, a slope of 0 is accepted but a negative slope is not.
    QTest::newRow("negative slope") << false << 300.0 << -1.0 << false << 0.0;
}

void TestHydraulics::capacityOfDiameter()
{
    QFETCH(bool, byInner);
    QFETCH(double, nominal);
    QFETCH(double, slope);
    QFETCH(bool, success);
    QFETCH(double, calc);
    // 400 appears twice, with inner values 380 and 999. The "by inner" row expects 380, so the
    // first matching entry is used.
    const PipeMaterial pipe = material(QStringLiteral("200|300|400|400"), QStringLiteral("190|280|380|999"));
    const PipeResult r = CapacityOfDiameter(pipe, byInner, nominal, 1.0, slope);
    QCOMPARE(r.success, success);
    if (!success)
        return;
    const SectionResult s = CircularSection(calc, 1.0, slope, 0.013);
    QCOMPARE(r.calcDiameter, calc);
    QCOMPARE(r.nominal, nominal);
    QCOMPARE(r.prefix, QStringLiteral("DN"));
    QVERIFY(r.flow == s.flow && r.velocity == s.velocity);
}

void TestHydraulics::slopeForDiameter_data()
{
    QTest::addColumn<QString>("pipeType");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("flow");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("slope");
    QTest::addColumn<double>("calc");

    const QString plastic = QStringLiteral(u"塑料管");
    const QString iron = QStringLiteral(u"铸铁管");
    const QString steel = QStringLiteral(u"钢管");
    // 2 per mille is the lowest slope tried, so any small flow comes out at 2.
    QTest::newRow("carried at 2 per mille") << plastic << 300.0 << 0.001 << true << 2.0 << 300.0;
    QTest::newRow("zero flow") << plastic << 300.0 << 0.0 << true << 2.0 << 300.0;
    // A flow exactly equal to the capacity at 7 per mille is carried at 7; one double more needs
    // 8.
    QTest::newRow("exactly the capacity at 7") << iron << 300.0 << fullFlow(300, 7, 0.013) << true << 7.0 << 300.0;
    QTest::newRow("just above the capacity at 7") << iron << 300.0 << std::nextafter(fullFlow(300, 7, 0.013), 1.0)
                                                 << true << 8.0 << 300.0;
    // 250 is not in the series, so the calculation uses the last entry, 400. That flow is chosen
    // so that it is carried at exactly 5 per mille.
    QTest::newRow("diameter not in the series uses the last") << iron << 250.0 << fullFlow(400, 5, 0.013) << true
                                                              << 5.0 << 400.0;
    // 200 mm at 10 m/s carries about 0.314 m3/s; 0.2 m3/s needs 6.4 m/s.
    QTest::newRow("plastic stops at 5 m/s") << plastic << 200.0 << 0.2 << false << 0.0 << 0.0;
    // Concrete is non-metallic: the same 5 m/s.
    QTest::newRow("concrete stops at 5 m/s") << QStringLiteral(u"混凝土管") << 200.0 << 0.2 << false << 0.0 << 0.0;
    QTest::newRow("concrete carried below 5 m/s") << QStringLiteral(u"混凝土管") << 300.0 << 0.001 << true << 2.0
                                                  << 300.0;
    // A slope of 0 in this column means "not checked", because the test compares the slope only
    // when it is above 0. The result is still matched bit for bit against the walk.
    QTest::newRow("cast iron passes up to 10 m/s") << iron << 200.0 << 0.2 << true << 0.0 << 200.0;
    QTest::newRow("steel passes up to 10 m/s") << steel << 200.0 << 0.2 << true << 0.0 << 200.0;
    // Per the comment above, 200 mm carries about 0.314 m3/s at 10 m/s, so 0.4 m3/s cannot be
    // reached within the metal limit.
    QTest::newRow("metal stops at 10 m/s") << iron << 200.0 << 0.4 << false << 0.0 << 0.0;
    QTest::newRow("nan flow") << iron << 300.0 << notANumber << false << 0.0 << 0.0;
}

void TestHydraulics::slopeForDiameter()
{
    QFETCH(QString, pipeType);
    QFETCH(double, nominal);
    QFETCH(double, flow);
    QFETCH(bool, success);
    QFETCH(double, slope);
    QFETCH(double, calc);
    const PipeMaterial pipe = material(QStringLiteral("200|300|400"), QStringLiteral("190|280|380"), 0.013, pipeType);
    // Nominal diameters with a full pipe. The expected calculation diameter comes from the table.
    const PipeResult r = SlopeForDiameter(pipe, false, nominal, flow, 1.0);
    QCOMPARE(r.success, success);
    if (!success)
        return;
    QCOMPARE(r.calcDiameter, calc);
    if (slope > 0)
        QCOMPARE(r.slope, slope);
    // Plastic and concrete get 5 m/s and every other type 10 m/s. The walk must use the same limit
    // the search applies, or the bit-for-bit comparison below would not hold.
    const double limit = pipeType == QStringLiteral(u"塑料管") || pipeType == QStringLiteral(u"混凝土管") ? 5 : 10;
    const PipeResult walk = slopeWalk(calc, flow, 1.0, 0.013, limit);
    QVERIFY(walk.success);
    QVERIFY(r.slope == walk.slope && r.flow == walk.flow && r.velocity == walk.velocity);
    QVERIFY(r.velocity <= limit);
    QVERIFY(r.flow >= flow);
    // Checks minimality: either the slope is the lowest, 2, or one per mille less does not carry
    // the flow.
    QVERIFY(r.slope == 2 || CircularSection(calc, 1.0, r.slope - 1, 0.013).flow < flow);
}

void TestHydraulics::slopeMatchesTheWalk()
{
    // Random diameters, fillings, roughness and flows, bit for bit against the plain walk.
    QRandomGenerator random(20240611);
    // The seed is fixed so that a failing case number can be reproduced.
    for (int i = 0; i < 400; ++i) {
        // Integer diameters from 100 to 1999 mm. Ones below 300 are included because this search
        // accepts them.
        const double diameter = 100 + random.bounded(1900);
        // Every third case is a full pipe. The rest have fillings spread between 0.3 and 1.
        const double filling = i % 3 == 0 ? 1.0 : 0.3 + 0.7 * random.generateDouble();
        const double roughness = 0.009 + 0.008 * random.generateDouble();
        const bool plastic = random.bounded(2) == 0;
        const double capacityAt2 = CircularSection(diameter, filling, 2, roughness).flow;
        // The flow is 1 to about 316 times the capacity at 2 per mille. Some cases stop at 2, most
        // need steeper slopes, and some reach the velocity limit and fail.
        const double flow = capacityAt2 * std::pow(10.0, 2.5 * random.generateDouble());
        const QString text = Numbers::formatG(diameter);
        // The series holds just this one diameter, so the search finds it and only the slope walk
        // is compared.
        PipeMaterial pipe = material(text, text, roughness, plastic ? QStringLiteral(u"塑料管") : QStringLiteral(u"钢管"));
        const PipeResult r = SlopeForDiameter(pipe, false, diameter, flow, filling);
        const PipeResult walk = slopeWalk(diameter, flow, filling, roughness, plastic ? 5 : 10);
        QCOMPARE(r.success, walk.success);
        QVERIFY2(r.slope == walk.slope && r.flow == walk.flow && r.velocity == walk.velocity,
                 qPrintable(QStringLiteral("case %1: slope %2 vs %3").arg(i).arg(r.slope).arg(walk.slope)));
    }
}

void TestHydraulics::searchesThroughSource()
{
    const PipeMaterial pipe = material(QStringLiteral("300|400"), QStringLiteral("280|380"));
    QStringList asked;
    // Records every name it is asked for. "broken" throws, and any name other than "pipe" gets a
    // default, unusable material.
    const PipeMaterialSource source = [&](const QString &name) {
        asked.append(name);
        if (name == QStringLiteral("broken"))
            throw StormError(QStringLiteral("file is not a database"));
        return name == QStringLiteral("pipe") ? pipe : PipeMaterial{};
    };
    const PipeResult direct = SelectDiameter(pipe, true, 0.01, 1.0, 3);
    // Looked up through the source, the search must give the same result as when it is given the
    // material directly.
    const PipeResult viaSource = SelectDiameter(source, QStringLiteral("pipe"), true, 0.01, 1.0, 3);
    QVERIFY(viaSource.success);
    QVERIFY(viaSource.nominal == direct.nominal && viaSource.flow == direct.flow);
    QVERIFY(CapacityOfDiameter(source, QStringLiteral("pipe"), false, 400, 1.0, 3).success);
    QVERIFY(SlopeForDiameter(source, QStringLiteral("pipe"), false, 400, 0.01, 1.0).success);
    QVERIFY(!SelectDiameter(source, QStringLiteral("unknown"), true, 0.01, 1.0, 3).success);
    // The thrown StormError must come back as an ordinary failure. If it escaped, the test
    // function would abort.
    QVERIFY(!SelectDiameter(source, QStringLiteral("broken"), true, 0.01, 1.0, 3).success);
    QVERIFY(!CapacityOfDiameter(source, QStringLiteral("broken"), false, 400, 1.0, 3).success);
    QVERIFY(!SlopeForDiameter(source, QStringLiteral("broken"), false, 400, 0.01, 1.0).success);
    // The three "pipe" searches above each asked the plain source once; it keeps no results
    // between calls.
    QCOMPARE(asked.count(QStringLiteral("pipe")), 3);

    // The cached source asks once per name.
    const PipeMaterialSource cached = CachedMaterialSource(source);
    // asked is captured by reference, so the source copy inside CachedMaterialSource still appends
    // to this same list.
    asked.clear();
    for (int i = 0; i < 3; ++i)
        QVERIFY(SelectDiameter(cached, QStringLiteral("pipe"), true, 0.01, 1.0, 3).success);
    QCOMPARE(asked, QStringList{QStringLiteral("pipe")});
}

void TestHydraulics::accumulatedDepthIsTheLoops()
{
    double h = 0;
    bool driftSeen = false;
    QCOMPARE(AccumulatedDepth(0), 0.0);
    // AccumulatedDepth(k) must equal, bit for bit, the value reached after k additions of 0.001 to
    // 0. That is the depth a 1 mm stepping loop holds after k steps, checked up to 1,000,000
    // steps, or 1000 m.
    for (int k = 1; k <= 1000000; ++k) {
        h += 0.001;
        if (AccumulatedDepth(k) != h)
            QFAIL(qPrintable(QStringLiteral("step %1").arg(k)));
        driftSeen = driftSeen || h != k * 0.001;
    }
    // Why the table exists: the sum drifts away from k * 0.001.
    QVERIFY(driftSeen);
}

void TestHydraulics::ditchDepth_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("j");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("b");
    // The flow is in units 1000 times those of DitchSection's flow, as the later checks that
    // multiply or divide by 1000 show.
    QTest::addColumn<double>("flow");
    QTest::addColumn<bool>("success");

    QTest::newRow("rectangle open") << true << 0.0 << 0.005 << 0.013 << 0.4 << 80.0 << true;
    QTest::newRow("rectangle covered") << false << 0.0 << 0.005 << 0.013 << 0.4 << 80.0 << true;
    QTest::newRow("trapezoid open") << true << 1.5 << 0.002 << 0.025 << 0.6 << 300.0 << true;
    QTest::newRow("trapezoid covered") << false << 1.0 << 0.002 << 0.025 << 0.6 << 300.0 << true;
    // A tiny flow is carried by the first 1 mm step.
    QTest::newRow("one step") << true << 0.0 << 0.005 << 0.013 << 0.4 << 1e-9 << true;
    QTest::newRow("flow 0") << true << 0.0 << 0.005 << 0.013 << 0.4 << 0.0 << true;
    // Per the test body, zero and negative flows succeed with depth, velocity and flow all 0.
    QTest::newRow("negative flow") << true << 0.0 << 0.005 << 0.013 << 0.4 << -5.0 << true;
    QTest::newRow("nan flow") << true << 0.0 << 0.005 << 0.013 << 0.4 << notANumber << false;
    // Any depth carrying this flow lies beyond 1,000,000 steps of 1 mm, so the search gives up.
    QTest::newRow("beyond 1000 m") << true << 0.0 << 0.0001 << 0.03 << 0.1 << 1e7 << false;
    QTest::newRow("gradient 0") << true << 0.0 << 0.0 << 0.013 << 0.4 << 1.0 << false;
    QTest::newRow("roughness 0") << true << 0.0 << 0.005 << 0.0 << 0.4 << 1.0 << false;
    // A rectangle of zero width has no area at any depth; with side slopes, the triangle that
    // remains still has area.
    QTest::newRow("width 0, rectangle") << true << 0.0 << 0.005 << 0.013 << 0.0 << 1.0 << false;
    QTest::newRow("width 0, triangle") << true << 1.0 << 0.005 << 0.013 << 0.0 << 50.0 << true;
    QTest::newRow("negative gradient") << true << 0.0 << -0.005 << 0.013 << 0.4 << 1.0 << false;
    QTest::newRow("negative roughness") << true << 0.0 << 0.005 << -0.013 << 0.4 << 1.0 << false;
}

void TestHydraulics::ditchDepth()
{
    QFETCH(bool, open);
    QFETCH(double, m);
    QFETCH(double, j);
    QFETCH(double, n);
    QFETCH(double, b);
    QFETCH(double, flow);
    QFETCH(bool, success);
    const DitchResult r = DitchDepthForFlow(open, m, j, n, b, flow);
    QCOMPARE(r.success, success);
    // The fast search must match the step-by-step loop exactly, including on the rows that fail.
    compareDitch(r, DitchDepthForFlowLiteral(open, m, j, n, b, flow));
    if (QTest::currentTestFailed())
        return;
    // !(flow > 0) is also true for NaN, so failed rows and non-positive flows all require zero
    // results.
    if (!success || !(flow > 0)) {
        QVERIFY(r.depth == 0 && r.velocity == 0 && r.flow == 0);
        return;
    }
    // The depth is the first 1 mm step that carries the flow.
    QVERIFY(r.flow >= flow);
    // The step count is recovered by rounding. The depth must then be the accumulated sum itself,
    // not steps·0.001, which can differ in the last bits.
    const int steps = int(std::lround(r.depth * 1000));
    QCOMPARE(r.depth, AccumulatedDepth(steps));
    // Minimality: the previous step does not carry the flow. The flow is divided by 1000 to
    // compare in DitchSection's units.
    QVERIFY(steps == 1 || DitchSection(open, m, j, n, AccumulatedDepth(steps - 1), b).flow < flow / 1000);
}

void TestHydraulics::ditchDepthMatchesLoopOnRandomDitches()
{
    // Clears the vector state before the reference loops below, which can take up to a million
    // steps per case.
    clearVectorUpperState();
    QRandomGenerator random(77031);
    int successes = 0, failures = 0;
    for (int i = 0; i < 2000; ++i) {
        const bool open = random.bounded(2) == 0;
        const double m = random.bounded(3) == 0 ? 0.0 : 3.0 * random.generateDouble();
        const double b = 0.1 + 4.9 * random.generateDouble();
        // Gradients spread evenly in magnitude between 0.0001 and 0.05.
        const double j = std::exp(std::log(0.0001) + (std::log(0.05) - std::log(0.0001)) * random.generateDouble());
        const double n = 0.01 + 0.02 * random.generateDouble();
        // Depths spread evenly in magnitude from 0.1 mm to 1200 m, most of them small,
        // so that the loop stays affordable while some cases pass the 1000 m limit.
        const double depth = i % 50 == 0 ? 900 + 300 * random.generateDouble()
                                         : std::exp(std::log(0.0001) + std::log(1e6) * random.generateDouble());
        // Every 97th case has zero flow. The others take the capacity at a random depth, so the
        // search must land near that depth.
        const double flow = i % 97 == 0 ? 0.0 : DitchSection(open, m, j, n, depth, b).flow * 1000;
        const DitchResult fast = DitchDepthForFlow(open, m, j, n, b, flow);
        const DitchResult literal = DitchDepthForFlowLiteral(open, m, j, n, b, flow);
        compareDitch(fast, literal);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("random ditch %1").arg(i)));
        (fast.success ? successes : failures)++;
    }
    // Ensures both outcomes are actually exercised: most cases succeed, and the depths past 1000 m
    // give some failures.
    QVERIFY(successes > 1500);
    QVERIFY(failures > 5);
}

void TestHydraulics::ditchDepthAtStepBoundaries()
{
    // Flows equal to a step's capacity and the neighbouring doubles decide between two
    // adjacent steps: the fast search must agree with the loop on every one of them.
    clearVectorUpperState();
    QRandomGenerator random(4242);
    for (int i = 0; i < 150; ++i) {
        const bool open = i % 2 == 0;
        const double m = i % 3 == 0 ? 0.0 : 2.0 * random.generateDouble();
        const double b = 0.1 + 4.9 * random.generateDouble();
        const double j = 0.0001 + 0.05 * random.generateDouble();
        const double n = 0.01 + 0.02 * random.generateDouble();
        // The first five steps lie at the 1000 m limit (1,000,000 down to 999,996). Steps up to a
        // million are used until case 20, then at most 20,000 to keep the loop affordable.
        const int step = i < 5 ? 1000000 - i : 1 + int(random.bounded(i < 20 ? 1000000 : 20000));
        // The capacity of exactly that step is tried, together with the doubles just below and
        // just above it.
        const double capacity = DitchSection(open, m, j, n, AccumulatedDepth(step), b).flow * 1000;
        for (const double flow : {capacity, std::nextafter(capacity, 0.0), std::nextafter(capacity, 1e300)}) {
            const DitchResult fast = DitchDepthForFlow(open, m, j, n, b, flow);
            compareDitch(fast, DitchDepthForFlowLiteral(open, m, j, n, b, flow));
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("ditch %1 at step %2").arg(i).arg(step)));
            // Whichever of the adjacent steps wins, the depth must be within one step of the one
            // whose capacity was used.
            QVERIFY(!fast.success || std::abs(std::lround(fast.depth * 1000) - step) <= 1);
        }
    }
}

void TestHydraulics::materialProblemNamesTheRoughness_data()
{
    QTest::addColumn<double>("roughness");
    QTest::addColumn<QString>("problem");
    // The message names the material ("test", as set by the helper) and the roughness formatted as
    // %1. The same text is expected for 0, a negative value and infinity.
    const QString text = QStringLiteral(u"管道材质“test”的粗糙系数n为“%1”，粗糙系数必须是大于0的数，请在“编辑管道参数”中修改");
    QTest::newRow("0") << 0.0 << text.arg(QStringLiteral("0"));
    QTest::newRow("negative") << -0.013 << text.arg(QStringLiteral("-0.013"));
    // Infinity is formatted through the same Numbers::formatG as the code under test, so the
    // expected text does not depend on how it is spelled.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << text.arg(Numbers::formatG(std::numeric_limits<double>::infinity()));
    QTest::newRow("usable") << 0.013 << QString();
}

// A roughness that is no number above 0 is named with the material; every search of such a
// material fails.
void TestHydraulics::materialProblemNamesTheRoughness()
{
    QFETCH(double, roughness);
    QFETCH(QString, problem);
    const PipeMaterial m = material(QStringLiteral("300|400|500"), QStringLiteral("300|400|500"), roughness);
    QCOMPARE(PipeMaterialProblem(m), problem);
    // UsableRoughness must agree exactly with whether PipeMaterialProblem reports anything.
    QCOMPARE(UsableRoughness(roughness), problem.isEmpty());
    // Both searches succeed only when there is no problem; 10 per mille is used so that the flow
    // is easily carried.
    QCOMPARE(SelectDiameter(m, false, 0.001, 1.0, 10).success, problem.isEmpty());
    QCOMPARE(CapacityOfDiameter(m, false, 300, 1.0, 10).success, problem.isEmpty());
}

// Runs the tests with a core application only, no GUI. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHydraulics)
#include "tst_hydraulics.moc"
