// The data file of a network: a table with manhole names saved as version 1.50 (the 1.30 or
// 1.40 lines first, then the names, the manhole table and the network settings), read back
// whole; a table without names saved exactly as before.
#include "common/StormError.h"
#include "common/TextFile.h"
#include "detail/DetailDataFile.h"

#include "tests/common/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

// Lets these types serve as QTest data columns read with QFETCH.
Q_DECLARE_METATYPE(DetailCalcList)
Q_DECLARE_METATYPE(NetworkInputs)

namespace {

// An unreadable file gives an empty array, so a byte comparison fails instead of throwing.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString fixture(const QString &name)
{
    return TestPaths::testData(QStringLiteral("network/") + name);
}

// Every save in these tests uses these settings, so the files differ only in segments, levels and
// network.
DetailFileSettings someSettings()
{
    DetailFileSettings s;
    s.province = QStringLiteral("上海");
    s.city = QStringLiteral("上海");
    s.repeatYear = QStringLiteral("3");
    s.stormTime = QStringLiteral("10");
    s.pipeMaterial = QStringLiteral("钢筋混凝土管");
    s.calcByInner = true;
    s.defaultSlope = QStringLiteral("3");
    return s;
}

// The from and to names fill the manhole-name fields of a segment. Whether any segment has them
// decides between the 1.50 layout and the older one.
TDetailCalcData segment(double length, const QString &from, const QString &to)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_本段汇水面积_ha = 0.5;
    d.D_本段径流系数 = 0.6;
    d.D_重现期_y = 3;
    d.D_汇流时间_min = 10;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_管径前缀 = QStringLiteral("d");
    d.D_坡度千分之 = 3;
    d.D_起点井 = from;
    d.D_终点井 = to;
    return d;
}

// Y1 → Y2 → Y3 with B1 joining at Y2.
DetailCalcList tree()
{
    // Segment order 0 Y1-Y2, 1 B1-Y2, 2 Y2-Y3 is the order of the 井段 lines expected in
    // headerNamesTheOlderLayout.
    return {segment(50, QStringLiteral("Y1"), QStringLiteral("Y2")), segment(30, QStringLiteral("B1"), QStringLiteral("Y2")),
            segment(40, QStringLiteral("Y2"), QStringLiteral("Y3"))};
}

NetworkInputs manholesOf(bool withCoordinates)
{
    NetworkInputs n;
    // Each manhole is a name, its ground level and two further optional numbers. B1 has none of
    // the numbers. Y3's 1e-7 and 123456789.125 must be written as 1E-7 and 123456789.125.
    n.manholes = {{QStringLiteral("Y1"), 12.5, 0.0, 100.0},
                  {QStringLiteral("B1"), std::nullopt, std::nullopt, std::nullopt},
                  {QStringLiteral("Y2"), 12.25, withCoordinates ? std::optional<double>(50) : std::nullopt,
                   withCoordinates ? std::optional<double>(100) : std::nullopt},
                  {QStringLiteral("Y3"), -1.5, 1e-7, 123456789.125}};
    return n;
}

ChainLevelInputs someLevels()
{
    ChainLevelInputs in;
    // One ground level per manhole of the chain.
    in.groundLevels = {QStringLiteral("12.5"), QStringLiteral("12.3"), QStringLiteral("12.1"), QStringLiteral("12")};
    in.startKind = ChainLevelInputs::Start::Depth;
    in.startValue = QStringLiteral("1.2");
    in.minCover = QStringLiteral("0.7");
    return in;
}

} // namespace

class TestNetworkDataFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void headerNamesTheOlderLayout();
    void olderPartIsAComplete130File();
    void tableWithoutNamesSavesAsBefore();
    void readsTheHandWrittenFile();
    void badNamesRefused_data();
    void badNamesRefused();
    void unwritableNamesRefusedOnSaving();
    void saveAs130LeavesTheNetworkOut();
};

void TestNetworkDataFile::roundTrip_data()
{
    QTest::addColumn<DetailCalcList>("list");
    QTest::addColumn<NetworkInputs>("network");
    QTest::addColumn<bool>("levels");
    // The rows cover coordinates, the 1.40 level lines, settings without manholes, awkward names
    // and a partly named table.
    QTest::newRow("tree, manholes with coordinates") << tree() << manholesOf(true) << false;
    QTest::newRow("tree with levels") << tree() << manholesOf(false) << true;

    // No manhole table, with both settings changed from their defaults. They must survive the
    // round trip on their own.
    NetworkInputs settings;
    settings.method = NetworkFlowMethod::AreaSum;
    settings.notSmallerThanUpstream = false;
    QTest::newRow("no manhole table, other settings") << tree() << settings << false;

    DetailCalcList odd = tree();
    // The bar separates the fields of the network lines. Names holding a bar, quotes, edge blanks
    // or an equals sign must come back unchanged.
    odd[0].D_起点井 = QStringLiteral("W|1");
    odd[1].D_起点井 = QStringLiteral("\"引号\"井");
    // The chained assignment makes segment 1's end and segment 2's start the same manhole.
    odd[1].D_终点井 = odd[2].D_起点井 = QStringLiteral(" 空格 井=2 ");
    NetworkInputs oddManholes;
    oddManholes.manholes = {{QStringLiteral("W|1"), 3.0, std::nullopt, std::nullopt},
                            {QStringLiteral("\"引号\"井"), std::nullopt, 1.0, 2.0}};
    QTest::newRow("names with bars, quotes, blanks and equals signs") << odd << oddManholes << false;

    DetailCalcList partly = tree();
    // Clearing one name still leaves a named table, so it is saved as 1.50 too.
    partly[2].D_终点井.clear();
    QTest::newRow("a segment without its downstream name") << partly << NetworkInputs{} << false;
}

void TestNetworkDataFile::roundTrip()
{
    QFETCH(DetailCalcList, list);
    QFETCH(NetworkInputs, network);
    QFETCH(bool, levels);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("net.txt"));
    // Passing level inputs makes the older part of the file the 1.40 one.
    const std::optional<ChainLevelInputs> levelInputs = levels ? std::optional(someLevels()) : std::nullopt;
    SaveDetailData(path, someSettings(), list, levelInputs, network);

    const DetailFileLoad load = LoadDetailData(path);
    QVERIFY(load.isDetailFile);
    // Every row has manhole names, so every row is saved as 1.50.
    QCOMPARE(load.content.version, QStringLiteral("1.50"));
    QCOMPARE(load.content.segments, list);
    // A network is read back in every row, even the one saved with default NetworkInputs.
    QVERIFY(load.content.network.has_value());
    QCOMPARE(*load.content.network, network);
    QCOMPARE(load.content.levels.has_value(), levels);
    // Of the levels, only the ground levels are compared here.
    if (levels)
        QCOMPARE(load.content.levels->groundLevels, levelInputs->groundLevels);

    // GBK, CR LF, no mark.
    const QByteArray bytes = readBytes(path);
    // No UTF-8 byte order mark at the start.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    // Equal counts mean every LF is part of a CR LF pair.
    QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
    QVERIFY(bytes.endsWith("\r\n"));
    QStringDecoder gbk("GBK");
    // The decoded text is not used; decoding only checks that the bytes are valid GBK.
    const QString text = gbk(bytes);
    QVERIFY(!gbk.hasError());
}

void TestNetworkDataFile::headerNamesTheOlderLayout()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    SaveDetailData(a, someSettings(), tree(), std::nullopt, manholesOf(true));
    SaveDetailData(b, someSettings(), tree(), someLevels(), manholesOf(true));
    const QStringList linesA = TextFile::read(a).lines;
    const QStringList linesB = TextFile::read(b).lines;
    // The header names the older version the file also reads as: 1.30 without levels, 1.40 with
    // them.
    QVERIFY(linesA[0].startsWith(QStringLiteral("室外详细计算文件，版本号1.50，兼容版本号1.30，")));
    QVERIFY(linesB[0].startsWith(QStringLiteral("室外详细计算文件，版本号1.50，兼容版本号1.40，")));
    // The network lines, written by hand from the layout.
    const QStringList expected{QStringLiteral("管网计算方法=流量叠加"),
                               QStringLiteral("管径不小于上游=-1"),
                               QStringLiteral("井段1=Y1|Y2"),
                               QStringLiteral("井段2=B1|Y2"),
                               QStringLiteral("井段3=Y2|Y3"),
                               QStringLiteral("检查井数=4"),
                               QStringLiteral("检查井1=Y1|12.5|0|100"),
                               QStringLiteral("检查井2=B1|||"),
                               QStringLiteral("检查井3=Y2|12.25|50|100"),
                               QStringLiteral("检查井4=Y3|-1.5|1E-7|123456789.125")};
    // The network lines close the file in both layouts, so the tails are compared. B1's empty
    // fields come out as "B1|||".
    QCOMPARE(linesA.mid(linesA.size() - expected.size()), expected);
    QCOMPARE(linesB.mid(linesB.size() - expected.size()), expected);
    // After the designed lines: the level lines of 1.40 come before the network lines.
    QVERIFY(linesB.indexOf(QRegularExpression(QStringLiteral("^地面标高="))) <
            linesB.indexOf(QStringLiteral("管网计算方法=流量叠加")));
}

void TestNetworkDataFile::olderPartIsAComplete130File()
{
    // The lines before the network lines are the file of a program that knows no networks:
    // header aside, those of 1.30 (1.40 with the level lines).
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // The same check runs once for the 1.30 layout and once for the 1.40 one.
    for (const bool levels : {false, true}) {
        const std::optional<ChainLevelInputs> in = levels ? std::optional(someLevels()) : std::nullopt;
        SaveDetailData(path, someSettings(), tree(), in, manholesOf(false));
        const QStringList lines = TextFile::read(path).lines;
        const qsizetype networkStart = lines.indexOf(QStringLiteral("管网计算方法=流量叠加"));
        // The header and the designed lines precede the network lines, so the index is above 0.
        QVERIFY(networkStart > 0);
        // Removing these words from the 1.50 header leaves the header of the older version, e.g.
        // "…版本号1.30，…".
        const QString older = TextFile::read(path).lines.first().remove(QStringLiteral("版本号1.50，兼容"));
        QStringList part = lines.mid(0, networkStart);
        part[0] = older;
        const QString chainPath = dir.filePath(QStringLiteral("chain.txt"));
        // The same table with every name cleared is saved without network inputs. Its file is the
        // reference for the older part.
        DetailCalcList unnamed = tree();
        for (TDetailCalcData &s : unnamed)
            s.D_起点井 = s.D_终点井 = QString();
        SaveDetailData(chainPath, someSettings(), unnamed, in);
        QCOMPARE(part, TextFile::read(chainPath).lines);
    }
}

void TestNetworkDataFile::tableWithoutNamesSavesAsBefore()
{
    // Every data file of the detail tests, loaded and saved with a network given, gives the
    // bytes the program wrote for it before networks existed (kept in detail/resaved/).
    const QDir fixtures(TestPaths::testData(QStringLiteral("detail")));
    const QDir kept(fixtures.filePath(QStringLiteral("resaved")));
    QTemporaryDir dir;
    int saved = 0;
    // The kept files drive the loop; each one is loaded under the same name from the detail
    // fixtures.
    for (const QString &name : kept.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const DetailFileLoad load = LoadDetailData(fixtures.filePath(name));
        // These tables have no names, so the full network given to the save must leave no trace in
        // the bytes.
        QVERIFY(!hasManholeNames(load.content.segments));
        const QString out = dir.filePath(name);
        // Files without settings are saved with default ones.
        SaveDetailData(out, load.content.settings.value_or(DetailFileSettings{}), load.content.segments,
                       load.content.levels, manholesOf(true));
        // The comparison is byte for byte, so encoding and line endings must match too.
        QVERIFY2(readBytes(out) == readBytes(kept.filePath(name)), qPrintable(name));
        ++saved;
    }
    // Without this guard an empty resaved folder would pass unnoticed.
    QVERIFY(saved > 0);
}

void TestNetworkDataFile::readsTheHandWrittenFile()
{
    const DetailFileLoad load = LoadDetailData(fixture(QStringLiteral("v150.txt")));
    QVERIFY(load.isDetailFile);
    QCOMPARE(load.content.version, QStringLiteral("1.50"));
    QCOMPARE(load.content.segments.size(), 3);
    QCOMPARE(load.content.segments[1].D_管段长度_m, 40.0);
    QCOMPARE(load.content.segments[0].D_起点井, QStringLiteral("Y1"));
    // A bar inside a name read back from the hand-written file.
    QCOMPARE(load.content.segments[1].D_起点井, QStringLiteral("W|2"));
    QCOMPARE(load.content.segments[2].D_终点井, QStringLiteral("Y3"));
    QVERIFY(!load.content.levels);
    QVERIFY(load.content.network);
    QCOMPARE(load.content.network->method, NetworkFlowMethod::AreaSum);
    QCOMPARE(load.content.network->notSmallerThanUpstream, false);
    const NetworkManholeList expected{{QStringLiteral("Y1"), 12.5, 0.0, 100.0},
                                      {QStringLiteral("W|2"), std::nullopt, std::nullopt, std::nullopt},
                                      {QStringLiteral("Y3"), 11.9, 90.0, std::nullopt}};
    QCOMPARE(load.content.network->manholes, expected);
}

void TestNetworkDataFile::badNamesRefused_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("message");
    // Each row changes one line of v150.txt by find and replace. The error must contain the
    // message, line number included.
    QTest::newRow("control character in a segment's name")
        << "井段1=Y1|Y2" << QStringLiteral("井段1=Y1|Y\x01" "2") << QStringLiteral("第15行：管段1的终点井名称含有控制字符");
    QTest::newRow("control character in a manhole's name")
        << "检查井1=Y1|" << QStringLiteral("检查井1=\tY1|") << QStringLiteral("第19行：检查井1的井号含有控制字符");
    QTest::newRow("one name only") << "井段3=Y2|Y3" << "井段3=Y2" << QStringLiteral("第17行：管段3的检查井名称应有2项");
    QTest::newRow("a segment's names missing") << "井段3=Y2|Y3" << "" << QStringLiteral("缺少管段3的检查井名称");
    QTest::newRow("ground level no number") << "12.5|0|100" << "地面|0|100" << QStringLiteral("第19行：检查井1的地面标高“地面”不是数值");
    QTest::newRow("manhole line missing") << "检查井3=Y3|11.9|90|" << "" << QStringLiteral("缺少检查井3的数据行");
    QTest::newRow("unknown method") << "管网计算方法=面积叠加" << "管网计算方法=叠加" << QStringLiteral("第13行：“管网计算方法”的值“叠加”");
}

void TestNetworkDataFile::badNamesRefused()
{
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, message);
    QStringList lines = TextFile::read(fixture(QStringLiteral("v150.txt"))).lines;
    bool changed = false;
    for (QString &line : lines) {
        if (line.contains(find)) {
            line.replace(find, replace);
            changed = true;
            // Only the first line containing the find text is changed.
            break;
        }
    }
    // Fails the row if its find text no longer occurs in the fixture.
    QVERIFY(changed);
    // Drops every empty line, including one blanked by an empty replacement.
    lines.removeAll(QString());
    try {
        // Parses the lines in memory, so no file is written.
        ParseDetailData(lines);
        QFAIL("the damaged file was read");
    } catch (const StormError &e) {
        // contains rather than equality, so the message may carry text around the expected part.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

void TestNetworkDataFile::unwritableNamesRefusedOnSaving()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // A file with known bytes, to show that refused saves leave it untouched.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    DetailCalcList list = tree();
    // A CR LF in segment 2's start name. The message counts segments from 1.
    list[1].D_起点井 = QStringLiteral("B\r\n1");
    try {
        // Names are checked even when no network inputs are given.
        SaveDetailData(path, someSettings(), list, std::nullopt, std::nullopt);
        QFAIL("a name with a line break was saved");
    } catch (const StormError &e) {
        QCOMPARE(e.message(), QStringLiteral("管段2的起点井名称含有控制字符"));
    }
    NetworkInputs bad = manholesOf(true);
    // A DEL character in the fourth manhole's name, which counts as a control character too.
    bad.manholes[3].name = QStringLiteral("Y\x7f" "3");
    QVERIFY_THROWS_EXCEPTION(StormError, SaveDetailData(path, someSettings(), tree(), std::nullopt, bad));
    // After both refused saves the file still holds its old bytes.
    QCOMPARE(readBytes(path), QByteArray("old"));
}

void TestNetworkDataFile::saveAs130LeavesTheNetworkOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.txt"));
    // The save returns a notice of what the 1.30 layout could not keep. The table has names, so
    // the network is left out.
    const QString notice = SaveDetailDataAs130(path, someSettings(), tree(), std::nullopt);
    QCOMPARE(notice, DetailFileMessages::networkLeftOut());
    const DetailFileLoad load = LoadDetailData(path);
    QCOMPARE(load.content.version, QStringLiteral("1.30"));
    QVERIFY(!load.content.network);
    // The names are not written, so the file reads back as an unnamed 1.30 table.
    QVERIFY(!hasManholeNames(load.content.segments));
    // With levels the two notices are joined by a newline, the levels one first.
    QCOMPARE(SaveDetailDataAs130(path, someSettings(), tree(), someLevels()),
             DetailFileMessages::levelsLeftOut() + QLatin1Char('\n') + DetailFileMessages::networkLeftOut());
}

QTEST_GUILESS_MAIN(TestNetworkDataFile)
#include "tst_network_datafile.moc"
