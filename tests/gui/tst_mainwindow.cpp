// The main window's start-up and closing order and the settings file as the window uses
// it: design defaults, the restore order, stored values that no longer fit, damaged files
// and catalogues that end the program.
#include "tests/gui/MainWindowFixture.h"

// Private inheritance gives the test slots the fixture's helpers without exposing them; QtTest
// runs each private slot as one test case, with init before it and cleanup after it.
class TestMainWindow : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    // initTestCase runs once for the whole class, so the catalogues are shared by every case,
    // while init runs before each case; firstStartGivesDesignDefaults asserts that no options file
    // exists at that point.
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void controlsCarryTheirDesignNames();
    void provinceAndCityBoxesWaitForStartUp();
    void firstStartGivesDesignDefaults();
    void restoreOfStoredSettings();
    void storedProvinceThatNoLongerExists();
    void storedFormulaBeyondTheList();
    void storedReturnPeriodNotInList();
    // A `_data` slot supplies rows to the slot of the same name, and QtTest runs that slot once
    // per row.
    void badModeNumberKeepsModeOne_data();
    void badModeNumberKeepsModeOne();
    void damagedOptionsFileGivesDefaults();
    void closingSavesSettingsAndDeletesCatalogueCopy();
    void wrongVersionEndsWithoutMessage();
    void missingCatalogueCopyEndsWithMessage();
};

// Looks up every control by objectName; findChild searches recursively, so a name is found at any
// depth, and QVERIFY2 reports the missing name as the failure message.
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
    // Menus and actions are looked up with their own types; QAction is not a QWidget, so
    // findChild<QWidget *> would never find the actions.
    const char *menus[] = {"Menu_File", "N3", "T1", "Menu_Help", "PopupMenu1"};
    for (const char *name : menus)
        QVERIFY2(w->findChild<QMenu *>(QLatin1String(name)), name);
    const char *actions[] = {"menu_ShowAreaDefine", "menu_ScrollCalcBookToBotoom", "menu_PipeInfo", "Menu_Exit",
                             "BMP2", "mniJPG2", "mniPNG2", "Menu_AddNew", "menu_modify", "menu_Del", "N12", "N13",
                             "Menu_help1", "menuVisitCity", "Menu_Update", "Menu_AddQQ", "Menu_About",
                             "menu_VisitWeb", "BMP1", "JPG1", "PNG1", "N5", "Menu_DelCurrentFormula"};
    for (const char *name : actions)
        QVERIFY2(w->findChild<QAction *>(QLatin1String(name)), name);
    // The title and the label text are compared exactly, so the spaces around the label text are
    // part of the expected value.
    QCOMPARE(w->windowTitle(), QStringLiteral("澜禾最新暴雨强度公式Ver2.32"));
    QCOMPARE(child<QLabel>(w, "LabelGoShare")->text(), QStringLiteral(" 我有新公式 "));
    QCOMPARE(w->centralWidget()->size(), QSize(466, 623));
    // The city box is read through lineEdit(), which QComboBox returns as null for a non-editable
    // box, so this line also requires the city box to be editable.
    QVERIFY(!child<TypeAheadComboBox>(w, "cbb_Province")->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(!child<TypeAheadComboBox>(w, "cbb_City")->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));
    // The "tag" dynamic property must hold these integers: 1 for btn_RepeatYear, 7 for
    // btn_XuanDiaoGuanPoDu and 4 for RadioButton4.
    QCOMPARE(child<QToolButton>(w, "btn_RepeatYear")->property("tag").toInt(), 1);
    QCOMPARE(child<QToolButton>(w, "btn_XuanDiaoGuanPoDu")->property("tag").toInt(), 7);
    QCOMPARE(child<QRadioButton>(w, "RadioButton4")->property("tag").toInt(), 4);
}

// The TFormStormCalc is built directly instead of through start() so that its state can be checked
// between construction and show().
void TestMainWindow::provinceAndCityBoxesWaitForStartUp()
{
    w = std::make_unique<TFormStormCalc>(nullptr, m_catalogue->path());
    QVERIFY(!w->started());
    QVERIFY(w->CalcSuspended);
    QVERIFY(!child<TypeAheadComboBox>(w, "cbb_Province")->isEnabled());
    QVERIFY(!child<TypeAheadComboBox>(w, "cbb_City")->isEnabled());
    // The catalogue copy already exists after construction and before show();
    // missingCatalogueCopyEndsWithMessage removes it in exactly this gap.
    QVERIFY(QFileInfo::exists(w->CatalogueFile));
    w->show();
    // Start-up is not finished when show() returns, so QTRY_VERIFY keeps processing events until
    // started() turns true or the timeout expires.
    QTRY_VERIFY(w->started());
    QVERIFY(child<TypeAheadComboBox>(w, "cbb_Province")->isEnabled());
    QVERIFY(child<TypeAheadComboBox>(w, "cbb_City")->isEnabled());
    QVERIFY(!w->CalcSuspended);
}

// With no options file, every field must show its design default as exact text, so the formatting
// counts: "1.00", "10.0", "0.40" and "0.013" differ from "1", "10", "0.4" and "0.013000".
void TestMainWindow::firstStartGivesDesignDefaults()
{
    QVERIFY(!QFileInfo::exists(optionsPath()));
    start();
    QVERIFY(child<QRadioButton>(w, "RadioButton1")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "chk_ShowMainFOnly")->isChecked());
    QVERIFY(child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    QVERIFY(child<QAction>(w, "menu_ShowAreaDefine")->isChecked());
    QVERIFY(!child<QAction>(w, "menu_ScrollCalcBookToBotoom")->isChecked());
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("5"));
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("5"));
    QCOMPARE(child<QLineEdit>(w, "EditFlowArea")->text(), QStringLiteral("500"));
    QCOMPARE(child<QLineEdit>(w, "EditRunoffCoefficient")->text(), QStringLiteral("1.00"));
    QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("10.0"));
    QCOMPARE(child<QLineEdit>(w, "EditPipeNum")->text(), QStringLiteral("1"));
    QCOMPARE(child<QLineEdit>(w, "EditFlowK")->text(), QStringLiteral("1.0"));
    QCOMPARE(child<QLineEdit>(w, "EditBianPoXiShu")->text(), QStringLiteral("2.0"));
    QCOMPARE(child<QLineEdit>(w, "EditGouKuan")->text(), QStringLiteral("0.40"));
    QCOMPARE(child<QLineEdit>(w, "EditGouCuCaoXiShu")->text(), QStringLiteral("0.013"));
    // Mode 1 lists 8 materials with index 3 selected; ditchKindsAddedAndRemovedOnce starts from
    // the same 8 items.
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentIndex(), 3);
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->count(), 8);
    const QStringList provinces = w->engine().provinces();
    QVERIFY(!provinces.isEmpty());
    // The city list loaded for 江苏 must contain no entry 隐藏.
    QVERIFY(!w->engine().loadCityList(QStringLiteral("江苏")).contains(QStringLiteral("隐藏")));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), provinces.first());
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentIndex(), 0);
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 0);
    // The book's heading shows that one calculation ran during start-up, and it did so without
    // raising any message.
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().startsWith(QStringLiteral("计算过程：")));
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(!child<FormulaPanel>(w, "PanelFormula")->LabelFormulaTop->text().isEmpty());
}

void TestMainWindow::restoreOfStoredSettings()
{
    // The file uses CRLF line ends and two sections, LASTDATA and OPTIONS, and every value is
    // stored as text.
    writeOptions(QStringLiteral("[LASTDATA]\r\n只显示总公式=0\r\n按内径计算=0\r\n省=江苏\r\n市=南通\r\n公式编号=0\r\n"
                                "重现期=7\r\n降雨历时=12\r\n流量校正系数=1.5\r\n汇水面积=800\r\n综合径流系数=0.7\r\n"
                                "横管坡度=6\r\n悬吊管坡度=8\r\n管道数量=2\r\n管材序号=9\r\n明沟宽=0.5\r\n明沟粗糙系数=0.02\r\n"
                                "计算类型序号=3\r\n[OPTIONS]\r\n显示适用范围图示=0\r\n计算书滚动至末尾=1\r\n"));
    // Restored values appear exactly as stored: 横管坡度=6 shows "6", not the "10.0"-style formatting
    // used for defaults.
    start();
    QVERIFY(child<QRadioButton>(w, "RadioButton3")->isChecked());
    QVERIFY(!child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    QVERIFY(!child<QAction>(w, "menu_ShowAreaDefine")->isChecked());
    QVERIFY(child<QAction>(w, "menu_ScrollCalcBookToBotoom")->isChecked());
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("江苏"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("南通"));
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("7"));
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("12"));
    QCOMPARE(child<QLineEdit>(w, "EditFlowArea")->text(), QStringLiteral("800"));
    QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("6"));
    QCOMPARE(child<QLineEdit>(w, "EditPipeNum")->text(), QStringLiteral("2"));
    QCOMPARE(child<QLineEdit>(w, "EditGouKuan")->text(), QStringLiteral("0.5"));
    // Material 9 is the second ditch kind in mode 3: the ditch rows are laid out.
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentText(), QStringLiteral("梯形明沟"));
    // Material 9 is a ditch kind, so the side-slope row is shown and the inner-diameter box is
    // hidden, matching the "3 trapezoid" row of modeLayouts.
    QVERIFY(child<QLineEdit>(w, "EditBianPoXiShu")->isVisible());
    QVERIFY(!child<QCheckBox>(w, "chk_CalcByInner")->isVisible());
    // The book names 南通, so the first calculation ran with the restored city and not with the
    // first city in the list.
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("南通")));
}

void TestMainWindow::storedProvinceThatNoLongerExists()
{
    // The province is not in the catalogue, so the stored city 南京 and formula 1 are also dropped;
    // everything falls back to the first province, its first city and formula 0.
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=不存在省\r\n市=南京\r\n公式编号=1\r\n"));
    start();
    const QString first = w->engine().provinces().first();
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), first);
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentIndex(), 0);
    // engine().cities() is compared after start-up, so it holds the cities of the fallback
    // province.
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), w->engine().cities().first());
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 0);
}

void TestMainWindow::storedFormulaBeyondTheList()
{
    // 北京 has only 2 formulas, so stored index 9 falls back to 0; the book text tells the formulas
    // apart, containing 2001 for index 0 and 1602 for index 1.
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=北京市\r\n市=北京\r\n公式编号=9\r\n"));
    start();
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("北京"));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->count(), 2);
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 0);
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("2001")));

    // Destroying the form first matters, because destruction writes the options file (see
    // closingSavesSettingsAndDeletesCatalogueCopy), and that save would replace the file written
    // next.
    w.reset();
    writeOptions(QStringLiteral("[LASTDATA]\r\n省=北京市\r\n市=北京\r\n公式编号=1\r\n"));
    start();
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 1);
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("1602")));
}

void TestMainWindow::storedReturnPeriodNotInList()
{
    // 7.5 is kept as typed even though it is not an entry of the return-period list.
    writeOptions(QStringLiteral("[LASTDATA]\r\n重现期=7.5\r\n降雨历时=  \r\n明沟宽=\r\n"));
    start();
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("7.5"));
    // An index of -1 means the list selects nothing; the edit is not forced onto the nearest
    // listed value.
    QCOMPARE(child<QComboBox>(w, "ComboBoxRepeatYear")->currentIndex(), -1);
    // A blank duration keeps the design value; an empty ditch width empties its edit.
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("5"));
    QCOMPARE(child<QLineEdit>(w, "EditGouKuan")->text(), QString());
}

void TestMainWindow::badModeNumberKeepsModeOne_data()
{
    // The rows cover 0 and 5, which fall outside the four radio buttons, and text that is not a
    // number.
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
    QVERIFY(child<QRadioButton>(w, "RadioButton1")->isChecked());
    QCOMPARE(w->currentMode(), 1);
}

void TestMainWindow::damagedOptionsFileGivesDefaults()
{
    // Writes 2000 raw bytes in place of the options file; start-up must still give the defaults
    // and run one calculation.
    QFile file(optionsPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray junk;
    // The pattern is fixed, so every run reads the same bytes: i=0 gives 7 and i=1 gives 98, and
    // because 91 is odd each block of 256 bytes holds every byte value once.
    for (int i = 0; i < 2000; ++i)
        junk.append(char((i * 91 + 7) & 0xFF));
    file.write(junk);
    file.close();
    start();
    QVERIFY(child<QRadioButton>(w, "RadioButton1")->isChecked());
    QVERIFY(child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), w->engine().provinces().first());
    QCOMPARE(child<QLineEdit>(w, "EditGouKuan")->text(), QStringLiteral("0.40"));
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
}

// Changes the city, the mode, F and the scroll option, then destroys the form; destruction must
// delete the catalogue copy and save the options, and a new start must come back to the same
// state.
void TestMainWindow::closingSavesSettingsAndDeletesCatalogueCopy()
{
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("苏州"));
    child<QRadioButton>(w, "RadioButton2")->setChecked(true);
    child<QLineEdit>(w, "EditFlowArea")->setText(QStringLiteral("750"));
    child<QAction>(w, "menu_ScrollCalcBookToBotoom")->setChecked(true);
    // The copy's path is taken before reset(), since the form is gone afterwards.
    const QString copy = w->CatalogueFile;
    QVERIFY(QFileInfo::exists(copy));
    w.reset();
    QVERIFY(!QFileInfo::exists(copy));
    // The file is read back through Settings::loadOptions rather than through a new form, so the
    // stored values are checked by themselves.
    const StoredOptions o = Settings::loadOptions(optionsPath());
    QCOMPARE(o.calcType, 2);
    QCOMPARE(o.province, QStringLiteral("江苏"));
    QCOMPARE(o.city, QStringLiteral("苏州"));
    QCOMPARE(o.flowArea, QStringLiteral("750"));
    // Formula 0 follows the new city; pipe index 3 and calcByInner true are the untouched values
    // from the first start.
    QCOMPARE(o.formulaIndex, 0);
    QCOMPARE(o.pipeIndex, 3);
    QCOMPARE(o.scrollBookToBottom, true);
    QCOMPARE(o.calcByInner, true);

    // The next start comes back to the same place.
    start();
    QVERIFY(child<QRadioButton>(w, "RadioButton2")->isChecked());
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("苏州"));
    QCOMPARE(child<QLineEdit>(w, "EditFlowArea")->text(), QStringLiteral("750"));
}

void TestMainWindow::wrongVersionEndsWithoutMessage()
{
    // A catalogue of the wrong version ends start-up: no message is shown, the form is not
    // visible, and destroying it still deletes its catalogue copy.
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
    // remove() must succeed, which also proves the copy existed before show().
    QVERIFY(QFile::remove(w->CatalogueFile));
    w->show();
    QTRY_VERIFY(w->started());
    QVERIFY(w->terminated());
    // Exactly one message is raised, with this text, title and error icon.
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("程序文件损坏，请重新下载新程序文件！"));
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("信息"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
