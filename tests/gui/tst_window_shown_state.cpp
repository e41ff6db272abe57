// What the main window shows is what it computes and puts out: a city search left
// unfinished goes back to a city (never a calculation with no city), the formula picture
// is the formula on the panel or nothing, the panel in the detailed mode follows the P on
// screen, a table lookup names the row it read, the segment table's results go stale when
// the inputs change and are recalculated before they are saved, exported or printed, and
// closing with a changed table asks to save it.
#include "tests/gui/MainWindowFixture.h"

#include "common/IniFile.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailStale.h"
#include "common/ZipArchive.h"
#include "detail/gui/DetailPanel.h"
#include "detail/gui/UnitAddModifyData.h"
#include "common/Numbers.h"
#include "shell/gui/PrintCommands.h"
#include "shell/gui/StormCalcSources.h"
#include "update/gui/UnitUpdate.h"
#include <QSignalSpy>
#include "tests/common/LocalHttpServer.h"
#include "tests/common/UpdateTestPackage.h"

#include <QAbstractItemView>
#include <QDirIterator>
#include <QTableWidget>
#include <QUndoStack>
#include <QSignalSpy>
#include <QtTest>

namespace {

// 广州(从化区) chooses by P (calc_type 2): P≤1 the formula of 1000, P>1 that of 2000.
// 广州 is a manual city with two formulas; 深圳(西部) reads its intensity from a table
// (calc_type 3) and falls back to its formula elsewhere.
const char *const shownStormCsv =
    "id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
    "1,广东,广州(从化区),4369,1000,0.5,,10,0.7,从化,来源甲,从化公式一,P≤1,,1\n"
    "2,广东,广州(从化区),4369,2000,0.5,,10,0.7,从化,来源甲,从化公式二,P>1,,2\n"
    "3,广东,广州,4369,1500,0.6,,8,0.7,广州市区,来源乙,广州总公式,,,1\n"
    "4,广东,广州,4369,1700,0.6,,9,0.7,广州东部,来源乙,广州分区公式,,,2\n"
    "5,广东,深圳(西部),4369,1800,0.6,,8,0.7,深圳西部,来源丙,深圳总公式,,,1\n"
    "6,江苏,南京,4369,2989.3,0.671,,13.3,0.8,南京市区,测试来源,南京总公式,,,1\n"
    "7,江苏,南通,4369,2007.34,0.752,,17.9,0.71,南通市区,测试来源,南通总公式,,,1\n";

const char *const shownAutocityCsv = "autocityid,province,city,calc_type,deleted\n"
                                "1,广东,广州(从化区),2,\n"
                                "2,广东,深圳(西部),3,\n";

// L/(s·ha) (type 16): P = 2 and 3 at t = 5 and 10.
const char *const shownSubstormCsv = "autocityid,repeatyear,stormtime,type,storm\n"
                                "2,2,10,16,300\n2,3,10,16,330\n2,2,5,16,350\n2,3,5,16,380\n";

const QString congHua = QStringLiteral("广州(从化区)");
const QString guangZhou = QStringLiteral("广州");
const QString shenZhen = QStringLiteral("深圳(西部)");

QString workbookPart(const QString &workbook, const QString &part)
{
    QFile file(workbook);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const ZipArchive::Entry &e : ZipArchive::unpack(file.readAll())) {
        if (e.name == part)
            return QString::fromUtf8(e.data);
    }
    return {};
}

} // namespace

class TestWindowShownState : public QObject, private MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void citySearchLeftWithoutChoice_data();
    void citySearchLeftWithoutChoice();
    void citySearchKeepsChosenFormula();
    void provinceSearchLeftWithoutChoice_data();
    void provinceSearchLeftWithoutChoice();
    void formulaPictureIsThePanel_data();
    void formulaPictureIsThePanel();
    void detailPanelFollowsRepeatYear_data();
    void detailPanelFollowsRepeatYear();
    void detailPanelFollowsLoadedRepeatYear_data();
    void detailPanelFollowsLoadedRepeatYear();
    void lookupBookNamesTheRow_data();
    void lookupBookNamesTheRow();
    void resultsGoStale_data();
    void resultsGoStale();
    void defaultsOfNewSegmentsLeaveResultsCurrent_data();
    void defaultsOfNewSegmentsLeaveResultsCurrent();
    void staleNoteKeepsTheLayout();
    void staleResultsAreRecalculatedBeforeOutput_data();
    void staleResultsAreRecalculatedBeforeOutput();
    void closingAsksToSave_data();
    void closingAsksToSave();
    void unchangedTableClosesWithoutQuestion();
    void updateAsksToSaveBeforeInstalling_data();
    void updateAsksToSaveBeforeInstalling();

private:
    // Every calculation is checked against the notice of that moment: the city it used is
    // the city the window names.
    void watchCalculations();
    void typeInBox(QComboBox *box, const QString &typed);
    void leaveSearch(QComboBox *box, const QString &how);
    void detailTable(const QString &city);
    DetailPanel *panel() const { return child<DetailPanel>(w, "Panel_CalcDetail"); }
    bool computedCellsGrey() const;

    QStringList m_mismatches;
    QString m_lastCity;
};

void TestWindowShownState::initTestCase()
{
    setUpCatalogues();
    m_catalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"), QString::fromUtf8(shownStormCsv)},
        {QStringLiteral("autocity.csv"), QString::fromUtf8(shownAutocityCsv)},
        {QStringLiteral("substorm.csv"), QString::fromUtf8(shownSubstormCsv)},
        {QStringLiteral("pipe.csv"), QString::fromUtf8(fixture::pipeCsv)},
        {QStringLiteral("table_g.csv"), QString::fromUtf8(fixture::tableGCsv)}});
    // The export moves replaced workbooks to a trash of this test's own.
    qputenv("XDG_DATA_HOME", QDir::temp().filePath(QStringLiteral("stormcalc-shown-state-trash")).toLocal8Bit());
}

void TestWindowShownState::watchCalculations()
{
    m_mismatches.clear();
    w->onCalculated = [this](const CalcRequest &request, const CalcOutcome &) {
        m_lastCity = request.city;
        const QString named = QStringLiteral("[%1-%2]").arg(request.province, request.city);
        if (!child<QLabel>(w, "Label_Notice")->text().startsWith(named))
            m_mismatches << request.city + QStringLiteral(" / ") + child<QLabel>(w, "Label_Notice")->text();
    };
}

void TestWindowShownState::typeInBox(QComboBox *box, const QString &typed)
{
    box->lineEdit()->setFocus();
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), typed);
    QCOMPARE(box->currentIndex(), -1);
}

void TestWindowShownState::leaveSearch(QComboBox *box, const QString &how)
{
    if (how == QLatin1String("esc")) {
        // Esc in the open list, or in the edit part when the list is closed.
        if (box->view()->isVisible())
            QTest::keyClick(box->view(), Qt::Key_Escape);
        else
            QTest::keyClick(box->lineEdit(), Qt::Key_Escape);
    } else if (how == QLatin1String("enter")) {
        if (box->view()->isVisible())
            QTest::keyClick(box->view(), Qt::Key_Return);
        else
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    } else if (how == QLatin1String("list closed")) {
        // A click elsewhere closes the open list.
        box->hidePopup();
    } else if (how == QLatin1String("focus elsewhere")) {
        // The list is gone (without the box's own closing step) and the focus moves on.
        box->QComboBox::hidePopup();
        w->activateWindow();
        child<QLineEdit>(w, "EditStormTime")->setFocus(Qt::MouseFocusReason);
    }
    QCoreApplication::processEvents();
}

void TestWindowShownState::citySearchLeftWithoutChoice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("city"); // the city chosen afterwards
    // gz matches 广州 and 广州(从化区); sz matches 深圳(西部) alone.
    QTest::newRow("Esc, several matches: the loaded city comes back") << "gz" << "esc" << congHua;
    QTest::newRow("list closed, several matches") << "gz" << "list closed" << congHua;
    QTest::newRow("focus elsewhere, several matches") << "gz" << "focus elsewhere" << congHua;
    QTest::newRow("no match") << "q" << "esc" << congHua;
    QTest::newRow("Esc, single match: taken") << "sz" << "esc" << shenZhen;
    QTest::newRow("Enter, single match: chosen") << "sz" << "enter" << shenZhen;
    QTest::newRow("list closed, single match") << "sz" << "list closed" << shenZhen;
}

void TestWindowShownState::citySearchLeftWithoutChoice()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, city);
    start();
    selectCity(QStringLiteral("广东"), congHua);
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    watchCalculations();
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("2000")));

    typeInBox(child<TypeAheadComboBox>(w, "cbb_City"), typed);
    // The search reloads the loaded city; its calculation keeps to that city and its
    // formula for P = 5, not the formula of P ≤ 1.
    QCOMPARE(m_lastCity, congHua);
    QVERIFY2(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("2000")), qPrintable(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText()));

    leaveSearch(child<TypeAheadComboBox>(w, "cbb_City"), how);
    QTRY_VERIFY(child<TypeAheadComboBox>(w, "cbb_City")->currentIndex() >= 0);
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), city);
    QCOMPARE(w->engine().curCity(), city);
    QVERIFY(child<QLabel>(w, "Label_Notice")->text().startsWith(QStringLiteral("[广东-%1]").arg(city)));

    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    QCOMPARE(m_lastCity, city);
    if (city == congHua)
        QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("2000")));
    QVERIFY2(m_mismatches.isEmpty(), qPrintable(m_mismatches.join(u'\n')));
}

void TestWindowShownState::citySearchKeepsChosenFormula()
{
    start();
    selectCity(QStringLiteral("广东"), guangZhou);
    child<QComboBox>(w, "ComboBoxFormulaInCity")->setCurrentIndex(1);
    w->engine().selectEntry(1);
    w->cityChooser()->ComboBoxFormulaInCityChange();
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("1700")));
    watchCalculations();

    typeInBox(child<TypeAheadComboBox>(w, "cbb_City"), QStringLiteral("gz"));
    leaveSearch(child<TypeAheadComboBox>(w, "cbb_City"), QStringLiteral("esc"));
    QTRY_COMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), guangZhou);
    // The city comes back with the formula the user had chosen.
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 1);
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("1700")));
    QVERIFY2(m_mismatches.isEmpty(), qPrintable(m_mismatches.join(u'\n')));
}

void TestWindowShownState::provinceSearchLeftWithoutChoice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    // The provinces are 广东 and 江苏: g and j match one each, x none.
    QTest::newRow("Esc, no match: province and city come back") << "x" << "esc" << "广东" << guangZhou;
    QTest::newRow("list closed, no match") << "x" << "list closed" << "广东" << guangZhou;
    QTest::newRow("Enter, single match: chosen") << "j" << "enter" << "江苏" << "南京";
    QTest::newRow("Esc, single match: taken") << "j" << "esc" << "江苏" << "南京";
}

void TestWindowShownState::provinceSearchLeftWithoutChoice()
{
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, province);
    QFETCH(QString, city);
    start();
    selectCity(QStringLiteral("广东"), guangZhou);
    // The user's own choice of formula survives the abandoned search.
    child<QComboBox>(w, "ComboBoxFormulaInCity")->setCurrentIndex(1);
    w->engine().selectEntry(1);
    w->cityChooser()->ComboBoxFormulaInCityChange();
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("1700")));
    watchCalculations();

    typeInBox(child<TypeAheadComboBox>(w, "cbb_Province"), typed);
    leaveSearch(child<TypeAheadComboBox>(w, "cbb_Province"), how);
    QTRY_VERIFY(child<TypeAheadComboBox>(w, "cbb_Province")->currentIndex() >= 0);
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), province);
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), city);
    QCOMPARE(w->engine().curProvince(), province);
    QCOMPARE(w->engine().curCity(), city);

    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    QCOMPARE(m_lastCity, city);
    if (city == guangZhou) {
        QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 1);
        QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("1700")));
    }
    QVERIFY2(m_mismatches.isEmpty(), qPrintable(m_mismatches.join(u'\n')));
}

void TestWindowShownState::formulaPictureIsThePanel_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("refusal"); // empty: the picture is saved
    QTest::newRow("formula on the panel") << guangZhou << "2" << "10" << QString();
    QTest::newRow("table lookup: the panel shows a value")
        << shenZhen << "2" << "10" << QStringLiteral("本城市按重现期和降雨历时直接查表得到暴雨强度（q = 300 (L/s.ha)），没有公式可保存为图片。");
    QTest::newRow("lookup city where the table has no row: its formula")
        << shenZhen << "5" << "10" << QString();
    // An input to correct: no formula is chosen, and the labels (still holding the formula of
    // 南京, loaded before) are not shown nor saved under this city's name.
    const QString inputRefusal = QStringLiteral("输入数值有误，没有公式，无法保存公式图片。");
    QTest::newRow("lookup city, P emptied") << shenZhen << "" << "10" << inputRefusal;
    QTest::newRow("lookup city, t emptied") << shenZhen << "2" << "" << inputRefusal;
    QTest::newRow("city choosing by P, P emptied") << congHua << "" << "10" << inputRefusal;
    QTest::newRow("manual city, P emptied") << guangZhou << "" << "10" << inputRefusal;
}

void TestWindowShownState::formulaPictureIsThePanel()
{
    QFETCH(QString, city);
    QFETCH(QString, P);
    QFETCH(QString, t);
    QFETCH(QString, refusal);
    start();
    // The labels hold the formula of the city loaded before.
    selectCity(QStringLiteral("江苏"), QStringLiteral("南京"));
    selectCity(QStringLiteral("广东"), city);
    retype(child<QLineEdit>(w, "EditStormTime"), t);
    retype(child<QLineEdit>(w, "EditRepeatYear"), P);
    Seam::clearRecords();
    const QString file = m_dataDir->filePath(QStringLiteral("formula.png"));
    Seam::setNextFileName(file);
    w->BMP1Click(3);
    if (refusal.isEmpty()) {
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(Seam::openedUrls().size(), 1);
        QVERIFY(Seam::messages().isEmpty());
        return;
    }
    QVERIFY(!child<FormulaPanel>(w, "PanelFormula")->partsVisible());
    QVERIFY(!child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->isVisibleTo(w.get()));
    QVERIFY2(!QFileInfo::exists(file), "a picture of the hidden labels was saved");
    QVERIFY(Seam::openedUrls().isEmpty());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, refusal);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("提示"));
    if (city == shenZhen)
        return;
    // Corrected, the city's own formula is back on the panel.
    retype(child<QLineEdit>(w, "EditStormTime"), QStringLiteral("10"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("2"));
    QVERIFY(child<FormulaPanel>(w, "PanelFormula")->partsVisible());
    QVERIFY2(child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text().startsWith(city == guangZhou ? QStringLiteral("1500")
                                                                                    : QStringLiteral("2000")),
             qPrintable(child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text()));
}

void TestWindowShownState::detailPanelFollowsRepeatYear_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("numerator");
    QTest::newRow("P 0.5: the formula of P≤1") << "0.5" << "1000";
    QTest::newRow("P 1") << "1" << "1000";
    QTest::newRow("P 5: the formula of P>1") << "5" << "2000";
}

void TestWindowShownState::detailPanelFollowsRepeatYear()
{
    QFETCH(QString, P);
    QFETCH(QString, numerator);
    start();
    selectCity(QStringLiteral("广东"), congHua);
    // The book's P (5 in mode 1) differs from the one typed in mode 4.
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("20"));
    chooseMode(4);
    retype(child<QLineEdit>(w, "EditRepeatYear"), P);
    QVERIFY2(child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text().startsWith(numerator),
             qPrintable(child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text()));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), numerator == QLatin1String("1000") ? 0 : 1);
}

void TestWindowShownState::detailPanelFollowsLoadedRepeatYear_data()
{
    QTest::addColumn<QString>("shownP"); // in the box before loading
    QTest::addColumn<QString>("fileP");
    QTest::addColumn<QString>("numerator");
    QTest::newRow("1 then 3") << "1" << "3" << "2000";
    QTest::newRow("3 then 1") << "3" << "1" << "1000";
}

// 载入数据 writes the file's P into the box after the city is chosen: the formula panel
// follows the P the box then shows, not the one the box held before.
void TestWindowShownState::detailPanelFollowsLoadedRepeatYear()
{
    QFETCH(QString, shownP);
    QFETCH(QString, fileP);
    QFETCH(QString, numerator);
    start();
    chooseMode(4);
    selectCity(QStringLiteral("江苏"), QStringLiteral("南京"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), shownP);
    DetailFileSettings settings;
    settings.province = QStringLiteral("广东");
    settings.city = congHua;
    settings.repeatYear = fileP;
    settings.stormTime = QStringLiteral("10");
    settings.pipeMaterial = QStringLiteral("钢筋混凝土管");
    settings.defaultSlope = QStringLiteral("3");
    // The option as it stands: its change handler (which recalculates) does not run.
    settings.calcByInner = child<QCheckBox>(w, "chk_CalcByInner")->isChecked();
    TDetailCalcData segment = NewDetailCalcData();
    segment.D_管段长度_m = 50;
    segment.D_本段汇水面积_ha = 0.3;
    segment.D_本段径流系数 = 0.6;
    segment.D_重现期_y = 2;
    segment.D_管道材质 = QStringLiteral("钢筋混凝土管");
    segment.D_坡度千分之 = 3;
    segment.D_管径mm = 400;
    const QString file = m_dataDir->filePath(QStringLiteral("loaded.txt"));
    SaveDetailData(file, settings, DetailCalcList{segment});
    Seam::setNextFileName(file);
    panel()->btn_XiangSuan1Click(3);
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), congHua);
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), fileP + QStringLiteral(".00"));
    QVERIFY2(child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text().startsWith(numerator),
             qPrintable(child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text()));
}

void TestWindowShownState::lookupBookNamesTheRow_data()
{
    QTest::addColumn<QString>("P");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("rowLines");
    QTest::newRow("on a row") << "2" << "10" << QStringLiteral("按P=2年、t=10分钟查表\n在数据库中查询到广东-深圳(西部)暴雨强度：300 (L/s.ha)");
    QTest::newRow("P 2.9 reads the row of 2")
        << "2.9" << "10"
        << QStringLiteral("按P=2年、t=10分钟查表\n注意：表中没有所求的行，取其下的行（P=2年低于所求P=2.9年），未作插值，"
                          "所取暴雨强度低于P=2.9年的值。\n在数据库中查询到广东-深圳(西部)暴雨强度：300 (L/s.ha)");
    QTest::newRow("t 5.5 reads the row of 5")
        << "3" << "5.5"
        << QStringLiteral("按P=3年、t=5分钟查表\n注意：表中没有所求的行，取其下的行（t=5分钟低于所求t=5.5分钟），未作插值。\n"
                          "在数据库中查询到广东-深圳(西部)暴雨强度：380 (L/s.ha)");
}

void TestWindowShownState::lookupBookNamesTheRow()
{
    QFETCH(QString, P);
    QFETCH(QString, t);
    QFETCH(QString, rowLines);
    start();
    selectCity(QStringLiteral("广东"), shenZhen);
    retype(child<QLineEdit>(w, "EditStormTime"), t);
    retype(child<QLineEdit>(w, "EditRepeatYear"), P);
    const QString book = child<QPlainTextEdit>(w, "Memo_Result")->toPlainText();
    QVERIFY2(book.contains(QStringLiteral("依据重现期P=%1年，降雨历时t=%2分钟进行数据库查询……\n").arg(P, t) + rowLines),
             qPrintable(book));
}

void TestWindowShownState::detailTable(const QString &city)
{
    start();
    chooseMode(4);
    selectCity(QStringLiteral("广东"), city);
    // Areas in m² (the dialog's unit): 0.6 ha and 0.35 ha.
    const QString segments[][2] = {{"120", "6000"}, {"85.5", "3500"}};
    for (const auto &s : segments) {
        panel()->AddDetailRow();
        TFormAddDetailData *d = panel()->detailDialog();
        d->edt_PipeLength->setText(s[0]);
        d->edt_WaterArea->setText(s[1]);
        d->edt_JingLiuXiShu->setText(QStringLiteral("0.55"));
        d->btn_Add->click();
    }
    panel()->btn_XiangSuan1Click(4);
    QCOMPARE(panel()->resultsState(), DetailResults::Current);
    QVERIFY(!panel()->lbl_StaleNote->isVisibleTo(panel()));
    QVERIFY(!computedCellsGrey());
    QVERIFY(Seam::messages().isEmpty());
}

bool TestWindowShownState::computedCellsGrey() const
{
    const QTableWidgetItem *intensity = panel()->SG_DetailCalc->item(0, 12);
    const QTableWidgetItem *length = panel()->SG_DetailCalc->item(0, 1);
    if (!intensity || intensity->text().isEmpty() || !length)
        return false;
    const QColor grey = panel()->palette().color(QPalette::Disabled, QPalette::Text);
    // The computed columns grey, the inputs not.
    return intensity->data(Qt::ForegroundRole).isValid() && intensity->foreground().color() == grey
           && !length->data(Qt::ForegroundRole).isValid();
}

void TestWindowShownState::resultsGoStale_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("province") << "province";
    QTest::newRow("city") << "city";
    QTest::newRow("formula choice") << "formula";
    QTest::newRow("t1") << "t1";
    QTest::newRow("inner diameter") << "inner";
    QTest::newRow("a segment edited") << "segment";
}

void TestWindowShownState::resultsGoStale()
{
    QFETCH(QString, change);
    detailTable(guangZhou);
    const QString before = panel()->SG_DetailCalc->item(1, 16)->text();

    if (change == QLatin1String("province")) {
        selectCity(QStringLiteral("江苏"), QStringLiteral("南京"));
    } else if (change == QLatin1String("city")) {
        selectCity(QStringLiteral("广东"), shenZhen);
    } else if (change == QLatin1String("formula")) {
        child<QComboBox>(w, "ComboBoxFormulaInCity")->setCurrentIndex(1);
        w->engine().selectEntry(1);
        w->cityChooser()->ComboBoxFormulaInCityChange();
    } else if (change == QLatin1String("t1")) {
        retype(child<QLineEdit>(w, "EditStormTime"), QStringLiteral("15"));
    } else if (change == QLatin1String("inner")) {
        child<QCheckBox>(w, "chk_CalcByInner")->click();
    } else {
        panel()->selectRow(1);
        panel()->ModifyDetailRow();
        panel()->detailDialog()->edt_WaterArea->setText(QStringLiteral("9000"));
        panel()->detailDialog()->btn_Add->click();
    }
    // The numbers stay on screen as they were, greyed, with the note.
    QCOMPARE(panel()->resultsState(), DetailResults::Stale);
    QVERIFY(panel()->lbl_StaleNote->isVisibleTo(panel()));
    QCOMPARE(panel()->lbl_StaleNote->text(), QStringLiteral("计算结果已过期，请重新计算"));
    QVERIFY(computedCellsGrey());

    // A recalculation makes them current again.
    panel()->btn_XiangSuan1Click(6);
    QCOMPARE(panel()->resultsState(), DetailResults::Current);
    QVERIFY(!panel()->lbl_StaleNote->isVisibleTo(panel()));
    QVERIFY(!computedCellsGrey());
    if (change == QLatin1String("province") || change == QLatin1String("formula") || change == QLatin1String("segment"))
        QVERIFY2(panel()->SG_DetailCalc->item(1, 16)->text() != before, qPrintable(before + QStringLiteral(" ") + child<QPlainTextEdit>(w, "Memo_Result")->toPlainText()));
}

void TestWindowShownState::defaultsOfNewSegmentsLeaveResultsCurrent_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("P") << "P";
    QTest::newRow("default material") << "material";
    QTest::newRow("default slope") << "slope";
}

// The main window's P, material and slope are what a new segment starts with; each
// segment of a calculated chain carries its own. Changing them changes no number, so the
// results stay current, and a recalculation gives the same numbers.
void TestWindowShownState::defaultsOfNewSegmentsLeaveResultsCurrent()
{
    QFETCH(QString, change);
    detailTable(guangZhou);
    QStringList before;
    for (int c = 0; c < panel()->SG_DetailCalc->columnCount(); ++c)
        before << panel()->SG_DetailCalc->item(1, c)->text();

    if (change == QLatin1String("P"))
        retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    else if (change == QLatin1String("material"))
        selectMaterial(QStringLiteral("HDPE双壁波纹管"));
    else
        retype(child<QLineEdit>(w, "EditHengGuanPoDu"), QStringLiteral("7"));
    QCOMPARE(panel()->resultsState(), DetailResults::Current);
    QVERIFY(!panel()->lbl_StaleNote->isVisibleTo(panel()));
    QVERIFY(!computedCellsGrey());

    panel()->btn_XiangSuan1Click(6);
    QStringList after;
    for (int c = 0; c < panel()->SG_DetailCalc->columnCount(); ++c)
        after << panel()->SG_DetailCalc->item(1, c)->text();
    QCOMPARE(after, before);

    // A segment whose slope is 0 takes the default slope: then the default slope counts.
    if (change == QLatin1String("slope")) {
        panel()->detailCalcList()[0].D_坡度千分之 = 0;
        panel()->RefreshDetailRows(1, 1);
        panel()->btn_XiangSuan1Click(6);
        QCOMPARE(panel()->resultsState(), DetailResults::Current);
        QCOMPARE(panel()->SG_DetailCalc->item(0, 20)->text(), QStringLiteral("7.00"));
    }
}

// The note of stale results finds its room beside the totals: the window keeps its width
// (and stores that one), and the totals keep theirs, so their numbers show whole.
void TestWindowShownState::staleNoteKeepsTheLayout()
{
    detailTable(guangZhou);
    QCoreApplication::processEvents();
    const int windowWidth = w->width();
    QLineEdit *totals[] = {panel()->edt_TotalPipeLength, panel()->edt_TotalAreaNum};
    QCOMPARE(totals[0]->text(), QStringLiteral("205.50")); // 120 + 85.5 m
    QCOMPARE(totals[1]->text(), QStringLiteral("0.9500")); // 0.6 + 0.35 ha
    const int totalWidths[] = {totals[0]->width(), totals[1]->width()};

    // t1 changes every result (P and the material are only the defaults of new segments).
    retype(child<QLineEdit>(w, "EditStormTime"), QStringLiteral("12"));
    QCOMPARE(panel()->resultsState(), DetailResults::Stale);
    QLabel *note = panel()->lbl_StaleNote;
    QVERIFY(note->isVisible());
    QCoreApplication::processEvents();
    QCOMPARE(w->width(), windowWidth);
    QVERIFY2(w->minimumSizeHint().width() <= windowWidth, qPrintable(QString::number(w->minimumSizeHint().width())));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(totals[i]->width(), totalWidths[i]);
        // The edit's width less its frame, its text margins and its own margin of 2 on each side.
        const int frame = totals[i]->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, totals[i]);
        const int textRoom = totals[i]->contentsRect().width() - 2 * frame - totals[i]->textMargins().left()
                             - totals[i]->textMargins().right() - 4;
        QVERIFY2(totals[i]->fontMetrics().horizontalAdvance(totals[i]->text()) <= textRoom,
                 qPrintable(totals[i]->text() + QStringLiteral(" in %1").arg(textRoom)));
    }
    // The note stands inside the panel, wrapped where it is narrow: all of it is shown.
    const QRect inPanel(note->mapTo(panel(), QPoint(0, 0)), note->size());
    QVERIFY(panel()->rect().contains(inPanel));
    QVERIFY(note->width() > 0);
    QVERIFY2(note->height() >= note->heightForWidth(note->width()),
             qPrintable(QStringLiteral("%1 < %2").arg(note->height()).arg(note->heightForWidth(note->width()))));

    w.reset(); // the width stored is the window's own
    const IniFile ini(optionsPath());
    QCOMPARE(ini.readInteger(QStringLiteral("OPTIONS"), QStringLiteral("窗口宽"), -1), windowWidth);
}

void TestWindowShownState::staleResultsAreRecalculatedBeforeOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("yes");
    QTest::newRow("export, No") << "export" << false;
    QTest::newRow("export, Yes") << "export" << true;
    QTest::newRow("save, No") << "save" << false;
    QTest::newRow("save, Yes") << "save" << true;
    QTest::newRow("PDF, No") << "pdf" << false;
    QTest::newRow("PDF, Yes") << "pdf" << true;
}

void TestWindowShownState::staleResultsAreRecalculatedBeforeOutput()
{
    QFETCH(QString, output);
    QFETCH(bool, yes);
    detailTable(guangZhou);
    // The table was calculated for 广州; the window now shows 江苏-南京.
    selectCity(QStringLiteral("江苏"), QStringLiteral("南京"));
    QCOMPARE(panel()->resultsState(), DetailResults::Stale);
    const QString staleFlow = panel()->SG_DetailCalc->item(1, 16)->text();
    Seam::clearRecords();

    const QString file = m_dataDir->filePath(output == QLatin1String("export") ? QStringLiteral("book.xlsx")
                                             : output == QLatin1String("save") ? QStringLiteral("data.txt")
                                                                                : QStringLiteral("table.pdf"));
    Seam::setNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    Seam::setNextFileName(file);
    if (output == QLatin1String("pdf"))
        Seam::setNextDialogResult(QDialog::Accepted); // the title block, asked the first time
    if (output == QLatin1String("export"))
        panel()->btn_XiangSuan1Click(5);
    else if (output == QLatin1String("save"))
        panel()->btn_XiangSuan1Click(2);
    else
        PrintCommands::ExportPdfClick(PrintSourceOf(*w, w->detailSegments()));

    QVERIFY(!Seam::messages().isEmpty());
    const Seam::Message asked = Seam::messages().first();
    QCOMPARE(asked.text, QStringLiteral("计算结果已过期，是否复算后输出？"));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    if (!yes) {
        // Nothing goes out, not even the file dialog; the stale numbers stay as they were.
        QVERIFY(Seam::fileRequests().isEmpty());
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(panel()->resultsState(), DetailResults::Stale);
        QCOMPARE(panel()->SG_DetailCalc->item(1, 16)->text(), staleFlow);
        return;
    }
    // Recalculated for 南京 first, then written.
    QCOMPARE(panel()->resultsState(), DetailResults::Current);
    QVERIFY(panel()->SG_DetailCalc->item(1, 16)->text() != staleFlow);
    QTRY_VERIFY(QFileInfo::exists(file));
    if (output == QLatin1String("export")) {
        const QString strings = workbookPart(file, QStringLiteral("xl/sharedStrings.xml"));
        QVERIFY(strings.contains(QStringLiteral("江苏-南京")));
        QVERIFY(!strings.contains(QStringLiteral("广州")));
        // The sheet carries the recalculated design flow, not the stale one.
        const QString sheet = workbookPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(sheet.contains(QStringLiteral(">%1<").arg(panel()->SG_DetailCalc->item(1, 16)->text())));
        QVERIFY2(!sheet.contains(QStringLiteral(">%1<").arg(staleFlow)), qPrintable(staleFlow + sheet.right(3000)));
    } else if (output == QLatin1String("save")) {
        const DetailFileLoad load = LoadDetailData(file);
        QVERIFY(load.content.settings);
        QCOMPARE(load.content.settings->city, QStringLiteral("南京"));
        QCOMPARE(load.content.segments.size(), 2);
        QCOMPARE(Numbers::formatDecimals(2, load.content.segments[1].D_设计流量_ls),
                 panel()->SG_DetailCalc->item(1, 16)->text());
    }
}

void TestWindowShownState::closingAsksToSave_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("fileName"); // the save dialog's answer
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << QString() << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << QString() << true;
    QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("saved.txt") << true;
    QTest::newRow("save, dialog cancelled") << int(QMessageBox::Save) << QString() << false;
}

void TestWindowShownState::closingAsksToSave()
{
    QFETCH(int, answer);
    QFETCH(QString, fileName);
    QFETCH(bool, closed);
    detailTable(guangZhou);
    const QString recovery = panel()->recoveryFile();
    QVERIFY(QFileInfo::exists(recovery));
    Seam::clearRecords();
    Seam::setNextAnswer(QMessageBox::StandardButton(answer));
    const QString target = fileName.isEmpty() ? QString() : m_dataDir->filePath(fileName);
    Seam::setNextFileName(target);
    QSignalSpy ended(w.get(), &TFormStormCalc::closedForGood);

    child<QAction>(w, "Menu_Exit")->trigger();
    // The program ends exactly when the window really closed.
    QCOMPARE(ended.size(), closed ? 1 : 0);
    QCOMPARE(Seam::messages().size(), 1);
    const Seam::Message asked = Seam::messages().first();
    QCOMPARE(asked.text, QStringLiteral("室外详算数据已修改，是否保存？"));
    QCOMPARE(asked.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(w->isVisible(), !closed);
    // The safety copy stays until the program really ends.
    QVERIFY(QFileInfo::exists(recovery));
    if (!target.isEmpty()) {
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(LoadDetailData(target).content.segments.size(), 2);
    }
    if (!closed) {
        // Still at work: the table is there as it was.
        QCOMPARE(panel()->detailCalcList().size(), 2);
    }
}

void TestWindowShownState::unchangedTableClosesWithoutQuestion()
{
    detailTable(guangZhou);
    const QString file = m_dataDir->filePath(QStringLiteral("kept.txt"));
    Seam::setNextFileName(file);
    panel()->btn_XiangSuan1Click(2);
    QVERIFY(QFileInfo::exists(file));
    Seam::clearRecords();
    child<QAction>(w, "Menu_Exit")->trigger();
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(!w->isVisible());

    // A table loaded from a file and not changed since: no question either.
    start();
    chooseMode(4);
    Seam::setNextFileName(file);
    panel()->btn_XiangSuan1Click(3);
    QCOMPARE(panel()->detailCalcList().size(), 2);
    Seam::clearRecords();
    child<QAction>(w, "Menu_Exit")->trigger();
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(!w->isVisible());
}

void TestWindowShownState::updateAsksToSaveBeforeInstalling_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("fileName"); // the save dialog's answer
    QTest::addColumn<bool>("installed");
    QTest::newRow("cancel: the program stays, nothing installed") << int(QMessageBox::Cancel) << QString() << false;
    QTest::newRow("save, dialog cancelled: the same") << int(QMessageBox::Save) << QString() << false;
    QTest::newRow("discard") << int(QMessageBox::Discard) << QString() << true;
    QTest::newRow("save") << int(QMessageBox::Save) << QStringLiteral("saved.txt") << true;
}

// The online update must end the program to install: the question about the changed
// segment table comes before anything is replaced, and "取消" there keeps the program and
// its files as they were, which the update window says.
void TestWindowShownState::updateAsksToSaveBeforeInstalling()
{
    QFETCH(int, answer);
    QFETCH(QString, fileName);
    QFETCH(bool, installed);
    detailTable(guangZhou);

    // The installed version 2.32 and the maker's server with a signed 2.33.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString program = root.path() + QStringLiteral("/program/");
    const QString oldProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.32.exe");
    const QString newProgram = QStringLiteral("澜禾最新暴雨强度公式Ver2.33.exe");
    QDir().mkpath(program + QStringLiteral("res"));
    const QMap<QString, QByteArray> before{{oldProgram, "2.32 program"},
                                           {QStringLiteral("res/北京-北京.jpg"), "2.32 picture"}};
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        QFile file(program + it.key());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(it.value());
    }
    const QByteArray zip = UpdateTestPackage::markNamesUtf8(UpdateTestPackage::buildZip(
        {{QStringLiteral("update.ini"), gbk(newProgram + QStringLiteral("\r\nres\\北京-北京.jpg\r\nupdate.ini\r\n"))},
         {newProgram, QByteArray("2.33 program")},
         {QStringLiteral("res/北京-北京.jpg"), QByteArray("2.33 picture")}}));
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/update.php", LocalHttpServer::Response::text(
                                       "2.33\r\n" + server.url(QStringLiteral("/update233.zip")).toEncoded() + "\r\n新版本\r\n@@@@"));
    server.setRoute("/update233.zip", LocalHttpServer::Response::bytes(zip, "application/zip"));
    server.setRoute("/update233.zip.sig", LocalHttpServer::Response::bytes(UpdateTestPackage::sign(zip)));

    // The program's own way of asking and ending; only the addresses and folders are the test's.
    UpdateConfig c = UpdateConfig::fromBuild();
    c.queryUrl = server.url(QStringLiteral("/update.php"));
    c.serverBase = server.baseUrl();
    c.publicKey = UpdateTestPackage::publicKeyPem();
    c.programDir = program;
    c.runningExecutable = program + oldProgram;
    c.packageInstall = false;
    c.settleMs = 0;
    c.readTimeoutMs = 10000;

    TFormUpdate form(c, w.get());
    form.FormCreate();
    QVERIFY(form.Button_OK->isEnabled());
    Seam::clearRecords();
    Seam::setNextAnswer(QMessageBox::Ok); // the notice about protection software
    Seam::setNextAnswer(QMessageBox::StandardButton(answer));
    const QString target = fileName.isEmpty() ? QString() : m_dataDir->filePath(fileName);
    Seam::setNextFileName(target);
    form.Button_OK->click();

    // One question, the one of closing, asked once.
    int asked = 0;
    for (const Seam::Message &m : Seam::messages()) {
        if (m.text == QStringLiteral("室外详算数据已修改，是否保存？"))
            ++asked;
    }
    QCOMPARE(asked, 1);
    QVERIFY2(Seam::lastMessage().icon != Seam::Icon::Error, qPrintable(Seam::lastMessage().text));
    QMap<QString, QByteArray> after;
    QDirIterator it(program, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        after.insert(QDir(program).relativeFilePath(path), file.readAll());
    }
    if (!installed) {
        // Still at work with the table as it was; every file as it was, no update left for
        // the next start, nothing started; the window says why and offers "升级" again.
        QVERIFY(w->isVisible());
        QCOMPARE(panel()->detailCalcList().size(), 2);
        QVERIFY(!panel()->undoStack()->isClean());
        QCOMPARE(after, before);
        QVERIFY(Seam::startedProcesses().isEmpty());
        QVERIFY(Seam::openedUrls().isEmpty());
        QVERIFY(form.Memo_WhatNew->toPlainText().startsWith(TFormUpdate::keptOpenText()));
        QVERIFY(form.Memo_WhatNew->toPlainText().contains(QStringLiteral("新版本")));
        QVERIFY(form.Button_OK->isEnabled());
        return;
    }
    // Installed, and the window closed without a second question.
    QCOMPARE(after.value(newProgram), QByteArray("2.33 program"));
    QCOMPARE(after.value(QStringLiteral("res/北京-北京.jpg")), QByteArray("2.33 picture"));
    QVERIFY(!w->isVisible());
    if (!target.isEmpty())
        QCOMPARE(LoadDetailData(target).content.segments.size(), 2);
}

QTEST_MAIN(TestWindowShownState)
#include "tst_window_shown_state.moc"
