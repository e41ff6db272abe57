// The command line over a network: the grid with "起点井-终点井" numbers in the table's own
// order, the flow method, the not-smaller rule, the refusals, the levels with their junction
// drops, the profile along a path, the workbook (read by openpyxl) in the order of the
// calculation, and every chain data file named 1..n+1 giving the chain's output byte for byte.
#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"
#include "tests/common/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kNames = QStringLiteral("Y2:Y3,Y1:Y2,Y5:Y2,Y3:Y4,Y6:Y3");
const QString kGround = QStringLiteral("Y1=10,Y2=9.8,Y3=9.7,Y4=9.5,Y5=10.2,Y6=9.9");

QString networkFile() { return TestPaths::testData(QStringLiteral("network/network.txt")); }

// The cells of the grid's data rows as printed: row → cells.
QList<QStringList> gridRows(const QString &out)
{
    QList<QStringList> rows;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() == 24)
            rows << cells;
        else if (!rows.isEmpty())
            break;
    }
    return rows;
}

// Every sheet of a workbook as openpyxl reads it: {name: [[cell values of a row], …]}.
QJsonObject sheetsWithOpenpyxl(const QString &path)
{
    static const char *reader = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {'names': wb.sheetnames}
for ws in wb.worksheets:
    out[ws.title] = [[c if c is None or isinstance(c, str) else float(c) for c in row]
                     for row in ws.iter_rows(values_only=True)]
print(json.dumps(out))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(reader), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("openpyxl could not read the workbook: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class TestCliNetwork : public QObject {
    Q_OBJECT
private slots:
    void init();
    void gridShowsManholesInTableOrder();
    void methodsDiffer();
    void notSmallerRule();
    void refusals_data();
    void refusals();
    void levelsAndDrops();
    void junctionDropsAreFindings_data();
    void junctionDropsAreFindings();
    void profileFromAManhole();
    void workbookInCalculationOrder();
    void chainFilesAsNetworks_data();
    void chainFilesAsNetworks();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    CliResult run(const QStringList &args) const
    {
        return runCli(args, m_dir->path(), {QStringLiteral("STORMCALC_PROGRAM_DIR=") + m_dir->path()});
    }
};

void TestCliNetwork::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCliNetwork::gridShowsManholesInTableOrder()
{
    const CliResult r = run({QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"), kNames});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QList<QStringList> rows = gridRows(r.out);
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows[0][0], QStringLiteral("管段编号"));
    QStringList numbers;
    for (int i = 1; i < rows.size(); ++i)
        numbers << rows[i][0];
    QCOMPARE(numbers, (QStringList{"Y2-Y3", "Y1-Y2", "Y5-Y2", "Y3-Y4", "Y6-Y3"}));
    // The transferred areas of the tree: Y2-Y3 gets Y1-Y2 and Y5-Y2 (0.8 + 0.3), Y3-Y4 gets
    // Y2-Y3 and Y6-Y3 with its branch (1.5 + 0.2 + 0.1).
    QCOMPARE(rows[1][10], QStringLiteral("1.1000"));
    QCOMPARE(rows[4][10], QStringLiteral("1.8000"));
    QCOMPARE(rows[2][10], QStringLiteral("0.0000")); // a source: no transferred area and ...
    QCOMPARE(rows[2][4], QStringLiteral("10.00")); // ... t1
    QVERIFY(r.out.contains(QStringLiteral("计算方法：流量叠加\n")));
}

void TestCliNetwork::methodsDiffer()
{
    const QStringList base{QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"), kNames};
    const CliResult flow = run(base + QStringList{QStringLiteral("--method"), QStringLiteral("流量叠加")});
    const CliResult area = run(base + QStringList{QStringLiteral("--method"), QStringLiteral("面积叠加")});
    QCOMPARE(flow.exitCode, 0);
    QCOMPARE(area.exitCode, 0);
    QVERIFY(area.out.contains(QStringLiteral("计算方法：面积叠加\n")));
    const QList<QStringList> f = gridRows(flow.out);
    const QList<QStringList> a = gridRows(area.out);
    // Sources are the same under both; below a junction q(t) of the longer time times all ψF
    // is less than the sum of flows each with its own shorter time.
    for (int row : {2, 3, 5})
        QCOMPARE(a[row][16], f[row][16]);
    for (int row : {1, 4})
        QVERIFY2(a[row][16].toDouble() < f[row][16].toDouble(), qPrintable(a[row][16] + " " + f[row][16]));
    // The time of concentration at Y3 is the longer path's: that of Y2-Y3 plus its flow time.
    QCOMPARE(f[4][4].toDouble(), f[1][4].toDouble() + f[1][5].toDouble());
}

void TestCliNetwork::notSmallerRule()
{
    const QStringList base{QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"), kNames};
    const CliResult on = run(base);
    const CliResult off = run(base + QStringList{QStringLiteral("--no-upstream-rule")});
    QCOMPARE(on.exitCode, 0);
    QCOMPARE(off.exitCode, 0);
    const QList<QStringList> a = gridRows(on.out);
    const QList<QStringList> b = gridRows(off.out);
    // Y2-Y3 is steep: its flow alone asks for a smaller pipe than Y1-Y2 brings.
    QVERIFY(b[1][19].toDouble() < b[2][19].toDouble());
    QCOMPARE(a[1][19], a[2][19]);
    QVERIFY(on.out.contains(QStringLiteral("管段Y2-Y3：按流量为")));
    QVERIFY(!off.out.contains(QStringLiteral("管段Y2-Y3：按流量为")));
}

void TestCliNetwork::refusals_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("message");
    QTest::newRow("two outflows") << "Y2:Y3,Y1:Y2,Y2:Y5,Y3:Y4,Y6:Y3" << QStringLiteral("井Y2有两条出流管段：Y2-Y3、Y2-Y5");
    QTest::newRow("circle") << "Y2:Y3,Y1:Y2,Y5:Y2,Y3:Y6,Y6:Y3" << QStringLiteral("管段形成环路：Y3-Y6、Y6-Y3");
    QTest::newRow("upstream is downstream") << "Y2:Y3,Y1:Y2,Y5:Y5,Y3:Y4,Y6:Y3"
                                            << QStringLiteral("管段Y5-Y5的起点井与终点井是同一个井Y5");
    QTest::newRow("two outfalls") << "Y2:Y3,Y1:Y2,Y5:Y2,Y3:Y4,Y6:Y7"
                                  << QStringLiteral("管网只能有一个出水口，现有2个：Y4（Y2-Y3、Y1-Y2、Y5-Y2、Y3-Y4）；Y7（Y6-Y7），"
                                                    "管段没有全部汇到同一出水口");
    QTest::newRow("name missing") << "Y2:Y3,Y1:Y2,Y5:,Y3:Y4,Y6:Y3" << QStringLiteral("第3行管段（起点井Y5）缺少终点井名称");
}

void TestCliNetwork::refusals()
{
    QFETCH(QString, names);
    QFETCH(QString, message);
    const CliResult r = run({QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"), names});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QVERIFY(r.out.isEmpty()); // refused before anything is computed or printed
}

void TestCliNetwork::levelsAndDrops()
{
    const CliResult r = run({QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"),
                             kNames, QStringLiteral("--levels"), TestPaths::testData(QStringLiteral("network/levels.txt")),
                             QStringLiteral("--ground"), kGround});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("管段编号\t地面标高(上)m")));
    QVERIFY(r.out.contains(QStringLiteral("\nY6-Y3\t9.900\t9.700\t8.700\t")));
    QVERIFY(r.out.contains(QStringLiteral("井Y3：管段Y6-Y3跌水 ")));
    // Without a ground level for Y5 the levels are refused, naming it.
    const CliResult missing = run({QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"),
                                   kNames, QStringLiteral("--levels"), TestPaths::testData(QStringLiteral("network/levels.txt")),
                                   QStringLiteral("--ground"), QStringLiteral("Y1=10,Y2=9.8,Y3=9.7,Y4=9.5,Y6=9.9")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("井Y5没有地面标高")), qPrintable(missing.err));
}

void TestCliNetwork::junctionDropsAreFindings_data()
{
    QTest::addColumn<QString>("ground");
    QTest::addColumn<QString>("findings"); // the [校核意见] lines
    // The hand calculation: Y6-Y3 (start 1.2 m below its ground 9.9, 0.30 m fall) ends 1.18 m
    // above the outgoing Y3-Y4 (expected.json); the other drops stay below 1 m.
    const QString rule = QStringLiteral("（检查井处上下游管内底高差即跌水水头为1.0m～2.0m时宜设跌水井，大于2.0m时应设跌水井）"
                                        "（GB 50014-2021）");
    QTest::newRow("1.18 m: advised") << kGround
                                     << QStringLiteral("  × 管段Y3-Y4在检查井Y3处跌水 1.18m（上游管段Y6-Y3），宜设跌水井") + rule;
    // Y6 1 m higher: its segment starts and ends 1 m higher, 2.18 m above Y3-Y4.
    QTest::newRow("2.18 m: required") << QStringLiteral("Y1=10,Y2=9.8,Y3=9.7,Y4=9.5,Y5=10.2,Y6=10.9")
                                      << QStringLiteral("  × 管段Y3-Y4在检查井Y3处跌水 2.18m（上游管段Y6-Y3），应设跌水井") + rule;
    // Y6 0.2 m lower: 0.98 m, nothing to report.
    QTest::newRow("0.98 m: none") << QStringLiteral("Y1=10,Y2=9.8,Y3=9.7,Y4=9.5,Y5=10.2,Y6=9.7")
                                  << QStringLiteral("  未发现问题");
}

// A network's drops into a junction are the reviewer's findings: on the segment leaving the
// junction, naming the arriving one, with the manholes' own names; the workbook's reviewer's
// sheet lists them in that segment's row.
void TestCliNetwork::junctionDropsAreFindings()
{
    QFETCH(QString, ground);
    QFETCH(QString, findings);
    const QString book = path(QStringLiteral("drops.xlsx"));
    const CliResult r = run({QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"),
                             kNames, QStringLiteral("--levels"), TestPaths::testData(QStringLiteral("network/levels.txt")),
                             QStringLiteral("--ground"), ground, QStringLiteral("--findings"), QStringLiteral("--export"), book});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const qsizetype at = r.out.indexOf(QStringLiteral("[校核意见]\n"));
    QVERIFY(at >= 0);
    const QString section = r.out.mid(at + QStringLiteral("[校核意见]\n").size()).section(QStringLiteral("\n\n"), 0, 0);
    QCOMPARE(section.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{findings});

    QHash<QString, QString> review;
    for (const QJsonValue &row : TestWorkbook::sheetRows(book, QStringLiteral("计算说明")))
        review.insert(row.toArray().at(0).toString(), row.toArray().at(9).toString());
    QCOMPARE(review.size(), 6); // the heading and five segments
    for (const QString &segment : review.keys()) {
        if (segment == QStringLiteral("Y3-Y4") && findings.startsWith(QStringLiteral("  ×")))
            QCOMPARE(review.value(segment), findings.mid(2));
        else if (segment != QStringLiteral("设计管段\n编号"))
            QCOMPARE(review.value(segment), QStringLiteral("无"));
    }
}

void TestCliNetwork::profileFromAManhole()
{
    const QStringList base{QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"),
                           kNames, QStringLiteral("--levels"), TestPaths::testData(QStringLiteral("network/levels.txt")),
                           QStringLiteral("--ground"), kGround, QStringLiteral("--profile")};
    const auto svgOf = [&](const QStringList &extra) {
        const QString out = path(QStringLiteral("p.svg"));
        QFile::remove(out);
        const CliResult r = run(base + QStringList{out} + extra);
        if (r.exitCode != 0)
            qWarning() << r.err;
        QFile f(out);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString fromY6 = svgOf({QStringLiteral("--from"), QStringLiteral("Y6")});
    QVERIFY(fromY6.contains(QStringLiteral(">Y6<")));
    QVERIFY(fromY6.contains(QStringLiteral(">Y4<")));
    QVERIFY(!fromY6.contains(QStringLiteral(">Y1<")));
    QCOMPARE(fromY6.count(QStringLiteral("class=\"manhole\"")), 3);
    const QString longest = svgOf({});
    QVERIFY(longest.contains(QStringLiteral(">Y1<")));
    QCOMPARE(longest.count(QStringLiteral("class=\"manhole\"")), 4);
    const CliResult none = run(base + QStringList{path(QStringLiteral("q.svg")), QStringLiteral("--from"), QStringLiteral("Y4")});
    QCOMPARE(none.exitCode, 1);
    QVERIFY(none.err.contains(QStringLiteral("没有从井Y4流向出水口的管段")));
}

void TestCliNetwork::workbookInCalculationOrder()
{
    const QString book = path(QStringLiteral("net.xlsx"));
    const CliResult r = run({QStringLiteral("detail"), networkFile(), QStringLiteral("--initial"), QStringLiteral("--names"),
                             kNames, QStringLiteral("--method"), QStringLiteral("面积叠加"), QStringLiteral("--export"), book});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject sheets = sheetsWithOpenpyxl(book);
    QVERIFY(!sheets.isEmpty());
    const QJsonArray review = sheets.value(QStringLiteral("计算说明")).toArray();
    QCOMPARE(review.size(), 6);
    const QJsonArray head = review.at(0).toArray();
    QCOMPARE(head.at(10).toString(), QStringLiteral("起点井"));
    QCOMPARE(head.at(11).toString(), QStringLiteral("终点井"));
    QCOMPARE(head.at(12).toString(), QStringLiteral("流量计算方法"));
    QStringList order;
    for (int i = 1; i < review.size(); ++i) {
        const QJsonArray row = review.at(i).toArray();
        order << row.at(0).toString();
        QCOMPARE(row.at(0).toString(), row.at(10).toString() + QLatin1Char('-') + row.at(11).toString());
        QCOMPARE(row.at(12).toString(), QStringLiteral("面积叠加"));
    }
    QCOMPARE(order, (QStringList{"Y1-Y2", "Y5-Y2", "Y2-Y3", "Y6-Y3", "Y3-Y4"}));
    QCOMPARE(review.at(5).toArray().at(13).toString(), QStringLiteral("t1 → Y1-Y2 → Y2-Y3"));
    QCOMPARE(review.at(1).toArray().at(13).toString(), QStringLiteral("t1（起端）"));
    QVERIFY(review.at(3).toArray().at(14).toString().contains(QStringLiteral("不小于上游来管Y1-Y2")));
    // The designed sheet lists the same order.
    const QJsonArray designed = sheets.value(sheets.value(QStringLiteral("names")).toArray().at(0).toString()).toArray();
    QStringList shown;
    for (const QJsonValue row : designed)
        if (row.toArray().size() > 0 && order.contains(row.toArray().at(0).toString()))
            shown << row.toArray().at(0).toString();
    QCOMPARE(shown, order);
}

void TestCliNetwork::chainFilesAsNetworks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mode");
    const QDir dir(TestPaths::testData(QStringLiteral("detail")));
    for (const QString &name : {QStringLiteral("v100.txt"), QStringLiteral("v110.txt"), QStringLiteral("v120.txt"),
                                QStringLiteral("v130.txt"), QStringLiteral("v130_utf16le.txt"),
                                QStringLiteral("v130_utf8bom.txt"), QStringLiteral("findings.txt")}) {
        QTest::newRow(qPrintable(name + QStringLiteral(" recalc"))) << dir.filePath(name) << QStringLiteral("--recalc");
        QTest::newRow(qPrintable(name + QStringLiteral(" initial"))) << dir.filePath(name) << QStringLiteral("--initial");
    }
}

void TestCliNetwork::chainFilesAsNetworks()
{
    QFETCH(QString, file);
    QFETCH(QString, mode);
    const QString chainBook = path(QStringLiteral("chain.xlsx"));
    const QString netBook = path(QStringLiteral("net.xlsx"));
    // Over the formulas of one place, whatever place the file names.
    const QStringList place{QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"), QStringLiteral("上海")};
    const CliResult chain = run(QStringList{QStringLiteral("detail"), file, mode, QStringLiteral("--findings"),
                                            QStringLiteral("--export"), chainBook} + place);
    QVERIFY2(chain.exitCode == 0, qPrintable(chain.err));
    const int n = static_cast<int>(gridRows(chain.out).size()) - 1;
    QVERIFY(n > 0);
    QStringList names;
    for (int k = 1; k <= n; ++k)
        names << QStringLiteral("%1:%2").arg(k).arg(k + 1);
    const CliResult net = run(QStringList{QStringLiteral("detail"), file, mode, QStringLiteral("--findings"),
                                          QStringLiteral("--export"), netBook, QStringLiteral("--names"),
                                          names.join(QLatin1Char(',')), QStringLiteral("--no-upstream-rule")} + place);
    QVERIFY2(net.exitCode == 0, qPrintable(net.err));
    // The same output, the network's method line aside.
    QCOMPARE(QString(net.out).remove(QStringLiteral("计算方法：流量叠加\n")), chain.out);
    QCOMPARE(net.err, chain.err);
    // The same workbook: the designed sheet cell for cell, the reviewer's sheet up to the
    // network's own columns.
    const QJsonObject a = sheetsWithOpenpyxl(chainBook);
    const QJsonObject b = sheetsWithOpenpyxl(netBook);
    QVERIFY(!a.isEmpty());
    QCOMPARE(b.value(QStringLiteral("names")), a.value(QStringLiteral("names")));
    const QString designed = a.value(QStringLiteral("names")).toArray().at(0).toString();
    QCOMPARE(b.value(designed), a.value(designed));
    const QJsonArray ra = a.value(QStringLiteral("计算说明")).toArray();
    const QJsonArray rb = b.value(QStringLiteral("计算说明")).toArray();
    QCOMPARE(rb.size(), ra.size());
    for (int i = 0; i < ra.size(); ++i)
        QCOMPARE(QJsonArray(rb.at(i).toArray()).toVariantList().mid(0, 10), ra.at(i).toArray().toVariantList().mid(0, 10));
}

QTEST_GUILESS_MAIN(TestCliNetwork)
#include "tst_cli_network.moc"
