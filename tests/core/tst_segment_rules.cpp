// The rules of the segment dialog without the dialog: the right column's rows for a material,
// the order in which the fields are read, the record that storing makes (units, branch,
// ditch, section, the mode that applies) and the texts a grid row gives the dialog for
// modifying. Expected values are worked out by hand.
#include "detail/SegmentRowTexts.h"
#include "detail/SegmentRules.h"

#include <QtTest>
#include <functional>

// Registers the enums and structs used as test data columns so that QTest::addColumn and QFETCH
// can hold them. QCOMPARE on them also relies on their operator==.
Q_DECLARE_METATYPE(SegmentField)
Q_DECLARE_METATYPE(SegmentMode)
Q_DECLARE_METATYPE(SegmentOutcome::Status)
Q_DECLARE_METATYPE(TDetailCalcData)
Q_DECLARE_METATYPE(SegmentInput)
Q_DECLARE_METATYPE(SegmentRowTexts)

namespace {

using Fields = QList<SegmentField>;
using Accepted = QList<std::pair<SegmentField, QString>>;

// The material texts the tests store. rectangular and trapezoid are whole names that SegmentKind
// maps to kinds 1 and 2.
const QString pipeMaterial = QStringLiteral("钢筋混凝土管");
const QString rectangular = QStringLiteral("矩形明沟");
const QString trapezoid = QStringLiteral("梯形明沟");

// These are the right-column rows each layout is expected to show. The add layouts lack the
// leading Diameter or Depth row of the modify layouts, and the trapezoid lists add SideSlope after
// Width.
const Fields pipeAdd = {SegmentField::Slope, SegmentField::ExtraFlow};
const Fields pipeModify = {SegmentField::Diameter, SegmentField::Slope, SegmentField::ExtraFlow};
const Fields rectAdd = {SegmentField::Width, SegmentField::Roughness, SegmentField::Slope, SegmentField::ExtraFlow};
const Fields rectModify = {SegmentField::Depth, SegmentField::Width, SegmentField::Roughness, SegmentField::Slope,
                           SegmentField::ExtraFlow};
const Fields trapAdd = {SegmentField::Width, SegmentField::SideSlope, SegmentField::Roughness, SegmentField::Slope,
                        SegmentField::ExtraFlow};
const Fields trapModify = {SegmentField::Depth, SegmentField::Width, SegmentField::SideSlope, SegmentField::Roughness,
                           SegmentField::Slope, SegmentField::ExtraFlow};

// A pipe segment in add mode as the dialog opens: 30 m, 1000 m², ψ 0.65, P 3, slope 3‰.
SegmentInput pipeInput()
{
    // Every field holds readable text, including the ditch fields a pipe ignores, so each test row
    // can spoil exactly one field. haveBranch and current are not set here, and the rows treat the
    // branch as unchecked.
    SegmentInput in;
    in.mode = SegmentMode::Add;
    in.length = QStringLiteral("30");
    in.lengthUnit = QStringLiteral("m");
    in.area = QStringLiteral("1000");
    in.areaUnit = QStringLiteral("m2");
    in.coefficient = QStringLiteral("0.65");
    in.repeatYear = QStringLiteral("3");
    in.branchArea = QStringLiteral("1000");
    in.branchAreaUnit = QStringLiteral("m2");
    in.branchCoefficient = QStringLiteral("0.65");
    in.branchFlow = QStringLiteral("1.68");
    in.material = pipeMaterial;
    in.shown = pipeAdd;
    in.depth = QStringLiteral("0.50");
    in.width = QStringLiteral("0.40");
    in.sideSlope = QStringLiteral("2.00");
    in.roughness = QStringLiteral("0.013");
    in.slope = QStringLiteral("3");
    in.extraFlow = QStringLiteral("0");
    return in;
}

// The same texts for a ditch of the given kind, laid out for adding or not.
SegmentInput ditchInput(const QString &material, const Fields &shown)
{
    // Only the material and the shown rows change, so the ditch texts already in pipeInput become
    // the ones read: depth 0.50, width 0.40, side slope 2.00, roughness 0.013.
    SegmentInput in = pipeInput();
    in.material = material;
    in.shown = shown;
    return in;
}

// A computed segment already in the table, with values the dialog never sets.
TDetailCalcData computed()
{
    // Starts from NewDetailCalcData and fills fields with distinct non-zero values. A modify can
    // then be shown to keep each value it does not set, such as D_暴雨强度_lsha 210.5, and to
    // overwrite the values it does set.
    TDetailCalcData d = NewDetailCalcData();
    d.D_管段长度_m = 50;
    d.D_本段汇水面积_ha = 0.3;
    d.D_本段径流系数 = 0.5;
    d.D_支管汇水面积_ha = 0.2;
    d.D_支管径流系数 = 0.4;
    d.D_支管降雨历时_min = 12;
    d.D_支管设计流量_ls = 8;
    d.D_转输汇水面积_ha = 0.7;
    d.D_重现期_y = 2;
    d.D_汇流时间_min = 15;
    d.D_管内时间_min = 1.2;
    d.D_暴雨强度_lsha = 210.5;
    d.D_综合径流系数 = 0.48;
    d.D_单位流量lsha = 101;
    d.D_设计流量_ls = 70.7;
    d.D_管道材质 = QStringLiteral("钢筋混凝土管");
    d.D_粗糙系数 = 0.014;
    d.D_沟底宽_m = 0.6;
    d.D_沟深度_m = 0.45;
    d.D_沟边坡系数 = 1.5;
    d.D_管径前缀 = QStringLiteral("d");
    d.D_管径mm = 500;
    d.D_内径mm = 480;
    d.D_坡度千分之 = 2;
    d.D_流速_ms = 1.1;
    d.D_排水能力_ls = 190;
    d.D_管道坡降_m = 0.1;
    return d;
}

} // namespace

// No QCoreApplication is created (see QTEST_APPLESS_MAIN at the end), so every rule here is tested
// as plain functions on SegmentInput, the segment list and grid cell texts.
class TestSegmentRules : public QObject {
    Q_OBJECT
private slots:
    void kind_data();
    void kind();
    void layout_data();
    void layout();
    void firstFailingField_data();
    void firstFailingField();
    void acceptedTexts_data();
    void acceptedTexts();
    void record_data();
    void record();
    void modeAndRow_data();
    void modeAndRow();
    void textsOfRow_data();
    void textsOfRow();
};

// SegmentKind gives 0 for a pipe and 1 to 4 for the four ditch names. Any other text, including an
// empty one or a longer text containing a ditch name, gives 0.
void TestSegmentRules::kind_data()
{
    QTest::addColumn<QString>("material");
    QTest::addColumn<int>("kind");
    QTest::newRow("pipe") << pipeMaterial << 0;
    QTest::newRow("rectangular open") << QStringLiteral("矩形明沟") << 1;
    QTest::newRow("trapezoidal open") << QStringLiteral("梯形明沟") << 2;
    QTest::newRow("rectangular covered") << QStringLiteral("矩形暗沟") << 3;
    QTest::newRow("trapezoidal covered") << QStringLiteral("梯形暗沟") << 4;
    // Whole names only: a text that merely contains a kind is no ditch kind.
    QTest::newRow("kind inside a longer text") << QStringLiteral("矩形明沟 n=0.013") << 0;
    QTest::newRow("nothing selected") << QString() << 0;
}

void TestSegmentRules::kind()
{
    QFETCH(QString, material);
    QFETCH(int, kind);
    QCOMPARE(SegmentKind(material), kind);
}

// Kinds 1 and 3 share the rectangular rows, and kinds 2 and 4 share the trapezoidal ones. The add
// flag decides whether the leading Diameter or Depth row appears.
void TestSegmentRules::layout_data()
{
    QTest::addColumn<bool>("addLayout");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Fields>("rows");
    QTest::newRow("pipe, add") << true << 0 << pipeAdd;
    QTest::newRow("pipe, modify") << false << 0 << pipeModify;
    QTest::newRow("rectangular 1, add") << true << 1 << rectAdd;
    QTest::newRow("rectangular 1, modify") << false << 1 << rectModify;
    QTest::newRow("rectangular 3, add") << true << 3 << rectAdd;
    QTest::newRow("rectangular 3, modify") << false << 3 << rectModify;
    QTest::newRow("trapezoidal 2, add") << true << 2 << trapAdd;
    QTest::newRow("trapezoidal 2, modify") << false << 2 << trapModify;
    QTest::newRow("trapezoidal 4, add") << true << 4 << trapAdd;
    QTest::newRow("trapezoidal 4, modify") << false << 4 << trapModify;
}

void TestSegmentRules::layout()
{
    QFETCH(bool, addLayout);
    QFETCH(int, kind);
    QFETCH(Fields, rows);
    QCOMPARE(SegmentLayoutRows(addLayout, kind), rows);
}

void TestSegmentRules::firstFailingField_data()
{
    QTest::addColumn<SegmentInput>("input");
    QTest::addColumn<SegmentField>("field");
    QTest::addColumn<QString>("message");

    // Builds the valid pipe input with one change applied, so each row states only what differs
    // from the default.
    auto with = [](const std::function<void(SegmentInput &)> &change) {
        SegmentInput in = pipeInput();
        change(in);
        return in;
    };
    // Every failure message has the same shape, with the field label in square brackets.
    // firstFailingField() checks that shape against SegmentFieldLabel.
    QTest::newRow("length not a number")
        << with([](SegmentInput &in) { in.length = QStringLiteral("abc"); }) << SegmentField::PipeLength
        << QStringLiteral("出错：[管段长度]数值有误，请检查！");
    // Both the length and the area are bad, but only the length is reported. Fields are read in a
    // fixed order, and the first failure stops the reading.
    QTest::newRow("length empty, area bad too")
        << with([](SegmentInput &in) { in.length.clear(); in.area = QStringLiteral("x"); })
        << SegmentField::PipeLength << QStringLiteral("出错：[管段长度]数值有误，请检查！");
    QTest::newRow("negative area")
        << with([](SegmentInput &in) { in.area = QStringLiteral("-1"); }) << SegmentField::WaterArea
        << QStringLiteral("出错：[本段汇水面积]数值有误，请检查！");
    // Text made only of spaces is invalid rather than read as zero.
    QTest::newRow("coefficient empty")
        << with([](SegmentInput &in) { in.coefficient = QStringLiteral("  "); }) << SegmentField::RunoffCoefficient
        << QStringLiteral("出错：[本段径流系数]数值有误，请检查！");
    // A number followed by a unit character is refused. The return period is reported ahead of the
    // bad slope because it is read first.
    QTest::newRow("return period before slope")
        << with([](SegmentInput &in) { in.repeatYear = QStringLiteral("3年"); in.slope = QStringLiteral("?"); })
        << SegmentField::RepeatYear << QStringLiteral("出错：[重现期]数值有误，请检查！");
    // With haveBranch unset the bad branch area is skipped, so reading reaches the slope, and the
    // negative slope is refused.
    QTest::newRow("unchecked branch is not read")
        << with([](SegmentInput &in) { in.branchArea = QStringLiteral("bad"); in.slope = QStringLiteral("-3"); })
        << SegmentField::Slope << QStringLiteral("出错：[坡度]数值有误，请检查！");
    QTest::newRow("branch area")
        << with([](SegmentInput &in) { in.haveBranch = true; in.branchArea = QStringLiteral("bad"); })
        << SegmentField::BranchArea << QStringLiteral("出错：[支管汇水面积]数值有误，请检查！");
    QTest::newRow("branch coefficient")
        << with([](SegmentInput &in) { in.haveBranch = true; in.branchCoefficient = QStringLiteral("-0.1"); })
        << SegmentField::BranchCoefficient << QStringLiteral("出错：[支管径流系数]数值有误，请检查！");
    // The malformed branch flow is reported even though the slope is empty too, which shows the
    // branch fields are read before the right column.
    QTest::newRow("branch flow before the right column")
        << with([](SegmentInput &in) {
               in.haveBranch = true;
               in.branchFlow = QStringLiteral("1.6.8");
               in.slope.clear();
           })
        << SegmentField::BranchFlow << QStringLiteral("出错：[支管设计流量]数值有误，请检查！");
    // In the trapezoidal modify layout Depth is the first right-column row, so it is reported
    // before the bad width.
    QTest::newRow("depth first of the right column")
        << [] {
               SegmentInput in = ditchInput(trapezoid, trapModify);
               in.depth.clear();
               in.width = QStringLiteral("w");
               return in;
           }()
        << SegmentField::Depth << QStringLiteral("出错：[有效水深]数值有误，请检查！");
    // In the add layout there is no Depth row, so Width comes first and is reported before the bad
    // side slope.
    QTest::newRow("bottom width")
        << [] {
               SegmentInput in = ditchInput(trapezoid, trapAdd);
               in.width = QStringLiteral("w");
               in.sideSlope = QStringLiteral("s");
               return in;
           }()
        << SegmentField::Width << QStringLiteral("出错：[明沟底宽]数值有误，请检查！");
    QTest::newRow("side slope")
        << [] {
               SegmentInput in = ditchInput(trapezoid, trapAdd);
               in.sideSlope = QStringLiteral("s");
               in.roughness = QStringLiteral("r");
               return in;
           }()
        << SegmentField::SideSlope << QStringLiteral("出错：[边坡系数]数值有误，请检查！");
    // Roughness is read before Slope and ExtraFlow, so the bad roughness wins over the bad extra
    // flow.
    QTest::newRow("roughness")
        << [] {
               SegmentInput in = ditchInput(rectangular, rectAdd);
               in.roughness = QStringLiteral("r");
               in.extraFlow = QStringLiteral("e");
               return in;
           }()
        << SegmentField::Roughness << QStringLiteral("出错：[粗糙系数]数值有误，请检查！");
    QTest::newRow("additional flow last")
        << with([](SegmentInput &in) { in.extraFlow = QStringLiteral("-2"); }) << SegmentField::ExtraFlow
        << QStringLiteral("出错：[附加流量]数值有误，请检查！");
    // An insert into an empty table is applied as an add (see modeAndRow). Even so, the depth in
    // its shown modify layout is still validated and refused when empty.
    QTest::newRow("hidden depth of an insert into an empty table is still read")
        << [] {
               SegmentInput in = ditchInput(rectangular, rectModify);
               in.mode = SegmentMode::Insert;
               in.depth.clear();
               return in;
           }()
        << SegmentField::Depth << QStringLiteral("出错：[有效水深]数值有误，请检查！");
    // Beyond what a segment can physically be, a number is a slip (1e308 gave infinite flows).
    QTest::newRow("area 1e308")
        << with([](SegmentInput &in) { in.area = QStringLiteral("1e308"); }) << SegmentField::WaterArea
        << QStringLiteral("出错：[本段汇水面积]数值有误，请检查！");
    // Range limits apply beyond parsing. A coefficient above 1, a length above 100000 m, a return
    // period above 1000, a slope above 1000 and an extra flow of 1e300 are each refused although
    // they parse as numbers.
    QTest::newRow("coefficient above 1")
        << with([](SegmentInput &in) { in.coefficient = QStringLiteral("1.5"); }) << SegmentField::RunoffCoefficient
        << QStringLiteral("出错：[本段径流系数]数值有误，请检查！");
    QTest::newRow("length above 100 km")
        << with([](SegmentInput &in) { in.length = QStringLiteral("100001"); }) << SegmentField::PipeLength
        << QStringLiteral("出错：[管段长度]数值有误，请检查！");
    QTest::newRow("return period above 1000")
        << with([](SegmentInput &in) { in.repeatYear = QStringLiteral("1001"); }) << SegmentField::RepeatYear
        << QStringLiteral("出错：[重现期]数值有误，请检查！");
    QTest::newRow("slope above 1000 per mille")
        << with([](SegmentInput &in) { in.slope = QStringLiteral("1500"); }) << SegmentField::Slope
        << QStringLiteral("出错：[坡度]数值有误，请检查！");
    QTest::newRow("additional flow 1e300")
        << with([](SegmentInput &in) { in.extraFlow = QStringLiteral("1e300"); }) << SegmentField::ExtraFlow
        << QStringLiteral("出错：[附加流量]数值有误，请检查！");
    // Modify with current 0 has no row, and modeAndRow expects NoRow for it. Validation runs
    // first, though, so a bad coefficient gives Invalid instead.
    QTest::newRow("modify without a row validates first")
        << [] {
               SegmentInput in = pipeInput();
               in.mode = SegmentMode::Modify;
               in.current = 0;
               in.coefficient = QStringLiteral("c");
               return in;
           }()
        << SegmentField::RunoffCoefficient << QStringLiteral("出错：[本段径流系数]数值有误，请检查！");
}

void TestSegmentRules::firstFailingField()
{
    QFETCH(SegmentInput, input);
    QFETCH(SegmentField, field);
    QFETCH(QString, message);
    // An empty segment list is enough here because every row must fail validation. Each row must
    // end Invalid at the expected field with the expected message.
    const SegmentOutcome outcome = StoreSegment(input, {});
    QCOMPARE(outcome.status, SegmentOutcome::Status::Invalid);
    QCOMPARE(outcome.field, field);
    QCOMPARE(outcome.message, message);
    // mid(3, indexOf(']') - 2) starts at the '[' at index 3 and ends on the ']'. In the length
    // message ']' is at index 8, so six characters including both brackets are compared, which
    // means the label carries its brackets.
    QCOMPARE(SegmentFieldLabel(field), message.mid(3, message.indexOf(u']') - 2));
    // Nothing after the failing field was read.
    for (const auto &[accepted, text] : outcome.accepted)
        QVERIFY(static_cast<int>(accepted) < static_cast<int>(field));
}

void TestSegmentRules::acceptedTexts_data()
{
    QTest::addColumn<SegmentInput>("input");
    QTest::addColumn<Accepted>("accepted");

    // Each field read is listed with its text in general number form: surrounding spaces and
    // needless zeros are dropped, so '030.50' becomes '30.5', '0.650' becomes '0.65' and ' 3.0 '
    // becomes '3'. Unchecked branch fields are absent.
    SegmentInput plain = pipeInput();
    plain.length = QStringLiteral("030.50");
    plain.coefficient = QStringLiteral("0.650");
    plain.slope = QStringLiteral(" 3.0 ");
    QTest::newRow("pipe, general form")
        << plain
        << Accepted{{SegmentField::PipeLength, QStringLiteral("30.5")},   {SegmentField::WaterArea, QStringLiteral("1000")},
                    {SegmentField::RunoffCoefficient, QStringLiteral("0.65")}, {SegmentField::RepeatYear, QStringLiteral("3")},
                    {SegmentField::Slope, QStringLiteral("3")},           {SegmentField::ExtraFlow, QStringLiteral("0")}};

    // Reading stops at the first bad field, so the list ends with the branch area ('200.0' becomes
    // '200'). It holds nothing from the refused branch coefficient onward.
    SegmentInput stopped = pipeInput();
    stopped.haveBranch = true;
    stopped.branchArea = QStringLiteral("200.0");
    stopped.branchCoefficient = QStringLiteral("bad");
    QTest::newRow("stops at the branch coefficient")
        << stopped
        << Accepted{{SegmentField::PipeLength, QStringLiteral("30")},
                    {SegmentField::WaterArea, QStringLiteral("1000")},
                    {SegmentField::RunoffCoefficient, QStringLiteral("0.65")},
                    {SegmentField::RepeatYear, QStringLiteral("3")},
                    {SegmentField::BranchArea, QStringLiteral("200")}};

    // Current 1 is a valid row because acceptedTexts() passes one computed segment. The list
    // follows the modify layout order, Depth before Width and SideSlope, with 0.50 becoming 0.5
    // and 2.00 becoming 2.
    SegmentInput ditch = ditchInput(trapezoid, trapModify);
    ditch.mode = SegmentMode::Modify;
    ditch.current = 1;
    ditch.depth = QStringLiteral("0.50");
    ditch.sideSlope = QStringLiteral("2.00");
    QTest::newRow("trapezoidal ditch, modify layout")
        << ditch
        << Accepted{{SegmentField::PipeLength, QStringLiteral("30")},   {SegmentField::WaterArea, QStringLiteral("1000")},
                    {SegmentField::RunoffCoefficient, QStringLiteral("0.65")}, {SegmentField::RepeatYear, QStringLiteral("3")},
                    {SegmentField::Depth, QStringLiteral("0.5")},       {SegmentField::Width, QStringLiteral("0.4")},
                    {SegmentField::SideSlope, QStringLiteral("2")},     {SegmentField::Roughness, QStringLiteral("0.013")},
                    {SegmentField::Slope, QStringLiteral("3")},         {SegmentField::ExtraFlow, QStringLiteral("0")}};
}

void TestSegmentRules::acceptedTexts()
{
    QFETCH(SegmentInput, input);
    QFETCH(Accepted, accepted);
    // The table holds one computed segment, so a modify with current 1 has a row to work on.
    const SegmentOutcome outcome = StoreSegment(input, {computed()});
    QCOMPARE(outcome.accepted, accepted);
}

void TestSegmentRules::record_data()
{
    QTest::addColumn<SegmentInput>("input");
    QTest::addColumn<TDetailCalcData>("expected");

    {
        // 30 m, 1000 m² = 0.1 ha; the diameters wait for the initial calculation.
        TDetailCalcData d = NewDetailCalcData();
        // The add record starts from NewDetailCalcData, so every field not set here must keep its
        // initial value for the whole-record compare to pass.
        d.D_管段长度_m = 30;
        d.D_本段汇水面积_ha = 0.1;
        d.D_本段径流系数 = 0.65;
        d.D_重现期_y = 3;
        d.D_管道材质 = pipeMaterial;
        d.D_坡度千分之 = 3;
        QTest::newRow("pipe, m and m2") << pipeInput() << d;

        SegmentInput km = pipeInput();
        km.length = QStringLiteral("1.2");
        km.lengthUnit = QStringLiteral("km");
        km.area = QStringLiteral("0.25");
        km.areaUnit = QStringLiteral("ha");
        km.extraFlow = QStringLiteral("2");
        TDetailCalcData e = d;
        // 1.2 km is stored as 1200 m, and an area given in ha is stored unchanged as 0.25. The
        // extra flow of 2 is stored as given.
        e.D_管段长度_m = 1200;
        e.D_本段汇水面积_ha = 0.25;
        e.D_附加流量_ls = 2;
        QTest::newRow("pipe, km and ha, additional flow") << km << e;

        // The branch fields hold numbers, but the box is not checked.
        SegmentInput noBranch = pipeInput();
        noBranch.branchArea = QStringLiteral("5000");
        // With the box unchecked, the 5000 in the branch area field leaves the record identical to
        // d.
        QTest::newRow("unchecked branch stores zeros") << noBranch << d;

        SegmentInput branch = pipeInput();
        branch.haveBranch = true;
        branch.branchArea = QStringLiteral("500");
        branch.branchCoefficient = QStringLiteral("0.5");
        branch.branchFlow = QStringLiteral("1.68");
        TDetailCalcData b = d;
        // A branch area of 500 m² is stored as 0.05 ha, using the branch's own area unit.
        b.D_支管汇水面积_ha = 0.05;
        b.D_支管径流系数 = 0.5;
        b.D_支管设计流量_ls = 1.68;
        QTest::newRow("branch in m2") << branch << b;

        // Only the branch unit changes, to ha, so 0.2 is stored as 0.2. The other branch values in
        // b carry over from the previous row.
        branch.branchArea = QStringLiteral("0.2");
        branch.branchAreaUnit = QStringLiteral("ha");
        b.D_支管汇水面积_ha = 0.2;
        QTest::newRow("branch in ha") << branch << b;

        // An insert never takes the diameter shown in its modify-like layout.
        SegmentInput insert = pipeInput();
        insert.mode = SegmentMode::Insert;
        insert.current = 1;
        insert.shown = pipeModify;
        // Diameter entry, text and inner diameter are all filled in, yet the expected record is
        // plain d with no diameter.
        insert.diameterEntry = 2;
        insert.diameterText = QStringLiteral("d400");
        insert.innerDiameter = QStringLiteral("353");
        QTest::newRow("insert leaves the diameter to the calculation") << insert << d;
    }
    {
        // Rectangular: no side slope even when its field holds one; depth left to the calculation.
        TDetailCalcData d = NewDetailCalcData();
        d.D_管段长度_m = 30;
        d.D_本段汇水面积_ha = 0.1;
        d.D_本段径流系数 = 0.65;
        d.D_重现期_y = 3;
        d.D_管道材质 = rectangular;
        d.D_粗糙系数 = 0.013;
        d.D_沟底宽_m = 0.4;
        d.D_坡度千分之 = 3;
        // The side slope field holds 2.00 from pipeInput, but the rectangular record leaves
        // D_沟边坡系数 at its initial value.
        QTest::newRow("rectangular ditch, add") << ditchInput(rectangular, rectAdd) << d;

        SegmentInput insert = ditchInput(rectangular, rectModify);
        insert.mode = SegmentMode::Insert;
        insert.current = 1;
        insert.depth = QStringLiteral("0.8");
        // The depth 0.8 shows in the modify-like layout, but the record still equals d, with no
        // depth.
        QTest::newRow("rectangular ditch, insert ignores the depth") << insert << d;

        TDetailCalcData t = d;
        t.D_管道材质 = trapezoid;
        // For a trapezoid the side slope field is stored, here 1.5, where a rectangular ditch
        // ignored the same field.
        t.D_沟边坡系数 = 1.5;
        SegmentInput trap = ditchInput(trapezoid, trapAdd);
        trap.sideSlope = QStringLiteral("1.5");
        QTest::newRow("trapezoidal ditch, add") << trap << t;
    }
    {
        // Modify keeps what the dialog does not set: the computed values, and the ditch
        // fields of a pipeMaterial; the rainfall duration of the branch goes with the branch.
        SegmentInput in = pipeInput();
        in.mode = SegmentMode::Modify;
        in.current = 1;
        in.shown = pipeModify;
        in.length = QStringLiteral("30.46");
        in.area = QStringLiteral("1235");
        // The expected record starts from computed() and overwrites only what the dialog sets.
        // With the branch unchecked, all four branch values become 0, including the duration.
        TDetailCalcData d = computed();
        d.D_管段长度_m = 30.46;
        // 1235 m² / 10000 = 0.1235 ha.
        d.D_本段汇水面积_ha = 0.1235;
        d.D_本段径流系数 = 0.65;
        d.D_重现期_y = 3;
        d.D_支管汇水面积_ha = 0;
        d.D_支管径流系数 = 0;
        d.D_支管降雨历时_min = 0;
        d.D_支管设计流量_ls = 0;
        d.D_管道材质 = pipeMaterial;
        d.D_坡度千分之 = 3;
        QTest::newRow("modify pipeMaterial, no diameter chosen") << in << d;

        // The expected 400 comes from the text 'DN 4-00' despite the prefix, space and dash. The
        // inner diameter ' 353 ' is stored as 353.
        in.diameterEntry = 3;
        in.diameterText = QStringLiteral("DN 4-00");
        in.innerDiameter = QStringLiteral(" 353 ");
        d.D_管径mm = 400;
        d.D_内径mm = 353;
        QTest::newRow("modify pipeMaterial, diameter entry") << in << d;

        // An unreadable inner diameter is stored as 0. The diameter from the same entry is still
        // kept at 400.
        in.innerDiameter = QStringLiteral("n/a");
        d.D_内径mm = 0;
        QTest::newRow("modify pipeMaterial, inner diameter unreadable") << in << d;

        // A checked branch keeps its rainfall duration.
        SegmentInput branch = pipeInput();
        branch.mode = SegmentMode::Modify;
        branch.current = 1;
        branch.shown = pipeModify;
        branch.haveBranch = true;
        branch.branchArea = QStringLiteral("0.3");
        branch.branchAreaUnit = QStringLiteral("ha");
        // With the branch checked, computed()'s branch duration of 12 is kept, unlike the
        // unchecked rows. The branch coefficient 0.65 and flow 1.68 come from pipeInput's texts.
        TDetailCalcData b = computed();
        b.D_管段长度_m = 30;
        b.D_本段汇水面积_ha = 0.1;
        b.D_本段径流系数 = 0.65;
        b.D_重现期_y = 3;
        b.D_支管汇水面积_ha = 0.3;
        b.D_支管径流系数 = 0.65;
        b.D_支管设计流量_ls = 1.68;
        b.D_管道材质 = pipeMaterial;
        b.D_坡度千分之 = 3;
        QTest::newRow("modify with branch keeps its duration") << branch << b;

        SegmentInput ditch = ditchInput(trapezoid, trapModify);
        ditch.mode = SegmentMode::Modify;
        ditch.current = 1;
        ditch.depth = QStringLiteral("0.35");
        ditch.width = QStringLiteral("0.6");
        ditch.sideSlope = QStringLiteral("1");
        ditch.roughness = QStringLiteral("0.02");
        // A trapezoidal modify overwrites the ditch fields of computed(), depth included: 0.35, 1
        // and 0.02 replace 0.45, 1.5 and 0.014, and the width 0.6 is unchanged.
        TDetailCalcData t = computed();
        t.D_管段长度_m = 30;
        t.D_本段汇水面积_ha = 0.1;
        t.D_本段径流系数 = 0.65;
        t.D_重现期_y = 3;
        t.D_支管汇水面积_ha = 0;
        t.D_支管径流系数 = 0;
        t.D_支管降雨历时_min = 0;
        t.D_支管设计流量_ls = 0;
        t.D_管道材质 = trapezoid;
        t.D_沟边坡系数 = 1;
        t.D_粗糙系数 = 0.02;
        t.D_沟底宽_m = 0.6;
        t.D_沟深度_m = 0.35;
        t.D_坡度千分之 = 3;
        QTest::newRow("modify trapezoidal ditch takes the depth") << ditch << t;
    }
}

void TestSegmentRules::record()
{
    QFETCH(SegmentInput, input);
    QFETCH(TDetailCalcData, expected);
    // The key fields are compared one by one before the whole record, so a failure names the
    // field. The final QCOMPARE relies on operator== for TDetailCalcData.
    const SegmentOutcome outcome = StoreSegment(input, {computed()});
    QCOMPARE(outcome.status, SegmentOutcome::Status::Stored);
    QCOMPARE(outcome.record.D_管段长度_m, expected.D_管段长度_m);
    QCOMPARE(outcome.record.D_本段汇水面积_ha, expected.D_本段汇水面积_ha);
    QCOMPARE(outcome.record.D_支管汇水面积_ha, expected.D_支管汇水面积_ha);
    QCOMPARE(outcome.record.D_沟边坡系数, expected.D_沟边坡系数);
    QCOMPARE(outcome.record.D_管径mm, expected.D_管径mm);
    QCOMPARE(outcome.record.D_内径mm, expected.D_内径mm);
    QCOMPARE(outcome.record.D_沟深度_m, expected.D_沟深度_m);
    QCOMPARE(outcome.record, expected);
}

// current and row are 1-based, with 0 meaning no selection. An add always goes to row segments +
// 1. An insert keeps its row only inside 1..segments and otherwise becomes an add at the end. A
// modify outside 1..segments gives NoRow.
void TestSegmentRules::modeAndRow_data()
{
    QTest::addColumn<SegmentMode>("mode");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("segments");
    QTest::addColumn<SegmentOutcome::Status>("status");
    QTest::addColumn<SegmentMode>("applied");
    QTest::addColumn<int>("row");

    using S = SegmentOutcome::Status;
    QTest::newRow("add to empty") << SegmentMode::Add << 0 << 0 << S::Stored << SegmentMode::Add << 1;
    QTest::newRow("add after three, a row selected") << SegmentMode::Add << 2 << 3 << S::Stored << SegmentMode::Add << 4;
    QTest::newRow("insert before row 2") << SegmentMode::Insert << 2 << 3 << S::Stored << SegmentMode::Insert << 2;
    QTest::newRow("insert before row 1") << SegmentMode::Insert << 1 << 3 << S::Stored << SegmentMode::Insert << 1;
    QTest::newRow("insert, nothing selected") << SegmentMode::Insert << 0 << 3 << S::Stored << SegmentMode::Add << 4;
    QTest::newRow("insert into empty table") << SegmentMode::Insert << 1 << 0 << S::Stored << SegmentMode::Add << 1;
    QTest::newRow("insert below the last") << SegmentMode::Insert << 4 << 3 << S::Stored << SegmentMode::Add << 4;
    QTest::newRow("modify row 3") << SegmentMode::Modify << 3 << 3 << S::Stored << SegmentMode::Modify << 3;
    QTest::newRow("modify, nothing selected") << SegmentMode::Modify << 0 << 3 << S::NoRow << SegmentMode::Add << 0;
    QTest::newRow("modify below the last") << SegmentMode::Modify << 4 << 3 << S::NoRow << SegmentMode::Add << 0;
}

void TestSegmentRules::modeAndRow()
{
    QFETCH(SegmentMode, mode);
    QFETCH(int, current);
    QFETCH(int, segments);
    QFETCH(SegmentOutcome::Status, status);
    QFETCH(SegmentMode, applied);
    QFETCH(int, row);
    SegmentInput in = pipeInput();
    in.mode = mode;
    in.current = current;
    DetailCalcList list;
    // The table gets the given number of computed segments, each carrying D_暴雨强度_lsha 210.5.
    for (int i = 0; i < segments; ++i)
        list << computed();
    const SegmentOutcome outcome = StoreSegment(in, list);
    QCOMPARE(outcome.status, status);
    // For NoRow the applied mode and row are not checked.
    if (status != SegmentOutcome::Status::Stored)
        return;
    QCOMPARE(outcome.mode, applied);
    QCOMPARE(outcome.row, row);
    // A modified segment starts from the one in the table, a new one from zero.
    QCOMPARE(outcome.record.D_暴雨强度_lsha, applied == SegmentMode::Modify ? 210.5 : 0.0);
}

// A grid row of 24 cells with the given columns set.
static QStringList gridRow(const QList<std::pair<int, QString>> &set)
{
    // Builds 24 empty cells, with cell 0 holding the segment label '1-2'. Each listed column then
    // overwrites its cell.
    QStringList cells(24);
    cells[0] = QStringLiteral("1-2");
    for (const auto &[column, text] : set)
        cells[column] = text;
    return cells;
}

void TestSegmentRules::textsOfRow_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("lengthUnit");
    QTest::addColumn<QString>("areaUnit");
    QTest::addColumn<QStringList>("materials");
    QTest::addColumn<SegmentRowTexts>("expected");

    // The dialog's material list. SegmentTextsOfRow returns an index into it.
    const QStringList materials = {QStringLiteral("塑料管"), pipeMaterial, rectangular, trapezoid};
    const QString m = QStringLiteral("m"), km = QStringLiteral("km"), m2 = QStringLiteral("m2"),
                  ha = QStringLiteral("ha");
    // As these rows use the cells: 1 is the length in m, 2 the area in ha, 3 the coefficient, 11
    // the return period, 15 the extra flow, 17 the material, 18 the diameter or width, 19 the
    // inner diameter or width×depth, and 20 the slope.
    const QStringList pipeRow = gridRow({{1, "30.46"}, {2, "0.1235"}, {3, "0.650"}, {11, "3.0"}, {15, "0.00"},
                                         {17, pipeMaterial}, {18, "d400"}, {19, "353"}, {20, "3.000"}});
    SegmentRowTexts p;
    p.length = QStringLiteral("30.46");
    // The area cell is in ha and the dialog unit is m2, so 0.1235 is shown as 1235. The other
    // cells pass through as written, so '0.650' and '3.000' keep their zeros.
    p.area = QStringLiteral("1235");
    p.coefficient = QStringLiteral("0.650");
    p.materialIndex = 1;
    p.diameter = QStringLiteral("d400");
    p.repeatYear = QStringLiteral("3.0");
    p.slope = QStringLiteral("3.000");
    p.extraFlow = QStringLiteral("0.00");
    QTest::newRow("pipe, m and m2") << pipeRow << m << m2 << materials << p;

    QStringList kmRow = pipeRow;
    // With km the length 1200.00 m is shown as '1.2', and with ha the area stays '0.1235'. The
    // diameter cell ' d400 ' is trimmed to 'd400'.
    kmRow[1] = QStringLiteral("1200.00");
    kmRow[18] = QStringLiteral(" d400 ");
    SegmentRowTexts k = p;
    k.length = QStringLiteral("1.2");
    k.area = QStringLiteral("0.1235");
    QTest::newRow("pipe, km and ha") << kmRow << km << ha << materials << k;

    // A material missing from the list falls back to the index of the default passed by
    // textsOfRow(), materials.value(0), which is 0 here. An unreadable area is passed through
    // unchanged.
    QStringList other = pipeRow;
    other[17] = QStringLiteral("铸铁管");
    other[2] = QStringLiteral("abc");
    SegmentRowTexts o = p;
    o.materialIndex = 0; // the main window's
    o.area = QStringLiteral("abc");
    QTest::newRow("material not listed, area unreadable") << other << m << m2 << materials << o;
    // With an empty list, materials.value(0) is an empty string, and the index becomes -1.
    o.materialIndex = -1;
    QTest::newRow("empty material list") << other << m << m2 << QStringList() << o;

    // The ditch material cell carries the roughness after n= and the side slope after m=. The
    // depth 0.35 is taken from the width×depth cell 19. Filled branch cells turn haveBranch on,
    // and the branch area 0.0500 ha is shown as 500 m².
    const QStringList trapRow =
        gridRow({{1, "50.00"}, {2, "0.2000"}, {3, "0.600"}, {6, "0.0500"}, {7, "0.500"}, {8, "12.00"}, {9, "1.68"},
                 {11, "2.0"}, {15, "1.50"}, {17, "梯形明沟 n=0.013 m=1.50"}, {18, "0.60"}, {19, "0.60×0.35"},
                 {20, "1.000"}});
    SegmentRowTexts t;
    t.length = QStringLiteral("50.00");
    t.area = QStringLiteral("2000");
    t.coefficient = QStringLiteral("0.600");
    t.haveBranch = true;
    t.branchArea = QStringLiteral("500");
    t.branchCoefficient = QStringLiteral("0.500");
    t.branchFlow = QStringLiteral("1.68");
    t.materialIndex = 3;
    t.ditch = true;
    t.roughness = QStringLiteral("0.013");
    t.sideSlope = QStringLiteral("1.50");
    t.width = QStringLiteral("0.60");
    t.depth = QStringLiteral("0.35");
    t.repeatYear = QStringLiteral("2.0");
    t.slope = QStringLiteral("1.000");
    t.extraFlow = QStringLiteral("1.50");
    QTest::newRow("trapezoidal ditch with branch") << trapRow << m << m2 << materials << t;

    // Never calculated: no depth shown, so none is written.
    const QStringList rectRow = gridRow({{1, "20.00"}, {2, "0.1000"}, {3, "0.650"}, {11, "3.0"}, {15, "0.00"},
                                         {17, "矩形明沟 n=0.014"}, {18, "0.40"}, {20, "2.000"}});
    // There is no cell 19 and no m= part in the material, so both the depth and the side slope
    // stay empty.
    SegmentRowTexts r;
    r.length = QStringLiteral("20.00");
    r.area = QStringLiteral("1000");
    r.coefficient = QStringLiteral("0.650");
    r.materialIndex = 2;
    r.ditch = true;
    r.roughness = QStringLiteral("0.014");
    r.width = QStringLiteral("0.40");
    r.repeatYear = QStringLiteral("3.0");
    r.slope = QStringLiteral("2.000");
    r.extraFlow = QStringLiteral("0.00");
    QTest::newRow("rectangular ditch, not calculated") << rectRow << m << m2 << materials << r;
}

void TestSegmentRules::textsOfRow()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, lengthUnit);
    QFETCH(QString, areaUnit);
    QFETCH(QStringList, materials);
    QFETCH(SegmentRowTexts, expected);
    // The same area unit is passed for both area-unit parameters. The default material is the
    // list's first entry, or empty when the list is empty.
    const SegmentRowTexts t = SegmentTextsOfRow(cells, lengthUnit, areaUnit, areaUnit, materials, materials.value(0));
    // SegmentRowTexts is compared field by field, so a failure names the field that differs.
    QCOMPARE(t.length, expected.length);
    QCOMPARE(t.area, expected.area);
    QCOMPARE(t.coefficient, expected.coefficient);
    QCOMPARE(t.haveBranch, expected.haveBranch);
    QCOMPARE(t.branchArea, expected.branchArea);
    QCOMPARE(t.branchCoefficient, expected.branchCoefficient);
    QCOMPARE(t.branchFlow, expected.branchFlow);
    QCOMPARE(t.materialIndex, expected.materialIndex);
    QCOMPARE(t.ditch, expected.ditch);
    QCOMPARE(t.roughness, expected.roughness);
    QCOMPARE(t.sideSlope, expected.sideSlope);
    QCOMPARE(t.width, expected.width);
    QCOMPARE(t.depth, expected.depth);
    QCOMPARE(t.diameter, expected.diameter);
    QCOMPARE(t.repeatYear, expected.repeatYear);
    QCOMPARE(t.slope, expected.slope);
    QCOMPARE(t.extraFlow, expected.extraFlow);
}

// Builds main() without creating any QCoreApplication. The .moc include builds the meta-object
// code for the test class, which is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestSegmentRules)
#include "tst_segment_rules.moc"
