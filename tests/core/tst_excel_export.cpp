/*
 * Tests the export of the detailed calculation table to an .xlsx workbook and the zip helpers the
 * export rests on. Most tests build a three-segment calculation list and turn it into grid texts
 * with gridOf. They then make a plan with PlanDetailBook and either inspect the plan, build the
 * archive in memory with BuildDetailBook against DetailBookTemplate, or write it with
 * WriteDetailBook and read it back through the system python running openpyxl. The ZipArchive
 * tests pack, unpack and rewrite small archives and read their stored compression forms back
 * through libzip. The slots share no state; initTestCase only checks that the interpreter exists,
 * which every reader-based test needs.
 */
#include "detail/ExcelExport.h"
#include "common/ZipArchive.h"
#include "common/Numbers.h"
#include "common/StormError.h"
#include "tests/common/UpdateTestPackage.h"
#include "tests/common/WorkbookReader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// Debian's openpyxl belongs to the system's python, not to one that comes first on PATH.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Opens the workbook with openpyxl and reports what a spreadsheet user would see, as JSON:
// the shared-string counts (read from the part itself), the sheet names, the last row,
// rows 1 to 13 of column A and every cell of the rows from 14 on (numbers as repr text).
const char *kReader = R"PY(
import json, re, sys, zipfile
import openpyxl
path = sys.argv[1]
z = zipfile.ZipFile(path)
sst = z.read('xl/sharedStrings.xml').decode('utf-8')
head = re.search(r'<sst\b[^>]*>', sst).group(0)
count = re.search(r'\bcount="(\d+)"', head).group(1)
unique = re.search(r'\buniqueCount="(\d+)"', head).group(1)
wb = openpyxl.load_workbook(path)
ws = wb['Sheet1']
cells = {}
for row in ws.iter_rows(min_row=14, max_row=ws.max_row, max_col=20):
    for c in row:
        v = c.value
        if v is None:
            cells[c.coordinate] = None
        elif isinstance(v, str):
            cells[c.coordinate] = ['s', v]
        else:
            cells[c.coordinate] = ['n', repr(float(v))]
heading = [ws.cell(row=r, column=1).value for r in range(1, 14)]
columns = [ws.cell(row=13, column=c).value for c in range(1, 21)]
out = {
    'count': int(count), 'uniqueCount': int(unique), 'sheets': wb.sheetnames,
    'maxRow': ws.max_row, 'cells': cells, 'heading': heading, 'columns': columns,
    'title': wb.properties.title,
    'entries': sorted(z.namelist()),
    'methods': sorted(set(i.compress_type for i in z.infolist())),
    'printArea': str(ws.print_area),
}
print(json.dumps(out))
)PY";

// Runs the reader script with the workbook path as its argument and parses its standard output as
// one JSON object. A timeout of 60 s, a non-zero exit or output that is not a JSON object gives an
// empty object, so callers check isEmpty() before reading any key.
QJsonObject readWithOpenpyxl(const QString &path)
{
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!python.waitForFinished(60000)) {
        qWarning("python did not finish: %s", qPrintable(python.errorString()));
        return {};
    }
    // Standard error is read before the exit code is checked, so the warning below can quote what
    // python printed.
    const QByteArray err = python.readAllStandardError();
    if (python.exitCode() != 0) {
        qWarning("openpyxl could not read the workbook: %s", err.constData());
        return {};
    }
    // QJsonDocument::fromJson gives a null document on bad JSON, and object() of that is empty,
    // which matches the failure returns above.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The 20 exported columns in order: index c of a plan row is written to column kColumns[c], so c =
// 13 lands in column N.
const QString kColumns = QStringLiteral("ABCDEFGHIJKLMNOPQRST");

// Row 7 of the heading: the three runs of string 6 with the place and the material put in.
QString placeLine(const QString &province, const QString &city, const QString &material)
{
    // The runs must be joined with exactly these spaces, because the test compares the whole cell
    // text of row 7, not a part of it.
    return QStringLiteral("  地区: %1-%2   ").arg(province, city) + QStringLiteral("   ") + QStringLiteral("  ")
        + QStringLiteral(" 管材: ") + material;
}

// Every shown field gets a fixed value, so only the length, the area and the material differ
// between segments. The flow time 1/0.6 is non-zero, which the notices test relies on to count the
// last row as calculated.
TDetailCalcData segment(double length, double area, const QString &material)
{
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = length;
    d.D_本段汇水面积_ha = area;
    d.D_本段径流系数 = 0.65;
    d.D_重现期_y = 2;
    d.D_汇流时间_min = 10;
    d.D_管内时间_min = 1.0 / 0.6;
    d.D_暴雨强度_lsha = 245.1234;
    d.D_综合径流系数 = 0.65;
    d.D_设计流量_ls = 79.665;
    d.D_管道材质 = material;
    d.D_坡度千分之 = 3;
    d.D_流速_ms = 1.2;
    d.D_排水能力_ls = 95.4;
    d.D_管道坡降_m = 0.36;
    return d;
}

// A calculated table: a pipe, a rectangular ditch with a branch, a trapezoidal ditch.
DetailCalcList threeSegments(const QString &pipeMaterial)
{
    // The first segment is a DN300 pipe whose material comes from the caller, so
    // specialCharactersSurvive can put odd characters into the material cell.
    TDetailCalcData p = segment(120, 0.5, pipeMaterial);
    p.D_管径前缀 = QStringLiteral("DN");
    p.D_管径mm = 300;
    p.D_内径mm = 300;
    p.D_单位流量lsha = 0; // an empty cell in the book
    // The rectangular ditch carries the pipe's 0.5 ha and has a branch. Its additional flow of
    // -2.345 must show as -2.35 in the book, both in column L and on the reviewer's sheet.
    TDetailCalcData r = segment(80.004, 0.3, QStringLiteral("矩形明沟"));
    r.D_转输汇水面积_ha = 0.5;
    r.D_粗糙系数 = 0.013;
    r.D_沟底宽_m = 0.4;
    r.D_沟深度_m = 0.25;
    r.D_支管汇水面积_ha = 0.2;
    r.D_支管径流系数 = 0.6;
    r.D_支管设计流量_ls = 15;
    r.D_附加流量_ls = -2.345;
    r.D_单位流量lsha = 151.7;
    // The trapezoidal ditch has a side slope of 2, which the material cell N16 shows as "m=2.00".
    TDetailCalcData t = segment(60, 0.2, QStringLiteral("梯形暗沟"));
    t.D_转输汇水面积_ha = 1.0;
    t.D_粗糙系数 = 0.015;
    t.D_沟底宽_m = 0.6;
    t.D_沟深度_m = 0.3;
    t.D_沟边坡系数 = 2;
    t.D_单位流量lsha = 145.6;
    return {p, r, t};
}

// Row 0 of the grid is the header and rows 1 to list.size() are the segments. Three segments
// therefore give four grid rows, which is why plan.rows has size 4.
DetailGridTexts gridOf(const DetailCalcList &list)
{
    DetailGridTexts grid;
    RefreshStringGridHeader(grid, true, false, BookText::fixedEstimate());
    RefreshDetailRows(grid, list, 1, static_cast<int>(list.size()), false, BookText::fixedEstimate());
    return grid;
}

// The heading's P of 2 and its material match the segments made by threeSegments. The
// headingNamesTheSegmentsP test changes both to show that the segments' values win.
DetailBookHeading heading()
{
    DetailBookHeading h;
    h.province = QStringLiteral("广东");
    h.city = QStringLiteral("广州");
    h.material = QStringLiteral("钢筋混凝土管");
    h.returnPeriod = 2;
    h.formulaDisplay = QStringLiteral("q=2424.17(1+0.533lgP)/(t+11.0)^0.668");
    return h;
}

// Unpacks the whole archive on each call and returns the data of the first entry with that name. A
// name that is absent gives an empty array.
QByteArray entryData(const QByteArray &zip, const QString &name)
{
    for (const ZipArchive::Entry &e : ZipArchive::unpack(zip))
        if (e.name == name)
            return e.data;
    return {};
}

} // namespace

// QtTest runs the private slots in declaration order; each slot ending in _data fills the rows for
// the slot of the same name without that suffix.
class TestExcelExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void headingNamesTheSegmentsP_data();
    void headingNamesTheSegmentsP();
    void notices_data();
    void notices();
    void planCopiesExportedColumns();
    void fileNames_data();
    void fileNames();
    void templateKeepsTheDesignedPlaceholders();
    void threeSegmentsOpenInARealReader();
    void specialCharactersSurvive();
    void writeReplacesTargetAtomically();
    void damagedTemplate_data();
    void damagedTemplate();
    void unpackedSizeLimit_data();
    void unpackedSizeLimit();
    void zipRoundTrip();
    void rewrite_data();
    void rewrite();
    void rewriteCopiesDeflatedData();
    void bookKeepsTheTemplatesOtherParts();
    void reviewerSheet_data();
    void reviewerSheet();
    void reviewerSheetWithModelCheck_data();
    void reviewerSheetWithModelCheck();
};

void TestExcelExport::initTestCase()
{
    // Failing here stops the whole run before any test that needs the interpreter, so those tests
    // fail for one clear reason.
    QVERIFY2(QFile::exists(kPython), "the export is checked with Debian's python3-openpyxl");
}

void TestExcelExport::notices_data()
{
    QTest::addColumn<int>("lastFlowTime"); // -1: no data row at all
    QTest::addColumn<QString>("notice");
    // With only the header row, the plan reports that there is nothing to export, whatever the
    // flow time is.
    QTest::newRow("header only") << -1 << "没有计算结果可以输出！";
    QTest::newRow("last row not calculated") << 0 << "请先计算，然后再输出结果！";
    QTest::newRow("calculated") << 1 << "";
}

void TestExcelExport::notices()
{
    QFETCH(int, lastFlowTime);
    DetailCalcList list = threeSegments(QStringLiteral("钢筋混凝土管"));
    // A flow time of 0 in the last segment makes the plan ask for a calculation first; a flow time
    // of 1 counts as calculated and gives no notice.
    list.last().D_管内时间_min = lastFlowTime;
    DetailGridTexts grid = gridOf(list);
    // Cutting the grid to its header row leaves no data row at all.
    if (lastFlowTime < 0)
        grid.setRowCount(1);
    const DetailBookPlan plan = PlanDetailBook(grid, heading());
    QTEST(plan.notice, "notice");
    // The message for a busy target file is a plain constant and is checked here, because writing
    // over a locked file is not set up in these tests.
    QCOMPARE(DetailBookMessages::targetBusy(), QStringLiteral("创建文件不成功，请确定文件是否被占用！"));
}

void TestExcelExport::planCopiesExportedColumns()
{
    const DetailGridTexts grid = gridOf(threeSegments(QStringLiteral("钢筋混凝土管")));
    const DetailBookPlan plan = PlanDetailBook(grid, heading());
    QVERIFY(plan.notice.isEmpty());
    // The proposed file name is built from the heading's province and city.
    QCOMPARE(plan.proposedName, QStringLiteral("广东-广州 室外详算结果.xlsx"));
    QCOMPARE(plan.rows.size(), 4);
    // The plan drops grid columns 6 to 9. Plan index 6 therefore takes grid column 10, and index
    // 19 takes grid column 23, the last of the 24.
    const QList<int> columns{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (int r = 0; r < 4; ++r) {
        QCOMPARE(plan.rows[r].size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(plan.rows[r][i], grid.cell(r, columns[i]));
    }
    // Plan row 2 is the second segment, the rectangular ditch. Index 15 comes from grid column 21
    // and holds its width×depth, with 0.4 and 0.25 shown to two decimals.
    QCOMPARE(plan.rows[2][0], QStringLiteral("2-3"));
    QCOMPARE(plan.rows[2][15], QStringLiteral("0.40×0.25"));
}

void TestExcelExport::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("forced");
    // A chosen name without a suffix gets ".xlsx" appended, and any other suffix is replaced.
    QTest::newRow("no extension") << "/d/结果" << "/d/结果.xlsx";
    QTest::newRow("other extension") << "/d/结果.xls" << "/d/结果.xlsx";
    QTest::newRow("kept") << "/d/广东-广州 室外详算结果.xlsx" << "/d/广东-广州 室外详算结果.xlsx";
    // The dot in "d.v2" belongs to the folder, so it is not taken as the file's suffix.
    QTest::newRow("dot in folder") << "/d.v2/结果" << "/d.v2/结果.xlsx";
}

void TestExcelExport::fileNames()
{
    QFETCH(QString, chosen);
    QTEST(ForceXlsxExtension(chosen), "forced");
}

void TestExcelExport::templateKeepsTheDesignedPlaceholders()
{
    // The template must hold every part the export fills or keeps, including the two Row_ parts
    // the export reads from.
    const QList<ZipArchive::Entry> parts = ZipArchive::unpack(DetailBookTemplate());
    QStringList names;
    for (const ZipArchive::Entry &e : parts)
        names << e.name;
    for (const char *name : {"[Content_Types].xml", "_rels/.rels", "docProps/app.xml", "docProps/core.xml",
                             "docProps/custom.xml", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                             "xl/styles.xml", "xl/theme/theme1.xml", "xl/sharedStrings.xml",
                             "xl/Row_sharedStrings.xml", "xl/worksheets/sheet1.xml",
                             "xl/worksheets/Row_sheet1.xml"})
        QVERIFY2(names.contains(QString::fromUtf8(name)), name);

    const QString shared = QString::fromUtf8(entryData(DetailBookTemplate(), QStringLiteral("xl/sharedStrings.xml")));
    // The template carries 31 shared strings, and its marker comment must appear exactly twice.
    QCOMPARE(shared.count(QStringLiteral("<si>")), 31);
    QCOMPARE(shared.count(QStringLiteral("<!--字符串数量31+3-->")), 2);
    // The placeholder comment must sit directly before the closing </sst> tag.
    QVERIFY(shared.contains(QStringLiteral("<!--Row_sharedStrings--></sst>")));
    const QString row = QString::fromUtf8(entryData(DetailBookTemplate(), QStringLiteral("xl/worksheets/Row_sheet1.xml")));
    // The row template has one cell per exported column, 20 in all. Cells 14 and 15 carry no
    // numbered placeholder, and there is no placeholder 21.
    QCOMPARE(row.count(QStringLiteral("<c ")), 20);
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20})
        QCOMPARE(row.count(QStringLiteral("<!--%1-->").arg(k)), 1);
    for (int k : {14, 15, 21})
        QCOMPARE(row.count(QStringLiteral("<!--%1-->").arg(k)), 0);
}

void TestExcelExport::threeSegmentsOpenInARealReader()
{
    const DetailGridTexts grid = gridOf(threeSegments(QStringLiteral("钢筋混凝土管")));
    const DetailBookPlan plan = PlanDetailBook(grid, heading());
    QTemporaryDir dir;
    // Writing under the proposed name also checks a file name that holds Chinese characters and a
    // space.
    const QString path = dir.filePath(plan.proposedName);
    WriteDetailBook(path, plan);

    const QJsonObject book = readWithOpenpyxl(path);
    QVERIFY(!book.isEmpty());
    QCOMPARE(book[QStringLiteral("count")].toInt(), 40);
    QCOMPARE(book[QStringLiteral("uniqueCount")].toInt(), 40);
    QCOMPARE(book[QStringLiteral("sheets")].toArray(), QJsonArray{QStringLiteral("Sheet1")});
    // The heading takes 13 rows, and the three segments take rows 14 to 16.
    QCOMPARE(book[QStringLiteral("maxRow")].toInt(), 16);
    QCOMPARE(book[QStringLiteral("title")].toString(), QStringLiteral("雨水水力计算表"));
    QCOMPARE(book[QStringLiteral("methods")].toArray(), QJsonArray{8}); // Deflate only
    // The two row templates are used during the build and are left out of the written workbook.
    QVERIFY(!book[QStringLiteral("entries")].toArray().contains(QStringLiteral("xl/Row_sharedStrings.xml")));
    QVERIFY(!book[QStringLiteral("entries")].toArray().contains(QStringLiteral("xl/worksheets/Row_sheet1.xml")));
    // The print area spans the 20 columns A to T and all 16 rows.
    QVERIFY(book[QStringLiteral("printArea")].toString().contains(QStringLiteral("$A$1:$T$16")));

    const QJsonArray head = book[QStringLiteral("heading")].toArray();
    // Index k of head is row k+1 of column A, so head[0] is row 1 and head[6] is row 7.
    QCOMPARE(head[0].toString(), QStringLiteral("排水管道计算表"));
    // A plan without segments names the P of its heading.
    QCOMPARE(head[4].toString(), QStringLiteral("  重现期P=2年  "));
    QCOMPARE(head[6].toString(), placeLine(QStringLiteral("广东"), QStringLiteral("广州"), QStringLiteral("钢筋混凝土管")));
    QCOMPARE(head[7].toString(), QStringLiteral("  暴雨强度公式: q=2424.17(1+0.533lgP)/(t+11.0)^0.668 "));
    // Row 10 of column A stays empty.
    QVERIFY(head[9].isNull());
    // Row 13 is the column heading row, so head[12] and columns[0] are the same cell.
    QCOMPARE(head[12].toString(), QStringLiteral("设计管段\n编号"));
    const QJsonArray columns = book[QStringLiteral("columns")].toArray();
    QCOMPARE(columns[19].toString(), QStringLiteral("管道坡降I*L\n（m）"));
    // Flows are headed in L/s.
    QCOMPARE(columns[11].toString(), QStringLiteral("附加流量\n（L/s）"));
    QCOMPARE(columns[12].toString(), QStringLiteral("设计流量Q\n（L/s）"));
    // No column heading may use the other spelling of the flow unit.
    for (const QJsonValue &heading : columns)
        QVERIFY2(!heading.toString().contains(QStringLiteral("升·秒")), qPrintable(heading.toString()));

    // Every cell shows the grid text it came from: A, N and O and any text that is not a
    // number as text, the numbers as the same number, empty texts as empty cells.
    const QJsonObject cells = book[QStringLiteral("cells")].toObject();
    // The reader reports every cell of rows 14 to 16 in columns A to T, null ones included, so
    // there are 60 keys.
    QCOMPARE(cells.size(), 3 * 20);
    QCOMPARE(cells[QStringLiteral("A14")].toArray()[1].toString(), QStringLiteral("1-2"));
    for (int i = 1; i <= 3; ++i) {
        for (int c = 0; c < 20; ++c) {
            // For example, i = 1 and c = 0 give "A14", the first segment's number.
            const QString ref = kColumns[c] + QString::number(13 + i);
            // Plan row 0 is the header, so plan row i is sheet row 13 + i.
            const QString text = plan.rows[i][c];
            const QJsonValue cell = cells[ref];
            double number = 0;
            // Columns A, N and O are written as strings even when their text looks like a number.
            const bool stringCell = c == 0 || c == 13 || c == 14;
            if (text.isEmpty() && !stringCell) {
                QVERIFY2(cell.isNull(), qPrintable(ref));
            } else if (!stringCell && Numbers::parseNumber(text, &number)) {
                QCOMPARE(cell.toArray()[0].toString(), QStringLiteral("n"));
                double shown = 0;
                QVERIFY(Numbers::parseNumber(cell.toArray()[1].toString(), &shown));
                QVERIFY2(shown == number, qPrintable(ref + QLatin1Char(' ') + text));
            } else {
                QCOMPARE(cell.toArray()[0].toString(), QStringLiteral("s"));
                QCOMPARE(cell.toArray()[1].toString(), text);
            }
        }
    }
    QCOMPARE(cells[QStringLiteral("P15")].toArray()[1].toString(), QStringLiteral("0.40×0.25"));
    QCOMPARE(cells[QStringLiteral("N16")].toArray()[1].toString(), QStringLiteral("梯形暗沟 n=0.015 m=2.00"));
    // L15 is a number cell whose repr text is "-2.35". The book holds the grid's rounded value,
    // not the segment's -2.345.
    QCOMPARE(cells[QStringLiteral("L15")].toArray()[1].toString(), QStringLiteral("-2.35"));
    // Row 14 is the pipe, whose column K is checked to be empty.
    QVERIFY(cells[QStringLiteral("K14")].isNull());
}

void TestExcelExport::specialCharactersSurvive()
{
    // The text holds every character that XML escapes in element content and in attributes.
    const QString odd = QStringLiteral("A&B<C>\"D\"'E'");
    DetailCalcList list = threeSegments(QStringLiteral("管材") + odd);
    list[0].D_管径前缀 = QStringLiteral("<&>");
    DetailBookHeading h = heading();
    h.province = QStringLiteral("省") + odd;
    // The city looks like one of the template's placeholder comments; it must land as plain text.
    h.city = QStringLiteral("<!--地区-->");
    h.material = odd;
    // The formula carries the row placeholder's comment text. If it were taken as a placeholder,
    // rows would be added, and the check of maxRow below would see them.
    h.formulaDisplay = QStringLiteral("q=a&b<c>\"d\" <!--Row_sheet1-->");
    const DetailBookPlan plan = PlanDetailBook(gridOf(list), h);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("odd.xlsx"));
    WriteDetailBook(path, plan);

    const QJsonObject book = readWithOpenpyxl(path);
    QVERIFY(!book.isEmpty());
    // The odd texts change neither the number of strings nor the way they are counted.
    QCOMPARE(book[QStringLiteral("count")].toInt(), 40);
    const QJsonObject cells = book[QStringLiteral("cells")].toObject();
    QCOMPARE(cells[QStringLiteral("N14")].toArray()[1].toString(), QStringLiteral("管材") + odd);
    QCOMPARE(cells[QStringLiteral("O14")].toArray()[1].toString(), QStringLiteral("<&>300"));
    const QJsonArray head = book[QStringLiteral("heading")].toArray();
    QCOMPARE(head[6].toString(), placeLine(h.province, h.city, odd));
    QCOMPARE(head[7].toString(), QStringLiteral("  暴雨强度公式: q=a&b<c>\"d\" <!--Row_sheet1--> "));
    QCOMPARE(book[QStringLiteral("maxRow")].toInt(), 16);
}

void TestExcelExport::writeReplacesTargetAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    // An older file that is not a zip already takes the target name.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older book");
    old.close();
    const DetailBookPlan plan = PlanDetailBook(gridOf(threeSegments(QStringLiteral("钢筋混凝土管"))), heading());
    WriteDetailBook(path, plan);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // "PK\x03\x04" is the signature of a zip local file header, so the old content was replaced by
    // the book.
    QVERIFY(written.readAll().startsWith("PK\x03\x04"));
    // No temporary file is left next to the target.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("book.xlsx")});

    // A folder in the way: an error naming the file, nothing left behind.
    const QString blocked = dir.filePath(QStringLiteral("folder.xlsx"));
    // A folder that takes the target name makes the write fail.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    try {
        WriteDetailBook(blocked, plan);
        QFAIL("wrote over a folder");
    } catch (const StormError &e) {
        // The error message names the file that could not be written.
        QVERIFY2(e.message().contains(QStringLiteral("folder.xlsx")), qPrintable(e.message()));
    }
    // The failed write leaves no file behind. QDir::Files lists only files, not the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("book.xlsx")});
}

void TestExcelExport::damagedTemplate_data()
{
    QTest::addColumn<QByteArray>("templateZip");
    QTest::addColumn<QString>("message");
    // Each message is a prefix: damagedTemplate accepts any StormError whose message starts with
    // it.
    QTest::newRow("no zip") << QByteArray("not a zip archive at all") << "无法读取压缩包";
    // An empty expected message matches any StormError, so this row only requires that an empty
    // template throws.
    QTest::newRow("empty") << QByteArray() << "";
    QList<ZipArchive::Entry> parts = ZipArchive::unpack(DetailBookTemplate());
    // The archive is valid but lacks the row template, so the error names the missing part.
    parts.removeIf([](const ZipArchive::Entry &e) { return e.name == QStringLiteral("xl/worksheets/Row_sheet1.xml"); });
    QTest::newRow("row template missing") << ZipArchive::pack(parts) << "计算书模板缺少“xl/worksheets/Row_sheet1.xml”";
    // A damaged directory claiming gigabytes is refused before anything is reserved for it.
    const QByteArray whole = DetailBookTemplate();
    // The directory is changed to claim 0xfffffff0 bytes for the sheet, and the unpack must refuse
    // it as too large.
    QTest::newRow("entry claims 4 GB") << UpdateTestPackage::claimSize(whole, "xl/worksheets/sheet1.xml", 0xfffffff0u)
                                       << "无法读取压缩包中的“xl/worksheets/sheet1.xml”：文件过大";
    // A part whose data do not match the directory is refused, not copied into the book: the
    // book would carry the same damage.
    QTest::newRow("part fails its checksum") << UpdateTestPackage::claimChecksum(whole, "xl/theme/theme1.xml", 0x12345678u)
                                             << "无法读取压缩包中的“xl/theme/theme1.xml”：";
    qsizetype themeSize = 0;
    for (const ZipArchive::Entry &e : ZipArchive::unpack(whole))
        if (e.name == QStringLiteral("xl/theme/theme1.xml"))
            themeSize = e.data.size();
    // The theme must be more than 10 bytes, so that themeSize - 10 stays positive and both changed
    // sizes are real lies about a sizeable part.
    QVERIFY(themeSize > 100);
    QTest::newRow("part longer than claimed") << UpdateTestPackage::claimSize(whole, "xl/theme/theme1.xml", quint32(themeSize - 10))
                                              << "无法读取压缩包中的“xl/theme/theme1.xml”：";
    // Without a trailing colon this row accepts any reason the unpack gives for the short part.
    QTest::newRow("part shorter than claimed") << UpdateTestPackage::claimSize(whole, "xl/theme/theme1.xml", quint32(themeSize + 10))
                                               << "无法读取压缩包中的“xl/theme/theme1.xml”";
}

void TestExcelExport::damagedTemplate()
{
    QFETCH(QByteArray, templateZip);
    QFETCH(QString, message);
    const DetailBookPlan plan = PlanDetailBook(gridOf(threeSegments(QStringLiteral("钢筋混凝土管"))), heading());
    try {
        // Building from the damaged template must throw before any workbook is returned.
        BuildDetailBook(plan, templateZip);
        QFAIL("a damaged template gave a workbook");
    } catch (const StormError &e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
}

void TestExcelExport::unpackedSizeLimit_data()
{
    QTest::addColumn<qulonglong>("limit");
    QTest::addColumn<QString>("refused");
    QTest::newRow("both fit") << 1200ull << QString();
    QTest::newRow("exactly") << 1000ull << QString();
    // The two parts hold 600 and 400 bytes, so the limit applies to their running total. At 999,
    // a.xml fits and b.xml would bring the total to 1000.
    QTest::newRow("second too many") << 999ull << QStringLiteral("b.xml");
    // At 599, the first part already exceeds the limit, so the error names a.xml.
    QTest::newRow("first too many") << 599ull << QStringLiteral("a.xml");
}

void TestExcelExport::unpackedSizeLimit()
{
    QFETCH(qulonglong, limit);
    QFETCH(QString, refused);
    const QByteArray zip = ZipArchive::pack({{QStringLiteral("a.xml"), QByteArray(600, 'a')},
                                             {QStringLiteral("b.xml"), QByteArray(400, 'b')}});
    try {
        const QList<ZipArchive::Entry> back = ZipArchive::unpack(zip, limit);
        // If unpack returns, the row must be one that expects no refusal.
        QVERIFY2(refused.isEmpty(), "unpacked beyond the limit");
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[1].data, QByteArray(400, 'b'));
    } catch (const StormError &e) {
        // A throw in a row that expects no refusal reaches this comparison with an empty name and
        // fails it.
        QCOMPARE(e.message(), QStringLiteral("无法读取压缩包中的“%1”：文件过大").arg(refused));
    }
}

void TestExcelExport::zipRoundTrip()
{
    // The entries cover a short text, a 5000-byte part under a folder with a non-ASCII name, and
    // an empty entry; their names, data and order must all come back.
    const QList<ZipArchive::Entry> entries{{QStringLiteral("a.txt"), QByteArray("alpha")},
                                           {QStringLiteral("中文/名字.xml"), QByteArray(5000, 'x')},
                                           {QStringLiteral("empty"), QByteArray()}};
    const QList<ZipArchive::Entry> back = ZipArchive::unpack(ZipArchive::pack(entries));
    QCOMPARE(back.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(back[i].name, entries[i].name);
        QCOMPARE(back[i].data, entries[i].data);
    }
}

namespace {

// Each rewrite row packs this source anew, so no row sees another row's changes.
const QList<ZipArchive::Entry> kSource{{QStringLiteral("a.xml"), QByteArray("alpha")},
                                       {QStringLiteral("b/中文.xml"), QByteArray(5000, 'x')},
                                       {QStringLiteral("c.txt"), QByteArray("gamma")}};

// Entries as "name=data" lines, for comparing listings in one go.
QStringList listing(const QList<ZipArchive::Entry> &entries)
{
    QStringList lines;
    for (const ZipArchive::Entry &e : entries)
        lines << e.name + QLatin1Char('=') + QString::fromUtf8(e.data);
    return lines;
}

// Deleter for std::unique_ptr: zip_discard closes the archive without writing anything back.
struct ZipDiscard {
    void operator()(zip_t *z) const { zip_discard(z); }
};

// The compression method and compressed size the directory of `zip` gives for each entry.
QList<QPair<int, quint64>> storedForms(const QByteArray &zip)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    std::unique_ptr<zip_t, ZipDiscard> za(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    zip_error_fini(&error);
    QList<QPair<int, quint64>> forms;
    if (!za) {
        zip_source_free(source);
        return forms;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(za.get(), 0); ++i) {
        zip_stat_t st;
        // The result of zip_stat_index is not checked; the callers compare the sizes they get
        // against what they expect.
        zip_stat_index(za.get(), zip_uint64_t(i), 0, &st);
        forms.append({int(st.comp_method), quint64(st.comp_size)});
    }
    return forms;
}

} // namespace

void TestExcelExport::rewrite_data()
{
    QTest::addColumn<QStringList>("replacedNames");
    QTest::addColumn<QByteArrayList>("replacedData");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<QStringList>("expected");
    const QString x5000(5000, QLatin1Char('x'));
    QTest::newRow("unchanged") << QStringList() << QByteArrayList() << QStringList()
                               << QStringList{"a.xml=alpha", "b/中文.xml=" + x5000, "c.txt=gamma"};
    // A replaced entry keeps its place in the order.
    QTest::newRow("one replaced in its place") << QStringList{"b/中文.xml"} << QByteArrayList{"新的"} << QStringList()
                                               << QStringList{"a.xml=alpha", "b/中文.xml=新的", "c.txt=gamma"};
    // Replacing an entry with empty data keeps the entry, now empty, instead of dropping it.
    QTest::newRow("replaced by nothing") << QStringList{"a.xml"} << QByteArrayList{QByteArray()} << QStringList()
                                         << QStringList{"a.xml=", "b/中文.xml=" + x5000, "c.txt=gamma"};
    QTest::newRow("first and last dropped") << QStringList() << QByteArrayList() << QStringList{"a.xml", "c.txt"}
                                            << QStringList{"b/中文.xml=" + x5000};
    // A name that is not in the source is appended after all the kept entries.
    QTest::newRow("new name at the end") << QStringList{"d/e.xml"} << QByteArrayList{"delta"} << QStringList()
                                         << QStringList{"a.xml=alpha", "b/中文.xml=" + x5000, "c.txt=gamma", "d/e.xml=delta"};
    QTest::newRow("replaced and dropped") << QStringList{"c.txt"} << QByteArrayList{"C"} << QStringList{"a.xml", "b/中文.xml"}
                                          << QStringList{"c.txt=C"};
    // Dropping a name that is not in the archive is ignored.
    QTest::newRow("dropping an unknown name") << QStringList() << QByteArrayList() << QStringList{"zz.xml"}
                                              << QStringList{"a.xml=alpha", "b/中文.xml=" + x5000, "c.txt=gamma"};
}

void TestExcelExport::rewrite()
{
    QFETCH(QStringList, replacedNames);
    QFETCH(QByteArrayList, replacedData);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, expected);
    QList<ZipArchive::Entry> replaced;
    // Names and data are paired by index, so each row gives both lists at the same length.
    for (qsizetype i = 0; i < replacedNames.size(); ++i)
        replaced.append({replacedNames[i], replacedData[i]});
    const QByteArray source = ZipArchive::pack(kSource);
    const QByteArray result = ZipArchive::rewrite(source, replaced, dropped);
    QCOMPARE(listing(ZipArchive::unpack(result)), expected);
    // The same change gives the same archive, byte for byte.
    QCOMPARE(ZipArchive::rewrite(source, replaced, dropped), result);
    // Every entry of the result is Deflate.
    for (const auto &form : storedForms(result))
        QCOMPARE(form.first, ZIP_CM_DEFLATE);
}

void TestExcelExport::rewriteCopiesDeflatedData()
{
    // A source holding one entry deflated at the fastest level and one stored: the first is
    // copied as it is (its compressed size stays that of the fastest level, which compressing
    // again would change), the second is compressed.
    QByteArray text;
    // About 20,000 lines of varying numbers make a large text that deflate can shrink well.
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(i * 7919 % 100003) + ",管段\n";
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *out = zip_source_buffer_create(nullptr, 0, 0, &error);
    QVERIFY(out);
    // zip_source_keep adds a reference, so the buffer with the finished archive survives zip_close
    // and can be read back below.
    zip_source_keep(out);
    // ZIP_TRUNCATE starts from an empty archive in the empty buffer.
    zip_t *za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    QVERIFY(za);
    zip_error_fini(&error);
    zip_int64_t i = zip_file_add(za, "fast.txt", zip_source_buffer(za, text.constData(), zip_uint64_t(text.size()), 0), 0);
    QVERIFY(i >= 0);
    // Level 1 is deflate's fastest level, which gives a compressed size different from the default
    // level's.
    QCOMPARE(zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_DEFLATE, 1), 0);
    i = zip_file_add(za, "stored.txt", zip_source_buffer(za, text.constData(), zip_uint64_t(text.size()), 0), 0);
    QVERIFY(i >= 0);
    QCOMPARE(zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0), 0);
    QCOMPARE(zip_close(za), 0);
    // The size of the written archive is found by seeking to the end, and then the whole archive
    // is read from the start into source.
    QCOMPARE(zip_source_open(out), 0);
    zip_source_seek(out, 0, SEEK_END);
    QByteArray source(qsizetype(zip_source_tell(out)), Qt::Uninitialized);
    zip_source_seek(out, 0, SEEK_SET);
    QCOMPARE(zip_source_read(out, source.data(), zip_uint64_t(source.size())), zip_int64_t(source.size()));
    zip_source_close(out);
    // This drops the reference taken by zip_source_keep, which frees the buffer.
    zip_source_free(out);

    const auto before = storedForms(source);
    QCOMPARE(before.size(), 2);
    QCOMPARE(before[1].first, ZIP_CM_STORE);
    const QByteArray result = ZipArchive::rewrite(source, {}, {});
    const auto after = storedForms(result);
    QCOMPARE(after.size(), 2);
    // The deflated entry keeps both its method and its compressed size, which shows its compressed
    // bytes were copied without being compressed again.
    QCOMPARE(after[0], before[0]);
    QCOMPARE(after[1].first, ZIP_CM_DEFLATE);
    // The stored entry is compressed on the rewrite, to less than half its stored size.
    QVERIFY(after[1].second < before[1].second / 2);
    // Compressing anew at the default level would have given another size.
    QVERIFY(storedForms(ZipArchive::pack({{QStringLiteral("fast.txt"), text}}))[0].second != before[0].second);
    const QList<ZipArchive::Entry> back = ZipArchive::unpack(result);
    // Both the copied entry and the freshly compressed one must unpack to the original text.
    QCOMPARE(back[0].data, text);
    QCOMPARE(back[1].data, text);
}

void TestExcelExport::bookKeepsTheTemplatesOtherParts()
{
    // Every part of the template but the two row templates is in the book, in the template's
    // order; the parts the export does not fill are the template's own, byte for byte.
    const QList<ZipArchive::Entry> parts = ZipArchive::unpack(DetailBookTemplate());
    const DetailBookPlan plan = PlanDetailBook(gridOf(threeSegments(QStringLiteral("钢筋混凝土管"))), heading());
    const QList<ZipArchive::Entry> book = ZipArchive::unpack(BuildDetailBook(plan, DetailBookTemplate()));
    QStringList expectedNames;
    for (const ZipArchive::Entry &e : parts)
        if (!e.name.startsWith(QStringLiteral("xl/Row_")) && !e.name.startsWith(QStringLiteral("xl/worksheets/Row_")))
            expectedNames << e.name;
    QStringList names;
    for (const ZipArchive::Entry &e : book)
        names << e.name;
    QCOMPARE(names, expectedNames);
    // These three parts are the ones the export fills, so each must differ from the template's;
    // every other part must match the template's byte for byte.
    const QStringList filled{QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("xl/worksheets/sheet1.xml"),
                             QStringLiteral("xl/workbook.xml")};
    for (const ZipArchive::Entry &e : book) {
        // Each part of the book is looked up by name, so a part that is not in the template fails
        // the test.
        const auto original = std::find_if(parts.cbegin(), parts.cend(), [&](const ZipArchive::Entry &p) { return p.name == e.name; });
        QVERIFY(original != parts.cend());
        if (filled.contains(e.name))
            QVERIFY2(e.data != original->data, qPrintable(e.name));
        else
            QVERIFY2(e.data == original->data, qPrintable(e.name));
    }
}

void TestExcelExport::reviewerSheet_data()
{
    QTest::addColumn<QList<DetailSegmentFormula>>("formulas");
    QTest::addColumn<QString>("formulaLine");
    const DetailSegmentFormula a{QStringLiteral("q=2424.17(1+0.533lgP)/(t+11.0)^0.668"), QStringLiteral("出处甲")};
    const DetailSegmentFormula b{QStringLiteral("q=1600(1+0.846lgP)/(t+7)^0.656"), QStringLiteral("出处乙")};
    // When every segment uses the same formula, the formula line names that formula.
    QTest::newRow("one formula for the chain") << QList<DetailSegmentFormula>{a, a, a} << a.display;
    // When the formulas differ by segment, the line points to the reviewer's sheet.
    QTest::newRow("formulas differing by segment") << QList<DetailSegmentFormula>{a, b, a} << QStringLiteral("见计算说明");
    // With no segment formulas, the heading's own formula is kept.
    QTest::newRow("formulas not known") << QList<DetailSegmentFormula>{} << heading().formulaDisplay;
}

void TestExcelExport::reviewerSheet()
{
    QFETCH(QList<DetailSegmentFormula>, formulas);
    QFETCH(QString, formulaLine);
    const DetailCalcList list = threeSegments(QStringLiteral("钢筋混凝土管"));
    DetailBookHeading h = heading();
    h.segmentFormulas = formulas;
    // Passing the list as well gives the plan its segments, which adds the reviewer's sheet.
    const DetailBookPlan plan = PlanDetailBook(gridOf(list), h, list);
    QCOMPARE(plan.segments.size(), 3);
    QCOMPARE(DetailBookFormulaLine(plan), formulaLine);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteDetailBook(path, plan);

    // The designed sheet and its strings are those of a book without the reviewer's sheet,
    // but for the formula line and the P and materials, which name the segments'.
    const QByteArray withReview = BuildDetailBook(plan, DetailBookTemplate());
    const QByteArray designed = BuildDetailBook(PlanDetailBook(gridOf(list), h), DetailBookTemplate());
    QCOMPARE(entryData(withReview, QStringLiteral("xl/worksheets/sheet1.xml")),
             entryData(designed, QStringLiteral("xl/worksheets/sheet1.xml")));
    // The only differences allowed in the strings are the formula line, the P line with its prefix
    // and the material line listing all three materials; every other byte must match.
    const QString strings = QString::fromUtf8(entryData(designed, QStringLiteral("xl/sharedStrings.xml")))
                                .replace(h.formulaDisplay, formulaLine)
                                .replace(QStringLiteral(">  重现期P=2年  <"), QStringLiteral(">  各管段重现期P=2年  <"))
                                .replace(QStringLiteral(" 管材: 钢筋混凝土管<"),
                                         QStringLiteral(" 管材: 钢筋混凝土管、矩形明沟、梯形暗沟<"));
    QCOMPARE(QString::fromUtf8(entryData(withReview, QStringLiteral("xl/sharedStrings.xml"))), strings);

    // A real reader opens both sheets.
    const QJsonObject book = readWithOpenpyxl(path);
    QVERIFY(!book.isEmpty());
    // The reviewer's sheet comes after Sheet1.
    QCOMPARE(book[QStringLiteral("sheets")].toArray(), (QJsonArray{QStringLiteral("Sheet1"), QStringLiteral("计算说明")}));
    QCOMPARE(book[QStringLiteral("heading")].toArray()[7].toString(),
             QStringLiteral("  暴雨强度公式: %1 ").arg(formulaLine));
    QCOMPARE(book[QStringLiteral("maxRow")].toInt(), 16);

    // The reviewer's sheet: a heading row and one row per segment.
    const QJsonArray rows = TestWorkbook::sheetRows(path, QStringLiteral("计算说明"));
    // The sheet holds a heading row and then one row per segment in the book's order.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].toArray()[2].toString(), QStringLiteral("暴雨强度公式"));
    QCOMPARE(rows[0].toArray()[3].toString(), QStringLiteral("公式出处"));
    for (int i = 1; i <= 3; ++i) {
        const QJsonArray row = rows[i].toArray();
        QCOMPARE(row[0].toString(), SegmentNumber(i));
        // Each segment's own P of 2 is listed.
        QCOMPARE(row[1].toDouble(), 2.0);
        if (formulas.isEmpty()) {
            // With no formulas known, both formula cells of a segment are empty.
            QVERIFY(row[2].isNull());
            QVERIFY(row[3].isNull());
        } else {
            QCOMPARE(row[2].toString(), formulas[i - 1].display);
            QCOMPARE(row[3].toString(), formulas[i - 1].source);
        }
        QCOMPARE(row[4].toDouble(), 245.123); // the intensity with 3 decimals, as the grid shows it
    }
    // The branch of the ditch: 0.2 ha, ψ 0.6, 15 L/s; its additional flow −2.345 shows −2.35.
    const QJsonArray ditch = rows[2].toArray();
    QCOMPARE(ditch[5].toDouble(), 0.2);
    QCOMPARE(ditch[6].toDouble(), 0.6);
    QCOMPARE(ditch[7].toDouble(), 15.0);
    QCOMPARE(ditch[8].toDouble(), -2.35);
    // The pipe has no branch, so its branch area cell is empty.
    QVERIFY(rows[1].toArray()[5].isNull());
    // The pipe's capacity 95.4 L/s carries its 79.665 L/s: no finding. The covered ditch
    // has no velocity limit; its capacity carries the flow.
    QCOMPARE(rows[1].toArray()[9].toString(), QStringLiteral("无"));
    QCOMPARE(rows[3].toArray()[9].toString(), QStringLiteral("无"));
    // The open ditch at 1.2 m/s meets every limit; 0.4 m wide at 2‰, its capacity too.
    QCOMPARE(ditch[9].toString(), QStringLiteral("无"));
}

void TestExcelExport::headingNamesTheSegmentsP_data()
{
    QTest::addColumn<double>("lastP"); // the third segment's P; the others have 2
    QTest::addColumn<QString>("pLine");
    QTest::addColumn<QString>("formulaLine");
    // When all three segments use P 2, the P line names that P and the formula line names the
    // shared formula.
    QTest::newRow("one P") << 2.0 << "各管段重现期P=2年" << "q=2424.17(1+0.533lgP)/(t+11.0)^0.668";
    // A different P and formula for the third segment make both lines point to the reviewer's
    // sheet.
    QTest::newRow("two Ps") << 5.0 << "重现期P(年)：见计算说明" << "见计算说明";
}

// The heading names the P, the formula and the materials the segments were calculated
// with, never the main window's defaults for new segments (P 5, HDPE in the heading).
void TestExcelExport::headingNamesTheSegmentsP()
{
    QFETCH(double, lastP);
    QFETCH(QString, pLine);
    QFETCH(QString, formulaLine);
    DetailCalcList list = threeSegments(QStringLiteral("钢筋混凝土管"));
    list[2].D_重现期_y = lastP;
    DetailBookHeading h = heading();
    // The heading's P and material differ from the segments', so any use of them would show in the
    // strings checked below.
    h.returnPeriod = 5;
    h.material = QStringLiteral("HDPE双壁波纹管");
    const DetailSegmentFormula a{QStringLiteral("q=2424.17(1+0.533lgP)/(t+11.0)^0.668"), QStringLiteral("甲")};
    const DetailSegmentFormula b{QStringLiteral("q=1000(1+0.5lgP)/(t+10)^0.7"), QStringLiteral("乙")};
    // The third formula differs only in the two-P row, so in that row P and formula change
    // together.
    h.segmentFormulas = {a, a, lastP == 2.0 ? a : b};
    const DetailBookPlan plan = PlanDetailBook(gridOf(list), h, list);
    QCOMPARE(DetailBookReturnPeriodLine(plan), pLine);
    QCOMPARE(DetailBookFormulaLine(plan), formulaLine);
    QCOMPARE(DetailBookMaterials(plan), QStringLiteral("钢筋混凝土管、矩形明沟、梯形暗沟"));
    const QString shared = QString::fromUtf8(entryData(BuildDetailBook(plan, DetailBookTemplate()),
                                                        QStringLiteral("xl/sharedStrings.xml")));
    // The P line is written with two spaces on each side, as the template's line is.
    QVERIFY(shared.contains(QStringLiteral(">  %1  <").arg(pLine)));
    QVERIFY(!shared.contains(QStringLiteral("默认重现期")));
    QVERIFY(!shared.contains(QStringLiteral("P=5年")));
    QVERIFY(!shared.contains(QStringLiteral("HDPE")));
    QVERIFY(shared.contains(QStringLiteral(" 管材: 钢筋混凝土管、矩形明沟、梯形暗沟<")));
    // The printed table has no sheet “计算说明”: the same lines there, per segment.
    const QStringList notes = DetailBookNotes(plan);
    // In the one-P row the segments agree on both P and formula, and no notes are made.
    if (lastP == 2.0) {
        QVERIFY(notes.isEmpty());
    } else {
        QCOMPARE(notes.size(), 3);
        QCOMPARE(notes[0], QStringLiteral("管段1-2：重现期P=2年，暴雨强度公式：q=2424.17(1+0.533lgP)/(t+11.0)^0.668（出处：甲）"));
        QCOMPARE(notes[2], QStringLiteral("管段3-4：重现期P=5年，暴雨强度公式：q=1000(1+0.5lgP)/(t+10)^0.7（出处：乙）"));
    }
}


void TestExcelExport::reviewerSheetWithModelCheck_data()
{
    // The chain as it stands, or as a network whose table order differs from the order of
    // its calculation (the book's): Y2-Y3 is calculated last.
    QTest::addColumn<QStringList>("names"); // 起点井:终点井 per segment in table order; empty: a chain
    QTest::addColumn<QStringList>("bookOrder"); // the segment numbers in the sheet's rows
    QTest::newRow("chain") << QStringList{} << QStringList{QStringLiteral("1-2"), QStringLiteral("2-3"), QStringLiteral("3-4")};
    // In the network, Y1-Y2 and Y4-Y2 both end at Y2, where Y2-Y3 starts. The sheet lists Y2-Y3
    // last, although it comes first in the table.
    QTest::newRow("network") << QStringList{QStringLiteral("Y2:Y3"), QStringLiteral("Y1:Y2"), QStringLiteral("Y4:Y2")}
                             << QStringList{QStringLiteral("Y1-Y2"), QStringLiteral("Y4-Y2"), QStringLiteral("Y2-Y3")};
}

// A current model check adds its findings to each segment's 校核意见 (after the rules' own;
// "无" gives way) and lists the model's own lines under the table.
void TestExcelExport::reviewerSheetWithModelCheck()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, bookOrder);
    DetailCalcList list = threeSegments(QStringLiteral("钢筋混凝土管"));
    for (int i = 0; i < names.size(); ++i) {
        // A name "Y2:Y3" splits into the start well Y2 and the end well Y3; the segment number is
        // then written with a dash.
        list[i].D_起点井 = names[i].section(QLatin1Char(':'), 0, 0);
        list[i].D_终点井 = names[i].section(QLatin1Char(':'), 1, 1);
    }
    // Findings by table index: the first segment twice (its capacity and its manhole), the
    // third once, the second none; two lines of the model.
    const QString number0 = names.isEmpty() ? QStringLiteral("1-2") : QStringLiteral("Y2-Y3");
    const QString number2 = names.isEmpty() ? QStringLiteral("3-4") : QStringLiteral("Y4-Y2");
    ModelCheck::TableFindings findings;
    // Two findings go to table index 0 and one to index 2, given out of order. The two for index 0
    // must come back joined in the order they were added.
    findings.cells << ModelCheck::TableFinding{0, 22, QStringLiteral("[模型校核] 管段%1超载").arg(number0)}
                   << ModelCheck::TableFinding{2, 0, QStringLiteral("[模型校核] 管段%1起点井溢流").arg(number2)}
                   << ModelCheck::TableFinding{0, 0, QStringLiteral("[模型校核] 管段%1起点井溢流").arg(number0)};
    findings.model << QStringLiteral("[模型校核] 地表径流连续性误差-0.03%") << QStringLiteral("[模型校核] 管网演算连续性误差0.05%");
    DetailBookPlan plan = PlanDetailBook(gridOf(list), heading(), list);
    // Setting a check on a plan that has segments marks the plan as model-checked.
    SetDetailBookModelCheck(plan, findings, list);
    QVERIFY(plan.modelChecked);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    WriteDetailBook(path, plan);

    const QJsonArray rows = TestWorkbook::sheetRows(path, QStringLiteral("计算说明"));
    // The heading, three segments, a blank row, the model's heading and its two lines.
    QCOMPARE(rows.size(), 8);
    QStringList numbers;
    for (int i = 1; i <= 3; ++i)
        numbers << rows[i].toArray()[0].toString();
    // The segment rows follow the calculation order, not the table order.
    QCOMPARE(numbers, bookOrder);
    QHash<QString, QString> review;
    for (int i = 1; i <= 3; ++i)
        review.insert(rows[i].toArray()[0].toString(), rows[i].toArray()[9].toString());
    // The findings are joined with a newline in the order they were added, and the default "无" is
    // left out.
    QCOMPARE(review.value(number0), QStringLiteral("[模型校核] 管段%1超载\n[模型校核] 管段%1起点井溢流").arg(number0));
    QCOMPARE(review.value(number2), QStringLiteral("[模型校核] 管段%1起点井溢流").arg(number2));
    const QString other = names.isEmpty() ? QStringLiteral("2-3") : QStringLiteral("Y1-Y2");
    // The segment without findings keeps "无".
    QCOMPARE(review.value(other), QStringLiteral("无"));
    QVERIFY(rows[4].toArray()[0].isNull());
    QVERIFY2(rows[5].toArray()[0].toString().startsWith(QStringLiteral("模型校核")), qPrintable(rows[5].toArray()[0].toString()));
    QCOMPARE(rows[6].toArray()[0].toString(), findings.model[0]);
    QCOMPARE(rows[7].toArray()[0].toString(), findings.model[1]);

    // Without a check (or with none current) the sheet is as before.
    SetDetailBookModelCheck(plan, std::nullopt, list);
    QVERIFY(!plan.modelChecked);
    QVERIFY(plan.modelLines.isEmpty());
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestExcelExport)
#include "tst_excel_export.moc"
