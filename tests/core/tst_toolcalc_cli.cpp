// The pipe, ditch and materials commands: the tools' own texts on stdout, their messages
// on stderr with exit status 1, and the user pipes file of the program folder taking
// part as in the windows.
#include "hydraulics/PipeCatalogue.h"
#include "tests/common/CliRunner.h"

#include <QTemporaryDir>
#include <QtTest>

// Runs the command-line tool through runCli and checks its exact stdout, stderr and exit status.
// Each run points STORMCALC_PROGRAM_DIR at a new temporary folder, so the only user pipes file the
// tool can see is one the test writes there.
class TestToolCalcCli : public QObject {
    Q_OBJECT
private slots:
    void cliPipeAndDitch_data();
    void cliPipeAndDitch();
    void cliMaterialsWithUserFile();
};

// Each row holds the arguments, the expected exit status, and the exact stdout and stderr text.
// Rows that succeed expect an empty stderr. Rows that fail expect exit status 1 and an empty
// stdout.
void TestToolCalcCli::cliPipeAndDitch_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    // Two catalogue material names, reused by several rows.
    const QString rc = QStringLiteral(u"钢筋混凝土管"), pvc = QStringLiteral(u"PVC-U排水管");
    // With a slope given, the tool picks the diameter: d400 carries 208.26 L/s, which covers the
    // 150 L/s asked for. The m3/h figure is the L/s figure times 3.6 (208.26 × 3.6 ≈ 749.7).
    QTest::newRow("pipe by slope") << QStringList{QStringLiteral("pipe"), rc, "--flow", "150", "--slope", "10"} << 0
                                   << QStringLiteral(u"管径：d400；排水能力：208.26L/s(749.73m3/h)\n") << "";
    // With a diameter given, the tool computes the slope instead. The flow is given in m3/h: 36
    // m3/h is 36 / 3.6 = 10 L/s, and the reported capacity of 11.23 L/s (40.44 m3/h) covers it.
    QTest::newRow("pipe by diameter, m3/h")
        << QStringList{QStringLiteral("pipe"), pvc, "--flow", "36", "--unit", "m3/h", "--diameter", "dn160"} << 0
        << QStringLiteral(u"坡度：3.00‰；排水能力：11.23L/s(40.44m3/h)\n") << "";
    // A bare "160" without the dn prefix is still accepted as the diameter when --by-inner 0 is
    // passed.
    QTest::newRow("pipe by nominal, number only")
        << QStringList{QStringLiteral("pipe"), pvc, "--flow", "10", "--diameter", "160", "--by-inner", "0"} << 0
        << QStringLiteral(u"坡度：2.00‰；排水能力：10.52L/s(37.86m3/h)\n") << "";
    // "." is not a number, so the flow is refused with the error text naming that field.
    QTest::newRow("pipe bad flow") << QStringList{QStringLiteral("pipe"), rc, "--flow", ".", "--slope", "10"} << 1 << ""
                                   << QStringLiteral(u"出错：[雨水流量]数值有误，请检查！\n");
    // At slope 10, no catalogue diameter carries 100000 L/s.
    QTest::newRow("pipe nothing carries it")
        << QStringList{QStringLiteral("pipe"), rc, "--flow", "100000", "--slope", "10"} << 1 << ""
        << QStringLiteral(u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质\n");
    // A ditch kind is not a pipe material, so the pipe command rejects it by name.
    QTest::newRow("pipe unknown material")
        << QStringList{QStringLiteral("pipe"), QStringLiteral(u"矩形明沟"), "--flow", "10", "--slope", "10"} << 1 << ""
        << QStringLiteral(u"没有这种管道材质：矩形明沟\n");
    // The usage text gives --slope and --diameter as alternatives, so passing both ends with the
    // usage text and exit status 1.
    QTest::newRow("pipe slope and diameter")
        << QStringList{QStringLiteral("pipe"), rc, "--flow", "10", "--slope", "10", "--diameter", "d300"} << 1 << ""
        << QStringLiteral(u"用法：pipe 管材 --flow Q [--unit L/s|m3/s|m3/h] (--slope S | --diameter D) "
                          u"[--by-inner 0|1]\n");
    // Only L/s, m3/s and m3/h are accepted as units; the message names the bad unit and lists the
    // valid ones.
    QTest::newRow("pipe bad unit") << QStringList{QStringLiteral("pipe"), rc, "--flow", "10", "--unit", "gpm", "--slope", "10"}
                                   << 1 << "" << QStringLiteral(u"流量单位有误：gpm（可用 L/s、m3/s、m3/h）\n");
    // Worked example for a rectangle: a 0.40 m width at 0.20 m depth gives an area of 0.08 m². The
    // flow of 93.75 L/s divided by that area gives 0.09375 / 0.08 ≈ 1.17 m/s, and 93.75 × 3.6 =
    // 337.50 m3/h.
    QTest::newRow("ditch by depth")
        << QStringList{"ditch", QStringLiteral(u"矩形明沟"), "--width", "0.40", "--roughness", "0.013", "--gradient",
                       "0.005", "--depth", "0.20"}
        << 0 << QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s\n") << "";
    // Given a flow of 0.01 m3/s, the tool solves for the depth. The velocity is 0.01 / (0.4 ×
    // depth); the depth is printed rounded to 0.043 m, and the result is ≈ 0.59 m/s.
    QTest::newRow("ditch by flow")
        << QStringList{"ditch", QStringLiteral(u"矩形明沟"), "--width", "0.4", "--roughness", "0.013", "--gradient",
                       "0.005", "--flow", "0.01", "--unit", "m3/s"}
        << 0 << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s\n") << "";
    // A trapezoid with side slope 0 is refused as a bad value.
    QTest::newRow("ditch trapezoid side slope 0")
        << QStringList{"ditch", QStringLiteral(u"梯形明沟"), "--width", "0.4", "--roughness", "0.013", "--gradient",
                       "0.005", "--side-slope", "0", "--depth", "0.2"}
        << 1 << "" << QStringLiteral(u"出错：[边坡系数]数值有误，请检查！\n");
    // An absurd flow would need a depth over 1000 m, so the tool stops the calculation.
    QTest::newRow("ditch too deep")
        << QStringList{"ditch", QStringLiteral(u"矩形暗沟"), "--width", "0.4", "--roughness", "0.013", "--gradient",
                       "0.005", "--flow", "1e300"}
        << 1 << "" << QStringLiteral(u"有效水深大于1000m，取消计算\n");
    // The message for an unknown ditch kind lists the four kinds the tool accepts.
    QTest::newRow("ditch unknown kind")
        << QStringList{"ditch", QStringLiteral(u"圆形明沟"), "--width", "0.4", "--roughness", "0.013", "--gradient",
                       "0.005", "--depth", "0.2"}
        << 1 << "" << QStringLiteral(u"没有这种明沟样式：圆形明沟（可用 矩形明沟、梯形明沟、矩形暗沟、梯形暗沟）\n");
}

void TestToolCalcCli::cliPipeAndDitch()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QTemporaryDir programDir; // no user pipes file: the built-in catalogue alone
    // The QTemporaryDir is removed when the function returns, so no row's files reach another row.
    const CliResult r = runCli(args, {}, {QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path()});
    // stderr is compared first, so a failing row reports the tool's own message before any stdout
    // difference.
    QCOMPARE(r.err, err);
    QCOMPARE(r.out, out);
    QCOMPARE(r.exitCode, exitCode);
}

// Lists the built-in catalogue first. It then writes three sections to the user pipes file and
// lists again, to see how the file merges in, and finally runs pipe against both an overridden
// material and a new one.
void TestToolCalcCli::cliMaterialsWithUserFile()
{
    QTemporaryDir programDir;
    const QStringList env{QStringLiteral("STORMCALC_PROGRAM_DIR=") + programDir.path()};
    const CliResult plain = runCli({QStringLiteral("materials")}, {}, env);
    QCOMPARE(plain.exitCode, 0);
    // Each listed line is tab-separated: name, prefix, kind, roughness, and the diameters joined
    // by '|'.
    const QStringList catalogue = plain.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(catalogue.size() >= 8);
    QVERIFY(catalogue.contains(QStringLiteral(u"PVC-U排水管\tdn\t塑料管\t0.01\t75|110|125|160|200|250|315")));

    // A section named like a catalogue material overrides it; new sections follow the
    // catalogue from the last to the first.
    const QString file = programDir.filePath(UserPipesFileName());
    // All three calls write to the same file, so the listing afterwards reflects all three
    // sections together.
    SavePipeMaterial(file, QStringLiteral(u"PVC-U排水管"), {"75", "110", "160", "200"}, {"70", "100", "150", "190"},
                     QStringLiteral("De"), QStringLiteral("0.011"), QStringLiteral(u"铸铁管"));
    SavePipeMaterial(file, QStringLiteral(u"甲管"), {"300"}, {"300"}, QStringLiteral("d"), QStringLiteral("0.013"),
                     QStringLiteral(u"钢管"));
    SavePipeMaterial(file, QStringLiteral(u"乙管"), {"400"}, {"400"}, QStringLiteral("d"), QStringLiteral("0.014"),
                     QStringLiteral(u"塑料管"));
    const CliResult user = runCli({QStringLiteral("materials")}, {}, env);
    QCOMPARE(user.exitCode, 0);
    const QStringList lines = user.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Only two lines are added: the section named like a catalogue material replaces its catalogue
    // line instead of adding one.
    QCOMPARE(lines.size(), catalogue.size() + 2);
    // The override keeps the catalogue line's position; only its fields change.
    QCOMPARE(lines.mid(0, catalogue.size()).indexOf(QStringLiteral(u"PVC-U排水管\tDe\t铸铁管\t0.011\t75|110|160|200")),
             catalogue.indexOf(QStringLiteral(u"PVC-U排水管\tdn\t塑料管\t0.01\t75|110|125|160|200|250|315")));
    // The second new section (乙管) is listed before the first one saved, which is the newest-first
    // order the comment above describes.
    QCOMPARE(lines.at(lines.size() - 2), QStringLiteral(u"乙管\td\t塑料管\t0.014\t400"));
    QCOMPARE(lines.last(), QStringLiteral(u"甲管\td\t钢管\t0.013\t300"));

    // The overridden series is all below 300: no diameter for any flow.
    const CliResult pipe = runCli({QStringLiteral("pipe"), QStringLiteral(u"PVC-U排水管"), "--flow", "1", "--slope", "10"}, {}, env);
    // The pipe command also uses the overridden series, not the built-in one.
    QCOMPARE(pipe.exitCode, 1);
    QCOMPARE(pipe.err, QStringLiteral(u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质\n"));
    // A material that exists only in the user file can be used by the pipe command; its single
    // diameter is 400.
    const CliResult added = runCli({QStringLiteral("pipe"), QStringLiteral(u"乙管"), "--flow", "1", "--slope", "10"}, {}, env);
    QCOMPARE(added.exitCode, 0);
    // On failure, the whole stdout is printed to help diagnose the run.
    QVERIFY2(added.out.startsWith(QStringLiteral(u"管径：d400；")), qPrintable(added.out));
}

// QTEST_GUILESS_MAIN creates no GUI application object; the tests only run processes and write
// files.
QTEST_GUILESS_MAIN(TestToolCalcCli)
#include "tst_toolcalc_cli.moc"
