// The pipe parameter editor ("编辑管道参数") as the user sees it: opened the way the main
// window opens it, over a small encrypted catalogue and a user pipes file in a temporary
// folder; and a saved material read again by the pipe tool's next calculation. Every
// message box is answered through the dialog seam.
#include "hydraulics/Hydraulics.h"
#include "hydraulics/gui/UnitPipeCalc.h"
#include "hydraulics/gui/UnitPipeInfo.h"
#include "common/IniFile.h"
#include "common/gui/Seam.h"
#include "tests/gui/HydraulicsTestSupport.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace HydraulicsTest;

// Each test opens the editor through OpenPipeInfo over a shared fixture. Message answers and file
// names are queued on the seam before the click that needs them.
class TestPipeInfoWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void editorDropsDitchKinds();
    void editorShowsMaterial();
    void editorMoveAtEnds_data();
    void editorMoveAtEnds();
    void editorDragsRows();
    void editorDeleteAsks_data();
    void editorDeleteAsks();
    void editorSavesNewMaterial();
    void editorKeepsStateBetweenOpenings();
    void savedMaterialOverridesNextCalculation();
    void enterSavesConcreteClass();
    void editorRefusesUnusableRoughness_data();
    void editorRefusesUnusableRoughness();

private:
    // Opened once for the whole case and closed in cleanupTestCase; init gives each test a fresh
    // user folder.
    Fixture m_fx;
    // OpenPipeInfo receives this pointer and fills it. While it is set, a later call reuses the
    // same window, as editorKeepsStateBetweenOpenings checks.
    TFormPipeInfo *m_editor = nullptr; // as the main window keeps it
    // With true, the list includes the ditch kinds, as the main window's list does.
    QStringList mainList(bool withDitches) const { return m_fx.mainList(withDitches); }
    QString userFile() const { return m_fx.userFile(); }
};

void TestPipeInfoWindow::initTestCase()
{
    Seam::setTestMode(true);
    // If the fixture fails to open, the whole case stops here.
    QVERIFY(m_fx.open());
}

void TestPipeInfoWindow::cleanupTestCase()
{
    m_fx.close();
}

void TestPipeInfoWindow::init()
{
    Seam::clearRecords();
    // A fresh folder means no test sees materials saved by another; the user file starts absent or
    // without sections.
    QVERIFY(m_fx.freshUserFolder());
}

void TestPipeInfoWindow::cleanup()
{
    // The editor is deleted first and the pointer cleared, so the next OpenPipeInfo creates a new
    // window.
    delete m_editor;
    m_editor = nullptr;
    // Any other top-level dialog still open, such as calculation windows opened without a parent,
    // is deleted too.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(w))
            delete w;
    }
}

void TestPipeInfoWindow::editorDropsDitchKinds()
{
    // A ditch kind selected in the main window (outdoor estimate): the first material.
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(true), 5);
    QVERIFY(m_editor && m_editor->isVisible());
    QCOMPARE(m_editor->windowTitle(), QStringLiteral(u"编辑管道参数"));
    QCOMPARE(itemsOf(m_editor->cbb_Pipe), mainList(false));
    for (const QString &kind : DitchKinds())
        QCOMPARE(m_editor->cbb_Pipe->findText(kind), -1);
    QCOMPARE(m_editor->cbb_Pipe->currentText(), QStringLiteral(u"PVC-U管"));
}

void TestPipeInfoWindow::editorShowsMaterial()
{
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 2);
    TFormPipeInfo *w = m_editor;
    // Pairs of object name and expected caption. The char16_t literals feed QString::fromUtf16
    // directly.
    const std::pair<const char *, const char16_t *> texts[] = {
        {"btn_Pipe", u"管道材质："}, {"btn_Pre", u"管径符号："}, {"btn_PipeType", u"管道类别："},
        {"SpeedButton1", u"粗糙系数n："}, {"Button2", u"增加"}, {"Button3", u"删除"}, {"Button5", u"上移"},
        {"Button4", u"下移"}, {"Button6", u"保存"}, {"Button1", u"退出"}};
    for (const auto &[name, text] : texts) {
        QWidget *control = child<QWidget>(w, name);
        QVERIFY2(control, name);
        // Read through the "text" property, so tool buttons and push buttons are checked the same
        // way.
        QCOMPARE(control->property("text").toString(), QString::fromUtf16(text));
    }
    // Tags: 1 on add and 6 on exit. The move test uses 3 for up (Button5) and 4 for down
    // (Button4).
    QCOMPARE(w->Button2->property("tag").toInt(), 1);
    QCOMPARE(w->Button1->property("tag").toInt(), 6);
    QCOMPARE(w->StringGrid1->horizontalHeaderItem(0)->text(), QStringLiteral(u"管径"));
    QCOMPARE(w->StringGrid1->horizontalHeaderItem(1)->text(), QStringLiteral(u"计算内径(mm)"));
    QCOMPARE(itemsOf(w->cbb_PipeType), (QStringList{QStringLiteral(u"塑料管"), QStringLiteral(u"铸铁管"), QStringLiteral(u"钢管"),
                                                    QStringLiteral(u"混凝土管")}));

    QCOMPARE(w->cbb_Pipe->currentText(), QStringLiteral(u"铸铁管"));
    QCOMPARE(w->edt_Pre->text(), QStringLiteral("DN"));
    QCOMPARE(w->edt_HW->text(), QStringLiteral("0.013"));
    QCOMPARE(w->cbb_PipeType->currentText(), QStringLiteral(u"铸铁管"));
    QCOMPARE(column(w->StringGrid1, 0), (QStringList{"100", "150", "200", "300"}));

    // Selecting index 0 fills the fields again from that material: prefix dn, plastic class, three
    // rows.
    w->cbb_Pipe->setCurrentIndex(0);
    QCOMPARE(w->edt_Pre->text(), QStringLiteral("dn"));
    QCOMPARE(w->cbb_PipeType->currentText(), QStringLiteral(u"塑料管"));
    QCOMPARE(column(w->StringGrid1, 1), (QStringList{"103.6", "152", "190"}));

    // Typing a new name selects no entry: the fields show an empty material.
    w->cbb_Pipe->lineEdit()->selectAll();
    // Typing a name that matches no entry empties the grid and fields, and count stays 3, so
    // typing adds no item.
    QTest::keyClicks(w->cbb_Pipe->lineEdit(), QStringLiteral("HDPE"));
    QCOMPARE(w->cbb_Pipe->currentText(), QStringLiteral("HDPE"));
    QCOMPARE(w->StringGrid1->rowCount(), 0);
    QCOMPARE(w->edt_Pre->text(), QString());
    QCOMPARE(w->edt_HW->text(), QString());
    QCOMPARE(w->cbb_PipeType->currentIndex(), 0);
    QCOMPARE(w->cbb_Pipe->count(), 3);

    // The roughness edit takes digits and "." only.
    w->edt_HW->clear();
    // The validator drops "x" and "-", so "0x.0-13" becomes "0.013".
    QTest::keyClicks(w->edt_HW, QStringLiteral("0x.0-13"));
    QCOMPARE(w->edt_HW->text(), QStringLiteral("0.013"));
}

void TestPipeInfoWindow::editorMoveAtEnds_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("nominal");
    QTest::addColumn<int>("currentAfter");
    // Columns are start row, tag, expected nominal column and expected current row. At either end
    // nothing moves and the current row stays. For "up on the second row", 100 and 150 swap and
    // the current row goes from 1 to 0.
    QTest::newRow("up on the first row") << 0 << 3 << QStringList{"100", "150", "200", "300"} << 0;
    QTest::newRow("down on the last row") << 3 << 4 << QStringList{"100", "150", "200", "300"} << 3;
    QTest::newRow("up on the second row") << 1 << 3 << QStringList{"150", "100", "200", "300"} << 0;
    QTest::newRow("down on the first row") << 0 << 4 << QStringList{"150", "100", "200", "300"} << 1;
    QTest::newRow("up on the last row") << 3 << 3 << QStringList{"100", "150", "300", "200"} << 2;
}

void TestPipeInfoWindow::editorMoveAtEnds()
{
    QFETCH(int, row);
    QFETCH(int, tag);
    QFETCH(QStringList, nominal);
    QFETCH(int, currentAfter);
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 2);
    QTableWidget *grid = m_editor->StringGrid1;
    grid->setCurrentCell(row, 0);
    (tag == 3 ? m_editor->Button5 : m_editor->Button4)->click();
    QCOMPARE(column(grid, 0), nominal);
    // For this material the inner column holds the same numbers as the nominal column, so one
    // expected list checks both.
    QCOMPARE(column(grid, 1), nominal); // the inner diameters move with their rows
    QCOMPARE(grid->currentRow(), currentAfter);
}

void TestPipeInfoWindow::editorDragsRows()
{
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 2);
    QTableWidget *grid = m_editor->StringGrid1;
    // Dragging the first row's header below the third moves the row; the saved order is
    // the order on screen.
    grid->verticalHeader()->moveSection(0, 2);
    QCOMPARE(column(grid, 0), (QStringList{"150", "200", "100", "300"}));
    QCOMPARE(m_editor->innerCells(), (QStringList{"150", "200", "100", "300"}));
    QCOMPARE(grid->verticalHeader()->logicalIndex(2), 2);
    QCOMPARE(grid->currentRow(), 2);
    // Moving the last section to the front gives 300,150,200,100.
    grid->verticalHeader()->moveSection(3, 0);
    QCOMPARE(m_editor->nominalCells(), (QStringList{"300", "150", "200", "100"}));
}

void TestPipeInfoWindow::editorDeleteAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("after");
    // Stored as int because the data column is int; it is cast back when queued.
    QTest::newRow("OK deletes") << int(QMessageBox::Ok) << QStringList{"110", "200"};
    QTest::newRow("Cancel keeps") << int(QMessageBox::Cancel) << QStringList{"110", "160", "200"};
}

void TestPipeInfoWindow::editorDeleteAsks()
{
    QFETCH(int, answer);
    QFETCH(QStringList, after);
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 0);
    // Row 1 has nominal 160. Its inner diameter is edited to 150.6, so the question must quote the
    // grid's current text.
    m_editor->StringGrid1->item(1, 1)->setText(QStringLiteral("150.6"));
    m_editor->StringGrid1->setCurrentCell(1, 1);
    // The seam answers the next message box with this button, in place of a user.
    Seam::setNextAnswer(QMessageBox::StandardButton(answer));
    m_editor->Button3->click();
    QCOMPARE(Seam::messages().size(), 1);
    const Seam::Message m = Seam::lastMessage();
    QCOMPARE(m.text, QStringLiteral(u"确定删除[直径-160 计算内径-150.6]吗？"));
    QCOMPARE(m.title, QStringLiteral(u"确认"));
    QCOMPARE(m.icon, Seam::Icon::Question);
    QCOMPARE(m.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(column(m_editor->StringGrid1, 0), after);
}

void TestPipeInfoWindow::editorSavesNewMaterial()
{
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(true), 1);
    TFormPipeInfo *w = m_editor;
    w->cbb_Pipe->lineEdit()->selectAll();
    // Typed as an input method delivers it: one edit of the box's text.
    w->cbb_Pipe->lineEdit()->insert(QStringLiteral(u"新PVC管"));
    const std::pair<const char *, const char *> rows[] = {{"110", "103.6"}, {"160", "150.6"}, {"200", "188.2"}};
    for (const auto &[nominal, inner] : rows) {
        // Add appends an empty row and makes it current; the loop then fills both cells.
        w->Button2->click();
        const int r = w->StringGrid1->currentRow();
        QCOMPARE(r, w->StringGrid1->rowCount() - 1);
        QCOMPARE(w->StringGrid1->item(r, 0)->text(), QString());
        w->StringGrid1->item(r, 0)->setText(QLatin1String(nominal));
        w->StringGrid1->item(r, 1)->setText(QLatin1String(inner));
    }
    w->edt_Pre->setText(QStringLiteral("dn"));
    // Saved as typed, trailing zero kept, as the CrudeRadio check shows.
    w->edt_HW->setText(QStringLiteral("0.0090"));
    w->cbb_PipeType->setCurrentIndex(0);
    w->Button6->click();

    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral(u"保存成功"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral(u"确认"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);

    const IniFile ini(userFile());
    const QString section = QStringLiteral(u"新PVC管");
    // The only section is the new one, because the user folder was fresh.
    QCOMPARE(ini.sectionNames(), QStringList{section});
    // Key names as the file spells them; the values are joined with "|".
    QCOMPARE(ini.readString(section, QStringLiteral("Diamter")), QStringLiteral("110|160|200"));
    QCOMPARE(ini.readString(section, QStringLiteral("InnerDiamter")), QStringLiteral("103.6|150.6|188.2"));
    QCOMPARE(ini.readString(section, QStringLiteral("Prefix")), QStringLiteral("dn"));
    QCOMPARE(ini.readString(section, QStringLiteral("CrudeRadio")), QStringLiteral("0.0090"));
    QCOMPARE(ini.readString(section, QStringLiteral("PipeType")), QStringLiteral(u"塑料管"));
    // The editor's list is not refreshed; the main list shows the new material (next start).
    QCOMPARE(w->cbb_Pipe->findText(section), -1);
    // The engine appends the new material at the end of its list.
    QCOMPARE(m_fx.engine->materials().last(), section);

    // Empty cells are saved in place; nothing is checked.
    w->Button2->click();
    w->Button6->click();
    // The added empty row is saved as an empty field after the last "|".
    QCOMPARE(IniFile(userFile()).readString(section, QStringLiteral("Diamter")), QStringLiteral("110|160|200|"));
}

void TestPipeInfoWindow::editorKeepsStateBetweenOpenings()
{
    // Material 1 has four rows; the add below makes five.
    TFormPipeInfo *first = OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 1);
    first->edt_Pre->setText(QStringLiteral("Φ"));
    first->Button2->click();
    // Exit hides the window but keeps it; m_editor still points to it.
    first->Button1->click(); // 退出
    QVERIFY(!first->isVisible());
    // A later opening with another list and selection shows the window as it was left.
    QStringList other{QStringLiteral(u"别的管")};
    // The other list and index 0 are not applied: the prefix, rows and list stay as they were
    // left.
    TFormPipeInfo *again = OpenPipeInfo(m_editor, nullptr, *m_fx.engine, other, 0);
    QCOMPARE(again, first);
    QVERIFY(again->isVisible());
    QCOMPARE(again->edt_Pre->text(), QStringLiteral("Φ"));
    QCOMPARE(again->StringGrid1->rowCount(), 5);
    QCOMPARE(itemsOf(again->cbb_Pipe), mainList(false));
    // One dialog record for each opening.
    QCOMPARE(Seam::dialogs().size(), 2);
}

void TestPipeInfoWindow::savedMaterialOverridesNextCalculation()
{
    // A QPointer becomes null if the window is deleted. With the catalogue data, the first entry
    // is d400.
    const QPointer<TFormPipeCalc> before = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    QCOMPARE(before->cbb_Diameter->currentText(), QStringLiteral("d400"));
    before->close();

    // Save the catalogue material with a larger first entry and a rougher wall.
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 1);
    QTableWidget *grid = m_editor->StringGrid1;
    // The first row changes from 400 to 450 in both columns, and the prefix changes from d to DN.
    grid->item(0, 0)->setText(QStringLiteral("450"));
    grid->item(0, 1)->setText(QStringLiteral("450"));
    m_editor->edt_Pre->setText(QStringLiteral("DN"));
    m_editor->Button6->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral(u"保存成功"));
    // The saved series is 450 followed by the catalogue's remaining 400, 500 and 600.
    QCOMPARE(IniFile(userFile()).readString(QStringLiteral(u"钢筋混凝土管"), QStringLiteral("Diamter")),
             QStringLiteral("450|400|500|600"));
    // The catalogue row itself is untouched.
    QCOMPARE(m_fx.engine->materials(), mainList(false));

    // The next opening reads the material again: the user's series, symbol and first entry.
    const QPointer<TFormPipeCalc> after = OpenPipeCalc(nullptr, *m_fx.engine, mainList(false), 1, QStringLiteral("10"), 150);
    // The list is built from the user file: the DN prefix before each nominal diameter.
    QCOMPARE(itemsOf(after->cbb_Diameter), (QStringList{"DN450", "DN400", "DN500", "DN600"}));
    QCOMPARE(after->cbb_Diameter->currentText(), QStringLiteral("DN450"));
    // The result label begins with the chosen diameter.
    QVERIFY2(after->lbl_RealFlow->text().startsWith(QStringLiteral(u"管径：DN450；")), qPrintable(after->lbl_RealFlow->text()));
}

// The roughness field is Manning's n, and concrete has a class of its own; Enter saves.
void TestPipeInfoWindow::enterSavesConcreteClass()
{
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 1);
    TFormPipeInfo *w = m_editor;
    QCOMPARE(w->cbb_Pipe->currentText(), QStringLiteral(u"钢筋混凝土管"));
    QCOMPARE(w->SpeedButton1->text(), QStringLiteral(u"粗糙系数n："));
    QCOMPARE(w->edt_HW->text(), QStringLiteral("0.013"));
    QCOMPARE(itemsOf(w->cbb_PipeType), (QStringList{QStringLiteral(u"塑料管"), QStringLiteral(u"铸铁管"),
                                                    QStringLiteral(u"钢管"), QStringLiteral(u"混凝土管")}));
    // setCurrentText picks the matching entry from the class list.
    w->cbb_PipeType->setCurrentText(QStringLiteral(u"混凝土管"));
    // Button6 is the default button, so Return in a line edit activates it.
    QVERIFY(w->Button6->isDefault());
    w->edt_HW->setFocus();
    QTest::keyClick(w->edt_HW, Qt::Key_Return);
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral(u"保存成功"));
    const IniFile ini(userFile());
    QCOMPARE(ini.readString(QStringLiteral(u"钢筋混凝土管"), QStringLiteral("PipeType")), QStringLiteral(u"混凝土管"));
    // Read back, the class keeps the non-metallic velocity limit.
    const PipeMaterial m = LoadPipeMaterial(m_fx.engine->db(), userFile(), QStringLiteral(u"钢筋混凝土管"));
    QCOMPARE(VelocityLimit(m.pipeType), 5.0);
}

QTEST_MAIN(TestPipeInfoWindow)
// Manning's n divides: a roughness that is no number above 0 is refused where it is
// entered, with a balloon at the field, and nothing is written.
void TestPipeInfoWindow::editorRefusesUnusableRoughness_data()
{
    // Each value is refused: zero, zero with decimals, empty, and a lone point.
    QTest::addColumn<QString>("roughness");
    QTest::newRow("0") << "0";
    QTest::newRow("0.000") << "0.000";
    QTest::newRow("empty") << "";
    QTest::newRow("lone point") << ".";
}

void TestPipeInfoWindow::editorRefusesUnusableRoughness()
{
    QFETCH(QString, roughness);
    OpenPipeInfo(m_editor, nullptr, *m_fx.engine, mainList(false), 1);
    TFormPipeInfo *w = m_editor;
    // setText bypasses key entry. A lone "." passes the validator anyway, so the check at save is
    // what refuses it.
    w->edt_HW->setText(roughness);
    w->Button6->click();
    // The refusal may come without a message box; the balloon at the field is the signal the test
    // requires.
    QVERIFY(Seam::messages().isEmpty() || Seam::lastMessage().text != QStringLiteral(u"保存成功"));
    QCOMPARE(Seam::balloons().size(), 1);
    QCOMPARE(Seam::lastBalloon().widgetName, QStringLiteral("edt_HW"));
    QCOMPARE(Seam::lastBalloon().text, QStringLiteral(u"出错：[粗糙系数n]数值有误，粗糙系数必须是大于0的数！"));
    // Nothing was written: the file is absent or holds no section.
    QVERIFY(!QFileInfo::exists(userFile()) || IniFile(userFile()).sectionNames().isEmpty());

    // A roughness above 0 saves.
    w->edt_HW->setText(QStringLiteral("0.014"));
    // The same open window saves once a roughness above 0 is entered.
    w->Button6->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral(u"保存成功"));
    QCOMPARE(IniFile(userFile()).readString(QStringLiteral(u"钢筋混凝土管"), QStringLiteral("CrudeRadio")),
             QStringLiteral("0.014"));
}

#include "tst_pipeinfo_window.moc"
