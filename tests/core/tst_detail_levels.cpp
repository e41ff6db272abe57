// Levels along a chain (invert levels, burial depths, covers, drops) and the data file
// version 1.40 that keeps them.
#include "detail/DetailDataFile.h"
#include "detail/DetailLevelColumns.h"
#include "detail/DetailLevels.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using LevelsChange = std::function<void(DetailCalcList &, ChainLevelInputs &)>;
Q_DECLARE_METATYPE(LevelsChange)
Q_DECLARE_METATYPE(TDetailCalcData)

namespace {

TDetailCalcData pipe(double length, double slope, double diameter)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_坡度千分之 = slope;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_管径前缀 = QStringLiteral("DN");
    d.D_管径mm = diameter;
    d.D_内径mm = diameter;
    d.D_本段汇水面积_ha = 0.5;
    d.D_本段径流系数 = 0.6;
    d.D_重现期_y = 2;
    return d;
}

TDetailCalcData ditch(const QString &kind, double length, double slope, double width, double depth)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_坡度千分之 = slope;
    d.D_管道材质 = kind;
    d.D_粗糙系数 = 0.013;
    d.D_沟底宽_m = width;
    d.D_沟深度_m = depth;
    d.D_重现期_y = 2;
    return d;
}

// The worked chain of three pipes:
//   1-2: L = 100 m, i = 3‰,   DN300, fall 3 × 100 / 1000  = 0.30 m
//   2-3: L =  80 m, i = 2.5‰, DN400, fall 2.5 × 80 / 1000 = 0.20 m
//   3-4: L =  60 m, i = 2‰,   DN400, fall 2 × 60 / 1000   = 0.12 m
// Ground: manhole 1 10.00, 2 9.90, 3 9.70, 4 9.00. Burial depth at manhole 1: 1.20 m.
// Minimum cover 0.7 m, 管顶平接.
DetailCalcList workedChain()
{
    return {pipe(100, 3, 300), pipe(80, 2.5, 400), pipe(60, 2, 400)};
}

ChainLevelInputs workedInputs()
{
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90"), QStringLiteral("9.70"), QStringLiteral("9.00")};
    in.startKind = ChainLevelInputs::Start::Depth;
    in.startValue = QStringLiteral("1.20");
    in.minCover = QStringLiteral("0.7");
    in.join = ManholeJoin::CrownToCrown;
    return in;
}

// A segment as the calculation leaves it, with its design flow and capacity (L/s).
TDetailCalcData flowing(TDetailCalcData d, double flow, double capacity)
{
    d.D_设计流量_ls = flow;
    d.D_排水能力_ls = capacity;
    return d;
}

TDetailCalcData trapezoid(const QString &kind, double length, double slope, double width, double depth, double m)
{
    TDetailCalcData d = ditch(kind, length, slope, width, depth);
    d.D_沟边坡系数 = m;
    return d;
}

DetailFileSettings someSettings()
{
    DetailFileSettings s;
    s.province = QStringLiteral("广东");
    s.city = QStringLiteral("广州");
    s.repeatYear = QStringLiteral("2.00");
    s.stormTime = QStringLiteral("10.00");
    s.pipeMaterial = QStringLiteral("钢筋混凝土管");
    s.calcByInner = true;
    s.defaultSlope = QStringLiteral("3.000");
    return s;
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDetailLevels : public QObject {
    Q_OBJECT

private slots:
    void workedChain_data();
    void workedChain();
    void smallerSectionNotAboveUpstreamInvert();
    void waterToWaterOnDitches();
    void openDitchNeedsNoCover();
    void firstSegmentCoverIsReported();
    void refused_data();
    void refused();
    void levelLinesRoundTrip();
    void unknownJoinIsRefused();
    void file140RoundTrip();
    void saveWithoutLevelsIs130();
    void saveAs130SaysWhatIsLeftOut();
    void everyFixtureResavesAsBefore();
    void gridColumnsOnlyWithLevels();
    void waterDepthAtDesignFlow_data();
    void waterDepthAtDesignFlow();
    void waterSurfaceJoinDiffersFromCrown_data();
    void waterSurfaceJoinDiffersFromCrown();
    void waterSurfaceJoinNeedsTheCapacity();
    void inputsOutOfRangeRefused_data();
    void inputsOutOfRangeRefused();
    void openDitchKeepsItsFreeboard();
    void liningLineOnlyWhenNamed();
    void groundLevelsFollowTheirManholes_data();
    void groundLevelsFollowTheirManholes();
};

void TestDetailLevels::workedChain_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("invertUp");
    QTest::addColumn<double>("invertDown");
    QTest::addColumn<double>("depthUp");
    QTest::addColumn<double>("depthDown");
    QTest::addColumn<double>("coverUp");
    QTest::addColumn<double>("coverDown");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("drop");

    // 1-2: invert at 1 = 10.00 − 1.20 = 8.80; at 2: 8.80 − 0.30 = 8.50.
    //      depths 1.20 and 9.90 − 8.50 = 1.40; covers 10.00 − 9.10 = 0.90, 9.90 − 8.80 = 1.10.
    QTest::newRow("1-2") << 0 << 8.80 << 8.50 << 1.20 << 1.40 << 0.90 << 1.10 << 0.0 << 0.0;
    // 2-3: crown of 1-2 at 2 = 8.50 + 0.30 = 8.80; crown to crown: invert 8.80 − 0.40 = 8.40,
    //      0.10 below 8.50 (the growth from DN300 to DN400). Cover asks for at most
    //      9.90 − 0.7 − 0.4 = 8.80 upstream and 9.70 − 0.7 − 0.4 + 0.20 = 8.80 downstream:
    //      no drop. At 3: 8.40 − 0.20 = 8.20. Depths 9.90 − 8.40 = 1.50, 9.70 − 8.20 = 1.50;
    //      covers 9.90 − 8.80 = 1.10, 9.70 − 8.60 = 1.10.
    QTest::newRow("2-3") << 1 << 8.40 << 8.20 << 1.50 << 1.50 << 1.10 << 1.10 << 0.10 << 0.0;
    // 3-4: crown to crown with equal diameters: 8.20. Cover at 4 asks for at most
    //      9.00 − 0.7 − 0.4 + 0.12 = 8.02: a drop of 8.20 − 8.02 = 0.18 at manhole 3.
    //      At 4: 8.02 − 0.12 = 7.90. Depths 9.70 − 8.02 = 1.68, 9.00 − 7.90 = 1.10;
    //      covers 9.70 − 8.42 = 1.28, 9.00 − 8.30 = 0.70.
    QTest::newRow("3-4") << 2 << 8.02 << 7.90 << 1.68 << 1.10 << 1.28 << 0.70 << 0.18 << 0.18;
}

void TestDetailLevels::workedChain()
{
    QFETCH(int, row);
    const ChainLevels levels = ComputeChainLevels(::workedChain(), workedInputs());
    QVERIFY2(levels.ok, qPrintable(levels.message));
    QVERIFY(levels.notes.isEmpty());
    QCOMPARE(levels.segments.size(), 3);
    const SegmentLevels &s = levels.segments[row];
    const auto near = [](double a, double b) { return std::abs(a - b) < 1e-9; };
    QFETCH(double, invertUp);
    QFETCH(double, invertDown);
    QFETCH(double, depthUp);
    QFETCH(double, depthDown);
    QFETCH(double, coverUp);
    QFETCH(double, coverDown);
    QFETCH(double, step);
    QFETCH(double, drop);
    QVERIFY2(near(s.invertUp, invertUp), qPrintable(QString::number(s.invertUp, 'g', 17)));
    QVERIFY2(near(s.invertDown, invertDown), qPrintable(QString::number(s.invertDown, 'g', 17)));
    QVERIFY2(near(s.depthUp, depthUp), qPrintable(QString::number(s.depthUp, 'g', 17)));
    QVERIFY2(near(s.depthDown, depthDown), qPrintable(QString::number(s.depthDown, 'g', 17)));
    QVERIFY2(near(s.coverUp, coverUp), qPrintable(QString::number(s.coverUp, 'g', 17)));
    QVERIFY2(near(s.coverDown, coverDown), qPrintable(QString::number(s.coverDown, 'g', 17)));
    QVERIFY2(near(s.step, step), qPrintable(QString::number(s.step, 'g', 17)));
    QVERIFY2(near(s.drop, drop), qPrintable(QString::number(s.drop, 'g', 17)));

    // The printed table: 3 decimals for levels, 2 for depths, the drop only where there is one.
    const QStringList table = ChainLevelsTable(levels);
    QCOMPARE(table.size(), 4);
    QCOMPARE(table[3], QStringLiteral("3-4\t9.700\t9.000\t8.020\t7.900\t1.68\t1.10\t1.28\t0.70\t0.18"));
    QCOMPARE(table[2], QStringLiteral("2-3\t9.900\t9.700\t8.400\t8.200\t1.50\t1.50\t1.10\t1.10\t"));
}

void TestDetailLevels::smallerSectionNotAboveUpstreamInvert()
{
    // DN500 then DN300, flat ground 10.00, invert 8.00 at 1, fall 0.10 each.
    // Crown to crown would put the second invert at 7.90 + 0.50 − 0.30 = 8.10, above the
    // upstream invert 7.90: it stays at 7.90 (no drop, no step).
    DetailCalcList list{pipe(50, 2, 500), pipe(50, 2, 300)};
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10")};
    in.startKind = ChainLevelInputs::Start::Invert;
    in.startValue = QStringLiteral("8.00");
    const ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    QVERIFY(std::abs(levels.segments[1].invertUp - 7.90) < 1e-9);
    QVERIFY(std::abs(levels.segments[1].step) < 1e-9);
    QVERIFY(std::abs(levels.segments[1].drop) < 1e-9);
}

void TestDetailLevels::waterToWaterOnDitches()
{
    // Covered rectangular ditches 0.30 then 0.50 deep, each carrying its capacity (the water
    // fills the depth), fall 0.10 each, flat ground 10.00, start invert 9.00. At 2 the first
    // water surface is 8.90 + 0.30 = 9.20, so the second invert is 9.20 − 0.50 = 8.70. Cover
    // there 10.00 − 9.20 = 0.80 ≥ 0.7.
    DetailCalcList list{flowing(ditch(QStringLiteral("矩形暗沟"), 50, 2, 0.6, 0.30), 80, 80),
                        flowing(ditch(QStringLiteral("矩形暗沟"), 50, 2, 0.6, 0.50), 160, 150)};
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10")};
    in.startKind = ChainLevelInputs::Start::Invert;
    in.startValue = QStringLiteral("9.00");
    in.join = ManholeJoin::WaterToWater;
    const ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    QVERIFY(std::abs(levels.segments[1].invertUp - 8.70) < 1e-9);
    QVERIFY(std::abs(levels.segments[1].drop) < 1e-9);
}

void TestDetailLevels::openDitchNeedsNoCover()
{
    // An open ditch 0.40 deep after a DN300 pipe, ground 10.00 everywhere, pipe invert 9.00
    // at 1 and 8.90 at 2 (crown 9.20). Crown to crown: 9.20 − 0.40 = 8.80; the open ditch
    // has no cover to keep, so it stays there (a covered one would go to 10 − 0.7 − 0.4 = 8.90
    // at most, which 8.80 already is below).
    DetailCalcList list{pipe(50, 2, 300), ditch(QStringLiteral("梯形明沟"), 50, 2, 0.6, 0.40)};
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("9.5")};
    in.startKind = ChainLevelInputs::Start::Invert;
    in.startValue = QStringLiteral("9.00");
    const ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    // Downstream ground 9.50: an open ditch top at 8.70 + 0.40 = 9.10 is fine without cover;
    // a covered ditch would need its invert at most 9.50 − 0.7 − 0.4 + 0.10 = 8.50.
    QVERIFY(std::abs(levels.segments[1].invertUp - 8.80) < 1e-9);
    list[1].D_管道材质 = QStringLiteral("梯形暗沟");
    const ChainLevels covered = ComputeChainLevels(list, in);
    QVERIFY(std::abs(covered.segments[1].invertUp - 8.50) < 1e-9);
    QVERIFY(std::abs(covered.segments[1].drop - 0.30) < 1e-9);
}

void TestDetailLevels::firstSegmentCoverIsReported()
{
    // Start depth 0.90 under DN300: cover 0.60 < 0.70 at manhole 1; the start is kept.
    ChainLevelInputs in = workedInputs();
    in.startValue = QStringLiteral("0.90");
    const ChainLevels levels = ComputeChainLevels(::workedChain(), in);
    QVERIFY(levels.ok);
    QVERIFY(std::abs(levels.segments[0].invertUp - 9.10) < 1e-9);
    QCOMPARE(levels.notes.size(), 1);
    QVERIFY2(levels.notes[0].contains(QStringLiteral("检查井1")) && levels.notes[0].contains(QStringLiteral("0.60")),
             qPrintable(levels.notes[0]));
}

void TestDetailLevels::refused_data()
{
    QTest::addColumn<LevelsChange>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("ground missing at 3") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels[2] = QStringLiteral(" ");
    }) << QStringLiteral("检查井3没有地面标高");
    QTest::newRow("too few ground levels") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels.removeLast();
    }) << QStringLiteral("检查井4没有地面标高");
    QTest::newRow("too many ground levels") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels.append(QStringLiteral("8"));
    }) << QStringLiteral("给出了5个地面标高，3个管段只有4个检查井");
    QTest::newRow("ground not a number") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels[1] = QStringLiteral("9,9");
    }) << QStringLiteral("检查井2的地面标高“9,9”不是数值");
    QTest::newRow("first invert above ground") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startKind = ChainLevelInputs::Start::Invert;
        in.startValue = QStringLiteral("10.5");
    }) << QStringLiteral("检查井1的管内底标高10.500高于地面标高10.000");
    QTest::newRow("first crown above ground") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startValue = QStringLiteral("0.1");
    }) << QStringLiteral("检查井1的管顶高于地面，覆土为负（-0.20 m）");
    QTest::newRow("negative start depth") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startValue = QStringLiteral("-1");
    }) << QStringLiteral("检查井1的起点埋深-1 m为负数");
    QTest::newRow("start not a number") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startValue = QStringLiteral("abc");
    }) << QStringLiteral("检查井1的起点埋深“abc”不是数值");
    QTest::newRow("start missing") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startKind = ChainLevelInputs::Start::Invert;
        in.startValue.clear();
    }) << QStringLiteral("检查井1没有起点管内底标高");
    QTest::newRow("negative minimum cover") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.minCover = QStringLiteral("-0.5");
    }) << QStringLiteral("最小覆土-0.5 m为负数");
    QTest::newRow("minimum cover not a number") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.minCover = QStringLiteral("inf");
    }) << QStringLiteral("最小覆土“inf”不是数值");
    QTest::newRow("segment not sized") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &) {
        list[1].D_管径mm = 0;
        list[1].D_内径mm = 0;
    }) << QStringLiteral("管段2-3还没有管径，请先计算");
    QTest::newRow("ditch without depth") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &) {
        list[2] = ditch(QStringLiteral("矩形明沟"), 60, 2, 0.5, 0);
    }) << QStringLiteral("管段3-4还没有有效水深，请先计算");
}

void TestDetailLevels::refused()
{
    QFETCH(LevelsChange, change);
    QFETCH(QString, message);
    DetailCalcList list = ::workedChain();
    ChainLevelInputs in = workedInputs();
    change(list, in);
    const ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY(!levels.ok);
    QCOMPARE(levels.message, message);
    QVERIFY(levels.segments.isEmpty());
    QVERIFY(ChainLevelsTable(levels).size() == 1); // the header alone
}

void TestDetailLevels::levelLinesRoundTrip()
{
    ChainLevelInputs in = workedInputs();
    in.groundLevels[1] = QStringLiteral("a|b"); // kept as written, checked when computing
    in.join = ManholeJoin::WaterToWater;
    const QStringList lines = ChainLevelLines(in);
    QCOMPARE(lines[0], QStringLiteral("地面标高=10.00|\"a|b\"|9.70|9.00"));
    QCOMPARE(lines[1], QStringLiteral("起点埋深=1.20"));
    QCOMPARE(lines[2], QStringLiteral("最小覆土=0.7"));
    QCOMPARE(lines[3], QStringLiteral("衔接方式=水面平接"));
    const std::optional<ChainLevelInputs> back = ParseChainLevelLines(lines);
    QVERIFY(back);
    QVERIFY(*back == in);
    QVERIFY(!ParseChainLevelLines({QStringLiteral("最小覆土=0.7")}));
    // Defaults: no minimum cover line reads 0.7, no join line 管顶平接.
    const auto bare = ParseChainLevelLines({QStringLiteral("地面标高=1|2"), QStringLiteral("起点管内底标高=0.5")});
    QVERIFY(bare);
    QCOMPARE(bare->minCover, QStringLiteral("0.7"));
    QCOMPARE(bare->join, ManholeJoin::CrownToCrown);
    QCOMPARE(bare->startKind, ChainLevelInputs::Start::Invert);
}

void TestDetailLevels::unknownJoinIsRefused()
{
    // Read and written back as it is; refused when computing, naming the rule.
    const QStringList lines{QStringLiteral("地面标高=10.00|9.90|9.70|9.00"), QStringLiteral("起点埋深=1.20"),
                            QStringLiteral("最小覆土=0.7"), QStringLiteral("衔接方式=管底平接")};
    const std::optional<ChainLevelInputs> in = ParseChainLevelLines(lines);
    QVERIFY(in);
    QCOMPARE(in->unknownJoin, QStringLiteral("管底平接"));
    QCOMPARE(ChainLevelLines(*in), lines);
    const ChainLevels levels = ComputeChainLevels(::workedChain(), *in);
    QVERIFY(!levels.ok);
    QCOMPARE(levels.message, QStringLiteral("衔接方式“管底平接”不是“管顶平接”或“水面平接”"));
    QVERIFY(levels.segments.isEmpty());
}

void TestDetailLevels::file140RoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("levels.txt"));
    const DetailCalcList list = ::workedChain();
    SaveDetailData(path, someSettings(), list, workedInputs());
    const QStringList lines = TextFile::read(path).lines;
    QVERIFY(lines[0].startsWith(QStringLiteral("室外详细计算文件，版本号1.40，")));
    QCOMPARE(lines.size(), 9 + 3 + 4);
    QCOMPARE(lines[12], QStringLiteral("地面标高=10.00|9.90|9.70|9.00"));
    QCOMPARE(lines[15], QStringLiteral("衔接方式=管顶平接"));
    const DetailFileLoad load = LoadDetailData(path);
    QVERIFY(load.isDetailFile);
    QCOMPARE(load.content.version, QStringLiteral("1.40"));
    QVERIFY(load.content.settings == someSettings());
    QVERIFY(load.content.segments == list);
    QVERIFY(load.content.levels);
    QVERIFY(*load.content.levels == workedInputs());
    // Apart from the version text, the lines before the level lines are those of 1.30.
    QStringList as130 = DetailDataFileLines(someSettings(), list);
    as130[0].replace(QStringLiteral("1.30"), QStringLiteral("1.40"));
    QCOMPARE(lines.mid(0, 12), as130);
}

void TestDetailLevels::saveWithoutLevelsIs130()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    SaveDetailData(a, someSettings(), ::workedChain());
    SaveDetailData(b, someSettings(), ::workedChain(), std::nullopt);
    QCOMPARE(readBytes(b), readBytes(a));
    const DetailFileLoad load = LoadDetailData(b);
    QCOMPARE(load.content.version, QStringLiteral("1.30"));
    QVERIFY(!load.content.levels);
}

void TestDetailLevels::saveAs130SaysWhatIsLeftOut()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    SaveDetailData(a, someSettings(), ::workedChain());
    const QString notice = SaveDetailDataAs130(b, someSettings(), ::workedChain(), workedInputs());
    QCOMPARE(notice, DetailFileMessages::levelsLeftOut());
    QVERIFY(notice.contains(QStringLiteral("地面标高")) && notice.contains(QStringLiteral("最小覆土")));
    QCOMPARE(readBytes(b), readBytes(a));
    QVERIFY(SaveDetailDataAs130(b, someSettings(), ::workedChain(), std::nullopt).isEmpty());
}

void TestDetailLevels::everyFixtureResavesAsBefore()
{
    // Every data file of the tests, loaded and saved without levels, gives the bytes the
    // program wrote for it before levels existed (kept in resaved/). Files that load no
    // segment have nothing to save and no kept bytes.
    const QDir fixtures(TestPaths::testData(QStringLiteral("detail")));
    const QDir kept(fixtures.filePath(QStringLiteral("resaved")));
    QTemporaryDir dir;
    int saved = 0;
    for (const QString &name : fixtures.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        DetailFileLoad load;
        try {
            load = LoadDetailData(fixtures.filePath(name));
        } catch (const StormError &) {
            QVERIFY2(!kept.exists(name), qPrintable(name));
            continue;
        }
        if (!load.isDetailFile || load.content.segments.isEmpty()) {
            QVERIFY2(!kept.exists(name), qPrintable(name));
            continue;
        }
        QVERIFY2(kept.exists(name), qPrintable(QStringLiteral("no kept bytes for ") + name));
        QVERIFY(!load.content.levels);
        const QString out = dir.filePath(name);
        SaveDetailData(out, load.content.settings.value_or(DetailFileSettings{}), load.content.segments,
                       load.content.levels);
        QVERIFY2(readBytes(out) == readBytes(kept.filePath(name)), qPrintable(name));
        ++saved;
    }
    QVERIFY(saved > 0);
}

void TestDetailLevels::gridColumnsOnlyWithLevels()
{
    const DetailCalcList list = ::workedChain();
    const auto measure = [](const QString &t) { return static_cast<int>(t.size()) * 10; };
    DetailGridTexts plain;
    RefreshStringGridHeader(plain, true, false, measure);
    RefreshDetailRows(plain, list, 1, 3, false, measure);

    // Without levels, or with refused ones, the grid is left as it was.
    DetailGridTexts grid = plain;
    AppendLevelColumns(grid, nullptr, measure);
    QCOMPARE(grid.rows, plain.rows);
    ChainLevelInputs bad = workedInputs();
    bad.groundLevels[3].clear();
    const ChainLevels refused = ComputeChainLevels(list, bad);
    AppendLevelColumns(grid, &refused, measure);
    QCOMPARE(grid.rows, plain.rows);
    QCOMPARE(grid.widths, plain.widths);

    const ChainLevels levels = ComputeChainLevels(list, workedInputs());
    AppendLevelColumns(grid, &levels, measure);
    QCOMPARE(grid.rows[0].size(), DetailColumnCount + 7);
    QCOMPARE(grid.rows[0].mid(0, DetailColumnCount), plain.rows[0]);
    QCOMPARE(grid.rows[0][DetailColumnCount + 2], QStringLiteral("管内底标高(上)m"));
    QCOMPARE(grid.widths.size(), DetailColumnCount + 7);
    QCOMPARE(grid.widths[DetailColumnCount + 6], 3 * 10 + 10); // "跌水m"
    // The hand values of the worked chain (see workedChain_data).
    QCOMPARE(grid.rows[3].mid(DetailColumnCount),
             (QStringList{"9.700", "9.000", "8.020", "7.900", "1.68", "1.10", "0.18"}));
    QCOMPARE(grid.rows[1].mid(DetailColumnCount), (QStringList{"10.000", "9.900", "8.800", "8.500", "1.20", "1.40", ""}));
}

void TestDetailLevels::waterDepthAtDesignFlow_data()
{
    QTest::addColumn<TDetailCalcData>("segment");
    QTest::addColumn<double>("depth");
    // Hand values: python3, Manning's formula written out (Q ∝ A·R^(2/3), roughness and slope
    // cancel in Q/Q_capacity), the part-full circle A = r²(θ − sin θ)/2, P = rθ with
    // θ = 2·acos((r − y)/r), the ditch A = (B + m·y)·y, P = B + 2y·√(1 + m²); y by bisection.
    QTest::newRow("DN400 at 90 of 150 L/s") << flowing(pipe(50, 3, 400), 90, 150) << 0.223313;
    QTest::newRow("DN500 at 120 of 270 L/s") << flowing(pipe(50, 3, 500), 120, 270) << 0.233468;
    // A half-full circle has the full circle's hydraulic radius: half the area, half the flow.
    QTest::newRow("DN300 at half its capacity") << flowing(pipe(50, 3, 300), 30, 60) << 0.150000;
    QTest::newRow("rectangular open ditch 0.6 wide at 100 of 200 L/s")
        << flowing(ditch(QStringLiteral("矩形明沟"), 50, 2, 0.6, 0.5), 100, 200) << 0.292555;
    QTest::newRow("trapezoidal open ditch m = 1 at 100 of 400 L/s")
        << flowing(trapezoid(QStringLiteral("梯形明沟"), 50, 2, 0.6, 0.7, 1.0), 100, 400) << 0.344229;
    QTest::newRow("flow at the capacity fills the pipe") << flowing(pipe(50, 3, 400), 150, 150) << 0.400000;
    QTest::newRow("flow above the capacity fills the pipe") << flowing(pipe(50, 3, 400), 170, 150) << 0.400000;
    QTest::newRow("no flow, no water") << flowing(pipe(50, 3, 400), 0, 150) << 0.0;
}

void TestDetailLevels::waterDepthAtDesignFlow()
{
    QFETCH(TDetailCalcData, segment);
    QFETCH(double, depth);
    const std::optional<double> y = WaterDepthAtDesignFlow(segment);
    QVERIFY(y);
    QVERIFY2(std::abs(*y - depth) < 2e-6, qPrintable(QString::number(*y, 'g', 10)));
}

void TestDetailLevels::waterSurfaceJoinDiffersFromCrown_data()
{
    QTest::addColumn<DetailCalcList>("list");
    QTest::addColumn<double>("crownInvert");
    QTest::addColumn<double>("waterInvert");
    // Flat ground 10.00, start invert 8.00 at manhole 1, minimum cover 0.7 (never binding here).
    // Pipes: DN400 (90 of 150 L/s, y = 0.223313) then DN500 (120 of 270 L/s, y = 0.233468),
    // fall 3 × 50 / 1000 = 0.15: at 2 the first invert is 7.85.
    //   管顶平接: 7.85 + 0.40 − 0.50 = 7.75
    //   水面平接: 7.85 + 0.223313 − 0.233468 = 7.839845
    QTest::newRow("pipes") << DetailCalcList{flowing(pipe(50, 3, 400), 90, 150), flowing(pipe(50, 3, 500), 120, 270)}
                           << 7.75 << 7.839845;
    // Open ditches: 0.6 wide, 0.5 deep (100 of 200 L/s, y = 0.292555) then trapezoidal 0.6
    // wide, 0.7 deep, m = 1 (100 of 400 L/s, y = 0.344229), fall 2 × 50 / 1000 = 0.10: 7.90 at 2.
    //   管顶平接: 7.90 + 0.50 − 0.70 = 7.70
    //   水面平接: 7.90 + 0.292555 − 0.344229 = 7.848326 (freeboards far above 0.2 m)
    QTest::newRow("open ditches") << DetailCalcList{flowing(ditch(QStringLiteral("矩形明沟"), 50, 2, 0.6, 0.5), 100, 200),
                                                    flowing(trapezoid(QStringLiteral("梯形明沟"), 50, 2, 0.6, 0.7, 1.0),
                                                            100, 400)}
                                  << 7.70 << 7.848326;
}

void TestDetailLevels::waterSurfaceJoinDiffersFromCrown()
{
    QFETCH(DetailCalcList, list);
    QFETCH(double, crownInvert);
    QFETCH(double, waterInvert);
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("10")};
    in.startKind = ChainLevelInputs::Start::Invert;
    in.startValue = QStringLiteral("8.00");
    const ChainLevels crown = ComputeChainLevels(list, in);
    QVERIFY2(crown.ok, qPrintable(crown.message));
    QVERIFY2(std::abs(crown.segments[1].invertUp - crownInvert) < 2e-6,
             qPrintable(QString::number(crown.segments[1].invertUp, 'g', 10)));
    in.join = ManholeJoin::WaterToWater;
    const ChainLevels water = ComputeChainLevels(list, in);
    QVERIFY2(water.ok, qPrintable(water.message));
    QVERIFY2(std::abs(water.segments[1].invertUp - waterInvert) < 2e-6,
             qPrintable(QString::number(water.segments[1].invertUp, 'g', 10)));
    QVERIFY(std::abs(water.segments[1].drop) < 1e-9);
    // The water surfaces meet at manhole 2.
    QVERIFY(std::abs(water.segments[0].waterDown() - water.segments[1].waterUp()) < 1e-9);
}

void TestDetailLevels::waterSurfaceJoinNeedsTheCapacity()
{
    // Without a capacity (not calculated) the water depth is not known: 水面平接 refuses,
    // naming the segment; 管顶平接 does not need it.
    ChainLevelInputs in = workedInputs();
    in.join = ManholeJoin::WaterToWater;
    const ChainLevels levels = ComputeChainLevels(::workedChain(), in);
    QVERIFY(!levels.ok);
    QCOMPARE(levels.message, QStringLiteral("管段1-2还没有排水能力，无法按水面平接计算，请先计算"));
    QVERIFY(ComputeChainLevels(::workedChain(), workedInputs()).ok);
}

void TestDetailLevels::inputsOutOfRangeRefused_data()
{
    QTest::addColumn<LevelsChange>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("ground 1e308") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels[2] = QStringLiteral("1e308");
    }) << QStringLiteral("检查井3的地面标高1e308超出范围（-500～9000 m）");
    QTest::newRow("ground -1e308") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels[0] = QStringLiteral("-1e308");
    }) << QStringLiteral("检查井1的地面标高-1e308超出范围（-500～9000 m）");
    QTest::newRow("ground above 9000") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.groundLevels[3] = QStringLiteral("9000.01");
    }) << QStringLiteral("检查井4的地面标高9000.01超出范围（-500～9000 m）");
    QTest::newRow("start depth over 100") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startValue = QStringLiteral("100.5");
    }) << QStringLiteral("检查井1的起点埋深100.5 m超出范围（0～100 m）");
    QTest::newRow("start invert below -500") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.startKind = ChainLevelInputs::Start::Invert;
        in.startValue = QStringLiteral("-1e308");
    }) << QStringLiteral("检查井1的起点管内底标高-1e308超出范围（-500～9000 m）");
    QTest::newRow("minimum cover over 100") << LevelsChange([](DetailCalcList &, ChainLevelInputs &in) {
        in.minCover = QStringLiteral("1e308");
    }) << QStringLiteral("最小覆土1e308 m超出范围（0～100 m）");
    QTest::newRow("a length of 1e308") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &) {
        list[1].D_管段长度_m = 1e308;
    }) << QStringLiteral("管段2-3的长度1E308 m超出范围（0～100000 m）");
    QTest::newRow("a slope that runs the chain out of range") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &) {
        list[1].D_坡度千分之 = 1e300;
    }) << QStringLiteral("管段2-3的管内底标高超出范围（-600～9000 m），请检查管段长度和坡度");
}

void TestDetailLevels::inputsOutOfRangeRefused()
{
    QFETCH(LevelsChange, change);
    QFETCH(QString, message);
    DetailCalcList list = ::workedChain();
    ChainLevelInputs in = workedInputs();
    change(list, in);
    const ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY(!levels.ok);
    QCOMPARE(levels.message, message);
    QVERIFY(levels.segments.isEmpty());
    // The ends of the ranges are in them.
    ChainLevelInputs edge = workedInputs();
    edge.groundLevels = {QStringLiteral("9000"), QStringLiteral("9000"), QStringLiteral("9000"), QStringLiteral("9000")};
    edge.startValue = QStringLiteral("100");
    edge.minCover = QStringLiteral("100");
    QVERIFY(ComputeChainLevels(::workedChain(), edge).ok);
}

void TestDetailLevels::openDitchKeepsItsFreeboard()
{
    // DN300 (invert 9.00 → 8.90, crown 9.20 at 2), then an open rectangular ditch 0.4 deep
    // carrying its capacity (water 0.40), ground 10.00 at 1 and 2, 9.50 at 3. Crown to crown
    // puts it at 9.20 − 0.40 = 8.80; its water surface must stay 0.2 m below the ground:
    // upstream 10.00 − 0.2 − 0.40 = 9.40, downstream 9.50 − 0.2 − 0.40 + 0.10 = 9.00: 8.80 holds.
    // With ground 9.20 at 3: 9.20 − 0.2 − 0.40 + 0.10 = 8.70, a drop of 0.10 at 2.
    DetailCalcList list{pipe(50, 2, 300), flowing(ditch(QStringLiteral("矩形明沟"), 50, 2, 0.6, 0.40), 120, 120)};
    ChainLevelInputs in;
    in.groundLevels = {QStringLiteral("10"), QStringLiteral("10"), QStringLiteral("9.5")};
    in.startKind = ChainLevelInputs::Start::Invert;
    in.startValue = QStringLiteral("9.00");
    ChainLevels levels = ComputeChainLevels(list, in);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    QVERIFY(std::abs(levels.segments[1].invertUp - 8.80) < 1e-9);
    QVERIFY(levels.segments[1].open);
    in.groundLevels[2] = QStringLiteral("9.2");
    levels = ComputeChainLevels(list, in);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    QVERIFY2(std::abs(levels.segments[1].invertUp - 8.70) < 1e-9, qPrintable(QString::number(levels.segments[1].invertUp)));
    QVERIFY(std::abs(levels.segments[1].drop - 0.10) < 1e-9);
    QVERIFY(std::abs(levels.segments[1].freeboardDown() - 0.20) < 1e-9);
}

void TestDetailLevels::liningLineOnlyWhenNamed()
{
    // Without a lining the four lines are as before (a 1.40 file keeps its bytes); a named
    // lining adds a fifth line, read back.
    ChainLevelInputs in = workedInputs();
    QCOMPARE(ChainLevelLines(in).size(), 4);
    in.lining = QStringLiteral("草皮护面");
    const QStringList lines = ChainLevelLines(in);
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[4], QStringLiteral("明渠护面=草皮护面"));
    const std::optional<ChainLevelInputs> back = ParseChainLevelLines(lines);
    QVERIFY(back);
    QVERIFY(*back == in);
}

void TestDetailLevels::groundLevelsFollowTheirManholes_data()
{
    QTest::addColumn<LevelsChange>("change");
    QTest::addColumn<QStringList>("ground");
    // Segments A (1→2), B (2→3), C (3→4); manholes 1..4 at 10, 9.9, 9.7, 9.0. Each segment
    // owns its downstream manhole.
    QTest::newRow("insert before row 2: a new manhole 3 without level")
        << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
               ShiftLevelsForInsert(in, static_cast<int>(list.size()), 2);
           })
        << QStringList{"10.00", "9.90", "", "9.70", "9.00"};
    QTest::newRow("insert before row 1") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
        ShiftLevelsForInsert(in, static_cast<int>(list.size()), 1);
    }) << QStringList{"10.00", "", "9.90", "9.70", "9.00"};
    QTest::newRow("append") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
        ShiftLevelsForAppend(in, static_cast<int>(list.size()));
    }) << QStringList{"10.00", "9.90", "9.70", "9.00", ""};
    QTest::newRow("delete row 2: manhole 3 goes") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
        ShiftLevelsForRemove(in, static_cast<int>(list.size()), 2);
    }) << QStringList{"10.00", "9.90", "9.00"};
    QTest::newRow("delete the last row") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
        ShiftLevelsForRemove(in, static_cast<int>(list.size()), 3);
    }) << QStringList{"10.00", "9.90", "9.70"};
    QTest::newRow("swap rows 2 and 3") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
        ShiftLevelsForSwap(in, static_cast<int>(list.size()), 2);
    }) << QStringList{"10.00", "9.90", "9.00", "9.70"};
    QTest::newRow("a short list is padded first") << LevelsChange([](DetailCalcList &list, ChainLevelInputs &in) {
        in.groundLevels = {QStringLiteral("10.00"), QStringLiteral("9.90")};
        ShiftLevelsForInsert(in, static_cast<int>(list.size()), 3);
    }) << QStringList{"10.00", "9.90", "", "", ""};
}

void TestDetailLevels::groundLevelsFollowTheirManholes()
{
    QFETCH(LevelsChange, change);
    QFETCH(QStringList, ground);
    DetailCalcList list = ::workedChain();
    ChainLevelInputs in = workedInputs();
    change(list, in);
    QCOMPARE(in.groundLevels, ground);
}

QTEST_GUILESS_MAIN(TestDetailLevels)
#include "tst_detail_levels.moc"
