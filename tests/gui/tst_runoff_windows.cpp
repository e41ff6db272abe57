// The windows of source control: the capture-rate window over a daily rainfall record and
// the composite runoff coefficient window, opened from the Tools menu of the main window.
// Hand values as in tst_runoff_capture (ten days: 75 % gives H = 22.375 mm, H = 25 mm gives
// 111/141 = 78.72 %) and tst_runoff_coefficients (ψc 0.5, ψm 0.595).
#include "tests/gui/MainWindowFixture.h"

#include "shell/gui/UnitRunoffCapture.h"
#include "shell/gui/UnitRunoffCoefficients.h"
#include "shell/gui/UnitStorageTank.h"
#include "detail/gui/DetailPanel.h"
#include "detail/gui/UnitAddModifyData.h"

#include <QRadioButton>

#include <QChartView>
#include <QLineSeries>
#include <QTableWidget>

// The fixture supplies the main window w and the helpers start, child, retype, chooseMode,
// selectCity and the data folders used below.
class TestRunoffWindows : public QObject, public MainWindowFixture {
    Q_OBJECT
private slots:
    // The catalogues are set up once for all tests, the folders before each test and torn down
    // after it.
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }
    void captureWindowReadsARecord();
    void captureWindowRefusesABadRecord();
    void coefficientWindowWeighsAndCarriesPsi();
    void coefficientWindowSavesTheUsersTable();
    void storageWindowByTheStandardsFormulas_data();
    void storageWindowByTheStandardsFormulas();

private:
    QString writeTenDays();
};

QString TestRunoffWindows::writeTenDays()
{
    // Ten days in one year only, which is why lbl_Warnings reports a single year of data; the
    // header row is skipped by the reader.
    const QString path = m_dataDir->filePath(QStringLiteral("雨量.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write");
    // Daily depths 1 to 50 mm, 144 mm in all, in increasing order.
    f.write(gbk(QStringLiteral("日期,日雨量\r\n2001-06-01,1\r\n2001-06-02,2\r\n2001-06-03,3\r\n2001-06-04,5\r\n"
                               "2001-06-05,8\r\n2001-06-06,10\r\n2001-06-07,15\r\n2001-06-08,20\r\n"
                               "2001-06-09,30\r\n2001-06-10,50\r\n")));
    return path;
}

void TestRunoffWindows::captureWindowReadsARecord()
{
    start();
    // The menu action is found by object name and triggered, as a user would.
    QAction *item = w->findChild<QAction *>(QStringLiteral("menu_RunoffCapture"));
    QVERIFY(item);
    item->trigger();
    auto *form = w->findChild<TFormRunoffCapture *>(QStringLiteral("FormRunoffCapture"));
    QVERIFY(form && form->isVisible());

    // The queued name answers the open dialog behind btn_OpenRain.
    Seam::setNextFileName(writeTenDays());
    child<QPushButton>(form, "btn_OpenRain")->click();
    QVERIFY(form->curve());
    auto *grid = child<QTableWidget>(form, "grid_Capture");
    QCOMPARE(grid->item(2, 0)->text(), QStringLiteral("75"));
    // Row 2 is the 75 % rate; its H of 22.375 mm is shown with two decimals as 22.38.
    QCOMPARE(grid->item(2, 1)->text(), QStringLiteral("22.38"));
    QCOMPARE(grid->item(5, 1)->text(), QStringLiteral("35.90"));
    QCOMPARE(child<QLabel>(form, "lbl_DepthOfRate")->text(), QStringLiteral("H=22.38 mm"));
    retype(child<QLineEdit>(form, "EditDepth"), QStringLiteral("25"));
    QCOMPARE(child<QLabel>(form, "lbl_RateOfDepth")->text(), QStringLiteral("rate=78.72 %"));
    // 100 is refused because the rate must be strictly below 100; the message replaces the depth
    // shown in lbl_DepthOfRate.
    retype(child<QLineEdit>(form, "EditRate"), QStringLiteral("100"));
    QCOMPARE(child<QLabel>(form, "lbl_DepthOfRate")->text(),
             QStringLiteral("出错：[年径流总量控制率(%)]应大于0且小于100"));
    QVERIFY(child<QLabel>(form, "lbl_Warnings")->text().contains(QStringLiteral("资料只有1年")));
    // The curve: rates 50 … 95 % against H, the last point at the H of 95 %.
    auto *view = child<QChartView>(form, "chart_Capture");
    QCOMPARE(view->chart()->series().size(), 1);
    auto *line = qobject_cast<QLineSeries *>(view->chart()->series().first());
    QVERIFY(line);
    // Rates 50 to 95 in steps of one give 46 points, so point 25 is 75 %; its x keeps the
    // unrounded 22.375 that the grid shows rounded.
    QCOMPARE(line->count(), 46);
    QCOMPARE(line->at(25).y(), 75.0);
    QVERIFY(qAbs(line->at(25).x() - 22.375) < 1e-12);

    // Escape hides the window instead of leaving it open.
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
}

void TestRunoffWindows::captureWindowRefusesABadRecord()
{
    start();
    TFormRunoffCapture *form = ShowRunoffCapture(w.get());
    // A good record is loaded first, so the refusal below must clear a curve and a grid that were
    // already filled.
    QVERIFY(form->loadFile(writeTenDays()));
    const QString bad = m_dataDir->filePath(QStringLiteral("bad.csv"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // No header row here, so the non-numeric value sits on the file's second line, which the
    // message names.
    f.write("2001-01-01,3\n2001-01-02,--\n");
    f.close();
    // Cleared so lastMessage can only come from the failed load.
    Seam::clearRecords();
    QVERIFY(!form->loadFile(bad));
    QVERIFY(!form->curve());
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QVERIFY2(Seam::lastMessage().text.contains(QStringLiteral("第2行的日雨量不是数值")), qPrintable(Seam::lastMessage().text));
    // The grid is emptied, not left with the previous record's depths.
    QVERIFY(child<QTableWidget>(form, "grid_Capture")->item(2, 1)->text().isEmpty());
}

void TestRunoffWindows::coefficientWindowWeighsAndCarriesPsi()
{
    start();
    QAction *item = w->findChild<QAction *>(QStringLiteral("menu_RunoffCoefficients"));
    QVERIFY(item);
    item->trigger();
    auto *form = w->findChild<TFormRunoffCoefficients *>(QStringLiteral("FormRunoffCoefficients"));
    QVERIFY(form && form->isVisible());
    QVERIFY(child<QLabel>(form, "lbl_Source")->text().contains(QStringLiteral("数据状态：二手资料")));
    auto *grid = child<QTableWidget>(form, "grid_Surfaces");
    // Rows are found by surface name rather than position, so a reordered table does not break the
    // test; -1 means the name is absent.
    auto rowOf = [grid](const QString &name) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text() == name)
                return r;
        return -1;
    };
    // Column 3 is the area: 2000, 3000 and 5000 make 10000 in all, weights 0.2, 0.3 and 0.5 in the
    // averages.
    grid->item(rowOf(QStringLiteral("硬屋面、没铺石子的平屋面、沥青屋面")), 3)->setText(QStringLiteral("2000"));
    grid->item(rowOf(QStringLiteral("混凝土和沥青路面")), 3)->setText(QStringLiteral("3000"));
    grid->item(rowOf(QStringLiteral("绿地")), 3)->setText(QStringLiteral("5000"));
    QCOMPARE(child<QLabel>(form, "lbl_Result")->text(), QStringLiteral("雨量径流系数ψc=0.5，流量径流系数ψm=0.595"));
    QVERIFY(child<QPlainTextEdit>(form, "Memo_Result")->toPlainText().contains(QStringLiteral("ψc在0.8~0.9之间取中值")));

    // A choice outside the range is said and nothing can be carried.
    grid->item(rowOf(QStringLiteral("混凝土和沥青路面")), 4)->setText(QStringLiteral("0.95"));
    QCOMPARE(child<QLabel>(form, "lbl_Result")->text(),
             QStringLiteral("出错：[混凝土和沥青路面的雨量径流系数]应在0.8~0.9之间"));
    QVERIFY(!child<QPushButton>(form, "btn_UsePsi")->isEnabled());
    // Clearing the choice goes back to the middle value, which gives the 0.595 carried below.
    grid->item(rowOf(QStringLiteral("混凝土和沥青路面")), 4)->setText(QString());

    child<QPushButton>(form, "btn_UsePsi")->click();
    QCOMPARE(child<QLineEdit>(w, "EditRunoffCoefficient")->text(), QStringLiteral("0.595"));

    // With a segment dialog open (the detailed mode), the segment's ψ takes it instead.
    chooseMode(4);
    child<QLineEdit>(w, "EditRunoffCoefficient")->setText(QStringLiteral("0.9"));
    auto *panel = w->findChild<DetailPanel *>();
    QVERIFY(panel);
    panel->AddDetailRow();
    auto *dialog = w->findChild<TFormAddDetailData *>();
    QVERIFY(dialog && dialog->isVisible());
    child<QPushButton>(form, "btn_UsePsi")->click();
    QCOMPARE(dialog->edt_JingLiuXiShu->text(), QStringLiteral("0.595"));
    QCOMPARE(child<QLineEdit>(w, "EditRunoffCoefficient")->text(), QStringLiteral("0.9"));
    dialog->close();
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(!form->isVisible());
}

void TestRunoffWindows::coefficientWindowSavesTheUsersTable()
{
    start();
    TFormRunoffCoefficients *form = ShowRunoffCoefficients(w.get());
    const QString file = m_programDir->filePath(QStringLiteral("table.csv"));
    // The table file does not have to exist yet; saving creates it and the source label then names
    // the user's table.
    form->loadTable(file);
    auto *grid = child<QTableWidget>(form, "grid_Surfaces");
    grid->item(0, 1)->setText(QStringLiteral("0.9"));
    child<QPushButton>(form, "btn_SaveTable")->click();
    QVERIFY(QFile::exists(file));
    QVERIFY(child<QLabel>(form, "lbl_Source")->text().contains(QStringLiteral("用户修改的表")));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("0.9"));
    // A value that is no coefficient is refused, and the file stays as it was.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // 2 is no coefficient, so the whole save is refused, the message names the first data row, and
    // the file is not rewritten.
    grid->item(0, 2)->setText(QStringLiteral("2"));
    child<QPushButton>(form, "btn_SaveTable")->click();
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QVERIFY(Seam::lastMessage().text.contains(QStringLiteral("第1行的下垫面或径流系数有误")));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

// The storage window's kinds by the standard's formulas. 北京's first formula of the fixture,
// q = 2001(1 + 0.811 lg P)/(t + 8)^0.711, P = 3, t = 30 min, F = 2.5 ha (25000 m² in the main
// window), ψ = 0.9, Q′ = 100 L/s (python): q = 208.96825, Qmax = 470.17855 L/s,
// α = 0.2126852, V = 546.3957 m³. Combined: 3600·1·(4 − 2)·0.05·1.2 = 432 m³; source
// control: 10·25·0.9·2.5 = 562.5 m³.
void TestRunoffWindows::storageWindowByTheStandardsFormulas_data()
{
    // kind is the object name of a radio button, lastLine the memo's last non-empty line and part
    // a piece of its working.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("part");
    QTest::newRow("standard") << "rb_Standard" << "V=546.4 m3" << "出流比 α = Q′/Qmax = 0.2127";
    QTest::newRow("combined") << "rb_Combined" << "V=432 m3" << "V = 3600*ti*(n-n0)*Qdr*β";
    QTest::newRow("source") << "rb_SourceControl" << "V=562.5 m3" << "V = 10*H*ψ*F";
}

void TestRunoffWindows::storageWindowByTheStandardsFormulas()
{
    QFETCH(QString, kind);
    QFETCH(QString, lastLine);
    QFETCH(QString, part);
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("3"));
    // 25000 m² is the 2.5 ha of the hand values.
    retype(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("25000"));
    w->findChild<QAction *>(QStringLiteral("menu_StorageTank"))->trigger();
    auto *form = w->findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"));
    QVERIFY(form);
    // toLatin1 because child takes the object name as a char pointer.
    child<QRadioButton>(form, kind.toLatin1().constData())->click();
    const QString book = child<QPlainTextEdit>(form, "Memo_Result")->toPlainText();
    QVERIFY2(book.contains(part), qPrintable(book));
    // Empty parts are skipped so that a trailing newline does not leave an empty last line.
    QCOMPARE(book.split(QLatin1Char('\n'), Qt::SkipEmptyParts).last(), lastLine);
    if (kind == QLatin1String("rb_Standard")) {
        // The mass balance on the design storm stands beside it, with the reason they differ.
        QVERIFY(book.contains(QStringLiteral("两种方法的比较")));
        // Only the standard kind shows the storm time and hides the capture field.
        QVERIFY(child<QLineEdit>(form, "EditStormTime")->isVisible());
        QVERIFY(!child<QLineEdit>(form, "EditCapture")->isVisible());
        // x is refused with a balloon whose text the fixture builds from the field's label.
        retype(child<QLineEdit>(form, "EditStormTime"), QStringLiteral("x"));
        QCOMPARE(Seam::lastBalloon().text, fixture::balloonText(QStringLiteral("降雨历时t(分钟)")));
    }
    if (kind == QLatin1String("rb_Combined"))
        QVERIFY(child<QLineEdit>(form, "EditDryFlow")->isVisible() && !child<QLineEdit>(form, "EditArea")->isVisible());
}

QTEST_MAIN(TestRunoffWindows)
#include "tst_runoff_windows.moc"
