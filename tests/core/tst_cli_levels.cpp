// stormcalc-cli detail with levels: the level table after the unchanged grid, refused level
// inputs beside computed flows, the profile drawing and the data file versions 1.40 / 1.30.
#include "detail/DetailDataFile.h"
#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <cmath>
#include <QtTest>

namespace {

QString v130()
{
    return TestPaths::testData(QStringLiteral("detail/v130.txt"));
}

const QStringList place{QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"), QStringLiteral("上海")};

QString writeLevels(const QTemporaryDir &dir, const QString &name, const QString &ground)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write((QStringLiteral("地面标高=") + ground + QStringLiteral("\n起点埋深=1.20\n最小覆土=0.7\n衔接方式=管顶平接\n")).toUtf8());
    return path;
}

// The level table of v130.txt (recalculated: d300 pipe, open rectangular ditch 0.25 m deep,
// covered trapezoidal ditch 0.30 m deep) under ground 10.00, 9.90, 9.70, 9.00, 1.20 m deep
// at manhole 1, by hand:
//   1-2: fall 3 × 120 / 1000 = 0.36; invert 8.80 → 8.44; crown at 2: 8.74.
//   2-3: crown to crown 8.74 − 0.25 = 8.49, not above 8.44: 8.44. An open ditch keeps no
//        cover. Fall 2 × 80 / 1000 = 0.16: 8.28. Depths 1.46, 1.42; covers 9.90 − 8.69 = 1.21,
//        9.70 − 8.53 = 1.17.
//   3-4: crown to crown 8.53 − 0.30 = 8.23; cover 0.7 at 4 asks for at most
//        9.00 − 0.7 − 0.3 + 0.09 = 8.09: a drop of 0.14. 8.09 → 8.00 (fall 1.5 × 60 / 1000).
//        Depths 1.61, 1.00; covers 9.70 − 8.39 = 1.31, 9.00 − 8.30 = 0.70.
const QString kTable = QStringLiteral(
    "\n管段编号\t地面标高(上)m\t地面标高(下)m\t管内底标高(上)m\t管内底标高(下)m\t埋深(上)m\t埋深(下)m\t覆土(上)m\t覆土(下)m\t跌水m\n"
    "1-2\t10.000\t9.900\t8.800\t8.440\t1.20\t1.46\t0.90\t1.16\t\n"
    "2-3\t9.900\t9.700\t8.440\t8.280\t1.46\t1.42\t1.21\t1.17\t\n"
    "3-4\t9.700\t9.000\t8.090\t8.000\t1.61\t1.00\t1.31\t0.70\t0.14\n");

// The reviewer's sheet "计算说明" of a workbook as openpyxl reads it: rows of cell values.
QJsonArray reviewSheetWithOpenpyxl(const QString &path)
{
    static const char *reader = R"PY(
import json, sys
import openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb['计算说明']
print(json.dumps([[c if c is None or isinstance(c, str) else float(c) for c in row]
                  for row in ws.iter_rows(values_only=True)]))
)PY";
    QProcess python;
    // Debian's openpyxl belongs to the system's python.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(reader), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("openpyxl could not read the workbook: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

} // namespace

class TestCliLevels : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void levelsFollowTheUnchangedGrid();
    void levelsInTheReviewersSheet();
    void refusedLevelsKeepTheFlows_data();
    void refusedLevelsKeepTheFlows();
    void profileNeedsLevels();
    void savedLevelsComeBack();
    void saveAs130NamesWhatIsLeftOut();
    void findingsWithLevelsAndLining();

private:
    QTemporaryDir m_dir;
    QString m_plain; // the default output of v130.txt
};

void TestCliLevels::initTestCase()
{
    const CliResult r = runCli(QStringList{QStringLiteral("detail"), v130()} + place);
    QCOMPARE(r.exitCode, 0);
    m_plain = r.out;
    QVERIFY(m_plain.contains(QStringLiteral("总汇水面积")));
}

void TestCliLevels::levelsFollowTheUnchangedGrid()
{
    const QString levels = writeLevels(m_dir, QStringLiteral("lv.txt"), QStringLiteral("10.00|9.90|9.70|9.00"));
    const CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--levels"), levels} + place);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith(m_plain));
    QCOMPARE(r.out.mid(m_plain.size()), kTable);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
}

void TestCliLevels::levelsInTheReviewersSheet()
{
    // The workbook's reviewer's sheet carries the same levels as the table above (by hand).
    const QString levels = writeLevels(m_dir, QStringLiteral("lv.txt"), QStringLiteral("10.00|9.90|9.70|9.00"));
    const QString book = m_dir.filePath(QStringLiteral("book.xlsx"));
    const CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--levels"), levels,
                                           QStringLiteral("--export"), book} + place);
    QCOMPARE(r.exitCode, 0);
    const QJsonArray rows = reviewSheetWithOpenpyxl(book);
    QCOMPARE(rows.size(), 4);
    const QJsonArray header = rows.at(0).toArray();
    const auto column = [&header](const QString &name) {
        for (int c = 0; c < header.size(); ++c)
            if (header.at(c).toString() == name)
                return c;
        return -1;
    };
    const struct {
        int row;
        const char16_t *header;
        double expected;
    } hand[] = {{1, u"管内底标高(上)m", 8.80}, {1, u"管内底标高(下)m", 8.44}, {2, u"管内底标高(上)m", 8.44},
                {2, u"管内底标高(下)m", 8.28}, {3, u"管内底标高(上)m", 8.09}, {3, u"管内底标高(下)m", 8.00},
                {1, u"埋深(上)m", 1.20},        {3, u"埋深(下)m", 1.00},        {3, u"跌水m", 0.14}};
    for (const auto &h : hand) {
        const int c = column(QString::fromUtf16(h.header));
        QVERIFY2(c >= 0, qPrintable(QString::fromUtf16(h.header)));
        const double got = rows.at(h.row).toArray().at(c).toDouble(-999);
        QVERIFY2(std::fabs(got - h.expected) < 1e-9, qPrintable(QStringLiteral("%1 row %2: %3")
                                                                   .arg(QString::fromUtf16(h.header))
                                                                   .arg(h.row)
                                                                   .arg(got)));
    }

    // Without levels the sheet has no level columns.
    const QString plainBook = m_dir.filePath(QStringLiteral("plain.xlsx"));
    QCOMPARE(runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--export"), plainBook} + place).exitCode, 0);
    const QJsonArray plainRows = reviewSheetWithOpenpyxl(plainBook);
    QVERIFY(!plainRows.isEmpty());
    for (const QJsonValue &cell : plainRows.at(0).toArray())
        QVERIFY(!cell.toString().contains(QStringLiteral("标高")));
}

void TestCliLevels::refusedLevelsKeepTheFlows_data()
{
    QTest::addColumn<QString>("ground");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "10.00|9.90||9.00" << "出错：标高：检查井3没有地面标高";
    QTest::newRow("too few") << "10.00|9.90|9.70" << "出错：标高：检查井4没有地面标高";
    QTest::newRow("no number") << "10.00|九|9.70|9.00" << "出错：标高：检查井2的地面标高“九”不是数值";
    QTest::newRow("too many") << "10.00|9.90|9.70|9.00|8.00" << "出错：标高：给出了5个地面标高，3个管段只有4个检查井";
}

void TestCliLevels::refusedLevelsKeepTheFlows()
{
    QFETCH(QString, ground);
    QFETCH(QString, message);
    const QString levels = writeLevels(m_dir, QStringLiteral("bad.txt"), ground);
    const QString svg = m_dir.filePath(QStringLiteral("bad.svg"));
    const CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--levels"), levels,
                                           QStringLiteral("--profile"), svg} +
                               place);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, m_plain); // the flows as always, no level lines
    QCOMPARE(r.err.trimmed(), message);
    QVERIFY(!QFile::exists(svg));
}

void TestCliLevels::profileNeedsLevels()
{
    const QString pdf = m_dir.filePath(QStringLiteral("none.pdf"));
    const CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--profile"), pdf} + place);
    QVERIFY(r.exitCode != 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains(QStringLiteral("没有标高数据")), qPrintable(r.err));
    QVERIFY(!QFile::exists(pdf));
}

void TestCliLevels::savedLevelsComeBack()
{
    const QString levels = writeLevels(m_dir, QStringLiteral("lv2.txt"), QStringLiteral("10.00|9.90|9.70|9.00"));
    const QString saved = m_dir.filePath(QStringLiteral("saved.txt"));
    CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--levels"), levels,
                                     QStringLiteral("--save"), saved} +
                         place);
    QCOMPARE(r.exitCode, 0);
    const DetailFileLoad load = LoadDetailData(saved);
    QCOMPARE(load.content.version, QStringLiteral("1.40"));
    QVERIFY(load.content.levels);
    QCOMPARE(load.content.levels->groundLevels.join(QLatin1Char('|')), QStringLiteral("10.00|9.90|9.70|9.00"));

    // The 1.40 file alone brings its levels; the profile follows them.
    const QString svg = m_dir.filePath(QStringLiteral("p.svg"));
    const QString pdf = m_dir.filePath(QStringLiteral("p.pdf"));
    r = runCli(QStringList{QStringLiteral("detail"), saved, QStringLiteral("--profile"), svg} + place);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.endsWith(kTable));
    QFile f(svg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("<polyline id=\"ground\""));
    r = runCli(QStringList{QStringLiteral("detail"), saved, QStringLiteral("--profile"), pdf} + place);
    QCOMPARE(r.exitCode, 0);
    QFile p(pdf);
    QVERIFY(p.open(QIODevice::ReadOnly));
    QVERIFY(p.readAll().startsWith("%PDF-"));
}

void TestCliLevels::saveAs130NamesWhatIsLeftOut()
{
    const QString levels = writeLevels(m_dir, QStringLiteral("lv3.txt"), QStringLiteral("10.00|9.90|9.70|9.00"));
    const QString with = m_dir.filePath(QStringLiteral("old.txt"));
    const QString without = m_dir.filePath(QStringLiteral("plain.txt"));
    CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--levels"), levels,
                                     QStringLiteral("--save-130"), with} +
                         place);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.err.trimmed(), DetailFileMessages::levelsLeftOut());
    r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--save"), without} + place);
    QCOMPARE(r.exitCode, 0);
    QFile a(with), b(without);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), b.readAll()); // the same 1.30 file as a chain without levels
    QCOMPARE(LoadDetailData(with).content.version, QStringLiteral("1.30"));
}

void TestCliLevels::findingsWithLevelsAndLining()
{
    // The levels file names the open ditches' lining: the open ditch 2-3 (0.25 m deep) of
    // v130.txt is checked against coarse sand, 0.8 × 0.85 = 0.68 m/s.
    // With ground 8.20 at 3 and 6.00 at 4 the open ditch keeps 0.2 m of freeboard over its
    // full 0.25 m of water: invert at 3 at most 8.20 − 0.2 − 0.25 = 7.75; the covered ditch
    // 3-4 (0.30 deep, fall 0.09) keeps 0.7 m of cover at 4: at most 6.00 − 0.7 − 0.3 + 0.09
    // = 5.09 at 3: a drop of 7.75 − 5.09 = 2.66 m, over 2 m: a drop manhole is required.
    const QString path = m_dir.filePath(QStringLiteral("lining.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("地面标高=10.00|9.90|8.20|6.00\n起点埋深=1.20\n最小覆土=0.7\n衔接方式=管顶平接\n"
                           "明渠护面=粗砂或低塑性粉质粘土\n")
                .toUtf8());
    f.close();
    const CliResult r = runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--levels"), path,
                                           QStringLiteral("--findings")}
                               + place);
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QStringLiteral("× 管段2-3流速 0.8m/s 大于护面为“粗砂或低塑性粉质粘土”的明渠的最大设计流速 0.68m/s")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("× 管段3-4在检查井3处跌水 2.66m，应设跌水井")), qPrintable(r.out));
    // Without the levels neither is said.
    const CliResult plain =
        runCli(QStringList{QStringLiteral("detail"), v130(), QStringLiteral("--findings")} + place);
    QVERIFY(!plain.out.contains(QStringLiteral("跌水井")));
    QVERIFY(!plain.out.contains(QStringLiteral("护面为")));
}

QTEST_GUILESS_MAIN(TestCliLevels)
#include "tst_cli_levels.moc"
