// The window "暴雨强度曲线": opened from the main window for a manual and an automatic
// city, its table equals the intensities of the main calculation for the same P and t;
// gaps where a formula admits no value; units, axes, the current P and t, the read-out
// under the mouse; saving the chart (PNG, SVG) and the table (CSV, xlsx) and copying it.
#include "common/ZipArchive.h"
#include "common/Numbers.h"
#include "common/TextFile.h"
#include "shell/gui/StormCalcSources.h"
#include "shell/gui/UnitIdfCurves.h"
#include "shell/gui/UnitStorageTank.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestPaths.h"
#include "tests/gui/MainWindowFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTableWidget>
#include <cmath>

using IdfTable::Unit;

class TestIdfWindow : public QObject, public MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }
    void manualCityEqualsMainCalculation();
    void automaticCityEqualsMainCalculation();
    void windowIsKept();
    void toolWindowsAndPrinterShareTheConnection();
    void gapsInCurvesAndTable();
    void periodsWithoutFormulaAreLeftOut();
    void unitsAndAxes();
    void readOutUnderMouse();
    void savesAndCopies();
    void unusableCatalogue();
    void namesFromTheUserFileArePlainText();

private:
    std::unique_ptr<FixtureCatalogue> m_engineFixture;
    std::unique_ptr<FixtureCatalogue> m_perPeriod; // one formula for each of P = 2, 3, 5
    void compareWithMainCalculation(TFormIdfCurves *form);
    TFormIdfCurves *openOn(const QString &city, double P, double t, const FixtureCatalogue *catalogue = nullptr);
    // A connection of its own opened on the file, with user files that do not exist.
    SessionSource sessionSourceOf(const QString &catalogueFile) const;
    std::unique_ptr<TFormIdfCurves> m_form;
};

void TestIdfWindow::initTestCase()
{
    setUpCatalogues();
    m_engineFixture = FixtureCatalogue::fromFolder(TestPaths::testData(QStringLiteral("engine")));
    m_perPeriod = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"),
         QStringLiteral("id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
                        "1,测试省,每P市,4369,1000,0,,5,0.6,,,P=2年,P=2,,1\n"
                        "2,测试省,每P市,4369,1100,0,,5,0.6,,,P=3年,P=3,,2\n"
                        "3,测试省,每P市,4369,1200,0,,5,0.6,,,P=5年,P=5,,3\n")},
        {QStringLiteral("autocity.csv"), QStringLiteral("autocityid,province,city,calc_type,deleted\n1,测试省,每P市,4,\n")}});
}

// For every P and duration of the table: the main window calculates with that P and t,
// and the window's cell shows the same intensity in all three units.
void TestIdfWindow::compareWithMainCalculation(TFormIdfCurves *form)
{
    const IdfTable::Table &table = form->table();
    QCOMPARE(table.periods, IdfTable::standardPeriods());
    QCOMPARE(table.durations, IdfTable::tableDurations());
    for (qsizetype pi = 0; pi < table.periods.size(); ++pi) {
        for (qsizetype ti = 0; ti < table.durations.size(); ++ti) {
            child<QLineEdit>(w, "EditRepeatYear")->setText(Numbers::formatG(table.periods.at(pi)));
            child<QLineEdit>(w, "EditStormTime")->setText(Numbers::formatG(table.durations.at(ti)));
            w->MyCalcFuncMain();
            const TAllData &a = w->engine().allData();
            const double values[] = {a.A_暴雨强度_LSha, a.A_暴雨强度_MmMin, a.A_暴雨强度_MmH};
            for (int u = 0; u < 3; ++u) {
                const Unit unit = IdfTable::allUnits().at(u);
                QTableWidgetItem *item = form->grid_Table->item(form->tableRowOf(unit, static_cast<int>(ti)),
                                                                form->tableColumnOf(static_cast<int>(pi)));
                QVERIFY(item);
                QCOMPARE(item->text(), Numbers::formatDecimals(IdfTable::decimalsOf(unit), values[u]));
            }
        }
    }
}

void TestIdfWindow::manualCityEqualsMainCalculation()
{
    start();
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    child<QComboBox>(w, "ComboBoxFormulaInCity")->setCurrentIndex(1);
    emit child<QComboBox>(w, "ComboBoxFormulaInCity")->activated(1); // as a choice in the list does
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("3"));
    retype(child<QLineEdit>(w, "EditStormTime"), QStringLiteral("15"));
    const double q = w->engine().allData().A_暴雨强度_LSha;

    TFormIdfCurves *form = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    QVERIFY(form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("暴雨强度曲线 - 北京市-北京"));
    QVERIFY2(form->lbl_Source->text().contains(QStringLiteral("北京分区公式")), qPrintable(form->lbl_Source->text()));
    // The current P and t are marked at the main calculation's value.
    const IdfChartModel model = form->chartModel();
    QVERIFY(model.hasMarker);
    QCOMPARE(model.marker, QPointF(15, q));
    QCOMPARE(model.curves.size(), 9); // P = 3 is one of the curves: no extra one
    QCOMPARE(model.curves.first().points.size(), 180);
    compareWithMainCalculation(form);
    // The curves hold the same values as the table where their durations meet.
    QCOMPARE(form->curves().cells.at(3).at(59).q, form->table().cells.at(3).at(6).q); // P = 5, t = 60
}

void TestIdfWindow::automaticCityEqualsMainCalculation()
{
    start();
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    retype(child<QLineEdit>(w, "EditRepeatYear"), QStringLiteral("7"));
    TFormIdfCurves *form = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    QVERIFY(form->lbl_Source->text().contains(QStringLiteral("按P-t自动选择")));
    compareWithMainCalculation(form);
    // Each P has the formula the automatic choice gives for it.
    const int p10 = static_cast<int>(IdfTable::standardPeriods().indexOf(10));
    QVERIFY(form->grid_Table->item(form->tableRowOf(Unit::LSha, 0), form->tableColumnOf(p10))->toolTip().contains(QStringLiteral("上海公式甲")));
    QVERIFY(form->grid_Table->item(form->tableRowOf(Unit::LSha, 0), form->tableColumnOf(p10 + 1))->toolTip().contains(QStringLiteral("上海公式乙")));
    // P = 7 is no standard period: its own dashed curve is added.
    const IdfChartModel model = form->chartModel();
    QCOMPARE(model.curves.size(), 10);
    QCOMPARE(model.curves.last().label, QStringLiteral("P=7年(当前)"));
    QCOMPARE(model.curves.last().style, Qt::DashLine);
}

void TestIdfWindow::windowIsKept()
{
    start();
    TFormIdfCurves *first = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    TFormIdfCurves *second = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    QCOMPARE(first, second);
    QCOMPARE(second->table().city, QStringLiteral("上海"));
    // The main window's own state is left as it was.
    QCOMPARE(child<QComboBox>(w, "ComboBoxFormulaInCity")->count(), w->engine().formulaEntries().size());
}

SessionSource TestIdfWindow::sessionSourceOf(const QString &catalogueFile) const
{
    auto connection = std::make_shared<CatalogueConnection>();
    connection->open(catalogueFile);
    return {connection, m_programDir->filePath(QStringLiteral("none.txt")), m_programDir->filePath(QStringLiteral("none.ini"))};
}

void TestIdfWindow::toolWindowsAndPrinterShareTheConnection()
{
    // A temporary folder of this test alone, set before the window starts (other tests
    // running at the same time use the system's one): the window's own catalogue and any
    // copy of it would be written there.
    const TestFiles::PrivateTempFolder privateTemp;
    QVERIFY(privateTemp.isValid());
    QCOMPARE(QDir::tempPath(), QDir(privateTemp.path()).canonicalPath());
    start();
    selectCity(QStringLiteral("上海市"), QStringLiteral("上海"));
    const std::shared_ptr<CatalogueConnection> connection = w->engine().connection();
    const int opens = CatalogueConnection::processOpenCount();
    const QStringList temp = QDir::temp().entryList(QDir::Files | QDir::Hidden);
    const QString catalogueDir = QFileInfo(connection->file()).absolutePath();
    const QStringList besideCatalogue = QDir(catalogueDir).entryList(QDir::Files | QDir::Hidden);
    const int entry = w->engine().selectedEntry();

    TFormIdfCurves *idf = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    QCOMPARE(idf->table().city, QStringLiteral("上海"));
    TFormDesignStorm *storm = ShowDesignStorm(w.get(), StormWindowSourceOf(*w));
    QVERIFY(storm->storm());
    ShowStorageTank(w.get(), StormWindowSourceOf(*w));
    const BookDocument::Book book = PrintCommands::BookOfSource(PrintSourceOf(*w), {});
    QVERIFY(!book.text.isEmpty());

    // None of them opened the catalogue again or left a copy of it anywhere.
    QCOMPARE(CatalogueConnection::processOpenCount(), opens);
    QCOMPARE(connection->openCount(), 1);
    QCOMPARE(QDir::temp().entryList(QDir::Files | QDir::Hidden), temp);
    QCOMPARE(QDir(catalogueDir).entryList(QDir::Files | QDir::Hidden), besideCatalogue);
    // And the main window's session kept its choice.
    QCOMPARE(w->engine().selectedEntry(), entry);
    QCOMPARE(w->engine().curCity(), QStringLiteral("上海"));
}

TFormIdfCurves *TestIdfWindow::openOn(const QString &city, double P, double t, const FixtureCatalogue *catalogue)
{
    m_form = std::make_unique<TFormIdfCurves>();
    IdfCurveSource s;
    s.session = sessionSourceOf((catalogue ? catalogue : m_engineFixture.get())->path());
    s.query = {QStringLiteral("测试省"), city, false, -1};
    s.currentP = P;
    s.currentT = t;
    if (!m_form->setSource(s))
        return nullptr;
    m_form->show();
    return m_form.get();
}

void TestIdfWindow::gapsInCurvesAndTable()
{
    // The only formula holds for t ≤ 120.
    TFormIdfCurves *form = openOn(QStringLiteral("六类市"), 2, 150);
    QVERIFY(form);
    const int t150 = static_cast<int>(IdfTable::tableDurations().indexOf(150));
    for (int pi = 0; pi < 9; ++pi) {
        QTableWidgetItem *gap = form->grid_Table->item(form->tableRowOf(Unit::MmMin, t150), form->tableColumnOf(pi));
        QCOMPARE(gap->text(), QStringLiteral("—"));
        QCOMPARE(gap->toolTip(), QStringLiteral("没有对应的公式"));
        QVERIFY(form->grid_Table->item(form->tableRowOf(Unit::MmMin, 0), form->tableColumnOf(pi))->text() != QStringLiteral("—"));
    }
    const IdfChartModel model = form->chartModel();
    QCOMPARE(model.curves.size(), 9);
    const QList<QPointF> &points = model.curves.first().points;
    QVERIFY(std::isfinite(points.at(119).y())); // t = 120
    QVERIFY(std::isnan(points.at(120).y()));    // t = 121
    QVERIFY(!model.hasMarker);                  // t = 150 has no value
    // Drawing a broken curve, on logarithmic axes too, is fine.
    QImage image = idfChartImage(model, QSize(600, 400));
    QVERIFY(!image.isNull());
    form->chk_LogQ->setChecked(true);
    form->chk_LogT->setChecked(true);
    QVERIFY(!idfChartImage(form->chartModel(), QSize(600, 400)).isNull());
}

void TestIdfWindow::periodsWithoutFormulaAreLeftOut()
{
    // One formula per P = 2, 3, 5.
    TFormIdfCurves *form = openOn(QStringLiteral("每P市"), 4, 10, m_perPeriod.get());
    QVERIFY(form);
    QStringList labels;
    for (const IdfCurve &c : form->chartModel().curves)
        labels << c.label;
    QCOMPARE(labels, (QStringList{"P=2年", "P=3年", "P=5年"}));
    QVERIFY(!form->chartModel().hasMarker);
    QCOMPARE(form->grid_Table->item(form->tableRowOf(Unit::LSha, 0), form->tableColumnOf(0))->text(), QStringLiteral("—"));
    // Nothing at all: the window stays usable.
    form = openOn(QStringLiteral("零市"), 2, 10);
    QVERIFY(form);
    QVERIFY(form->chartModel().curves.isEmpty());
    QVERIFY(form->lbl_Source->text().contains(QStringLiteral("没有对应的公式")));
    QVERIFY(!idfChartImage(form->chartModel(), QSize(400, 300)).isNull());
    QVERIFY(!idfChartSvg(form->chartModel(), QSize(400, 300)).isEmpty());
}

void TestIdfWindow::unitsAndAxes()
{
    TFormIdfCurves *form = openOn(QStringLiteral("手动市"), 5, 10);
    QVERIFY(form);
    QCOMPARE(form->chartModel().yTitle, QStringLiteral("暴雨强度 q (L/(s·ha))"));
    form->setUnit(Unit::MmH);
    const IdfChartModel model = form->chartModel();
    QCOMPARE(model.yTitle, QStringLiteral("暴雨强度 i (mm/h)"));
    QCOMPARE(model.curves.at(3).points.at(9).y(), form->curves().cells.at(3).at(9).mmH);
    QCOMPARE(model.marker.y(), form->curves().cells.at(3).at(9).mmH);
    QVERIFY(!model.logX && !model.logY);
    form->chk_LogT->setChecked(true);
    QVERIFY(form->chart->model().logX);
    const IdfAxes axes = idfAxesOf(QRectF(0, 0, 800, 500), form->chart->model());
    QCOMPARE(axes.xTicks().first(), 1.0);
    QCOMPARE(axes.xTicks().last(), 180.0);
    QVERIFY(std::fabs(axes.unmapX(axes.mapX(37)) - 37) < 1e-9);
}

void TestIdfWindow::readOutUnderMouse()
{
    TFormIdfCurves *form = openOn(QStringLiteral("手动市"), 5, 10);
    QVERIFY(form);
    form->resize(900, 640);
    QVERIFY(QTest::qWaitForWindowExposed(form));
    const IdfAxes axes = idfAxesOf(QRectF(form->chart->rect()), form->chart->model());
    const QPoint at(qRound(axes.mapX(60)), qRound(axes.plot.center().y()));
    QCOMPARE(form->chart->durationAt(at), 60.0);
    QVERIFY(std::isnan(form->chart->durationAt(QPoint(1, 1))));
    const QString expected = form->readOutText(60);
    QVERIFY(expected.startsWith(QStringLiteral("t=60分钟（L/(s·ha)）：P=1年 ")));
    QVERIFY(expected.contains(QStringLiteral("P=5年 ") + IdfTable::cellText(form->curves().cells.at(3).at(59), Unit::LSha)));
    QTest::mouseMove(form->chart, at);
    QTRY_COMPARE(form->lbl_ReadOut->text(), expected);
    QCOMPARE(form->chart->model().hoverX, 60.0);
}

void TestIdfWindow::savesAndCopies()
{
    TFormIdfCurves *form = openOn(QStringLiteral("六类市"), 5, 10);
    QVERIFY(form);
    const QString dir = m_dataDir->path();

    Seam::setNextFileName(dir + QStringLiteral("/曲线"));
    form->btn_SaveChartClick();
    const QImage png(dir + QStringLiteral("/曲线.png"));
    QCOMPARE(png.size(), QSize(1200, 800));
    Seam::setNextFileName(dir + QStringLiteral("/曲线.svg"));
    form->btn_SaveChartClick();
    QFile svg(dir + QStringLiteral("/曲线.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QString svgText = QString::fromUtf8(svg.readAll());
    QVERIFY(svgText.contains(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200\" height=\"800\"")));
    QVERIFY(svgText.contains(QStringLiteral(">P=100年</text>")));
    QVERIFY(svgText.contains(QStringLiteral("<polyline")));

    Seam::setNextFileName(dir + QStringLiteral("/表.csv"));
    form->btn_SaveTableClick();
    QFile csv(dir + QStringLiteral("/表.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), IdfTable::csvBytes(form->table()));
    Seam::setNextFileName(dir + QStringLiteral("/表.xlsx"));
    form->btn_SaveTableClick();
    QFile xlsx(dir + QStringLiteral("/表.xlsx"));
    QVERIFY(xlsx.open(QIODevice::ReadOnly));
    QCOMPARE(ZipArchive::unpack(xlsx.readAll()).size(), 5);

    // A cancelled dialog saves nothing; an unwritable place is reported.
    Seam::clearRecords();
    form->btn_SaveTableClick();
    QVERIFY(Seam::messages().isEmpty());
    Seam::setNextFileName(dir + QStringLiteral("/无此目录/表.csv"));
    form->btn_SaveTableClick();
    QCOMPARE(Seam::lastMessage().title, QStringLiteral("错误"));
    QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")));

    form->btn_CopyTableClick();
    QCOMPARE(QGuiApplication::clipboard()->text(), IdfTable::toTsv(form->table()));

    // STORM_KEEP_DIR names a folder that receives the pictures, to look at.
    const QString keep = qEnvironmentVariable("STORM_KEEP_DIR");
    if (!keep.isEmpty()) {
        form->chk_LogT->setChecked(true);
        form->saveChart(keep + QStringLiteral("/曲线-对数.png"));
        QFile::copy(dir + QStringLiteral("/曲线.png"), keep + QStringLiteral("/曲线.png"));
        QFile::copy(dir + QStringLiteral("/曲线.svg"), keep + QStringLiteral("/曲线.svg"));
        form->grab().save(keep + QStringLiteral("/窗口.png"));
    }
}

void TestIdfWindow::unusableCatalogue()
{
    TFormIdfCurves form;
    IdfCurveSource s;
    s.session = sessionSourceOf(m_programDir->filePath(QStringLiteral("missing.db")));
    s.query = {QStringLiteral("测试省"), QStringLiteral("手动市"), false, -1};
    QVERIFY(!form.setSource(s));
    QCOMPARE(Seam::lastMessage().icon, Seam::Icon::Error);
    QVERIFY(Seam::lastMessage().text.startsWith(QStringLiteral("出错：")));
    QCOMPARE(form.grid_Table->rowCount(), 0);
    // A city the catalogue does not hold.
    s.session = sessionSourceOf(m_engineFixture->path());
    s.query.city = QStringLiteral("无此市");
    QVERIFY(!form.setSource(s));
    QVERIFY(Seam::lastMessage().text.contains(QStringLiteral("无此市")));
}

void TestIdfWindow::namesFromTheUserFileArePlainText()
{
    // A city name in the user formulas file that looks like markup is shown as it stands.
    TextFile::writeNew(m_programDir->filePath(QStringLiteral("自定义暴雨强度公式.txt")),
                       {QStringLiteral("50001|江苏|<b>样例</b><img src=\"x.png\">|4369|2000|0.5||10|0.7")});
    start();
    selectCity(QStringLiteral("江苏"), QStringLiteral("<b>样例</b><img src=\"x.png\">"));
    TFormIdfCurves *form = ShowIdfCurves(w.get(), IdfCurveSourceOf(*w));
    QVERIFY(form->lbl_Source->text().startsWith(QStringLiteral("江苏-<b>样例</b><img src=\"x.png\">")));
    QCOMPARE(form->lbl_Source->textFormat(), Qt::PlainText);
}

QTEST_MAIN(TestIdfWindow)
#include "tst_idf_window.moc"
