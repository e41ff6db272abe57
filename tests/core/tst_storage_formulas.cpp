// The standard's storage formulas: peak shaving, combined-sewer overflow control and source
// control, against hand values computed apart (Python, from the formulas as printed):
//   peak: b = 7, n = 0.656, t = 30 min, q = 210 L/(s·ha), F = 2 ha, ψ = 0.9, Q′ = 100 L/s:
//         Qmax = 378 L/s = 22.68 m³/min, α = 0.264550…, bracket 2.3143176…, V = 390.98438557 m³
//   peak: b = 12.5, n = 0.75, t = 60, q = 150, F = 5, ψ = 0.6, Q′ = 50: α = 1/9, V = 1330.59837307 m³
//   combined: ti = 1 h, n = 4, n0 = 2, Qdr = 50 L/s, β = 1.2: 3600·1·2·0.05·1.2 = 432 m³
//             ti = 2.5, n = 5, n0 = 3, Qdr = 120, β = 1.5: 3240 m³
//   source: H = 25 mm, ψ = 0.6, F = 2 ha: 300 m³; H = 22.375, ψ = 0.85, F = 3.2: 608.6 m³
#include "calc/StorageFormulas.h"
#include "tests/common/CliRunner.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks the standard's storage formulas in StorageFormulas against hand values, as data-driven Qt
// tests in which each _data slot fills rows and its partner fetches them. Every calculation test
// first requires the matching check function to report no error, then runs the formula and
// compares the volume, some intermediate values and text in the returned book. Refusal tests feed
// invalid inputs and compare the whole error line. Range-note tests only look at whether a note is
// empty. The last pair runs the storage command of the command-line tool end to end, using a
// temporary rainfall file.
class TestStorageFormulas : public QObject
{
    Q_OBJECT
private slots:
    void peakShavingByHand_data();
    void peakShavingByHand();
    void peakShavingWithoutVolume();
    void peakRefusals_data();
    void peakRefusals();
    void plainBN_data();
    void plainBN();
    void combinedByHand_data();
    void combinedByHand();
    void combinedRefusals_data();
    void combinedRefusals();
    void sourceByHand_data();
    void sourceByHand();
    void rangeNotes_data();
    void rangeNotes();
    void commandLine_data();
    void commandLine();
};

namespace {
// Fills a PeakInput from positional values in the order b, n, t (min), q (L/(s·ha)), F (ha), ψ, Q′
// (L/s), the same order as the hand values at the top, so each row reads like the formula's
// inputs.
StorageFormulas::PeakInput peak(double b, double n, double t, double q, double F, double psi, double outflow)
{
    StorageFormulas::PeakInput in;
    in.b = b;
    in.n = n;
    in.tMin = t;
    in.qLSha = q;
    in.areaHa = F;
    in.psi = psi;
    in.outflowLs = outflow;
    return in;
}
} // namespace

// Both input structs travel through QTest columns and QFETCH, which need them registered as
// metatypes.
Q_DECLARE_METATYPE(StorageFormulas::PeakInput)
Q_DECLARE_METATYPE(StorageFormulas::CombinedInput)

void TestStorageFormulas::peakShavingByHand_data()
{
    QTest::addColumn<StorageFormulas::PeakInput>("input");
    QTest::addColumn<double>("volume");
    QTest::addColumn<double>("alpha");
    QTest::addColumn<QString>("lastLine");
    // Qmax = ψ·q·F = 0.9·210·2 = 378 L/s, so α = Q′/Qmax = 100/378; the book's last line shows V
    // rounded to two decimals, 390.98.
    QTest::newRow("b 7, n 0.656") << peak(7, 0.656, 30, 210, 2, 0.9, 100) << 390.9843855743779 << 0.26455026455026454
                                  << QStringLiteral("V=390.98 m3");
    // Qmax = 0.6·150·5 = 450 L/s and α = 50/450 = 1/9; V = 1330.598… rounds to 1330.60 and the
    // last line drops the trailing zero, giving 1330.6.
    QTest::newRow("b 12.5, n 0.75") << peak(12.5, 0.75, 60, 150, 5, 0.6, 50) << 1330.5983730682065 << 1.0 / 9
                                    << QStringLiteral("V=1330.6 m3");
}

void TestStorageFormulas::peakShavingByHand()
{
    QFETCH(StorageFormulas::PeakInput, input);
    QFETCH(double, volume);
    QFETCH(double, alpha);
    QFETCH(QString, lastLine);
    // A row's input must pass validation before its result is compared, so every hand row is also
    // a valid input.
    QVERIFY(!StorageFormulas::checkPeak(input));
    const StorageFormulas::PeakResult r = StorageFormulas::peakShaving(input);
    // The hand volume must match to 1e-9 m³; on failure the message prints the computed value with
    // 17 significant digits so the difference can be read off.
    QVERIFY2(qAbs(r.volumeM3 - volume) < 1e-9, qPrintable(QString::number(r.volumeM3, 'g', 17)));
    QVERIFY(qAbs(r.alpha - alpha) < 1e-15);
    // The book uses CRLF line ends; splitting on them and skipping empties makes the last element
    // the closing V= line even when the book ends with a line break.
    const QStringList lines = r.book.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.last(), lastLine);
    // The printed formula must appear verbatim, so any change to its wording in the book fails
    // this test.
    QVERIFY(r.book.contains(QStringLiteral("V = -[0.65/n^1.2 + (b/t)*0.5/(n+0.2) + 1.10]*lg(α+0.3)*Qmax*t")));
}

void TestStorageFormulas::peakShavingWithoutVolume()
{
    // α = 299/300: lg(α + 0.3) > 0, the formula would give −35.5 m³.
    const StorageFormulas::PeakResult r = StorageFormulas::peakShaving(peak(0, 1, 10, 300, 1, 1, 299));
    // Here Qmax = 1·300·1 = 300 L/s and α = 299/300, so lg(α + 0.3) = lg 1.2967 > 0 and the
    // formula turns negative; the result must be exactly zero, with a line in the book and a V=0
    // closing line.
    QCOMPARE(r.volumeM3, 0.0);
    QVERIFY2(r.book.contains(QStringLiteral("按此公式无需削峰调蓄容积")), qPrintable(r.book));
    QVERIFY(r.book.endsWith(QStringLiteral("V=0 m3\r\n")));
}

void TestStorageFormulas::peakRefusals_data()
{
    QTest::addColumn<StorageFormulas::PeakInput>("input");
    QTest::addColumn<QString>("line");
    // Q′ = 400 L/s exceeds Qmax = 378 L/s, so α ≥ 1 and checkPeak refuses; the message quotes the
    // computed Qmax.
    QTest::newRow("outflow above the peak") << peak(7, 0.656, 30, 210, 2, 0.9, 400)
                                            << QStringLiteral("[排放流量Q′(L/s)]不小于进流量峰值Qmax=378L/s（出流比α须小于1），无需削峰调蓄");
    // A finite but huge area is refused by the range check, whose upper bound of 1,000,000 ha
    // appears in the message.
    QTest::newRow("area 1e308") << peak(7, 0.656, 30, 210, 1e308, 0.9, 100) << QStringLiteral("[汇水面积F(ha)]应大于0且不大于1000000");
    QTest::newRow("psi 1.2") << peak(7, 0.656, 30, 210, 2, 1.2, 100) << QStringLiteral("[综合径流系数ψ]应大于0且不大于1");
    // t must be above 0, which also keeps the b/t term of the printed formula finite.
    QTest::newRow("t 0") << peak(7, 0.656, 0, 210, 2, 0.9, 100) << QStringLiteral("[降雨历时t(分钟)]应大于0且不大于14400");
    // n = 0 is refused under the joint b, n label, the same n > 0 rule that plainBN applies to
    // text.
    QTest::newRow("n 0") << peak(7, 0, 30, 210, 2, 0.9, 100) << QStringLiteral("[暴雨强度公式的b、n]应为b≥0、n>0的数值");
}

void TestStorageFormulas::peakRefusals()
{
    QFETCH(StorageFormulas::PeakInput, input);
    QFETCH(QString, line);
    // The result converts to false when the input is valid; here it must hold an error whose
    // line() is compared in full.
    const auto error = StorageFormulas::checkPeak(input);
    QVERIFY(error);
    QCOMPARE(error->line(), line);
}

void TestStorageFormulas::plainBN_data()
{
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("n");
    QTest::addColumn<bool>("plain");
    QTest::newRow("numbers") << QStringLiteral("7") << QStringLiteral("0.656") << true;
    // A b written as an expression in P is not a plain number, so plainBN rejects it; an empty b
    // and n = 0 are rejected as well.
    QTest::newRow("interval expression") << QStringLiteral("(5.6+1.2*ln(P))") << QStringLiteral("0.7") << false;
    QTest::newRow("empty") << QString() << QStringLiteral("0.7") << false;
    QTest::newRow("n zero") << QStringLiteral("7") << QStringLiteral("0") << false;
}

void TestStorageFormulas::plainBN()
{
    QFETCH(QString, b);
    QFETCH(QString, n);
    QFETCH(bool, plain);
    // The bool cast lets the comparison work for whatever bool-convertible type plainBN returns.
    QCOMPARE(bool(StorageFormulas::plainBN(b, n)), plain);
}

void TestStorageFormulas::combinedByHand_data()
{
    QTest::addColumn<StorageFormulas::CombinedInput>("input");
    QTest::addColumn<double>("volume");
    QTest::addColumn<int>("notes");
    // Fields are ti (h), n, n0, Qdr (L/s), β; V = 3600·ti·(n − n0)·Qdr/1000·β = 3600·1·2·0.05·1.2
    // = 432 m³.
    QTest::newRow("ti 1, n 4, n0 2, 50 L/s, β 1.2") << StorageFormulas::CombinedInput{1, 4, 2, 50, 1.2} << 432.0 << 0;
    // 3600·2.5·(5 − 3)·0.12·1.5 = 3240 m³.
    QTest::newRow("ti 2.5, n 5, n0 3, 120 L/s, β 1.5") << StorageFormulas::CombinedInput{2.5, 5, 3, 120, 1.5} << 3240.0 << 0;
    // β = 2 passes checkCombined and gives 3600·1·2·0.05·2 = 720 m³, but adds one note because it
    // lies outside 1.1–1.5.
    QTest::newRow("β 2 outside the range") << StorageFormulas::CombinedInput{1, 4, 2, 50, 2} << 720.0 << 1;
}

void TestStorageFormulas::combinedByHand()
{
    QFETCH(StorageFormulas::CombinedInput, input);
    QFETCH(double, volume);
    QFETCH(int, notes);
    QVERIFY(!StorageFormulas::checkCombined(input));
    const StorageFormulas::Result r = StorageFormulas::combinedOverflow(input);
    QVERIFY(qAbs(r.volumeM3 - volume) < 1e-9);
    // The note count separates in-range rows, which must carry none, from the β = 2 row, whose
    // note text is then checked in the book.
    QCOMPARE(int(r.notes.size()), notes);
    if (notes)
        QVERIFY(r.book.contains(QStringLiteral("注意：安全系数β=2不在规范给出的1.1～1.5之间")));
}

void TestStorageFormulas::combinedRefusals_data()
{
    QTest::addColumn<StorageFormulas::CombinedInput>("input");
    QTest::addColumn<QString>("line");
    // n = n0 would give zero volume; checkCombined refuses it and names n0's value in the message.
    QTest::newRow("n not above n0") << StorageFormulas::CombinedInput{1, 2, 2, 50, 1.2}
                                    << QStringLiteral("[调蓄后截流倍数n]应大于系统原截流倍数n0=2");
    QTest::newRow("ti 0") << StorageFormulas::CombinedInput{0, 4, 2, 50, 1.2} << QStringLiteral("[调蓄时间ti(h)]应大于0且不大于240");
    QTest::newRow("dry flow 0") << StorageFormulas::CombinedInput{1, 4, 2, 0, 1.2} << QStringLiteral("[旱流污水量Qdr(L/s)]应大于0");
}

void TestStorageFormulas::combinedRefusals()
{
    QFETCH(StorageFormulas::CombinedInput, input);
    QFETCH(QString, line);
    const auto error = StorageFormulas::checkCombined(input);
    QVERIFY(error);
    QCOMPARE(error->line(), line);
}

void TestStorageFormulas::sourceByHand_data()
{
    QTest::addColumn<double>("rainfall");
    QTest::addColumn<double>("psi");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("volume");
    QTest::newRow("25 mm, 0.6, 2 ha") << 25.0 << 0.6 << 2.0 << 300.0;
    QTest::newRow("22.375 mm, 0.85, 3.2 ha") << 22.375 << 0.85 << 3.2 << 608.6;
}

void TestStorageFormulas::sourceByHand()
{
    QFETCH(double, rainfall);
    QFETCH(double, psi);
    QFETCH(double, area);
    QFETCH(double, volume);
    // Only H, ψ and F are set, the fourth member left default: 10·25·0.6·2 = 300 m³ and
    // 10·22.375·0.85·3.2 = 608.6 m³.
    const StorageFormulas::SourceInput in{rainfall, psi, area, {}};
    QVERIFY(!StorageFormulas::checkSource(in));
    const StorageFormulas::Result r = StorageFormulas::sourceControl(in);
    QVERIFY(qAbs(r.volumeM3 - volume) < 1e-9);
    QVERIFY(r.book.contains(QStringLiteral("V = 10*H*ψ*F")));
}

void TestStorageFormulas::rangeNotes_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("empty");
    // An empty note means the value lies within the standard's range: β 1.1 is inside, 1.6
    // outside.
    QTest::newRow("β 1.1") << StorageFormulas::betaNote(1.1) << true;
    QTest::newRow("β 1.6") << StorageFormulas::betaNote(1.6) << false;
    // η 0.3 sits on the lower bound and is accepted; 0.95 is above the range.
    QTest::newRow("η 0.3") << StorageFormulas::efficiencyNote(0.3) << true;
    QTest::newRow("η 0.95") << StorageFormulas::efficiencyNote(0.95) << false;
    // Both 4 and 8 mm give empty notes, so the 4–8 mm range includes its ends; 3.9 and 10 mm, just
    // outside, give notes.
    QTest::newRow("4 mm") << StorageFormulas::pollutionRainfallNote(4) << true;
    QTest::newRow("8 mm") << StorageFormulas::pollutionRainfallNote(8) << true;
    QTest::newRow("10 mm") << StorageFormulas::pollutionRainfallNote(10) << false;
    QTest::newRow("3.9 mm") << StorageFormulas::pollutionRainfallNote(3.9) << false;
}

void TestStorageFormulas::rangeNotes()
{
    QFETCH(QString, note);
    QFETCH(bool, empty);
    QCOMPARE(note.isEmpty(), empty);
}

// The command line: each formula's last line, and the book's words that say which method
// was taken. 上海 P = 3, t = 30 min (q = 1600(1 + 0.846 lg 3)/37^0.656 = 210.2020 L/(s·ha),
// python): Qmax = 0.9·210.2020·2 = 378.3636 L/s, α = 0.264296, V = 391.6687 m³. Ten days of
// 1 … 50 mm at 75 % give H = 22.375, shown and used as 22.38 mm: V = 10·22.38·0.6·2 = 268.56 m³.
void TestStorageFormulas::commandLine_data()
{
    // Each row gives the arguments after storage, the exit code, the expected last stdout line,
    // and a fragment that must appear in stdout, or in stderr when the exit code is nonzero.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("lastLine");
    QTest::addColumn<QString>("part");
    // The book shows the substituted formula with Qdr in m³/s: 50 L/s becomes 0.05.
    QTest::newRow("combined")
        << QStringList{QStringLiteral("--combined"), QStringLiteral("--ti"), QStringLiteral("1"), QStringLiteral("--n"),
                       QStringLiteral("4"), QStringLiteral("--n0"), QStringLiteral("2"), QStringLiteral("--dry-flow"),
                       QStringLiteral("50"), QStringLiteral("--beta"), QStringLiteral("1.2")}
        << 0 << QStringLiteral("V=432 m3") << QStringLiteral("=3600*1*(4-2)*0.05*1.2");
    // @ten is replaced by the temporary rainfall file's path; at a 75 % rate H = 22.375 mm is
    // rounded to 22.38 before use, so V = 10·22.38·0.6·2 = 268.56 m³ rather than 268.5.
    QTest::newRow("source from a rate")
        << QStringList{QStringLiteral("--source"), QStringLiteral("--rain"), QStringLiteral("@ten"), QStringLiteral("--rate"),
                       QStringLiteral("75"), QStringLiteral("--area"), QStringLiteral("2"), QStringLiteral("--psi"),
                       QStringLiteral("0.6")}
        << 0 << QStringLiteral("V=268.56 m3") << QStringLiteral("设计降雨量 H = 22.38mm（年径流总量控制率75%");
    QTest::newRow("source typed")
        << QStringList{QStringLiteral("--source"), QStringLiteral("--rainfall"), QStringLiteral("25"), QStringLiteral("--area"),
                       QStringLiteral("2"), QStringLiteral("--psi"), QStringLiteral("0.6")}
        << 0 << QStringLiteral("V=300 m3") << QStringLiteral("=10*25*0.6*2");
    // --standard with -t selects the formula method; the book prints α rounded to four decimals,
    // 0.2643.
    QTest::newRow("standard peak shaving")
        << QStringList{QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("-P"), QStringLiteral("3"),
                       QStringLiteral("--standard"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("--area"),
                       QStringLiteral("2"), QStringLiteral("--psi"), QStringLiteral("0.9"), QStringLiteral("--outflow"),
                       QStringLiteral("100")}
        << 0 << QStringLiteral("V=391.67 m3") << QStringLiteral("出流比 α = Q′/Qmax = 0.2643");
    // 北京's formula of the catalogue is a legacy one: the book says so. P = 5, t = 30 min:
    // q = 2001(1 + 0.811 lg 5)/38^0.711 = 236.0763, V = 461.8754 m³ (python).
    QTest::newRow("standard, legacy formula")
        << QStringList{QStringLiteral("北京"), QStringLiteral("北京"), QStringLiteral("-P"), QStringLiteral("5"),
                       QStringLiteral("--standard"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("--area"),
                       QStringLiteral("2"), QStringLiteral("--psi"), QStringLiteral("0.9"), QStringLiteral("--outflow"),
                       QStringLiteral("100")}
        << 0 << QStringLiteral("V=461.88 m3") << QStringLiteral("数据状态：旧公式");
    // Adding --duration and --step beside --standard still ends on the formula's 391.67 m³, and
    // the book states that the formula's result is the one used.
    QTest::newRow("standard beside the mass balance")
        << QStringList{QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("-P"), QStringLiteral("3"),
                       QStringLiteral("--standard"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("--area"),
                       QStringLiteral("2"), QStringLiteral("--psi"), QStringLiteral("0.9"), QStringLiteral("--outflow"),
                       QStringLiteral("100"), QStringLiteral("--duration"), QStringLiteral("120"), QStringLiteral("--step"),
                       QStringLiteral("5")}
        << 0 << QStringLiteral("V=391.67 m3") << QStringLiteral("本计算采用规范公式的结果");
    // Without --standard the same storm is balanced block by block, giving 562.91 m³, the value
    // hand-checked in tst_storage_tank.cpp.
    QTest::newRow("mass balance says what it is")
        << QStringList{QStringLiteral("上海"), QStringLiteral("上海"), QStringLiteral("-P"), QStringLiteral("3"),
                       QStringLiteral("--duration"), QStringLiteral("120"), QStringLiteral("--step"), QStringLiteral("5"),
                       QStringLiteral("--area"), QStringLiteral("2"), QStringLiteral("--psi"), QStringLiteral("0.9"),
                       QStringLiteral("--outflow"), QStringLiteral("100")}
        << 0 << QStringLiteral("V=562.91 m3") << QStringLiteral("方法：设计暴雨逐时段质量平衡");
    // V = 10·10·2·0.9·1.2 = 216 m³ is still printed with exit code 0; the out-of-range 10 mm only
    // adds a note.
    QTest::newRow("pollution rainfall outside 4-8 mm")
        << QStringList{QStringLiteral("--capture"), QStringLiteral("10"), QStringLiteral("--area"), QStringLiteral("2"),
                       QStringLiteral("--psi"), QStringLiteral("0.9"), QStringLiteral("--beta"), QStringLiteral("1.2")}
        << 0 << QStringLiteral("V=216 m3") << QStringLiteral("注意：径流污染控制的设计降雨量10mm不在规范给出的4～8mm之间");
    // The refused combined input exits with 1 and puts checkCombined's message on stderr.
    QTest::newRow("combined, n not above n0")
        << QStringList{QStringLiteral("--combined"), QStringLiteral("--ti"), QStringLiteral("1"), QStringLiteral("--n"),
                       QStringLiteral("2"), QStringLiteral("--n0"), QStringLiteral("2"), QStringLiteral("--dry-flow"),
                       QStringLiteral("50"), QStringLiteral("--beta"), QStringLiteral("1.2")}
        << 1 << QString() << QStringLiteral("[调蓄后截流倍数n]应大于系统原截流倍数n0=2");
    // Asking for two calculation kinds at once is a usage error, and stderr carries the usage
    // text.
    QTest::newRow("two kinds at once")
        << QStringList{QStringLiteral("--combined"), QStringLiteral("--source")} << 1 << QString() << QStringLiteral("用法：");
}

void TestStorageFormulas::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, lastLine);
    QFETCH(QString, part);
    // Every row writes the rainfall file into a fresh temporary directory, though only the rate
    // row refers to it.
    QTemporaryDir dir;
    const QString ten = dir.filePath(QStringLiteral("ten.csv"));
    {
        // The inner scope closes the file, so its contents are on disk before the command line
        // reads it.
        QFile f(ten);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Ten daily depths of 1 to 50 mm; from them the command derives H = 22.375 mm for a 75 %
        // rate.
        f.write("2001-06-01,1\n2001-06-02,2\n2001-06-03,3\n2001-06-04,5\n2001-06-05,8\n2001-06-06,10\n"
                "2001-06-07,15\n2001-06-08,20\n2001-06-09,30\n2001-06-10,50\n");
    }
    args.replaceInStrings(QStringLiteral("@ten"), ten);
    // storage is the subcommand, placed before the row's arguments.
    const CliResult r = runCli(QStringList{QStringLiteral("storage")} + args);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 0) {
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // trimmed() removes surrounding whitespace, including any carriage return left when
        // splitting on '\n' alone.
        QCOMPARE(lines.last().trimmed(), lastLine);
        QVERIFY2(r.out.contains(part), qPrintable(r.out));
    } else {
        // On failure only stderr is checked, and only for the fragment.
        QVERIFY2(r.err.contains(part), qPrintable(r.err));
    }
}

QTEST_GUILESS_MAIN(TestStorageFormulas)
#include "tst_storage_formulas.moc"
