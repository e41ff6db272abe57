// The model check and CAD options of `stormcalc-cli detail` on the three-branch network of
// tests/data/network (saved as a 1.50 data file with its manhole names): the SWMM model run
// in the engine (continuity, one conduit per segment), an undersized variant whose flooding
// manhole the check names, the plan as DXF read back by ezdxf, and the message without an engine.
#include "common/TextFile.h"
#include "tests/common/CliRunner.h"
#include "tests/common/DxfReader.h"
#include "tests/common/TestPaths.h"
#include "tests/common/WorkbookReader.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Returns an empty string when STORM_SWMM_ENGINE is unset.
QString engine()
{
    return qEnvironmentVariable("STORM_SWMM_ENGINE");
}

// True only for a non-empty path that names an existing executable file. The empty check comes
// first because a QFileInfo of an empty path names no file.
bool haveEngine()
{
    const QFileInfo info(engine());
    return !engine().isEmpty() && info.isFile() && info.isExecutable();
}

// QSKIP returns from the current test function, so anything placed before this macro still runs
// without an engine.
#define NEED_ENGINE()                                                                                                 \
    if (!haveEngine())                                                                                                \
    QSKIP("no SWMM engine: STORM_SWMM_ENGINE does not name a program (`make test` builds runswmm when the tools "    \
          "folder lies beside the clone)")

// The rows of one section of an input file, comments and blank lines left out.
QStringList sectionRows(const QStringList &lines, const QString &section)
{
    // The header line itself is never kept. Any bracketed line switches sections, and it matches
    // only when it equals the section name after trimming. Lines before the first header are
    // outside every section. Example: "[JUNCTIONS]", ";;Name", "J1 1.0", "", "[CONDUITS]" gives
    // just "J1 1.0" for "[JUNCTIONS]".
    QStringList rows;
    bool inside = false;
    for (const QString &line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            inside = t == section;
            continue;
        }
        if (inside && !t.isEmpty() && !t.startsWith(QLatin1Char(';')))
            rows << t;
    }
    return rows;
}

// The tests treat an empty object from TestDxf::read as a failed read.
QJsonObject readWithEzdxf(const QString &path)
{
    return TestDxf::read(path);
}

// Each bool adds 0 or 1, so only entities matching both layer and type count. A missing "entities"
// array gives 0.
int countOf(const QJsonObject &dxf, const QString &layer, const QString &type)
{
    int n = 0;
    for (const QJsonValue &v : dxf.value(QStringLiteral("entities")).toArray()) {
        const QJsonObject e = v.toObject();
        n += e.value(QStringLiteral("layer")).toString() == layer && e.value(QStringLiteral("type")).toString() == type;
    }
    return n;
}

} // namespace

// initTestCase writes m_file and m_plainGrid, which every later slot reads. Qt Test runs it before
// the other slots.
class TestCliModel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void swmmKeepsTheGrid();
    void swmmRunsInTheEngine();
    void modelCheckNamesTheFloodingManhole();
    void modelCheckWithoutAnEngine();
    void planAsDxf();
    void profileAsDxfAlongAPath();

private:
    // Holds every file written by the tests; QTemporaryDir removes them when the object is
    // destroyed.
    QTemporaryDir m_dir;
    QString m_file;      // the network as a 1.50 data file
    // The reference stdout: --swmm and --plan must leave it byte for byte unchanged, and
    // --model-check must append its lines after it.
    QString m_plainGrid; // `detail FILE` without the new options
};

void TestCliModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("network150.txt"));
    // The network is recalculated with --initial, given manhole names by five colon-separated
    // pairs, and saved. Later runs read that saved file instead of the original test data.
    const CliResult saved = runCli({QStringLiteral("detail"), TestPaths::testData(QStringLiteral("network/network.txt")),
                                    QStringLiteral("--initial"), QStringLiteral("--names"),
                                    QStringLiteral("Y2:Y3,Y1:Y2,Y5:Y2,Y3:Y4,Y6:Y3"), QStringLiteral("--save"), m_file});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    const CliResult plain = runCli({QStringLiteral("detail"), m_file});
    QVERIFY2(plain.exitCode == 0, qPrintable(plain.err));
    // The saved file must compute by flow summation.
    QVERIFY(plain.out.contains(QStringLiteral("计算方法：流量叠加")));
    m_plainGrid = plain.out;
}

void TestCliModel::swmmKeepsTheGrid()
{
    const QString inp = m_dir.filePath(QStringLiteral("grid.inp"));
    // Writing the SWMM input alone changes nothing on stdout.
    const CliResult r = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--swmm"), inp});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, m_plainGrid);
    QVERIFY(QFileInfo(inp).isFile());
}

void TestCliModel::swmmRunsInTheEngine()
{
    const QString inp = m_dir.filePath(QStringLiteral("net.inp"));
    // The storm options give a 120 min rain in 5 min steps with its peak at 0.4. The file's
    // structure is checked before NEED_ENGINE, so that part runs even without an engine.
    const CliResult r = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--swmm"), inp,
                                QStringLiteral("--storm-duration"), QStringLiteral("120"), QStringLiteral("--storm-step"),
                                QStringLiteral("5"), QStringLiteral("--storm-peak"), QStringLiteral("0.4")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = TextFile::read(inp).lines;
    // One conduit per segment, and the five manholes plus the outfall.
    const QStringList conduits = sectionRows(lines, QStringLiteral("[CONDUITS]"));
    // Five conduits, and six nodes of which exactly one is an outfall, so five are junctions.
    QCOMPARE(conduits.size(), 5);
    QCOMPARE(sectionRows(lines, QStringLiteral("[JUNCTIONS]")).size() + sectionRows(lines, QStringLiteral("[OUTFALLS]")).size(),
             6);
    QCOMPARE(sectionRows(lines, QStringLiteral("[OUTFALLS]")).size(), 1);
    // 120 min in 24 blocks of 5 min, and the zero that closes the rain.
    QCOMPARE(sectionRows(lines, QStringLiteral("[TIMESERIES]")).size(), 25);

    // Everything below needs the engine.
    NEED_ENGINE();
    const QString rpt = m_dir.filePath(QStringLiteral("net.rpt"));
    QProcess run;
    // The engine takes the input, report and binary output paths as positional arguments; it is
    // allowed two minutes.
    run.start(engine(), {inp, rpt, m_dir.filePath(QStringLiteral("net.out"))});
    QVERIFY(run.waitForFinished(120000));
    QCOMPARE(run.exitCode(), 0);
    QFile report(rpt);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(report.readAll());
    QVERIFY2(!text.contains(QStringLiteral("ERROR")), qPrintable(text.left(2000)));
    // Runoff and flow routing continuity within ±1 %.
    static const QRegularExpression continuity(QStringLiteral("Continuity Error \\(%\\) \\.+\\s+(-?[0-9.]+)"));
    // Exactly two continuity lines are expected, runoff and flow routing. Each captured value,
    // e.g. "-0.123" from "Continuity Error (%) ..... -0.123", must lie within ±1.
    int found = 0;
    for (auto it = continuity.globalMatch(text); it.hasNext();) {
        const double error = it.next().captured(1).toDouble();
        QVERIFY2(std::abs(error) <= 1.0, qPrintable(QString::number(error)));
        ++found;
    }
    QCOMPARE(found, 2);
    // Every conduit carried flow.
    for (int k = 1; k <= 5; ++k)
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\n\\s+C%1\\s+CONDUIT\\s+[0-9.]+").arg(k))),
                 qPrintable(QStringLiteral("C%1").arg(k)));
}

void TestCliModel::modelCheckNamesTheFloodingManhole()
{
    // Every part of this test runs the model check, so it is skipped as a whole without an engine.
    NEED_ENGINE();
    // The designed network: the check runs and prints its lines after the grid.
    const CliResult good = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--model-check")});
    QVERIFY2(good.exitCode == 0, qPrintable(good.err));
    QVERIFY(good.out.startsWith(m_plainGrid));
    // The text after the unchanged grid is split into non-empty lines, each of which must carry
    // the model-check tag.
    const QStringList goodLines = good.out.mid(m_plainGrid.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!goodLines.isEmpty());
    for (const QString &line : goodLines)
        QVERIFY2(line.startsWith(QStringLiteral("[模型校核] ")), qPrintable(line));
    QVERIFY2(!good.out.contains(QStringLiteral("井Y3溢流")), qPrintable(goodLines.join(QLatin1Char('\n'))));

    // The last segment Y3-Y4 (d800 by the hand calculation) laid as d300: Y3 floods.
    const TextFile::Content content = TextFile::read(m_file);
    QStringList lines = content.lines;
    int changed = 0;
    // The line starting with "4=" holds this segment. Field 17 must read "d" before fields 18 and
    // 19 are set to 300, so a changed field layout fails here instead of editing the wrong values.
    for (QString &line : lines) {
        if (!line.startsWith(QStringLiteral("4=")))
            continue;
        QStringList fields = line.mid(2).split(QLatin1Char('|'));
        QCOMPARE(fields.value(17), QStringLiteral("d"));
        fields[18] = QStringLiteral("300");
        fields[19] = QStringLiteral("300");
        line = QStringLiteral("4=") + fields.join(QLatin1Char('|'));
        ++changed;
    }
    // Exactly one line may match, or the undersized file would differ in more than that segment.
    QCOMPARE(changed, 1);
    const QString undersized = m_dir.filePath(QStringLiteral("undersized.txt"));
    // Written back in the encoding it was read in, so the CLI reads the rest of the file
    // unchanged.
    TextFile::write(undersized, lines, content.encoding);
    const CliResult bad = runCli({QStringLiteral("detail"), undersized, QStringLiteral("--model-check")});
    QVERIFY2(bad.exitCode == 0, qPrintable(bad.err));
    QVERIFY2(bad.out.contains(QStringLiteral("[模型校核] 井Y3溢流")), qPrintable(bad.out));

    // With --export the workbook's reviewer's sheet carries the check: the flooding in the
    // row of Y3-Y4, the segment leaving Y3, and the continuity lines under the table.
    const QString book = m_dir.filePath(QStringLiteral("undersized.xlsx"));
    // Adding --export must leave stdout identical to the run without it.
    const CliResult exported =
        runCli({QStringLiteral("detail"), undersized, QStringLiteral("--model-check"), QStringLiteral("--export"), book});
    QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
    QCOMPARE(exported.out, bad.out);
    const QJsonArray rows = TestWorkbook::sheetRows(book, QStringLiteral("计算说明"));
    QString y3y4;
    QStringList firstColumn;
    // Column 9 of the Y3-Y4 row holds the check's lines for that segment, one per line of the
    // cell. Column 0 collects every first-column cell for the continuity lines.
    for (const QJsonValue &v : rows) {
        const QJsonArray row = v.toArray();
        firstColumn << row.at(0).toString();
        if (row.at(0).toString() == QStringLiteral("Y3-Y4"))
            y3y4 = row.at(9).toString();
    }
    // The flooding line runs from its tag to the next newline and must equal one whole line of the
    // cell.
    const QString flooding = bad.out.mid(bad.out.indexOf(QStringLiteral("[模型校核] 井Y3溢流"))).section(QLatin1Char('\n'), 0, 0);
    QVERIFY2(y3y4.split(QLatin1Char('\n')).contains(flooding), qPrintable(y3y4));
    for (const QString &line : bad.out.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("连续性误差")))
            QVERIFY2(firstColumn.contains(line), qPrintable(line));
}

// The third argument overrides the environment: the variable is emptied and PATH points nowhere,
// so no engine can be found. The error must then name all four ways of giving one.
void TestCliModel::modelCheckWithoutAnEngine()
{
    const CliResult r = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--model-check")}, {},
                               {QStringLiteral("STORM_SWMM_ENGINE="), QStringLiteral("PATH=/nonexistent")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith(QStringLiteral("没有找到SWMM计算程序")), qPrintable(r.err));
    for (const QString &how : {QStringLiteral("--engine"), QStringLiteral("STORM_SWMM_ENGINE"), QStringLiteral("runswmm"),
                               QStringLiteral("PATH")})
        QVERIFY2(r.err.contains(how), qPrintable(how));
}

// A non-ASCII file name is used for the DXF. Writing the plan leaves stdout unchanged; the drawing
// must pass the audit, contain the three layers, and hold 5 pipe lines and 6 manhole circles.
void TestCliModel::planAsDxf()
{
    const QString out = m_dir.filePath(QStringLiteral("平面.dxf"));
    const CliResult r = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--plan"), out});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out, m_plainGrid);
    const QJsonObject dxf = readWithEzdxf(out);
    QVERIFY(!dxf.isEmpty());
    QCOMPARE(dxf.value(QStringLiteral("auditErrors")).toArray(), QJsonArray());
    const QJsonObject layers = dxf.value(QStringLiteral("layers")).toObject();
    for (const QString &name : {QStringLiteral("管道"), QStringLiteral("检查井"), QStringLiteral("标注")})
        QVERIFY2(layers.contains(name), qPrintable(name));
    QCOMPARE(countOf(dxf, QStringLiteral("管道"), QStringLiteral("LINE")), 5);   // one line per segment
    QCOMPARE(countOf(dxf, QStringLiteral("检查井"), QStringLiteral("CIRCLE")), 6); // Y1 … Y6
    // Only TEXT entities are collected, by their decoded strings, to find the manhole and size
    // labels.
    QStringList texts;
    for (const QJsonValue &v : dxf.value(QStringLiteral("entities")).toArray())
        if (v.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("TEXT"))
            texts << v.toObject().value(QStringLiteral("decoded")).toString();
    for (const QString &name : {QStringLiteral("Y1"), QStringLiteral("Y4"), QStringLiteral("Y6")})
        QVERIFY2(texts.contains(name), qPrintable(texts.join(QLatin1Char(','))));
    // The last segment is d800 by the hand calculation (expected.json).
    QVERIFY2(texts.filter(QStringLiteral("d800 ")).size() == 1, qPrintable(texts.join(QLatin1Char(','))));

    // The plan as SVG and PDF by the extension; another extension is refused.
    const QString svg = m_dir.filePath(QStringLiteral("plan.svg"));
    // The output format follows the extension: .svg gives SVG text, and an extension with no known
    // format exits 1.
    QCOMPARE(runCli({QStringLiteral("detail"), m_file, QStringLiteral("--plan"), svg}).exitCode, 0);
    QVERIFY(TextFile::read(svg).lines.join(QLatin1Char('\n')).contains(QStringLiteral("<svg")));
    const CliResult odd = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--plan"), m_dir.filePath(QStringLiteral("plan.png"))});
    QCOMPARE(odd.exitCode, 1);
}

// A longitudinal profile drawn from Y5 follows the path downstream. The levels file and the
// --ground list give every manhole a ground level, including Y1 and Y6 off the path.
void TestCliModel::profileAsDxfAlongAPath()
{
    const QString out = m_dir.filePath(QStringLiteral("y5.dxf"));
    const CliResult r = runCli({QStringLiteral("detail"), m_file, QStringLiteral("--levels"),
                                TestPaths::testData(QStringLiteral("network/levels.txt")), QStringLiteral("--ground"),
                                QStringLiteral("Y1=10.0,Y2=9.9,Y3=9.8,Y4=9.6,Y5=10.1,Y6=10.0"), QStringLiteral("--profile"), out,
                                QStringLiteral("--from"), QStringLiteral("Y5")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QJsonObject dxf = readWithEzdxf(out);
    QVERIFY(!dxf.isEmpty());
    QStringList texts;
    for (const QJsonValue &v : dxf.value(QStringLiteral("entities")).toArray())
        if (v.toObject().value(QStringLiteral("type")).toString() == QStringLiteral("TEXT"))
            texts << v.toObject().value(QStringLiteral("decoded")).toString();
    // Y5 → Y2 → Y3 → Y4: the stations of the path, none of the other branches.
    for (const QString &name : {QStringLiteral("Y5"), QStringLiteral("Y2"), QStringLiteral("Y3"), QStringLiteral("Y4")})
        QVERIFY2(texts.contains(name), qPrintable(name + QLatin1Char(':') + texts.join(QLatin1Char(','))));
    // Manholes on the other branches must not be labelled.
    QVERIFY(!texts.contains(QStringLiteral("Y1")));
    QVERIFY(!texts.contains(QStringLiteral("Y6")));
}

// No GUI application object is created, so the tests need no display.
QTEST_GUILESS_MAIN(TestCliModel)
#include "tst_cli_model.moc"
