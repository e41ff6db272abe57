// The segment dialog in its three modes: prefill, layout per segment kind, unit
// conversions, validation order with its balloons, modify from the row's texts, the
// diameter choice, the branch picture and closing when another window becomes active.
#include "tests/gui/DetailTestHost.h"

#include <QTextDocument>
#include <QtTest>

// A Qt Test case: QTEST_MAIN runs every private slot as a test, calling initTestCase once first
// and init and cleanup around each test function, and around each data row when the test is
// data-driven. Each slot named with _data supplies the rows for the test of the same name.
class TestDetailDialog : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. If its QVERIFY fails, Qt Test skips every test function after
    // it, so nothing below runs against a host that did not open.
    void initTestCase();
    // Called before each test and each data row, so every test starts from its own start call.
    void init();
    // Called after each test and data row, including one that failed partway, so a failed QCOMPARE
    // does not leave a dialog or rows behind for the next test.
    void cleanup();

    void addPrefill();
    void addConversions_data();
    void addConversions();
    void branchStoredOnlyWhenChecked();
    void validation_data();
    void validation();
    void valuesWrittenBackInGeneralForm();
    void layout_data();
    void layout();
    void materialChangeFillsDiameters();
    void materialHoverShowsTheNameAsWritten();
    void modifyRoundsToTheGrid();
    void modifyTrapezoidalDitch();
    void modifyBranch();
    void modifyDiameterIsKeptByRecalculation();
    void modifyUncalculatedDitch();
    void insertTakesTheOpenDialog();
    void branchHelpPicture();
    void closesWhenAnotherWindowIsActivated();
    void closeButton();
    void enterStoresEscapeCloses_data();
    void enterStoresEscapeCloses();
    void keyFilter();

private:
    DetailTestHost h;
    TFormAddDetailData *openAdd();
    TFormAddDetailData *openModify(int row);
    // The right-column editors shown, from top to bottom.
    QStringList shownRows(const TFormAddDetailData *d) const;
};

void TestDetailDialog::initTestCase()
{
    QVERIFY(h.open());
}

void TestDetailDialog::init()
{
    h.start();
}

void TestDetailDialog::cleanup()
{
    h.stop();
}

// Clicks the panel's button and returns whatever dialog the host then reports. The tests treat a
// null result as "no dialog opened".
TFormAddDetailData *TestDetailDialog::openAdd()
{
    h.panel->btn_XiangSuan1->click();
    return h.dialog();
}

// Row numbers are grid rows: row 0 holds the headers, so row 1 is detailCalcList()[0]. The row is
// selected before the action is triggered so that the dialog fills itself from that row.
TFormAddDetailData *TestDetailDialog::openModify(int row)
{
    h.panel->selectRow(row);
    h.panel->mni_Modify->trigger();
    return h.dialog();
}

// Keeps the editors that are not hidden, orders them by their y position and returns their object
// names. After any editor that is not in its row slot it adds "misplaced", so a failing compare
// shows which one is off.
QStringList TestDetailDialog::shownRows(const TFormAddDetailData *d) const
{
    // The seven editors that can appear in the right column. Their order here does not matter,
    // because the list is sorted by y below.
    QList<QWidget *> editors = {d->cbb_Diameter, d->edt_GouShen,       d->edt_GouKuan,     d->edt_BianPoXiShu,
                                d->edt_GouCuCaoXiShu, d->edt_HengGuanPoDu, d->edt_ZhuanFlow};
    // Erase-remove idiom. isHidden reflects each editor's own shown or hidden state, so the result
    // is the same whether or not the dialog is on screen yet.
    editors.erase(std::remove_if(editors.begin(), editors.end(), [](QWidget *w) { return w->isHidden(); }),
                  editors.end());
    // Sorting by y turns the list into the top-to-bottom order that layout_data lists.
    std::sort(editors.begin(), editors.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QStringList names;
    // Row spacing is one line-edit height plus 6 pixels. For example, with an edit 24 pixels high
    // the pitch is 30, so the first shown editor must sit 30 pixels below the material label and
    // the second 60.
    const int pitch = d->edt_PipeLength->height() + 6;
    for (int k = 0; k < editors.size(); ++k) {
        names << editors[k]->objectName();
        // Row k+1 below the material row.
        if (editors[k]->y() != d->Lbl_GuanCaiZHi->y() + (k + 1) * pitch)
            names << QStringLiteral("misplaced");
    }
    return names;
}

// The host's inputs are set before opening because the dialog reads them when it opens. Material,
// return period and slope come from the inputs; the remaining fields show the dialog's own design
// defaults.
void TestDetailDialog::addPrefill()
{
    h.inputs.material = QStringLiteral("HDPE管");
    h.inputs.repeatYear = QStringLiteral("5");
    TFormAddDetailData *d = openAdd();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("添加数据"));
    QCOMPARE(d->btn_Add->text(), QStringLiteral("添加"));
    // The add dialog opens at a fixed 582×349 size.
    QCOMPARE(d->size(), QSize(582, 349));
    QStringList items;
    for (int i = 0; i < d->cbb_Pipe->count(); ++i)
        items << d->cbb_Pipe->itemText(i);
    // The material combo lists the host's materials, in the same order.
    QCOMPARE(items, h.materials());
    QCOMPARE(d->cbb_Pipe->currentText(), QStringLiteral("HDPE管"));
    // The combo's hover text is the current material name.
    QCOMPARE(d->cbb_Pipe->toolTip(), QStringLiteral("HDPE管"));
    QCOMPARE(d->edt_HengGuanPoDu->text(), QStringLiteral("3.0"));
    QCOMPARE(d->edt_RepeatYear->text(), QStringLiteral("5"));
    QCOMPARE(d->edt_GouKuan->text(), QStringLiteral("0.40"));
    QCOMPARE(d->edt_GouCuCaoXiShu->text(), QStringLiteral("0.013"));
    QCOMPARE(d->edt_ZhuanFlow->text(), QStringLiteral("0"));
    // Design defaults of the rest.
    QCOMPARE(d->edt_PipeLength->text(), QStringLiteral("30"));
    QCOMPARE(d->edt_WaterArea->text(), QStringLiteral("1000"));
    QCOMPARE(d->edt_JingLiuXiShu->text(), QStringLiteral("0.65"));
    QCOMPARE(d->cbb_PipeLengthUnit->currentText(), QStringLiteral("m"));
    QCOMPARE(d->cbb_WaterAreaUnit->currentText(), QStringLiteral("m2"));
    QCOMPARE(d->edt_FlowSub->text(), QStringLiteral("1.68"));
    QCOMPARE(d->edt_PipeLength->placeholderText(), QStringLiteral("请输入管道长度"));
    QCOMPARE(d->edt_BianPoXiShu->placeholderText(), QStringLiteral("边坡系数m=B/H"));
    QCOMPARE(d->edt_ZhuanFlow->toolTip(), QStringLiteral("计算管段外的转输流量"));
    // Until the branch box is checked, the branch editors are disabled; one click enables all
    // three.
    QVERIFY(!d->chk_HaveSub->isChecked());
    QVERIFY(!d->edt_WaterAreaSub->isEnabled() && !d->edt_FlowSub->isEnabled());
    d->chk_HaveSub->click();
    QVERIFY(d->edt_WaterAreaSub->isEnabled() && d->edt_JingLiuXiShuSub->isEnabled() && d->edt_FlowSub->isEnabled());
    // The dialog is modeless and parented to the main window, so the grid stays usable while it is
    // open.
    QVERIFY(d->isVisible() && !d->isModal());
    QCOMPARE(d->parentWidget(), h.main.get());
}

// Each row gives the typed texts and units, the values expected in the stored segment, and the
// area cell's text. For example, 1.2 km is stored as 1200 m, and 1000 m² as 0.1 ha (1000 / 10000),
// which the grid shows with four decimals as "0.1000".
void TestDetailDialog::addConversions_data()
{
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("lengthUnit");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("areaUnit");
    QTest::addColumn<double>("metres");
    QTest::addColumn<double>("hectares");
    QTest::addColumn<QString>("areaText");
    QTest::newRow("m and m2") << "30" << "m" << "1000" << "m2" << 30.0 << 0.1 << "0.1000";
    QTest::newRow("km") << "1.2" << "km" << "1000" << "m2" << 1200.0 << 0.1 << "0.1000";
    QTest::newRow("ha") << "30" << "m" << "0.25" << "ha" << 30.0 << 0.25 << "0.2500";
}

void TestDetailDialog::addConversions()
{
    QFETCH(QString, length);
    QFETCH(QString, lengthUnit);
    QFETCH(QString, area);
    QFETCH(QString, areaUnit);
    QFETCH(double, metres);
    QFETCH(double, hectares);
    QFETCH(QString, areaText);
    TFormAddDetailData *d = openAdd();
    d->edt_PipeLength->setText(length);
    d->cbb_PipeLengthUnit->setCurrentText(lengthUnit);
    d->edt_WaterArea->setText(area);
    d->cbb_WaterAreaUnit->setCurrentText(areaUnit);
    // Fields the test does not touch are stored from the defaults: return period 3, slope 3,
    // material 钢筋混凝土管. A diameter of 0 means that the segment has not been sized yet.
    d->btn_Add->click();
    QCOMPARE(h.panel->detailCalcList().size(), 1);
    const TDetailCalcData &s = h.panel->detailCalcList()[0];
    QCOMPARE(s.D_管段长度_m, metres);
    QCOMPARE(s.D_本段汇水面积_ha, hectares);
    QCOMPARE(s.D_本段径流系数, 0.65);
    QCOMPARE(s.D_重现期_y, 3.0);
    QCOMPARE(s.D_坡度千分之, 3.0);
    QCOMPARE(s.D_管道材质, QStringLiteral("钢筋混凝土管"));
    QCOMPARE(s.D_管径mm, 0.0);
    QCOMPARE(h.cell(1, 2), areaText);
    // Segment names follow the row order: the first stored segment is "1-2" and the next is "2-3".
    QCOMPARE(h.cell(1, 0), QStringLiteral("1-2"));
    // The dialog stays open with its contents; a second click adds a second segment.
    QVERIFY(h.dialog() == d && d->isVisible());
    d->btn_Add->click();
    QCOMPARE(h.dataRows(), 2);
    QCOMPARE(h.cell(2, 0), QStringLiteral("2-3"));
}

// Branch texts typed while the box is unchecked are not stored: all three branch values stay 0 and
// grid column 6 stays hidden. Once the box is checked, 2000 m² is stored as 0.2 ha, the
// coefficient keeps its default of 0.65, and the flow is shown with two decimals.
void TestDetailDialog::branchStoredOnlyWhenChecked()
{
    TFormAddDetailData *d = openAdd();
    d->edt_WaterAreaSub->setText(QStringLiteral("2000"));
    d->edt_FlowSub->setText(QStringLiteral("15"));
    d->btn_Add->click();
    const TDetailCalcData first = h.panel->detailCalcList()[0];
    QCOMPARE(first.D_支管汇水面积_ha, 0.0);
    QCOMPARE(first.D_支管径流系数, 0.0);
    QCOMPARE(first.D_支管设计流量_ls, 0.0);
    QVERIFY(h.panel->SG_DetailCalc->isColumnHidden(6));

    d->chk_HaveSub->click();
    d->btn_Add->click();
    const TDetailCalcData second = h.panel->detailCalcList()[1];
    QCOMPARE(second.D_支管汇水面积_ha, 0.2);
    QCOMPARE(second.D_支管径流系数, 0.65);
    QCOMPARE(second.D_支管设计流量_ls, 15.0);
    // Once a segment has a branch, the header of column 2 reads 本段面积ha. modifyBranch shows it
    // going back to 汇水面积ha after the branch is removed.
    QCOMPARE(h.cell(0, 2), QStringLiteral("本段面积ha"));
    QCOMPARE(h.cell(2, 9), QStringLiteral("15.00"));
}

// Each row gives the material, whether the branch box is checked, the edits to make written as
// "name=text", the edit that should carry the balloon (empty when storing succeeds), and that
// edit's label. In "first bad wins" both the area and the return period are bad, and the balloon
// goes to the area, which is checked first. Rows with an empty field check texts that are ignored
// (a hidden editor, an unchecked branch) or accepted ("0" and "-0" are not negative).
void TestDetailDialog::validation_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<bool>("branch");
    QTest::addColumn<QStringList>("texts"); // edit=text
    QTest::addColumn<QString>("field");     // the balloon's edit, empty when storing works
    QTest::addColumn<QString>("label");
    QTest::newRow("length") << "钢筋混凝土管" << false << QStringList{"edt_PipeLength="} << "edt_PipeLength" << "[管段长度]";
    QTest::newRow("first bad wins") << "钢筋混凝土管" << false << QStringList{"edt_WaterArea=.", "edt_RepeatYear=x"}
                                    << "edt_WaterArea" << "[本段汇水面积]";
    QTest::newRow("coefficient") << "钢筋混凝土管" << false << QStringList{"edt_JingLiuXiShu=-"} << "edt_JingLiuXiShu"
                                 << "[本段径流系数]";
    QTest::newRow("return period") << "钢筋混凝土管" << false << QStringList{"edt_RepeatYear="} << "edt_RepeatYear"
                                   << "[重现期]";
    QTest::newRow("branch area") << "钢筋混凝土管" << true << QStringList{"edt_WaterAreaSub=."} << "edt_WaterAreaSub"
                                 << "[支管汇水面积]";
    QTest::newRow("branch flow") << "钢筋混凝土管" << true << QStringList{"edt_FlowSub="} << "edt_FlowSub"
                                 << "[支管设计流量]";
    QTest::newRow("branch ignored unchecked") << "钢筋混凝土管" << false << QStringList{"edt_FlowSub=x"} << "" << "";
    QTest::newRow("hidden depth ignored") << "钢筋混凝土管" << false << QStringList{"edt_GouShen=x", "edt_GouKuan=x"}
                                          << "" << "";
    QTest::newRow("ditch width") << "梯形明沟" << false << QStringList{"edt_GouKuan=", "edt_HengGuanPoDu=x"}
                                 << "edt_GouKuan" << "[明沟底宽]";
    QTest::newRow("side slope") << "梯形明沟" << false << QStringList{"edt_BianPoXiShu=."} << "edt_BianPoXiShu"
                                << "[边坡系数]";
    QTest::newRow("roughness") << "矩形暗沟" << false << QStringList{"edt_GouCuCaoXiShu="} << "edt_GouCuCaoXiShu"
                               << "[粗糙系数]";
    QTest::newRow("slope") << "钢筋混凝土管" << false << QStringList{"edt_HengGuanPoDu=", "edt_ZhuanFlow="}
                           << "edt_HengGuanPoDu" << "[坡度]";
    QTest::newRow("additional flow") << "矩形明沟" << false << QStringList{"edt_ZhuanFlow=."} << "edt_ZhuanFlow"
                                     << "[附加流量]";
    // A minus sign cannot be typed, but a pasted text can carry one: no value of a segment
    // is negative.
    QTest::newRow("negative length") << "钢筋混凝土管" << false << QStringList{"edt_PipeLength=-30"}
                                     << "edt_PipeLength" << "[管段长度]";
    QTest::newRow("negative area") << "钢筋混凝土管" << false << QStringList{"edt_WaterArea= -1000 "}
                                   << "edt_WaterArea" << "[本段汇水面积]";
    QTest::newRow("negative coefficient") << "钢筋混凝土管" << false << QStringList{"edt_JingLiuXiShu=-0.65"}
                                          << "edt_JingLiuXiShu" << "[本段径流系数]";
    QTest::newRow("negative branch area") << "钢筋混凝土管" << true << QStringList{"edt_WaterAreaSub=-1e-9"}
                                          << "edt_WaterAreaSub" << "[支管汇水面积]";
    QTest::newRow("negative branch coefficient") << "钢筋混凝土管" << true << QStringList{"edt_JingLiuXiShuSub=-0.5"}
                                                 << "edt_JingLiuXiShuSub" << "[支管径流系数]";
    QTest::newRow("negative branch flow") << "钢筋混凝土管" << true << QStringList{"edt_FlowSub=-1.68"}
                                          << "edt_FlowSub" << "[支管设计流量]";
    QTest::newRow("negative additional flow") << "钢筋混凝土管" << false << QStringList{"edt_ZhuanFlow=-2"}
                                              << "edt_ZhuanFlow" << "[附加流量]";
    // A ditch's roughness divides in Manning's formula: 0 is refused where it is entered.
    QTest::newRow("ditch roughness 0") << "矩形明沟" << false << QStringList{"edt_GouCuCaoXiShu=0"}
                                       << "edt_GouCuCaoXiShu" << "[粗糙系数]";
    QTest::newRow("ditch roughness 0.000") << "梯形明沟" << false << QStringList{"edt_GouCuCaoXiShu=0.000"}
                                           << "edt_GouCuCaoXiShu" << "[粗糙系数]";
    QTest::newRow("zero values are stored") << "钢筋混凝土管" << false
                                            << QStringList{"edt_WaterArea=0", "edt_ZhuanFlow=-0"} << "" << "";
}

// The material is set before opening so the dialog opens in that kind's layout. Each text is split
// at its first '=': section(0,0) is the editor's name, and section(1) is everything after it,
// which may be empty or keep spaces, as in " -1000 ".
void TestDetailDialog::validation()
{
    QFETCH(QString, material);
    QFETCH(bool, branch);
    QFETCH(QStringList, texts);
    QFETCH(QString, field);
    QFETCH(QString, label);
    h.inputs.material = material;
    TFormAddDetailData *d = openAdd();
    QCOMPARE(d->cbb_Pipe->currentText(), material);
    if (branch)
        d->chk_HaveSub->click();
    for (const QString &t : texts)
        d->findChild<QLineEdit *>(t.section(QLatin1Char('='), 0, 0))->setText(t.section(QLatin1Char('='), 1));
    d->btn_Add->click();
    // Success path: exactly one segment is stored and no balloon is shown.
    if (field.isEmpty()) {
        QCOMPARE(h.panel->detailCalcList().size(), 1);
        QVERIFY(Seam::balloons().isEmpty());
        return;
    }
    // Refusal path: the list stays empty, and the grid's row count stays at 1.
    QVERIFY(h.panel->detailCalcList().isEmpty());
    QCOMPARE(h.dataRows(), 1);
    const Seam::Balloon b = Seam::lastBalloon();
    QCOMPARE(b.widgetName, field);
    // The balloon text is built from the label. It has no title, a 5000 ms timeout, is the only
    // balloon shown, and the focus moves to the refused edit.
    QCOMPARE(b.text, QStringLiteral("出错：") + label + QStringLiteral("数值有误，请检查！"));
    QCOMPARE(b.title, QString());
    QCOMPARE(b.timeoutMs, 5000);
    QCOMPARE(Seam::balloons().size(), 1);
    QCOMPARE(d->focusWidget(), d->findChild<QLineEdit *>(field));
}

// After storing, each edit is rewritten in its shortest general form: "0.650" becomes "0.65",
// "030.50" becomes "30.5" and "2.0" becomes "2". The stored value matches the rewritten text.
void TestDetailDialog::valuesWrittenBackInGeneralForm()
{
    TFormAddDetailData *d = openAdd();
    d->edt_JingLiuXiShu->setText(QStringLiteral("0.650"));
    d->edt_PipeLength->setText(QStringLiteral("030.50"));
    d->edt_ZhuanFlow->setText(QStringLiteral("2.0"));
    d->btn_Add->click();
    QCOMPARE(d->edt_JingLiuXiShu->text(), QStringLiteral("0.65"));
    QCOMPARE(d->edt_PipeLength->text(), QStringLiteral("30.5"));
    QCOMPARE(d->edt_ZhuanFlow->text(), QStringLiteral("2"));
    QCOMPARE(h.panel->detailCalcList()[0].D_附加流量_ls, 2.0);
}

// The mode column is 0 for add, 1 for insert and 2 for modify. The rows column lists the editors
// expected from top to bottom. A pipe dialog shows the diameter only when inserting or modifying;
// ditch kinds add their own rows, and the 暗沟 kinds also add depth. The slope label's text differs
// between pipes and ditches.
void TestDetailDialog::layout_data()
{
    QTest::addColumn<int>("mode"); // 0 add, 1 insert, 2 modify
    QTest::addColumn<QString>("material");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("slopeLabel");
    const QString pipe = QStringLiteral("管道坡度:"), ditch = QStringLiteral("明沟坡度");
    QTest::newRow("pipe add") << 0 << "钢筋混凝土管" << QStringList{"edt_HengGuanPoDu", "edt_ZhuanFlow"} << pipe;
    QTest::newRow("pipe insert") << 1 << "钢筋混凝土管"
                                 << QStringList{"cbb_Diameter", "edt_HengGuanPoDu", "edt_ZhuanFlow"} << pipe;
    QTest::newRow("pipe modify") << 2 << "钢筋混凝土管"
                                 << QStringList{"cbb_Diameter", "edt_HengGuanPoDu", "edt_ZhuanFlow"} << pipe;
    QTest::newRow("rectangle add") << 0 << "矩形明沟"
                                   << QStringList{"edt_GouKuan", "edt_GouCuCaoXiShu", "edt_HengGuanPoDu", "edt_ZhuanFlow"}
                                   << ditch;
    QTest::newRow("covered rectangle modify")
        << 2 << "矩形暗沟"
        << QStringList{"edt_GouShen", "edt_GouKuan", "edt_GouCuCaoXiShu", "edt_HengGuanPoDu", "edt_ZhuanFlow"} << ditch;
    QTest::newRow("trapezoid add") << 0 << "梯形明沟"
                                   << QStringList{"edt_GouKuan", "edt_BianPoXiShu", "edt_GouCuCaoXiShu",
                                                  "edt_HengGuanPoDu", "edt_ZhuanFlow"}
                                   << ditch;
    QTest::newRow("covered trapezoid insert")
        << 1 << "梯形暗沟"
        << QStringList{"edt_GouShen", "edt_GouKuan", "edt_BianPoXiShu", "edt_GouCuCaoXiShu", "edt_HengGuanPoDu",
                       "edt_ZhuanFlow"}
        << ditch;
}

// Modify mode stores one segment of the material, with roughness and width, so that the dialog
// opens already in that kind. Insert fills two rows, selects row 2 and inserts there. Add and
// insert set the material in the combo and then call the change handler directly.
void TestDetailDialog::layout()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QStringList, rows);
    QFETCH(QString, slopeLabel);
    TFormAddDetailData *d = nullptr;
    if (mode == 2) {
        TDetailCalcData s = DetailTestHost::pipe(30, 0.1, 3, material);
        s.D_粗糙系数 = 0.013;
        s.D_沟底宽_m = 0.4;
        h.fill({s});
        d = openModify(1);
    } else if (mode == 1) {
        h.fill({DetailTestHost::pipe(30, 0.1), DetailTestHost::pipe(30, 0.1)});
        h.panel->selectRow(2);
        h.panel->mni_InsertRow->trigger();
        d = h.dialog();
        d->cbb_Pipe->setCurrentText(material);
        d->cbb_PipeChange();
    } else {
        d = openAdd();
        // Switching the material of an add dialog, as the user does.
        d->cbb_Pipe->setCurrentText(material);
        d->cbb_PipeChange();
    }
    QVERIFY(d);
    QCOMPARE(d->cbb_Pipe->currentText(), material);
    QCOMPARE(shownRows(d), rows);
    // The slope label is always shown, sits on the same line as its edit, and the depth and
    // diameter labels are hidden together with their editors.
    QCOMPARE(d->lbl_HengGuanPoDu->text(), slopeLabel);
    QVERIFY(!d->lbl_HengGuanPoDu->isHidden());
    QCOMPARE(d->lbl_HengGuanPoDu->y(), d->edt_HengGuanPoDu->y());
    QCOMPARE(d->lbl_GouShen->isHidden(), d->edt_GouShen->isHidden());
    QCOMPARE(d->lbl_diameter->isHidden(), d->cbb_Diameter->isHidden());
}

// Choosing HDPE fills six nominal sizes whose inner diameters pair by index (dn110 with 97 through
// dn400 with 353) and selects the first. Switching to a ditch afterwards leaves those six entries
// in place.
void TestDetailDialog::materialChangeFillsDiameters()
{
    TFormAddDetailData *d = openAdd();
    d->cbb_Pipe->setCurrentText(QStringLiteral("HDPE管"));
    d->cbb_PipeChange();
    QStringList entries;
    for (int i = 0; i < d->cbb_Diameter->count(); ++i)
        entries << d->cbb_Diameter->itemText(i);
    QCOMPARE(entries, (QStringList{"dn110", "dn160", "dn200", "dn250", "dn315", "dn400"}));
    QCOMPARE(d->innerDiameters(), (QStringList{"97", "141", "176", "220", "277", "353"}));
    QCOMPARE(d->cbb_Diameter->currentIndex(), 0);
    QCOMPARE(d->cbb_Pipe->toolTip(), QStringLiteral("HDPE管"));
    // A ditch leaves the diameters as they are.
    d->cbb_Pipe->setCurrentText(QStringLiteral("矩形明沟"));
    d->cbb_PipeChange();
    QCOMPARE(d->cbb_Diameter->count(), 6);
    QCOMPARE(d->cbb_Pipe->toolTip(), QStringLiteral("矩形明沟"));
}

// A material of the user's pipes file may be named like markup: its hover text shows the name
// as written, not bold text or a link.
void TestDetailDialog::materialHoverShowsTheNameAsWritten()
{
    // A name containing tags, which Qt's hover text would render as rich text if it were passed
    // unescaped.
    const QString name = QStringLiteral("<b>x</b>管");
    // Saved to the user's pipes file before the dialog opens, so the combo lists the new material.
    SavePipeMaterial(h.engine->userPipesFile(), name, {QStringLiteral("400")}, {QStringLiteral("400")},
                     QStringLiteral("d"), QStringLiteral("0.013"), QStringLiteral("塑料管"));
    TFormAddDetailData *d = openAdd();
    QVERIFY(d);
    QVERIFY(d->cbb_Pipe->findText(name) >= 0);
    d->cbb_Pipe->setCurrentText(name);
    d->cbb_PipeChange();
    const QString tip = d->cbb_Pipe->toolTip();
    // The file is removed before the comparisons, because a failing QCOMPARE returns at once and
    // would leave the file in place for later tests.
    QFile::remove(h.engine->userPipesFile());
    // The angle brackets are written as entities inside a paragraph styled white-space:pre, and
    // turning that HTML back into plain text gives exactly the name as written.
    QCOMPARE(tip, QStringLiteral("<p style='white-space:pre'>&lt;b&gt;x&lt;/b&gt;管</p>"));
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), name);
}

// A segment of 30.456 m, 0.12345 ha and 1.234 L/s opens with the grid's rounded texts: 30.46, 1235
// m² (from 1234.5), 1.23, and three decimals for the coefficient. Storing without any change
// writes those rounded values back and leaves the second segment as it was.
void TestDetailDialog::modifyRoundsToTheGrid()
{
    TDetailCalcData s = DetailTestHost::pipe(30.456, 0.12345);
    s.D_附加流量_ls = 1.234;
    h.fill({s, DetailTestHost::pipe(20, 0.1)});
    TFormAddDetailData *d = openModify(1);
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), QStringLiteral("修改数据"));
    QCOMPARE(d->btn_Add->text(), QStringLiteral("修改"));
    QCOMPARE(d->edt_PipeLength->text(), QStringLiteral("30.46"));
    QCOMPARE(d->edt_WaterArea->text(), QStringLiteral("1235"));
    QCOMPARE(d->edt_JingLiuXiShu->text(), QStringLiteral("0.600"));
    QCOMPARE(d->edt_RepeatYear->text(), QStringLiteral("3.0"));
    QCOMPARE(d->edt_HengGuanPoDu->text(), QStringLiteral("3.00"));
    QCOMPARE(d->edt_ZhuanFlow->text(), QStringLiteral("1.23"));
    QCOMPARE(d->cbb_Pipe->currentText(), QStringLiteral("钢筋混凝土管"));
    QVERIFY(!d->chk_HaveSub->isChecked());
    // Not calculated: no diameter shown, none selected.
    QCOMPARE(d->cbb_Diameter->currentIndex(), -1);
    d->btn_Add->click();
    QCOMPARE(h.panel->detailCalcList().size(), 2);
    const TDetailCalcData &m = h.panel->detailCalcList()[0];
    QCOMPARE(m.D_管段长度_m, 30.46);
    QCOMPARE(m.D_本段汇水面积_ha, 0.1235);
    QCOMPARE(m.D_附加流量_ls, 1.23);
    QCOMPARE(m.D_管径mm, 0.0);
    QCOMPARE(h.panel->detailCalcList()[1].D_管段长度_m, 20.0);
}

// Ditch values are filled with two decimals (1.50, 0.60, 0.35) and the roughness with three. After
// the depth and width are changed, grid column 19 shows width×depth, "0.80×0.50".
void TestDetailDialog::modifyTrapezoidalDitch()
{
    TDetailCalcData s = DetailTestHost::pipe(40, 0.2, 2, QStringLiteral("梯形暗沟"));
    s.D_粗糙系数 = 0.015;
    s.D_沟边坡系数 = 1.5;
    s.D_沟底宽_m = 0.6;
    s.D_沟深度_m = 0.35;
    h.fill({s});
    TFormAddDetailData *d = openModify(1);
    QCOMPARE(d->cbb_Pipe->currentText(), QStringLiteral("梯形暗沟"));
    QCOMPARE(d->edt_GouCuCaoXiShu->text(), QStringLiteral("0.015"));
    QCOMPARE(d->edt_BianPoXiShu->text(), QStringLiteral("1.50"));
    QCOMPARE(d->edt_GouKuan->text(), QStringLiteral("0.60"));
    QCOMPARE(d->edt_GouShen->text(), QStringLiteral("0.35"));
    d->edt_GouShen->setText(QStringLiteral("0.5"));
    d->edt_GouKuan->setText(QStringLiteral("0.8"));
    d->btn_Add->click();
    const TDetailCalcData &m = h.panel->detailCalcList()[0];
    QCOMPARE(m.D_沟深度_m, 0.5);
    QCOMPARE(m.D_沟底宽_m, 0.8);
    QCOMPARE(m.D_沟边坡系数, 1.5);
    QCOMPARE(m.D_粗糙系数, 0.015);
    QCOMPARE(h.cell(1, 19), QStringLiteral("0.80×0.50"));
}

// A stored branch opens with the box checked and its area converted back to m² (0.1 ha shows as
// 1000). Unchecking the box and storing sets the branch area to 0, and the header goes back to
// 汇水面积ha.
void TestDetailDialog::modifyBranch()
{
    TDetailCalcData s = DetailTestHost::pipe(40, 0.2);
    s.D_支管汇水面积_ha = 0.1;
    s.D_支管径流系数 = 0.5;
    s.D_支管设计流量_ls = 12.5;
    h.fill({s});
    TFormAddDetailData *d = openModify(1);
    QVERIFY(d->chk_HaveSub->isChecked());
    QVERIFY(d->edt_WaterAreaSub->isEnabled());
    QCOMPARE(d->edt_WaterAreaSub->text(), QStringLiteral("1000"));
    QCOMPARE(d->edt_JingLiuXiShuSub->text(), QStringLiteral("0.500"));
    QCOMPARE(d->edt_FlowSub->text(), QStringLiteral("12.50"));
    // Unchecking removes the branch.
    d->chk_HaveSub->click();
    d->btn_Add->click();
    QCOMPARE(h.panel->detailCalcList()[0].D_支管汇水面积_ha, 0.0);
    QCOMPARE(h.cell(0, 2), QStringLiteral("汇水面积ha"));
}

// btn_XiangSuan4 picks a dn size, which the modify dialog shows. Choosing dn400 stores 400 with an
// inner diameter of 353 from the HDPE list. Afterwards btn_XiangSuan6 keeps dn400 in column 18,
// while btn_XiangSuan4 puts back the size it chose before.
void TestDetailDialog::modifyDiameterIsKeptByRecalculation()
{
    h.fill({DetailTestHost::pipe(100, 0.5, 3, QStringLiteral("HDPE管"))});
    h.panel->btn_XiangSuan4->click();
    const QString chosen = h.cell(1, 18);
    QVERIFY(chosen.startsWith(QStringLiteral("dn")));
    TFormAddDetailData *d = openModify(1);
    QCOMPARE(d->cbb_Diameter->currentText(), chosen);
    d->cbb_Diameter->setCurrentText(QStringLiteral("dn400"));
    d->btn_Add->click();
    QCOMPARE(h.panel->detailCalcList()[0].D_管径mm, 400.0);
    QCOMPARE(h.panel->detailCalcList()[0].D_内径mm, 353.0);
    // The dialog is closed before the buttons are pressed, so the grid is recalculated with no
    // dialog open.
    d->close();

    h.panel->btn_XiangSuan6->click();
    QCOMPARE(h.cell(1, 18), QStringLiteral("dn400"));
    h.panel->btn_XiangSuan4->click();
    QCOMPARE(h.cell(1, 18), chosen);
}

// A ditch segment with no depth opens with the depth edit empty but shown. Storing is refused with
// the depth balloon, and the whole stored segment compares equal to the original.
void TestDetailDialog::modifyUncalculatedDitch()
{
    TDetailCalcData s = DetailTestHost::pipe(40, 0.2, 2, QStringLiteral("矩形明沟"));
    s.D_粗糙系数 = 0.013;
    s.D_沟底宽_m = 0.4;
    h.fill({s});
    TFormAddDetailData *d = openModify(1);
    QCOMPARE(d->edt_GouShen->text(), QString());
    QVERIFY(!d->edt_GouShen->isHidden());
    d->btn_Add->click();
    QCOMPARE(Seam::lastBalloon().text, QStringLiteral("出错：[有效水深]数值有误，请检查！"));
    QCOMPARE(h.panel->detailCalcList()[0], s);
}

// An add dialog that is already open is taken over by insert: it is the same object, its title
// changes, the typed length is kept and the diameter row appears. The segment goes in at the
// selected row 1 and pushes the old first segment down to row 2.
void TestDetailDialog::insertTakesTheOpenDialog()
{
    h.fill({DetailTestHost::pipe(10, 0.1), DetailTestHost::pipe(20, 0.1)});
    TFormAddDetailData *d = openAdd();
    d->edt_PipeLength->setText(QStringLiteral("12"));
    h.panel->selectRow(1);
    h.panel->mni_InsertRow->trigger();
    QCOMPARE(h.dialog(), d);
    QCOMPARE(d->windowTitle(), QStringLiteral("插入数据"));
    QCOMPARE(d->edt_PipeLength->text(), QStringLiteral("12"));
    QVERIFY(!d->cbb_Diameter->isHidden()); // laid out like a modify dialog
    d->btn_Add->click();
    QCOMPARE(h.dataRows(), 3);
    QCOMPARE(h.cell(1, 1), QStringLiteral("12.00"));
    QCOMPARE(h.cell(2, 1), QStringLiteral("10.00"));
    // An inserted pipe is sized by the next initial calculation, whatever the box shows.
    QCOMPARE(h.panel->detailCalcList()[0].D_管径mm, 0.0);
}

// The branch help opens the hint window on image tag 10, sized to that image's device-independent
// size, and records a dialog with the same title.
void TestDetailDialog::branchHelpPicture()
{
    TFormAddDetailData *d = openAdd();
    d->btn_HelpSub->click();
    TFormMyHint *hint = myHintWindow();
    QVERIFY(hint);
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->shownTag(), 10);
    QCOMPARE(hint->windowTitle(), QStringLiteral("支管提示"));
    QCOMPARE(hint->size(), hint->image(10)->pixmap().deviceIndependentSize().toSize());
    QCOMPARE(Seam::dialogs().last().title, QStringLiteral("支管提示"));
    // The picture belongs to the dialog's work: the dialog stays.
    hint->activateWindow();
    QTest::qWait(50);
    QCOMPARE(h.dialog(), d);
    // Hidden here so the hint window does not carry over into other tests.
    hint->hide();
}

// The test waits until the dialog is active, because closing follows a change of the active
// window. The QPointer becomes null only when the dialog is deleted, so QTRY_VERIFY waits for
// deletion and not just for the dialog to be hidden.
void TestDetailDialog::closesWhenAnotherWindowIsActivated()
{
    TFormAddDetailData *d = openAdd();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QPointer<TFormAddDetailData> watched(d);
    h.main->activateWindow();
    QTRY_VERIFY(!watched);
    QVERIFY(!h.dialog());
    // The next opening makes a new one.
    QVERIFY(openAdd());
}

// Both the main Return key and the keypad Enter key are checked.
void TestDetailDialog::enterStoresEscapeCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// btn_Add is the default button and the help button is not auto-default, so Enter in an edit adds
// a segment and does not open the picture. Two presses store two segments because the dialog stays
// open. Before the modify dialog is opened, the test waits for the add dialog to be deleted.
void TestDetailDialog::enterStoresEscapeCloses()
{
    QFETCH(int, key);
    TFormAddDetailData *d = openAdd();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QVERIFY(d->btn_Add->isDefault());
    QVERIFY(!d->btn_HelpSub->autoDefault() && !d->btn_HelpSub->isDefault());
    // Enter in a field adds the segment, twice in a row; the branch picture stays shut.
    d->edt_PipeLength->setFocus();
    d->edt_PipeLength->setText(QStringLiteral("45"));
    QTest::keyClick(d->edt_PipeLength, Qt::Key(key));
    QTest::keyClick(d->edt_PipeLength, Qt::Key(key));
    QCOMPARE(h.panel->detailCalcList().size(), 2);
    QCOMPARE(h.panel->detailCalcList().at(1).D_管段长度_m, 45.0);
    QVERIFY(Seam::dialogs().isEmpty());
    QVERIFY(!myHintWindow() || !myHintWindow()->isVisible());

    // In modify mode Enter modifies the current row.
    QPointer<TFormAddDetailData> add(d);
    d->close();
    QTRY_VERIFY(!add);
    TFormAddDetailData *m = openModify(1);
    QVERIFY(QTest::qWaitForWindowActive(m));
    m->edt_PipeLength->setFocus();
    m->edt_PipeLength->setText(QStringLiteral("12.5"));
    QTest::keyClick(m->edt_PipeLength, Qt::Key(key));
    // In modify mode Enter changes the first segment in place, so the count stays at 2.
    QCOMPARE(h.panel->detailCalcList().size(), 2);
    QCOMPARE(h.panel->detailCalcList().at(0).D_管段长度_m, 12.5);

    // Escape closes the dialog.
    QPointer<TFormAddDetailData> watched(m);
    QTest::keyClick(m->edt_PipeLength, Qt::Key_Escape);
    QTRY_VERIFY(!watched);
    // Escape deletes the dialog without storing anything.
    QCOMPARE(h.panel->detailCalcList().size(), 2);
}

// The close button deletes the dialog. Opening a modify dialog while an add dialog is open deletes
// the first one, so only the second QPointer remains.
void TestDetailDialog::closeButton()
{
    QPointer<TFormAddDetailData> d(openAdd());
    d->btn_Close->click();
    QTRY_VERIFY(!d);
    // Opening for modifying replaces an open dialog.
    h.fill({DetailTestHost::pipe(10, 0.1)});
    QPointer<TFormAddDetailData> first(openAdd());
    QPointer<TFormAddDetailData> second(openModify(1));
    QVERIFY(!first);
    QVERIFY(second);
}

// Typing "1a2.-5 " keeps only the digits and the point, giving "12.5"; the letter, the minus sign
// and the space are dropped. Backspace still edits normally, leaving "12.".
void TestDetailDialog::keyFilter()
{
    TFormAddDetailData *d = openAdd();
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->edt_PipeLength->clear();
    d->edt_PipeLength->setFocus();
    QTest::keyClicks(d->edt_PipeLength, QStringLiteral("1a2.-5 "));
    QCOMPARE(d->edt_PipeLength->text(), QStringLiteral("12.5"));
    QTest::keyClick(d->edt_PipeLength, Qt::Key_Backspace);
    QCOMPARE(d->edt_PipeLength->text(), QStringLiteral("12."));
}

// QTEST_MAIN builds the application and runs the case. The moc file is included because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestDetailDialog)
#include "tst_detail_dialog.moc"
