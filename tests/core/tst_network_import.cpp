// A network read from the tables designers keep in a spreadsheet (segments, manholes), in
// the encodings and separators spreadsheets save, with units named in the headers; and the
// command network-import that saves the tables as a data file.
#include "common/StormError.h"
#include "detail/DetailDataFile.h"
#include "detail/NetworkImport.h"

#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Resolves a fixture file inside the network folder of the test data directory.
QString fixture(const QString &name)
{
    return TestPaths::testData(QStringLiteral("network/") + name);
}

// These defaults fill cells that a table leaves blank. A segment without its own return period or
// slope is expected to come out with period 2 and slope 3, and every segment with this material.
NetworkImportDefaults someDefaults()
{
    NetworkImportDefaults d;
    d.returnPeriod = 2;
    d.material = QStringLiteral("钢筋混凝土管");
    d.slope = 3;
    return d;
}

// Holds the expected values in the order compareSegment checks them: from and to manhole, length
// in m, area in ha, runoff coefficient, return period in years, slope in per mille, and extra flow
// in L/s.
struct Expected {
    QString from, to;
    double length, area, psi, period, slope, extra;
};

// The material is always compared with the default material. So every fixture segment used here
// must either leave its material blank or give that same one.
void compareSegment(const TDetailCalcData &s, const Expected &e)
{
    QCOMPARE(s.D_起点井, e.from);
    QCOMPARE(s.D_终点井, e.to);
    QCOMPARE(s.D_管段长度_m, e.length);
    QCOMPARE(s.D_本段汇水面积_ha, e.area);
    QCOMPARE(s.D_本段径流系数, e.psi);
    QCOMPARE(s.D_重现期_y, e.period);
    QCOMPARE(s.D_坡度千分之, e.slope);
    QCOMPARE(s.D_附加流量_ls, e.extra);
    QCOMPARE(s.D_管道材质, QStringLiteral("钢筋混凝土管"));
}

} // namespace

class TestNetworkImport : public QObject {
    Q_OBJECT
private slots:
    void readsUtf8WithCommas();
    void readsGbkWithTabsAndUnits();
    void readsTheManholeTable();
    void refusesBadTables_data();
    void refusesBadTables();
    void refusesUnknownMaterials();
    void refusesTooLargeFiles();
    void commandSavesTheDataFile();
    void commandNamesTheBadRow();
};

// No manhole path is given, so the manhole list stays empty. The defaults choose no method, so the
// network keeps FlowSum.
void TestNetworkImport::readsUtf8WithCommas()
{
    const NetworkImportResult r =
        ImportNetworkTables(fixture(QStringLiteral("segments.csv")), QString(), someDefaults());
    QCOMPARE(r.segments.size(), 7);
    // Row 0 takes period 2 and slope 3 from the defaults. Row 2 brings its own slope 4, row 3 its
    // own period 5, and row 5 an extra flow of 2.5 L/s. Row 6 has neither area nor coefficient,
    // and both read as 0.
    compareSegment(r.segments[0], {"Y1", "Y2", 50, 0.5, 0.6, 2, 3, 0});
    compareSegment(r.segments[2], {"B1", "Y3", 30, 0.3, 0.65, 2, 4, 0});
    compareSegment(r.segments[3], {"Y3", "Y4", 60, 0.2, 0.6, 5, 3, 0});
    compareSegment(r.segments[5], {"C2", "Y4", 35, 0.1, 0.7, 2, 3, 2.5});
    compareSegment(r.segments[6], {"Y4", "Y5", 45, 0, 0, 2, 3, 0});
    // Sections are left to the initial calculation.
    QCOMPARE(r.segments[0].D_管径mm, 0.0);
    QVERIFY(r.network.manholes.isEmpty());
    QCOMPARE(r.network.method, NetworkFlowMethod::FlowSum);
}

void TestNetworkImport::readsGbkWithTabsAndUnits()
{
    const NetworkImportResult r =
        ImportNetworkTables(fixture(QStringLiteral("segments_gbk_tab.csv")), QString(), someDefaults());
    QCOMPARE(r.segments.size(), 4);
    // 5000 m² = 0.5 ha, 0.4 % = 4 ‰.
    compareSegment(r.segments[0], {"Y1", "Y2", 50, 0.5, 0.6, 2, 4, 0});
    compareSegment(r.segments[1], {"Y2", "Y3", 40, 0.4, 0.6, 2, 3, 0});
    // The name "B 1" keeps its inner space. Slope 2.5 here comes from the table, not from the
    // defaults.
    compareSegment(r.segments[2], {"B 1", "Y3", 30, 0.3, 0.65, 2, 2.5, 0});
    compareSegment(r.segments[3], {"Y3", "Y4", 60, 0.2, 0.6, 2, 3, 0});
}

// With both tables read there are 8 manholes for 7 segments. Each brace gives a name, a first
// value (12.5 for Y1), then the X and Y position.
void TestNetworkImport::readsTheManholeTable()
{
    const NetworkImportResult r = ImportNetworkTables(fixture(QStringLiteral("segments.csv")),
                                                      fixture(QStringLiteral("manholes.csv")), someDefaults());
    QCOMPARE(r.network.manholes.size(), 8);
    QCOMPARE(r.network.manholes[0], (NetworkManhole{QStringLiteral("Y1"), 12.5, 0.0, 100.0}));
    QCOMPARE(r.network.manholes[7], (NetworkManhole{QStringLiteral("Y5"), 11.7, 195.0, 100.0}));
}

// Each row gives the segment table text, the manhole table text (empty means no manhole table),
// and a fragment the error message must contain. Rows are counted with the header as row 1.
void TestNetworkImport::refusesBadTables_data()
{
    QTest::addColumn<QString>("segments");
    QTest::addColumn<QString>("manholes");
    QTest::addColumn<QString>("message");
    // This header has no period, slope or material column, so those values come from the defaults.
    const QString head = QStringLiteral("起点井,终点井,长度,汇水面积,径流系数\n");
    QTest::newRow("empty") << "" << "" << QStringLiteral("管段表是空的，没有标题行");
    QTest::newRow("no rows") << head << "" << QStringLiteral("管段表没有管段");
    QTest::newRow("no length column") << QStringLiteral("起点井,终点井\nY1,Y2\n") << ""
                                      << QStringLiteral("管段表缺少“长度”列");
    QTest::newRow("length no number") << head + QStringLiteral("Y1,Y2,50,0.1,0.6\nY2,Y3,abc,0.1,0.6\n") << ""
                                      << QStringLiteral("管段表第3行“长度”列：“abc”不是数值");
    QTest::newRow("negative area") << head + QStringLiteral("Y1,Y2,50,-0.1,0.6\n") << ""
                                   << QStringLiteral("管段表第2行“汇水面积”列：“-0.1”不能为负数");
    QTest::newRow("zero length") << head + QStringLiteral("Y1,Y2,0,0.1,0.6\n") << ""
                                 << QStringLiteral("管段表第2行“长度”列：管段长度应大于0");
    // Header problems, like this unknown unit, are reported at row 1.
    QTest::newRow("unknown unit") << QStringLiteral("起点井,终点井,长度,坡度(度)\nY1,Y2,50,3\n") << ""
                                  << QStringLiteral("管段表第1行“坡度(度)”列：单位“度”不认识");
    QTest::newRow("area without coefficient") << head + QStringLiteral("Y1,Y2,50,0.1,\n") << ""
                                              << QStringLiteral("管段表第2行“径流系数”列：有汇水面积的管段需要径流系数");
    QTest::newRow("coefficient above 1") << head + QStringLiteral("Y1,Y2,50,0.1,1.5\n") << ""
                                         << QStringLiteral("管段表第2行“径流系数”列：径流系数不能大于1");
    QTest::newRow("no upstream name") << head + QStringLiteral(",Y2,50,0.1,0.6\n") << ""
                                      << QStringLiteral("管段表第2行“起点井”列：没有起点井");
    QTest::newRow("from itself") << head + QStringLiteral("Y1,Y1,50,0.1,0.6\n") << ""
                                 << QStringLiteral("管段表第2行：起点井与终点井都是“Y1”");
    // The blank line is skipped but still counted. So the second Y1 row is reported as row 4, and
    // the first one as row 2.
    QTest::newRow("two leaving one manhole")
        << head + QStringLiteral("Y1,Y2,50,0.1,0.6\n\nY1,Y3,50,0.1,0.6\n") << ""
        << QStringLiteral("管段表第4行：检查井“Y1”在第2行已有一段管段流出");
    // A loop is a whole-network fault, so only the message fragment is checked, with no row.
    QTest::newRow("a loop") << head + QStringLiteral("Y1,Y2,50,0.1,0.6\nY2,Y3,50,0.1,0.6\nY3,Y1,50,0.1,0.6\n") << ""
                            << QStringLiteral("管网成环");
    QTest::newRow("ditch without width") << QStringLiteral("起点井,终点井,长度,材料,粗糙系数\nY1,Y2,50,矩形明沟,0.013\n") << ""
                                         << QStringLiteral("管段表第2行：矩形明沟需要“沟底宽”的值");
    // The literal is split after \x01 because otherwise the hex escape would run on into the
    // following "1".
    QTest::newRow("control character in a name") << head + QStringLiteral("Y\x01" "1,Y2,50,0.1,0.6\n") << ""
                                                 << QStringLiteral("管段表第2行“起点井”列：井号含有控制字符");
    // Both headers name the length column, so the second one is refused at row 1.
    QTest::newRow("column twice") << QStringLiteral("起点井,终点井,长度,管段长度\nY1,Y2,50,50\n") << ""
                                  << QStringLiteral("管段表第1行“管段长度”列：“长度”列出现了两次");
    // The segment table here is valid, so in the rows below only the manhole table can cause the
    // error.
    const QString fine = head + QStringLiteral("Y1,Y2,50,0.1,0.6\n");
    QTest::newRow("manhole named twice") << fine << QStringLiteral("井号,地面标高\nY1,12\nY2,11\nY1,10\n")
                                         << QStringLiteral("检查井表第4行“井号”列：井号“Y1”在第2行已经出现");
    QTest::newRow("manhole without name column") << fine << QStringLiteral("名称,地面标高\nY1,12\n")
                                                 << QStringLiteral("检查井表缺少“井号”列");
    QTest::newRow("X without Y") << fine << QStringLiteral("井号,X,Y\nY1,1,\n")
                                 << QStringLiteral("检查井表第2行：X与Y应同时给出");
    QTest::newRow("ground no number") << fine << QStringLiteral("井号,地面标高(m)\nY1,高\n")
                                      << QStringLiteral("检查井表第2行“地面标高(m)”列：“高”不是数值");
}

// ParseNetworkTables takes raw bytes. An empty manhole text is passed as nullopt, meaning no
// manhole table at all.
void TestNetworkImport::refusesBadTables()
{
    QFETCH(QString, segments);
    QFETCH(QString, manholes);
    QFETCH(QString, message);
    try {
        ParseNetworkTables(segments.toUtf8(), manholes.isEmpty() ? std::nullopt : std::optional(manholes.toUtf8()),
                           someDefaults());
        // Reached only if parsing did not throw.
        QFAIL("a bad table was read");
    } catch (const StormError &e) {
        // The check is for containment, so the message may carry more context around the expected
        // fragment.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// knownMaterials limits the accepted materials. Row 2 leaves its material blank and takes the
// known default, so only row 3 is refused.
void TestNetworkImport::refusesUnknownMaterials()
{
    NetworkImportDefaults d = someDefaults();
    d.knownMaterials = {QStringLiteral("钢筋混凝土管")};
    const QByteArray table = QStringLiteral("起点井,终点井,长度,材料\nY1,Y2,50,\nY2,Y3,40,木管\n").toUtf8();
    try {
        ParseNetworkTables(table, std::nullopt, d);
        QFAIL("an unknown material was taken");
    } catch (const StormError &e) {
        // This compares the exact text, not just a fragment.
        QCOMPARE(e.message(), QStringLiteral("管段表第3行“材料”列：没有这种管材：木管"));
    }
}

// Resizing gives a file one byte over kNetworkTableMaxBytes without writing any content. Only the
// size wording is accepted in the message, so a failure caused by the file's content would not
// pass.
void TestNetworkImport::refusesTooLargeFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(kNetworkTableMaxBytes + 1));
    f.close();
    try {
        ImportNetworkTables(path, QString(), someDefaults());
        QFAIL("a too large table was read");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("过大")), qPrintable(e.message()));
    }
}

void TestNetworkImport::commandSavesTheDataFile()
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("net.txt"));
    // Passes location, period, t1, material, slope and method on the command line, and points
    // STORMCALC_PROGRAM_DIR at the temporary directory.
    const CliResult r = runCli({QStringLiteral("network-import"), fixture(QStringLiteral("segments.csv")),
                                QStringLiteral("--manholes"), fixture(QStringLiteral("manholes.csv")),
                                QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"),
                                QStringLiteral("上海"), QStringLiteral("-P"), QStringLiteral("2"), QStringLiteral("--t1"),
                                QStringLiteral("12"), QStringLiteral("--material"), QStringLiteral("钢筋混凝土管"),
                                QStringLiteral("--slope"), QStringLiteral("2.5"), QStringLiteral("--method"),
                                QStringLiteral("面积叠加"), QStringLiteral("--save"), out},
                               dir.path(), {QStringLiteral("STORMCALC_PROGRAM_DIR=") + dir.path()});
    // On failure, stderr is printed as the reason.
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The summary line reports the counts that were read: 7 segments and 8 manholes.
    QVERIFY2(r.out.contains(QStringLiteral("已读入7段管段、8个检查井")), qPrintable(r.out));

    const DetailFileLoad load = LoadDetailData(out);
    QCOMPARE(load.content.version, QStringLiteral("1.50"));
    QCOMPARE(load.content.segments.size(), 7);
    // Rows without their own values take -P 2 and --slope 2.5, while row 2 keeps its own slope of
    // 4.
    QCOMPARE(load.content.segments[0].D_重现期_y, 2.0);
    QCOMPARE(load.content.segments[0].D_坡度千分之, 2.5);
    QCOMPARE(load.content.segments[2].D_坡度千分之, 4.0);
    QCOMPARE(load.content.segments[6].D_终点井, QStringLiteral("Y5"));
    QVERIFY(load.content.settings);
    QCOMPARE(load.content.settings->province, QStringLiteral("上海"));
    QCOMPARE(load.content.settings->city, QStringLiteral("上海"));
    // Settings are saved as text with fixed decimals: t1 12 becomes "12.00", P 2 becomes "2.00",
    // and slope 2.5 becomes "2.500".
    QCOMPARE(load.content.settings->stormTime, QStringLiteral("12.00"));
    QCOMPARE(load.content.settings->repeatYear, QStringLiteral("2.00"));
    QCOMPARE(load.content.settings->defaultSlope, QStringLiteral("2.500"));
    QVERIFY(load.content.network);
    // The method given as "面积叠加" is stored as AreaSum.
    QCOMPARE(load.content.network->method, NetworkFlowMethod::AreaSum);
    QCOMPARE(load.content.network->manholes.size(), 8);

    // The table is saved designed: every segment has its flow and size, and loading it
    // recalculates as for any saved table. Y1-Y2 by hand (上海, P=2, t=t1=12 min):
    // q = 1600(1+0.846 lg2)/(12+7)^0.656 = 290.929 L/(s·ha), Q = 0.6 × 0.5 × q = 87.28 L/s.
    for (const TDetailCalcData &s : load.content.segments) {
        QVERIFY2(s.D_管径mm > 0, qPrintable(s.D_起点井));
        QVERIFY2(s.D_设计流量_ls > 0, qPrintable(s.D_起点井));
    }
    // The saved values must match the hand figures above within 0.001.
    QVERIFY(std::abs(load.content.segments[0].D_暴雨强度_lsha - 290.9294) < 0.001);
    QVERIFY(std::abs(load.content.segments[0].D_设计流量_ls - 87.2788) < 0.001);
    // Running the detail command on the saved file must succeed. Its output row for Y1-Y2 must
    // show the length, area and coefficient with their fixed decimals.
    const CliResult again = runCli({QStringLiteral("detail"), out}, dir.path(),
                                   {QStringLiteral("STORMCALC_PROGRAM_DIR=") + dir.path()});
    QVERIFY2(again.exitCode == 0, qPrintable(again.err));
    QVERIFY2(again.out.contains(QStringLiteral("Y1-Y2\t50.00\t0.5000\t0.600\t12.00")), qPrintable(again.out));
}

// The segment file is written in GBK with tabs, and "四十" is not a number, so row 3 is refused. The
// command must fail, name the row and column on stderr, and leave no output file.
void TestNetworkImport::commandNamesTheBadRow()
{
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("bad.csv"));
    QFile f(table);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QStringEncoder gbk("GBK");
    f.write(gbk(QStringLiteral("起点井\t终点井\t长度\nY1\tY2\t50\nY2\tY3\t四十\n")));
    f.close();
    const QString out = dir.filePath(QStringLiteral("net.txt"));
    const QStringList place{QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"),
                            QStringLiteral("上海"), QStringLiteral("--save"), out};
    const QStringList env{QStringLiteral("STORMCALC_PROGRAM_DIR=") + dir.path()};
    CliResult r = runCli(QStringList{QStringLiteral("network-import"), table} + place, dir.path(), env);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QStringLiteral("管段表第3行“长度”列：“四十”不是数值")), qPrintable(r.err));
    QVERIFY(!QFile::exists(out));

    // This time the unknown material comes from --material rather than from a table cell, and it
    // is refused with the same wording.
    r = runCli(QStringList{QStringLiteral("network-import"), fixture(QStringLiteral("segments.csv")),
                           QStringLiteral("--material"), QStringLiteral("木管")} + place,
               dir.path(), env);
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QStringLiteral("没有这种管材：木管")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestNetworkImport)
#include "tst_network_import.moc"
