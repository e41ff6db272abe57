// The four calculation modes written out by hand: the texts the fields start with, the
// defaults each mode writes, the captions and the fields shown for a pipe and for a ditch.
#include "calc/CalcModes.h"

#include <QtTest>

// Checks the texts, defaults, captions and visibility that CalcModes returns for modes 1 to 4,
// with no engine involved.
class TestCalcModes : public QObject {
    Q_OBJECT

private slots:
    void initialTexts();
    void defaults_data();
    void defaults();
    void captions_data();
    void captions();
    void visibility_data();
    void visibility();
};

void TestCalcModes::initialTexts()
{
    // The texts the fields hold before any mode writes its defaults.
    const CalcModes::InitialTexts t;
    QCOMPARE(t.repeatYear, QStringLiteral("5"));
    QCOMPARE(t.stormTime, QStringLiteral("5"));
    QCOMPARE(t.flowK, QStringLiteral("1"));
    QCOMPARE(t.flowArea, QStringLiteral("500"));
    QCOMPARE(t.runoffCoefficient, QStringLiteral("0.65"));
    QCOMPARE(t.pipeNum, QStringLiteral("1"));
    QCOMPARE(t.slope, QStringLiteral("10"));
    QCOMPARE(t.suspendedSlope, QStringLiteral("10"));
    QCOMPARE(t.ditchWidth, QStringLiteral("0.40"));
    QCOMPARE(t.ditchRoughness, QStringLiteral("0.013"));
    QCOMPARE(t.sideSlope, QStringLiteral("2.0"));
}

void TestCalcModes::defaults_data()
{
    // P, t, ψ, slope, n, k, suspended slope, ditch width, ditch roughness ("" keeps the
    // field's text), then the material entry.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("material");
    // Modes 1 and 2 differ only in the suspended slope, which mode 2 writes as "10.0".
    QTest::newRow("1") << 1 << QStringList{"5", "5", "1.00", "10.0", "1", "1.0", "", "", ""} << 3;
    QTest::newRow("2") << 2 << QStringList{"5", "5", "1.00", "10.0", "1", "1.0", "10.0", "", ""} << 3;
    QTest::newRow("3") << 3 << QStringList{"3", "20", "0.65", "5.0", "1", "", "", "0.40", "0.013"} << 7;
    QTest::newRow("4") << 4 << QStringList{"3", "10", "0.65", "3.0", "", "", "", "0.40", ""} << 7;
}

void TestCalcModes::defaults()
{
    QFETCH(int, mode);
    QFETCH(QStringList, texts);
    QFETCH(int, material);
    const CalcModes::ModeDefaults d = CalcModes::defaultsOf(mode);
    // Built in the same order as the data column, so a single list comparison checks every field.
    const QStringList got{d.repeatYear, d.stormTime, d.runoffCoefficient, d.slope, d.pipeNum, d.flowK,
                          d.suspendedSlope, d.ditchWidth, d.ditchRoughness};
    QCOMPARE(got, texts);
    // Modes 1 and 2 choose entry 3, modes 3 and 4 entry 7.
    QCOMPARE(d.materialIndex, material);
}

void TestCalcModes::captions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ditch");
    QTest::addColumn<QString>("slope");
    // Mode 4 rows leave this empty, because mode 4 hides the button.
    QTest::addColumn<QString>("pipeNum"); // empty: the button is hidden
    QTest::addColumn<QString>("stormTime");
    QTest::addColumn<QString>("material");
    const QString t = QStringLiteral("降雨历时t(分钟)：");
    const QString t1 = QStringLiteral("地面集水t1(分钟)：");
    const QString pipes = QStringLiteral("管道数量n：");
    const QString pipe = QStringLiteral("管道材质：");
    const QString defaultPipe = QStringLiteral("默认管道材质：");
    QTest::newRow("1") << 1 << false << QStringLiteral("排出管坡度(‰)：") << pipes << t << pipe;
    QTest::newRow("2") << 2 << false << QStringLiteral("排出管坡度(‰)：") << pipes << t << pipe;
    QTest::newRow("3 pipe") << 3 << false << QStringLiteral("坡度(‰)：") << pipes << t << pipe;
    // For a ditch in mode 3 the slope and count captions change, while the storm time and material
    // captions stay the same as for a pipe.
    QTest::newRow("3 ditch") << 3 << true << QStringLiteral("沟渠坡度(‰)：") << QStringLiteral("沟渠数量n：") << t << pipe;
    QTest::newRow("4 pipe") << 4 << false << QStringLiteral("默认坡度(‰)：") << QString() << t1 << defaultPipe;
    QTest::newRow("4 ditch") << 4 << true << QStringLiteral("沟渠坡度(‰)：") << QString() << t1 << defaultPipe;
}

void TestCalcModes::captions()
{
    QFETCH(int, mode);
    QFETCH(bool, ditch);
    QFETCH(QString, slope);
    QFETCH(QString, pipeNum);
    QFETCH(QString, stormTime);
    QFETCH(QString, material);
    const CalcModes::Captions c = CalcModes::captionsOf(mode, ditch);
    QCOMPARE(c.slope, slope);
    // pipeNum is only compared when a caption is expected.
    if (!pipeNum.isEmpty())
        QCOMPARE(c.pipeNum, pipeNum);
    QCOMPARE(c.stormTime, stormTime);
    QCOMPARE(c.material, material);
}

void TestCalcModes::visibility_data()
{
    // F ψ n, k, suspended slope, 按内径计算, ditch width and roughness, side slope, book, panel.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ditch");
    QTest::addColumn<bool>("trapezoid");
    QTest::addColumn<QString>("shown");
    QTest::newRow("1") << 1 << false << false << QStringLiteral("F k - i - - B -");
    QTest::newRow("2") << 2 << false << false << QStringLiteral("F k s i - - B -");
    QTest::newRow("3 pipe") << 3 << false << false << QStringLiteral("F - - i - - B -");
    QTest::newRow("3 rectangle") << 3 << true << false << QStringLiteral("F - - - d - B -");
    QTest::newRow("3 trapezoid") << 3 << true << true << QStringLiteral("F - - - d m B -");
    QTest::newRow("4 pipe") << 4 << false << false << QStringLiteral("- - - i - - - P");
    QTest::newRow("4 rectangle") << 4 << true << false << QStringLiteral("- - - - d - - P");
    QTest::newRow("4 trapezoid") << 4 << true << true << QStringLiteral("- - - - d m - P");
}

void TestCalcModes::visibility()
{
    QFETCH(int, mode);
    QFETCH(bool, ditch);
    QFETCH(bool, trapezoid);
    QFETCH(QString, shown);
    const CalcModes::Visibility v = CalcModes::visibilityOf(mode, ditch, trapezoid);
    // Returns the letter when the element is shown and "-" when it is hidden.
    const auto mark = [](bool on, char c) { return QString(QLatin1Char(on ? c : '-')); };
    // ψ and n are shown exactly when F is, so the letter F stands for all three.
    QCOMPARE(v.runoffCoefficient, v.flowArea);
    QCOMPARE(v.pipeNum, v.flowArea);
    const QString got = QStringList{mark(v.flowArea, 'F'), mark(v.flowK, 'k'), mark(v.suspendedSlope, 's'),
                                    mark(v.byInner, 'i'), mark(v.ditchWidthRoughness, 'd'), mark(v.sideSlope, 'm'),
                                    mark(v.book, 'B'), mark(v.detailPanel, 'P')}
                            .join(QLatin1Char(' '));
    // For example, mode 4 with a trapezoidal ditch shows the ditch width, roughness, side slope
    // and the panel, and hides the book.
    QCOMPARE(got, shown);
}

// Runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(TestCalcModes)
#include "tst_calc_modes.moc"
