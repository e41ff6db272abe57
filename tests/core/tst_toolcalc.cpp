// The pipe tool and the ditch tool without their windows: the texts they read, and the
// result lines, balloons and messages they give.
#include "hydraulics/PipeCatalogue.h"
#include "common/NumberKeys.h"
#include "hydraulics/ToolCalc.h"

#include <QHash>
#include <QtTest>

using namespace ToolCalc;

namespace {

// Builds a material from '|'-separated nominal and inner series via SplitSeries; entry i of one
// series pairs with entry i of the other.
PipeMaterial material(const QString &name, const QString &nominal, const QString &inner, const QString &prefix,
                      double roughness, const QString &type)
{
    PipeMaterial m;
    m.name = name;
    m.nominal = SplitSeries(nominal);
    m.inner = SplitSeries(inner);
    m.prefix = prefix;
    m.roughness = roughness;
    m.pipeType = type;
    return m;
}

// The materials of the tests, served the way LoadPipeMaterial serves them: an unknown
// name gives the empty material.
PipeMaterialSource testMaterials()
{
    // Keyed by the same name stored inside each material.
    QHash<QString, PipeMaterial> all;
    const QString plastic = QStringLiteral(u"塑料管"), iron = QStringLiteral(u"铸铁管");
    // Nominal and inner series are equal here, so it does not matter whether the tool works by
    // inner diameter.
    all.insert(QStringLiteral(u"钢筋混凝土管"),
               material(QStringLiteral(u"钢筋混凝土管"), QStringLiteral("300|400|500|600"),
                        QStringLiteral("300|400|500|600"), QStringLiteral("d"), 0.013, plastic));
    // The inner diameters are smaller than the nominal ones, which lets pipeToolByInner tell the
    // two modes apart.
    all.insert(QStringLiteral(u"PVC-U排水管"),
               material(QStringLiteral(u"PVC-U排水管"), QStringLiteral("75|110|125|160|200|250|315"),
                        QStringLiteral("70.4|103.6|118.6|152|190.2|237.6|299.6"), QStringLiteral("dn"), 0.010, plastic));
    // Every size is below 300, the case the pipe tool rejects whatever the slope.
    all.insert(QStringLiteral(u"小管"), material(QStringLiteral(u"小管"), QStringLiteral("75|110|160|200"),
                                                 QStringLiteral("75|110|160|200"), QStringLiteral("dn"), 0.010, plastic));
    // The two single-size materials differ only in pipe type, isolating the velocity limit that
    // depends on it.
    all.insert(QStringLiteral(u"铸铁300"), material(QStringLiteral(u"铸铁300"), QStringLiteral("300"),
                                                    QStringLiteral("300"), QStringLiteral("DN"), 0.013, iron));
    all.insert(QStringLiteral(u"塑料300"), material(QStringLiteral(u"塑料300"), QStringLiteral("300"),
                                                    QStringLiteral("300"), QStringLiteral("DN"), 0.013, plastic));
    // The lambda holds its own copy of the hash. value() gives a default-constructed material,
    // with empty series, for an unknown name, and the name is then set so even that material
    // carries the name asked for.
    return [all](const QString &name) {
        PipeMaterial m = all.value(name);
        m.name = name;
        return m;
    };
}

// Used in every list of bad inputs to show that an overflowing number is refused; row names
// shorten it to "huge".
const QString tooLarge = QString(400, QLatin1Char('9')); // beyond the range of a double

} // namespace

class TestToolCalc : public QObject {
    Q_OBJECT
private slots:
    void flowUnits_data();
    void flowUnits();
    void readToolValue_data();
    void readToolValue();
    void droppedKeys_data();
    void droppedKeys();
    void diameterNumber_data();
    void diameterNumber();
    void toolMaterialList_data();
    void toolMaterialList();
    void openingFlowText_data();
    void openingFlowText();

    void pipeTool_data();
    void pipeTool();
    void pipeToolBadInputs_data();
    void pipeToolBadInputs();
    void pipeToolFlowUnitsAgree();
    void pipeToolByInner();

    void ditchTool_data();
    void ditchTool();
    void ditchToolBadInputs_data();
    void ditchToolBadInputs();
    void ditchCoveredCarriesLess();
    void ditchDepthInWholeMillimetres();
};

// One L/s is 3.6 m3/h and 0.001 m3/s: 36 / 3.6 = 10 and 93.75 * 3.6 = 337.5.
void TestToolCalc::flowUnits_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("ls");
    QTest::addColumn<double>("m3h");
    QTest::newRow("36 m3/h is 10 L/s") << "m3/h" << 36.0 << 10.0 << 36.0;
    QTest::newRow("0.01 m3/s") << "m3/s" << 0.01 << 10.0 << 36.0;
    QTest::newRow("L/s") << "L/s" << 93.75 << 93.75 << 337.5;
    // Finding the unit index ignores letter case.
    QTest::newRow("unit letters ignore case") << "l/S" << 10.0 << 10.0 << 36.0;
}

// FlowFromUnit fills all three units from one value and a unit index.
void TestToolCalc::flowUnits()
{
    QFETCH(QString, unit);
    QFETCH(double, value);
    QFETCH(double, ls);
    QFETCH(double, m3h);
    const int index = FlowUnitIndex(unit);
    QVERIFY(index >= 0);
    const Flow f = FlowFromUnit(value, index);
    QCOMPARE(f.ls, ls);
    // QCOMPARE on doubles is fuzzy, so rounding in the m3/s row's conversion does not fail it.
    QCOMPARE(f.m3h, m3h);
    QCOMPARE(f.m3s, ls / 1000.0);
}

// Only a positive decimal in plain digits, with at most one point, is accepted.
void TestToolCalc::readToolValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "10" << true << 10.0;
    QTest::newRow("decimal") << "0.013" << true << 0.013;
    // A point with digits on only one side is still a number.
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    // Zero, written in any form, is refused like an invalid entry.
    QTest::newRow("zero") << "0" << false << 0.0;
    QTest::newRow("zero decimals") << "0.000" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("digits and letters") << "12a" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("negative") << "-3" << false << 0.0;
    // 400 nines overflow a double and are refused rather than read as infinity.
    QTest::newRow("beyond a double") << tooLarge << false << 0.0;
}

void TestToolCalc::readToolValue()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    // Starting at -1 shows whether a failed read leaves the output untouched.
    double read = -1;
    QCOMPARE(ReadToolValue(text, &read), ok);
    if (ok)
        QCOMPARE(read, value);
    else
        QCOMPARE(read, -1.0);
}

// isDropped decides which key presses a number field ignores. Digits, the point, control keys and
// keys typing nothing pass; any other printable text is dropped.
void TestToolCalc::droppedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("dropped");
    const int none = Qt::NoModifier;
    QTest::newRow("digit") << int(Qt::Key_7) << "7" << none << false;
    QTest::newRow("point") << int(Qt::Key_Period) << "." << none << false;
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b" << none << false;
    QTest::newRow("arrow") << int(Qt::Key_Left) << "" << none << false;
    QTest::newRow("letter") << int(Qt::Key_A) << "a" << none << true;
    QTest::newRow("minus") << int(Qt::Key_Minus) << "-" << none << true;
    QTest::newRow("comma") << int(Qt::Key_Comma) << "," << none << true;
    QTest::newRow("blank") << int(Qt::Key_Space) << " " << none << true;
    // Only ASCII digits count: the full-width digit is dropped.
    QTest::newRow("full-width digit") << int(Qt::Key_unknown) << "５" << none << true;
    // Shortcuts type nothing themselves, whatever text the platform gives them.
    QTest::newRow("paste") << int(Qt::Key_V) << "v" << int(Qt::ControlModifier) << false;
    // With Control alone the key is treated as a shortcut and passes, whatever its text.
    QTest::newRow("select all") << int(Qt::Key_A) << "\x01" << int(Qt::ControlModifier) << false;
    QTest::newRow("shifted letter") << int(Qt::Key_A) << "A" << int(Qt::ShiftModifier) << true;
    // Control with Alt, as AltGr arrives, is typing: the euro sign is dropped like any letter.
    QTest::newRow("AltGr letter") << int(Qt::Key_E) << "€" << int(Qt::ControlModifier | Qt::AltModifier) << true;
}

void TestToolCalc::droppedKeys()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(int, modifiers);
    QFETCH(bool, dropped);
    QCOMPARE(NumberKeys::isDropped(key, text, Qt::KeyboardModifiers(modifiers)), dropped);
}

// DiameterNumber reads the run of digits and points after any leading letters and ignores what
// follows; an empty text, no digits or a run that is not one number give 0.
void TestToolCalc::diameterNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("prefix dn") << "dn110" << 110.0;
    QTest::newRow("prefix DN") << "DN300" << 300.0;
    QTest::newRow("decimal") << "d110.5" << 110.5;
    QTest::newRow("no prefix") << "400" << 400.0;
    QTest::newRow("text after the run") << "De160mm" << 160.0;
    QTest::newRow("no selection") << "" << 0.0;
    QTest::newRow("no digits") << "dn" << 0.0;
    // Two points make the run invalid, so the result is 0, not 1.2.
    QTest::newRow("run no number") << "dn1.2.3" << 0.0;
}

void TestToolCalc::diameterNumber()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(DiameterNumber(text), number);
}

// AddDitchKinds appends the ditch kinds after the pipes, so by the row names indices 3 to 6 of the
// extended list are ditch kinds. ToolMaterialList keeps only the pipes and maps the selection into
// them.
void TestToolCalc::toolMaterialList_data()
{
    QTest::addColumn<QStringList>("main");
    QTest::addColumn<int>("mainIndex");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("selected");
    const QStringList pipes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QStringList withDitches = pipes;
    AddDitchKinds(withDitches);
    QTest::newRow("pipe selected") << pipes << 2 << pipes << 2;
    QTest::newRow("ditch kinds removed, pipe kept") << withDitches << 1 << pipes << 1;
    // A selected ditch kind has no place in the pipe list, so the first pipe is selected instead.
    QTest::newRow("ditch kind selected gives first") << withDitches << 4 << pipes << 0;
    QTest::newRow("last ditch kind selected gives first") << withDitches << 6 << pipes << 0;
    QTest::newRow("nothing selected gives first") << pipes << -1 << pipes << 0;
    // An empty list has nothing to select, giving -1.
    QTest::newRow("empty list") << QStringList() << -1 << QStringList() << -1;
}

void TestToolCalc::toolMaterialList()
{
    QFETCH(QStringList, main);
    QFETCH(int, mainIndex);
    QFETCH(QStringList, list);
    QFETCH(int, selected);
    // Starting at -2, a value neither function nor test uses, shows that the index is always
    // written.
    int index = -2;
    QCOMPARE(ToolMaterialList(main, mainIndex, &index), list);
    QCOMPARE(index, selected);
}

// The flow text has at most two decimals, with trailing zeros and a bare point dropped.
void TestToolCalc::openingFlowText_data()
{
    QTest::addColumn<double>("flow");
    QTest::addColumn<QString>("text");
    QTest::newRow("two decimals, half up") << 12.345 << "12.35";
    QTest::newRow("no trailing zeros") << 10.0 << "10";
    QTest::newRow("long fraction") << 6.0666666666 << "6.07";
    QTest::newRow("zero") << 0.0 << "0";
}

void TestToolCalc::openingFlowText()
{
    QFETCH(double, flow);
    QFETCH(QString, text);
    QCOMPARE(OpeningFlowText(flow), text);
}

// The unit column is a unit index; pipeToolFlowUnitsAgree pairs 0 with L/s, 1 with m3/s and 2 with
// m3/h.
void TestToolCalc::pipeTool_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("bySlope");
    QTest::addColumn<QString>("slope");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");     // result line or message
    QTest::addColumn<QString>("selected"); // diameter to select, or slope written back
    // Statuses are compared as int so the enum needs no registered metatype.
    const int ok = int(PipeToolOutcome::Status::Ok), failed = int(PipeToolOutcome::Status::SearchFailed);
    const QString noDiameter = QStringLiteral(u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");
    const QString tooFast = QStringLiteral(u"管径太小，超出流速限制：金属管10m/s;非金属管5m/s");

    // A full d400 at 10 per mille with n = 0.013: v = 0.1^(2/3) * 0.1 / 0.013, Q = 208.26 L/s.
    QTest::newRow("only 400 carries it") << QStringLiteral(u"钢筋混凝土管") << "150" << 0 << true << "10" << ""
                                         << ok << QStringLiteral(u"管径：d400；排水能力：208.26L/s(749.73m3/h)") << "d400";
    // The search begins at the first size of at least 300, dn315. With inner 299.6 and n = 0.010:
    // R = 0.0749, v = 0.1777 * 0.1 / 0.010 = 1.777 m/s, A = 0.0705 m2, Q = 125.26 L/s.
    QTest::newRow("small flow takes 300, not less") << QStringLiteral(u"PVC-U排水管") << "1" << 0 << true << "10" << ""
                                                    << ok << QStringLiteral(u"管径：dn315；排水能力：125.26L/s(450.95m3/h)")
                                                    << "dn315";
    // No size reaches 300, so the search fails even at a steep slope, as the next row shows.
    QTest::newRow("series all below 300") << QStringLiteral(u"小管") << "0.001" << 0 << true << "10" << "" << failed
                                          << noDiameter << "";
    QTest::newRow("series all below 300, steep") << QStringLiteral(u"小管") << "0.001" << 0 << true << "1000" << ""
                                                 << failed << noDiameter << "";
    QTest::newRow("nothing carries it") << QStringLiteral(u"钢筋混凝土管") << "100000" << 0 << true << "10" << ""
                                        << failed << noDiameter << "";
    // An unknown material arrives with empty series and fails with the same message.
    QTest::newRow("unknown material") << QStringLiteral(u"没有的管") << "10" << 0 << true << "10" << "" << failed
                                      << noDiameter << "";
    // dn160 (inner 152) needs 3 per mille for 10 L/s (36 m3/h).
    QTest::newRow("slope for dn160, m3/h") << QStringLiteral(u"PVC-U排水管") << "36" << 2 << false << "" << "dn160"
                                           << ok << QStringLiteral(u"坡度：3.00‰；排水能力：11.23L/s(40.44m3/h)")
                                           << "3.00";
    // d300 at 2 per mille already carries 43.25 L/s, far above 0.001, so the slope stops at its
    // floor of 2, not lower.
    QTest::newRow("never below 2") << QStringLiteral(u"钢筋混凝土管") << "0.001" << 0 << false << "" << "d300" << ok
                                   << QStringLiteral(u"坡度：2.00‰；排水能力：43.25L/s(155.69m3/h)") << "2.00";
    // With no diameter chosen, the last size of the series, dn315, is used: at 2 per mille it
    // carries 56.02 L/s.
    QTest::newRow("no diameter selected takes the last") << QStringLiteral(u"PVC-U排水管") << "36" << 2 << false << ""
                                                         << "" << ok
                                                         << QStringLiteral(u"坡度：2.00‰；排水能力：56.02L/s(201.67m3/h)")
                                                         << "2.00";
    // A diameter missing from the series falls back to the last size, giving the same result as no
    // selection.
    QTest::newRow("diameter not in series takes the last") << QStringLiteral(u"PVC-U排水管") << "36" << 2 << false
                                                           << "" << "dn999" << ok
                                                           << QStringLiteral(u"坡度：2.00‰；排水能力：56.02L/s(201.67m3/h)")
                                                           << "2.00";
    // 400 L/s full in a 300 circle flows at 0.4 / 0.0707 = 5.66 m/s, over the 5 m/s allowed for a
    // non-metal pipe.
    QTest::newRow("plastic stops at 5 m/s") << QStringLiteral(u"塑料300") << "400" << 0 << false << "" << "DN300"
                                            << failed << tooFast << "";
    // The same 5.66 m/s is within the 10 m/s allowed for metal; at 172 per mille, v = 5.67 m/s and
    // Q = 401.05 L/s.
    QTest::newRow("metal passes up to 10 m/s") << QStringLiteral(u"铸铁300") << "400" << 0 << false << "" << "DN300"
                                               << ok << QStringLiteral(u"坡度：172.00‰；排水能力：401.05L/s(1443.77m3/h)")
                                               << "172.00";
    // When the slope is solved for, its own text is not read, so "abc" raises no error.
    QTest::newRow("slope text not read by diameter") << QStringLiteral(u"钢筋混凝土管") << "0.001" << 0 << false
                                                     << "abc" << "d300" << ok
                                                     << QStringLiteral(u"坡度：2.00‰；排水能力：43.25L/s(155.69m3/h)")
                                                     << "2.00";
}

// Every row works by inner diameter. On success the value written back to the input the tool
// solves for, diameter or slope, is checked; on failure only the message is set.
void TestToolCalc::pipeTool()
{
    QFETCH(QString, material);
    QFETCH(QString, flow);
    QFETCH(int, unit);
    QFETCH(bool, bySlope);
    QFETCH(QString, slope);
    QFETCH(QString, diameter);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, selected);

    PipeToolInput in;
    in.material = material;
    in.flowText = flow;
    in.flowUnit = unit;
    in.byInner = true;
    in.bySlope = bySlope;
    in.slopeText = slope;
    in.diameterText = diameter;
    const PipeToolOutcome o = PipeToolCalc(in, testMaterials());
    QCOMPARE(int(o.status), status);
    if (o.status == PipeToolOutcome::Status::Ok) {
        QCOMPARE(o.resultLine, text);
        QVERIFY(o.message.isEmpty());
        QCOMPARE(bySlope ? o.diameterText : o.slopeText, selected);
    } else {
        QCOMPARE(o.message, text);
        QVERIFY(o.resultLine.isEmpty());
    }
}

// Each bad value is tried once in the flow and once in the slope, the other field holding a valid
// 10.
void TestToolCalc::pipeToolBadInputs_data()
{
    QTest::addColumn<QString>("flow");
    QTest::addColumn<QString>("slope");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("balloon");
    const QString flowBalloon = QStringLiteral(u"出错：[雨水流量]数值有误，请检查！");
    const QString slopeBalloon = QStringLiteral(u"出错：[管道坡度]数值有误，请检查！");
    const int flowField = int(PipeField::Flow), slopeField = int(PipeField::Slope);
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("0"), QStringLiteral("abc"), tooLarge}) {
        // The overflowing value is named "huge" to keep the row name short.
        const QByteArray name = bad.size() > 10 ? QByteArray("huge") : bad.toUtf8();
        QTest::newRow(("flow '" + name + "'").constData()) << bad << "10" << flowField << flowBalloon;
        QTest::newRow(("slope '" + name + "'").constData()) << "10" << bad << slopeField << slopeBalloon;
    }
    // With both fields bad only the flow is reported, so flow is checked first.
    QTest::newRow("flow checked before slope") << "." << "." << flowField << flowBalloon;
}

// The outcome names the faulty field and its balloon text and leaves the result line empty.
void TestToolCalc::pipeToolBadInputs()
{
    QFETCH(QString, flow);
    QFETCH(QString, slope);
    QFETCH(int, field);
    QFETCH(QString, balloon);
    PipeToolInput in;
    in.material = QStringLiteral(u"钢筋混凝土管");
    in.flowText = flow;
    in.slopeText = slope;
    const PipeToolOutcome o = PipeToolCalc(in, testMaterials());
    QCOMPARE(int(o.status), int(PipeToolOutcome::Status::InputError));
    QCOMPARE(int(o.field), field);
    QCOMPARE(o.balloon, balloon);
    QVERIFY(o.resultLine.isEmpty());
}

// 10 L/s, 36 m3/h and 0.01 m3/s are one flow, so dn110 must give the same result line for each.
void TestToolCalc::pipeToolFlowUnitsAgree()
{
    PipeToolInput in;
    in.material = QStringLiteral(u"PVC-U排水管");
    in.bySlope = false;
    in.diameterText = QStringLiteral("dn110");
    in.flowText = QStringLiteral("10");
    in.flowUnit = 0;
    const PipeToolOutcome ls = PipeToolCalc(in, testMaterials());
    in.flowText = QStringLiteral("36");
    in.flowUnit = 2;
    const PipeToolOutcome m3h = PipeToolCalc(in, testMaterials());
    in.flowText = QStringLiteral("0.01");
    in.flowUnit = 1;
    const PipeToolOutcome m3s = PipeToolCalc(in, testMaterials());
    QCOMPARE(int(ls.status), int(PipeToolOutcome::Status::Ok));
    QCOMPARE(m3h.resultLine, ls.resultLine);
    QCOMPARE(m3s.resultLine, ls.resultLine);
    // The flow given in m3/h is held as 10 L/s in the outcome.
    QCOMPARE(m3h.flow.ls, 10.0);
}

void TestToolCalc::pipeToolByInner()
{
    // The same nominal 160 is a 152 mm circle by its inner diameter and a 160 mm circle
    // otherwise: the larger circle carries 10 L/s at 2 per mille, the smaller needs 3.
    PipeToolInput in;
    in.material = QStringLiteral(u"PVC-U排水管");
    in.bySlope = false;
    in.diameterText = QStringLiteral("dn160");
    in.flowText = QStringLiteral("10");
    in.byInner = true;
    const PipeToolOutcome inner = PipeToolCalc(in, testMaterials());
    in.byInner = false;
    const PipeToolOutcome nominal = PipeToolCalc(in, testMaterials());
    // calcDiameter shows which circle was used. At 2 per mille the 160 circle gives R = 0.04, v =
    // 0.523 m/s and Q = 10.52 L/s, enough for 10; the 152 circle gives 9.17, so 3 per mille is
    // needed.
    QCOMPARE(inner.pipe.calcDiameter, 152.0);
    QCOMPARE(nominal.pipe.calcDiameter, 160.0);
    QCOMPARE(inner.slopeText, QStringLiteral("3.00"));
    QCOMPARE(nominal.slopeText, QStringLiteral("2.00"));
}

// In depth mode the flow for the given depth is computed; otherwise the depth for the given flow.
void TestToolCalc::ditchTool_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("byDepth");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("flow");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("line");
    const int ok = int(DitchToolOutcome::Status::Ok);
    const QString rectOpen = QStringLiteral(u"矩形明沟"), trapOpen = QStringLiteral(u"梯形明沟");
    const QString rectCovered = QStringLiteral(u"矩形暗沟"), trapCovered = QStringLiteral(u"梯形暗沟");
    // Width 0.40, n 0.013 and J 0.005 in every row (the window's initial values).
    // A = 0.08, P = 0.8, R = 0.1: v = 0.1^(2/3) * 0.005^(1/2) / 0.013 = 1.1719, Q = 0.09375.
    QTest::newRow("opening values") << rectOpen << "2.00" << true << "0.20" << "10" << 0 << ok
                                    << QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
    // A rectangle has no side slope, so invalid text there is ignored.
    QTest::newRow("side slope not read for a rectangle") << rectOpen << "abc" << true << "0.20" << "10" << 0 << ok
                                                         << QStringLiteral(u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s");
    // Covered rectangle: P = 2B + 2h = 1.2, R = 0.0667.
    QTest::newRow("covered rectangle") << rectCovered << "2.00" << true << "0.20" << "10" << 0 << ok
                                       << QStringLiteral(u"流量：71.54 L/s (257.56 m3/h) 流速：0.89 m/s");
    // Trapezoid m = 2: A = 0.16, P = 0.4 + 2 * sqrt(5) * 0.2 = 1.2944.
    QTest::newRow("open trapezoid") << trapOpen << "2.00" << true << "0.20" << "10" << 0 << ok
                                    << QStringLiteral(u"流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s");
    // Covered trapezoid: the top width 0.4 + 2 * 2 * 0.2 joins the perimeter: P = 2.4944.
    QTest::newRow("covered trapezoid") << trapCovered << "2.00" << true << "0.20" << "10" << 0 << ok
                                       << QStringLiteral(u"流量：139.45 L/s (502.03 m3/h) 流速：0.87 m/s");
    // Solving for depth ignores the depth text. At 0.042 m the ditch carries about 9.72 L/s and at
    // 0.043 m about 10.08 L/s, so the result is 0.043 m at 0.59 m/s.
    QTest::newRow("depth for 10 L/s") << rectOpen << "2.00" << false << "abc" << "10" << 0 << ok
                                      << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s");
    QTest::newRow("depth for 0.01 m3/s") << rectOpen << "2.00" << false << "" << "0.01" << 1 << ok
                                         << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s");
    QTest::newRow("depth for 36 m3/h") << rectOpen << "2.00" << false << "" << "36" << 2 << ok
                                       << QStringLiteral(u"有效水深：0.043 m  流速：0.59 m/s");
    // 93.7 L/s falls just short of the 93.75 L/s that 0.20 m carries, and the depth shown is still
    // 0.200.
    QTest::newRow("depth just under the opening flow") << rectOpen << "2.00" << false << "" << "93.7" << 0 << ok
                                                << QStringLiteral(u"有效水深：0.200 m  流速：1.17 m/s");
    // A flow no depth up to 1000 m can carry stops the search with TooDeep and a message in the
    // result line.
    QTest::newRow("deeper than 1000 m") << rectOpen << "2.00" << false << "" << "1e300" << 0
                                        << int(DitchToolOutcome::Status::TooDeep)
                                        << QStringLiteral(u"有效水深大于1000m，取消计算");
}

// Width, roughness and gradient are not set, so they keep the DitchToolInput defaults that the
// rows' comment assumes.
void TestToolCalc::ditchTool()
{
    QFETCH(QString, kind);
    QFETCH(QString, side);
    QFETCH(bool, byDepth);
    QFETCH(QString, depth);
    QFETCH(QString, flow);
    QFETCH(int, unit);
    QFETCH(int, status);
    QFETCH(QString, line);
    DitchToolInput in;
    in.kind = kind;
    in.sideSlopeText = side;
    in.byDepth = byDepth;
    in.depthText = depth;
    in.flowText = flow;
    in.flowUnit = unit;
    const DitchToolOutcome o = DitchToolCalc(in);
    QCOMPARE(int(o.status), status);
    QCOMPARE(o.resultLine, line);
}

// Every field is tried with every bad value on an open trapezoid, where the side slope is read as
// well. The balloon names the field's label.
void TestToolCalc::ditchToolBadInputs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("balloon");
    struct Field {
        DitchField field;
        const char16_t *label;
    };
    // Each label serves both as part of the row name and inside the expected balloon.
    const Field fields[] = {{DitchField::GouKuan, u"[沟宽]"},          {DitchField::CuCaoXiShu, u"[粗糙系数]"},
                            {DitchField::ShuiLiPoJiang, u"[水力坡降]"}, {DitchField::BianPoXiShu, u"[边坡系数]"},
                            {DitchField::ShuiShen, u"[沟深]"},          {DitchField::LiuLiang, u"[流量]"}};
    const QStringList bads{QString(), QStringLiteral("."), QStringLiteral("0"), QStringLiteral("x1"), tooLarge};
    for (const Field &f : fields) {
        for (const QString &bad : bads) {
            const QString name = QString::fromUtf16(f.label) + QStringLiteral(" '")
                               + (bad.size() > 10 ? QStringLiteral("huge") : bad) + QLatin1Char('\'');
            QTest::newRow(name.toUtf8().constData())
                << QStringLiteral(u"梯形明沟") << int(f.field) << bad
                << QStringLiteral(u"出错：") + QString::fromUtf16(f.label) + QStringLiteral(u"数值有误，请检查！");
        }
    }
    // A side slope that is not 0 but this close to it gets its own balloon for the covered
    // trapezoid.
    QTest::newRow("side slope nearly 0") << QStringLiteral(u"梯形暗沟") << int(DitchField::BianPoXiShu)
                                         << "0.0000000000001"
                                         << QStringLiteral(u"出错：梯形边坡系数不能为0,数值有误，请检查！");
}

// Only the field under test gets the bad text, the others keeping valid defaults, so the field
// reported must be that one.
void TestToolCalc::ditchToolBadInputs()
{
    QFETCH(QString, kind);
    QFETCH(int, field);
    QFETCH(QString, bad);
    QFETCH(QString, balloon);
    DitchToolInput in;
    in.kind = kind;
    switch (DitchField(field)) {
    case DitchField::GouKuan: in.widthText = bad; break;
    case DitchField::CuCaoXiShu: in.roughnessText = bad; break;
    case DitchField::ShuiLiPoJiang: in.gradientText = bad; break;
    case DitchField::BianPoXiShu: in.sideSlopeText = bad; break;
    case DitchField::ShuiShen: in.depthText = bad; break;
    case DitchField::LiuLiang:
        // The flow is read only when solving for depth.
        in.byDepth = false;
        in.flowText = bad;
        break;
    case DitchField::None: break;
    }
    const DitchToolOutcome o = DitchToolCalc(in);
    QCOMPARE(int(o.status), int(DitchToolOutcome::Status::InputError));
    QCOMPARE(int(o.field), field);
    QCOMPARE(o.balloon, balloon);
    QVERIFY(o.resultLine.isEmpty());
}

// At each depth the covered trapezoid adds its top width to the wetted perimeter; with the same
// area R falls, so both the flow and the velocity must be lower.
void TestToolCalc::ditchCoveredCarriesLess()
{
    for (const QString &depth : {QStringLiteral("0.05"), QStringLiteral("0.2"), QStringLiteral("1.5")}) {
        DitchToolInput in;
        in.depthText = depth;
        in.kind = QStringLiteral(u"梯形明沟");
        const DitchToolOutcome open = DitchToolCalc(in);
        in.kind = QStringLiteral(u"梯形暗沟");
        const DitchToolOutcome covered = DitchToolCalc(in);
        QVERIFY(covered.flow.ls < open.flow.ls);
        QVERIFY(covered.velocity < open.velocity);
    }
}

// For each flow the depth found is a whole number of millimetres, and the result line shows it
// with three decimals and the velocity with two.
void TestToolCalc::ditchDepthInWholeMillimetres()
{
    for (const QString &flow : {QStringLiteral("1"), QStringLiteral("37.5"), QStringLiteral("2500")}) {
        DitchToolInput in;
        in.kind = QStringLiteral(u"梯形明沟");
        in.byDepth = false;
        in.flowText = flow;
        const DitchToolOutcome o = DitchToolCalc(in);
        QCOMPARE(int(o.status), int(DitchToolOutcome::Status::Ok));
        const double millimetres = o.depth * 1000.0;
        // A tolerance of 1e-6 mm allows for the rounding in depth * 1000; the full depth is
        // printed if the check fails.
        QVERIFY2(std::abs(millimetres - std::round(millimetres)) < 1e-6, qPrintable(QString::number(o.depth, 'g', 17)));
        const QRegularExpression form(QStringLiteral(u"^有效水深：\\d+\\.\\d{3} m  流速：\\d+\\.\\d{2} m/s$"));
        QVERIFY2(form.match(o.resultLine).hasMatch(), qPrintable(o.resultLine));
    }
}

QTEST_GUILESS_MAIN(TestToolCalc)
#include "tst_toolcalc.moc"
