// A place that names a city the catalogue now gives only per zone (a data file saved as
// "乙省 甲市" while the list holds "甲市(一区)" and "甲市(二区)", or options.ini's last city):
// loading the file asks which zone is meant and computes with the chosen zone's formula,
// cancelling loads nothing; the start-up takes no zone for the user and says so.
#include "tests/gui/MainWindowFixture.h"

#include "detail/DetailDataFile.h"
#include "detail/gui/DetailPanel.h"
#include "shell/gui/UnitZoneChoice.h"

#include <QApplication>
#include <QListWidget>
#include <QtTest>
#include <cmath>

namespace {

// 乙省 has 甲市 only per zone, and 丙市; 北京市 is the place the window starts from.
const char *const zonesStormCsv =
    "id,province,city,type,a1,c,a1c,b,n,area,source,title,condition,hide,prior\n"
    "1,北京市,北京,4369,2001,0.811,,8,0.711,北京市区,测试来源,北京总公式,,,1\n"
    "2,乙省,甲市(一区),4369,1000,0.8,,5,0.7,一区,测试来源,甲市一区公式,,,1\n"
    "3,乙省,甲市(二区),4369,2000,0.5,,10,0.75,二区,测试来源,甲市二区公式,,,1\n"
    "4,乙省,丙市,4369,1500,0.7,,8,0.7,丙市市区,测试来源,丙市总公式,,,1\n";

TFormZoneChoice *shownZoneChoice()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<TFormZoneChoice *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QStringList listItems(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

class TestCityZonesWindow : public QObject, private MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { setUpFolders(); }
    void cleanup();

    void loadingAFileOfAZonedCityAsksForTheZone_data();
    void loadingAFileOfAZonedCityAsksForTheZone();
    void cancellingTheZoneLoadsNothing();
    void aCityTheFileNamesExactlyIsNotAsked();
    void savedCityGivenPerZoneIsSaidAtStartUp_data();
    void savedCityGivenPerZoneIsSaidAtStartUp();

private:
    // A version 1.30 file of two PVC-U埋地排水管 pipes (dn400, dn500), own P = 2, t1 = 12.5.
    QString writeDataFile(const QString &province, const QString &city) const;
};

void TestCityZonesWindow::initTestCase()
{
    setUpCatalogues();
    m_catalogue = std::make_unique<FixtureCatalogue>(QHash<QString, QString>{
        {QStringLiteral("storm.csv"), QString::fromUtf8(zonesStormCsv)},
        {QStringLiteral("pipe.csv"), QString::fromUtf8(pipeCsv)},
        {QStringLiteral("table_g.csv"), QString::fromUtf8(tableGCsv)}});
}

void TestCityZonesWindow::cleanup()
{
    if (TFormZoneChoice *dialog = shownZoneChoice())
        dialog->close();
    tearDown();
}

QString TestCityZonesWindow::writeDataFile(const QString &province, const QString &city) const
{
    const QString path = m_dataDir->filePath(QStringLiteral("甲市详算数据.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(gbk(QStringLiteral("室外详细计算文件，版本号1.30，www.example.invalid\r\n"
                                  "省=%1\r\n市=%2\r\n重现期=2\r\n地面集水时间t1=12.5\r\n"
                                  "默认管道材质=PVC-U埋地排水管\r\n按内径计算=-1\r\n默认坡度=2.5\r\n管段数=2\r\n"
                                  "1=100|0.5|0|2|0|0|0|0.6|0|0|0|0|PVC-U埋地排水管|0|0|0|0|dn|400|380.4|3|0|0|0|0|0|0|0\r\n"
                                  "2=80|0.3|0|2|0|0|0|0.6|0|0|0|0|PVC-U埋地排水管|0|0|0|0|dn|500|475.4|3|0|0|0|0|0|0|0\r\n")
                       .arg(province, city)));
    return path;
}

void TestCityZonesWindow::loadingAFileOfAZonedCityAsksForTheZone_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<double>("intensity");
    // q = a1(1 + c lgP)/(t + b)^n with P = 2 and t = t1 = 12.5, by python3's math module:
    // 一区 1000(1 + 0.8 lg2)/(12.5 + 5)^0.7, 二区 2000(1 + 0.5 lg2)/(12.5 + 10)^0.75.
    // The list is in the city list's order (by pinyin: 二区 before 一区).
    QTest::newRow("二区") << TFormZoneChoice::resultOf(0) << QStringLiteral("甲市(二区)") << 222.73342303103001;
    QTest::newRow("一区") << TFormZoneChoice::resultOf(1) << QStringLiteral("甲市(一区)") << 167.33375226377038;
}

void TestCityZonesWindow::loadingAFileOfAZonedCityAsksForTheZone()
{
    QFETCH(int, answer);
    QFETCH(QString, zone);
    QFETCH(double, intensity);
    start();
    chooseMode(4);
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));

    const QString path = writeDataFile(QStringLiteral("乙省"), QStringLiteral("甲市"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    Seam::setNextDialogResult(answer);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();

    // The choice was offered: the question and the zones, none chosen beforehand.
    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::dialogs().first().objectName, QStringLiteral("FormZoneChoice"));
    TFormZoneChoice *dialog = shownZoneChoice();
    QVERIFY(dialog);
    QCOMPARE(dialog->Label_Question->text(), QStringLiteral("乙省-甲市的暴雨强度公式按分区给出，请选择分区："));
    QCOMPARE(listItems(dialog->lst_Zones), (QStringList{QStringLiteral("甲市(二区)"), QStringLiteral("甲市(一区)")}));
    QCOMPARE(dialog->lst_Zones->currentRow(), -1);
    QVERIFY(!dialog->btn_OK->isEnabled());
    // Enter cancels until a zone is clicked.
    QVERIFY(dialog->btn_Cancel->isDefault());
    QVERIFY(!dialog->btn_OK->isDefault());

    // The chosen zone is loaded and the calculation uses its formula.
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("乙省"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), zone);
    const DetailCalcList &list = child<DetailPanel>(w, "Panel_CalcDetail")->detailCalcList();
    QCOMPARE(list.size(), 2);
    QVERIFY2(std::fabs(list[0].D_暴雨强度_lsha - intensity) < 1e-9 * intensity,
             qPrintable(QString::number(list[0].D_暴雨强度_lsha, 'g', 15)));
}

void TestCityZonesWindow::cancellingTheZoneLoadsNothing()
{
    start();
    chooseMode(4);
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    const QString stormTime = child<QLineEdit>(w, "EditStormTime")->text();

    const QString path = writeDataFile(QStringLiteral("乙省"), QStringLiteral("甲市"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    Seam::setNextDialogResult(QDialog::Rejected);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();

    QCOMPARE(Seam::dialogs().size(), 1);
    QCOMPARE(Seam::lastMessage().text,
             QStringLiteral("数据文件“%1”没有载入：乙省-甲市的暴雨强度公式按分区给出，没有选择分区。")
                 .arg(QDir::toNativeSeparators(path)));
    // Nothing of the file was taken: the place, the inputs and the empty table stay.
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("北京市"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("北京"));
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), stormTime);
    QVERIFY(child<DetailPanel>(w, "Panel_CalcDetail")->detailCalcList().isEmpty());
    // The city lists, the box's and the engine's, still belong to the province shown.
    QCOMPARE(items(child<TypeAheadComboBox>(w, "cbb_City")), QStringList{QStringLiteral("北京")});
    QCOMPARE(w->engine().cities(), QStringList{QStringLiteral("北京")});
    QCOMPARE(w->engine().curCity(), QStringLiteral("北京"));
}

void TestCityZonesWindow::aCityTheFileNamesExactlyIsNotAsked()
{
    start();
    chooseMode(4);
    const QString path = writeDataFile(QStringLiteral("乙省"), QStringLiteral("甲市(二区)"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();
    QVERIFY(Seam::dialogs().isEmpty());
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("甲市(二区)"));
}

void TestCityZonesWindow::savedCityGivenPerZoneIsSaidAtStartUp_data()
{
    QTest::addColumn<QString>("savedCity");
    QTest::addColumn<QString>("shownCity");
    QTest::addColumn<QString>("notice");
    QTest::newRow("city given per zone")
        << QStringLiteral("甲市") << QStringLiteral("丙市")
        << QStringLiteral("上次的城市乙省-甲市现按分区给出，请在城市列表中选择分区：甲市(二区)、甲市(一区)");
    QTest::newRow("a zone") << QStringLiteral("甲市(二区)") << QStringLiteral("甲市(二区)") << QString();
}

void TestCityZonesWindow::savedCityGivenPerZoneIsSaidAtStartUp()
{
    QFETCH(QString, savedCity);
    QFETCH(QString, shownCity);
    QFETCH(QString, notice);
    writeOptions(QStringLiteral("[LASTDATA]\r\n只显示总公式=0\r\n省=乙省\r\n市=%1\r\n公式编号=0\r\n").arg(savedCity));
    start();
    // The start is not held up by a question.
    QVERIFY(Seam::dialogs().isEmpty());
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("乙省"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), shownCity);
    if (notice.isEmpty()) {
        QVERIFY2(!child<QLabel>(w, "Label_Notice")->text().contains(QStringLiteral("分区")), qPrintable(child<QLabel>(w, "Label_Notice")->text()));
        QVERIFY(child<QLabel>(w, "Label_Notice")->toolTip().isEmpty());
        return;
    }
    // First on the line, and whole in the hover of a line cut short.
    QVERIFY2(child<QLabel>(w, "Label_Notice")->text().startsWith(notice), qPrintable(child<QLabel>(w, "Label_Notice")->text()));
    QCOMPARE(child<QLabel>(w, "Label_Notice")->toolTip(), notice);
    // Choosing a city takes the notice away.
    child<TypeAheadComboBox>(w, "cbb_City")->setCurrentIndex(child<TypeAheadComboBox>(w, "cbb_City")->findText(QStringLiteral("甲市(一区)")));
    w->cityChooser()->cbb_CityChange();
    QVERIFY2(!child<QLabel>(w, "Label_Notice")->text().contains(QStringLiteral("按分区给出")), qPrintable(child<QLabel>(w, "Label_Notice")->text()));
    QVERIFY(child<QLabel>(w, "Label_Notice")->toolTip().isEmpty());
}

QTEST_MAIN(TestCityZonesWindow)
#include "tst_city_zones_window.moc"
