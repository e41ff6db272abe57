// The detail panel: grid, headers and widths, the toolbar by tag, the popup menu and its
// keys, the row operations with their confirmations, the data file, the workbook export
// and the maximised window (F11).
#include "tests/gui/DetailTestHost.h"
#include "common/IniFile.h"

#include "common/ZipArchive.h"
#include "common/Numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <cmath>

class TestDetailPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUp();
    void toolbarAndMenu_data();
    void toolbarAndMenu();
    void branchHeaders();
    void rowTexts();
    void initialCalculationAndRecalculation();
    void stopShowsMessageAndRowsAbove();
    void stopMessagesNameTheField_data();
    void stopMessagesNameTheField();
    void emptyTableCalculation();
    void deleteRow();
    void deleteOnlySegment();
    void moveRows();
    void insertRow();
    void clearAll();
    void doubleClickModifies();
    void saveAndLoad();
    void loadUnknownVersion();
    void loadRefusals_data();
    void loadRefusals();
    void loadDamagedFileOverFullTable();
    void exportBook();
    void exportNotices();
    void exportTargetBusy();
    void segmentNumberStaysInViewWhenScrolledSideways();
    void maximiseWithF11();
    void maximisedWindowFitsTheScreen_data();
    void maximisedWindowFitsTheScreen();
    void closingTheWindowBringsThePanelBack();
    void findingsOfALoadedChain();
    void toolbarKeepsCaptionsWholeWhenNarrow();
    void findingsStripScrollsBeyondSixLines();

private:
    DetailTestHost h;
    int sumOfWidths() const;
};

void TestDetailPanel::initTestCase()
{
    QVERIFY(h.open());
    // The trash that the export moves old workbooks to lives in a folder of this test.
    const QString home = h.dir->filePath(QStringLiteral("home"));
    // The data folder must exist before HOME and XDG_DATA_HOME point at it. The export test later
    // expects the older workbook under home/.local/share/Trash/files.
    QVERIFY(QDir().mkpath(home + QStringLiteral("/.local/share")));
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
}

void TestDetailPanel::init()
{
    h.start();
}

void TestDetailPanel::cleanup()
{
    h.stop();
}

void TestDetailPanel::startUp()
{
    QCOMPARE(h.panel->objectName(), QStringLiteral("Panel_CalcDetail"));
    // The grid has 24 columns, and at start-up it shows a single empty data row, not zero rows.
    QCOMPARE(h.panel->SG_DetailCalc->columnCount(), 24);
    QCOMPARE(h.dataRows(), 1);
    for (int c = 0; c < 24; ++c)
        QVERIFY(h.cell(1, c).isEmpty());
    // The headers without branch columns, so that the text check and the width check run against
    // the same list.
    const QStringList headers = DetailHeaderTexts(false);
    const QFontMetrics fm = h.panel->SG_DetailCalc->horizontalHeader()->fontMetrics();
    for (int c = 0; c < 24; ++c) {
        QCOMPARE(h.cell(0, c), headers[c]);
        // Columns 6 to 9 hold branch data and stay hidden while no segment has a branch.
        const bool hidden = c >= 6 && c <= 9;
        QCOMPARE(h.panel->SG_DetailCalc->isColumnHidden(c), hidden);
        // Column 17 has a fixed width of 120. Every other visible column is as wide as its header
        // text plus 10 pixels, measured with the header's own font.
        if (c == 17)
            QCOMPARE(h.panel->SG_DetailCalc->columnWidth(c), 120);
        else if (!hidden)
            QCOMPARE(h.panel->SG_DetailCalc->columnWidth(c), fm.horizontalAdvance(headers[c]) + 10);
    }
    QCOMPARE(h.cell(0, 2), QStringLiteral("汇水面积ha"));
    QCOMPARE(h.cell(0, 18), QStringLiteral("管径|沟底宽(m)"));
    QCOMPARE(h.cell(0, 19), QStringLiteral("内径mm|沟W×H(m)"));
    QCOMPARE(h.panel->SG_DetailCalc->verticalHeader()->defaultSectionSize(), 22);
    QCOMPARE(h.panel->SG_DetailCalc->selectionBehavior(), QAbstractItemView::SelectRows);
    // The two totals are read-only and start as zero, with two and four decimals.
    QVERIFY(h.panel->edt_TotalPipeLength->isReadOnly() && h.panel->edt_TotalAreaNum->isReadOnly());
    QCOMPARE(h.panel->edt_TotalPipeLength->text(), QStringLiteral("0.00"));
    QCOMPARE(h.panel->edt_TotalAreaNum->text(), QStringLiteral("0.0000"));
    QVERIFY(h.panel->findChild<QWidget *>(QStringLiteral("Panel_CalcDetailTop")));
    QVERIFY(h.panel->findChild<QWidget *>(QStringLiteral("Panel_CalcDetailBottom")));
}

void TestDetailPanel::toolbarAndMenu_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::newRow("1") << "btn_XiangSuan1" << 1 << "输入数据" << "输入原始数据";
    QTest::newRow("2") << "btn_XiangSuan2" << 2 << "保存数据" << "保存数据";
    QTest::newRow("3") << "btn_XiangSuan3" << 3 << "载入数据" << "载入保存的数据";
    QTest::newRow("4") << "btn_XiangSuan4" << 4 << "初  算" << "锁定坡度自动计算";
    QTest::newRow("5") << "btn_XiangSuan5" << 5 << "输出结果" << "输入计算书到excel表格";
    QTest::newRow("6") << "btn_XiangSuan6" << 6 << "复  算" << "锁定管径、坡度自动计算";
}

void TestDetailPanel::toolbarAndMenu()
{
    QFETCH(QString, button);
    QFETCH(int, tag);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    auto *b = h.panel->findChild<QPushButton *>(button);
    QVERIFY(b);
    // Each toolbar button carries its number as a "tag" property, and the tag equals the number in
    // its object name, from 1 to 6.
    QCOMPARE(b->property("tag").toInt(), tag);
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), hint);

    // The popup menu, once is enough.
    if (tag != 1)
        return;
    const QList<QAction *> items = h.panel->PopupMenu_StringGrid->actions();
    QStringList shown;
    for (const QAction *a : items)
        shown << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + "|" + a->text() + "|" + a->shortcut().toString());
    QCOMPARE(shown, (QStringList{"mni_Undo|撤销|Ctrl+Z", "mni_Redo|重做|Ctrl+Y", "-", "mni_Add|添加 ...|", "mni_Modify|修改 ...|", "mni_InsertRow|插入一行|Ctrl+Ins",
                                 "mni_DeleteRow|删除一行|Ctrl+Del", "-", "mni_moveUp|向上移动|Ctrl+U",
                                 "mni_MoveDown|向下移动|Ctrl+D", "-", "mni_ClearAllData|清空所有数据|", "-", "mni_SaveAs130|另存为1.30格式...|", "-",
                                 "mni_MaxXiangSuanArea|最大化计算区|F11", "-", "mni_ExportSwmm|导出SWMM模型...|",
                                 "mni_ModelCheck|模型校核|", "mni_SwmmEngine|SWMM计算程序...|",
                                 "mni_ExportProfileDxf|导出DXF纵断面...|",
                                 "mni_ExportPlanDxf|导出管网平面DXF...|"}));
    // F11 toggles the maximised window, so its item must be checkable for its check mark to follow
    // the window.
    QVERIFY(h.panel->mni_MaxXiangSuanArea->isCheckable());
    // With CustomContextMenu the grid only emits a signal on right click, and the panel shows its
    // own popup.
    QCOMPARE(h.panel->SG_DetailCalc->contextMenuPolicy(), Qt::CustomContextMenu);
}

void TestDetailPanel::branchHeaders()
{
    // One branch on the second segment is enough to change the headers and show the branch columns
    // for the whole grid.
    TDetailCalcData withBranch = DetailTestHost::pipe(50, 0.2);
    withBranch.D_支管汇水面积_ha = 0.1;
    withBranch.D_支管径流系数 = 0.5;
    withBranch.D_支管设计流量_ls = 12;
    h.fill({DetailTestHost::pipe(100, 0.5), withBranch});
    QCOMPARE(h.cell(0, 2), QStringLiteral("本段面积ha"));
    QCOMPARE(h.cell(0, 3), QStringLiteral("本段径流系数"));
    // Columns 6, 7 and 9 appear, but column 8 stays hidden even with a branch.
    for (int c : {6, 7, 9})
        QVERIFY(!h.panel->SG_DetailCalc->isColumnHidden(c));
    QVERIFY(h.panel->SG_DetailCalc->isColumnHidden(8));
    // Branch area is shown with four decimals and branch flow with two. Row 1, which has no
    // branch, shows an empty branch cell, not 0.
    QCOMPARE(h.cell(2, 6), QStringLiteral("0.1000"));
    QCOMPARE(h.cell(2, 9), QStringLiteral("12.00"));
    QCOMPARE(h.cell(1, 6), QString());
}

void TestDetailPanel::rowTexts()
{
    TDetailCalcData rect = DetailTestHost::pipe(40, 0.1, 2, QStringLiteral("矩形明沟"));
    rect.D_粗糙系数 = 0.013;
    rect.D_沟底宽_m = 0.4;
    rect.D_沟深度_m = 0.25;
    TDetailCalcData trapezoid = DetailTestHost::pipe(40, 0.1, 2, QStringLiteral("梯形明沟"));
    trapezoid.D_粗糙系数 = 0.013;
    trapezoid.D_沟边坡系数 = 2;
    trapezoid.D_沟底宽_m = 0.6;
    TDetailCalcData fresh = DetailTestHost::pipe(2.345, 0.1);
    fresh.D_坡度千分之 = 1.005;
    h.fill({rect, trapezoid, fresh});
    // Column 17 joins material and roughness. Column 18 shows the bottom width, and column 19
    // shows width×depth only for the rectangular ditch.
    QCOMPARE(h.cell(1, 17), QStringLiteral("矩形明沟 n=0.013"));
    QCOMPARE(h.cell(1, 18), QStringLiteral("0.40"));
    QCOMPARE(h.cell(1, 19), QStringLiteral("0.40×0.25"));
    // A trapezoidal ditch adds its side slope m to column 17 and leaves column 19 empty.
    QVERIFY(h.cell(2, 17).endsWith(QStringLiteral("n=0.013 m=2.00")));
    QCOMPARE(h.cell(2, 19), QString());
    // An uncalculated pipe: empty results, slope and additional flow always shown.
    QCOMPARE(h.cell(3, 1), QStringLiteral("2.35"));
    QCOMPARE(h.cell(3, 20), QStringLiteral("1.00"));
    QCOMPARE(h.cell(3, 15), QStringLiteral("0.00"));
    for (int c : {4, 5, 10, 12, 13, 14, 16, 18, 19, 21, 22, 23})
        QVERIFY2(h.cell(3, c).isEmpty(), qPrintable(QString::number(c)));
}

void TestDetailPanel::initialCalculationAndRecalculation()
{
    h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3, 0), DetailTestHost::pipe(60, 0.2)});
    // The flag is set first so the initial calculation can be seen clearing it.
    h.panel->setRecalculation(true);
    h.panel->btn_XiangSuan4->click();
    QVERIFY(!h.panel->recalculation());
    QCOMPARE(Seam::messages().size(), 0);
    // The totals add the rows: 100 + 80 + 60 = 240.00 m and 0.5 + 0.3 + 0.2 = 1.0000 ha.
    QCOMPARE(h.panel->edt_TotalPipeLength->text(), QStringLiteral("240.00"));
    QCOMPARE(h.panel->edt_TotalAreaNum->text(), QStringLiteral("1.0000"));
    // Column 10 carries the area handed down: row 2 gets 0.5 from row 1, and row 3 gets 0.5 + 0.3
    // = 0.8.
    QCOMPARE(h.cell(2, 10), QStringLiteral("0.5000"));
    QCOMPARE(h.cell(3, 10), QStringLiteral("0.8000"));
    // The slope left at 0 took the main window's default slope 3.0.
    QCOMPARE(h.cell(2, 20), QStringLiteral("3.00"));
    QCOMPARE(h.panel->detailCalcList()[1].D_坡度千分之, 3.0);
    QCOMPARE(h.cell(1, 4), QStringLiteral("10.00"));
    // The first row's column 12 is computed with the same expression, with 3 under the logarithm
    // and 18 in the power, which gives about 355.48. The comparison uses the three-decimal text,
    // so it does not depend on the last binary digits.
    const double q = 2001 * (1 + 0.811 * std::log10(3.0)) / std::pow(18.0, 0.711);
    QCOMPARE(h.cell(1, 12), Numbers::formatDecimals(3, q));
    for (int r = 1; r <= 3; ++r)
        QVERIFY(h.cell(r, 18).startsWith(QStringLiteral("d")));

    // The user picks a larger diameter for the first segment; the recalculation keeps it.
    h.panel->detailCalcList()[0].D_管径mm = 800;
    h.panel->detailCalcList()[0].D_内径mm = 800;
    // The recalculation button sets the flag and keeps the diameter set by hand. The initial
    // calculation after it chooses a diameter again, so d800 is gone.
    h.panel->btn_XiangSuan6->click();
    QVERIFY(h.panel->recalculation());
    QCOMPARE(h.cell(1, 18), QStringLiteral("d800"));
    h.panel->btn_XiangSuan4->click();
    QVERIFY(h.cell(1, 18) != QStringLiteral("d800"));
}

void TestDetailPanel::stopShowsMessageAndRowsAbove()
{
    // The third pipe carries more than the largest d1000 of its material at 0.1 ‰.
    h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3), DetailTestHost::pipe(60, 40, 0.1)});
    h.panel->btn_XiangSuan4->click();
    const Seam::Message m = Seam::lastMessage();
    QCOMPARE(m.title, QStringLiteral("错误"));
    QCOMPARE(m.icon, Seam::Icon::Error);
    // Segments are numbered by position, so the third pipe is "3-4". The message breaks its line
    // with "\r\n".
    QCOMPARE(m.text, QStringLiteral("管段\"3-4\"流量超出了所选管材的管径上限，\r\n请增加坡度或者更换管材！"));
    // The calculation stops at the third segment: row 2 above it keeps its result in column 21.
    // Row 3 gets its flow in column 16 but nothing in column 21.
    QVERIFY(!h.cell(2, 21).isEmpty());
    QVERIFY(!h.cell(3, 16).isEmpty());
    QVERIFY(h.cell(3, 21).isEmpty());
}

void TestDetailPanel::stopMessagesNameTheField_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("no area") << "area"
                             << "管段\"2-3\"出错：[本段汇水面积]、转输面积和[支管汇水面积]之和为0，算不出平均径流系数，"
                                "请检查汇水面积";
    QTest::newRow("roughness 0") << "roughness"
                                 << "管段\"1-2\"：管道材质“钢筋混凝土管”的粗糙系数n为“0”，粗糙系数必须是大于0的数，"
                                    "请在“编辑管道参数”中修改";
    QTest::newRow("default slope") << "slope" << "管段\"1-2\"数据有误：出错：[默认坡度(‰)]数值有误，请检查！";
}

// The stops of the chain say in Chinese which segment and which field: never an English
// fault text, never a flow beyond the largest pipe for a material without roughness.
void TestDetailPanel::stopMessagesNameTheField()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    // Only the roughness case writes this file, and it is written afresh in the test folder each
    // time.
    const QString pipesFile = h.dir->filePath(QStringLiteral("zero.ini"));
    if (fault == QLatin1String("area")) {
        h.fill({DetailTestHost::pipe(100, 0), DetailTestHost::pipe(50, 0), DetailTestHost::pipe(80, 0.5)});
    } else if (fault == QLatin1String("roughness")) {
        IniFile ini(pipesFile);
        const QString section = QStringLiteral("钢筋混凝土管");
        ini.writeString(section, QStringLiteral("Diamter"), QStringLiteral("300|400|500|600"));
        ini.writeString(section, QStringLiteral("InnerDiamter"), QStringLiteral("300|400|500|600"));
        ini.writeString(section, QStringLiteral("Prefix"), QStringLiteral("d"));
        // The pipe section lists four diameters but gives a roughness of 0, which the calculation
        // must refuse before it sizes any pipe.
        ini.writeString(section, QStringLiteral("CrudeRadio"), QStringLiteral("0"));
        ini.writeString(section, QStringLiteral("PipeType"), QStringLiteral("塑料管"));
        ini.save();
        h.engine->setUserPipesFile(pipesFile);
        h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3)});
    } else {
        // "." is not a number. The caption is set so the message can quote it, and the expected
        // text shows it in brackets without its trailing colon.
        h.inputs.hengGuanPoDu = QStringLiteral(".");
        h.inputs.hengGuanPoDuCaption = QStringLiteral("默认坡度(‰)：");
        h.fill({DetailTestHost::pipe(100, 0.5, 0)});
    }
    h.panel->btn_XiangSuan4->click();
    // The user pipe file is pointed at a name that is never created, so the zero-roughness file
    // does not reach later rows or slots.
    h.engine->setUserPipesFile(h.dir->filePath(QStringLiteral("none.ini")));
    QCOMPARE(Seam::messages().size(), 1);
    const Seam::Message m = Seam::lastMessage();
    QCOMPARE(m.title, QStringLiteral("错误"));
    QCOMPARE(m.icon, Seam::Icon::Error);
    QCOMPARE(m.text, message);
    // No run of four or more Latin letters may appear. That allows "n" and digits but catches any
    // English error text.
    QVERIFY2(!m.text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{4,}"))), qPrintable(m.text));
}

void TestDetailPanel::emptyTableCalculation()
{
    // The area total is set by hand to see that calculating an empty table neither recalculates
    // nor resets it.
    h.panel->edt_TotalAreaNum->setText(QStringLiteral("9.9999"));
    h.panel->btn_XiangSuan4->click();
    h.panel->btn_XiangSuan6->click();
    // Both calculations on the empty table stay silent, and the single empty row stays.
    QCOMPARE(Seam::messages().size(), 0);
    QCOMPARE(h.panel->edt_TotalAreaNum->text(), QStringLiteral("9.9999"));
    QCOMPARE(h.dataRows(), 1);
}

void TestDetailPanel::deleteRow()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1), DetailTestHost::pipe(30, 0.1),
            DetailTestHost::pipe(40, 0.1)});
    // Grid row 2 is segment 2-3, the second of four.
    h.panel->selectRow(2);
    // Cancel is the default answer: nothing happens.
    h.keyInGrid(Qt::Key_Delete, Qt::ControlModifier);
    Seam::Message asked = Seam::lastMessage();
    QCOMPARE(asked.title, QStringLiteral("删除"));
    QCOMPARE(asked.icon, Seam::Icon::Warning);
    QCOMPARE(asked.text, QStringLiteral("确定要删除管段“2-3”吗？"));
    // The question offers OK and Cancel. The answer recorded is the default, Cancel, so the table
    // keeps its four rows.
    QCOMPARE(asked.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(asked.answer, QMessageBox::Cancel);
    QCOMPARE(h.dataRows(), 4);

    Seam::setNextAnswer(QMessageBox::Ok);
    h.keyInGrid(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(h.dataRows(), 3);
    QCOMPARE(h.panel->detailCalcList().size(), 3);
    // After the deletion the numbers are given again by position. The lengths 10, 30 and 40
    // remain, so the 30 m pipe is now "2-3".
    QCOMPARE(h.cell(1, 0), QStringLiteral("1-2"));
    QCOMPARE(h.cell(2, 0), QStringLiteral("2-3"));
    QCOMPARE(h.cell(3, 0), QStringLiteral("3-4"));
    QCOMPARE(h.cell(2, 1), QStringLiteral("30.00")); // formerly 3-4

    // No row selected: nothing is asked.
    const qsizetype asked2 = Seam::messages().size();
    // Row 0 is the header row, so no segment is selected and no question is asked.
    h.panel->selectRow(0);
    h.panel->mni_DeleteRow->trigger();
    QCOMPARE(Seam::messages().size(), asked2);
}

void TestDetailPanel::deleteOnlySegment()
{
    h.fill({DetailTestHost::pipe(10, 0.1)});
    h.panel->selectRow(1);
    Seam::setNextAnswer(QMessageBox::Ok);
    h.panel->mni_DeleteRow->trigger();
    // Deleting the only segment leaves no data rows, unlike start-up, which shows one empty row.
    QCOMPARE(h.dataRows(), 0);
    // Adding afterwards grows the grid again.
    h.panel->btn_XiangSuan1->click();
    QVERIFY(h.dialog());
    // Adding with the dialog's prefilled values brings back one row, numbered 1-2.
    h.dialog()->btn_Add->click();
    QCOMPARE(h.dataRows(), 1);
    QCOMPARE(h.cell(1, 0), QStringLiteral("1-2"));
}

void TestDetailPanel::moveRows()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1), DetailTestHost::pipe(30, 0.1)});
    h.panel->selectRow(1);
    // Moving the first row up changes nothing, and the selection stays on it.
    h.keyInGrid(Qt::Key_U, Qt::ControlModifier); // first row up: nothing
    QCOMPARE(h.cell(1, 1), QStringLiteral("10.00"));
    QCOMPARE(h.panel->currentRow(), 1);

    // The selection follows the moved row: after each Ctrl+D the current row is one lower.
    h.keyInGrid(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(h.cell(1, 1), QStringLiteral("20.00"));
    QCOMPARE(h.cell(2, 1), QStringLiteral("10.00"));
    QCOMPARE(h.panel->currentRow(), 2);
    h.keyInGrid(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(h.panel->currentRow(), 3);
    // The 10 m pipe is already last, so moving it down changes nothing.
    h.keyInGrid(Qt::Key_D, Qt::ControlModifier); // last row down: nothing
    QCOMPARE(h.panel->currentRow(), 3);
    QCOMPARE(h.cell(3, 1), QStringLiteral("10.00"));

    // The order goes from 20, 30, 10 back to 20, 10, 30. Record 2 is the 30 m pipe, and row 3
    // keeps the positional number 3-4.
    h.keyInGrid(Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(h.panel->currentRow(), 2);
    QCOMPARE(h.cell(2, 1), QStringLiteral("10.00"));
    QCOMPARE(h.cell(3, 1), QStringLiteral("30.00"));
    QCOMPARE(h.panel->detailCalcList()[2].D_管段长度_m, 30.0);
    QCOMPARE(h.cell(3, 0), QStringLiteral("3-4"));
}

void TestDetailPanel::insertRow()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1)});
    h.panel->selectRow(2);
    // Ctrl+Insert opens the dialog in insert mode for the selected row 2.
    h.keyInGrid(Qt::Key_Insert, Qt::ControlModifier);
    TFormAddDetailData *d = h.dialog();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("插入数据"));
    QCOMPARE(d->btn_Add->text(), QStringLiteral("插入"));
    // Prefilled like an add dialog.
    QCOMPARE(d->edt_HengGuanPoDu->text(), QStringLiteral("3.0"));
    QCOMPARE(d->cbb_Pipe->currentText(), QStringLiteral("钢筋混凝土管"));
    d->edt_PipeLength->setText(QStringLiteral("15"));
    // The new row goes above the selected one: 15 m becomes row 2, the old row 2 moves to row 3,
    // and the numbers follow the new positions.
    d->btn_Add->click();
    QCOMPARE(h.dataRows(), 3);
    QCOMPARE(h.cell(1, 1), QStringLiteral("10.00"));
    QCOMPARE(h.cell(2, 1), QStringLiteral("15.00"));
    QCOMPARE(h.cell(3, 1), QStringLiteral("20.00"));
    QCOMPARE(h.cell(3, 0), QStringLiteral("3-4"));
}

void TestDetailPanel::clearAll()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1)});
    h.panel->btn_XiangSuan4->click();
    // Cancel is the default, so only the question is recorded and both rows stay.
    h.panel->mni_ClearAllData->trigger(); // Cancel by default
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("确定要清空所有的数据吗？"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("确认"));
    QCOMPARE(h.dataRows(), 2);

    Seam::setNextAnswer(QMessageBox::Ok);
    h.panel->mni_ClearAllData->trigger();
    // After clearing, the grid is back to its start-up look: one empty row, the headers, and
    // totals of zero.
    QCOMPARE(h.dataRows(), 1);
    QVERIFY(h.panel->detailCalcList().isEmpty());
    QCOMPARE(h.cell(1, 0), QString());
    QCOMPARE(h.cell(0, 0), QStringLiteral("管段编号"));
    QCOMPARE(h.panel->edt_TotalPipeLength->text(), QStringLiteral("0.00"));
    QCOMPARE(h.panel->edt_TotalAreaNum->text(), QStringLiteral("0.0000"));

    // Inserting into the cleared table behaves as adding.
    h.panel->selectRow(1);
    h.panel->mni_InsertRow->trigger();
    QVERIFY(h.dialog());
    QCOMPARE(h.dialog()->windowTitle(), QStringLiteral("添加数据"));
}

void TestDetailPanel::doubleClickModifies()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1)});
    h.panel->selectRow(2);
    QTableWidget *grid = h.panel->SG_DetailCalc;
    // Model row 1 is the second segment: the model has no header row, while the host's rows start
    // with the headers at 0.
    const QRect rect = grid->visualRect(grid->model()->index(1, 1));
    // The first click of the double click presses the row.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QVERIFY(h.dialog());
    QCOMPARE(h.dialog()->windowTitle(), QStringLiteral("修改数据"));
    QCOMPARE(h.dialog()->edt_PipeLength->text(), QStringLiteral("20.00"));

    // The menu item without a selected row does nothing.
    h.dialog()->close();
    // The dialog is closed and goes away on its own; QTRY waits until it has.
    QTRY_VERIFY(!h.dialog());
    // Without a selected segment, Modify opens no dialog.
    h.panel->selectRow(0);
    h.panel->mni_Modify->trigger();
    QVERIFY(!h.dialog());
}

void TestDetailPanel::saveAndLoad()
{
    // Nothing to save yet.
    h.panel->btn_XiangSuan2->click();
    // Saving with no segments gives a notice and opens no file dialog.
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("没有数据可以保存！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    QVERIFY(Seam::fileRequests().isEmpty());

    TDetailCalcData ditch = DetailTestHost::pipe(60, 0.2, 2, QStringLiteral("梯形明沟"));
    ditch.D_粗糙系数 = 0.013;
    ditch.D_沟底宽_m = 0.6;
    ditch.D_沟边坡系数 = 2;
    h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3), ditch});
    // Calculating by inner diameter is switched on so the file must record it, as -1.
    h.inputs.byInner = true;
    h.panel->btn_XiangSuan4->click();
    const QList<QStringList> calculated = h.panel->gridTexts().rows;
    const DetailCalcList records = h.panel->detailCalcList();

    const QString base = h.dir->filePath(QStringLiteral("saved"));
    // The name is given without an extension, and the save adds ".txt".
    Seam::setNextFileName(base);
    h.panel->btn_XiangSuan2->click();
    const Seam::FileRequest asked = Seam::fileRequests().last();
    QVERIFY(asked.save);
    // The proposed name comes from today's date, through the same function the panel uses.
    QCOMPARE(asked.dir, ProposedDetailFileName(QDate::currentDate()));
    QFile file(base + QStringLiteral(".txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The data file is written in GBK with CRLF line ends. The header lines follow one another in
    // a fixed order and end with the segment count and the first segment line.
    QStringDecoder gbk("GBK");
    const QString text = gbk.decode(file.readAll());
    QVERIFY(text.startsWith(QStringLiteral("室外详细计算文件，版本号1.30，")));
    QVERIFY(text.contains(QStringLiteral("\r\n省=测试省\r\n市=手动市\r\n重现期=3\r\n地面集水时间t1=10\r\n"
                                         "默认管道材质=钢筋混凝土管\r\n按内径计算=-1\r\n默认坡度=3.0\r\n管段数=3\r\n1=")));

    // Loading over a table asks first; Cancel (the default) keeps it.
    h.panel->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("询问"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Question);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("载入数据会使现有的数据丢失，继续吗？"));
    // After Cancel no file dialog opens, so only the earlier save request is recorded.
    QCOMPARE(Seam::fileRequests().size(), 1);

    // Changed inputs, then loading restores the file's and recalculates.
    h.inputs.stormTime = QStringLiteral("25");
    h.inputs.byInner = false;
    // The inputs, a record and the flag are changed so that loading can be seen putting every one
    // of them back.
    h.panel->detailCalcList()[0].D_管段长度_m = 1;
    h.panel->setRecalculation(false);
    Seam::setNextAnswer(QMessageBox::Ok);
    Seam::setNextFileName(base + QStringLiteral(".txt"));
    h.panel->btn_XiangSuan3->click();
    QCOMPARE(h.restored.size(), 1);
    QCOMPARE(h.restored[0].province, QStringLiteral("测试省"));
    // The file's values come back with the panel's formatting: 10 becomes "10.00" and 3.0 becomes
    // "3.000".
    QCOMPARE(h.restored[0].stormTime, QStringLiteral("10.00"));
    QVERIFY(h.restored[0].calcByInner);
    QCOMPARE(h.restored[0].defaultSlope, QStringLiteral("3.000"));
    QVERIFY(h.panel->recalculation());
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    // The grid after loading matches the one calculated before saving, so the 1 m length set above
    // is overwritten.
    QCOMPARE(h.panel->gridTexts().rows, calculated);
    QCOMPARE(h.panel->detailCalcList().size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        QCOMPARE(h.panel->detailCalcList()[i].D_管径mm, records[i].D_管径mm);
        QCOMPARE(h.panel->detailCalcList()[i].D_沟深度_m, records[i].D_沟深度_m);
    }
}

void TestDetailPanel::loadUnknownVersion()
{
    // A data file of a version this program does not know: the table is emptied, nothing
    // is loaded, and loading still ends with its notice.
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1)});
    Seam::setNextAnswer(QMessageBox::Ok);
    Seam::setNextFileName(TestPaths::testData(QStringLiteral("detail/unknown_version.txt")));
    h.panel->btn_XiangSuan3->click();
    QVERIFY(h.panel->detailCalcList().isEmpty());
    QCOMPARE(h.dataRows(), 1);
    QCOMPARE(h.cell(1, 0), QString());
    QVERIFY(h.restored.isEmpty());
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
}

void TestDetailPanel::loadRefusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    // An empty name stands for a cancelled file dialog. Neither that case nor a missing file shows
    // a message.
    QTest::newRow("cancelled") << "" << "";
    QTest::newRow("missing") << "missing.txt" << "";
    QTest::newRow("foreign") << "foreign.txt" << "该文件不是室外详细计算数据文件！！";
    // The damaged file's segment line has three fields, and only the start of the message is
    // compared.
    QTest::newRow("damaged") << "damaged.txt" << "出错：";
}

void TestDetailPanel::loadRefusals()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFile foreign(h.dir->filePath(QStringLiteral("foreign.txt")));
    QVERIFY(foreign.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A foreign file is any file whose first line is not the data file's header.
    foreign.write("storm formulas\r\n");
    foreign.close();
    QFile damaged(h.dir->filePath(QStringLiteral("damaged.txt")));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QStringEncoder("GBK").encode(QStringLiteral("室外详细计算文件，版本号1.30，x\r\n省=\r\n市=\r\n重现期=3\r\n"
                                                               "地面集水时间t1=10\r\n默认管道材质=\r\n按内径计算=0\r\n"
                                                               "默认坡度=3\r\n管段数=1\r\n1=1|2|x\r\n")));
    damaged.close();

    // An empty table: no question, straight to the file dialog.
    Seam::setNextFileName(file.isEmpty() ? QString() : h.dir->filePath(file));
    h.panel->btn_XiangSuan3->click();
    QCOMPARE(Seam::fileRequests().size(), 1);
    QVERIFY(!Seam::fileRequests()[0].save);
    if (message.isEmpty()) {
        QVERIFY(Seam::messages().isEmpty());
    } else {
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
        QVERIFY(Seam::lastMessage().text.startsWith(message));
    }
    QVERIFY(h.restored.isEmpty());
    // No refusal passes inputs to the main window or changes the empty table.
    QCOMPARE(h.dataRows(), 1);
}

void TestDetailPanel::loadDamagedFileOverFullTable()
{
    // A calculated table, then a file whose second segment line is cut short: loading asks,
    // reports the damage, and the table, its grid and its totals stay as they were.
    h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3), DetailTestHost::pipe(60, 0.2)});
    h.panel->btn_XiangSuan4->click();
    QCOMPARE(Seam::messages().size(), 0);
    const DetailCalcList records = h.panel->detailCalcList();
    const QList<QStringList> shown = h.panel->gridTexts().rows;
    // The texts of every cell of the three rows are kept, so the cells on screen can be compared
    // as well as the panel's own copy of the grid.
    QStringList onScreen;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 24; ++c)
            onScreen << h.cell(r, c);
    }
    QVERIFY(!h.cell(1, 12).isEmpty());
    QCOMPARE(h.panel->edt_TotalPipeLength->text(), QStringLiteral("240.00"));

    QFile damaged(h.dir->filePath(QStringLiteral("damaged.txt")));
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QStringEncoder("GBK").encode(QStringLiteral(
        "室外详细计算文件，版本号1.30，x\r\n省=测试省\r\n市=手动市\r\n重现期=5\r\n地面集水时间t1=15\r\n"
        "默认管道材质=钢筋混凝土管\r\n按内径计算=-1\r\n默认坡度=9\r\n管段数=2\r\n"
        "1=7|0.7|0|5|0|0|0|0.7|0|0|0|0|钢筋混凝土管|0|0|0|0|d|300|300|9|0|0|0|0|0|0|0\r\n2=8|0.8|0\r\n")));
    damaged.close();

    Seam::setNextAnswer(QMessageBox::Ok);
    Seam::setNextFileName(damaged.fileName());
    h.panel->btn_XiangSuan3->click();
    QCOMPARE(Seam::messages().size(), 2);
    QCOMPARE(Seam::messages()[0].text, QStringLiteral("载入数据会使现有的数据丢失，继续吗？"));
    const Seam::Message report = Seam::lastMessage();
    QCOMPARE(report.title, QStringLiteral("错误"));
    QCOMPARE(report.icon, Seam::Icon::Error);
    QCOMPARE(report.text, QStringLiteral("出错：数据文件第11行：管段2应有28项数据，实有3项"));
    QVERIFY(h.restored.isEmpty()); // the main window's inputs are not touched either
    // Nothing from the file is applied, not even its first valid segment or its settings. The
    // records, the grid texts, the cells and both totals stay as they were.
    QCOMPARE(h.panel->detailCalcList(), records);
    QCOMPARE(h.panel->gridTexts().rows, shown);
    QCOMPARE(h.dataRows(), 3);
    QStringList after;
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 24; ++c)
            after << h.cell(r, c);
    }
    QCOMPARE(after, onScreen);
    QCOMPARE(h.panel->edt_TotalPipeLength->text(), QStringLiteral("240.00"));
    QCOMPARE(h.panel->edt_TotalAreaNum->text(), QStringLiteral("1.0000"));
}

void TestDetailPanel::exportBook()
{
    h.fill({DetailTestHost::pipe(100, 0.5), DetailTestHost::pipe(80, 0.3), DetailTestHost::pipe(60, 0.2)});
    h.panel->btn_XiangSuan4->click();
    const QString home = h.dir->filePath(QStringLiteral("home"));
    const QString target = h.dir->filePath(QStringLiteral("book.xlsx"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older workbook");
    old.close();

    // A ".xls" name is chosen, but the workbook is written as ".xlsx" at the target prepared
    // above.
    Seam::setNextFileName(h.dir->filePath(QStringLiteral("book.xls")));
    h.panel->btn_XiangSuan5->click();
    // The proposed name joins the province and the city.
    QCOMPARE(Seam::fileRequests().last().dir, QStringLiteral("测试省-手动市 室外详算结果.xlsx"));
    QVERIFY(Seam::messages().isEmpty());
    QFile book(target);
    QVERIFY(book.open(QIODevice::ReadOnly));
    const QList<ZipArchive::Entry> entries = ZipArchive::unpack(book.readAll());
    QString strings;
    for (const ZipArchive::Entry &e : entries) {
        if (e.name == QLatin1String("xl/sharedStrings.xml"))
            strings = QString::fromUtf8(e.data);
    }
    // The shared string table of the written workbook declares a count of 40, and one of its
    // strings is the province-city title.
    QVERIFY(strings.contains(QLatin1String("count=\"40\"")));
    QVERIFY(strings.contains(QStringLiteral("测试省-手动市")));
    // The older workbook went to the trash, the new one was opened.
    QDir trash(home + QStringLiteral("/.local/share/Trash/files"));
    const QStringList trashed = trash.entryList(QDir::Files);
    // The file already at the target ends up in the test's trash, unchanged, as the only file
    // there.
    QCOMPARE(trashed.size(), 1);
    QFile older(trash.filePath(trashed.first()));
    QVERIFY(older.open(QIODevice::ReadOnly));
    QCOMPARE(older.readAll(), QByteArray("an older workbook"));
    // Only the new workbook is opened, once.
    QCOMPARE(Seam::openedUrls(), QList<QUrl>{QUrl::fromLocalFile(target)});
}

void TestDetailPanel::exportNotices()
{
    // At start-up the grid has its one empty row, which is not calculated.
    h.panel->btn_XiangSuan5->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("请先计算，然后再输出结果！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    // With the header row alone there is nothing at all.
    h.fill({DetailTestHost::pipe(100, 0.5)});
    h.panel->selectRow(1);
    Seam::setNextAnswer(QMessageBox::Ok);
    h.panel->mni_DeleteRow->trigger();
    // With no data rows at all, the notice changes to "no results to export".
    QCOMPARE(h.dataRows(), 0);
    h.panel->btn_XiangSuan5->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("没有计算结果可以输出！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Information);

    // A row added after the calculation.
    h.fill({DetailTestHost::pipe(100, 0.5)});
    h.panel->btn_XiangSuan4->click();
    // A record appended after the calculation and shown by refreshing row 2 makes the table count
    // as uncalculated again, and no save dialog opens.
    h.panel->detailCalcList().append(DetailTestHost::pipe(80, 0.3));
    h.panel->RefreshDetailRows(2, 2);
    h.panel->btn_XiangSuan5->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("请先计算，然后再输出结果！"));
    QVERIFY(Seam::fileRequests().isEmpty());

    // Cancelling the save dialog writes nothing.
    h.panel->btn_XiangSuan4->click();
    // No next file name is set after clearing, so the save dialog counts as cancelled and nothing
    // is opened.
    Seam::clearRecords();
    h.panel->btn_XiangSuan5->click();
    QCOMPARE(Seam::fileRequests().size(), 1);
    QVERIFY(Seam::openedUrls().isEmpty());
}

void TestDetailPanel::exportTargetBusy()
{
    h.fill({DetailTestHost::pipe(100, 0.5)});
    h.panel->btn_XiangSuan4->click();
    // A workbook that cannot be moved away, as one open in a spreadsheet program: an
    // immutable file, which not even the administrator can rename.
    const QString target = h.dir->filePath(QStringLiteral("busy.xlsx"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("open elsewhere");
    old.close();
    // chattr +i makes the file immutable. Where setting it fails, for lack of rights or support,
    // the slot is skipped.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), target}) != 0)
        QSKIP("no immutable files here");
    // The attribute is removed again however the slot ends, so the test folder can be deleted
    // afterwards.
    auto release = qScopeGuard([&] { QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), target}); });
    Seam::setNextFileName(target);
    h.panel->btn_XiangSuan5->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("创建文件不成功，请确定文件是否被占用！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QVERIFY(old.open(QIODevice::ReadOnly));
    // The failed export leaves the old file as it was and opens nothing.
    QCOMPARE(old.readAll(), QByteArray("open elsewhere"));
    QVERIFY(Seam::openedUrls().isEmpty());
}

// The width that the maximised window is expected to want: each hidden column counts 3 pixels, and
// each visible one its width plus 4.
int TestDetailPanel::sumOfWidths() const
{
    int sum = 0;
    for (int c = 0; c < 24; ++c)
        sum += h.panel->SG_DetailCalc->isColumnHidden(c) ? 3 : h.panel->SG_DetailCalc->columnWidth(c) + 4;
    return sum;
}

void TestDetailPanel::maximiseWithF11()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1)});
    const int width = sumOfWidths();
    h.keyInGrid(Qt::Key_F11);
    TFormDetailCalc *window = h.panel->detailWindow();
    QVERIFY(window);
    QVERIFY(h.panel->mni_MaxXiangSuanArea->isChecked());
    QCOMPARE(window->windowTitle(), QStringLiteral("室外详算"));
    // The designed size, cut to the screen where it does not fit.
    const QRect available = window->screen()->availableGeometry();
    const int frameWidth = window->frameGeometry().width() - window->width();
    // The client is the sum above plus 10 wide, cut to the screen width less the frame, and always
    // 518 high. The whole frame must stay on the screen.
    QCOMPARE(window->size(), QSize(qMin(width + 10, available.width() - frameWidth), 518));
    QVERIFY(available.contains(window->frameGeometry()));
    QCOMPARE(window->windowModality(), Qt::ApplicationModal);
    // The panel itself moves into the modal window as its client, and its grid takes a 9-point
    // font.
    QCOMPARE(h.panel->window(), window);
    QCOMPARE(window->client(), h.panel);
    QCOMPARE(h.panel->SG_DetailCalc->font().family(), QStringLiteral("微软雅黑"));
    QCOMPARE(h.panel->SG_DetailCalc->font().pointSize(), 9);

    // The toolbar and the menu keep working in there, and the window owns the dialog.
    h.panel->btn_XiangSuan1->click();
    QVERIFY(h.dialog());
    // Dialogs opened from the toolbar belong to the maximised window while it is open.
    QCOMPARE(h.dialog()->parentWidget(), window);
    h.dialog()->btn_Add->click();
    QCOMPARE(h.dataRows(), 3);
    h.dialog()->close();
    QTRY_VERIFY(!h.dialog());
    h.panel->selectRow(3);
    h.keyInGrid(Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(h.panel->currentRow(), 2);

    // F11 again: the window closes and the panel is back in the main window's column.
    h.keyInGrid(Qt::Key_F11);
    QVERIFY(!h.panel->detailWindow());
    QVERIFY(!h.panel->mni_MaxXiangSuanArea->isChecked());
    // The panel goes back into the main window's column at index 1 with stretch 1. The maximised
    // window is deleted later, which QPointer and QTRY wait for.
    QCOMPARE(h.panel->parentWidget(), h.main.get());
    QCOMPARE(h.mainColumn->indexOf(h.panel), 1);
    QCOMPARE(h.mainColumn->stretch(1), 1);
    QVERIFY(h.panel->isVisible());
    QPointer<TFormDetailCalc> gone(window);
    QTRY_VERIFY(!gone);
    // The grid keeps its new font.
    QCOMPARE(h.panel->SG_DetailCalc->font().family(), QStringLiteral("微软雅黑"));
}

// What the user sees at a point of the grid: the view under it and the model index there.
static QModelIndex indexShownAt(QTableWidget *grid, const QPoint &at, QAbstractItemView **shownBy = nullptr)
{
    // The deepest widget under the point is found, and the walk goes up to the first item view
    // that is not a header and still lies inside the grid. A view laid over the grid is found
    // there, not the grid's own viewport behind it.
    QWidget *under = grid->childAt(at);
    for (QWidget *w = under; w && w != grid->parentWidget(); w = w->parentWidget()) {
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (view && !qobject_cast<QHeaderView *>(view)) {
            if (shownBy)
                *shownBy = view;
            // The point is given in grid coordinates and is mapped to that view's viewport before
            // asking for an index.
            return view->indexAt(view->viewport()->mapFrom(grid, at));
        }
    }
    return {};
}

void TestDetailPanel::segmentNumberStaysInViewWhenScrolledSideways()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1), DetailTestHost::pipe(30, 0.1)});
    QTableWidget *grid = h.panel->SG_DetailCalc;
    QVERIFY(QTest::qWaitForWindowExposed(grid->window()));
    QScrollBar *sideways = grid->horizontalScrollBar();
    // The table must be wider than the panel; otherwise scrolling sideways proves nothing.
    QVERIFY2(sideways->maximum() > 0, "the table is wider than the panel");
    sideways->setValue(sideways->maximum());
    QApplication::processEvents();

    // Left edge of the first data row and of the header, after scrolling to the far right.
    const int left = grid->frameWidth() + 4;
    const int headerBottom = grid->frameWidth() + grid->horizontalHeader()->height();
    QAbstractItemView *view = nullptr;
    // Half a row below the header's bottom is the middle of the first data row. The view found
    // there must show column 0 with "1-2".
    const QModelIndex first = indexShownAt(grid, QPoint(left, headerBottom + grid->rowHeight(0) / 2), &view);
    QVERIFY(first.isValid());
    QCOMPARE(first.column(), 0);
    QCOMPARE(first.data().toString(), QStringLiteral("1-2"));
    QVERIFY(view->isVisible());
    QWidget *headerPart = grid->childAt(QPoint(left, grid->frameWidth() + 3));
    QHeaderView *header = nullptr;
    for (QWidget *w = headerPart; w && !header; w = w->parentWidget())
        header = qobject_cast<QHeaderView *>(w);
    QVERIFY(header);
    // The header section under the same left edge must still be section 0 with the number's
    // heading.
    const int section = header->logicalIndexAt(header->viewport()->mapFrom(grid, QPoint(left, 3)).x());
    QCOMPARE(section, 0);
    QCOMPARE(header->model()->headerData(section, Qt::Horizontal).toString(), QStringLiteral("管段编号"));

    // The third row through the frozen part: selecting it there selects it in the table, and
    // a double click opens the modify dialog for it.
    const QPoint third(left, headerBottom + grid->rowHeight(0) * 2 + grid->rowHeight(2) / 2);
    QCOMPARE(indexShownAt(grid, third).data().toString(), QStringLiteral("3-4"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->mapFrom(grid, third));
    // Host rows count the header as 0, so model row 2 selected through the overlay is current row
    // 3.
    QCOMPARE(h.panel->currentRow(), 3);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->viewport()->mapFrom(grid, third));
    QVERIFY(h.dialog());
    QCOMPARE(h.dialog()->mode(), DetailDialogMode::Modify);
    QCOMPARE(h.dialog()->edt_PipeLength->text(), QStringLiteral("30.00"));
    h.dialog()->close();
    QTRY_VERIFY(!h.dialog());

    // Scrolled back, the first column reads the same.
    sideways->setValue(0);
    // With the scroll back at 0, the same point still reads "1-2", whether it is drawn by the grid
    // or by the overlay.
    QCOMPARE(indexShownAt(grid, QPoint(left, headerBottom + grid->rowHeight(0) / 2)).data().toString(),
             QStringLiteral("1-2"));
}

void TestDetailPanel::maximisedWindowFitsTheScreen_data()
{
    QTest::addColumn<bool>("branches");
    QTest::newRow("plain columns") << false;
    QTest::newRow("branch columns shown") << true;
}

void TestDetailPanel::maximisedWindowFitsTheScreen()
{
    QFETCH(bool, branches);
    TDetailCalcData first = DetailTestHost::pipe(10, 0.1);
    // A branch area shows the branch columns and makes the table wider still.
    if (branches)
        first.D_支管汇水面积_ha = 0.05;
    h.fill({first, DetailTestHost::pipe(20, 0.1)});
    const QRect available = h.main->screen()->availableGeometry();
    const int wanted = sumOfWidths() + 10;
    // The table is wider than the screen: the designed width cannot be kept.
    QVERIFY2(wanted > available.width(), qPrintable(QStringLiteral("%1 <= %2").arg(wanted).arg(available.width())));
    h.keyInGrid(Qt::Key_F11);
    TFormDetailCalc *window = h.panel->detailWindow();
    QVERIFY(window);
    // Closed however the checks end, so the panel goes back before the host goes away.
    const auto closeIt = qScopeGuard([this] {
        if (TFormDetailCalc *open = h.panel->detailWindow())
            open->close();
    });
    // The frame is only known once the window is shown.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QRect frame = window->frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("(%1,%2 %3x%4) outside (%5,%6 %7x%8)")
                                                       .arg(frame.x()).arg(frame.y()).arg(frame.width())
                                                       .arg(frame.height()).arg(available.x()).arg(available.y())
                                                       .arg(available.width()).arg(available.height())));
    QVERIFY(window->x() >= available.left());
    // As wide as the screen allows, and the designed height, which fits.
    QCOMPARE(frame.width(), available.width());
    QCOMPARE(window->height(), 518);
    window->close();
    QTRY_VERIFY(!h.panel->detailWindow());
}

void TestDetailPanel::closingTheWindowBringsThePanelBack()
{
    // The menu item works like F11, even on an empty table.
    h.panel->mni_MaxXiangSuanArea->trigger();
    QPointer<TFormDetailCalc> window(h.panel->detailWindow());
    QVERIFY(window);
    window->close();
    // Closing the window by itself unchecks the item and gives the panel back to the main window
    // before the window is deleted.
    QVERIFY(!h.panel->mni_MaxXiangSuanArea->isChecked());
    QCOMPARE(h.panel->parentWidget(), h.main.get());
    QTRY_VERIFY(!window);
    // Maximising again makes a new window.
    h.panel->mni_MaxXiangSuanArea->trigger();
    QVERIFY(h.panel->detailWindow());
    // A second trigger while the window is open closes it again.
    h.panel->mni_MaxXiangSuanArea->trigger();
    QVERIFY(!h.panel->mni_MaxXiangSuanArea->isChecked());
    QCOMPARE(h.panel->parentWidget(), h.main.get());
}


void TestDetailPanel::findingsOfALoadedChain()
{
    QVERIFY(h.panel->Label_DetailFindings);
    // The findings strip stays hidden while nothing has been checked.
    QVERIFY(!h.panel->Label_DetailFindings->isVisibleTo(h.panel));

    // tests/data/detail/findings.txt, loaded through the toolbar and recalculated with the
    // fixture's formula: a d300 pipe at 2.98‰, an open ditch too slow, a d400 pipe too small.
    Seam::setNextFileName(TestPaths::testData(QStringLiteral("detail/findings.txt")));
    // The table is empty, so no question comes before the load.
    h.panel->btn_XiangSuan3->click();
    QCOMPARE(h.panel->detailCalcList().size(), 3);
    QCOMPARE(h.panel->gridTexts().cell(3, 5).isEmpty(), false);

    // By hand (Manning, v = R^(2/3) J^(1/2) / n): the ditch 1.0 m × 0.4 m at 0.3‰, n = 0.020;
    // the d400 pipe full at 4‰, n = 0.013. The shortfall is the design flow shown less the
    // capacity.
    const auto manning = [](double area, double perimeter, double slope, double n) {
        // Manning for flow velocity, with the slope in per mille turned into a fraction.
        return std::pow(area / perimeter, 2.0 / 3.0) * std::sqrt(slope / 1000) / n;
    };
    // The ditch has an area of 1.0 × 0.4 = 0.4 m² and a wetted perimeter of 1.0 + 2 × 0.4 = 1.8 m,
    // which gives about 0.32 m/s.
    const double v2 = manning(0.4, 1.8, 0.3, 0.02);
    // The full d400 pipe has an area of π·0.2² and a perimeter of π·0.4, so R = 0.1. That gives
    // about 1.048 m/s and, in litres, about 131.71 L/s.
    const double capacity3 = manning(M_PI * 0.04, M_PI * 0.4, 4, 0.013) * M_PI * 0.04 * 1000;
    const QString flowText = h.panel->gridTexts().cell(3, 16);
    // The capacity is rounded to two decimals before subtracting, as it appears in the text, so
    // the shortfall and its percentage match what is shown.
    const double shortfall = flowText.toDouble() - std::round(capacity3 * 100) / 100;
    const QStringList lines{
        QStringLiteral("× 管段1-2坡度 2.98‰ 小于最小管径雨水管（非塑料管）的最小设计坡度 3‰（GB 50014-2021）"),
        QStringLiteral("× 管段2-3流速 %1m/s 小于明渠的最小设计流速 0.4m/s（GB 50014-2021）").arg(v2, 0, 'f', 2),
        QStringLiteral("× 管段3-4排水能力 %1L/s 小于设计流量 %2L/s，不足 %3L/s（%4%）"
                       "（雨水管道按满流计算，排水能力应不小于设计流量）（GB 50014-2021）")
            .arg(QString::number(capacity3, 'f', 2), flowText, QString::number(shortfall, 'f', 2),
                 QString::number(shortfall / flowText.toDouble() * 100, 'f', 1))};
    QVERIFY(h.panel->Label_DetailFindings->isVisibleTo(h.panel));
    QCOMPARE(h.panel->Label_DetailFindings->text(), QStringLiteral("校核意见：\n") + lines.join(QLatin1Char('\n')));
    QCOMPARE(h.panel->Label_DetailFindings->textFormat(), Qt::PlainText);

    // The cells concerned: background and hover text; no other cell is marked.
    const QTableWidget *grid = h.panel->SG_DetailCalc;
    // Model rows start at 0 with the first segment: slope in column 20, velocity in 21 and
    // capacity in 22, one finding each.
    const QList<std::pair<int, int>> marked{{0, 20}, {1, 21}, {2, 22}};
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem *item = grid->item(r, c);
            const int at = marked.indexOf(std::pair<int, int>{r, c});
            if (at < 0) {
                // No other cell may carry a background or a tooltip.
                QVERIFY2(!item || !item->data(Qt::BackgroundRole).isValid(), qPrintable(QStringLiteral("%1,%2").arg(r).arg(c)));
                QVERIFY(!item || item->toolTip().isEmpty());
                continue;
            }
            QVERIFY(item);
            QCOMPARE(item->background().color(), QColor(0xFF, 0xC8, 0xC8));
            QCOMPARE(item->toolTip(), lines[at]);
        }
    }

    // The exported workbook carries the reviewer's sheet.
    Seam::setNextFileName(h.dir->filePath(QStringLiteral("findings.xlsx")));
    h.panel->btn_XiangSuan5->click();
    QFile book(h.dir->filePath(QStringLiteral("findings.xlsx")));
    QVERIFY(book.open(QIODevice::ReadOnly));
    QString workbook, review;
    for (const ZipArchive::Entry &e : ZipArchive::unpack(book.readAll())) {
        if (e.name == QLatin1String("xl/workbook.xml"))
            workbook = QString::fromUtf8(e.data);
        if (e.name == QLatin1String("xl/worksheets/sheet2.xml"))
            review = QString::fromUtf8(e.data);
    }
    // The workbook lists a sheet with that name, and sheet2 holds every line of the findings.
    QVERIFY(workbook.contains(QStringLiteral("name=\"计算说明\"")));
    for (const QString &line : lines)
        QVERIFY2(review.contains(line), qPrintable(line));

    // Moving the ditch up takes its marks along.
    h.panel->selectRow(2);
    // Host row 2 is the ditch. Moving it up renumbers it 1-2, and its tooltip moves with it to
    // model row 0, column 21.
    h.panel->MoveDetailRowUp();
    QCOMPARE(grid->item(0, 21)->toolTip(), QString(lines[1]).replace(QStringLiteral("管段2-3"), QStringLiteral("管段1-2")));
    // The slope mark no longer sits in row 0 once the ditch is there.
    QVERIFY(grid->item(0, 20)->toolTip().isEmpty());

    // Undone back to the empty table, the strip goes.
    while (h.panel->undoStack()->canUndo())
        h.panel->Undo();
    QVERIFY(h.panel->detailCalcList().isEmpty());
    QVERIFY(!h.panel->Label_DetailFindings->isVisibleTo(h.panel));
}


// In a narrow window the six tagged buttons keep their row and the drawings and the network's
// settings take the row under them; no caption is cut and nothing overlaps.
void TestDetailPanel::toolbarKeepsCaptionsWholeWhenNarrow()
{
    // 460 pixels is too narrow for all the controls on one line.
    h.main->resize(460, 600);
    h.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.main.get()));
    const QList<QWidget *> first{h.panel->btn_XiangSuan1, h.panel->btn_XiangSuan2, h.panel->btn_XiangSuan3,
                                 h.panel->btn_XiangSuan4, h.panel->btn_XiangSuan5, h.panel->btn_XiangSuan6};
    const QList<QWidget *> second{h.panel->btn_Profile, h.panel->btn_NetworkPlan, h.panel->cbb_NetworkMethod,
                                  h.panel->chk_NotSmaller};
    const auto checkRow = [](const QList<QWidget *> &row) {
        for (int k = 0; k < row.size(); ++k) {
            // One row: the vertical middles agree (a check box is lower than a button).
            QVERIFY2(std::abs(row[k]->geometry().center().y() - row[0]->geometry().center().y()) <= 2,
                     qPrintable(row[k]->objectName()));
            if (k > 0)
                QVERIFY2(row[k]->x() >= row[k - 1]->geometry().right(), qPrintable(row[k]->objectName()));
        }
    };
    checkRow(first);
    checkRow(second);
    // The second row begins below the bottom of the first.
    QVERIFY(second[0]->y() >= first[0]->geometry().bottom());
    for (QWidget *w : first) {
        auto *b = static_cast<QPushButton *>(w);
        // 12 pixels beyond the caption's text width leave room for the button's margins.
        QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 12, qPrintable(b->objectName()));
    }
    for (QWidget *w : second)
        QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
}

// The strip under the grid is as high as its text up to six lines; beyond, it scrolls and
// the grid keeps its height.
void TestDetailPanel::findingsStripScrollsBeyondSixLines()
{
    // Wide enough for the chain's four lines of findings without wrapping.
    h.main->resize(1600, 700);
    h.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(h.main.get()));
    Seam::setNextFileName(TestPaths::testData(QStringLiteral("detail/findings.txt")));
    h.panel->btn_XiangSuan3->click();
    auto *scroll = h.panel->findChild<QScrollArea *>(QStringLiteral("Scroll_DetailFindings"));
    QVERIFY(scroll && scroll->isVisibleTo(h.panel));
    const int line = h.panel->Label_DetailFindings->fontMetrics().lineSpacing();
    // Four lines: shown whole.
    QTRY_VERIFY2(scroll->height() >= h.panel->Label_DetailFindings->heightForWidth(scroll->viewport()->width()),
                 qPrintable(QString::number(scroll->height())));
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    const int gridBefore = h.panel->SG_DetailCalc->height();

    // Twenty more lines (a model check's): six lines at the most, the rest scrolls.
    ModelCheck::TableFindings many;
    for (int k = 0; k < 20; ++k)
        many.lines << QStringLiteral("[模型校核] 第%1行").arg(k + 1);
    h.panel->document().setModelCheck(many);
    QVERIFY(h.panel->Label_DetailFindings->text().contains(QStringLiteral("[模型校核] 第20行")));
    // The strip is capped near six line spacings, and the rest scrolls.
    QTRY_VERIFY(scroll->height() <= 6 * line + 2);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The grid may lose less than three lines' height, so the strip cannot grow at its cost.
    QVERIFY2(h.panel->SG_DetailCalc->height() >= gridBefore - 3 * line,
             qPrintable(QStringLiteral("%1 → %2").arg(gridBefore).arg(h.panel->SG_DetailCalc->height())));
}

QTEST_MAIN(TestDetailPanel)
#include "tst_detail_panel.moc"
