// Loading a data file in the real main window: the file's place and inputs come back into
// the window's own controls (province, city, return period, t1, default material, the
// inner-diameter option, default slope), and the recalculation that follows uses them.
#include "tests/gui/MainWindowFixture.h"

#include "detail/DetailDataFile.h"
#include "detail/gui/DetailPanel.h"
#include "common/Numbers.h"

#include <QTableWidget>
#include <QLabel>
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
    void levelsOfA140FileAreKeptThroughTheProfileWindowAndSaved();
    void refusedLevelsAreSaidAndFillNoColumn();

private:
    // A version 1.30 file: two pipes of PVC-U埋地排水管 sized dn400 and dn500 (380.4 and
    // 475.4 mm inside), own P = 2 each.
    QString writeDataFile(const QString &province, const QString &city) const;
    // The same chain of 江苏/南京 as version 1.40, with these ground levels, 1.50 m deep at
    // manhole 1, minimum cover 0.7 m, 管顶平接.
    QString writeDataFileWithLevels(const QString &ground) const;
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

QString TestDetailLoadWindow::writeDataFileWithLevels(const QString &ground) const
{
    const QString path = writeDataFile(QStringLiteral("江苏"), QStringLiteral("南京"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    file.close();
    bytes.replace(gbk(QStringLiteral("版本号1.30")), gbk(QStringLiteral("版本号1.40")));
    bytes += gbk(QStringLiteral("地面标高=%1\r\n起点埋深=1.50\r\n最小覆土=0.7\r\n衔接方式=管顶平接\r\n").arg(ground));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

void TestDetailLoadWindow::loadRestoresTheWindowsInputs()
{
    start();
    chooseMode(4);
    selectCity(QStringLiteral("北京市"), QStringLiteral("北京"));
    selectMaterial(QStringLiteral("钢筋混凝土管"));
    child<QCheckBox>(w, "chk_CalcByInner")->setChecked(false);
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("10"));

    const QString path = writeDataFile(QStringLiteral("江苏"), QStringLiteral("南京"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));

    // The window's controls hold the file's values, with the decimals loading gives them.
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("江苏"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("南京"));
    QCOMPARE(child<QLineEdit>(w, "EditRepeatYear")->text(), QStringLiteral("2.00"));
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("12.50"));
    QCOMPARE(child<QComboBox>(w, "cbb_Pipe")->currentText(), QStringLiteral("PVC-U埋地排水管"));
    QVERIFY(child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    QCOMPARE(child<QLineEdit>(w, "EditHengGuanPoDu")->text(), QStringLiteral("2.500"));

    // The recalculation used them: 南京's formula 2989.3(1+0.671 lgP)/(t+13.3)^0.8 with the
    // segment's P = 2 and the file's t1 = 12.5, and the pipes by their inner diameters.
    const DetailCalcList &list = child<DetailPanel>(w, "Panel_CalcDetail")->detailCalcList();
    QCOMPARE(list.size(), 2);
    const double q = 2989.3 * (1 + 0.671 * std::log10(2.0)) / std::pow(12.5 + 13.3, 0.8);
    QVERIFY2(std::fabs(list[0].D_暴雨强度_lsha - q) < 1e-9 * q, qPrintable(QString::number(list[0].D_暴雨强度_lsha)));
    QCOMPARE(list[0].D_汇流时间_min, 12.5);
    QCOMPARE(child<DetailPanel>(w, "Panel_CalcDetail")->gridTexts().cell(1, 12), Numbers::formatDecimals(3, q));
    QCOMPARE(list[0].D_管径mm, 400.0);
    QCOMPARE(list[0].D_内径mm, 380.4);
    QCOMPARE(list[1].D_内径mm, 475.4);
    // A chain without levels keeps the 24 columns.
    QCOMPARE(child<DetailPanel>(w, "Panel_CalcDetail")->SG_DetailCalc->columnCount(), 24);
}

void TestDetailLoadWindow::placeTheCatalogueLacksKeepsTheCurrentOne()
{
    start();
    chooseMode(4);
    selectCity(QStringLiteral("甘肃"), QStringLiteral("兰州"));
    const QString path = writeDataFile(QStringLiteral("火星"), QStringLiteral("南京"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_Province")->currentText(), QStringLiteral("甘肃"));
    QCOMPARE(child<TypeAheadComboBox>(w, "cbb_City")->currentText(), QStringLiteral("兰州"));
    // The other inputs still come from the file, and 兰州's formula computes:
    // 1140(1+0.96 lgP)/(t+8)^0.8.
    QCOMPARE(child<QLineEdit>(w, "EditStormTime")->text(), QStringLiteral("12.50"));
    QVERIFY(child<QCheckBox>(w, "chk_CalcByInner")->isChecked());
    const double q = 1140 * (1 + 0.96 * std::log10(2.0)) / std::pow(12.5 + 8, 0.8);
    const DetailCalcList &list = child<DetailPanel>(w, "Panel_CalcDetail")->detailCalcList();
    QCOMPARE(list.size(), 2);
    QVERIFY2(std::fabs(list[0].D_暴雨强度_lsha - q) < 1e-9 * q, qPrintable(QString::number(list[0].D_暴雨强度_lsha)));
}

void TestDetailLoadWindow::levelsOfA140FileAreKeptThroughTheProfileWindowAndSaved()
{
    start();
    chooseMode(4);
    // The same chain as version 1.40 with its levels after the designed lines.
    const QString path = writeDataFileWithLevels(QStringLiteral("10.00|9.80|9.50"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QVERIFY(child<DetailPanel>(w, "Panel_CalcDetail")->document().levels());

    // The grid shows the level columns after the 24, computed by hand (管顶平接, inner
    // diameters 380.4 and 475.4 mm, slopes 3‰): invert 10.00 − 1.50 = 8.50 and
    // 8.50 − 0.3 = 8.20; segment 2 starts with its crown at 8.20 + 0.3804 = 8.5804, invert
    // 8.5804 − 0.4754 = 8.105, and ends at 8.105 − 0.24 = 7.865; depths 1.50, 1.60, 1.695, 1.635.
    QTableWidget *grid = child<DetailPanel>(w, "Panel_CalcDetail")->SG_DetailCalc;
    QCOMPARE(grid->columnCount(), 24 + 7);
    const auto column = [grid](const QString &header) {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c) && grid->horizontalHeaderItem(c)->text() == header)
                return c;
        return -1;
    };
    const auto value = [&](int row, const QString &header) {
        const int c = column(header);
        return c < 0 || !grid->item(row, c) ? -999.0 : grid->item(row, c)->text().toDouble();
    };
    const struct {
        int row;
        const char16_t *header;
        double expected;
    } hand[] = {{0, u"管内底标高(上)m", 8.50}, {0, u"管内底标高(下)m", 8.20}, {1, u"管内底标高(上)m", 8.105},
                {1, u"管内底标高(下)m", 7.865}, {0, u"埋深(上)m", 1.50},        {0, u"埋深(下)m", 1.60},
                {1, u"埋深(上)m", 1.695},      {1, u"埋深(下)m", 1.635}};
    for (const auto &h : hand) {
        const double got = value(h.row, QString::fromUtf16(h.header));
        QVERIFY2(std::fabs(got - h.expected) < 0.0051,
                 qPrintable(QStringLiteral("%1 row %2: %3").arg(QString::fromUtf16(h.header)).arg(h.row).arg(got)));
    }

    // The profile window opens over them and, closed, leaves them as they were.
    QVERIFY(child<DetailPanel>(w, "Panel_CalcDetail")->btn_Profile->isVisible());
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_Profile->click();
    const auto levels = child<DetailPanel>(w, "Panel_CalcDetail")->document().levels();
    QVERIFY(levels);
    QCOMPARE(levels->groundLevels, (QStringList{QStringLiteral("10.00"), QStringLiteral("9.80"), QStringLiteral("9.50")}));
    QCOMPARE(levels->startValue, QStringLiteral("1.50"));

    // Saving from the panel keeps them: version 1.40 with the level lines.
    const QString saved = m_dataDir->filePath(QStringLiteral("saved.txt"));
    Seam::setNextFileName(saved);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan2->click();
    QFile out(saved);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray written = out.readAll();
    QVERIFY(written.startsWith(gbk(QStringLiteral("室外详细计算文件，版本号1.40，"))));
    QVERIFY(written.contains(gbk(QStringLiteral("地面标高=10.00|9.80|9.50"))));

    // "另存为1.30格式" writes the file other users of 1.30 read and says what it left out.
    const QString old = m_dataDir->filePath(QStringLiteral("saved130.txt"));
    Seam::setNextFileName(old);
    child<DetailPanel>(w, "Panel_CalcDetail")->mni_SaveAs130->trigger();
    QCOMPARE(Seam::lastMessage().text, DetailFileMessages::levelsLeftOut());
    QFile out130(old);
    QVERIFY(out130.open(QIODevice::ReadOnly));
    const QByteArray written130 = out130.readAll();
    QVERIFY(written130.startsWith(gbk(QStringLiteral("室外详细计算文件，版本号1.30，"))));
    QVERIFY(!written130.contains(gbk(QStringLiteral("地面标高="))));
    QCOMPARE(LoadDetailData(old).content.segments.size(), 2);
}

void TestDetailLoadWindow::refusedLevelsAreSaidAndFillNoColumn()
{
    // A ground level that is no number: the flows are computed, no level column appears and
    // the strip under the grid names the manhole.
    start();
    chooseMode(4);
    const QString path = writeDataFileWithLevels(QStringLiteral("10.00|九|9.50"));
    QVERIFY(!path.isEmpty());
    Seam::setNextFileName(path);
    child<DetailPanel>(w, "Panel_CalcDetail")->btn_XiangSuan3->click();
    QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
    QVERIFY(child<DetailPanel>(w, "Panel_CalcDetail")->detailCalcList().at(1).D_设计流量_ls > 0);
    QCOMPARE(child<DetailPanel>(w, "Panel_CalcDetail")->SG_DetailCalc->columnCount(), 24);
    QVERIFY2(child<DetailPanel>(w, "Panel_CalcDetail")->Label_DetailFindings->text().contains(
                 QStringLiteral("出错：标高：检查井2的地面标高“九”不是数值")),
             qPrintable(child<DetailPanel>(w, "Panel_CalcDetail")->Label_DetailFindings->text()));
}

QTEST_MAIN(TestDetailLoadWindow)
#include "tst_detail_load_window.moc"
