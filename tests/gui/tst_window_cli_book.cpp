// The main window and stormcalc-cli book give the same calculation book for the same
// inputs, over the built-in catalogue (so the padding of the columns is measured alike).
#include "common/gui/Seam.h"
#include "shell/gui/UnitStormCalc.h"
#include "tests/common/CliRunner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

class TestWindowCliBook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameBook_data();
    void sameBook();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TFormStormCalc> w;
};

void TestWindowCliBook::initTestCase()
{
    qputenv("STORMCALC_PROGRAM_DIR", m_dir.filePath(QStringLiteral("prog")).toLocal8Bit());
    qputenv("STORMCALC_DATA_DIR", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    QDir().mkpath(m_dir.filePath(QStringLiteral("prog")));
    Seam::setTestMode(true);
    w = std::make_unique<TFormStormCalc>();
    w->show();
    QTRY_VERIFY_WITH_TIMEOUT(w->started(), 30000);
}

void TestWindowCliBook::cleanupTestCase()
{
    w.reset();
}

void TestWindowCliBook::sameBook_data()
{
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("material");
    QTest::addColumn<QStringList>("values"); // P, t, F, psi, slope, n, k, slope2, width, roughness, side slope
    QTest::addColumn<bool>("byInner");
    const QStringList typical{"5", "5", "500", "1.00", "10.0", "1", "1.0", "10.0", "0.40", "0.013", "2.0"};
    QTest::newRow("mode 1") << "上海" << "上海" << 1 << "PVC-U排水管" << typical << false;
    QTest::newRow("mode 1 by inner, several pipes")
        << "上海" << "上海" << 1 << "PVC-U排水管" << QStringList{"10", "5", "2500", "0.9", "8", "2", "1.5", "10", "0.4", "0.013", "2"}
        << true;
    QTest::newRow("mode 2") << "上海" << "上海" << 2 << "PVC-U排水管" << typical << false;
    QTest::newRow("mode 3 pipe") << "上海" << "上海" << 3 << "钢筋混凝土管"
                                 << QStringList{"3", "20", "20000", "0.65", "5.0", "1", "1", "10", "0.40", "0.013", "2.0"} << true;
    QTest::newRow("mode 3 open trapezoid") << "上海" << "上海" << 3 << "梯形明沟"
                                           << QStringList{"3", "20", "5000", "0.65", "5.0", "1", "1", "10", "0.60", "0.02", "1.5"} << false;
    QTest::newRow("mode 3 covered rectangle") << "上海" << "上海" << 3 << "矩形暗沟"
                                              << QStringList{"3", "20", "5000", "0.65", "5.0", "2", "1", "10", "0.5", "0.013", "2.0"} << false;
    QTest::newRow("automatic city with range variables")
        << "广东" << "广州(从化区)" << 1 << "PVC-U排水管" << QStringList{"2.5", "10", "800", "1", "10", "1", "1", "10", "0.4", "0.013", "2"} << false;
    QTest::newRow("table lookup city") << "广东" << "深圳(西部流域和水系)" << 3 << "钢筋混凝土管"
                                       << QStringList{"3.7", "10.2", "20000", "0.65", "5", "1", "1", "10", "0.4", "0.013", "2"} << false;
}

void TestWindowCliBook::sameBook()
{
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(int, mode);
    QFETCH(QString, material);
    QFETCH(QStringList, values);
    QFETCH(bool, byInner);

    QRadioButton *modes[] = {w->RadioButton1, w->RadioButton2, w->RadioButton3, w->RadioButton4};
    modes[mode - 1]->click();
    w->cbb_Province->setCurrentIndex(w->cbb_Province->findText(province));
    w->cbb_ProvinceChange();
    w->cbb_City->setCurrentIndex(w->cbb_City->findText(city));
    w->cbb_CityChange();
    const int m = w->cbb_Pipe->findText(material);
    QVERIFY2(m >= 0, qPrintable(material));
    w->cbb_Pipe->setCurrentIndex(m);
    w->cbb_PipeChange();
    w->chk_CalcByInner->setChecked(byInner);
    QLineEdit *edits[] = {w->EditRepeatYear, w->EditStormTime, w->EditFlowArea, w->EditRunoffCoefficient,
                          w->EditHengGuanPoDu, w->EditPipeNum, w->EditFlowK, w->EditXuanDiaoGuanPoDu,
                          w->EditGouKuan, w->EditGouCuCaoXiShu, w->EditBianPoXiShu};
    for (int i = 0; i < 11; ++i)
        edits[i]->setText(values.at(i));
    w->MyCalcFuncMain();
    QString windowBook = w->Memo_Result->toPlainText();
    QVERIFY(!windowBook.isEmpty());

    const CliResult r = runCli({"book", province, city, "--mode", QString::number(mode), "--material", material,
                                "-P", values[0], "-t", values[1], "--F", values[2], "--psi", values[3], "--slope", values[4],
                                "--n", values[5], "--k", values[6], "--slope2", values[7], "--width", values[8],
                                "--roughness", values[9], "--side-slope", values[10], "--by-inner", byInner ? "1" : "0",
                                "--checks"},
                               {}, {QStringLiteral("STORMCALC_PROGRAM_DIR=") + m_dir.filePath(QStringLiteral("prog"))});
    QCOMPARE(r.exitCode, 0);
    windowBook.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString cliBook = r.out;
    while (cliBook.endsWith(QLatin1Char('\n')) && !windowBook.endsWith(QLatin1Char('\n')))
        cliBook.chop(1);
    while (windowBook.endsWith(QLatin1Char('\n')) && !cliBook.endsWith(QLatin1Char('\n')))
        windowBook.chop(1);
    QCOMPARE(windowBook.split(QLatin1Char('\n')), cliBook.split(QLatin1Char('\n')));
}

QTEST_MAIN(TestWindowCliBook)
#include "tst_window_cli_book.moc"
