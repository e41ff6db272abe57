// The design-storm and detention-tank windows of the Tools menu: opened from the menu on the
// main window's choice, the chart drawn from the storm, the three exports through the dialog
// seam, and refused inputs.
#include "calc/DesignStorm.h"
#include "common/Numbers.h"
#include "common/TextFile.h"
#include "shell/gui/UnitDesignStorm.h"
#include "shell/gui/UnitIdfCurves.h"
#include "shell/gui/UnitStorageTank.h"
#include "tests/gui/MainWindowFixture.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <cmath>

class TestDesignStormWindow : public QObject, public MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }
    void opensFromMenuAndDraws();
    void exportsThroughTheDialog();
    void refusedInputsEmptyTheWindow();
    void storageTankWindow();
    void chartIsReadable();
    void statusAndRangeInTheWindow();
    void pollutionControlOpensWithoutError();
    void escapeClosesTheWindows();

private:
    TFormDesignStorm *openStorm();
};

// 北京 (manual city) with its first formula q = 2001(1 + 0.811 lg P)/(t + 8)^0.711, P = 3 and
// F = 25000 m² in the main window.
TFormDesignStorm *TestDesignStormWindow::openStorm()
{
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("3"));
    retype(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("25000"));
    QAction *item = w->findChild<QAction *>(QStringLiteral("menu_DesignStorm"));
    if (!item)
        return nullptr;
    item->trigger();
    return w->findChild<TFormDesignStorm *>(QStringLiteral("FormDesignStorm"));
}

void TestDesignStormWindow::opensFromMenuAndDraws()
{
    TFormDesignStorm *form = openStorm();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->EditRepeatYear->text(), QStringLiteral("3"));
    QCOMPARE(form->EditArea->text(), QStringLiteral("2.5"));
    QVERIFY(form->lbl_Source->text().contains(QStringLiteral("北京总公式")));
    const DesignStorm::Storm *storm = form->storm();
    QVERIFY(storm);
    // Hand value (python3): H(120) = 0.006·2001(1 + 0.811 lg 3)/128^0.711·120.
    QVERIFY(std::fabs(storm->totalMm - 63.44722639578176) < 1e-9);
    QCOMPARE(storm->blockCount, 24);
    QCOMPARE(form->grid_Storm->rowCount(), 24);
    QCOMPARE(form->grid_Storm->item(9, 3)->text(), Numbers::formatDecimals(3, storm->blocks.at(9).depthMm));
    QVERIFY(form->lbl_Warning->text().isEmpty());

    // The chart: a bar of intensity per block and the cumulative curve ending at H(T).
    QChart *chart = form->chart();
    QCOMPARE(chart->series().size(), 2);
    auto *bars = qobject_cast<QBarSeries *>(chart->series().at(0));
    auto *line = qobject_cast<QLineSeries *>(chart->series().at(1));
    QVERIFY(bars && line);
    QCOMPARE(bars->barSets().size(), 1);
    const QBarSet *set = bars->barSets().first();
    QCOMPARE(set->count(), 24);
    for (int k = 0; k < 24; ++k)
        QCOMPARE(set->at(k), storm->blocks.at(k).intensityMmH);
    // The cumulative curve starts at 0 and has a point at every block's end, in minutes.
    QCOMPARE(line->count(), 25);
    QCOMPARE(line->at(0), QPointF(0, 0));
    QCOMPARE(line->at(24).x(), 120.0);
    QVERIFY(std::fabs(line->at(24).y() - 63.44722639578176) < 1e-9);
    QVERIFY(!form->chartView->grab().isNull());

    // The window is kept and follows the main window's choice when opened again.
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    w->findChild<QAction *>(QStringLiteral("menu_DesignStorm"))->trigger();
    QCOMPARE(w->findChildren<TFormDesignStorm *>().size(), 1);
    QCOMPARE(form->EditRepeatYear->text(), QStringLiteral("5"));
    QVERIFY(form->storm()->totalMm > 63.45);
}

void TestDesignStormWindow::exportsThroughTheDialog()
{
    TFormDesignStorm *form = openStorm();
    QVERIFY(form && form->storm());
    const QString csv = m_dataDir->filePath(QStringLiteral("storm.csv"));
    const QString inp = m_dataDir->filePath(QStringLiteral("storm"));
    const QString dat = m_dataDir->filePath(QStringLiteral("storm.dat"));
    Seam::setNextFileName(csv);
    form->btn_ExportCsv->click();
    Seam::setNextFileName(inp);
    form->btn_ExportSwmm->click();
    Seam::setNextFileName(dat);
    form->btn_ExportDat->click();
    QVERIFY(Seam::messages().isEmpty());

    const QStringList csvLines = TextFile::read(csv).lines;
    QCOMPARE(csvLines.size(), 25);
    QCOMPARE(csvLines.first(), QStringLiteral("start_min,end_min,depth_mm,intensity_mm_h,intensity_l_s_ha,cumulative_mm"));
    // The SWMM file got its extension, the area of the main window and the series.
    const QStringList inpLines = TextFile::read(inp + QStringLiteral(".inp")).lines;
    QVERIFY(inpLines.contains(QStringLiteral("S1 RG1 O1 2.5 100 158.11 0.5 0")));
    QVERIFY(inpLines.contains(QStringLiteral("RG1 INTENSITY 0:05 1.0 TIMESERIES TS1")));
    QCOMPARE(inpLines.last(), QStringLiteral("TS1 2:00 0"));
    const QStringList datLines = TextFile::read(dat).lines;
    QCOMPARE(datLines.size(), 24);
    QVERIFY(datLines.first().startsWith(QStringLiteral("STA01 2024 1 1 0 0 ")));
    const QList<Seam::FileRequest> requests = Seam::fileRequests();
    QCOMPARE(requests.size(), 3);
    QVERIFY(requests.at(1).filter.contains(QStringLiteral("*.inp")));

    // A folder that does not exist: the error box, and no file.
    const QString bad = m_dataDir->filePath(QStringLiteral("missing/storm.csv"));
    Seam::setNextFileName(bad);
    form->btn_ExportCsv->click();
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")));
    QVERIFY(!QFile::exists(bad));

    // A step of 30 s: the data file is refused before any file is asked for.
    Seam::clearRecords();
    form->EditDuration->setText(QStringLiteral("10"));
    form->EditStep->setText(QStringLiteral("0.5"));
    QVERIFY(form->storm());
    form->btn_ExportDat->click();
    QVERIFY(Seam::fileRequests().isEmpty());
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("出错：SWMM雨量数据文件以分钟记时，时间步长须为整分钟"));
}

void TestDesignStormWindow::refusedInputsEmptyTheWindow()
{
    TFormDesignStorm *form = openStorm();
    QVERIFY(form && form->storm());
    const struct {
        QLineEdit *edit;
        QString text;
        QString label;
    } cases[] = {{form->EditStep, QStringLiteral("7"), QStringLiteral("时间步长Δt(分钟)")},
                 {form->EditStep, QStringLiteral("0"), QStringLiteral("时间步长Δt(分钟)")},
                 {form->EditStep, QStringLiteral("0.001"), QStringLiteral("时间步长Δt(分钟)")},
                 {form->EditDuration, QStringLiteral("0"), QStringLiteral("降雨总历时T(分钟)")},
                 {form->EditPeak, QStringLiteral("0.95"), QStringLiteral("雨峰位置系数r")},
                 {form->EditRepeatYear, QStringLiteral("-1"), QStringLiteral("重现期P")}};
    for (const auto &c : cases) {
        const QString good = c.edit->text();
        c.edit->setText(c.text);
        QVERIFY2(!form->storm(), qPrintable(c.text));
        QCOMPARE(Seam::lastBalloon().widgetName, c.edit->objectName());
        QCOMPARE(Seam::lastBalloon().text, fixture::balloonText(c.label));
        QCOMPARE(form->grid_Storm->rowCount(), 0);
        QVERIFY(form->chart()->series().isEmpty());
        QVERIFY(!form->btn_ExportCsv->isEnabled());
        QVERIFY(!form->btn_ExportSwmm->isEnabled());
        QVERIFY(!form->btn_ExportDat->isEnabled());
        c.edit->setText(good);
        QVERIFY(form->storm());
        QVERIFY(form->btn_ExportSwmm->isEnabled());
    }

    // 平凉 refuses P = 4 by its own rule: the balloon carries the city's message.
    selectCity(QStringLiteral("甘肃"), QStringLiteral("平凉"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("4"));
    w->findChild<QAction *>(QStringLiteral("menu_DesignStorm"))->trigger();
    QVERIFY(!form->storm());
    QCOMPARE(Seam::lastBalloon().widgetName, QStringLiteral("EditRepeatYear"));
    QCOMPARE(Seam::lastBalloon().text, QStringLiteral("出错：甘肃-平凉的重现期不能为1年或4年"));
}

void TestDesignStormWindow::storageTankWindow()
{
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("3"));
    retype(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("20000"));
    w->findChild<QAction *>(QStringLiteral("menu_StorageTank"))->trigger();
    auto *form = w->findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"));
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->EditArea->text(), QStringLiteral("2"));
    // Peak shaving of the 北京 storm P = 3, T = 120, Δt = 5, r = 0.4, F = 2 ha, ψ = 0.9 and
    // Q′ = 100 L/s, by hand (python3): V = 536.3005043828817 m³.
    form->EditPsi->setText(QStringLiteral("0.9"));
    form->EditOutflow->setText(QStringLiteral("100"));
    QVERIFY(form->volume().has_value());
    QVERIFY(std::fabs(*form->volume() - 536.3005043828817) < 1e-6);
    QVERIFY(form->Memo_Result->toPlainText().endsWith(QStringLiteral("V=536.3 m3\n")));
    // Pollution control with emptying: V = 10·10·2·0.9·1.2 = 216 m³, t0 = 216/(3600·0.02·0.5) = 6 h.
    form->rb_Pollution->setChecked(true);
    form->EditOutflow->setText(QStringLiteral("20"));
    form->EditEfficiency->setText(QStringLiteral("0.5"));
    QCOMPARE(*form->volume(), 216.0);
    QVERIFY(form->Memo_Result->toPlainText().contains(QStringLiteral("=6(h)")));
    // β outside 1.1 to 1.5: the balloon, and no book.
    form->EditBeta->setText(QStringLiteral("1.8"));
    QVERIFY(!form->volume());
    QVERIFY(form->Memo_Result->toPlainText().isEmpty());
    QCOMPARE(Seam::lastBalloon().widgetName, QStringLiteral("EditBeta"));
    QCOMPARE(Seam::lastBalloon().text, fixture::balloonText(QStringLiteral("安全系数β")));
    form->EditBeta->setText(QStringLiteral("1.2"));
    form->EditEfficiency->setText(QStringLiteral("0.1"));
    QCOMPARE(Seam::lastBalloon().text, fixture::balloonText(QStringLiteral("放空效率η")));
    QVERIFY(!form->volume());
}

// The chart takes most of the window's height, its axes step in round numbers, the time
// axis is in minutes with a label every few blocks, and its titles are written in full.
void TestDesignStormWindow::chartIsReadable()
{
    TFormDesignStorm *form = openStorm();
    QVERIFY(form && form->storm());
    form->resize(960, 680);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QApplication::processEvents();
    // The plot area is most of the chart view, and the chart view most of the window below
    // the inputs (it was about 60 pixels high at any window size).
    const int small = form->chartView->height();
    QVERIFY2(small >= 320, qPrintable(QString::number(small)));
    QVERIFY2(form->chart()->plotArea().height() > 0.5 * small, qPrintable(QString::number(form->chart()->plotArea().height())));
    form->resize(960, 1000);
    QApplication::processEvents();
    QVERIFY2(form->chartView->height() >= small + 200, qPrintable(QString::number(form->chartView->height())));
    QVERIFY(form->chartView->height() > 2 * form->grid_Storm->height());

    // P = 3, T = 120, Δt = 5: H = 63.447 mm, the largest block 156.52 mm/h (python3 from the
    // formula of 北京, see opensFromMenuAndDraws): at most five steps of 1, 2, 2.5 or 5 × 10^k.
    auto axis = [form](const char *name) { return form->chart()->findChild<QValueAxis *>(QLatin1String(name)); };
    QValueAxis *time = axis("axisTime");
    QValueAxis *intensity = axis("axisIntensity");
    QValueAxis *depth = axis("axisDepth");
    QVERIFY(time && intensity && depth);
    QCOMPARE(time->titleText(), QStringLiteral("时间(min)"));
    QCOMPARE(intensity->titleText(), QStringLiteral("雨强(mm/h)"));
    QCOMPARE(depth->titleText(), QStringLiteral("累计雨量(mm)"));
    QCOMPARE(time->min(), 0.0);
    QCOMPARE(time->max(), 120.0);
    QCOMPARE(time->tickType(), QValueAxis::TicksDynamic);
    QCOMPARE(time->tickInterval(), 10.0); // 12 labels over 120 minutes, every 2 blocks
    QCOMPARE(depth->max(), 80.0);         // 63.447 in steps of 20 (it was 66.6, labelled 80.2 / 40.1)
    QCOMPARE(depth->tickInterval(), 20.0);
    QCOMPARE(intensity->tickInterval(), 50.0);
    QCOMPARE(intensity->max(), 200.0);
    // The category axis of the bars is not drawn: no elided block labels.
    auto *blocks = form->chart()->findChild<QBarCategoryAxis *>(QStringLiteral("axisBlocks"));
    QVERIFY(blocks);
    QVERIFY(!blocks->isVisible());

    // A day in steps of a minute: labels every two hours.
    form->EditDuration->setText(QStringLiteral("1440"));
    form->EditStep->setText(QStringLiteral("1"));
    QVERIFY(form->storm());
    QCOMPARE(axis("axisTime")->tickInterval(), 120.0);
}

// A formula that is not verified carries its status in the window, and a storm longer than
// the formula is known for says so (the parameters of 杭州's formula, a single secondary
// source with no stated durations).
void TestDesignStormWindow::statusAndRangeInTheWindow()
{
    const FixtureCatalogue catalogue(QHash<QString, QString>{
        {QStringLiteral("storm.csv"),
         QStringLiteral("id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior,status\n"
                        "1,浙江,杭州,4642,57.694,,53.476,31.546,1.008,杭州市区,转引来源,总公式,,,1,secondary\n")},
        {QStringLiteral("pipe.csv"), QString::fromUtf8(fixture::pipeCsv)},
        {QStringLiteral("table_g.csv"), QString::fromUtf8(fixture::tableGCsv)}});
    start(catalogue.path());
    selectCity(QStringLiteral("浙江"), QStringLiteral("杭州"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("5"));
    w->findChild<QAction *>(QStringLiteral("menu_DesignStorm"))->trigger();
    auto *form = w->findChild<TFormDesignStorm *>(QStringLiteral("FormDesignStorm"));
    QVERIFY(form && form->storm());
    QVERIFY2(form->lbl_Warning->text().startsWith(
                 QStringLiteral("数据状态：单一转引资料，未经核对原文，设计前请核对当地最新发布文本")),
             qPrintable(form->lbl_Warning->text()));
    QVERIFY(!form->lbl_Warning->text().contains(QStringLiteral("超出公式适用范围")));
    form->EditDuration->setText(QStringLiteral("1440"));
    QVERIFY(form->storm());
    QVERIFY2(form->lbl_Warning->text().contains(QStringLiteral("超出公式适用范围：降雨总历时T=1440分钟")),
             qPrintable(form->lbl_Warning->text()));

    // The storage window's book carries the status as well.
    w->findChild<QAction *>(QStringLiteral("menu_StorageTank"))->trigger();
    auto *tank = w->findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"));
    QVERIFY(tank && tank->volume());
    QVERIFY2(tank->Memo_Result->toPlainText().contains(QStringLiteral("数据状态：单一转引资料，未经核对原文")),
             qPrintable(tank->Memo_Result->toPlainText()));
}

// 径流污染控制 opens with Q′ filled and η empty: V is computed, the emptying time waits for
// both (it opened with the balloon "出错：[放空效率η]数值有误").
void TestDesignStormWindow::pollutionControlOpensWithoutError()
{
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    retype(child<QLineEdit>(w, "EditFlowArea"), QStringLiteral("20000"));
    w->findChild<QAction *>(QStringLiteral("menu_StorageTank"))->trigger();
    auto *form = w->findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"));
    QVERIFY(form);
    Seam::clearRecords();
    form->rb_Pollution->setChecked(true);
    QVERIFY(!form->EditOutflow->text().isEmpty());
    QVERIFY(form->EditEfficiency->text().isEmpty());
    QVERIFY(Seam::balloons().isEmpty());
    // V = 10·D·F·ψ·β = 10·10·2·0.9·1.2 = 216 m³ with the window's D = 10, β = 1.2, ψ = 0.9.
    QVERIFY(form->volume().has_value());
    QCOMPARE(*form->volume(), 216.0);
    const QString book = form->Memo_Result->toPlainText();
    QVERIFY2(book.endsWith(QStringLiteral("V=216 m3\n")), qPrintable(book));
    QVERIFY(!book.contains(QStringLiteral("放空时间")));
    // η given: the emptying time, t0 = 216/(3600·0.1·0.5) = 1.2 h with Q′ = 100 L/s.
    form->EditEfficiency->setText(QStringLiteral("0.5"));
    QVERIFY(form->Memo_Result->toPlainText().contains(QStringLiteral("=1.2(h)")));
}

void TestDesignStormWindow::escapeClosesTheWindows()
{
    TFormDesignStorm *storm = openStorm();
    QVERIFY(storm && storm->isVisible());
    QTest::keyClick(storm->EditDuration, Qt::Key_Escape);
    QVERIFY(!storm->isVisible());

    w->findChild<QAction *>(QStringLiteral("menu_StorageTank"))->trigger();
    auto *tank = w->findChild<TFormStorageTank *>(QStringLiteral("FormStorageTank"));
    QVERIFY(tank && tank->isVisible());
    QTest::keyClick(tank->EditArea, Qt::Key_Escape);
    QVERIFY(!tank->isVisible());

    QAction *idf = w->findChild<QAction *>(QStringLiteral("menu_IdfCurves"));
    QVERIFY(idf);
    idf->trigger();
    auto *curves = w->findChild<TFormIdfCurves *>();
    QVERIFY(curves && curves->isVisible());
    QTest::keyClick(curves, Qt::Key_Escape);
    QVERIFY(!curves->isVisible());
}

QTEST_MAIN(TestDesignStormWindow)
#include "tst_design_storm_window.moc"
