// The lower group of the main window: every keystroke recalculates, the key filter, the
// balloon of each field's label, any text in any field, the 平凉 rule, the automatic
// scrolling of the book, and the rows, captions and defaults of the four modes.
#include "tests/gui/MainWindowFixture.h"

// Each case gets a freshly started form through the same fixture helpers as TestMainWindow.
class TestMainWindowInputs : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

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
};

// The field is emptied and focused before the counters are reset, so whatever that clearing
// triggers is not counted.
void TestMainWindowInputs::typingRecalculatesPerKeystroke()
{
    start();
    child<QLineEdit>(w, "EditFlowArea")->setText(QString());
    child<QLineEdit>(w, "EditFlowArea")->setFocus();
    m_flowAreas.clear();
    m_calcCount = 0;
    QTest::keyClicks(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("25"));
    // Typing "25" records F as "2" and then "25", with one calculation per key, each reading the
    // text as it stands at that key.
    QCOMPARE(m_flowAreas, (QStringList{QStringLiteral("2"), QStringLiteral("25")}));
    QCOMPARE(m_calcCount, 2);
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("25")));

    // Mode, material, formula, province, city and the check box each recalculate.
    m_calcCount = 0;
    // Toggling the box counts as one calculation, and so does calling ComboBoxFormulaInCityChange
    // directly.
    child<QCheckBox>(w, "chk_CalcByInner")->setChecked(!child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    QCOMPARE(m_calcCount, 1);
    m_calcCount = 0;
    w->cityChooser()->ComboBoxFormulaInCityChange();
    QCOMPARE(m_calcCount, 1);
}

void TestMainWindowInputs::keyFilterLetsOnlyDigitsPointAndBackspace()
{
    start();
    // Trace for "a-1 x.5e": a, -, space, x and e are dropped and 1, . and 5 pass, leaving "1.5";
    // Backspace then gives "1.", and Home followed by Delete removes the "1", leaving ".".
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("a-1 x.5e"));
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("1.5"));
    QTest::keyClick(child<QLineEdit>(w, "EditRepeatYear"), Qt::Key_Backspace);
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("1."));
    // Keys that type nothing still work.
    QTest::keyClick(child<QLineEdit>(w, "EditRepeatYear"), Qt::Key_Home);
    QTest::keyClick(child<QLineEdit>(w, "EditRepeatYear"), Qt::Key_Delete);
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("."));
}

void TestMainWindowInputs::pastedLettersReachTheValidation()
{
    start();
    // A paste bypasses the key filter: with everything selected, Ctrl+V puts "abc" in the field
    // unchanged, and only the validation rejects it, raising a balloon and emptying the book.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    child<QLineEdit>(w, "EditFlowArea")->setFocus();
    child<QLineEdit>(w, "EditFlowArea")->selectAll();
    QTest::keyClick(child<QLineEdit>(w, "EditFlowArea"), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(child<QLineEdit>(w, "EditFlowArea")->text(), QStringLiteral("abc"));
    QCOMPARE(Seam::lastBalloon().text, balloonText(QStringLiteral("汇水面积F")));
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
}

void TestMainWindowInputs::balloonLabels_data()
{
    // Each row holds a mode, an optional material (empty means none is chosen), a visible field, a
    // text that field rejects ("", ".", "0" or "0.0") and the label the balloon must name.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    const QString none;
    QTest::newRow("t") << 1 << none << "EditStormTime" << "" << QStringLiteral("降雨历时t(分钟)");
    QTest::newRow("t1 in mode 4") << 4 << none << "EditStormTime" << "." << QStringLiteral("地面集水t1(分钟)");
    // One field has several labels: EditHengGuanPoDu is 排出管坡度(‰) in mode 1, 坡度(‰) in mode 3 with a
    // pipe and 沟渠坡度(‰) with a ditch, and the 明沟 or 暗沟 material decides the width and roughness
    // labels.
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

// Each rejection must give a 5000 ms error balloon anchored on the edit, keep focus in the edit,
// empty the book and raise no message box.
void TestMainWindowInputs::balloonLabels()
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
    // A hidden field would make the row meaningless, so each row's field must be visible in its
    // mode and material.
    QVERIFY(edit->isVisible());
    // clearRecords runs just before typing, so lastBalloon comes from this input and not from
    // start-up.
    Seam::clearRecords();
    retype(edit, text);
    const Seam::Balloon balloon = Seam::lastBalloon();
    QCOMPARE(balloon.text, balloonText(label));
    QCOMPARE(balloon.widget.data(), static_cast<QWidget *>(edit));
    QCOMPARE(balloon.timeoutMs, 5000);
    QCOMPARE(balloon.icon, Seam::Icon::Error);
    QVERIFY(Seam::balloonVisible());
    QVERIFY(edit->hasFocus());
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
}

void TestMainWindowInputs::mousePressHidesBalloon()
{
    start();
    // "." raises a balloon, a click on another field hides it, and a complete value then
    // calculates with no balloon.
    retype(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("."));
    QVERIFY(Seam::balloonVisible());
    QTest::mouseClick(child<QLineEdit>(w, "EditStormTime"), Qt::LeftButton);
    QVERIFY(!Seam::balloonVisible());
    // The next keystroke that completes the value calculates again.
    retype(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("300"));
    QVERIFY(!Seam::balloonVisible());
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
}

void TestMainWindowInputs::modeFourSkipsHiddenFields()
{
    // F, ψ, n, k, P and the slope are neither shown nor read in the detailed mode; the
    // calculation runs without a book.
    start();
    chooseMode(4);
    int runs = 0;
    CalcOutcome::Status status = CalcOutcome::Status::Stopped;
    // The callback counts runs and keeps the last status; status starts as Stopped, so if no run
    // happens the check on Ok fails.
    w->onCalculated = [&](const CalcRequest &, const CalcOutcome &outcome) {
        ++runs;
        status = outcome.status;
    };
    for (QLineEdit *edit : {child<QLineEdit>(w, "EditFlowArea"), child<QLineEdit>(w, "EditRunoffCoefficient"), child<QLineEdit>(w, "EditPipeNum"), child<QLineEdit>(w, "EditFlowK")})
        edit->setText(QString());
    // A slope of 0 is rejected in mode 1 (the "slope" row of balloonLabels), yet here it raises no
    // balloon.
    child<QLineEdit>(w, "EditHengGuanPoDu")->setText(QStringLiteral("0"));
    Seam::clearRecords();
    // End types nothing, and it still starts exactly one calculation.
    QTest::keyClick(child<QLineEdit>(w, "EditStormTime"), Qt::Key_End);
    QCOMPARE(runs, 1);
    QCOMPARE(status, CalcOutcome::Status::Ok);
    QVERIFY(Seam::balloons().isEmpty());
    QVERIFY(Seam::messages().isEmpty());
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    // With no book in this mode, a positive value in engine().allData() is the evidence that the
    // calculation produced a result.
    QVERIFY(w->engine().allData().A_暴雨强度_LSha > 0);
}

void TestMainWindowInputs::anyTextGivesBalloonOrResult_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // 7 fields times 9 texts gives 63 rows, each named from the field and the text; the texts
    // cover empty, a lone point, zero, a 30-digit number, letters, a negative, a double point, an
    // exponent overflow and a tiny value.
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

// Every text must end in exactly one of three reported outcomes, each with its own visible sign; a
// status left at Stopped means nothing ran, and the test fails.
void TestMainWindowInputs::anyTextGivesBalloonOrResult()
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
        // Input errors go to a balloon whose text starts with "出错：[" and leave the book empty,
        // whereas Error uses a message box titled 错误.
        QVERIFY(Seam::lastBalloon().text.startsWith(QStringLiteral("出错：[")));
        QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
        break;
    case CalcOutcome::Status::Ok:
        QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
        break;
    case CalcOutcome::Status::Error:
        QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")));
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
        break;
    default:
        QFAIL("the calculation neither ran nor reported");
    }
}

void TestMainWindowInputs::pingliangRefusesReturnPeriodsOneAndFour_data()
{
    QTest::addColumn<QString>("p");
    QTest::addColumn<bool>("refused");
    // Refusal compares the number, not the text: "4.0" is refused like "4", while 4.5 and 3 pass.
    QTest::newRow("4") << QStringLiteral("4") << true;
    QTest::newRow("1") << QStringLiteral("1") << true;
    QTest::newRow("4.5") << QStringLiteral("4.5") << false;
    QTest::newRow("4.0") << QStringLiteral("4.0") << true;
    QTest::newRow("3") << QStringLiteral("3") << false;
}

// For 甘肃-平凉 a refused return period raises one error message box instead of a balloon and leaves
// the book empty; an accepted one gives a book that names 平凉.
void TestMainWindowInputs::pingliangRefusesReturnPeriodsOneAndFour()
{
    QFETCH(QString, p);
    QFETCH(bool, refused);
    start();
    selectCity(QStringLiteral("甘肃"), QStringLiteral("平凉"));
    child<QLineEdit>(w, "EditRepeatYear")->setText(p);
    Seam::clearRecords();
    // Releasing a key that typed nothing is enough to recalculate on the text set just before.
    QTest::keyRelease(child<QLineEdit>(w, "EditRepeatYear"), Qt::Key_0);
    if (refused) {
        QCOMPARE(Seam::messages().size(), 1);
        QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年"));
        QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
        QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
        QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    } else {
        QVERIFY(Seam::messages().isEmpty());
        QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("平凉")));
    }
}

// With the scroll option off, a calculation leaves no selection in the book; with it on, the whole
// book is selected.
void TestMainWindowInputs::autoScrollSelectsTheWholeBook()
{
    start();
    child<QAction>(w, "menu_ScrollCalcBookToBotoom")->setChecked(false);
    w->MyCalcFuncMain();
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->textCursor().hasSelection());
    child<QAction>(w, "menu_ScrollCalcBookToBotoom")->setChecked(true);
    w->MyCalcFuncMain();
    const QTextCursor cursor = child<QPlainTextEdit>(w, "Memo_Result")->textCursor();
    QVERIFY(cursor.hasSelection());
    QCOMPARE(cursor.selectionStart(), 0);
    // characterCount includes the closing paragraph separator, so the last position is one less: a
    // book "ab" has a count of 3 and a selection end of 2.
    QCOMPARE(cursor.selectionEnd(), child<QPlainTextEdit>(w, "Memo_Result")->document()->characterCount() - 1);
}

// Modes 3 and 4 append DitchKinds() after the 8 base materials and mode 1 removes them again;
// repeating a mode's click must neither add nor remove them a second time.
void TestMainWindowInputs::ditchKindsAddedAndRemovedOnce()
{
    start();
    const QStringList base = items(child<QComboBox>(w, "cbb_Pipe"));
    QCOMPARE(base.size(), 8);
    QStringList withDitches = base;
    withDitches << DitchKinds();

    child<QRadioButton>(w, "RadioButton3")->setChecked(true);
    QCOMPARE(items(child<QComboBox>(w, "cbb_Pipe")), withDitches);
    // Entering mode 3 selects index 7, the last base material, and going back to mode 1 restores
    // index 3.
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentIndex(), 7);
    w->inputsPanel()->RadioButton1Click(3);
    QCOMPARE(items(child<QComboBox>(w, "cbb_Pipe")), withDitches);
    child<QRadioButton>(w, "RadioButton1")->setChecked(true);
    QCOMPARE(items(child<QComboBox>(w, "cbb_Pipe")), base);
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentIndex(), 3);
    w->inputsPanel()->RadioButton1Click(1);
    QCOMPARE(items(child<QComboBox>(w, "cbb_Pipe")), base);
    child<QRadioButton>(w, "RadioButton4")->setChecked(true);
    QCOMPARE(items(child<QComboBox>(w, "cbb_Pipe")), withDitches);
}

void TestMainWindowInputs::modeLayouts_data()
{
    // Each row gives a mode, an optional material, the widgets that must be visible and hidden,
    // the slope caption and the count caption; an empty count caption is not checked.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("slopeCaption");
    QTest::addColumn<QString>("countCaption");
    // These four rows appear in every mode and material.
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

void TestMainWindowInputs::modeLayouts()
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
    // Pending show and layout events are processed first, so that visibility and geometry reflect
    // the chosen mode.
    QCoreApplication::processEvents();
    for (const QString &name : shown)
        QVERIFY2(w->findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    for (const QString &name : hidden)
        QVERIFY2(!w->findChild<QWidget *>(name)->isVisible(), qPrintable(name));
    QCOMPARE(child<QToolButton>(w, "btn_HengGuanPoDu")->text(), slopeCaption);
    if (!countCaption.isEmpty())
        QCOMPARE(child<QToolButton>(w, "btn_CalcAreaNum")->text(), countCaption);
    // The storm-time and pipe captions change only in mode 4, and every caption is compared with
    // its full-width colon.
    QCOMPARE(child<QToolButton>(w, "btn_StormTime")->text(),
             mode == 4 ? QStringLiteral("地面集水t1(分钟)：") : QStringLiteral("降雨历时t(分钟)："));
    QCOMPARE(child<QToolButton>(w, "btn_Pipe")->text(), mode == 4 ? QStringLiteral("默认管道材质：") : QStringLiteral("管道材质："));

    // Rows never overlap, and in mode 4 the material row moves up under the first row.
    QVERIFY(child<QLineEdit>(w, "EditRepeatYear")->geometry().bottom() < child<QComboBox>(w, "cbb_Pipe")->geometry().top());
    // Mode 4 orders the rows as return period, material, slope, then the detail panel with all
    // five btn_XiangSuan buttons shown; the other modes order them as return period, slope,
    // material, then a book that ends inside GroupBox2's contents.
    if (mode == 4) {
        QVERIFY(child<QComboBox>(w, "cbb_Pipe")->geometry().bottom() < child<QLineEdit>(w, "EditHengGuanPoDu")->geometry().top());
        QVERIFY(child<QLineEdit>(w, "EditHengGuanPoDu")->geometry().bottom() < child<DetailPanel>(w, "Panel_CalcDetail")->geometry().top());
        for (int i = 1; i <= 5; ++i)
            QVERIFY(w->findChild<QPushButton *>(QStringLiteral("btn_XiangSuan%1").arg(i))->isVisible());
    } else {
        QVERIFY(child<QLineEdit>(w, "EditHengGuanPoDu")->geometry().bottom() < child<QComboBox>(w, "cbb_Pipe")->geometry().top());
        QVERIFY(child<QComboBox>(w, "cbb_Pipe")->geometry().bottom() < child<QPlainTextEdit>(w, "Memo_Result")->geometry().top());
        QCOMPARE(child<QPlainTextEdit>(w, "Memo_Result")->geometry().bottom() <= child<QGroupBox>(w, "GroupBox2")->contentsRect().bottom(), true);
    }
}

// Switching modes overwrites P, t, ψ and the slopes with that mode's defaults as exact text: mode
// 3 gives 3, 20, 0.65 and 5.0; mode 4 gives t 10 and slope 3.0; mode 2 gives suspended slope 10.0,
// k 1.0 and ψ 1.00.
void TestMainWindowInputs::modeDefaultsAreWritten()
{
    start();
    child<QLineEdit>(w, "EditFlowArea")->setText(QStringLiteral("1234"));
    child<QLineEdit>(w, "EditBianPoXiShu")->setText(QStringLiteral("1.5"));
    child<QRadioButton>(w, "RadioButton3")->setChecked(true);
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("3"));
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("20"));
    QCOMPARE(child<QLineEdit>(w, "EditRunoffCoefficient")->text(), QStringLiteral("0.65"));
    QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("5.0"));
    // F and m are never reset by a mode change.
    QCOMPARE(child<QLineEdit>(w, "EditFlowArea")->text(), QStringLiteral("1234"));
    QCOMPARE(child<QLineEdit>(w, "EditBianPoXiShu")->text(), QStringLiteral("1.5"));
    // n is set to 4 before mode 4 so that the check below shows mode 4 leaves it alone.
    child<QLineEdit>(w, "EditPipeNum")->setText(QStringLiteral("4"));
    child<QRadioButton>(w, "RadioButton4")->setChecked(true);
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("10"));
    QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("3.0"));
    QCOMPARE(child<QLineEdit>(w, "EditPipeNum")->text(), QStringLiteral("4"));
    // The book stays empty in mode 4, where modeLayouts expects Memo_Result to be hidden.
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
    child<QRadioButton>(w, "RadioButton2")->setChecked(true);
    QCOMPARE(child<QLineEdit>(w, "EditXuanDiaoGuanPoDu")->text(), QStringLiteral("10.0"));
    QCOMPARE(child<QLineEdit>(w, "EditFlowK")->text(), QStringLiteral("1.0"));
    QCOMPARE(child<QLineEdit>(w, "EditRunoffCoefficient")->text(), QStringLiteral("1.00"));
}

QTEST_MAIN(TestMainWindowInputs)
#include "tst_mainwindow_inputs.moc"
