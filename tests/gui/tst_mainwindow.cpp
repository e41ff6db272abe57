// The main window on the offscreen platform, against a small catalogue of its own and
// temporary program and data folders: start-up and closing order, the settings restore,
// the recalculation triggers, the key filter, the balloon labels, the mode layouts, the
// type-ahead, the menus and the small windows. Every message box, dialog and web page is
// answered and recorded by the seam, so nothing modal ever opens.
#include "hydraulics/PipeCatalogue.h"
#include "shell/Settings.h"
#include "shell/gui/FormulaPanel.h"
#include "shell/gui/Seam.h"
#include "shell/gui/UnitAbout.h"
#include "shell/gui/UnitMyHint.h"
#include "shell/gui/UnitStormCalc.h"
#include "tests/common/FixtureCatalogue.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <memory>

namespace {

const char *const stormCsv =
    "id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
    "1,北京市,北京,4369,2001,0.811,,8,0.711,北京市区,测试来源,北京总公式,,,1\n"
    "2,北京市,北京,4369,1602,0.775,,12,0.658,通州,测试来源,北京分区公式,,,2\n"
    "3,甘肃,平凉,4369,1500,0.7,,10,0.7,平凉市区,测试来源,平凉总公式,,,1\n"
    "4,甘肃,兰州,4369,1140,0.96,,8,0.8,兰州市区,测试来源,兰州总公式,,,1\n"
    "5,江苏,南京,4369,2989.3,0.671,,13.3,0.8,南京市区,测试来源,南京总公式,,,1\n"
    "6,江苏,南通,4369,2007.34,0.752,,17.9,0.71,南通市区,测试来源,南通总公式,,,1\n"
    "7,江苏,苏州,4369,2887.43,0.794,,18.8,0.81,苏州市区,测试来源,苏州总公式,,,1\n"
    "8,上海市,上海,4369,1600,0.8,,7,0.65,上海市区,测试来源,上海公式甲,P≤10,,1\n"
    "9,上海市,上海,4369,1700,0.8,,8,0.66,上海市区,测试来源,上海公式乙,P>10,,2\n"
    "10,江苏,隐藏,4369,2000,0.8,,8,0.7,,,隐藏公式,,1,1\n";

const char *const autocityCsv = "autocityid,province,city,calc_type,deleted\n"
                                "1,上海市,上海,5,\n";

const char *const pipeCsv =
    "PipeName,Diamter,InnerDiamter,Prefix,CrudeRadio,PipeType\n"
    "排水铸铁管,50|75|100|125|150|200|250|300,51|76|103|127|152|200|263|314,DN,0.013,铸铁管\n"
    "钢管,108|133|159|219|245|273|325,100|125|150|207|233|259|311,D,0.012,钢管\n"
    "HDPE双壁波纹管,200|225|250|300|400|500|600,200|225|250|300|400|500|600,DN,0.010,塑料管\n"
    "PVC-U排水管,75|110|125|160|200|250|315,70.4|103.6|118.6|152|190.2|237.6|299.6,dn,0.010,塑料管\n"
    "PVC-U埋地排水管,160|200|250|315|400|500,152|190.2|237.6|299.6|380.4|475.4,dn,0.010,塑料管\n"
    "混凝土管,200|250|300|350|400|450|500|600,200|250|300|350|400|450|500|600,d,0.013,塑料管\n"
    "球墨铸铁管,300|400|500|600|800|1000,300|400|500|600|800|1000,DN,0.013,铸铁管\n"
    "钢筋混凝土管,300|400|500|600|800|1000|1200,300|400|500|600|800|1000|1200,d,0.013,塑料管\n";

const char *const tableGCsv = "pipename,diameter,pre,flow\n"
                              "塑料管,75×2.3,dn,4.5\n塑料管,110×3.2,dn,12.8\n塑料管,160×4.0,dn,35.5\n"
                              "塑料管,200×4.9,dn,64.6\n塑料管,250×6.2,dn,117\n塑料管,315×7.7,dn,217\n"
                              "铸铁管,75,DN,4.3\n铸铁管,100,DN,9.5\n铸铁管,150,DN,27.8\n铸铁管,200,DN,60\n"
                              "钢管,219×6,D,65.5\n钢管,325×7,D,194\n";

// The catalogue's formula count (hidden rows included) and update date.
constexpr int fixtureFormulaCount = 10;
const QString fixtureUpdateDate = QStringLiteral("2024/01/01");

QString balloonText(const QString &label)
{
    return QStringLiteral("出错：[") + label + QStringLiteral("]数值有误，请检查！");
}

QByteArray gbk(const QString &text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FixtureCatalogue> m_catalogue;
    std::unique_ptr<FixtureCatalogue> m_oldCatalogue;
    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<TFormStormCalc> w;
    QStringList m_flowAreas; // EditFlowArea of every calculation that ran
    int m_calcCount = 0;

    QString optionsPath() const { return m_dataDir->filePath(QStringLiteral("options.ini")); }

    void writeOptions(const QString &content)
    {
        QFile file(optionsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(gbk(content));
    }

    // A window over the fixture, shown, with its first idle moment passed.
    void start(const QString &catalogue = QString())
    {
        w = std::make_unique<TFormStormCalc>(nullptr, catalogue.isEmpty() ? m_catalogue->path() : catalogue);
        w->onCalculated = [this](const CalcRequest &request, const CalcOutcome &) {
            ++m_calcCount;
            m_flowAreas << request.flowArea;
        };
        w->show();
        QTRY_VERIFY(w->started());
    }

    void selectCity(const QString &province, const QString &city)
    {
        const int p = w->cbb_Province->findText(province);
        QVERIFY2(p >= 0, qPrintable(province));
        w->cbb_Province->setCurrentIndex(p);
        w->cbb_ProvinceChange();
        const int c = w->cbb_City->findText(city);
        QVERIFY2(c >= 0, qPrintable(city));
        w->cbb_City->setCurrentIndex(c);
        w->cbb_CityChange();
    }

    void selectMaterial(const QString &name)
    {
        const int index = w->cbb_Pipe->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        w->cbb_Pipe->setCurrentIndex(index);
        w->cbb_PipeChange();
    }

    // Checks the mode's button, as a click does.
    void chooseMode(int mode)
    {
        QRadioButton *buttons[] = {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4};
        buttons[mode - 1]->click();
        QCOMPARE(w->currentMode(), mode);
    }

    // Keys with any text, Chinese included (they reach the box like pasted text would).
    void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 128)
                QTest::keyClicks(widget, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // Types the text into an edit as the user would: every key press and release.
    void retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(edit, text);
    }

    QStringList items(const QComboBox *box) const
    {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void controlsCarryTheirDesignNames();
    void provinceAndCityBoxesWaitForStartUp();
    void firstStartGivesDesignDefaults();
    void restoreOfStoredSettings();
    void storedProvinceThatNoLongerExists();
    void storedFormulaBeyondTheList();
    void storedReturnPeriodNotInList();
    void badModeNumberKeepsModeOne_data();
    void badModeNumberKeepsModeOne();
    void damagedOptionsFileGivesDefaults();
    void closingSavesSettingsAndDeletesCatalogueCopy();
    void wrongVersionEndsWithoutMessage();
    void missingCatalogueCopyEndsWithMessage();

    void typingRecalculatesPerKeystroke();
    void keyFilterLetsOnlyDigitsPointAndBackspace();
    void pastedLettersReachTheValidation();
    void balloonLabels_data();
    void balloonLabels();
    void mousePressHidesBalloon();
    void modeFourSkipsHiddenFields();
    void anyTextGivesBalloonOrResult_data();
    void anyTextGivesBalloonOrResult();
    void pingliangRefusesReturnPeriodsOneAndFour_data();
    void pingliangRefusesReturnPeriodsOneAndFour();
    void autoScrollSelectsTheWholeBook();

    void ditchKindsAddedAndRemovedOnce();
    void modeLayouts_data();
    void modeLayouts();
    void modeDefaultsAreWritten();

    void typeAheadNarrowsByInitials_data();
    void typeAheadNarrowsByInitials();
    void droppingDownResetsNarrowedList();
    void automaticCityShowsItsChoice();
    void mainFormulaPreferenceCancelledForCityWithoutOne();

    void formulaPanelCentresDenominator();
    void menusAndLaterCommands();
    void webLinks();
    void manualLookup_data();
    void manualLookup();
    void aboutBox();
    void helpPictures_data();
    void helpPictures();
};

void TestMainWindow::initTestCase()
{
    Seam::setTestMode(true);
    m_catalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"), QString::fromUtf8(stormCsv)},
        {QStringLiteral("autocity.csv"), QString::fromUtf8(autocityCsv)},
        {QStringLiteral("pipe.csv"), QString::fromUtf8(pipeCsv)},
        {QStringLiteral("table_g.csv"), QString::fromUtf8(tableGCsv)}});
    m_oldCatalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("options.csv"), QStringLiteral("value\n2.31\n2020/01/01\n")},
        {QStringLiteral("storm.csv"), QString::fromUtf8(stormCsv)}});
}

void TestMainWindow::init()
{
    m_programDir = std::make_unique<QTemporaryDir>();
    m_dataDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_programDir->isValid() && m_dataDir->isValid());
    qputenv("STORMCALC_PROGRAM_DIR", m_programDir->path().toLocal8Bit());
    qputenv("STORMCALC_DATA_DIR", m_dataDir->path().toLocal8Bit());
    Seam::clearRecords();
    m_flowAreas.clear();
    m_calcCount = 0;
}

void TestMainWindow::cleanup()
{
    w.reset();
    if (TFormMyHint *hint = myHintWindow())
        hint->hide();
    if (TFormAbout *about = ::aboutBox())
        about->hide();
    Seam::hideBalloon();
}

// ---------------------------------------------------------------------------------------
// Start-up, settings, closing

void TestMainWindow::controlsCarryTheirDesignNames()
{
    start();
    const char *widgets[] = {
        "cbb_Province", "cbb_City", "buttonAdd", "ButtonModify", "ComboBoxFormulaInCity", "PanelFormula",
        "LabelFormulaLeft", "PanelMid", "LabelFormulaTop", "Bevel1", "PanelBottom", "LabelFormulaBottom1",
        "LabelFormulaBottom2", "LabelFormulaRight", "chk_ShowMainFOnly", "Label_Notice", "LabelGoShare", "GroupBox1",
        "GroupBox2", "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "btn_RepeatYear",
        "EditRepeatYear", "ComboBoxRepeatYear", "btn_StormTime", "EditStormTime", "btn_FlowArea", "EditFlowArea",
        "btn_RunoffCoefficient", "EditRunoffCoefficient", "btn_HengGuanPoDu", "EditHengGuanPoDu", "btn_CalcAreaNum",
        "EditPipeNum", "btn_Pipe", "cbb_Pipe", "chk_CalcByInner", "btn_FlowK", "EditFlowK", "btn_XuanDiaoGuanPoDu",
        "EditXuanDiaoGuanPoDu", "btn_GouKuan", "EditGouKuan", "btn_GouCuCaoXiShu", "EditGouCuCaoXiShu",
        "btn_BianPoXiShu", "EditBianPoXiShu", "Memo_Result", "Panel_CalcDetail", "btn_XiangSuan1", "btn_XiangSuan2",
        "btn_XiangSuan3", "btn_XiangSuan4", "btn_XiangSuan5", "Label2", "Label3", "LabelFormulaTitle"};
    for (const char *name : widgets)
        QVERIFY2(w->findChild<QWidget *>(QLatin1String(name)), name);
    const char *menus[] = {"Menu_File", "N3", "T1", "Menu_Help", "PopupMenu1"};
    for (const char *name : menus)
        QVERIFY2(w->findChild<QMenu *>(QLatin1String(name)), name);
    const char *actions[] = {"menu_ShowAreaDefine", "menu_ScrollCalcBookToBotoom", "menu_PipeInfo", "Menu_Exit",
                             "BMP2", "mniJPG2", "mniPNG2", "Menu_AddNew", "menu_modify", "menu_Del", "N12", "N13",
                             "Menu_help1", "menuVisitCity", "Menu_Update", "Menu_AddQQ", "Menu_About",
                             "menu_VisitWeb", "BMP1", "JPG1", "PNG1", "N5", "Menu_DelCurrentFormula"};
    for (const char *name : actions)
        QVERIFY2(w->findChild<QAction *>(QLatin1String(name)), name);
    QCOMPARE(w->windowTitle(), QStringLiteral("澜禾最新暴雨强度公式Ver2.32"));
    QCOMPARE(w->LabelGoShare->text(), QStringLiteral(" 我有新公式 "));
    QCOMPARE(w->centralWidget()->size(), QSize(466, 623));
    QVERIFY(!w->cbb_Province->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!w->cbb_City->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(w->btn_RepeatYear->property("tag").toInt(), 1);
    QCOMPARE(w->btn_XuanDiaoGuanPoDu->property("tag").toInt(), 7);
    QCOMPARE(w->RadioButton4->property("tag").toInt(), 4);
}

void TestMainWindow::provinceAndCityBoxesWaitForStartUp()
{
    w = std::make_unique<TFormStormCalc>(nullptr, m_catalogue->path());
    QVERIFY(!w->started());
    QVERIFY(w->CalcSuspended);
    QVERIFY(!w->cbb_Province->isEnabled());
    QVERIFY(!w->cbb_City->isEnabled());
    QVERIFY(QFileInfo::exists(w->CatalogueFile));
    w->show();
    QTRY_VERIFY(w->started());
    QVERIFY(w->cbb_Province->isEnabled());
    QVERIFY(w->cbb_City->isEnabled());
    QVERIFY(!w->CalcSuspended);
}

void TestMainWindow::firstStartGivesDesignDefaults()
{
    QVERIFY(!QFileInfo::exists(optionsPath()));
    start();
    QVERIFY(w->RadioButton1->isChecked());
    QVERIFY(!w->chk_ShowMainFOnly->isChecked());
    QVERIFY(w->chk_CalcByInner->isChecked());
    QVERIFY(w->menu_ShowAreaDefine->isChecked());
    QVERIFY(!w->menu_ScrollCalcBookToBotoom->isChecked());
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("5"));
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("5"));
    QCOMPARE(w->EditFlowArea->text(), QStringLiteral("500"));
    QCOMPARE(w->EditRunoffCoefficient->text(), QStringLiteral("1.00"));
    QCOMPARE(w->EditHengGuanPoDu->text(), QStringLiteral("10.0"));
    QCOMPARE(w->EditPipeNum->text(), QStringLiteral("1"));
    QCOMPARE(w->EditFlowK->text(), QStringLiteral("1.0"));
    QCOMPARE(w->EditBianPoXiShu->text(), QStringLiteral("2.0"));
    QCOMPARE(w->EditGouKuan->text(), QStringLiteral("0.40"));
    QCOMPARE(w->EditGouCuCaoXiShu->text(), QStringLiteral("0.013"));
    QCOMPARE(w->cbb_Pipe->currentIndex(), 3);
    QCOMPARE(w->cbb_Pipe->count(), 8);
    const QStringList provinces = w->engine().provinces();
    QVERIFY(!provinces.isEmpty());
    QVERIFY(!w->engine().loadCityList(QStringLiteral("江苏")).contains(QStringLiteral("隐藏")));
    QCOMPARE(w->cbb_Province->currentText(), provinces.first());
    QCOMPARE(w->cbb_City->currentIndex(), 0);
    QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 0);
    QVERIFY(w->Memo_Result->toPlainText().startsWith(QStringLiteral("计算过程：")));
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(!w->PanelFormula->LabelFormulaTop->text().isEmpty());
}

void TestMainWindow::restoreOfStoredSettings()
{
    writeOptions(QStringLiteral("[LASTDATA]\r\n只显示总公式=0\r\n按内径计算=0\r\n省=江苏\r\n市=南通\r\n公式编号=0\r\n"
                                "重现期=7\r\n降雨历时=12\r\n流量校正系数=1.5\r\n汇水面积=800\r\n综合径流系数=0.7\r\n"
                                "横管坡度=6\r\n悬吊管坡度=8\r\n管道数量=2\r\n管材序号=9\r\n明沟宽=0.5\r\n明沟粗糙系数=0.02\r\n"
                                "计算类型序号=3\r\n[OPTIONS]\r\n显示适用范围图示=0\r\n计算书滚动至末尾=1\r\n"));
    start();
    QVERIFY(w->RadioButton3->isChecked());
    QVERIFY(!w->chk_CalcByInner->isChecked());
    QVERIFY(!w->menu_ShowAreaDefine->isChecked());
    QVERIFY(w->menu_ScrollCalcBookToBotoom->isChecked());
    QCOMPARE(w->cbb_Province->currentText(), QStringLiteral("江苏"));
    QCOMPARE(w->cbb_City->currentText(), QStringLiteral("南通"));
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("7"));
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("12"));
    QCOMPARE(w->EditFlowArea->text(), QStringLiteral("800"));
    QCOMPARE(w->EditHengGuanPoDu->text(), QStringLiteral("6"));
    QCOMPARE(w->EditPipeNum->text(), QStringLiteral("2"));
    QCOMPARE(w->EditGouKuan->text(), QStringLiteral("0.5"));
    // Material 9 is the second ditch kind in mode 3: the ditch rows are laid out.
    QCOMPARE(w->cbb_Pipe->currentText(), QStringLiteral("梯形明沟"));
    QVERIFY(w->EditBianPoXiShu->isVisible());
    QVERIFY(!w->chk_CalcByInner->isVisible());
    QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("南通")));
}

void TestMainWindow::storedProvinceThatNoLongerExists()
{
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=不存在省\r\n市=南京\r\n公式编号=1\r\n"));
    start();
    const QString first = w->engine().provinces().first();
    QCOMPARE(w->cbb_Province->currentText(), first);
    QCOMPARE(w->cbb_City->currentIndex(), 0);
    QCOMPARE(w->cbb_City->currentText(), w->engine().cities().first());
    QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 0);
}

void TestMainWindow::storedFormulaBeyondTheList()
{
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=北京市\r\n市=北京\r\n公式编号=9\r\n"));
    start();
    QCOMPARE(w->cbb_City->currentText(), QStringLiteral("北京"));
    QCOMPARE(w->ComboBoxFormulaInCity->count(), 2);
    QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 0);
    QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("2001")));

    w.reset();
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=北京市\r\n市=北京\r\n公式编号=1\r\n"));
    start();
    QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 1);
    QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("1602")));
}

void TestMainWindow::storedReturnPeriodNotInList()
{
    writeOptions(QStringLiteral("[LASTDATA]\r\n重现期=7.5\r\n降雨历时=  \r\n明沟宽=\r\n"));
    start();
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("7.5"));
    QCOMPARE(w->ComboBoxRepeatYear->currentIndex(), -1);
    // A blank duration keeps the design value; an empty ditch width empties its edit.
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("5"));
    QCOMPARE(w->EditGouKuan->text(), QString());
}

void TestMainWindow::badModeNumberKeepsModeOne_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("0") << QStringLiteral("0");
    QTest::newRow("5") << QStringLiteral("5");
    QTest::newRow("text") << QStringLiteral("abc");
}

void TestMainWindow::badModeNumberKeepsModeOne()
{
    QFETCH(QString, value);
    writeOptions(QStringLiteral("[LASTDATA]\r\n计算类型序号=") + value + QStringLiteral("\r\n"));
    start();
    QVERIFY(w->RadioButton1->isChecked());
    QCOMPARE(w->currentMode(), 1);
}

void TestMainWindow::damagedOptionsFileGivesDefaults()
{
    QFile file(optionsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray junk;
    for (int i = 0; i < 2000; ++i)
        junk.append(char((i * 91 + 7) & 0xFF));
    file.write(junk);
    file.close();
    start();
    QVERIFY(w->RadioButton1->isChecked());
    QVERIFY(w->chk_CalcByInner->isChecked());
    QCOMPARE(w->cbb_Province->currentText(), w->engine().provinces().first());
    QCOMPARE(w->EditGouKuan->text(), QStringLiteral("0.40"));
    QVERIFY(!w->Memo_Result->toPlainText().isEmpty());
}

void TestMainWindow::closingSavesSettingsAndDeletesCatalogueCopy()
{
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("苏州"));
    w->RadioButton2->setChecked(true);
    w->EditFlowArea->setText(QStringLiteral("750"));
    w->menu_ScrollCalcBookToBotoom->setChecked(true);
    const QString copy = w->CatalogueFile;
    QVERIFY(QFileInfo::exists(copy));
    w.reset();
    QVERIFY(!QFileInfo::exists(copy));
    const StoredOptions o = Settings::loadOptions(optionsPath());
    QCOMPARE(o.calcType, 2);
    QCOMPARE(o.province, QStringLiteral("江苏"));
    QCOMPARE(o.city, QStringLiteral("苏州"));
    QCOMPARE(o.flowArea, QStringLiteral("750"));
    QCOMPARE(o.formulaIndex, 0);
    QCOMPARE(o.pipeIndex, 3);
    QCOMPARE(o.scrollBookToBottom, true);
    QCOMPARE(o.calcByInner, true);

    // The next start comes back to the same place.
    start();
    QVERIFY(w->RadioButton2->isChecked());
    QCOMPARE(w->cbb_City->currentText(), QStringLiteral("苏州"));
    QCOMPARE(w->EditFlowArea->text(), QStringLiteral("750"));
}

void TestMainWindow::wrongVersionEndsWithoutMessage()
{
    start(m_oldCatalogue->path());
    QVERIFY(w->terminated());
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(!w->isVisible());
    const QString copy = w->CatalogueFile;
    w.reset();
    QVERIFY(!QFileInfo::exists(copy));
}

void TestMainWindow::missingCatalogueCopyEndsWithMessage()
{
    w = std::make_unique<TFormStormCalc>(nullptr, m_catalogue->path());
    QVERIFY(QFile::remove(w->CatalogueFile));
    w->show();
    QTRY_VERIFY(w->started());
    QVERIFY(w->terminated());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("程序文件损坏，请重新下载新程序文件！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("信息"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
}

// ---------------------------------------------------------------------------------------
// Calculation triggers and input validation

void TestMainWindow::typingRecalculatesPerKeystroke()
{
    start();
    w->EditFlowArea->setText(QString());
    w->EditFlowArea->setFocus();
    m_flowAreas.clear();
    m_calcCount = 0;
    QTest::keyClicks(w->EditFlowArea, QStringLiteral("25"));
    QCOMPARE(m_flowAreas, (QStringList{QStringLiteral("2"), QStringLiteral("25")}));
    QCOMPARE(m_calcCount, 2);
    QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("25")));

    // Mode, material, formula, province, city and the check box each recalculate.
    m_calcCount = 0;
    w->chk_CalcByInner->setChecked(!w->chk_CalcByInner->isChecked());
    QCOMPARE(m_calcCount, 1);
    m_calcCount = 0;
    w->ComboBoxFormulaInCityChange();
    QCOMPARE(m_calcCount, 1);
}

void TestMainWindow::keyFilterLetsOnlyDigitsPointAndBackspace()
{
    start();
    retype(w->EditRepeatYear, QStringLiteral("a-1 x.5e"));
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("1.5"));
    QTest::keyClick(w->EditRepeatYear, Qt::Key_Backspace);
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("1."));
    // Keys that type nothing still work.
    QTest::keyClick(w->EditRepeatYear, Qt::Key_Home);
    QTest::keyClick(w->EditRepeatYear, Qt::Key_Delete);
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("."));
}

void TestMainWindow::pastedLettersReachTheValidation()
{
    start();
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    w->EditFlowArea->setFocus();
    w->EditFlowArea->selectAll();
    QTest::keyClick(w->EditFlowArea, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w->EditFlowArea->text(), QStringLiteral("abc"));
    QCOMPARE(Seam::lastBalloon().text, balloonText(QStringLiteral("汇水面积F")));
    QVERIFY(w->Memo_Result->toPlainText().isEmpty());
}

void TestMainWindow::balloonLabels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    const QString none;
    QTest::newRow("t") << 1 << none << "EditStormTime" << "" << QStringLiteral("降雨历时t(分钟)");
    QTest::newRow("t1 in mode 4") << 4 << none << "EditStormTime" << "." << QStringLiteral("地面集水t1(分钟)");
    QTest::newRow("slope") << 1 << none << "EditHengGuanPoDu" << "0" << QStringLiteral("排出管坡度(‰)");
    QTest::newRow("slope mode 3 pipe") << 3 << none << "EditHengGuanPoDu" << "" << QStringLiteral("坡度(‰)");
    QTest::newRow("slope mode 3 ditch") << 3 << QStringLiteral("矩形明沟") << "EditHengGuanPoDu" << "."
                                        << QStringLiteral("沟渠坡度(‰)");
    QTest::newRow("P") << 1 << none << "EditRepeatYear" << "0" << QStringLiteral("重现期P");
    QTest::newRow("F") << 1 << none << "EditFlowArea" << "." << QStringLiteral("汇水面积F");
    QTest::newRow("psi") << 2 << none << "EditRunoffCoefficient" << "" << QStringLiteral("综合径流系数ψ");
    QTest::newRow("n") << 3 << none << "EditPipeNum" << "0.0" << QStringLiteral("管道数量");
    QTest::newRow("suspended slope") << 2 << none << "EditXuanDiaoGuanPoDu" << "" << QStringLiteral("悬吊管坡度");
    QTest::newRow("k") << 1 << none << "EditFlowK" << "." << QStringLiteral("流量校正系数k");
    QTest::newRow("open ditch width") << 3 << QStringLiteral("矩形明沟") << "EditGouKuan" << "0"
                                      << QStringLiteral("明沟宽度");
    QTest::newRow("open ditch roughness") << 3 << QStringLiteral("梯形明沟") << "EditGouCuCaoXiShu" << ""
                                          << QStringLiteral("明沟粗糙系数");
    QTest::newRow("covered ditch width") << 3 << QStringLiteral("梯形暗沟") << "EditGouKuan" << "."
                                         << QStringLiteral("暗沟宽度");
    QTest::newRow("covered ditch roughness") << 3 << QStringLiteral("矩形暗沟") << "EditGouCuCaoXiShu" << "0"
                                             << QStringLiteral("暗沟粗糙系数");
    QTest::newRow("side slope") << 3 << QStringLiteral("梯形明沟") << "EditBianPoXiShu" << ""
                                << QStringLiteral("边坡系数");
}

void TestMainWindow::balloonLabels()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, label);
    start();
    chooseMode(mode);
    if (!material.isEmpty())
        selectMaterial(material);
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    QVERIFY(edit->isVisible());
    Seam::clearRecords();
    retype(edit, text);
    const Seam::Balloon balloon = Seam::lastBalloon();
    QCOMPARE(balloon.text, balloonText(label));
    QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edit));
    QCOMPARE(balloon.timeoutMs, 5000);
    QCOMPARE(balloon.icon, Seam::Icon::Error);
    QVERIFY(Seam::balloonVisible());
    QVERIFY(edit->hasFocus());
    QVERIFY(w->Memo_Result->toPlainText().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
}

void TestMainWindow::mousePressHidesBalloon()
{
    start();
    retype(w->EditFlowArea, QStringLiteral("."));
    QVERIFY(Seam::balloonVisible());
    QTest::mouseClick(w->EditStormTime, Qt::LeftButton);
    QVERIFY(!Seam::balloonVisible());
    // The next keystroke that completes the value calculates again.
    retype(w->EditFlowArea, QStringLiteral("300"));
    QVERIFY(!Seam::balloonVisible());
    QVERIFY(!w->Memo_Result->toPlainText().isEmpty());
}

void TestMainWindow::modeFourSkipsHiddenFields()
{
    // F, ψ, n, k, P and the slope are neither shown nor read in the detailed mode; the
    // calculation runs without a book.
    start();
    chooseMode(4);
    int runs = 0;
    CalcOutcome::Status status = CalcOutcome::Status::Stopped;
    w->onCalculated = [&](const CalcRequest &, const CalcOutcome &outcome) {
        ++runs;
        status = outcome.status;
    };
    for (QLineEdit *edit : {w->EditFlowArea, w->EditRunoffCoefficient, w->EditPipeNum, w->EditFlowK})
        edit->setText(QString());
    w->EditHengGuanPoDu->setText(QStringLiteral("0"));
    Seam::clearRecords();
    QTest::keyClick(w->EditStormTime, Qt::Key_End);
    QCOMPARE(runs, 1);
    QCOMPARE(status, CalcOutcome::Status::Ok);
    QVERIFY(Seam::balloons().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(w->Memo_Result->toPlainText().isEmpty());
    QVERIFY(w->engine().allData().A_暴雨强度_LSha > 0);
}

void TestMainWindow::anyTextGivesBalloonOrResult_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    const char *fields[] = {"EditRepeatYear", "EditStormTime", "EditFlowArea", "EditRunoffCoefficient",
                            "EditHengGuanPoDu", "EditPipeNum", "EditFlowK"};
    const QString texts[] = {QString(), QStringLiteral("."), QStringLiteral("0"),
                             QStringLiteral("999999999999999999999999999999"), QStringLiteral("abc"),
                             QStringLiteral("-3"), QStringLiteral("1..2"), QStringLiteral("1e400"),
                             QStringLiteral("0.000001")};
    for (const char *field : fields) {
        for (const QString &text : texts)
            QTest::addRow("%s %s", field, qPrintable(text)) << QString::fromLatin1(field) << text;
    }
}

void TestMainWindow::anyTextGivesBalloonOrResult()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    start();
    auto *edit = w->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    Seam::clearRecords();
    CalcOutcome::Status status = CalcOutcome::Status::Stopped;
    w->onCalculated = [&](const CalcRequest &, const CalcOutcome &outcome) { status = outcome.status; };
    // As pasted: the text stands in the field and the key release recalculates.
    edit->setText(text);
    QTest::keyRelease(edit, Qt::Key_Control);
    switch (status) {
    case CalcOutcome::Status::InputError:
        QVERIFY(Seam::lastBalloon().text.startsWith(QStringLiteral("出错：[")));
        QVERIFY(w->Memo_Result->toPlainText().isEmpty());
        break;
    case CalcOutcome::Status::Ok:
        QVERIFY(!w->Memo_Result->toPlainText().isEmpty());
        break;
    case CalcOutcome::Status::Error:
        QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")));
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
        break;
    default:
        QFAIL("the calculation neither ran nor reported");
    }
}

void TestMainWindow::pingliangRefusesReturnPeriodsOneAndFour_data()
{
    QTest::addColumn<QString>("p");
    QTest::addColumn<bool>("refused");
    QTest::newRow("4") << QStringLiteral("4") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("4.5") << QStringLiteral("4.5") << false;
    QTest::newRow("4.0") << QStringLiteral("4.0") << true;
    QTest::newRow("3") << QStringLiteral("3") << false;
}

void TestMainWindow::pingliangRefusesReturnPeriodsOneAndFour()
{
    QFETCH(QString, p);
    QFETCH(bool, refused);
    start();
    selectCity(QStringLiteral("甘肃"), QStringLiteral("平凉"));
    w->EditRepeatYear->setText(p);
    Seam::clearRecords();
    QTest::keyRelease(w->EditRepeatYear, Qt::Key_0);
    if (refused) {
        QCOMPARE(Seam::messages().size(), 1);
        QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年"));
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
        QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
        QVERIFY(w->Memo_Result->toPlainText().isEmpty());
    } else {
        QVERIFY(Seam::messages().isEmpty());
        QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("平凉")));
    }
}

void TestMainWindow::autoScrollSelectsTheWholeBook()
{
    start();
    w->menu_ScrollCalcBookToBotoom->setChecked(false);
    w->MyCalcFuncMain();
    QVERIFY(!w->Memo_Result->textCursor().hasSelection());
    w->menu_ScrollCalcBookToBotoom->setChecked(true);
    w->MyCalcFuncMain();
    const QTextCursor cursor = w->Memo_Result->textCursor();
    QVERIFY(cursor.hasSelection());
    QCOMPARE(cursor.selectionStart(), 0);
    QCOMPARE(cursor.selectionEnd(), w->Memo_Result->document()->characterCount() - 1);
}

// ---------------------------------------------------------------------------------------
// Modes

void TestMainWindow::ditchKindsAddedAndRemovedOnce()
{
    start();
    const QStringList base = items(w->cbb_Pipe);
    QCOMPARE(base.size(), 8);
    QStringList withDitches = base;
    withDitches << DitchKinds();

    w->RadioButton3->setChecked(true);
    QCOMPARE(items(w->cbb_Pipe), withDitches);
    QCOMPARE(w->cbb_Pipe->currentIndex(), 7);
    w->RadioButton1Click(3);
    QCOMPARE(items(w->cbb_Pipe), withDitches);
    w->RadioButton1->setChecked(true);
    QCOMPARE(items(w->cbb_Pipe), base);
    QCOMPARE(w->cbb_Pipe->currentIndex(), 3);
    w->RadioButton1Click(1);
    QCOMPARE(items(w->cbb_Pipe), base);
    w->RadioButton4->setChecked(true);
    QCOMPARE(items(w->cbb_Pipe), withDitches);
}

void TestMainWindow::modeLayouts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("slopeCaption");
    QTest::addColumn<QString>("countCaption");
    const QStringList common = {"EditRepeatYear", "EditStormTime", "cbb_Pipe", "EditHengGuanPoDu"};
    QTest::newRow("1") << 1 << QString()
                       << common + QStringList{"EditFlowArea", "EditRunoffCoefficient", "EditPipeNum", "EditFlowK",
                                               "chk_CalcByInner", "Memo_Result"}
                       << QStringList{"EditXuanDiaoGuanPoDu", "EditGouKuan", "EditGouCuCaoXiShu", "EditBianPoXiShu",
                                      "Panel_CalcDetail"}
                       << QStringLiteral("排出管坡度(‰)：") << QStringLiteral("管道数量n：");
    QTest::newRow("2") << 2 << QString()
                       << common + QStringList{"EditFlowK", "EditXuanDiaoGuanPoDu", "chk_CalcByInner", "Memo_Result"}
                       << QStringList{"EditGouKuan", "EditBianPoXiShu", "Panel_CalcDetail"}
                       << QStringLiteral("排出管坡度(‰)：") << QStringLiteral("管道数量n：");
    QTest::newRow("3 pipe") << 3 << QString()
                            << common + QStringList{"EditFlowArea", "EditPipeNum", "chk_CalcByInner", "Memo_Result"}
                            << QStringList{"EditFlowK", "EditXuanDiaoGuanPoDu", "EditGouKuan", "EditBianPoXiShu"}
                            << QStringLiteral("坡度(‰)：") << QStringLiteral("管道数量n：");
    QTest::newRow("3 trapezoid") << 3 << QStringLiteral("梯形明沟")
                                 << common + QStringList{"EditGouKuan", "EditGouCuCaoXiShu", "EditBianPoXiShu",
                                                         "Memo_Result"}
                                 << QStringList{"chk_CalcByInner", "EditFlowK", "Panel_CalcDetail"}
                                 << QStringLiteral("沟渠坡度(‰)：") << QStringLiteral("沟渠数量n：");
    QTest::newRow("3 rectangle") << 3 << QStringLiteral("矩形明沟")
                                 << common + QStringList{"EditGouKuan", "EditGouCuCaoXiShu"}
                                 << QStringList{"chk_CalcByInner", "EditBianPoXiShu"} << QStringLiteral("沟渠坡度(‰)：")
                                 << QStringLiteral("沟渠数量n：");
    QTest::newRow("4 pipe") << 4 << QString() << common + QStringList{"chk_CalcByInner", "Panel_CalcDetail"}
                            << QStringList{"EditFlowArea", "EditRunoffCoefficient", "EditPipeNum", "EditFlowK",
                                           "Memo_Result", "EditGouKuan"}
                            << QStringLiteral("默认坡度(‰)：") << QString();
    QTest::newRow("4 trapezoid") << 4 << QStringLiteral("梯形暗沟")
                                 << common + QStringList{"EditGouKuan", "EditGouCuCaoXiShu", "EditBianPoXiShu",
                                                         "Panel_CalcDetail"}
                                 << QStringList{"EditFlowArea", "EditPipeNum", "chk_CalcByInner", "Memo_Result"}
                                 << QStringLiteral("沟渠坡度(‰)：") << QString();
}

void TestMainWindow::modeLayouts()
{
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    QFETCH(QString, slopeCaption);
    QFETCH(QString, countCaption);
    start();
    chooseMode(mode);
    if (!material.isEmpty())
        selectMaterial(material);
    QCoreApplication::processEvents();
    for (const QString &name : shown)
        QVERIFY2(w->findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    for (const QString &name : hidden)
        QVERIFY2(!w->findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    QCOMPARE(w->btn_HengGuanPoDu->text(), slopeCaption);
    if (!countCaption.isEmpty())
        QCOMPARE(w->btn_CalcAreaNum->text(), countCaption);
    QCOMPARE(w->btn_StormTime->text(),
             mode == 4 ? QStringLiteral("地面集水t1(分钟)：") : QStringLiteral("降雨历时t(分钟)："));
    QCOMPARE(w->btn_Pipe->text(), mode == 4 ? QStringLiteral("默认管道材质：") : QStringLiteral("管道材质："));

    // Rows never overlap, and in mode 4 the material row moves up under the first row.
    QVERIFY(w->EditRepeatYear->geometry().bottom() < w->cbb_Pipe->geometry().top());
    if (mode == 4) {
        QVERIFY(w->cbb_Pipe->geometry().bottom() < w->EditHengGuanPoDu->geometry().top());
        QVERIFY(w->EditHengGuanPoDu->geometry().bottom() < w->Panel_CalcDetail->geometry().top());
        for (int i = 1; i <= 5; ++i)
            QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btn_XiangSuan%1").arg(i))->isVisible());
    } else {
        QVERIFY(w->EditHengGuanPoDu->geometry().bottom() < w->cbb_Pipe->geometry().top());
        QVERIFY(w->cbb_Pipe->geometry().bottom() < w->Memo_Result->geometry().top());
        QCOMPARE(w->Memo_Result->geometry().bottom() <= w->GroupBox2->contentsRect().bottom(), true);
    }
}

void TestMainWindow::modeDefaultsAreWritten()
{
    start();
    w->EditFlowArea->setText(QStringLiteral("1234"));
    w->EditBianPoXiShu->setText(QStringLiteral("1.5"));
    w->RadioButton3->setChecked(true);
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("3"));
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("20"));
    QCOMPARE(w->EditRunoffCoefficient->text(), QStringLiteral("0.65"));
    QCOMPARE(w->EditHengGuanPoDu->text(), QStringLiteral("5.0"));
    // F and m are never reset by a mode change.
    QCOMPARE(w->EditFlowArea->text(), QStringLiteral("1234"));
    QCOMPARE(w->EditBianPoXiShu->text(), QStringLiteral("1.5"));
    w->EditPipeNum->setText(QStringLiteral("4"));
    w->RadioButton4->setChecked(true);
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("10"));
    QCOMPARE(w->EditHengGuanPoDu->text(), QStringLiteral("3.0"));
    QCOMPARE(w->EditPipeNum->text(), QStringLiteral("4"));
    QVERIFY(w->Memo_Result->toPlainText().isEmpty());
    w->RadioButton2->setChecked(true);
    QCOMPARE(w->EditXuanDiaoGuanPoDu->text(), QStringLiteral("10.0"));
    QCOMPARE(w->EditFlowK->text(), QStringLiteral("1.0"));
    QCOMPARE(w->EditRunoffCoefficient->text(), QStringLiteral("1.00"));
}

// ---------------------------------------------------------------------------------------
// Province, city and formula lists

void TestMainWindow::typeAheadNarrowsByInitials_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<bool>("inCityBox");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("province js") << QString() << false << "js" << QStringList{QStringLiteral("江苏")};
    QTest::newRow("province g") << QString() << false << "g" << QStringList{QStringLiteral("甘肃")};
    QTest::newRow("province none") << QString() << false << "qq" << QStringList{};
    QTest::newRow("city n") << QStringLiteral("江苏") << true << "n"
                            << QStringList{QStringLiteral("南京"), QStringLiteral("南通")};
    QTest::newRow("city nj") << QStringLiteral("江苏") << true << "nj" << QStringList{QStringLiteral("南京")};
    QTest::newRow("city NT capitals") << QStringLiteral("江苏") << true << "NT" << QStringList{QStringLiteral("南通")};
    QTest::newRow("city chinese") << QStringLiteral("江苏") << true << QStringLiteral("南")
                                  << QStringList{QStringLiteral("南京"), QStringLiteral("南通")};
}

void TestMainWindow::typeAheadNarrowsByInitials()
{
    QFETCH(QString, province);
    QFETCH(bool, inCityBox);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    start();
    if (!province.isEmpty())
        selectCity(province, w->engine().loadCityList(province).first());
    QComboBox *box = inCityBox ? static_cast<QComboBox *>(w->cbb_City) : w->cbb_Province;
    QStringList expectedItems;
    const QStringList &all = inCityBox ? w->engine().cities() : w->engine().provinces();
    for (const QString &name : all) {
        if (expected.contains(name))
            expectedItems << name;
    }
    box->lineEdit()->setFocus();
    box->lineEdit()->clear();
    typeText(box->lineEdit(), typed);
    QCOMPARE(items(box), expectedItems);
    QCOMPARE(box->lineEdit()->text(), typed);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->lineEdit()->cursorPosition(), typed.size());
    box->hidePopup();

    // An emptied text lists every name again.
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(items(box), all);
    box->hidePopup();
}

void TestMainWindow::droppingDownResetsNarrowedList()
{
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("苏州"));
    w->cbb_City->lineEdit()->clear();
    QTest::keyClicks(w->cbb_City->lineEdit(), QStringLiteral("nj"));
    w->cbb_City->hidePopup();
    QCOMPARE(items(w->cbb_City), QStringList{QStringLiteral("南京")});
    // Choosing from the narrowed list loads that city.
    w->cbb_City->setCurrentIndex(0);
    w->cbb_CityChange();
    QVERIFY(Seam::messages().isEmpty());
    QCOMPARE(w->engine().curCity(), QStringLiteral("南京"));
    QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("2989.3")));
    // The next drop-down shows all cities with the chosen one selected.
    w->cbb_City->showPopup();
    QCOMPARE(items(w->cbb_City), w->engine().cities());
    QCOMPARE(w->cbb_City->currentText(), QStringLiteral("南京"));
    w->cbb_City->hidePopup();
}

void TestMainWindow::automaticCityShowsItsChoice()
{
    start();
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    QVERIFY(!w->ComboBoxFormulaInCity->isEnabled());
    QVERIFY(w->Label_Notice->text().endsWith(QStringLiteral(" [按P-t自动选择]")));
    QCOMPARE(w->ComboBoxFormulaInCity->count(), 3);
    QVERIFY(!w->ButtonModify->isEnabled());
    retype(w->EditRepeatYear, QStringLiteral("20"));
    QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 1);
    QVERIFY(w->Memo_Result->toPlainText().contains(QStringLiteral("1700")));
    retype(w->EditRepeatYear, QStringLiteral("5"));
    QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 0);
    QVERIFY(w->PanelFormula->partsVisible());
}

void TestMainWindow::mainFormulaPreferenceCancelledForCityWithoutOne()
{
    start();
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    Seam::clearRecords();
    w->chk_ShowMainFOnly->setChecked(true);
    QVERIFY(!w->chk_ShowMainFOnly->isChecked());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("注意"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Warning);
    QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("上海市-上海 不包含总公式!")));
    QVERIFY(Seam::lastMessage().text.endsWith(QStringLiteral("总公式优先选项已取消！")));
    QCOMPARE(w->ComboBoxFormulaInCity->count(), 3);
    QVERIFY(!w->Memo_Result->toPlainText().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Formula panel, menus and small windows

void TestMainWindow::formulaPanelCentresDenominator()
{
    FormulaPanel panel;
    panel.resize(400, 60);
    panel.show();
    panel.setCaptions({QStringLiteral("q="), QStringLiteral("2011(1+0.811lgP)"), QStringLiteral("(t+8)"),
                       QStringLiteral("0.711"), QStringLiteral("(L/s.ha)")});
    const int topWidth = panel.LabelFormulaTop->width();
    const int wD = QFontMetrics(panel.LabelFormulaBottom1->font()).horizontalAdvance(QStringLiteral("(t+8)"));
    const int wX = QFontMetrics(panel.LabelFormulaBottom2->font()).horizontalAdvance(QStringLiteral("0.711"));
    QCOMPARE(panel.LabelFormulaBottom1->width(), (topWidth - (wD + wX)) / 2 + wD);
    QVERIFY(panel.LabelFormulaBottom2->font().pixelSize() < panel.LabelFormulaBottom1->font().pixelSize());
    QCOMPARE(panel.LabelFormulaBottom2->x(), panel.LabelFormulaBottom1->width());
    QCOMPARE(panel.LabelFormulaTop->height(), panel.contentsRect().height() / 2 - 1);
    QVERIFY(panel.LabelFormulaLeft->geometry().right() < panel.PanelMid->geometry().left());
    QVERIFY(panel.PanelMid->geometry().right() < panel.LabelFormulaRight->geometry().left());

    panel.setPartsVisible(false);
    panel.setCaption(QStringLiteral("没有对应的公式"));
    QVERIFY(!panel.PanelMid->isVisible());
    QVERIFY(!panel.LabelFormulaLeft->isVisible());
    QCOMPARE(panel.caption(), QStringLiteral("没有对应的公式"));
}

void TestMainWindow::menusAndLaterCommands()
{
    start();
    QVERIFY(w->menu_ShowAreaDefine->isCheckable());
    QVERIFY(w->menu_ScrollCalcBookToBotoom->isCheckable());
    for (QAction *later : {w->menu_PipeInfo, w->BMP2, w->mniJPG2, w->mniPNG2, w->Menu_AddNew, w->menu_modify,
                           w->menu_Del, w->N12, w->N13, w->Menu_Update, w->BMP1, w->JPG1, w->PNG1,
                           w->Menu_DelCurrentFormula})
        QVERIFY2(!later->isEnabled(), qPrintable(later->objectName()));
    QVERIFY(!w->buttonAdd->isEnabled());
    QVERIFY(!w->ButtonModify->isEnabled());
    for (QAction *now : {w->Menu_help1, w->menuVisitCity, w->Menu_AddQQ, w->Menu_About, w->menu_VisitWeb, w->Menu_Exit})
        QVERIFY2(now->isEnabled(), qPrintable(now->objectName()));
    QCOMPARE(w->BMP2->data().toInt(), 1);
    QCOMPARE(w->mniPNG2->data().toInt(), 3);
    QCOMPARE(w->menu_modify->data().toInt(), 2);
    QCOMPARE(w->Menu_File->title(), QStringLiteral("文件(&F)"));
    QCOMPARE(w->menu_VisitWeb->text(), QStringLiteral("访问官网(W)"));
    QCOMPARE(w->PopupMenu1->actions().size(), 6);

    w->Menu_Exit->trigger();
    QVERIFY(!w->isVisible());
}

void TestMainWindow::webLinks()
{
    start();
    w->menu_VisitWeb->trigger();
    w->menuVisitCity->trigger();
    w->Menu_AddQQ->trigger();
    const QList<QUrl> urls = Seam::openedUrls();
    QCOMPARE(urls.size(), 3);
    QCOMPARE(urls[0].scheme(), QStringLiteral("https"));
    QCOMPARE(urls[0].host(), MakerSite::host());
    QCOMPARE(urls[0].path(), QStringLiteral("/"));
    QCOMPARE(urls[0].query(), QStringLiteral("from=4"));
    QCOMPARE(urls[1].host(), MakerSite::host());
    QCOMPARE(urls[1].path(QUrl::FullyEncoded),
             QStringLiteral("/%E6%94%B6%E9%9B%86%E7%9A%84%E5%85%A8%E5%9B%BD%E6%9C%80%E6%96%B0%E6%9A%B4%E9%9B%A8"
                            "%E5%BC%BA%E5%BA%A6%E5%85%AC%E5%BC%8F%E5%88%97%E8%A1%A8.html"));
    QCOMPARE(urls[1].path(), QStringLiteral("/收集的全国最新暴雨强度公式列表.html"));
    QCOMPARE(urls[2].path(), QStringLiteral("/wpa/qunwpa"));
    const QString key = QUrlQuery(urls[2]).queryItemValue(QStringLiteral("idkey"));
    QCOMPARE(key.size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch());
}

void TestMainWindow::manualLookup_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::newRow("none") << QStringList{QStringLiteral("readme.txt")};
    QTest::newRow("one") << QStringList{QStringLiteral("软件说明书.pdf"), QStringLiteral("其他.pdf")};
    QTest::newRow("several") << QStringList{QStringLiteral("软件说明书V2.doc"), QStringLiteral("软件说明书.pdf"),
                                            QStringLiteral("软件说明书旧版.chm")};
}

void TestMainWindow::manualLookup()
{
    QFETCH(QStringList, files);
    for (const QString &name : files) {
        QFile file(m_programDir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QDir(m_programDir->path()).mkdir(QStringLiteral("sub"));
    start();
    w->Menu_help1->trigger();
    const QStringList manuals =
        QDir(m_programDir->path()).entryList({QStringLiteral("软件说明书*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    QVERIFY(Seam::messages().isEmpty());
    if (manuals.isEmpty()) {
        QVERIFY(Seam::openedUrls().isEmpty());
        return;
    }
    QCOMPARE(Seam::openedUrls().size(), 1);
    QCOMPARE(Seam::openedUrls().first(), QUrl::fromLocalFile(QDir(m_programDir->path()).filePath(manuals.first())));
}

void TestMainWindow::aboutBox()
{
    start();
    w->Menu_About->trigger();
    TFormAbout *box = ::aboutBox();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("关于"));
    QCOMPARE(box->Label2->text(), QStringLiteral("澜禾最新暴雨强度公式"));
    QCOMPARE(box->Label_Version->text(), QStringLiteral("版本：Ver2.32"));
    QCOMPARE(box->Label_FormulaNum->text(), QStringLiteral("公式总数：%1").arg(fixtureFormulaCount));
    QCOMPARE(box->Label_LastUpdateDate->text(), QStringLiteral("最后更新：") + fixtureUpdateDate);
    QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().first().title, QStringLiteral("关于"));
    box->LinkLabel1LinkClick();
    QCOMPARE(Seam::openedUrls().last(), MakerSite::aboutLink());
    QTest::mouseClick(box->ButtonOK, Qt::LeftButton);
    QVERIFY(!box->isVisible());
    // The box is kept and reused.
    w->Menu_About->trigger();
    QCOMPARE(::aboutBox(), box);
}

void TestMainWindow::helpPictures_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("caption");
    QTest::newRow("P") << "btn_RepeatYear" << 1 << QStringLiteral("重现期P(年)");
    QTest::newRow("t") << "btn_StormTime" << 2 << QStringLiteral("降雨历时t(分钟)");
    QTest::newRow("k") << "btn_FlowK" << 3 << QStringLiteral("流量校正系数k");
    QTest::newRow("F") << "btn_FlowArea" << 4 << QStringLiteral("汇水面积F(m²)");
    QTest::newRow("psi") << "btn_RunoffCoefficient" << 5 << QStringLiteral("综合径流系数ψ");
    QTest::newRow("n") << "btn_CalcAreaNum" << 6 << QStringLiteral("管道数量n");
    QTest::newRow("slope") << "btn_HengGuanPoDu" << 7 << QStringLiteral("排出管坡度(‰)");
    QTest::newRow("suspended slope") << "btn_XuanDiaoGuanPoDu" << 7 << QStringLiteral("悬吊管坡度(‰)");
    QTest::newRow("material") << "btn_Pipe" << 8 << QStringLiteral("管道材质");
    QTest::newRow("side slope") << "btn_BianPoXiShu" << 9 << QStringLiteral("边坡系数");
    QTest::newRow("ditch width: none") << "btn_GouKuan" << 0 << QString();
    QTest::newRow("ditch roughness: none") << "btn_GouCuCaoXiShu" << 0 << QString();
}

void TestMainWindow::helpPictures()
{
    QFETCH(QString, button);
    QFETCH(int, tag);
    QFETCH(QString, caption);
    start();
    auto *b = w->findChild<QToolButton *>(button);
    QVERIFY(b);
    b->click();
    if (tag == 0) {
        QVERIFY(Seam::dialogs().isEmpty());
        return;
    }
    QCOMPARE(Seam::dialogs().size(), 1);
    TFormMyHint *hint = myHintWindow();
    QVERIFY(hint);
    QCOMPARE(hint->windowTitle(), caption);
    QCOMPARE(hint->shownTag(), tag);
    const QPixmap picture = HintPicture(tag);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.deviceIndependentSize().width() >= 400);
    QCOMPARE(hint->size(), picture.deviceIndependentSize().toSize());
    QCOMPARE(hint->image(tag)->geometry(), QRect(QPoint(0, 0), hint->size()));
    // Centred over the main window.
    const QPoint centre = w->frameGeometry().center();
    QVERIFY(qAbs(hint->frameGeometry().center().x() - centre.x()) <= 2);
    // A click on the picture closes the window.
    QTest::mouseClick(hint->image(tag), Qt::LeftButton);
    QVERIFY(!hint->isVisible());
    // Picture 10 exists for the segment dialog; there is no eleventh.
    QVERIFY(!HintPicture(10).isNull());
    QVERIFY(!ShowMyHint(w.get(), 11, QStringLiteral("x")));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
