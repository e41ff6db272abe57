// The main window and stormcalc-cli book give the same calculation book for the same
// inputs, over the built-in catalogue (both measure the columns in the window's font):
// the rows below and every golden case of tests/data/books (in mode 4 the segment grid and
// its totals against stormcalc-cli detail).
#include "common/gui/Seam.h"
#include "shell/gui/UnitStormCalc.h"
#include "common/Paths.h"
#include "detail/gui/DetailPanel.h"
#include "tests/common/CliRunner.h"
#include "tests/common/GoldenBooks.h"
#include "tests/gui/MainWindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

// Compares the calculation book from the main window with the output of stormcalc-cli for the same
// inputs. sameBook uses one shared window, and goldenCase uses a new window for each case.
class TestWindowCliBook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameBook_data();
    void sameBook();
    void goldenCase_data();
    void goldenCase();

private:
    // Holds the prog and data folders used by the shared window and by the cli runs of sameBook.
    QTemporaryDir m_dir;
    // The window shared by all sameBook rows. It is built once in initTestCase.
    std::unique_ptr<TFormStormCalc> w;
};

void TestWindowCliBook::initTestCase()
{
    // Points the program and data folders into the temporary directory before the window is
    // created. sameBook passes the same program folder to the cli.
    qputenv("STORMCALC_PROGRAM_DIR", m_dir.filePath(QStringLiteral("prog")).toLocal8Bit());
    qputenv("STORMCALC_DATA_DIR", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    QDir().mkpath(m_dir.filePath(QStringLiteral("prog")));
    Seam::setTestMode(true);
    w = std::make_unique<TFormStormCalc>();
    w->show();
    // The window finishes starting through the event loop, so QTRY polls for up to 30 seconds
    // instead of checking once.
    QTRY_VERIFY_WITH_TIMEOUT(w->started(), 30000);
}

void TestWindowCliBook::cleanupTestCase()
{
    // Closes the shared window at the end of the run.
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
    // Values in the column order above: P=5, t=5, F=500 and so on, ending with side slope 2.0.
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

    // Modes 1 to 4 map to RadioButton1 to RadioButton4, so mode - 1 is the array index.
    QRadioButton *modes[] = {child<QRadioButton>(w, "RadioButton1"), child<QRadioButton>(w, "RadioButton2"), child<QRadioButton>(w, "RadioButton3"), child<QRadioButton>(w, "RadioButton4")};
    modes[mode - 1]->click();
    child<TypeAheadComboBox>(w, "cbb_Province")->setCurrentIndex(child<TypeAheadComboBox>(w, "cbb_Province")->findText(province));
    // The change handlers are called directly after each setCurrentIndex. The province handler
    // must refill the city list before findText can locate the city.
    w->cityChooser()->cbb_ProvinceChange();
    child<TypeAheadComboBox>(w, "cbb_City")->setCurrentIndex(child<TypeAheadComboBox>(w, "cbb_City")->findText(city));
    w->cityChooser()->cbb_CityChange();
    // findText returns -1 when the material is not in the list. The QVERIFY2 then names the
    // missing material.
    const int m = child<QComboBox>(w, "cbb_Pipe")->findText(material);
    QVERIFY2(m >= 0, qPrintable(material));
    child<QComboBox>(w, "cbb_Pipe")->setCurrentIndex(m);
    w->inputsPanel()->cbb_PipeChange();
    child<QCheckBox>(w, "chk_CalcByInner")->setChecked(byInner);
    // Same order as the values column, so edits[i] receives values.at(i).
    QLineEdit *edits[] = {child<QLineEdit>(w, "EditRepeatYear"), child<QLineEdit>(w, "EditStormTime"), child<QLineEdit>(w, "EditFlowArea"), child<QLineEdit>(w, "EditRunoffCoefficient"),
                          child<QLineEdit>(w, "EditHengGuanPoDu"), child<QLineEdit>(w, "EditPipeNum"), child<QLineEdit>(w, "EditFlowK"), child<QLineEdit>(w, "EditXuanDiaoGuanPoDu"),
                          child<QLineEdit>(w, "EditGouKuan"), child<QLineEdit>(w, "EditGouCuCaoXiShu"), child<QLineEdit>(w, "EditBianPoXiShu")};
    for (int i = 0; i < 11; ++i)
        edits[i]->setText(values.at(i));
    // Runs the calculation, which writes the book into Memo_Result.
    w->MyCalcFuncMain();
    QString windowBook = child<QPlainTextEdit>(w, "Memo_Result")->toPlainText();
    QVERIFY(!windowBook.isEmpty());

    // The cli gets the same inputs as named options, plus the same program folder through the
    // environment.
    const CliResult r = runCli({"book", province, city, "--mode", QString::number(mode), "--material", material,
                                "-P", values[0], "-t", values[1], "--F", values[2], "--psi", values[3], "--slope", values[4],
                                "--n", values[5], "--k", values[6], "--slope2", values[7], "--width", values[8],
                                "--roughness", values[9], "--side-slope", values[10], "--by-inner", byInner ? "1" : "0",
                                "--checks"},
                               {}, {QStringLiteral("STORMCALC_PROGRAM_DIR=") + m_dir.filePath(QStringLiteral("prog"))});
    QCOMPARE(r.exitCode, 0);
    // The window text uses CRLF line ends. It is normalized to LF before comparing with the cli
    // output.
    windowBook.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString cliBook = r.out;
    // Only surplus trailing newlines on one side are dropped. For example, cli "a\nb\n\n" against
    // window "a\nb" becomes "a\nb". When both sides end in a newline they are left unchanged.
    while (cliBook.endsWith(QLatin1Char('\n')) && !windowBook.endsWith(QLatin1Char('\n')))
        cliBook.chop(1);
    while (windowBook.endsWith(QLatin1Char('\n')) && !cliBook.endsWith(QLatin1Char('\n')))
        windowBook.chop(1);
    // Comparing line lists makes a failure report the first line that differs.
    QCOMPARE(windowBook.split(QLatin1Char('\n')), cliBook.split(QLatin1Char('\n')));
}

void TestWindowCliBook::goldenCase_data()
{
    QTest::addColumn<QString>("name");
    // Builds one data row per golden case, named after the case.
    for (const QString &name : GoldenBooks::cases())
        QTest::newRow(qPrintable(name)) << name;
}

// A window of its own per case, over a program folder holding the case's user files.
void TestWindowCliBook::goldenCase()
{
    QFETCH(QString, name);
    const QMap<QString, QString> in = GoldenBooks::inputs(name);
    // Cases that pick a formula or use main-only fail here instead of being compared with the
    // wrong formula.
    QVERIFY2(!in.contains(QStringLiteral("formula")) && !in.contains(QStringLiteral("main-only")),
             "this test does not choose formulas yet");
    // Declared before the window, so the window is destroyed before its program folder is removed.
    QTemporaryDir dir;
    const QString prog = dir.filePath(QStringLiteral("prog"));
    QVERIFY(QDir().mkpath(prog));
    const QString folder = GoldenBooks::folder(name);
    // User formulas and user pipes are copied into the program folder under the file names the
    // program reads. A case without them keeps the built-in catalogue only.
    if (QFile::exists(folder + QStringLiteral("/userformulas.txt")))
        QVERIFY(QFile::copy(folder + QStringLiteral("/userformulas.txt"), prog + QStringLiteral("/自定义暴雨强度公式.txt")));
    if (QFile::exists(folder + QStringLiteral("/userpipes.ini")))
        QVERIFY(QFile::copy(folder + QStringLiteral("/userpipes.ini"), prog + QLatin1Char('/') + Paths::userPipesFileName()));
    const QByteArray oldProgram = qgetenv("STORMCALC_PROGRAM_DIR");
    qputenv("STORMCALC_PROGRAM_DIR", prog.toLocal8Bit());
    // The scope guard restores the variable even when a QVERIFY returns early, so later rows do
    // not inherit this case's folder.
    auto restore = qScopeGuard([&] { qputenv("STORMCALC_PROGRAM_DIR", oldProgram); });
    auto window = std::make_unique<TFormStormCalc>();
    TFormStormCalc *v = window.get();
    v->show();
    QTRY_VERIFY_WITH_TIMEOUT(v->started(), 30000);

    const int mode = in.value(QStringLiteral("mode")).toInt();
    QRadioButton *modes[] = {child<QRadioButton>(v, "RadioButton1"), child<QRadioButton>(v, "RadioButton2"), child<QRadioButton>(v, "RadioButton3"), child<QRadioButton>(v, "RadioButton4")};
    modes[mode - 1]->click();
    QString windowBook;
    if (mode == 4) {
        // Mode 4 loads a data file instead of reading the inputs. The seam supplies the file name
        // that the open dialog would return.
        Seam::setNextFileName(folder + QLatin1Char('/') + in.value(QStringLiteral("data")));
        child<DetailPanel>(v, "Panel_CalcDetail")->btn_XiangSuan3->click();
        // Loading sets the province and city from the file, so both are checked against the case
        // inputs.
        QCOMPARE(Seam::lastMessage().text, QStringLiteral("计算数据载入成功！"));
        QCOMPARE(child<TypeAheadComboBox>(v, "cbb_Province")->currentText(), in.value(QStringLiteral("province")));
        QCOMPARE(child<TypeAheadComboBox>(v, "cbb_City")->currentText(), in.value(QStringLiteral("city")));
        // Builds the same layout as the cli detail output: grid rows joined by tabs, then the
        // total length and total area lines with their units.
        for (const QStringList &row : child<DetailPanel>(v, "Panel_CalcDetail")->gridTexts().rows)
            windowBook += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
        windowBook += QStringLiteral("管(沟)总长(不含支管)：\t") + child<DetailPanel>(v, "Panel_CalcDetail")->edt_TotalPipeLength->text()
                      + QStringLiteral("\tm\n总汇水面积：\t") + child<DetailPanel>(v, "Panel_CalcDetail")->edt_TotalAreaNum->text()
                      + QStringLiteral("\tha\n");
    } else {
        child<TypeAheadComboBox>(v, "cbb_Province")->setCurrentIndex(child<TypeAheadComboBox>(v, "cbb_Province")->findText(in.value(QStringLiteral("province"))));
        v->cityChooser()->cbb_ProvinceChange();
        child<TypeAheadComboBox>(v, "cbb_City")->setCurrentIndex(child<TypeAheadComboBox>(v, "cbb_City")->findText(in.value(QStringLiteral("city"))));
        v->cityChooser()->cbb_CityChange();
        // If findText returned -1, a different city would be selected and the two books would
        // differ for the wrong reason.
        QCOMPARE(child<TypeAheadComboBox>(v, "cbb_City")->currentText(), in.value(QStringLiteral("city")));
        const int m = child<QComboBox>(v, "cbb_Pipe")->findText(in.value(QStringLiteral("material")));
        QVERIFY2(m >= 0, qPrintable(in.value(QStringLiteral("material"))));
        child<QComboBox>(v, "cbb_Pipe")->setCurrentIndex(m);
        v->inputsPanel()->cbb_PipeChange();
        // The by-inner option is "1" to check the box. Any other value or a missing key leaves it
        // unchecked.
        child<QCheckBox>(v, "chk_CalcByInner")->setChecked(in.value(QStringLiteral("by-inner")) == QLatin1String("1"));
        const std::pair<QLineEdit *, const char *> edits[] = {
            {child<QLineEdit>(v, "EditRepeatYear"), "P"},          {child<QLineEdit>(v, "EditStormTime"), "t"},          {child<QLineEdit>(v, "EditFlowArea"), "F"},
            {child<QLineEdit>(v, "EditRunoffCoefficient"), "psi"}, {child<QLineEdit>(v, "EditHengGuanPoDu"), "slope"},   {child<QLineEdit>(v, "EditPipeNum"), "n"},
            {child<QLineEdit>(v, "EditFlowK"), "k"},               {child<QLineEdit>(v, "EditXuanDiaoGuanPoDu"), "slope2"}, {child<QLineEdit>(v, "EditGouKuan"), "width"},
            {child<QLineEdit>(v, "EditGouCuCaoXiShu"), "roughness"}, {child<QLineEdit>(v, "EditBianPoXiShu"), "side-slope"}};
        for (const auto &[edit, key] : edits)
            edit->setText(in.value(QLatin1String(key)));
        v->MyCalcFuncMain();
        windowBook = child<QPlainTextEdit>(v, "Memo_Result")->toPlainText();
        windowBook.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    QVERIFY(!windowBook.isEmpty());

    // The cli arguments come from the case itself, with this case's program folder.
    const CliResult r = runCli(GoldenBooks::cliArguments(name), {}, {QStringLiteral("STORMCALC_PROGRAM_DIR=") + prog});
    QCOMPARE(r.exitCode, 0);
    QString cliBook = r.out;
    while (cliBook.endsWith(QLatin1Char('\n')) && !windowBook.endsWith(QLatin1Char('\n')))
        cliBook.chop(1);
    while (windowBook.endsWith(QLatin1Char('\n')) && !cliBook.endsWith(QLatin1Char('\n')))
        windowBook.chop(1);
    // firstDifference returns an empty string when the books match. Otherwise the failure shows
    // the difference, labelled "-" for the cli and "+" for the window.
    const QString difference = GoldenBooks::firstDifference(cliBook, windowBook);
    QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("\n(-cli +window)\n") + difference));
}

QTEST_MAIN(TestWindowCliBook)
#include "tst_window_cli_book.moc"
