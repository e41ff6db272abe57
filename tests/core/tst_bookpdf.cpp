// The calculation book and the segment table as printed documents, read back by a real PDF
// reader (poppler's pdftotext, pdfinfo and pdftoppm): the book's lines, the title block,
// the typeset formula and the page numbers; the table's heading row on every page, its
// totals and rule checks; the title block kept in the settings file; the command-line
// program's "book --pdf".
#include "book/BookDocument.h"
#include "common/IniFile.h"
#include "common/StormError.h"
#include "tests/common/CliRunner.h"
#include "tests/common/FixtureCatalogue.h"
#include "tests/common/TestPaths.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace BookDocument;

// Turns a calculation into a `Book` or `TablePrint`, writes it with `writePdf` or `writeTablePdf`,
// and reads the PDF back through poppler's command-line tools run as child processes. Printed text
// is compared with the book after all blanks are removed, so spacing differences never fail a
// check. `engineFor` builds a fresh engine on the fixture catalogue for each city and points its
// user formula and pipe files at names never written. `bookOf` wraps that with a fixed request and
// title block. `initTestCase` must run first: it fails when the tools are absent and loads the
// fixture. Every file lands in `m_dir`, which `cleanupTestCase` can copy out.
class TestBookPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titleBlockSettings();
    void columnsAlignedForPrint();
    void pdfHoldsBookAndFormula();
    void pagesAndPageNumbers();
    void pageRendersToPng();
    void lookupBookHasNoFraction();
    void errors_data();
    void errors();
    void detailTablePdf();
    void cliBookPdf();
    void cleanupTestCase();

private:
    // Loaded once in `initTestCase` from the engine test data; every engine opens its path.
    std::unique_ptr<FixtureCatalogue> m_fixture;
    // Receives every PDF and PNG the tests write; removed with the test object unless copied out
    // first.
    QTemporaryDir m_dir;
    // Replaced on each `engineFor` call, so a reference it returned is only good until the next
    // call.
    std::unique_ptr<StormEngine> m_engine;
    StormEngine &engineFor(const QString &province, const QString &city);
    // Builds a mode-`mode` book for a city of 测试省 with project 某小区雨水工程, designer 张工 and a fixed
    // date, leaving checker and reviewer empty.
    Book bookOf(int mode, const QString &city = QStringLiteral("手动市"));
};

namespace {

// Runs a program found on the PATH, waits at most 60 s, and returns its standard output decoded as
// UTF-8; the exit code is written only when a pointer is given.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(program), args);
    p.waitForFinished(60000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &file)
{
    // `-layout` keeps the printed columns in place, and `-` sends the text to standard output.
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             file, QStringLiteral("-")});
}

int pdfPages(const QString &file)
{
    // `pdfinfo` prints a line "Pages: N"; the multiline option lets `^` match at any line. With no
    // match, the empty capture converts to 0.
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    return pages.match(run(QStringLiteral("pdfinfo"), {file})).captured(1).toInt();
}

// Blanks do not matter when comparing a printed line with the book: the book pads its
// columns for the screen font, and a reader spaces the printed glyphs its own way.
QString squeezed(const QString &text)
{
    // The ideographic space U+3000 is removed along with ordinary blanks and tabs.
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\x{3000}]+"));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.replace(blanks, QString());
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList bookLines(const QString &book)
{
    QStringList out;
    // CRLF is turned into LF first; lines holding only blanks are dropped, and the others keep
    // their blanks for `squeezed` to remove later.
    for (const QString &line : QString(book).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

} // namespace

void TestBookPdf::initTestCase()
{
    // A failure here stops every test of the class, instead of letting the PDF checks fail one by
    // one.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("poppler-utils (pdftotext, pdfinfo, pdftoppm) is not installed: scripts/install-deps.sh installs it");
    m_fixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    QVERIFY(m_dir.isValid());
}

StormEngine &TestBookPdf::engineFor(const QString &province, const QString &city)
{
    m_engine = std::make_unique<StormEngine>(BookText::fixedEstimate());
    // These two files are never created by the tests, so the engine finds no user formulas or
    // pipes.
    m_engine->setUserFormulaFile(m_dir.filePath(QStringLiteral("none.txt")));
    m_engine->setUserPipesFile(m_dir.filePath(QStringLiteral("none.ini")));
    m_engine->openCatalogue(m_fixture->path());
    m_engine->loadCityList(province);
    m_engine->loadCity(province, city, false);
    return *m_engine;
}

Book TestBookPdf::bookOf(int mode, const QString &city)
{
    StormEngine &e = engineFor(QStringLiteral("测试省"), city);
    CalcRequest r;
    r.mode = mode;
    r.province = QStringLiteral("测试省");
    r.city = city;
    // Mode 3 sizes reinforced concrete pipe at slope "1"; the other modes use PVC-U at slope "10".
    r.material = mode == 3 ? QStringLiteral("钢筋混凝土管") : QStringLiteral("PVC-U雨水管");
    r.hengGuanPoDu = mode == 3 ? QStringLiteral("1") : QStringLiteral("10");
    return bookOfCalculation(e, r, true, {QStringLiteral("某小区雨水工程"), QStringLiteral("张工"), QStringLiteral("2025/03/01"), {}, {}});
}

void TestBookPdf::titleBlockSettings()
{
    const QString ini = m_dir.filePath(QStringLiteral("options.ini"));
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[LASTDATA]\r\n\xca\xa1=abc\r\n"); // 省=abc in GBK
    f.close();
    // A settings file holding only another section has no title block, and its date defaults to
    // today.
    QVERIFY(!hasTitleBlock(ini));
    QCOMPARE(loadTitleBlock(ini).date, today());

    saveTitleBlock(ini, {QStringLiteral("某小区雨水工程"), QStringLiteral("张工"), today(), {}, {}});
    QVERIFY(hasTitleBlock(ini));
    TitleBlock t = loadTitleBlock(ini);
    QCOMPARE(t.project, QStringLiteral("某小区雨水工程"));
    QCOMPARE(t.designer, QStringLiteral("张工"));
    QCOMPARE(t.date, today());
    // Today's date is not kept; another date is.
    QVERIFY(!IniFile(ini).hasKey(settingsSection(), QStringLiteral("日期")));
    saveTitleBlock(ini, {QStringLiteral("某小区雨水工程"), QStringLiteral("张工"), QStringLiteral("2024/12/31"), {}, {}});
    QCOMPARE(loadTitleBlock(ini).date, QStringLiteral("2024/12/31"));
    // The checker and the reviewer beside the designer.
    TitleBlock signed_ = t;
    signed_.checker = QStringLiteral("李工");
    signed_.reviewer = QStringLiteral("赵总");
    saveTitleBlock(ini, signed_);
    QCOMPARE(loadTitleBlock(ini).checker, QStringLiteral("李工"));
    QCOMPARE(loadTitleBlock(ini).reviewer, QStringLiteral("赵总"));
    QCOMPARE(IniFile(ini).readString(settingsSection(), QStringLiteral("校对")), QStringLiteral("李工"));
    QCOMPARE(IniFile(ini).readString(settingsSection(), QStringLiteral("审核")), QStringLiteral("赵总"));
    // The rest of the settings file stays.
    QCOMPARE(IniFile(ini).readString(QStringLiteral("LASTDATA"), QStringLiteral("省")), QStringLiteral("abc"));
    // Saving into a folder that does not exist throws instead of failing silently.
    QVERIFY_THROWS_EXCEPTION(StormError, saveTitleBlock(m_dir.filePath(QStringLiteral("无此目录/options.ini")), t));
}

void TestBookPdf::columnsAlignedForPrint()
{
    const Book book = bookOf(2);
    // Suspended pipe, riser and discharge pipe lines: the capacity column starts at the
    // same width in the monospaced font.
    const auto measure = monospaceMeasure();
    QList<int> starts;
    for (const QString &line : bookLines(book.text)) {
        const qsizetype at = line.indexOf(QStringLiteral("排水能力 = "));
        // Only lines naming both the minimum diameter and the capacity count, and the capacity
        // must not start the line.
        if (line.contains(QStringLiteral("最小管径")) && at > 0)
            starts << measure(line.left(at));
    }
    QCOMPARE(starts.size(), 3);
    QCOMPARE(starts.at(0), starts.at(1));
    QCOMPARE(starts.at(1), starts.at(2));
    QVERIFY(starts.first() >= 145);

    // Apart from the blanks it is the book the window shows, followed by the checks.
    StormEngine &e = engineFor(QStringLiteral("测试省"), QStringLiteral("手动市"));
    CalcRequest r;
    r.mode = 2;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("手动市");
    r.material = QStringLiteral("PVC-U雨水管");
    const QString screen = e.calculate(r).book;
    QVERIFY(book.text.size() > screen.size());
    // The book is the screen text followed by a checks section from "[规范校核]" on. If that marker
    // were absent, `indexOf` would give -1 and `left(-1)` would return the whole text.
    QCOMPARE(squeezed(book.text.left(book.text.indexOf(QStringLiteral("[规范校核]")))), squeezed(screen));
    QVERIFY(book.hasFormula);
    QCOMPARE(book.heading, QStringLiteral("雨水计算书（屋面多斗重力流）"));
    QCOMPARE(book.subject, (QStringList{"地区：测试省-手动市", "公式：公式一 总公式"}));
}

void TestBookPdf::pdfHoldsBookAndFormula()
{
    Book book = bookOf(3);
    book.title.checker = QStringLiteral("李工");
    book.title.reviewer = QStringLiteral("赵总");
    const QString file = m_dir.filePath(QStringLiteral("计算书.pdf"));
    // Mode 3 gives the outdoor estimate book, with the checker and reviewer filled in just before.
    writePdf(book, file);
    const QString text = squeezed(pdfText(file));
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    // Every non-blank book line must appear in the read text; a failure prints the missing line
    // and the whole text.
    for (const QString &line : bookLines(book.text))
        QVERIFY2(text.contains(squeezed(line)), qPrintable(QStringLiteral("missing: ") + line + QStringLiteral("\n---\n") + text));
    // After squeezing, the page label reads "第1页共1页" and the title block's captions and values
    // appear as plain runs.
    for (const QString &s : {QStringLiteral("雨水计算书（室外估算）"), QStringLiteral("工程名称"), QStringLiteral("某小区雨水工程"),
                             QStringLiteral("设计人"), QStringLiteral("张工"), QStringLiteral("2025/03/01"),
                             QStringLiteral("校对"), QStringLiteral("李工"), QStringLiteral("审核"), QStringLiteral("赵总"),
                             QStringLiteral("第1页共1页"), QStringLiteral("[规范校核]")})
        QVERIFY2(text.contains(s), qPrintable(s));
    // The typeset formula: its numerator and its denominator as drawn.
    QVERIFY(book.hasFormula);
    QVERIFY2(text.contains(squeezed(book.captions.numerator)), qPrintable(book.captions.numerator));
    QVERIFY2(text.contains(squeezed(book.captions.denominator)), qPrintable(book.captions.denominator));
    QCOMPARE(pdfPages(file), 1);
}

void TestBookPdf::pagesAndPageNumbers()
{
    Book book = bookOf(1);
    QString text = book.text;
    for (int i = 1; i <= 150; ++i)
        text += QStringLiteral("  第%1行 = %2\r\n").arg(i).arg(i * 1.5);
    book.text = text;
    const QString file = m_dir.filePath(QStringLiteral("长计算书.pdf"));
    writePdf(book, file);
    const int pages = pdfPages(file);
    QVERIFY(pages >= 3);
    const QString read = squeezed(pdfText(file));
    // Both placeholders take the page count, so this matches only the label on the last page.
    QVERIFY(read.contains(QStringLiteral("第%1页共%1页").arg(pages)));
    QVERIFY(read.contains(QStringLiteral("第150行=225")));
    // The project heads every page.
    QCOMPARE(read.count(QStringLiteral("某小区雨水工程")), pages + 1); // + the title block
}

void TestBookPdf::pageRendersToPng()
{
    const QString file = m_dir.filePath(QStringLiteral("页面.pdf"));
    writePdf(bookOf(2), file);
    const QString prefix = m_dir.filePath(QStringLiteral("page"));
    int code = -1;
    // Renders only page 1 at 60 dpi; `-singlefile` writes `prefix.png` without a page-number
    // suffix.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"), QStringLiteral("-f"),
                                     QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                                     file, prefix},
        &code);
    QCOMPARE(code, 0);
    const QImage page(prefix + QStringLiteral(".png"));
    QVERIFY(!page.isNull());
    // A4 portrait at 60 dpi.
    QVERIFY(qAbs(page.width() - 496) <= 2 && qAbs(page.height() - 702) <= 2);
    // Ink in the title block's frame, the formula and the text, none in the margins.
    int dark = 0;
    int darkInMargin = 0;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            // Any pixel whose gray level is below 128 counts as ink.
            if (qGray(page.pixel(x, y)) < 128) {
                ++dark;
                if (x < 40) // 20 mm left margin = 47 px
                    ++darkInMargin;
            }
        }
    }
    QVERIFY(dark > 2000);
    QCOMPARE(darkInMargin, 0);
}

void TestBookPdf::lookupBookHasNoFraction()
{
    StormEngine &e = engineFor(QStringLiteral("测试省"), QStringLiteral("查表市"));
    CalcRequest r;
    r.mode = 1;
    r.province = QStringLiteral("测试省");
    r.city = QStringLiteral("查表市");
    r.repeatYear = QStringLiteral("5");
    r.stormTime = QStringLiteral("10");
    r.material = QStringLiteral("PVC-U雨水管");
    // An empty title block is enough here; the check is the caption in place of a typeset
    // fraction.
    const Book book = bookOfCalculation(e, r, true, {});
    QVERIFY(!book.hasFormula);
    QCOMPARE(book.formulaCaption, QStringLiteral("q = 250.5 (L/s.ha)"));
    // A table lookup sizes nothing: no checks.
    QVERIFY(!book.text.contains(QStringLiteral("[规范校核]")));
    const QString file = m_dir.filePath(QStringLiteral("查表.pdf"));
    writePdf(book, file);
    // Blanks are removed, so the caption is searched without its spaces.
    QVERIFY(squeezed(pdfText(file)).contains(QStringLiteral("q=250.5(L/s.ha)")));
}

void TestBookPdf::errors_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("message");
    QTest::newRow("mode 4 has no book") << QStringLiteral("测试省") << QStringLiteral("手动市") << 4 << QStringLiteral("5")
                                        << QStringLiteral("室外详算没有计算书，请打印计算表");
    QTest::newRow("refused P") << QStringLiteral("甘肃") << QStringLiteral("平凉") << 1 << QStringLiteral("4")
                               << QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年");
    QTest::newRow("bad input") << QStringLiteral("测试省") << QStringLiteral("手动市") << 1 << QStringLiteral("x")
                               << QStringLiteral("出错：[重现期P]数值有误，请检查！");
    QTest::newRow("no formula for P") << QStringLiteral("测试省") << QStringLiteral("四类市") << 1 << QStringLiteral("4")
                                      << QStringLiteral("没有对应的公式");
}

void TestBookPdf::errors()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(int, mode);
    QFETCH(QString, P);
    QFETCH(QString, message);
    StormEngine &e = engineFor(province, city);
    CalcRequest r;
    r.mode = mode;
    r.province = province;
    r.city = city;
    r.repeatYear = P;
    r.stormTime = QStringLiteral("10");
    r.material = QStringLiteral("PVC-U雨水管");
    try {
        // Each row must throw a `StormError` whose message matches exactly; returning normally
        // fails the row.
        bookOfCalculation(e, r, false, {});
        QFAIL("no error");
    } catch (const StormError &err) {
        QCOMPARE(err.message(), message);
    }
    // Also checked in every row: writing into a missing folder throws.
    QVERIFY_THROWS_EXCEPTION(StormError, writePdf(bookOf(1), m_dir.filePath(QStringLiteral("无此目录/x.pdf"))));
}

void TestBookPdf::detailTablePdf()
{
    DetailCalcList list;
    // 45 segments give a table longer than one page.
    for (int i = 0; i < 45; ++i) {
        TDetailCalcData d = NewDetailCalcData();
        d.D_管段长度_m = 30 + i;
        d.D_本段汇水面积_ha = 0.12;
        d.D_本段径流系数 = 0.65;
        d.D_重现期_y = 3;
        d.D_汇流时间_min = 10 + i;
        d.D_管内时间_min = 0.5;
        d.D_暴雨强度_lsha = 250 - i;
        d.D_综合径流系数 = 0.65;
        d.D_设计流量_ls = 20 + i;
        d.D_管道材质 = QStringLiteral("钢筋混凝土管");
        d.D_管径前缀 = QStringLiteral("d");
        d.D_管径mm = 300;
        d.D_内径mm = 300;
        d.D_坡度千分之 = 3;
        // Only the first segment runs at 0.6 m/s, which gives the single highlight and the single
        // velocity check line below.
        d.D_流速_ms = i == 0 ? 0.6 : 0.9;
        d.D_排水能力_ls = 60;
        d.D_管道坡降_m = 0.09;
        list << d;
    }
    TablePrint table = tableOfDetail(list, false, {QStringLiteral("某小区雨水工程"), QStringLiteral("张工"), today(), {}, {}},
                                     QStringLiteral("测试省"), QStringLiteral("手动市"));
    // The storm data the chain was calculated with, as in the workbook's heading.
    table.subject << detailStormSubject(QStringLiteral("q=2001(1+0.811lgP)/(t+8)^0.711"), QStringLiteral("各管段重现期P=3年"),
                                        QStringLiteral("10"), QStringLiteral("钢筋混凝土管"));
    QCOMPARE(table.subject, (QStringList{QStringLiteral("地区：测试省-手动市"),
                                         QStringLiteral("暴雨强度公式：q=2001(1+0.811lgP)/(t+8)^0.711"),
                                         QStringLiteral("各管段重现期P=3年"), QStringLiteral("地面集水时间t1(分钟)：t1=10"),
                                         QStringLiteral("管材：钢筋混凝土管")}));
    QCOMPARE(table.highlights.size(), 1);
    const QString file = m_dir.filePath(QStringLiteral("计算表.pdf"));
    writeTablePdf(table, file);
    const int pages = pdfPages(file);
    QVERIFY(pages >= 2);
    const QString text = squeezed(pdfText(file));
    // The heading row on every page (the material's heading is never wrapped: its column
    // is as wide as the material names).
    QCOMPARE(text.count(QStringLiteral("管(沟)材质")), pages);
    // Segment i is labelled from i + 1 to i + 2, so the 45th reads "45-46" and the first "1-2".
    QVERIFY(text.contains(QStringLiteral("45-46")));
    QVERIFY(text.contains(QStringLiteral("管(沟)总长(不含支管)：") + DetailTotals::lengthText(DetailTotals::totalLength(list)) + "m"));
    // 45 segments × 0.12 ha = 5.4 ha, printed with four decimals.
    QVERIFY(text.contains(QStringLiteral("总汇水面积：5.4000ha")));
    QVERIFY(text.contains(QStringLiteral("[规范校核]")));
    QVERIFY(text.contains(QStringLiteral("×管段1-2流速0.6m/s")));
    QVERIFY(text.contains(QStringLiteral("第%1页共%1页").arg(pages)));
    // Branch columns are hidden without branch areas.
    QVERIFY(!text.contains(QStringLiteral("支管面积ha")));
    // Each subject line after the region line must appear somewhere in the read text.
    for (const QString &line : table.subject.mid(1))
        QVERIFY2(text.contains(squeezed(line)), qPrintable(line));
    QCOMPARE(text.count(QStringLiteral("暴雨强度公式")), 1); // on the first page only
}

void TestBookPdf::cliBookPdf()
{
    // A fresh, empty folder given to the program as its data directory.
    QTemporaryDir data;
    const QString file = m_dir.filePath(QStringLiteral("cli计算书.pdf"));
    const QStringList args = {QStringLiteral("book"), QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("--mode"),
                              QStringLiteral("2")};
    const CliResult r = runCli(args + QStringList{QStringLiteral("--pdf"), file, QStringLiteral("--project"),
                                                  QStringLiteral("命令行工程"), QStringLiteral("--designer"), QStringLiteral("李工")},
                               {}, {QStringLiteral("STORMCALC_DATA_DIR=") + data.path()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(QFileInfo::exists(file), qPrintable(r.err));
    // The standard output is the book as without --pdf.
    QCOMPARE(r.out, runCli(args).out);
    const QString text = squeezed(pdfText(file));
    for (const QString &line : bookLines(r.out))
        QVERIFY2(text.contains(squeezed(line)), qPrintable(line));
    QVERIFY(text.contains(QStringLiteral("命令行工程")));
    QVERIFY(text.contains(QStringLiteral("李工")));
    // This command-line mode-2 book carries no checks section.
    QVERIFY(!text.contains(QStringLiteral("[规范校核]")));
    // A file that cannot be written is an error.
    const CliResult bad = runCli(args + QStringList{QStringLiteral("--pdf"), m_dir.filePath(QStringLiteral("无此目录/x.pdf"))},
                                 {}, {QStringLiteral("STORMCALC_DATA_DIR=") + data.path()});
    // Exit code 1 and a message on standard error containing "无法" when the PDF cannot be written.
    QCOMPARE(bad.exitCode, 1);
    QVERIFY(bad.err.contains(QStringLiteral("无法")));
}

// STORM_KEEP_DIR names a folder that receives the documents and pages written, to look at.
void TestBookPdf::cleanupTestCase()
{
    const QString keep = qEnvironmentVariable("STORM_KEEP_DIR");
    // Nothing is copied when the variable is unset or the temporary folder was never created.
    if (keep.isEmpty() || !m_dir.isValid())
        return;
    // Only PDF and PNG files are copied, and `QFile::copy` leaves any file of the same name
    // already in the folder untouched.
    for (const QString &name : QDir(m_dir.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.png")}, QDir::Files))
        QFile::copy(m_dir.filePath(name), keep + QLatin1Char('/') + name);
}

QTEST_MAIN(TestBookPdf)
#include "tst_bookpdf.moc"
