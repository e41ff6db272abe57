// The command-line detailed calculation over the built-in catalogue: data files of every
// version, the formulas of the file's place, recalculation and initial calculation, the
// printed grid and totals, the workbook export and the saved file.
#include "common/ZipArchive.h"
#include "common/Numbers.h"
#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

const QString header130 = QStringLiteral("室外详细计算文件，版本号1.30，www.example.invalid");

// A segment text of 28 fields in file order (the 1.20 layout takes the first 24).
struct Seg {
    QString length, area, psi, period = QStringLiteral("3"), material, slope;
    QString extra = QStringLiteral("0"), roughness = QStringLiteral("0"), width = QStringLiteral("0");
    QString depth = QStringLiteral("0"), side = QStringLiteral("0"), prefix = QString(), nominal = QStringLiteral("0");
    QString inner = QStringLiteral("0"), branchArea = QStringLiteral("0"), branchPsi = QStringLiteral("0");
    QString branchFlow = QStringLiteral("0");

    // Each field sits at a fixed slot of the 28: length 0, area 1, period 3, psi 7, extra 10,
    // material 12, roughness 13 to side 16, prefix 17, nominal 18, inner 19, slope 20, branch
    // area, coefficient and flow 24 to 26. Every other slot is "0". mid() keeps the leading
    // `fields` slots, so text(24) drops the three branch fields and the last slot.
    QString text(int fields) const
    {
        const QStringList all = {length, area, "0", period, "0", "0", "0", psi, "0", "0", extra, "0", material,
                                 roughness, width, depth, side, prefix, nominal, inner, slope, "0", "0", "0",
                                 branchArea, branchPsi, branchFlow, "0"};
        return all.mid(0, fields).join(QLatin1Char('|'));
    }
};

// Two pipes (the second with a branch and an additional flow) and a rectangular ditch,
// all sized before: d800, d500 and a depth of 0.30 m.
QList<Seg> chain()
{
    // Brace initialisation fills the first six members in declaration order (length, area, psi,
    // period, material, slope), so this is 100 m, 0.5 ha, coefficient 0.6, period 3, slope 3.
    // Every later member keeps its default until it is set below.
    Seg a{"100", "0.5", "0.6", "3", "钢筋混凝土管", "3"};
    a.prefix = "d";
    a.nominal = a.inner = "800";
    Seg b{"80", "0.3", "0.6", "3", "钢筋混凝土管", "3"};
    b.extra = "2";
    b.prefix = "d";
    b.nominal = b.inner = "500";
    b.branchArea = "0.2";
    b.branchPsi = "0.5";
    b.branchFlow = "15";
    // The ditch has no prefix and nominal stays "0". Its size comes only from width 0.8 and depth
    // 0.3, and its roughness rides in slot 13.
    Seg c{"60", "0.2", "0.6", "3", "矩形明沟", "2"};
    c.roughness = "0.013";
    c.width = "0.8";
    c.depth = "0.3";
    return {a, b, c};
}

// Writes the keyed layout: the header with the version, the place and default keys, a segment
// count, then one "n=fields" line per segment numbered from 1. An empty province or city still
// writes its key with nothing after '='.
QStringList keyedFile(const QString &version, const QString &province, const QString &city, int fields,
                      const QList<Seg> &segs)
{
    QStringList lines = {QStringLiteral("室外详细计算文件，版本号%1，www.example.invalid").arg(version),
                         "省=" + province,
                         "市=" + city,
                         "重现期=3",
                         "地面集水时间t1=10",
                         "默认管道材质=钢筋混凝土管",
                         "按内径计算=0",
                         "默认坡度=3",
                         QStringLiteral("管段数=%1").arg(segs.size())};
    for (int j = 0; j < segs.size(); ++j)
        lines << QStringLiteral("%1=%2").arg(j + 1).arg(segs[j].text(fields));
    return lines;
}

// The column-wise layout of 1.10 (and of 1.00 without the additional-flow list): a plastic
// pipe shown by its inner diameter, and a rectangular ditch.
QStringList columnFile(bool withExtra)
{
    // Each entry is a row label followed by one comma-separated value per segment, so these files
    // hold two segments. Entry 10 is the additional-flow list (0.00, 3.00), the only list removed
    // for 1.00.
    QStringList lists = {
        "管段长度m,100.00,60.00",   "汇水面积ha,0.5000,0.2000",  "转输面积ha,0.0000,0.5000",
        "重现期Y,3.0,3.0",          "降雨历时min,10.00,12.00",   "管内时间min,2.00,1.00",
        "暴雨强度L/s.ha,1.000,1.000", "径流系数,0.600,0.600",     "平均径流系数,0.600,0.600",
        "单位流量(L/s)/ha,1.000,1.000", "附加流量L/s,0.00,3.00", "设计流量L/s,1.00,2.00",
        "管(沟)材质,PVC-U埋地排水管(SN4),矩形明沟 n=0.013", "管径|沟底宽(m),dn400,0.80",
        "内径mm|沟W×H(m),380.4,0.80×0.30", "坡度‰,3.00,2.00", "流速m/s,1.00,1.00",
        "排水能力L/s,1.00,1.00",    "管道坡降m,0.30,0.12"};
    if (!withExtra)
        lists.removeAt(10);
    // The version written depends only on withExtra: 1.10 with the additional-flow list, 1.00
    // without it.
    return QStringList{QStringLiteral("室外详细计算文件，版本号%1，www.example.invalid").arg(withExtra ? "1.10" : "1.00"),
                       "保存时间=2008/05/01"}
           + lists;
}

// Lines are joined with CRLF, a final CRLF is added, and the text is encoded as GBK. A failed open
// records the test failure and returns from this helper only, so the caller keeps running.
void writeGbk(const QString &path, const QStringList &lines)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QStringEncoder gbk("GBK");
    file.write(gbk.encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

// The printed grid: one list of 24 cells per line, then the two totals lines.
struct Printed {
    // rows[0] is the header line; data rows start at index 1.
    QList<QStringList> rows;
    QStringList length, area;
};

// Splits stdout on '\n' and drops the empty tail left by a final newline. The last line becomes
// the area totals and the one before it the length totals; all remaining lines are grid rows.
// Example: "H\nR1\nL\nA\n" gives area A, length L, rows [H, R1]. With fewer than two lines, no
// totals are taken and every line is a row. Output with anything after the totals would be
// misread, so findings output is parsed only without --findings.
Printed parse(const QString &out)
{
    Printed p;
    QStringList lines = out.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.size() >= 2) {
        p.area = lines.takeLast().split(QLatin1Char('\t'));
        p.length = lines.takeLast().split(QLatin1Char('\t'));
    }
    for (const QString &line : std::as_const(lines))
        p.rows << line.split(QLatin1Char('\t'));
    return p;
}

// The chain with something to find in each segment: a d300 concrete pipe at 2.98‰ (0.3 m,
// n = 0.013), an open rectangular ditch 1.0 m wide running 0.4 m deep at 0.3‰ (n = 0.020),
// a d400 concrete pipe at 4‰ under everything drained above it.
QString findingsFixture()
{
    return TestPaths::testData(QStringLiteral("detail/findings.txt"));
}

// Manning's velocity, written out here: v = R^(2/3) · J^(1/2) / n.
double manning(double area, double perimeter, double slopePerMille, double n)
{
    // Slope is given per mille, hence the division by 1000. Example for the ditch: area 1.0·0.4 =
    // 0.4, wetted perimeter 1.0 + 2·0.4 = 1.8, R ≈ 0.2222, R^(2/3) ≈ 0.3669, √0.0003 ≈ 0.01732, so
    // v ≈ 0.3669·0.01732/0.02 ≈ 0.318 m/s.
    return std::pow(area / perimeter, 2.0 / 3.0) * std::sqrt(slopePerMille / 1000.0) / n;
}

QString fixed(int decimals, double v)
{
    // Rounds half up on the scaled value before formatting. fixed(2, 0.3177) gives floor(31.77 +
    // 0.5) = 32, printed "0.32".
    return QString::number(std::floor(v * std::pow(10, decimals) + 0.5) / std::pow(10, decimals), 'f', decimals);
}

// The three findings of the fixture as printed, by hand, given the design flow the grid
// prints for the last segment.
QStringList fixtureFindings(const QString &lastFlowText)
{
    // The ditch velocity, about 0.32 m/s once printed, which is below the 0.4 m/s in the second
    // finding.
    const double v2 = manning(1.0 * 0.4, 1.0 + 2 * 0.4, 0.3, 0.02);
    // The d400 pipe running full: area π·0.04 ≈ 0.1257 m² and perimeter π·0.4, so R = 0.1, v ≈
    // 0.2154·0.06325/0.013 ≈ 1.048 m/s. Multiplying by the area and 1000 gives about 131.7 L/s.
    const double capacity3 = manning(M_PI * 0.04, M_PI * 0.4, 4, 0.013) * M_PI * 0.04 * 1000;
    const double flow = lastFlowText.toDouble();
    // The shortfall subtracts the rounded printed capacity, so it agrees with the two numbers
    // shown in the finding. The percentage is taken against the design flow.
    const double shortfall = flow - fixed(2, capacity3).toDouble();
    return {QStringLiteral("× 管段1-2坡度 2.98‰ 小于最小管径雨水管（非塑料管）的最小设计坡度 3‰（GB 50014-2021）"),
            QStringLiteral("× 管段2-3流速 %1m/s 小于明渠的最小设计流速 0.4m/s（GB 50014-2021）").arg(fixed(2, v2)),
            QStringLiteral("× 管段3-4排水能力 %1L/s 小于设计流量 %2L/s，不足 %3L/s（%4%）"
                           "（雨水管道按满流计算，排水能力应不小于设计流量）（GB 50014-2021）")
                .arg(fixed(2, capacity3), lastFlowText, fixed(2, shortfall), fixed(1, shortfall / flow * 100))};
}

// Every sheet of a workbook as openpyxl reads it: {name: [[cell values of a row], …]}.
QJsonObject sheetsWithOpenpyxl(const QString &path)
{
    // The script prints the sheet names under 'names' and, for each sheet, its rows of cell
    // values. Numbers become floats, while strings stay and empty cells become JSON null.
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
    // Debian's openpyxl belongs to the system's python.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(reader), path});
    // A timeout after 60 s or a non-zero exit yields an empty object, which the caller checks with
    // isEmpty().
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("openpyxl could not read the workbook: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace

class TestCliDetail : public QObject {
    Q_OBJECT
private slots:
    void init();
    void versions_data();
    void versions();
    void placeChoosesFormulas();
    void recalculationKeepsSections();
    void stopPrintsTheRowsAbove();
    void emptyTable();
    void exportAndSave();
    void refusals_data();
    void refusals();
    void placeOfFilesWithoutOne_data();
    void placeOfFilesWithoutOne();
    void placeOptions_data();
    void placeOptions();
    void segmentsThatCannotBeComputed_data();
    void segmentsThatCannotBeComputed();
    void findingsAfterTheTotals();
    void reviewerSheetOfTheFixture();

private:
    // Replaced in init(), so each test function starts with a fresh empty directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The intensity of a place for P = 3 and t = 10 with 3 decimals, as the grid shows it.
    QString intensity(const QString &province, const QString &city) const;
    QString path(const QString &name) const { return m_dir->filePath(name); }
    CliResult run(const QStringList &args) const
    {
        // The temporary directory serves as the working directory and as the value of
        // STORMCALC_PROGRAM_DIR for every invocation.
        return runCli(args, m_dir->path(), {QStringLiteral("STORMCALC_PROGRAM_DIR=") + m_dir->path()});
    }
};

void TestCliDetail::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCliDetail::versions_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("header2");  // own-area header: tells whether a branch is shown
    QTest::addColumn<QStringList>("row1");  // expected cells (column=text) of data row 1
    QTest::addColumn<QStringList>("last");  // ... and of the last data row

    // Row-one cells for 1.30: column 18 shows prefix and nominal ("d800"), 19 the inner diameter,
    // 20 the slope. For the ditch, column 17 joins material and roughness, 18 is the width and 19
    // is width × depth.
    QTest::newRow("1.30") << keyedFile("1.30", "上海", "上海", 28, chain()) << 3 << "本段面积ha"
                          << QStringList{"0=1-2", "4=10.00", "18=d800", "19=800", "20=3.00"}
                          << QStringList{"0=3-4", "17=矩形明沟 n=0.013", "18=0.80", "19=0.80×0.30", "20=2.00"};
    // 1.20: no branch fields, so the branch of segment 2 is gone.
    QTest::newRow("1.20") << keyedFile("1.20", "上海", "上海", 24, chain()) << 3 << "汇水面积ha"
                          << QStringList{"0=1-2", "6=", "18=d800"} << QStringList{"0=3-4", "19=0.80×0.30"};
    // 1.10: the inner-diameter option comes on, the ditch is split into its fields.
    QTest::newRow("1.10") << columnFile(true) << 2 << "汇水面积ha"
                          << QStringList{"0=1-2", "17=PVC-U埋地排水管(SN4)", "18=dn400", "19=380.4", "15=0.00"}
                          << QStringList{"0=2-3", "15=3.00", "17=矩形明沟 n=0.013", "19=0.80×0.30"};
    // The 1.00 file has no additional-flow list, so column 15 is 0.00 in both rows. In 1.10 it is
    // the listed 3.00 on the second row.
    QTest::newRow("1.00") << columnFile(false) << 2 << "汇水面积ha"
                          << QStringList{"0=1-2", "18=dn400", "19=380.4", "15=0.00"}
                          << QStringList{"0=2-3", "15=0.00", "19=0.80×0.30"};
}

void TestCliDetail::versions()
{
    QFETCH(QStringList, lines);
    QFETCH(int, rows);
    QFETCH(QString, header2);
    QFETCH(QStringList, row1);
    QFETCH(QStringList, last);
    writeGbk(path("data.txt"), lines);
    const CliResult r = run({"detail", path("data.txt")});
    QCOMPARE(r.exitCode, 0);
    const Printed p = parse(r.out);
    // One more than the data rows, for the header line.
    QCOMPARE(p.rows.size(), rows + 1);
    for (const QStringList &row : p.rows)
        QCOMPARE(row.size(), 24); // hidden columns included
    QCOMPARE(p.rows[0][0], QStringLiteral("管段编号"));
    QCOMPARE(p.rows[0][2], header2);
    QCOMPARE(p.rows[0][18], QStringLiteral("管径|沟底宽(m)"));
    // Each expected entry is "column=text". section(…, 1) keeps everything after the first '=', so
    // texts such as "矩形明沟 n=0.013" stay whole. value() yields an empty string for a missing
    // column.
    auto check = [](const QStringList &row, const QStringList &expected) {
        for (const QString &e : expected) {
            const int column = e.section(QLatin1Char('='), 0, 0).toInt();
            QCOMPARE(row.value(column), e.section(QLatin1Char('='), 1));
        }
    };
    check(p.rows[1], row1);
    check(p.rows.last(), last);
    // Every row was recalculated: it has an intensity, a design flow and a velocity.
    for (int i = 1; i < p.rows.size(); ++i) {
        QVERIFY2(!p.rows[i][12].isEmpty() && !p.rows[i][16].isEmpty() && !p.rows[i][21].isEmpty(),
                 qPrintable(p.rows[i].join(' ')));
    }
    // Each totals line is label, value, unit in three tab-separated cells.
    QCOMPARE(p.length.value(0), QStringLiteral("管(沟)总长(不含支管)："));
    QCOMPARE(p.length.value(2), QStringLiteral("m"));
    QCOMPARE(p.area.value(0), QStringLiteral("总汇水面积："));
    QCOMPARE(p.area.value(2), QStringLiteral("ha"));
}

void TestCliDetail::placeChoosesFormulas()
{
    // The first segment's intensity is the city's for P = 3 and t = t1 = 10.
    const struct {
        QString province, city;
    } places[] = {{"上海", "上海"}, {"广东", "广州(中心城区)"}};
    QStringList seen;
    for (const auto &place : places) {
        // The intensity command prints a "q=…" line; the multiline anchors pick that line out of
        // the output. Its value, formatted to 3 decimals, is what the grid must show.
        const CliResult q = run({"intensity", place.province, place.city, "-P", "3", "-t", "10"});
        QCOMPARE(q.exitCode, 0);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^q=(\\S+)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(q.out);
        QVERIFY(m.hasMatch());
        const QString expected = Numbers::formatDecimals(3, m.captured(1).toDouble());

        writeGbk(path("place.txt"), keyedFile("1.30", place.province, place.city, 28, chain()));
        const CliResult r = run({"detail", path("place.txt")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(parse(r.out).rows[1][12], expected);
        seen << expected;
    }
    // The two places must give different intensities, or the check could not tell whose formula
    // was used.
    QVERIFY(seen[0] != seen[1]);
    // For 上海 that is 1600(1+0.846 lg P)/(t+7)^0.656.
    const double q = 1600 * (1 + 0.846 * std::log10(3.0)) / std::pow(17.0, 0.656);
    QCOMPARE(seen[0], Numbers::formatDecimals(3, q));
}

void TestCliDetail::recalculationKeepsSections()
{
    writeGbk(path("data.txt"), keyedFile("1.30", "上海", "上海", 28, chain()));
    const Printed recalc = parse(run({"detail", path("data.txt")}).out);
    // Running without a variant flag must match --recalc exactly, row for row.
    const Printed explicitRecalc = parse(run({"detail", path("data.txt"), "--recalc"}).out);
    const Printed initial = parse(run({"detail", path("data.txt"), "--initial"}).out);
    QCOMPARE(explicitRecalc.rows, recalc.rows);
    // The recalculation keeps the stored d800 and 0.30 m; the initial calculation chooses.
    QCOMPARE(recalc.rows[1][18], QStringLiteral("d800"));
    QCOMPARE(recalc.rows[3][19], QStringLiteral("0.80×0.30"));
    QCOMPARE(initial.rows[1][18], QStringLiteral("d400"));
    QVERIFY(initial.rows[3][19] != recalc.rows[3][19]);
    // The branch flow of 15 L/s and the additional 2 L/s are in the second design flow.
    const double q1 = recalc.rows[1][16].toDouble();
    // The second segment's own flow is its intensity × coefficient 0.6 × area 0.3 ha. The 0.02
    // tolerance absorbs rounding of the printed values.
    const double own2 = recalc.rows[2][12].toDouble() * 0.6 * 0.3;
    QVERIFY(std::fabs(recalc.rows[2][16].toDouble() - (q1 + own2 + 15 + 2)) < 0.02);
    // 100 + 80 + 60 m; the branch adds no length.
    QCOMPARE(recalc.length.value(1), QStringLiteral("240.00"));
    // 0.5 + 0.3 + 0.2 ha of the segments plus the branch's 0.2 ha.
    QCOMPARE(recalc.area.value(1), QStringLiteral("1.2000"));
}

void TestCliDetail::stopPrintsTheRowsAbove()
{
    // The third pipe was never sized: the recalculation stops there.
    QList<Seg> segs = chain();
    // A plain concrete pipe with nominal "0", so the recalculation has no stored size to keep.
    segs[2] = Seg{"60", "0.2", "0.6", "3", "钢筋混凝土管", "3"};
    writeGbk(path("data.txt"), keyedFile("1.30", "上海", "上海", 28, segs));
    const CliResult r = run({"detail", path("data.txt"), "--save", path("never.txt")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err.trimmed(), QStringLiteral("管段\"3-4\"流量超出了所选管材的管径上限，\n请增加坡度或者更换管材！"));
    const Printed p = parse(r.out);
    // Header plus all three segments are still printed, even though the run failed.
    QCOMPARE(p.rows.size(), 4);
    QVERIFY(!p.rows[2][21].isEmpty());   // above: computed
    QVERIFY(p.rows[3][21].isEmpty());    // the failing one keeps its empty section
    QVERIFY(!p.rows[3][16].isEmpty());   // ... but has its design flow
    // A failed calculation writes no --save file.
    QVERIFY(!QFile::exists(path("never.txt")));
}

void TestCliDetail::emptyTable()
{
    writeGbk(path("empty.txt"), keyedFile("1.30", "上海", "上海", 28, {}));
    const CliResult r = run({"detail", path("empty.txt")});
    QCOMPARE(r.exitCode, 0);
    const Printed p = parse(r.out);
    // The header and the one blank row of an empty grid, numbered by the redisplay after
    // loading; the totals keep their texts.
    QCOMPARE(p.rows.size(), 2);
    // 24 empty cells; only the numbering cell is filled.
    QStringList blank(24, QString());
    blank[0] = QStringLiteral("1-2");
    QCOMPARE(p.rows[1], blank);
    QCOMPARE(p.length.value(1), QStringLiteral("0.00"));
    QCOMPARE(p.area.value(1), QStringLiteral("0.0000"));
}

void TestCliDetail::exportAndSave()
{
    writeGbk(path("data.txt"), keyedFile("1.20", "上海", "上海", 24, chain()));
    // The export is named without an extension and the save as "saved.dat"; the checks below open
    // book.xlsx and saved.txt, so those are the names the run must produce.
    const CliResult r = run({"detail", path("data.txt"), "--export", path("book"), "--save", path("saved.dat")});
    QCOMPARE(r.exitCode, 0);

    // The workbook: three segment rows, 31 + 3 × 3 shared strings, A14 = 1-2.
    QFile book(path("book.xlsx"));
    QVERIFY(book.open(QIODevice::ReadOnly));
    QString strings, sheet;
    for (const ZipArchive::Entry &e : ZipArchive::unpack(book.readAll())) {
        if (e.name == QLatin1String("xl/sharedStrings.xml"))
            strings = QString::fromUtf8(e.data);
        if (e.name == QLatin1String("xl/worksheets/sheet1.xml"))
            sheet = QString::fromUtf8(e.data);
        // No archive entry may have "Row_" in its name.
        QVERIFY(!e.name.contains(QLatin1String("Row_")));
    }
    QVERIFY(strings.contains(QLatin1String("count=\"40\"")));
    QVERIFY(strings.contains(QStringLiteral("上海-上海")));
    // The three segment rows occupy A14 to A16, and nothing follows at A17.
    QVERIFY(sheet.contains(QLatin1String("r=\"A14\"")) && sheet.contains(QLatin1String("r=\"A16\"")));
    QVERIFY(!sheet.contains(QLatin1String("r=\"A17\"")));

    // The saved file is a 1.30 file that loads to the same grid.
    QFile saved(path("saved.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(bytes);
    QVERIFY(text.startsWith(QStringLiteral("室外详细计算文件，版本号1.30，")));
    QVERIFY(text.contains(QStringLiteral("\r\n省=上海\r\n市=上海\r\n")));
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    const CliResult again = run({"detail", path("saved.txt")});
    QCOMPARE(again.exitCode, 0);
    // Reloading the saved 1.30 file must print the same grid as the 1.20 input, with the
    // branch-less segments unchanged.
    QCOMPARE(parse(again.out).rows, parse(r.out).rows);
}

void TestCliDetail::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("no file") << QStringList{"detail", "missing.txt"} << "文件不存在";
    QTest::newRow("not a data file") << QStringList{"detail", "foreign.txt"} << "该文件不是室外详细计算数据文件！！";
    // Only "--initial" has to appear in the message for conflicting variants.
    QTest::newRow("both variants") << QStringList{"detail", "data.txt", "--initial", "--recalc"} << "--initial";
    QTest::newRow("no file named") << QStringList{"detail"} << "用法：detail 文件";
    // The empty expected text matches any message, so this row only requires a non-empty error,
    // exit code 1 and no stdout.
    QTest::newRow("damaged segment") << QStringList{"detail", "damaged.txt"} << "";
}

void TestCliDetail::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    // A file whose first line is a different header, used for the not-a-data-file refusal.
    writeGbk(path("foreign.txt"), {"暴雨强度公式文件", "省=上海"});
    writeGbk(path("data.txt"), keyedFile("1.30", "上海", "上海", 28, chain()));
    QStringList damaged = keyedFile("1.30", "上海", "上海", 28, chain());
    // Index 10 is the second segment line: header, eight key lines, then "1=…". It is replaced by
    // three fields with a non-numeric area.
    damaged[10] = "2=80|x|0";
    writeGbk(path("damaged.txt"), damaged);
    const CliResult r = run(args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(!r.err.trimmed().isEmpty() && r.err.contains(error), qPrintable(r.err));
}

QString TestCliDetail::intensity(const QString &province, const QString &city) const
{
    const CliResult q = run({"intensity", province, city, "-P", "3", "-t", "10"});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^q=(\\S+)$"), QRegularExpression::MultilineOption).match(q.out);
    // Without a q line the result is empty, and the grid comparison then fails unless that cell is
    // empty too.
    return m.hasMatch() ? Numbers::formatDecimals(3, m.captured(1).toDouble()) : QString();
}

void TestCliDetail::placeOfFilesWithoutOne_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("notice"); // %1-%2: the place taken
    QTest::addColumn<QString>("stored"); // the province the file keeps (empty: none usable)
    QTest::newRow("1.10") << columnFile(true)
                          << "数据文件中没有保存省/直辖市和市/地，按%1-%2的公式计算（可用 --province、--city 指定）"
                          << QString();
    QTest::newRow("1.00") << columnFile(false)
                          << "数据文件中没有保存省/直辖市和市/地，按%1-%2的公式计算（可用 --province、--city 指定）"
                          << QString();
    QTest::newRow("1.30 without a place") << keyedFile("1.30", "", "", 28, chain())
                                          << "数据文件中没有保存省/直辖市和市/地，按%1-%2的公式计算（可用 --province、--city 指定）"
                                          << QString();
    QTest::newRow("1.30 without a city") << keyedFile("1.30", "重庆", "", 28, chain())
                                         << "数据文件中没有保存市/地，按%1-%2的公式计算（可用 --city 指定）"
                                         << QStringLiteral("重庆");
    // The unknown province falls back to the catalogue's first province, and its first city is
    // used in place of the file's 南京.
    QTest::newRow("1.30 with a province the catalogue lacks")
        << keyedFile("1.30", "火星", "南京", 28, chain())
        << "没有这个省/直辖市：火星，改用%1\n按%1-%2的公式计算（可用 --province、--city 指定）"
        << QString();
}

void TestCliDetail::placeOfFilesWithoutOne()
{
    // Files of versions 1.10 and 1.00 store no place: the catalogue's first province and
    // its first city compute them, and standard error says which.
    QFETCH(QStringList, lines);
    QFETCH(QString, notice);
    QFETCH(QString, stored);
    // With no usable stored province, the first line of the provinces listing is the expected
    // fallback. The city is always the first line of that province's city listing.
    const QString province = stored.isEmpty() ? run({"provinces"}).out.section(QLatin1Char('\n'), 0, 0) : stored;
    const QString city = run({"cities", province}).out.section(QLatin1Char('\n'), 0, 0);
    QVERIFY(!province.isEmpty() && !city.isEmpty());
    writeGbk(path("old.txt"), lines);
    const CliResult r = run({"detail", path("old.txt")});
    QCOMPARE(r.exitCode, 0);
    // Standard error must be exactly the notice, with the fallback place filled in.
    QCOMPARE(r.err.trimmed(), notice.arg(province, city));
    // Its formula gave the first segment's intensity (P = 3, t1 = 10 in these files).
    QCOMPARE(parse(r.out).rows.value(1).value(12), intensity(province, city));
}

void TestCliDetail::placeOptions_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("province"); // whose formula computes; empty: refused with `error`
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("error");
    QTest::newRow("1.10 with a place") << columnFile(true) << QStringList{"--province", "上海", "--city", "上海"}
                                       << "上海" << "上海" << "";
    QTest::newRow("1.00 with a place, inline") << columnFile(false)
                                               << QStringList{"--province=广东", "--city=广州(中心城区)"} << "广东"
                                               << "广州(中心城区)" << "";
    QTest::newRow("options over the file's place")
        << keyedFile("1.30", "上海", "上海", 28, chain()) << QStringList{"--province", "广东", "--city", "广州(中心城区)"}
        << "广东" << "广州(中心城区)" << "";
    // The file's province is kept and only the city comes from the option.
    QTest::newRow("a city of the file's province") << keyedFile("1.30", "广东", "", 28, chain())
                                                   << QStringList{"--city", "广州(中心城区)"} << "广东"
                                                   << "广州(中心城区)" << "";
    QTest::newRow("unknown province") << columnFile(true) << QStringList{"--province", "火星", "--city", "上海"} << ""
                                      << "" << "没有这个省/直辖市：火星；省/直辖市有：北京、重庆、广东、广西、海南、湖北、湖南、江苏、上海、浙江";
    // A --city outside the file's province is refused rather than combined with it.
    QTest::newRow("city of another province") << keyedFile("1.30", "上海", "上海", 28, chain())
                                              << QStringList{"--city", "广州(中心城区)"} << "" << ""
                                              << "上海没有这个市/地：广州(中心城区)；上海的城市有：上海";
    QTest::newRow("option without a value") << columnFile(true) << QStringList{"--province"} << "" << ""
                                            << "选项 --province 缺少数值";
    // 广州 is given per zone now (the zones differ by several per cent): a file saved for 广州,
    // or --city 广州, names no zone; none is taken for it.
    const QString zones = QStringLiteral("广东-广州的暴雨强度公式按分区给出，请用 --city 指定分区：广州(从化区)、广州(番禺区)、"
                                         "广州(花都区)、广州(黄埔区)、广州(增城区)、广州(中心城区)");
    QTest::newRow("a file of a city now given per zone") << keyedFile("1.30", "广东", "广州", 28, chain()) << QStringList{}
                                                         << "" << "" << zones;
    QTest::newRow("--city of a city now given per zone") << keyedFile("1.30", "上海", "上海", 28, chain())
                                                         << QStringList{"--province", "广东", "--city", "广州"} << ""
                                                         << "" << zones;
    QTest::newRow("the zone named for such a file") << keyedFile("1.30", "广东", "广州", 28, chain())
                                                    << QStringList{"--city", "广州(中心城区)"} << "广东"
                                                    << "广州(中心城区)" << "";
}

void TestCliDetail::placeOptions()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, options);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, error);
    writeGbk(path("data.txt"), lines);
    // --save is always passed, so a refusal can be checked to leave no saved file.
    const CliResult r = run(QStringList{"detail", path("data.txt"), "--save", path("saved.txt")} + options);
    if (province.isEmpty()) {
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.trimmed(), error);
        QVERIFY(!QFile::exists(path("saved.txt")));
        return;
    }
    QCOMPARE(r.exitCode, 0);
    // A place given or fully stored produces no notice on standard error.
    QCOMPARE(r.err, QString());
    QCOMPARE(parse(r.out).rows.value(1).value(12), intensity(province, city));
    // The saved file names the place it was computed with.
    QFile saved(path("saved.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QStringDecoder("GBK").decode(saved.readAll());
    // The saved file names the place actually used, options included, not the one read from the
    // file.
    QVERIFY2(text.contains(QStringLiteral("\r\n省=%1\r\n市=%2\r\n").arg(province, city)), qPrintable(text));
}

void TestCliDetail::segmentsThatCannotBeComputed_data()
{
    QTest::addColumn<int>("segment"); // 0-based, in chain()
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("rowsAbove"); // rows printed with their new results
    // The workbook export lets each row check that a failing run writes no workbook.
    const QStringList recalc{"--export", "book.xlsx"};
    QTest::newRow("ditch without roughness") << 2 << "roughness" << "0" << recalc
                                             << "管段\"3-4\"数据有误：出错：[粗糙系数]数值有误，请检查！" << 2;
    QTest::newRow("ditch without roughness, initial") << 2 << "roughness" << "0" << QStringList{"--initial"}
                                                      << "管段\"3-4\"数据有误：出错：[粗糙系数]数值有误，请检查！" << 2;
    QTest::newRow("return period 0") << 1 << "period" << "0" << recalc
                                     << "管段\"2-3\"数据有误：出错：[重现期]数值有误，请检查！" << 1;
    QTest::newRow("negative ditch slope") << 2 << "slope" << "-2" << recalc
                                          << "管段\"3-4\"数据有误：出错：[坡度]数值有误，请检查！" << 2;
    // Negative inputs refuse the whole table: nothing is computed.
    QTest::newRow("negative area") << 1 << "area" << "-0.3" << recalc
                                   << "管段\"2-3\"数据有误：出错：[本段汇水面积]数值有误，请检查！" << 0;
    QTest::newRow("negative coefficient") << 0 << "psi" << "-0.6" << QStringList{"--initial"}
                                          << "管段\"1-2\"数据有误：出错：[本段径流系数]数值有误，请检查！" << 0;
    QTest::newRow("negative length") << 2 << "length" << "-60" << recalc
                                     << "管段\"3-4\"数据有误：出错：[管段长度]数值有误，请检查！" << 0;
    QTest::newRow("negative additional flow") << 1 << "extra" << "-2" << recalc
                                              << "管段\"2-3\"数据有误：出错：[附加流量]数值有误，请检查！" << 0;
    QTest::newRow("negative branch flow") << 1 << "branchFlow" << "-15" << recalc
                                          << "管段\"2-3\"数据有误：出错：[支管设计流量]数值有误，请检查！" << 0;
}

void TestCliDetail::segmentsThatCannotBeComputed()
{
    QFETCH(int, segment);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QFETCH(int, rowsAbove);
    QList<Seg> segs = chain();
    Seg &s = segs[segment];
    // Maps the field name to the member to overwrite; any name not listed falls through to
    // branchFlow.
    QString *target = field == "roughness" ? &s.roughness : field == "period" ? &s.period : field == "slope" ? &s.slope
                    : field == "area" ? &s.area : field == "psi" ? &s.psi : field == "length" ? &s.length
                    : field == "extra" ? &s.extra : &s.branchFlow;
    *target = value;
    writeGbk(path("data.txt"), keyedFile("1.30", "上海", "上海", 28, segs));
    QStringList full{"detail", path("data.txt")};
    for (const QString &arg : args)
        full << (arg.endsWith(QLatin1String(".xlsx")) ? path(arg) : arg);
    const CliResult r = run(full);
    // One line on standard error, the grid as far as it was computed, nothing exported.
    QCOMPARE(r.exitCode, 1);
    // Exactly one line on standard error.
    QCOMPARE(r.err, error + QLatin1Char('\n'));
    QVERIFY(!QFile::exists(path("book.xlsx")));
    QVERIFY2(!r.out.contains(QLatin1String("inf"), Qt::CaseInsensitive) && !r.out.contains(QLatin1String("nan"), Qt::CaseInsensitive),
             qPrintable(r.out));
    const Printed p = parse(r.out);
    // Header plus three rows, however many of them were computed.
    QCOMPARE(p.rows.size(), 4);
    for (int i = 1; i <= rowsAbove; ++i)
        QVERIFY2(!p.rows[i][21].isEmpty() && p.rows[i][21].toDouble() > 0, qPrintable(p.rows[i].join(' ')));
}

// Needs only the class declaration above, so the two tests defined after it still run.
QTEST_GUILESS_MAIN(TestCliDetail)

void TestCliDetail::findingsAfterTheTotals()
{
    const CliResult plain = run({"detail", findingsFixture()});
    QCOMPARE(plain.exitCode, 0);
    QVERIFY(!plain.out.contains(QStringLiteral("[校核意见]")));
    const CliResult r = run({"detail", findingsFixture(), "--findings"});
    QCOMPARE(r.exitCode, 0);
    // --findings changes nothing on standard error.
    QCOMPARE(r.err, plain.err);
    // The table and its totals as without the option, then the findings.
    QVERIFY(r.out.startsWith(plain.out));
    // Only the output without findings is parsed, because parse() would take the findings lines as
    // the totals.
    const Printed table = parse(plain.out);
    QCOMPARE(table.rows.size(), 4);
    // The expected third finding is built from the design flow the grid prints, not from a
    // recomputed one.
    const QString lastFlow = table.rows[3][16];
    QStringList expected{QStringLiteral("[校核意见]")};
    for (const QString &line : fixtureFindings(lastFlow))
        expected << QStringLiteral("  ") + line;
    QCOMPARE(r.out.mid(plain.out.size()), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // The shortfall is the printed design flow less the printed capacity.
    QCOMPARE(table.rows[3][22], fixed(2, manning(M_PI * 0.04, M_PI * 0.4, 4, 0.013) * M_PI * 0.04 * 1000));

    // A chain without findings says so.
    writeGbk(path("data.txt"), keyedFile("1.30", "上海", "上海", 28, chain()));
    const CliResult clean = run({"detail", path("data.txt"), "--findings"});
    QCOMPARE(clean.exitCode, 0);
    // A chain with no finding still prints the heading, followed by one indented line.
    QVERIFY(clean.out.endsWith(QStringLiteral("[校核意见]\n  未发现问题\n")));
}

void TestCliDetail::reviewerSheetOfTheFixture()
{
    const CliResult r = run({"detail", findingsFixture(), "--export", path("book.xlsx")});
    QCOMPARE(r.exitCode, 0);
    const Printed table = parse(r.out);
    const QJsonObject book = sheetsWithOpenpyxl(path("book.xlsx"));
    QVERIFY(!book.isEmpty());
    // Exactly two sheets, in this order.
    QCOMPARE(book[QStringLiteral("names")].toArray(), (QJsonArray{QStringLiteral("Sheet1"), QStringLiteral("计算说明")}));

    // The designed sheet: the chain shares one formula, which its formula line shows.
    const QJsonArray first = book[QStringLiteral("Sheet1")].toArray();
    // Row 8, column A of the first sheet holds the formula line.
    const QString formulaLine = first[7].toArray()[0].toString();
    QVERIFY2(formulaLine.startsWith(QStringLiteral("  暴雨强度公式: q=")), qPrintable(formulaLine));
    QVERIFY(!formulaLine.contains(QStringLiteral("见计算说明")));
    // The first sheet has 16 rows.
    QCOMPARE(first.size(), 16);

    const QJsonArray review = book[QStringLiteral("计算说明")].toArray();
    // The review sheet has a header row plus one row per segment, 10 columns each.
    QCOMPARE(review.size(), 4);
    const QJsonArray head = review[0].toArray();
    QCOMPARE(head[0].toString(), QStringLiteral("设计管段\n编号"));
    QCOMPARE(head[9].toString(), QStringLiteral("校核意见"));
    const QStringList findings = fixtureFindings(table.rows[3][16]);
    // Expected branch area, coefficient and flow of the second row; rows 1 and 3 carry no branch
    // and are expected as empty (null) cells.
    const double branch[3][3] = {{0, 0, 0}, {0.1, 0.5, 10}, {0, 0, 0}};
    const double additional[3] = {0, 0, 5};
    for (int i = 1; i <= 3; ++i) {
        const QJsonArray row = review[i].toArray();
        QCOMPARE(row.size(), 10);
        QCOMPARE(row[0].toString(), table.rows[i][0]);
        QCOMPARE(row[1].toDouble(), 2.0);
        // The formula the line shows, with its source.
        QCOMPARE(QStringLiteral("  暴雨强度公式: ") + row[2].toString() + QLatin1Char(' '), formulaLine);
        QVERIFY(!row[3].toString().isEmpty());
        // Column 4 carries the same intensity as grid column 12.
        QCOMPARE(row[4].toDouble(), table.rows[i][12].toDouble());
        if (i == 2) {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(row[5 + k].toDouble(), branch[1][k]);
        } else {
            for (int k = 0; k < 3; ++k)
                QVERIFY(row[5 + k].isNull());
        }
        QCOMPARE(row[8].toDouble(), additional[i - 1]);
        // Segment i carries the i-th finding of fixtureFindings(), in chain order.
        QCOMPARE(row[9].toString(), findings[i - 1]);
    }
}

#include "tst_cli_detail.moc"
