// "打印计算书" and "导出PDF" from the main window: the title block asked once and kept,
// the book of the current inputs in a PDF (read back with pdftotext), the detailed mode's
// table, printing without a printer, and the calculation's errors.
#include "shell/gui/PrintCommands.h"
#include "shell/gui/StormCalcSources.h"
#include "tests/gui/MainWindowFixture.h"

#include "detail/gui/DetailPanel.h"
#include "detail/gui/UnitAddModifyData.h"

#include <QDialog>
#include <QProcess>
#include <QStandardPaths>

class TestPrintCommands : public QObject, public MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }
    void noPrinterSaysSo();
    void titleBlockAskedOnce();
    void cancelledTitleBlockWritesNothing();
    void exportedBookHoldsTheWindowsBook_data();
    void exportedBookHoldsTheWindowsBook();
    void detailedModeExportsTheTable();
    void detailedModeHeadingNamesTheSegmentsP_data();
    void detailedModeHeadingNamesTheSegmentsP();
    void calculationErrorIsReported();
    void printPreviewShowsThePages();

private:
    QString pdfPath(const QString &name) const { return m_dataDir->filePath(name); }
    void keepTitleBlock()
    {
        BookDocument::saveTitleBlock(w->SettingsFile, {QStringLiteral("测试工程"), QStringLiteral("王工"), BookDocument::today(),
                                                       QStringLiteral("孙工"), QStringLiteral("周总")});
    }
};

static QString pdfText(const QString &file)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("[ \\t\\x{3000}]+")));
    return text;
}

void TestPrintCommands::noPrinterSaysSo()
{
    if (PrintCommands::HasPrinter())
        QSKIP("this system has a printer");
    start();
    PrintCommands::PrintCalcBookClick(PrintSourceOf(*w));
    QCOMPARE(Seam::lastMessage().text, PrintCommands::NoPrinterText());
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    // Nothing else was asked: no title block, no print dialog.
    QVERIFY(Seam::dialogs().isEmpty());
    QVERIFY(!BookDocument::hasTitleBlock(w->SettingsFile));
    // The same for the table of the detailed mode.
    QVERIFY(!PrintCommands::PrintTable(w.get(), BookDocument::TablePrint{}));
    QCOMPARE(Seam::messages().size(), 2);
}

void TestPrintCommands::titleBlockAskedOnce()
{
    start();
    Seam::setNextDialogResult(QDialog::Accepted);
    Seam::setNextFileName(pdfPath(QStringLiteral("一")));
    QCOMPARE(PrintCommands::ExportPdfClick(PrintSourceOf(*w)), pdfPath(QStringLiteral("一.pdf")));
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().first().objectName, QStringLiteral("FormTitleBlock"));
    QVERIFY(BookDocument::hasTitleBlock(w->SettingsFile));
    Seam::setNextFileName(pdfPath(QStringLiteral("二.pdf")));
    QCOMPARE(PrintCommands::ExportPdfClick(PrintSourceOf(*w)), pdfPath(QStringLiteral("二.pdf")));
    QCOMPARE(Seam::dialogs().size(), 1);
    // The written PDF is opened.
    QCOMPARE(Seam::openedUrls().last(), QUrl::fromLocalFile(pdfPath(QStringLiteral("二.pdf"))));
    // "计算书标题栏..." asks again.
    PrintCommands::EditTitleBlockClick(w.get(), w->SettingsFile);
    QCOMPARE(Seam::dialogs().size(), 2);
    // The main window's settings, written when it closes, keep the title block.
    w.reset();
    QVERIFY(BookDocument::hasTitleBlock(optionsPath()));
}

void TestPrintCommands::cancelledTitleBlockWritesNothing()
{
    start();
    Seam::setNextFileName(pdfPath(QStringLiteral("三.pdf")));
    QVERIFY(PrintCommands::ExportPdfClick(PrintSourceOf(*w)).isEmpty()); // the dialog answers Rejected
    QVERIFY(!QFile::exists(pdfPath(QStringLiteral("三.pdf"))));
    QVERIFY(!BookDocument::hasTitleBlock(w->SettingsFile));
}

void TestPrintCommands::exportedBookHoldsTheWindowsBook_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("屋面单斗重力流") << 1;
    QTest::newRow("屋面多斗重力流") << 2;
    QTest::newRow("室外估算") << 3;
}

void TestPrintCommands::exportedBookHoldsTheWindowsBook()
{
    QFETCH(int, mode);
    start();
    keepTitleBlock();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    chooseMode(mode);
    const QString shown = child<QPlainTextEdit>(w, "Memo_Result")->toPlainText();
    QVERIFY(shown.startsWith(QStringLiteral("计算过程：")));
    Seam::setNextFileName(pdfPath(QStringLiteral("书.pdf")));
    QCOMPARE(PrintCommands::ExportPdfClick(PrintSourceOf(*w)), pdfPath(QStringLiteral("书.pdf")));
    QVERIFY(QFileInfo(pdfPath(QStringLiteral("书.pdf"))).size() > 1000);
    const QString text = pdfText(pdfPath(QStringLiteral("书.pdf")));
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    // The designed book, line by line (the rule-check section after it wraps in print).
    const QString designed = shown.left(shown.indexOf(QStringLiteral("[规范校核]")));
    for (QString line : designed.split(QLatin1Char('\n'))) {
        line.remove(QRegularExpression(QStringLiteral("[ \\t\\r]+")));
        if (!line.isEmpty())
            QVERIFY2(text.contains(line), qPrintable(line));
    }
    QVERIFY(text.contains(QStringLiteral("测试工程")));
    QVERIFY(text.contains(QStringLiteral("[规范校核]")));
    // The main window's book is untouched by the export.
    QCOMPARE(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText(), shown);
}

void TestPrintCommands::detailedModeExportsTheTable()
{
    start();
    keepTitleBlock();
    chooseMode(4);
    PrintCommands::ExportPdfClick(PrintSourceOf(*w));
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("没有计算结果可以输出！"));
    DetailCalcList list;
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = 40;
    d.D_本段汇水面积_ha = 0.2;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_管径mm = 300;
    d.D_流速_ms = 0.5;
    d.D_重现期_y = 3;
    list << d;
    Seam::setNextFileName(pdfPath(QStringLiteral("表")));
    QCOMPARE(PrintCommands::ExportPdfClick(PrintSourceOf(*w, &list)), pdfPath(QStringLiteral("表.pdf")));
    const QString text = pdfText(pdfPath(QStringLiteral("表.pdf")));
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY(text.contains(QStringLiteral("雨水管渠计算表（室外详算）")));
    QVERIFY(text.contains(QStringLiteral("管(沟)材质")));
    QVERIFY(text.contains(QStringLiteral("×管段1-2流速0.5m/s")));
    // The storm formula, P and t1 the chain was calculated with, as in the workbook.
    const TFormulaObject *formula = w->engine().currentFormula();
    QVERIFY(formula);
    QString shown = formula->A_显示公式;
    shown.remove(QRegularExpression(QStringLiteral("[ \\t]+")));
    QVERIFY2(text.contains(QStringLiteral("暴雨强度公式：") + shown), qPrintable(shown + QStringLiteral("\n") + text));
    // P is the segments' (each carries its own), never the main window's default.
    QVERIFY(text.contains(QStringLiteral("各管段重现期P=3年")));
    QVERIFY(!text.contains(QStringLiteral("默认重现期")));
    QVERIFY(text.contains(QStringLiteral("地面集水时间t1(分钟)：t1=%1").arg(child<QLineEdit>(w, "EditStormTime")->text())));
    // The title block signs for the designer, the checker and the reviewer.
    for (const char16_t *label : {u"设计人", u"校对", u"审核"})
        QVERIFY2(text.contains(QString::fromUtf16(label)), qPrintable(QString::fromUtf16(label)));
    QVERIFY(text.contains(QStringLiteral("孙工")));
    QVERIFY(text.contains(QStringLiteral("周总")));
}

void TestPrintCommands::detailedModeHeadingNamesTheSegmentsP_data()
{
    QTest::addColumn<QString>("secondP"); // the second segment's P; the first has 3
    QTest::addColumn<QString>("pLine");
    QTest::newRow("one P") << "3" << "各管段重现期P=3年";
    QTest::newRow("two Ps") << "10" << "重现期P(年)：见计算说明";
}

// The main window's P (5) and material are what new segments start with; the chain's PDF
// names the P the segments were calculated with, and lists them per segment where they
// differ.
void TestPrintCommands::detailedModeHeadingNamesTheSegmentsP()
{
    QFETCH(QString, secondP);
    QFETCH(QString, pLine);
    start();
    keepTitleBlock();
    chooseMode(4);
    selectCity(QStringLiteral("甘肃"), QStringLiteral("平凉"));
    DetailPanel *panel = child<DetailPanel>(w, "Panel_CalcDetail");
    for (const QString &p : {QStringLiteral("3"), secondP}) {
        panel->AddDetailRow();
        TFormAddDetailData *d = panel->detailDialog();
        d->edt_PipeLength->setText(QStringLiteral("100"));
        d->edt_WaterArea->setText(QStringLiteral("5000"));
        d->edt_RepeatYear->setText(p);
        d->btn_Add->click();
    }
    panel->btn_XiangSuan1Click(4);
    QCOMPARE(panel->resultsState(), DetailResults::Current);
    // The defaults change after the calculation: the results stay current.
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    selectMaterial(QStringLiteral("HDPE双壁波纹管"));
    QCOMPARE(panel->resultsState(), DetailResults::Current);
    const QString material = panel->detailCalcList().first().D_管道材质;
    QVERIFY(material != QStringLiteral("HDPE双壁波纹管"));

    Seam::clearRecords();
    Seam::setNextFileName(pdfPath(QStringLiteral("链")));
    QCOMPARE(PrintCommands::ExportPdfClick(PrintSourceOf(*w, &panel->detailCalcList())), pdfPath(QStringLiteral("链.pdf")));
    QVERIFY(Seam::messages().isEmpty()); // nothing stale to recalculate
    const QString text = pdfText(pdfPath(QStringLiteral("链.pdf")));
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    QVERIFY2(text.contains(pLine), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("P=5年")));
    QVERIFY(!text.contains(QStringLiteral("默认重现期")));
    QVERIFY2(text.contains(QStringLiteral("管材：") + material), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("HDPE")));
    if (secondP == QLatin1String("3")) {
        QVERIFY(!text.contains(QStringLiteral("[计算说明]")));
    } else {
        // What "见计算说明" refers to: each segment with its P.
        QVERIFY(text.contains(QStringLiteral("[计算说明]")));
        QVERIFY(text.contains(QStringLiteral("管段1-2：重现期P=3年")));
        QVERIFY(text.contains(QStringLiteral("管段2-3：重现期P=10年")));
    }
}

void TestPrintCommands::printPreviewShowsThePages()
{
    start();
    keepTitleBlock();
    DetailCalcList list;
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = 40;
    d.D_本段汇水面积_ha = 0.2;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    list << d;
    const BookDocument::TablePrint table = BookDocument::tableOfDetail(list, true, {}, QStringLiteral("北京市"),
                                                                       QStringLiteral("北京"));
    // The user looks and closes the preview: nothing is printed.
    Seam::setNextDialogResult(QDialog::Rejected);
    const PrintCommands::Preview shown = PrintCommands::PreviewTable(w.get(), table);
    QVERIFY(!shown.printed);
    QCOMPARE(shown.pages, 1);
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().last().objectName, QStringLiteral("PrintPreview"));
    QCOMPARE(Seam::dialogs().last().title, QStringLiteral("打印预览"));
    // The book of the modes 1 to 3 as well, printed from the preview.
    Seam::setNextDialogResult(QDialog::Accepted);
    const PrintCommands::Preview book = PrintCommands::PreviewBook(w.get(), PrintCommands::BookOfSource(PrintSourceOf(*w), {}));
    QVERIFY(book.printed);
    QVERIFY(book.pages >= 1);
    QCOMPARE(Seam::dialogs().size(), 2);
    QVERIFY(Seam::messages().isEmpty());
}

void TestPrintCommands::calculationErrorIsReported()
{
    start();
    keepTitleBlock();
    selectCity(QStringLiteral("甘肃"), QStringLiteral("平凉"));
    child<QLineEdit>(w, "EditRepeatYear")->setText(QStringLiteral("4"));
    Seam::setNextFileName(pdfPath(QStringLiteral("错.pdf")));
    QVERIFY(PrintCommands::ExportPdfClick(PrintSourceOf(*w)).isEmpty());
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    QVERIFY(!QFile::exists(pdfPath(QStringLiteral("错.pdf"))));
}

QTEST_MAIN(TestPrintCommands)
#include "tst_print_commands.moc"
