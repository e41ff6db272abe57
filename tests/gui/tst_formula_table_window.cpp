// The main window's data status note and its formula table commands, through the real
// window over a small catalogue whose formulas carry each data status.
#include "editing/gui/UnitImportFormulas.h"
#include "common/TextFile.h"
#include "tests/gui/MainWindowFixture.h"

#include <QStringDecoder>
#include <QTextDocument>
#include <QTableWidget>

namespace {

// Four formulas in one province, one per city; the last column gives each data status (verified,
// secondary, legacy), and 标记市's title carries markup for the hover text test.
const char *const statusStormCsv =
    "id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior,status\n"
    "1,测试省,核对市,4369,2001,0.811,,8,0.711,核对市区,核对来源,总公式,,,1,verified\n"
    "2,测试省,转引市,4642,57.694,,53.476,31.546,1.008,转引市区,转引来源,总公式,,,1,secondary\n"
    "3,测试省,旧公式市,4369,1750,0.740,,10.400,0.730,旧市区,旧来源,总公式,,,1,legacy\n"
    "4,测试省,标记市,4369,2001,0.811,,8,0.711,标记市区,标记来源,<b>x</b>总公式,,,1,verified\n";

// Columns of a table for import, in the order the rows written below follow.
const QString header = QStringLiteral("province,city,style,unit,log,A,C,b,n,source");

} // namespace

class TestFormulaTableWindow : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void dataStatusNote_data();
    void dataStatusNote();
    void importThroughTheMenu();
    void cancelledImportWritesNothing();
    void refusedFileOpensNoPreview();
    void deviceIsRefusedWithoutReadingItAll();
    void exportThroughTheMenu();
    void hoverTextsShowMarkupAsWritten();

private:
    QTemporaryDir m_files;
    // Looks actions up by objectName and returns null when none matches, so a renamed action fails
    // at the QVERIFY rather than crashing on trigger.
    QAction *action(const char *name) const { return w->findChild<QAction *>(QLatin1String(name)); }
    QLabel *statusLabel() const { return w->findChild<QLabel *>(QStringLiteral("Label_DataStatus")); }
    QString writeFile(const QString &name, const QByteArray &bytes);
};

void TestFormulaTableWindow::initTestCase()
{
    setUpCatalogues();
    // The storm catalogue is replaced by statusStormCsv, while pipe.csv and table_g.csv take
    // pipeCsv and tableGCsv unchanged.
    m_catalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"), QString::fromUtf8(statusStormCsv)},
        {QStringLiteral("pipe.csv"), QString::fromUtf8(pipeCsv)},
        {QStringLiteral("table_g.csv"), QString::fromUtf8(tableGCsv)}});
    QVERIFY(m_files.isValid());
}

// Writes into the folder kept for the whole test case. If the open fails nothing is written but
// the path is still returned, so the test then meets a missing file.
QString TestFormulaTableWindow::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_files.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

void TestFormulaTableWindow::dataStatusNote_data()
{
    // note is the label text (empty means hidden), line the full status sentence shown as tooltip
    // and in the book.
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("line");
    QTest::newRow("verified") << "核对市" << "" << "";
    QTest::newRow("secondary") << "转引市" << "数据未经核对原文"
                               << "数据状态：单一转引资料，未经核对原文，设计前请核对当地最新发布文本";
    QTest::newRow("legacy") << "旧公式市" << "旧公式" << "数据状态：旧公式，已被新发布的公式取代，设计前请核对当地最新发布文本";
}

void TestFormulaTableWindow::dataStatusNote()
{
    QFETCH(QString, city);
    QFETCH(QString, note);
    QFETCH(QString, line);
    start();
    chooseMode(3);
    // From a formula with a note to the city's, and the note follows the formula.
    selectCity(QStringLiteral("测试省"), QStringLiteral("旧公式市"));
    selectCity(QStringLiteral("测试省"), city);
    QLabel *label = statusLabel();
    QVERIFY(label);
    QCOMPARE(child<QLabel>(w, "Label_Notice")->text(), QStringLiteral("[测试省-%1] 共包括1个公式").arg(city));
    // The label shows only when there is a note, so the verified row proves the note from 旧公式市 was
    // taken away.
    QCOMPARE(label->isVisible(), !note.isEmpty());
    QCOMPARE(label->text(), note);
    QCOMPARE(label->toolTip(), line);
    // The formula entry's tooltip is its text, followed by the status sentence on a new line when
    // there is one.
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->toolTip(),
             line.isEmpty() ? QStringLiteral("公式一 总公式") : QStringLiteral("公式一 总公式\n") + line);
    const QString book = child<QPlainTextEdit>(w, "Memo_Result")->toPlainText();
    QVERIFY(book.contains(QStringLiteral("公式出处：")));
    // In the book the status sentence follows the "来源" line, indented by six spaces.
    if (line.isEmpty())
        QVERIFY(!book.contains(QStringLiteral("数据状态")));
    else
        QVERIFY(book.contains(QStringLiteral("来源\n      ") + line + QStringLiteral("\n")));
}

void TestFormulaTableWindow::importThroughTheMenu()
{
    start();
    // Three rows: 新市 can be imported, 转引市 repeats the catalogue's formula, and 错市 has b and n
    // swapped so n=31.546 falls outside 0–10. The UTF-8 BOM is prepended to check that it is
    // accepted.
    const QString table = writeFile(QStringLiteral("table.csv"),
                                    (header + QStringLiteral("\n测试省,新市,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n"
                                                             "测试省,转引市,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n"
                                                             "测试省,错市,样式二,mm/min,lg,57.694,53.476,1.008,31.546,\n"))
                                        .toUtf8()
                                        .prepend("\xEF\xBB\xBF"));
    Seam::setNextFileName(table);
    Seam::setNextDialogResult(QDialog::Accepted);
    QVERIFY(action("menu_ImportFormulas"));
    action("menu_ImportFormulas")->trigger();

    auto *preview = w->findChild<TFormImportFormulas *>();
    QVERIFY(preview);
    // The preview lists every row, including the two that will not be imported.
    QCOMPARE(preview->grid_Preview->rowCount(), 3);
    QCOMPARE(preview->grid_Preview->item(0, TFormImportFormulas::ColResult)->text(), QStringLiteral("导入"));
    QCOMPARE(preview->grid_Preview->item(0, TFormImportFormulas::ColQ)->text(), QStringLiteral("287.33"));
    QCOMPARE(preview->grid_Preview->item(0, TFormImportFormulas::ColFormula)->text(),
             QStringLiteral("i=(57.694+53.476lgP)/(t+31.546)^1.008 (mm/min)"));
    QCOMPARE(preview->grid_Preview->item(1, TFormImportFormulas::ColResult)->text(),
             QStringLiteral("与测试省-转引市已有的公式重复"));
    QCOMPARE(preview->grid_Preview->item(2, TFormImportFormulas::ColResult)->text(),
             QStringLiteral("参数n=31.546不在0～10之间（不含0）"));
    // Import stays enabled because one row out of three can be imported.
    QVERIFY(preview->btn_Import->isEnabled());
    QVERIFY(preview->lbl_Summary->text().contains(QStringLiteral("共3行，可导入1行，不导入2行")));

    // One line with id 50001, province, city, then the parameters in the catalogue's a1,c,a1c,b,n
    // order: A as a1, c left empty, C as a1c.
    QCOMPARE(TextFile::read(w->UserFormulaFile).lines, QStringList({"50001|测试省|新市|4642|57.694||53.476|31.546|1.008"}));
    // The catalogue reopened with the new formula selected, as after the dialog's add.
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("测试省"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("新市"));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentText(), QStringLiteral("公式一 自定义"));
    // The message gives the count and the id given to the formula.
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("已导入1个公式（编号50001）"));
    // The user's own formula carries no data status note.
    QVERIFY(!statusLabel()->isVisible());
}

void TestFormulaTableWindow::cancelledImportWritesNothing()
{
    start();
    const QString table = writeFile(QStringLiteral("cancel.csv"),
                                    (header + QStringLiteral("\n测试省,新市,样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n")).toUtf8());
    Seam::setNextFileName(table);
    // Rejecting the preview cancels the import after the preview was built.
    Seam::setNextDialogResult(QDialog::Rejected);
    action("menu_ImportFormulas")->trigger();
    QVERIFY(w->findChild<TFormImportFormulas *>());
    // The user formula file is not even created.
    QVERIFY(!QFile::exists(w->UserFormulaFile));
    QVERIFY(Seam::messages().isEmpty());
}

void TestFormulaTableWindow::refusedFileOpensNoPreview()
{
    start();
    // A UTF-16LE file with its BOM is refused for its encoding.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString table = writeFile(QStringLiteral("utf16.csv"), utf16.encode(header + QStringLiteral("\n")));
    Seam::setNextFileName(table);
    action("menu_ImportFormulas")->trigger();
    // No preview dialog is opened for a refused file.
    QVERIFY(Seam::dialogs().isEmpty());
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("出错：无法识别文件的编码")));
    QVERIFY(!QFile::exists(w->UserFormulaFile));
}

// /dev/zero never ends: the menu reads no more than the limit and one byte.
void TestFormulaTableWindow::deviceIsRefusedWithoutReadingItAll()
{
    start();
    Seam::setNextFileName(QStringLiteral("/dev/zero"));
    action("menu_ImportFormulas")->trigger();
    QVERIFY(Seam::dialogs().isEmpty());
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    // The message gives the limit in bytes and the path; the test finishing at all shows the read
    // stopped.
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：文件太大（超过4194304字节的上限），未导入：/dev/zero"));
    QVERIFY(!QFile::exists(w->UserFormulaFile));
}

void TestFormulaTableWindow::exportThroughTheMenu()
{
    start();
    // 转引市 is selected so that answering "是" exports just this city's formula.
    selectCity(QStringLiteral("测试省"), QStringLiteral("转引市"));
    const QString out = m_files.filePath(QStringLiteral("out.csv"));
    // The first answer goes to the scope question and the file name to the save dialog that
    // follows.
    Seam::setNextAnswer(QMessageBox::Yes);
    Seam::setNextFileName(out);
    action("menu_ExportFormulas")->trigger();
    // The scope question offers Yes, No and Cancel.
    QCOMPARE(Seam::messages().first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The export is GBK with CRLF line ends, adds the title, condition, area, status and auto
    // columns, and keeps the secondary status.
    QStringDecoder decoder("GBK");
    QCOMPARE(QString(decoder.decode(f.readAll())),
             QStringLiteral("province,city,style,unit,log,A,C,b,n,source,title,condition,area,status,auto\r\n"
                            "测试省,转引市,样式二,mm/min,lg,57.694,53.476,31.546,1.008,转引来源,总公式,,转引市区,secondary,\r\n"));
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("已导出1个公式到") + out);

    // "否": all user formulas, and there are none yet.
    Seam::clearRecords();
    Seam::setNextAnswer(QMessageBox::No);
    action("menu_ExportFormulas")->trigger();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("没有可导出的公式"));
    // With nothing to export, no save dialog is asked.
    QVERIFY(Seam::fileRequests().isEmpty());
}

// Names from the catalogue and from a user's table that look like markup: the hover texts
// show them as written (Qt would otherwise render "<b>x</b>" bold or "<a ...>" as a link).
void TestFormulaTableWindow::hoverTextsShowMarkupAsWritten()
{
    start();
    selectCity(QStringLiteral("测试省"), QStringLiteral("标记市"));
    // The combo box itself shows the title as plain text.
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentText(), QStringLiteral("公式一 <b>x</b>总公式"));
    const QString listTip = child<QComboBox>(w, "ComboBoxFormulaInCity")->toolTip();
    // The tooltip is wrapped in a pre-spaced paragraph with < and > written as entities.
    QCOMPARE(listTip, QStringLiteral("<p style='white-space:pre'>公式一 &lt;b&gt;x&lt;/b&gt;总公式</p>"));
    QTextDocument shown;
    // Rendering the tooltip as HTML gives the literal title back, which proves the escaping.
    shown.setHtml(listTip);
    QCOMPARE(shown.toPlainText(), QStringLiteral("公式一 <b>x</b>总公式"));

    // The preview of an imported table.
    const QString link = QStringLiteral("<a href=\"http://x.example/\">新市</a>");
    // The link-shaped city name also has quotes, which the tooltip must write as &quot;.
    const QString table = writeFile(QStringLiteral("marked.csv"),
                                    (header + QStringLiteral("\n测试省,") + link
                                     + QStringLiteral(",样式二,mm/min,lg,57.694,53.476,31.546,1.008,\n"))
                                        .toUtf8());
    Seam::setNextFileName(table);
    // Rejected, so nothing is imported and only the preview is looked at.
    Seam::setNextDialogResult(QDialog::Rejected);
    action("menu_ImportFormulas")->trigger();
    auto *preview = w->findChild<TFormImportFormulas *>();
    QVERIFY(preview);
    QTableWidgetItem *city = preview->grid_Preview->item(0, TFormImportFormulas::ColCity);
    QVERIFY(city);
    QCOMPARE(city->text(), link);
    QCOMPARE(city->toolTip(),
             QStringLiteral("<p style='white-space:pre'>&lt;a href=&quot;http://x.example/&quot;&gt;新市&lt;/a&gt;</p>"));
    shown.setHtml(city->toolTip());
    QCOMPARE(shown.toPlainText(), link);
}

QTEST_MAIN(TestFormulaTableWindow)
#include "tst_formula_table_window.moc"
