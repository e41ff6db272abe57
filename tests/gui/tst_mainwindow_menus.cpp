// The upper group and the menus of the main window: the type-ahead of the province and
// city boxes, automatic cities, the typeset formula, the menus with their later commands,
// the web pages, the manual lookup, the about box and the help pictures.
#include "tests/gui/MainWindowFixture.h"
#include "common/MakerServer.h"
#include "detail/gui/DetailPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace {

// Runs `open` with the seam showing its real window (no answer queued, not in test mode),
// hands the first modal window of type T to `read` while it is open, then closes it.
template <typename T>
void readRealWindow(const std::function<void()> &open, const std::function<void(T *)> &read)
{
    // The pair is shared by this function and every queued copy of the poller. Its first member
    // says the window was found or the wait is over, and its second holds the poller itself. The
    // shared_ptr keeps the pair alive for timers that fire after this function returns.
    auto state = std::make_shared<std::pair<bool, std::function<void()>>>(false, nullptr);
    // The poller returns at once when first is set. Otherwise it checks the active modal widget.
    // If that is not yet a T, it queues a copy of itself to run again 10 ms later.
    state->second = [state, read] {
        if (state->first)
            return;
        auto *window = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!window) {
            QTimer::singleShot(10, state->second);
            return;
        }
        // Setting first before read means a copy still waiting on a timer cannot hand the same
        // window to read a second time.
        state->first = true;
        read(window);
    };
    // With test mode off, the seam shows the real window. The zero-delay timer is queued before
    // open(), so it can only run from an event loop that turns while open() is still inside the
    // call, such as the modal window's own.
    Seam::setTestMode(false);
    QTimer::singleShot(0, state->second);
    open();
    // open() has returned, so the window is closed, and test mode is restored for the rest of the
    // test.
    Seam::setTestMode(true);
    // Nothing looks any longer once the window has gone.
    state->first = true;
    // The lambda holds the pair and the pair holds the lambda. Clearing the callback breaks that
    // cycle, while copies already handed to QTimer still see first == true and do nothing.
    state->second = nullptr;
}

} // namespace

// The private MainWindowFixture base supplies the window w and the helpers used below. Each
// private slot is run by Qt Test as one test function, and those with a _data partner run once per
// data row.
class TestMainWindowMenus : public QObject, private MainWindowFixture {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before all tests, init before each test function or data
    // row, and cleanup after it. Each test therefore starts with fresh folders and ends with
    // tearDown.
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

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
    void manualFromTheBuildFolder();
    void fileTypesNameTheirPatternsOnce_data();
    void fileTypesNameTheirPatternsOnce();
    void formulaExportAsksWithItsOwnButtons();
    void formulaExportProposesAName_data();
    void formulaExportProposesAName();
    void aboutBox();
    void swmmEngineIsKeptInTheSettings();
    void helpPictures_data();
    void helpPictures();
};

// In each row, an empty province means the province box is tested, and otherwise that province is
// loaded and its city box is tested. The expected list is a set of names: its order is taken from
// the engine's own list. For example, "n" in 江苏 keeps 南京 and 南通, "NT" in capitals keeps only 南通,
// and "qq" keeps nothing.
void TestMainWindowMenus::typeAheadNarrowsByInitials_data()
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

void TestMainWindowMenus::typeAheadNarrowsByInitials()
{
    QFETCH(QString, province);
    QFETCH(bool, inCityBox);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    start();
    // Selecting the province's first city fills the city box with that province's cities, so the
    // typed letters narrow a known list.
    if (!province.isEmpty())
        selectCity(province, w->engine().loadCityList(province).first());
    // The static_cast only gives both branches of the conditional one type, so the rest of the
    // test works on either box.
    QComboBox *box = inCityBox ? static_cast<QComboBox *>(child<TypeAheadComboBox>(w, "cbb_City")) : child<TypeAheadComboBox>(w, "cbb_Province");
    QStringList expectedItems;
    // Filtering the full list by membership in expected builds expectedItems in the engine's
    // order, so the comparison below also checks that narrowing keeps the original order.
    const QStringList &all = inCityBox ? w->engine().cities() : w->engine().provinces();
    for (const QString &name : all) {
        if (expected.contains(name))
            expectedItems << name;
    }
    box->lineEdit()->setFocus();
    box->lineEdit()->clear();
    typeText(box->lineEdit(), typed);
    // After typing, the box must show only the matches, leave the typed text as it was, select no
    // item (index -1) and keep the cursor at the end. For "nj" the text stays "nj" and the cursor
    // sits at 2.
    QCOMPARE(items(box), expectedItems);
    QCOMPARE(box->lineEdit()->text(), typed);
    QCOMPARE(box->currentIndex(), -1);
    QCOMPARE(box->lineEdit()->cursorPosition(), typed.size());
    box->hidePopup();

    // An emptied text lists every name again.
    QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A followed by Backspace empties the line edit in a single edit, which must bring back
    // the whole list, not a narrowed one.
    QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(items(box), all);
    box->hidePopup();
}

// Narrowing the city list by typing, then choosing from it, must load the chosen city. The next
// drop-down then shows the full list again rather than the last narrowed one.
void TestMainWindowMenus::droppingDownResetsNarrowedList()
{
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("苏州"));
    // The box is cleared first so that "nj" is the whole text and not appended to the loaded
    // city's name.
    child<TypeAheadComboBox>(w, "cbb_City")->lineEdit()->clear();
    QTest::keyClicks(child<TypeAheadComboBox>(w, "cbb_City")->lineEdit(), QStringLiteral("nj"));
    child<TypeAheadComboBox>(w, "cbb_City")->hidePopup();
    QCOMPARE(items(child<TypeAheadComboBox>(w, "cbb_City")), QStringList{QStringLiteral("南京")});
    // Choosing from the narrowed list loads that city.
    child<TypeAheadComboBox>(w, "cbb_City")->setCurrentIndex(0);
    // The city handler is called directly after the index change. The test then reads its effects:
    // no message, the new current city and a result text.
    w->cityChooser()->cbb_CityChange();
    QVERIFY(Seam::messages().isEmpty());
    QCOMPARE(w->engine().curCity(), QStringLiteral("南京"));
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("2989.3")));
    // The next drop-down shows all cities with the chosen one selected.
    child<TypeAheadComboBox>(w, "cbb_City")->showPopup();
    QCOMPARE(items(child<TypeAheadComboBox>(w, "cbb_City")), w->engine().cities());
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("南京"));
    child<TypeAheadComboBox>(w, "cbb_City")->hidePopup();
}

// For an automatic city, the formula box and the modify button are disabled, and the notice ends
// with the automatic-choice note. The formula chosen among its three follows the repeat period
// typed into EditRepeatYear: 20 selects index 1 and 5 selects index 0.
void TestMainWindowMenus::automaticCityShowsItsChoice()
{
    start();
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    QVERIFY(!child<QComboBox>(w, "ComboBoxFormulaInCity")->isEnabled());
    QVERIFY(child<QLabel>(w, "Label_Notice")->text().endsWith(QStringLiteral(" [按P-t自动选择]")));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->count(), 3);
    QVERIFY(!child<QPushButton>(w, "ButtonModify")->isEnabled());
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("20"));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 1);
    // The result text is rewritten after the period changes, so it must show a figure of the newly
    // chosen formula.
    QVERIFY(child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().contains(QStringLiteral("1700")));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->currentIndex(), 0);
    QVERIFY(child<FormulaPanel>(w, "PanelFormula")->partsVisible());
}

// Ticking the main-formula-only box for a city with no main formula must untick it again. It must
// show exactly one warning, naming the city, and leave the city's three formulas and the result in
// place.
void TestMainWindowMenus::mainFormulaPreferenceCancelledForCityWithoutOne()
{
    start();
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    // Records are cleared after the city is loaded, so the count of one message covers only the
    // checkbox reaction.
    Seam::clearRecords();
    child<QCheckBox>(w, "chk_ShowMainFOnly")->setChecked(true);
    QVERIFY(!child<QCheckBox>(w, "chk_ShowMainFOnly")->isChecked());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("注意"));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Warning);
    QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("上海市-上海 不包含总公式!")));
    QVERIFY(Seam::lastMessage().text.endsWith(QStringLiteral("总公式优先选项已取消！")));
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->count(), 3);
    QVERIFY(!child<QPlainTextEdit>(w, "Memo_Result")->toPlainText().isEmpty());
}

// The five captions are the left part, the numerator, the denominator, its exponent and the right
// part. With topWidth 200, wD 40 and wX 30, the first bottom label must be (200 − 70) / 2 + 40 =
// 105 wide. The exponent then starts at x = 105, which centres the pair of widths 70 under the
// numerator.
void TestMainWindowMenus::formulaPanelCentresDenominator()
{
    FormulaPanel panel;
    panel.resize(400, 60);
    // Showing the panel makes the widgets take their real geometry before any widths are compared.
    panel.show();
    panel.setCaptions({QStringLiteral("q="), QStringLiteral("2011(1+0.811lgP)"), QStringLiteral("(t+8)"),
                       QStringLiteral("0.711"), QStringLiteral("(L/s.ha)")});
    const int topWidth = panel.LabelFormulaTop->width();
    const int wD = QFontMetrics(panel.LabelFormulaBottom1->font()).horizontalAdvance(QStringLiteral("(t+8)"));
    const int wX = QFontMetrics(panel.LabelFormulaBottom2->font()).horizontalAdvance(QStringLiteral("0.711"));
    QCOMPARE(panel.LabelFormulaBottom1->width(), (topWidth - (wD + wX)) / 2 + wD);
    QVERIFY(panel.LabelFormulaBottom2->font().pixelSize() < panel.LabelFormulaBottom1->font().pixelSize());
    QCOMPARE(panel.LabelFormulaBottom2->x(), panel.LabelFormulaBottom1->width());
    // The numerator takes the upper half of the contents less one pixel, and the outer labels must
    // sit clear of the middle panel on either side.
    QCOMPARE(panel.LabelFormulaTop->height(), panel.contentsRect().height() / 2 - 1);
    QVERIFY(panel.LabelFormulaLeft->geometry().right() < panel.PanelMid->geometry().left());
    QVERIFY(panel.PanelMid->geometry().right() < panel.LabelFormulaRight->geometry().left());

    // With its parts hidden, the panel shows only a single caption, which caption() returns
    // unchanged.
    panel.setPartsVisible(false);
    panel.setCaption(QStringLiteral("没有对应的公式"));
    QVERIFY(!panel.PanelMid->isVisible());
    QVERIFY(!panel.LabelFormulaLeft->isVisible());
    QCOMPARE(panel.caption(), QStringLiteral("没有对应的公式"));
}

// Checks that the two view options are toggles, that N5 stays disabled while every listed command
// is enabled, and the data numbers, titles and popup size of a few actions. It also checks that
// Exit hides the window.
void TestMainWindowMenus::menusAndLaterCommands()
{
    start();
    QVERIFY(child<QAction>(w, "menu_ShowAreaDefine")->isCheckable());
    QVERIFY(child<QAction>(w, "menu_ScrollCalcBookToBotoom")->isCheckable());
    // Every command has its action; "编辑公式" of the popup menu has none and stays disabled.
    QVERIFY(!child<QAction>(w, "N5")->isEnabled());
    QVERIFY(child<QPushButton>(w, "buttonAdd")->isEnabled());
    QVERIFY(child<QPushButton>(w, "ButtonModify")->isEnabled()); // the first city is a manual one
    // QVERIFY2 puts the action's objectName into the failure, so a failing run names the command
    // that is disabled.
    for (QAction *now : {child<QAction>(w, "menu_PipeInfo"), child<QAction>(w, "BMP2"), child<QAction>(w, "mniJPG2"), child<QAction>(w, "mniPNG2"), child<QAction>(w, "Menu_AddNew"), child<QAction>(w, "menu_modify"),
                         child<QAction>(w, "menu_Del"), child<QAction>(w, "N12"), child<QAction>(w, "N13"), child<QAction>(w, "Menu_Update"), child<QAction>(w, "BMP1"), child<QAction>(w, "JPG1"), child<QAction>(w, "PNG1"),
                         child<QAction>(w, "Menu_DelCurrentFormula"), child<QAction>(w, "Menu_help1"), child<QAction>(w, "menuVisitCity"), child<QAction>(w, "Menu_AddQQ"), child<QAction>(w, "Menu_About"),
                         child<QAction>(w, "menu_VisitWeb"), child<QAction>(w, "Menu_Exit")})
        QVERIFY2(now->isEnabled(), qPrintable(now->objectName()));
    QCOMPARE(child<QAction>(w, "BMP2")->data().toInt(), 1);
    QCOMPARE(child<QAction>(w, "mniPNG2")->data().toInt(), 3);
    QCOMPARE(child<QAction>(w, "menu_modify")->data().toInt(), 2);
    QCOMPARE(child<QMenu>(w, "Menu_File")->title(), QStringLiteral("文件(&F)"));
    QCOMPARE(child<QAction>(w, "menu_VisitWeb")->text(), QStringLiteral("访问官网(W)"));
    QCOMPARE(child<QMenu>(w, "PopupMenu1")->actions().size(), 6);

    child<QAction>(w, "Menu_Exit")->trigger();
    QVERIFY(!w->isVisible());
}

// The three commands are triggered in order, so the recorded URLs are checked by index in the same
// order. The first is the home page with from=4, the second a page on the same host, and the third
// a group link whose idkey must be exactly 64 lowercase hexadecimal characters.
void TestMainWindowMenus::webLinks()
{
    start();
    child<QAction>(w, "menu_VisitWeb")->trigger();
    child<QAction>(w, "menuVisitCity")->trigger();
    child<QAction>(w, "Menu_AddQQ")->trigger();
    const QList<QUrl> urls = Seam::openedUrls();
    QCOMPARE(urls.size(), 3);
    QCOMPARE(urls[0].scheme(), QStringLiteral("https"));
    QCOMPARE(urls[0].host(), MakerServer::host());
    QCOMPARE(urls[0].path(), QStringLiteral("/"));
    QCOMPARE(urls[0].query(), QStringLiteral("from=4"));
    QCOMPARE(urls[1].host(), MakerServer::host());
    // The fully encoded path is the percent-encoded UTF-8 form of the plain path checked next.
    // Both forms must agree, so the link holds the right characters however it is printed.
    QCOMPARE(urls[1].path(QUrl::FullyEncoded),
             QStringLiteral("/%E6%94%B6%E9%9B%86%E7%9A%84%E5%85%A8%E5%9B%BD%E6%9C%80%E6%96%B0%E6%9A%B4%E9%9B%A8"
                            "%E5%BC%BA%E5%BA%A6%E5%85%AC%E5%BC%8F%E5%88%97%E8%A1%A8.html"));
    QCOMPARE(urls[1].path(), QStringLiteral("/收集的全国最新暴雨强度公式列表.html"));
    QCOMPARE(urls[2].path(), QStringLiteral("/wpa/qunwpa"));
    const QString key = QUrlQuery(urls[2]).queryItemValue(QStringLiteral("idkey"));
    QCOMPARE(key.size(), 64);
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(key).hasMatch());
}

void TestMainWindowMenus::manualLookup_data()
{
    // Each row lists empty files made in the program folder. Only names beginning with 软件说明书 count
    // as manuals: "none" has none, "one" has one beside another PDF, and "several" has three.
    QTest::addColumn<QStringList>("files");
    QTest::newRow("none") << QStringList{QStringLiteral("readme.txt")};
    QTest::newRow("one") << QStringList{QStringLiteral("软件说明书.pdf"), QStringLiteral("其他.pdf")};
    QTest::newRow("several") << QStringList{QStringLiteral("软件说明书V2.doc"), QStringLiteral("软件说明书.pdf"),
                                            QStringLiteral("软件说明书旧版.chm")};
}

// Help must open the first manual found, or nothing if there is none, and must show no message in
// either case.
void TestMainWindowMenus::manualLookup()
{
    QFETCH(QStringList, files);
    for (const QString &name : files) {
        QFile file(m_programDir->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QDir(m_programDir->path()).mkdir(QStringLiteral("sub"));
    start();
    child<QAction>(w, "Menu_help1")->trigger();
    // The expected manual comes from the same wildcard, listed unsorted with files only. With
    // several matches, the test expects whichever file the folder listing gives first.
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

// Run from the build folder (the programs in bin/), 帮助 opens the manual the build lays out
// where an install keeps it.
void TestMainWindowMenus::manualFromTheBuildFolder()
{
    // Pointing STORMCALC_PROGRAM_DIR at the folder of the built CLI makes the window look for its
    // manual there. The file it opens must be byte-for-byte the packaging/软件说明书.html of the source
    // tree.
    const QString buildPrograms = QFileInfo(QStringLiteral(STORM_CLI_PATH)).absolutePath();
    qputenv("STORMCALC_PROGRAM_DIR", buildPrograms.toLocal8Bit());
    start();
    child<QAction>(w, "Menu_help1")->trigger();
    QVERIFY(Seam::messages().isEmpty());
    QCOMPARE(Seam::openedUrls().size(), 1);
    const QFileInfo manual(Seam::openedUrls().first().toLocalFile());
    QVERIFY2(manual.isFile(), qPrintable(manual.filePath()));
    QVERIFY(manual.fileName().startsWith(QStringLiteral("软件说明书")));
    QFile source(QStringLiteral(STORM_SOURCE_DIR "/packaging/软件说明书.html"));
    QFile opened(manual.filePath());
    QVERIFY(source.open(QIODevice::ReadOnly) && opened.open(QIODevice::ReadOnly));
    QCOMPARE(opened.readAll(), source.readAll());
}

void TestMainWindowMenus::fileTypesNameTheirPatternsOnce_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("shown");
    // The names that already name their patterns are listed as they are written; the others
    // keep Qt's "(*.bmp)".
    QTest::newRow("载入数据") << "load" << QStringList{QStringLiteral("文本文件（*.txt）"), QStringLiteral("所有文件（*.*）")};
    QTest::newRow("保存公式图片")
        << "picture"
        << QStringList{QStringLiteral("位图文件 (*.bmp)"), QStringLiteral("JPG文件 (*.jpg)"), QStringLiteral("PNG文件 (*.png)")};
    QTest::newRow("从表格导入公式")
        << "import"
        << QStringList{QStringLiteral("公式表格(*.csv)"), QStringLiteral("文本文件(*.txt)"), QStringLiteral("所有文件(*.*)")};
}

// Opens the real file dialog for one command, reads every entry of its file-type list and rejects
// the dialog. The filter combo is found by the object name used by Qt's widget-based dialog. If it
// is absent, listed stays empty and the comparison fails.
void TestMainWindowMenus::fileTypesNameTheirPatternsOnce()
{
    QFETCH(QString, command);
    QFETCH(QStringList, shown);
    start();
    // Loading data belongs to the detail panel, so the detailed mode is chosen before the dialog
    // is opened.
    if (command == QLatin1String("load"))
        chooseMode(4);
    QStringList listed;
    bool seen = false;
    readRealWindow<QFileDialog>(
        [&] {
            if (command == QLatin1String("load"))
                child<DetailPanel>(w, "Panel_CalcDetail")->LoadDetailData();
            else if (command == QLatin1String("picture"))
                w->BMP1Click(1);
            else
                w->findChild<QAction *>(QStringLiteral("menu_ImportFormulas"))->trigger();
        },
        [&](QFileDialog *dialog) {
            seen = true;
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
                for (int i = 0; i < types->count(); ++i)
                    listed << types->itemText(i);
            }
            // Rejecting the dialog lets the open() call inside readRealWindow return.
            dialog->reject();
        });
    QVERIFY(seen);
    QCOMPARE(listed, shown);
}

// 导出公式 asks whether the current city's formulas or all of the user's are wanted: the
// buttons say so.
void TestMainWindowMenus::formulaExportAsksWithItsOwnButtons()
{
    // Shows the real question box and records the text of its Yes, No and Cancel buttons in that
    // order, then presses Cancel. The buttons must read 当前城市, 全部 and 取消, and the text must name
    // the current city.
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    QStringList buttons;
    QString text;
    readRealWindow<QMessageBox>(
        [&] { w->findChild<QAction *>(QStringLiteral("menu_ExportFormulas"))->trigger(); },
        [&](QMessageBox *box) {
            text = box->text();
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
                if (QAbstractButton *button = box->button(b))
                    buttons << button->text();
            }
            box->button(QMessageBox::Cancel)->click();
        });
    QCOMPARE(buttons, QStringList({QStringLiteral("当前城市"), QStringLiteral("全部"), QStringLiteral("取消")}));
    QCOMPARE(text, QStringLiteral("导出当前城市“北京市-北京”的公式请选“当前城市”，导出全部自定义公式请选“全部”。"));
    // Cancelled: no file asked for.
    QVERIFY(Seam::fileRequests().isEmpty());
    QCOMPARE(Seam::messages().size(), 1);
    QCOMPARE(Seam::messages().first().answer, QMessageBox::Cancel);
}

void TestMainWindowMenus::formulaExportProposesAName_data()
{
    QTest::addColumn<bool>("currentCity");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("当前城市") << true << QStringLiteral("暴雨强度公式(北京市-北京).csv");
    QTest::newRow("全部") << false << QStringLiteral("暴雨强度公式(全部自定义公式).csv");
}

// The queued answer stands in for the question box: Yes exports the current city and No exports
// all the user's formulas. The single save request must propose the row's file name, for example
// 暴雨强度公式(北京市-北京).csv for Yes.
void TestMainWindowMenus::formulaExportProposesAName()
{
    QFETCH(bool, currentCity);
    QFETCH(QString, proposed);
    // One formula of the user's own, so that 全部 has something to export.
    QFile user(m_programDir->filePath(QStringLiteral("自定义暴雨强度公式.txt")));
    QVERIFY(user.open(QIODevice::WriteOnly));
    // The record is written GBK-encoded with a CRLF ending, the form the program reads its user
    // formula file in.
    user.write(gbk(QStringLiteral("50005|江苏|南京|4369|2000|0.5||9|0.7\r\n")));
    user.close();
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    // Records are cleared after the city is loaded, so the one file request counted below comes
    // from the export alone.
    Seam::clearRecords();
    Seam::setNextAnswer(currentCity ? QMessageBox::Yes : QMessageBox::No);
    w->findChild<QAction *>(QStringLiteral("menu_ExportFormulas"))->trigger();
    QCOMPARE(Seam::fileRequests().size(), 1);
    QVERIFY(Seam::fileRequests().first().save);
    QCOMPARE(Seam::fileRequests().first().dir, proposed);
}

// The detailed mode's "SWMM计算程序..." keeps the program in options.ini; a new window finds
// it there and opens the dialog at it.
void TestMainWindowMenus::swmmEngineIsKeptInTheSettings()
{
    // A small shell script made executable for the owner serves as the chosen program, so the path
    // exists and can be run.
    const QString program = m_dataDir->filePath(QStringLiteral("runswmm"));
    QFile f(program);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 0\n");
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    start();
    chooseMode(4);
    QAction *item = child<QAction>(w, "mni_SwmmEngine");
    QVERIFY(item && item->isEnabled());
    // The queued file name answers the open dialog. The confirmation must start with the fixed
    // text, and options.ini must then hold the GBK-encoded line SWMM计算程序= followed by the path.
    Seam::setNextFileName(program);
    item->trigger();
    QVERIFY2(Seam::lastMessage().text.startsWith(QStringLiteral("模型校核将使用SWMM计算程序：")),
             qPrintable(Seam::lastMessage().text));
    QFile ini(optionsPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    const QByteArray line = QStringEncoder("GBK").encode(QStringLiteral("SWMM计算程序=") + program);
    QVERIFY2(bytes.contains(line), bytes.constData());

    // Dropping the window and starting a new one checks that the path is read back from
    // options.ini. The empty queued name cancels the dialog, whose starting path must be the saved
    // program.
    w.reset();
    start();
    Seam::clearRecords();
    Seam::setNextFileName(QString());
    child<QAction>(w, "mni_SwmmEngine")->trigger();
    QCOMPARE(Seam::fileRequests().size(), 1);
    QCOMPARE(Seam::fileRequests().first().dir, program);
}

// Checks the about box's title, texts and stay-on-top flag against the fixture's formula count and
// date. It also checks that the box is recorded once as a dialog, that its link opens the maker's
// about page, and that OK hides it. A second trigger must return the same object from
// ::aboutBox().
void TestMainWindowMenus::aboutBox()
{
    start();
    child<QAction>(w, "Menu_About")->trigger();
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
    QCOMPARE(Seam::openedUrls().last(), MakerServer::aboutLink());
    QTest::mouseClick(box->ButtonOK, Qt::LeftButton);
    QVERIFY(!box->isVisible());
    // The box is kept and reused.
    child<QAction>(w, "Menu_About")->trigger();
    QCOMPARE(::aboutBox(), box);
}

// Each row gives a help button, the picture tag it must show and the window title. Tag 0 means the
// button shows no picture. The two slope buttons share picture 7 under different titles.
void TestMainWindowMenus::helpPictures_data()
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

// A button with a picture must open exactly one hint window titled for that value. The window must
// be the picture's size, with the image filling it, and be centred horizontally over the main
// window within 2 px. A click on the image closes it.
void TestMainWindowMenus::helpPictures()
{
    QFETCH(QString, button);
    QFETCH(int, tag);
    QFETCH(QString, caption);
    start();
    auto *b = w->findChild<QToolButton *>(button);
    QVERIFY(b);
    b->click();
    // For the ditch-width and ditch-roughness buttons no dialog may be recorded, so the test ends
    // here.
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
    // ShowMyHint returns false for tag 11, while picture 10 still loads: 10 is the highest tag
    // with a picture.
    QVERIFY(!ShowMyHint(w.get(), 11, QStringLiteral("x")));
}

QTEST_MAIN(TestMainWindowMenus)
#include "tst_mainwindow_menus.moc"
