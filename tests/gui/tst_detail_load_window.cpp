// Loading a data file in the real main window: the file's place and inputs come back into
// the window's own controls (province, city, return period, t1, default material, the
// inner-diameter option, default slope), and the recalculation that follows uses them.
#include "tests/gui/MainWindowFixture.h"

#include "detail/gui/DetailPanel.h"
#include "common/Numbers.h"

#include <QtTest>
#include <cmath>

class TestDetailLoadWindow : public QObject, private MainWindowFixture {
    Q_OBJECT
private slots:
    void initTestCase() { setUpCatalogues(); }
    void init() { setUpFolders(); }
    void cleanup() { tearDown(); }

    void loadRestoresTheWindowsInputs();
    void placeTheCatalogueLacksKeepsTheCurrentOne();

private:
    // A version 1.30 file: two pipes of PVC-U埋地排水管 sized dn400 and dn500 (380.4 and
    // 475.4 mm inside), own P = 2 each.
    QString writeDataFile(const QString &province, const QString &city) const;
};

QString TestDetailLoadWindow::writeDataFile(const QString &province, const QString &city) const
{
    const QString path = m_dataDir->filePath(QStringLiteral("室外详算数据.txt"));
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

void TestDetailLoadWindow::loadRestoresTheWindowsInputs()
{
    start();
    chooseMode(4);
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    selectMaterial(QStringLiteral("钢筋混凝土管"));
    w->chk_CalcByInner->setChecked(false);
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("10"));

    const QString path = writeDataFile(QStringLiteral("江苏"), QStringLiteral("南京"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    w->Panel_CalcDetail->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));

    // The window's controls hold the file's values, with the decimals loading gives them.
    QCOMPARE(w->cbb_Province->currentText(), QStringLiteral("江苏"));
    QCOMPARE(w->cbb_City->currentText(), QStringLiteral("南京"));
    QCOMPARE(w->EditRepeatYear->text(), QStringLiteral("2.00"));
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("12.50"));
    QCOMPARE(w->cbb_Pipe->currentText(), QStringLiteral("PVC-U埋地排水管"));
    QVERIFY(w->chk_CalcByInner->isChecked());
    QCOMPARE(w->EditHengGuanPoDu->text(), QStringLiteral("2.500"));

    // The recalculation used them: 南京's formula 2989.3(1+0.671 lgP)/(t+13.3)^0.8 with the
    // segment's P = 2 and the file's t1 = 12.5, and the pipes by their inner diameters.
    const DetailCalcList &list = w->Panel_CalcDetail->detailCalcList();
    QCOMPARE(list.size(), 2);
    const double q = 2989.3 * (1 + 0.671 * std::log10(2.0)) / std::pow(12.5 + 13.3, 0.8);
    QVERIFY2(std::fabs(list[0].D_暴雨强度_lsha - q) < 1e-9 * q, qPrintable(QString::number(list[0].D_暴雨强度_lsha)));
    QCOMPARE(list[0].D_汇流时间_min, 12.5);
    QCOMPARE(w->Panel_CalcDetail->gridTexts().cell(1, 12), Numbers::formatDecimals(3, q));
    QCOMPARE(list[0].D_管径mm, 400.0);
    QCOMPARE(list[0].D_内径mm, 380.4);
    QCOMPARE(list[1].D_内径mm, 475.4);
}

void TestDetailLoadWindow::placeTheCatalogueLacksKeepsTheCurrentOne()
{
    start();
    chooseMode(4);
    selectCity(QStringLiteral("甘肃"), QStringLiteral("兰州"));
    const QString path = writeDataFile(QStringLiteral("火星"), QStringLiteral("南京"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    w->Panel_CalcDetail->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QCOMPARE(w->cbb_Province->currentText(), QStringLiteral("甘肃"));
    QCOMPARE(w->cbb_City->currentText(), QStringLiteral("兰州"));
    // The other inputs still come from the file, and 兰州's formula computes:
    // 1140(1+0.96 lgP)/(t+8)^0.8.
    QCOMPARE(w->EditStormTime->text(), QStringLiteral("12.50"));
    QVERIFY(w->chk_CalcByInner->isChecked());
    const double q = 1140 * (1 + 0.96 * std::log10(2.0)) / std::pow(12.5 + 8, 0.8);
    const DetailCalcList &list = w->Panel_CalcDetail->detailCalcList();
    QCOMPARE(list.size(), 2);
    QVERIFY2(std::fabs(list[0].D_暴雨强度_lsha - q) < 1e-9 * q, qPrintable(QString::number(list[0].D_暴雨强度_lsha)));
}

QTEST_MAIN(TestDetailLoadWindow)
#include "tst_detail_load_window.moc"
