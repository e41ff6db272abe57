// The SWMM 5 model of a designed segment table: the input file read back section by section
// (one conduit per segment with its designed section, ASCII identifiers, levels and offsets
// by hand), the report reader on real report files, the model check with stand-in engines
// that fail, and — when the EPA engine was built beside the tests (STORM_SWMM_ENGINE) — real
// runs: no input errors, continuity within ±1 %, and an undersized pipe that floods the
// manhole above it.
#include "calc/DesignStorm.h"
#include "common/StormError.h"
#include "common/TextFile.h"
#include "detail/DetailDataFile.h"
#include "detail/DetailLevels.h"
#include "detail/ModelCheck.h"
#include "detail/SwmmExport.h"
#include "tests/common/CliRunner.h"
#include "tests/common/TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using SwmmExport::Link;
using SwmmExport::Network;
using SwmmExport::Shape;

namespace {

// The object lines of each section of an input file (comments and blank lines left out),
// split at blanks.
using Sections = QHash<QString, QList<QStringList>>;

Sections sectionsOf(const QStringList &lines)
{
    Sections s;
    QString current;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            current = line;
            s[current];
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || current == QLatin1String("[TITLE]"))
            continue;
        s[current] << line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return s;
}

QStringList rowOf(const Sections &s, const QString &section, const QString &name)
{
    for (const QStringList &row : s.value(section))
        if (row.value(0) == name)
            return row;
    return {};
}

double num(const QString &text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? v : std::nan("");
}

// A rain of a constant intensity: `blocks` blocks of 5 minutes.
SwmmExport::Rain constantRain(double mmH, int blocks)
{
    SwmmExport::Rain r;
    r.stepMin = 5;
    for (int b = 0; b < blocks; ++b)
        r.intensityMmH << mmH;
    return r;
}

// A storm from a depth curve H(t) = i·t with i = 20 / (t + 10)^0.7 mm/min.
DesignStorm::Storm handStorm()
{
    DesignStorm::Input in;
    in.P = 2;
    in.durationMin = 60;
    in.stepMin = 5;
    in.peak = 0.4;
    DesignStorm::Storm s = DesignStorm::build(in, [](double t) { return 20.0 / std::pow(t + 10.0, 0.7) * t; });
    s.formula.status = FormulaStatus::Secondary;
    return s;
}

PipeMaterialSource concreteN()
{
    return [](const QString &name) {
        PipeMaterial m;
        m.name = name;
        m.roughness = name == QStringLiteral("钢筋混凝土管") ? 0.014 : 0;
        return m;
    };
}

DetailCalcList chainFixture()
{
    return LoadDetailData(TestPaths::testData(QStringLiteral("detail/v130.txt"))).content.segments;
}

// A designed chain of three concrete pipes, 50 m each at 5 ‰, from 雨水井1 to the outfall
// 出口井, 0.5 ha of ψ = 0.9 at each of the three upper manholes, ground 2 m above the
// inverts. Full-flow capacity of d600 at 5 ‰, n = 0.013 (Manning, by hand):
// A = 0.2827 m², R = 0.15 m, Q = A·R^(2/3)·√S / n = 0.2827·0.2823·0.0707 / 0.013 = 0.434 m³/s;
// the peak runoff of 1.5 ha under 60 mm/h is at most 1.5·10⁴·0.06/3600 = 0.25 m³/s.
// The undersized variant gives the middle pipe d200: 0.0314·0.1357·0.0707 / 0.013 = 0.023 m³/s,
// far below the 0.17 m³/s of the two upper areas, so 雨水井2 floods.
Network handNetwork(double middleDiameter)
{
    Network n;
    n.title << QStringLiteral("手算管网");
    const QStringList names{QStringLiteral("雨水井1"), QStringLiteral("雨水井2"), QStringLiteral("雨水井3"),
                            QStringLiteral("出口井")};
    for (int k = 0; k < 3; ++k) {
        Link l;
        l.label = names.at(k) + QLatin1Char('-') + names.at(k + 1);
        l.upstream = names.at(k);
        l.downstream = names.at(k + 1);
        l.lengthM = 50;
        l.manningN = 0.013;
        l.shape = Shape::Circular;
        l.diameterM = k == 1 ? middleDiameter : 0.6;
        l.slopePermil = 5;
        l.invertUp = 10.0 - 0.25 * k;
        l.invertDown = 10.0 - 0.25 * (k + 1);
        l.areaHa = 0.5;
        l.psi = 0.9;
        n.links << l;
    }
    for (int i = 0; i < 4; ++i)
        n.manholes << SwmmExport::Manhole{names.at(i), 12.0 - 0.25 * i, std::nullopt, std::nullopt};
    n.rain = constantRain(60, 6);
    return n;
}

QString engine()
{
    return qEnvironmentVariable("STORM_SWMM_ENGINE");
}

bool haveEngine()
{
    const QFileInfo f(engine());
    return !engine().isEmpty() && f.isFile() && f.isExecutable();
}

#define NEED_ENGINE()                                                                                                 \
    if (!haveEngine())                                                                                                \
    QSKIP("no SWMM engine: STORM_SWMM_ENGINE does not name a program (`make test` builds runswmm when the tools "    \
          "folder lies beside the clone)")

QByteArray fixtureReport(const QString &name)
{
    QFile f(TestPaths::testData(QStringLiteral("swmm/") + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A stand-in engine: a shell script in `dir`.
QString script(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestSwmmModel : public QObject {
    Q_OBJECT

private slots:
    void imperviousRule_data();
    void imperviousRule();
    void chainReadsBackSectionBySection();
    void levelsGiveInvertsDepthsAndOffsets();
    void namesStayInComments();
    void refusesWhatItCannotWrite_data();
    void refusesWhatItCannotWrite();
    void readsAFloodedReport();
    void readsADryReport();
    void readsInputErrors();
    void refusesBadReports_data();
    void refusesBadReports();
    void standInEnginesNeverPass_data();
    void standInEnginesNeverPass();
    void engineRunsTheChain_data();
    void engineRunsTheChain();
    void engineFindsTheUndersizedPipe();
    void cliWritesTheModel();
    void cliModelCheck();
};

// %imperv = clamp((ψ − 0.15) / 0.75) × 100, by hand.
void TestSwmmModel::imperviousRule_data()
{
    QTest::addColumn<double>("psi");
    QTest::addColumn<double>("percent");
    QTest::newRow("green") << 0.15 << 0.0;
    QTest::newRow("below green") << 0.05 << 0.0;
    QTest::newRow("hard") << 0.9 << 100.0;
    QTest::newRow("above hard") << 0.95 << 100.0;
    QTest::newRow("half") << 0.525 << 50.0;
    QTest::newRow("0.65") << 0.65 << 66.6667;
}

void TestSwmmModel::imperviousRule()
{
    QFETCH(double, psi);
    QFETCH(double, percent);
    QVERIFY2(std::fabs(SwmmExport::ImperviousPercent(psi) - percent) < 1e-3,
             qPrintable(QString::number(SwmmExport::ImperviousPercent(psi))));
}

// v130.txt: d300 pipe 120 m at 3 ‰, open rectangular ditch 0.4 × 0.25 m 80 m at 2 ‰ (n 0.013)
// with a branch of 0.2 ha and 5 L/s added, covered trapezoidal ditch 0.6 m wide, 0.3 m deep,
// m = 2, 60 m at 1.5 ‰ (n 0.015).
void TestSwmmModel::chainReadsBackSectionBySection()
{
    const DetailCalcList list = chainFixture();
    QCOMPARE(list.size(), 3);
    QTemporaryDir dir;
    const Network n = SwmmExport::NetworkFromChain(list, nullptr, {}, concreteN(), handStorm(), QStringLiteral("广东-广州"));
    const QString path = dir.filePath(QStringLiteral("chain.inp"));
    QStringList warnings;
    SwmmExport::WriteInputFile(path, SwmmExport::InputLines(n, &warnings));

    // Every byte outside the title and the comments is ASCII.
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    bool inTitle = false;
    for (const QByteArray &line : raw.readAll().split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.startsWith('['))
            inTitle = t == "[TITLE]";
        if (inTitle || t.startsWith(';'))
            continue;
        for (char c : t)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, t.constData());
    }

    const QStringList lines = TextFile::read(path).lines;
    QCOMPARE(lines.at(0), QStringLiteral("[TITLE]"));
    QVERIFY(lines.at(1).contains(QStringLiteral("广东-广州")));
    QVERIFY2(lines.at(2).contains(QStringLiteral("数据状态")), qPrintable(lines.at(2)));
    const Sections s = sectionsOf(lines);
    QCOMPARE(rowOf(s, QStringLiteral("[OPTIONS]"), QStringLiteral("FLOW_UNITS")).value(1), QStringLiteral("LPS"));
    QCOMPARE(rowOf(s, QStringLiteral("[OPTIONS]"), QStringLiteral("FLOW_ROUTING")).value(1), QStringLiteral("DYNWAVE"));

    const QList<QStringList> conduits = s.value(QStringLiteral("[CONDUITS]"));
    QCOMPARE(conduits.size(), 3);
    const QStringList from{QStringLiteral("J1"), QStringLiteral("J2"), QStringLiteral("J3")};
    const QList<double> lengths{120, 80, 60};
    const QList<double> roughness{0.014, 0.013, 0.015};
    for (int k = 0; k < 3; ++k) {
        const QStringList &c = conduits.at(k);
        QCOMPARE(c.value(0), QStringLiteral("C%1").arg(k + 1));
        QCOMPARE(c.value(1), from.at(k));
        QCOMPARE(c.value(2), QStringLiteral("J%1").arg(k + 2));
        QCOMPARE(num(c.value(3)), lengths.at(k));
        QCOMPARE(num(c.value(4)), roughness.at(k));
    }
    QCOMPARE(rowOf(s, QStringLiteral("[XSECTIONS]"), QStringLiteral("C1")).mid(1),
             (QStringList{"CIRCULAR", "0.3", "0", "0", "0", "1"}));
    QCOMPARE(rowOf(s, QStringLiteral("[XSECTIONS]"), QStringLiteral("C2")).mid(1),
             (QStringList{"RECT_OPEN", "0.25", "0.4", "0", "0", "1"}));
    QCOMPARE(rowOf(s, QStringLiteral("[XSECTIONS]"), QStringLiteral("C3")).mid(1),
             (QStringList{"TRAPEZOIDAL", "0.3", "0.6", "2", "2", "1"}));

    // Three junctions and the outfall J4; no levels: inverts from the slopes, crown to crown,
    // the outfall at 0: C3 0.09 → 0; C2 ends at max(0.09, 0.09 + 0.3 − 0.25) = 0.14 and
    // starts at 0.14 + 0.16 = 0.30; C1 ends at max(0.30, 0.30 + 0.25 − 0.30) = 0.30 and
    // starts at 0.66. J3 = min(0.09, 0.14): C2 arrives 0.05 above it.
    QCOMPARE(s.value(QStringLiteral("[JUNCTIONS]")).size(), 3);
    QCOMPARE(rowOf(s, QStringLiteral("[OUTFALLS]"), QStringLiteral("J4")).mid(1), (QStringList{"0", "FREE", "NO"}));
    QCOMPARE(num(rowOf(s, QStringLiteral("[JUNCTIONS]"), QStringLiteral("J1")).value(1)), 0.66);
    QCOMPARE(num(rowOf(s, QStringLiteral("[JUNCTIONS]"), QStringLiteral("J2")).value(1)), 0.3);
    QCOMPARE(num(rowOf(s, QStringLiteral("[JUNCTIONS]"), QStringLiteral("J3")).value(1)), 0.09);
    QCOMPARE(num(rowOf(s, QStringLiteral("[CONDUITS]"), QStringLiteral("C2")).value(6)), 0.05);
    QVERIFY(!warnings.isEmpty());

    // Own areas at the upstream manholes, the branch beside the own area of segment 2.
    QCOMPARE(s.value(QStringLiteral("[SUBCATCHMENTS]")).size(), 4);
    const QStringList s1 = rowOf(s, QStringLiteral("[SUBCATCHMENTS]"), QStringLiteral("S1"));
    QCOMPARE(s1.value(2), QStringLiteral("J1"));
    QCOMPARE(num(s1.value(3)), 0.5);
    QCOMPARE(num(s1.value(4)), 66.67);                 // (0.65 − 0.15) / 0.75
    QCOMPARE(num(s1.value(5)), 70.71);                 // √5000
    const QStringList b2 = rowOf(s, QStringLiteral("[SUBCATCHMENTS]"), QStringLiteral("B2"));
    QCOMPARE(b2.value(2), QStringLiteral("J2"));
    QCOMPARE(num(b2.value(3)), 0.2);
    QCOMPARE(num(b2.value(4)), 60.0);                  // (0.6 − 0.15) / 0.75
    QCOMPARE(rowOf(s, QStringLiteral("[INFLOWS]"), QStringLiteral("J2")).value(6), QStringLiteral("5"));
    QCOMPARE(s.value(QStringLiteral("[INFLOWS]")).size(), 1); // 1E-6 L/s at J3 is none

    // The storm: 12 blocks of 5 minutes, the gauge's interval, closed by a zero.
    QCOMPARE(rowOf(s, QStringLiteral("[RAINGAGES]"), QStringLiteral("RG1")).mid(1),
             (QStringList{"INTENSITY", "0:05", "1.0", "TIMESERIES", "TS1"}));
    const QList<QStringList> ts = s.value(QStringLiteral("[TIMESERIES]"));
    QCOMPARE(ts.size(), 13);
    // Depth of the series = H(60) = 20 / 70^0.7 × 60 mm, by hand 61.81 mm (within rounding).
    double depth = 0;
    for (int b = 0; b < 12; ++b)
        depth += num(ts.at(b).value(2)) * 5.0 / 60.0;
    QVERIFY2(std::fabs(depth - 20.0 / std::pow(70.0, 0.7) * 60.0) < 1e-3, qPrintable(QString::number(depth)));
    QCOMPARE(ts.last().mid(1), (QStringList{"1:00", "0"}));

    // Coordinates along the chain by the lengths.
    QCOMPARE(rowOf(s, QStringLiteral("[COORDINATES]"), QStringLiteral("J1")).mid(1), (QStringList{"0", "0"}));
    QCOMPARE(rowOf(s, QStringLiteral("[COORDINATES]"), QStringLiteral("J4")).mid(1), (QStringList{"260", "0"}));
}

// The levels of tst_cli_levels (ground 10.00, 9.90, 9.70, 9.00, 1.20 m deep at manhole 1):
// inverts 8.80 → 8.44, 8.44 → 8.28, 8.09 → 8.00 (a drop of 0.14 at manhole 3).
void TestSwmmModel::levelsGiveInvertsDepthsAndOffsets()
{
    const DetailCalcList list = chainFixture();
    ChainLevelInputs inputs;
    inputs.groundLevels = QStringList{"10.00", "9.90", "9.70", "9.00"};
    inputs.startKind = ChainLevelInputs::Start::Depth;
    inputs.startValue = QStringLiteral("1.20");
    const ChainLevels levels = ComputeChainLevels(list, inputs);
    QVERIFY2(levels.ok, qPrintable(levels.message));
    const Network n = SwmmExport::NetworkFromChain(list, &levels.segments, {}, concreteN(), handStorm(), QStringLiteral("x"));
    QStringList warnings;
    const Sections s = sectionsOf(SwmmExport::InputLines(n, &warnings));
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    const QList<QList<double>> junctions{{8.8, 1.2}, {8.44, 1.46}, {8.09, 1.61}};
    for (int i = 0; i < 3; ++i) {
        const QStringList j = rowOf(s, QStringLiteral("[JUNCTIONS]"), QStringLiteral("J%1").arg(i + 1));
        QCOMPARE(num(j.value(1)), junctions.at(i).at(0));
        QCOMPARE(num(j.value(2)), junctions.at(i).at(1));
    }
    QCOMPARE(num(rowOf(s, QStringLiteral("[OUTFALLS]"), QStringLiteral("J4")).value(1)), 8.0);
    // C2 arrives at J3 at 8.28, 0.19 above the invert of C3 that leaves it.
    QCOMPARE(num(rowOf(s, QStringLiteral("[CONDUITS]"), QStringLiteral("C2")).value(6)), 0.19);
    QCOMPARE(num(rowOf(s, QStringLiteral("[CONDUITS]"), QStringLiteral("C3")).value(5)), 0.0);
    QCOMPARE(num(rowOf(s, QStringLiteral("[CONDUITS]"), QStringLiteral("C1")).value(5)), 0.0);
}

// Manhole names of a network: identifiers J1 … in the order the segments name them; the names
// in the mapping block and in the comment before each node.
void TestSwmmModel::namesStayInComments()
{
    DetailCalcList list = chainFixture();
    const QStringList names{QStringLiteral("雨1"), QStringLiteral("W3-2"), QStringLiteral("雨 3"), QStringLiteral("出口")};
    for (int k = 0; k < 3; ++k) {
        list[k].D_起点井 = names.at(k);
        list[k].D_终点井 = names.at(k + 1);
    }
    const Network n = SwmmExport::NetworkFromChain(list, nullptr, {}, concreteN(), handStorm(), QStringLiteral("x"));
    const QStringList lines = SwmmExport::InputLines(n);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(lines.contains(QStringLiteral(";;J%1 = %2").arg(i + 1).arg(names.at(i))), qPrintable(names.at(i)));
    QVERIFY(lines.contains(QStringLiteral(";;C2 = W3-2-雨 3")));
    const int j2 = int(lines.indexOf(QRegularExpression(QStringLiteral("J2 .*"))));
    QVERIFY(j2 > 0);
    QCOMPARE(lines.at(j2 - 1), QStringLiteral(";井W3-2"));
    QCOMPARE(lines.at(lines.indexOf(QRegularExpression(QStringLiteral("J4 .*"))) - 1), QStringLiteral(";井出口（出口）"));
    // Manholes given with X/Y place the nodes there.
    NetworkManholeList table;
    for (int i = 0; i < 4; ++i)
        table << NetworkManhole{names.at(i), std::nullopt, 100.0 + i, 200.0 - i};
    const Network placed = SwmmExport::NetworkFromChain(list, nullptr, table, concreteN(), handStorm(), QStringLiteral("x"));
    const Sections s = sectionsOf(SwmmExport::InputLines(placed));
    QCOMPARE(rowOf(s, QStringLiteral("[COORDINATES]"), QStringLiteral("J3")).mid(1), (QStringList{"102", "198"}));
}

void TestSwmmModel::refusesWhatItCannotWrite_data()
{
    QTest::addColumn<int>("breakage");
    QTest::addColumn<QString>("message");
    QTest::newRow("no link") << 0 << QStringLiteral("没有管段");
    QTest::newRow("loop") << 1 << QStringLiteral("环");
    QTest::newRow("two outlets") << 2 << QStringLiteral("两条出水管段");
    QTest::newRow("zero length") << 3 << QStringLiteral("长度须大于0");
    QTest::newRow("no section") << 4 << QStringLiteral("还没有断面尺寸");
    QTest::newRow("step of no whole second") << 5 << QStringLiteral("整秒");
    QTest::newRow("same manhole") << 6 << QStringLiteral("相同");
}

void TestSwmmModel::refusesWhatItCannotWrite()
{
    QFETCH(int, breakage);
    QFETCH(QString, message);
    Network n = handNetwork(0.6);
    switch (breakage) {
    case 0: n.links.clear(); break;
    case 1: n.links[2].downstream = n.links[0].upstream; break;
    case 2: n.links[1].upstream = n.links[0].upstream; break;
    case 3: n.links[1].lengthM = 0; break;
    case 4: n.links[1].diameterM = 0; break;
    case 5: n.rain.stepMin = 1.0 / 7; break;
    case 6: n.links[1].downstream = n.links[1].upstream; break;
    }
    try {
        SwmmExport::InputLines(n);
        QFAIL("written");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// The values are those printed in flooded.rpt.
void TestSwmmModel::readsAFloodedReport()
{
    const ModelCheck::Report r = ModelCheck::ParseReport(fixtureReport(QStringLiteral("flooded.rpt")));
    QVERIFY(r.errors.isEmpty());
    QCOMPARE(*r.runoffContinuityPercent, -0.033);
    QCOMPARE(*r.routingContinuityPercent, -0.047);
    QCOMPARE(r.flooding.size(), 2);
    QCOMPARE(r.flooding.at(1).id, QStringLiteral("J2"));
    QCOMPARE(r.flooding.at(1).hours, 0.43);
    QCOMPARE(r.flooding.at(1).maxRateLs, 92.39);
    QCOMPARE(r.flooding.at(1).volumeM3, 67.0);
    QCOMPARE(r.links.size(), 3);
    QCOMPARE(r.links.at(2).id, QStringLiteral("C3"));
    QCOMPARE(r.links.at(2).maxFlowLs, 132.07);
    QCOMPARE(r.links.at(1).fullFlowRatio, 1.10);
    QCOMPARE(r.links.at(0).fullDepthRatio, 1.00);
    QCOMPARE(r.surcharges.size(), 2);
    QCOMPARE(r.surcharges.at(0).hoursFullBoth, 0.32);
    QCOMPARE(r.surcharges.at(0).hoursCapacityLimited, 0.01);

    // As findings of the chain the report was made for.
    const Network n = SwmmExport::NetworkFromChain(chainFixture(), nullptr, {}, concreteN(), handStorm(), QStringLiteral("x"));
    const QStringList lines = ModelCheck::FindingLines(ModelCheck::FindingsOf(r, n));
    QCOMPARE(lines.value(0), QStringLiteral("[模型校核] 井1溢流：溢流历时0.32小时，最大溢流量72.76L/s，溢流总量39m³"));
    QCOMPARE(lines.value(1), QStringLiteral("[模型校核] 井2溢流：溢流历时0.43小时，最大溢流量92.39L/s，溢流总量67m³"));
    // 55.08 / 1.04 = 52.96 L/s full-flow capacity.
    QCOMPARE(lines.value(2), QStringLiteral("[模型校核] 管段1-2最大流量55.08L/s，为满流能力52.96L/s的1.04倍；"
                                            "两端满管0.32小时，受管段能力限制0.01小时"));
    QVERIFY(lines.value(3).startsWith(QStringLiteral("[模型校核] 管段2-3最大流量87.64L/s")));
    QCOMPARE(lines.value(4), QStringLiteral("[模型校核] 地表径流连续性误差-0.03%"));
    QCOMPARE(lines.value(5), QStringLiteral("[模型校核] 管网演算连续性误差-0.05%"));
    QCOMPARE(lines.size(), 6);
}

void TestSwmmModel::readsADryReport()
{
    const ModelCheck::Report r = ModelCheck::ParseReport(fixtureReport(QStringLiteral("dry.rpt")));
    QVERIFY(r.flooding.isEmpty());
    QVERIFY(r.surcharges.isEmpty());
    QCOMPARE(r.links.size(), 2);
    QCOMPARE(*r.routingContinuityPercent, 0.0);
    QCOMPARE(r.links.at(1).maxFlowLs, 2.88);
}

void TestSwmmModel::readsInputErrors()
{
    const ModelCheck::Report r = ModelCheck::ParseReport(fixtureReport(QStringLiteral("input_error.rpt")));
    QCOMPARE(r.errors.size(), 1);
    QVERIFY2(r.errors.at(0).startsWith(QStringLiteral("ERROR 209: undefined object J9")), qPrintable(r.errors.at(0)));
    QVERIFY(r.errors.at(0).contains(QStringLiteral("C2 J2 J9")));
}

void TestSwmmModel::refusesBadReports_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QByteArray good = fixtureReport(QStringLiteral("flooded.rpt"));
    QVERIFY(!good.isEmpty());
    QTest::newRow("truncated") << fixtureReport(QStringLiteral("truncated.rpt")) << QStringLiteral("不完整");
    QTest::newRow("garbage") << fixtureReport(QStringLiteral("garbage.rpt")) << QStringLiteral("不是SWMM报告");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("不是SWMM报告");
    QByteArray damaged = good;
    damaged.replace("92.39", "9x.39");
    QTest::newRow("damaged number") << damaged << QStringLiteral("无法读取");
    QByteArray shortRow = good;
    shortRow.replace("C2                   CONDUIT     87.64     0  01:05      1.04    1.10    0.84",
                     "C2                   CONDUIT     87.64     0  01:05      1.04    1.10");
    QTest::newRow("short row") << shortRow << QStringLiteral("无法读取");
    QByteArray noLinks = good;
    noLinks.replace("Link Flow Summary", "Link Flow Summery");
    QTest::newRow("no link table") << noLinks << QStringLiteral("Link Flow Summary");
    QByteArray noRouting = good;
    noRouting.replace("Flow Routing Continuity", "Flow Routing Kontinuity");
    QTest::newRow("no routing continuity") << noRouting << QStringLiteral("Flow Routing Continuity");
    QByteArray noRows = good;
    const qsizetype at = noRows.indexOf("  J1                      0.32");
    noRows.remove(at, noRows.indexOf('\n', noRows.indexOf('\n', at) + 1) - at);
    QTest::newRow("flood table without rows") << noRows << QStringLiteral("没有数据行");
}

void TestSwmmModel::refusesBadReports()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        ModelCheck::ParseReport(bytes);
        QFAIL("read");
    } catch (const StormError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// Engines that write no report, a garbage report, a report without one of the conduits, or
// never end: never a pass.
void TestSwmmModel::standInEnginesNeverPass_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("message");
    QTest::newRow("no report") << QByteArray("exit 0") << 60000 << QStringLiteral("没有写出报告文件");
    QTest::newRow("garbage") << QByteArray("echo garbage > \"$2\"") << 60000 << QStringLiteral("不是SWMM报告");
    // The dry report names C1 and C2 only; the network has C3 as well.
    QTest::newRow("conduit missing") << QByteArray("cp \"$REPORT\" \"$2\"") << 60000 << QStringLiteral("没有管段");
    QTest::newRow("never ends") << QByteArray("exec sleep 60") << 500 << QStringLiteral("没有结束");
    // A report of input errors, whatever the exit code says (runswmm ends with 0).
    QTest::newRow("input errors") << QByteArray("cp \"$ERRORS\" \"$2\"") << 60000 << QStringLiteral("SWMM模型有错误：ERROR 209");
}

void TestSwmmModel::standInEnginesNeverPass()
{
    QFETCH(QByteArray, body);
    QFETCH(int, timeoutMs);
    QFETCH(QString, message);
    QTemporaryDir dir;
    body.replace("$REPORT", TestPaths::testData(QStringLiteral("swmm/dry.rpt")).toUtf8());
    body.replace("$ERRORS", TestPaths::testData(QStringLiteral("swmm/input_error.rpt")).toUtf8());
    const QString engine = script(dir, QStringLiteral("engine.sh"), body);
    ModelCheck::ProcessRunner runner;
    const ModelCheck::Outcome o = ModelCheck::Check(handNetwork(0.6), engine, runner, timeoutMs);
    QVERIFY(!o.ok);
    QVERIFY(o.findings.isEmpty());
    QVERIFY2(o.message.contains(message), qPrintable(o.message));
}

void TestSwmmModel::engineRunsTheChain_data()
{
    QTest::addColumn<bool>("withLevels");
    QTest::newRow("levels from the slopes") << false;
    QTest::newRow("levels of the chain") << true;
}

// The chain fixture runs without input errors; its continuity errors stay within ±1 %.
void TestSwmmModel::engineRunsTheChain()
{
    QFETCH(bool, withLevels);
    NEED_ENGINE();
    const DetailCalcList list = chainFixture();
    ChainLevelInputs inputs;
    inputs.groundLevels = QStringList{"10.00", "9.90", "9.70", "9.00"};
    inputs.startValue = QStringLiteral("1.20");
    const ChainLevels levels = ComputeChainLevels(list, inputs);
    QVERIFY(levels.ok);
    const Network n = SwmmExport::NetworkFromChain(list, withLevels ? &levels.segments : nullptr, {}, concreteN(),
                                                   handStorm(), QStringLiteral("广东-广州"));
    ModelCheck::ProcessRunner runner;
    const ModelCheck::Outcome o = ModelCheck::Check(n, engine(), runner);
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(o.report.errors.isEmpty());
    QVERIFY(o.report.runoffContinuityPercent && o.report.routingContinuityPercent);
    QVERIFY2(std::fabs(*o.report.runoffContinuityPercent) <= 1.0, qPrintable(QString::number(*o.report.runoffContinuityPercent)));
    QVERIFY2(std::fabs(*o.report.routingContinuityPercent) <= 1.0, qPrintable(QString::number(*o.report.routingContinuityPercent)));
    QCOMPARE(o.report.links.size(), 3);
}

// The hand-sized chain stays dry; with d200 in the middle, 雨水井2 floods and the check says
// so, while the outfall's neighbour 雨水井3 (d600 below it) stays dry.
void TestSwmmModel::engineFindsTheUndersizedPipe()
{
    NEED_ENGINE();
    ModelCheck::ProcessRunner runner;
    const ModelCheck::Outcome good = ModelCheck::Check(handNetwork(0.6), engine(), runner);
    QVERIFY2(good.ok, qPrintable(good.message));
    QVERIFY(good.report.flooding.isEmpty());
    for (const ModelCheck::Finding &f : good.findings)
        QVERIFY2(!f.problem, qPrintable(f.text));
    QCOMPARE(good.findings.value(0).text, QStringLiteral("[模型校核] 设计暴雨下各井均无溢流，各管段最大流量均未超过满流能力"));
    // Peak flow in the last pipe: at most the 0.25 m³/s of 1.5 ha under 60 mm/h.
    QVERIFY(good.report.links.at(2).maxFlowLs <= 250.0);
    QVERIFY(good.report.links.at(2).maxFlowLs > 100.0);

    const ModelCheck::Outcome bad = ModelCheck::Check(handNetwork(0.2), engine(), runner);
    QVERIFY2(bad.ok, qPrintable(bad.message));
    QStringList flooded;
    for (const ModelCheck::Finding &f : bad.findings)
        if (f.kind == ModelCheck::Finding::Kind::Manhole)
            flooded << f.name;
    QVERIFY2(flooded.contains(QStringLiteral("雨水井2")), qPrintable(flooded.join(QLatin1Char(','))));
    QVERIFY2(!flooded.contains(QStringLiteral("雨水井3")), qPrintable(flooded.join(QLatin1Char(','))));
    bool named = false;
    for (const QString &line : ModelCheck::FindingLines(bad.findings))
        named = named || line.startsWith(QStringLiteral("[模型校核] 井雨水井2溢流"));
    QVERIFY(named);
    bool overloaded = false;
    for (const ModelCheck::Finding &f : bad.findings)
        overloaded = overloaded || (f.kind == ModelCheck::Finding::Kind::Segment && f.index == 1);
    QVERIFY(overloaded);
}

void TestSwmmModel::cliWritesTheModel()
{
    QTemporaryDir dir;
    const QString inp = dir.filePath(QStringLiteral("chain.inp"));
    const CliResult r = runCli({QStringLiteral("detail-swmm"), TestPaths::testData(QStringLiteral("detail/v130.txt")),
                                QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"),
                                QStringLiteral("上海"), QStringLiteral("--swmm"), inp, QStringLiteral("--storm-duration"),
                                QStringLiteral("60")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("SWMM模型：3个管段，4个井\nJ1\t1\n")));
    const Sections s = sectionsOf(TextFile::read(inp).lines);
    QCOMPARE(s.value(QStringLiteral("[CONDUITS]")).size(), 3);
    QCOMPARE(s.value(QStringLiteral("[TIMESERIES]")).size(), 13);
    // Without the storm's place the command says what to give.
    const CliResult none = runCli({QStringLiteral("detail-swmm"), TestPaths::testData(QStringLiteral("detail/v130.txt"))});
    QCOMPARE(none.exitCode, 1);
    QVERIFY(none.err.startsWith(QStringLiteral("用法：detail-swmm")));
}

void TestSwmmModel::cliModelCheck()
{
    const QStringList args{QStringLiteral("detail-model-check"), TestPaths::testData(QStringLiteral("detail/v130.txt")),
                           QStringLiteral("--province"), QStringLiteral("上海"), QStringLiteral("--city"), QStringLiteral("上海")};
    const CliResult missing = runCli(args + QStringList{QStringLiteral("--engine"), QStringLiteral("/nonexistent/runswmm")});
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.contains(QStringLiteral("没有找到SWMM计算程序")), qPrintable(missing.err));
    NEED_ENGINE();
    const CliResult r = runCli(args + QStringList{QStringLiteral("--engine"), engine()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    for (const QString &line : lines)
        QVERIFY2(line.startsWith(QStringLiteral("[模型校核] ")), qPrintable(line));
    QVERIFY(r.out.contains(QStringLiteral("管网演算连续性误差")));
}

QTEST_GUILESS_MAIN(TestSwmmModel)
#include "tst_swmm_model.moc"
