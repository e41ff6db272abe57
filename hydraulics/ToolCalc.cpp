#include "hydraulics/ToolCalc.h"
#include "common/Messages.h"

#include "common/Numbers.h"

#include <cmath>

using Numbers::formatDecimals;

namespace ToolCalc {

namespace {

// Both tools compute pipes at full bore.
constexpr double fullBore = 1.0;
// A side slope this close to 0 would turn the trapezoid into a rectangle unnoticed.
constexpr double zeroSideSlope = 1e-12;

const QString labelFlow = QStringLiteral(u"[雨水流量]");
const QString labelSlope = QStringLiteral(u"[管道坡度]");
const QString labelWidth = QStringLiteral(u"[沟宽]");
const QString labelRoughness = QStringLiteral(u"[粗糙系数]");
const QString labelGradient = QStringLiteral(u"[水力坡降]");
const QString labelSideSlope = QStringLiteral(u"[边坡系数]");
const QString labelDepth = QStringLiteral(u"[沟深]");
const QString labelDitchFlow = QStringLiteral(u"[流量]");

PipeToolOutcome pipeInputError(PipeField field, const QString &label)
{
    PipeToolOutcome o;
    o.status = PipeToolOutcome::Status::InputError;
    o.field = field;
    o.balloon = InvalidValueText(label);
    return o;
}

DitchToolOutcome ditchInputError(DitchField field, const QString &balloon)
{
    DitchToolOutcome o;
    o.status = DitchToolOutcome::Status::InputError;
    o.field = field;
    o.balloon = balloon;
    return o;
}

QString capacityTexts(const Flow &capacity)
{
    return QStringLiteral(u"排水能力：%1L/s(%2m3/h)").arg(formatDecimals(2, capacity.ls), formatDecimals(2, capacity.m3h));
}

} // namespace

const QStringList &FlowUnits()
{
    static const QStringList units{QStringLiteral("L/s"), QStringLiteral("m3/s"), QStringLiteral("m3/h")};
    return units;
}

int FlowUnitIndex(const QString &unit)
{
    const QStringList &units = FlowUnits();
    for (int i = 0; i < units.size(); ++i) {
        if (units.at(i).compare(unit.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Flow FlowFromUnit(double value, int unit)
{
    Flow f;
    switch (unit) {
    case 1: f.m3s = value; break;
    case 2: f.m3h = value; break;
    default: f.ls = value; break;
    }
    Numbers::convertFlow(f.ls, f.m3s, f.m3h);
    return f;
}

Flow FlowFromM3s(double m3s)
{
    return FlowFromUnit(m3s, 1);
}

bool ReadToolValue(const QString &text, double *value)
{
    double v = 0;
    if (!Numbers::parseNumber(text.trimmed(), &v) || !(v > 0))
        return false;
    *value = v;
    return true;
}

QString InvalidValueText(const QString &label)
{
    return Messages::balloonText(label);
}

// --- pipe tool ------------------------------------------------------------------------

double DiameterNumber(const QString &entryText)
{
    qsizetype start = 0;
    while (start < entryText.size() && !entryText.at(start).isDigit())
        ++start;
    qsizetype end = start;
    while (end < entryText.size()
           && ((entryText.at(end) >= u'0' && entryText.at(end) <= u'9') || entryText.at(end) == u'.'))
        ++end;
    double value = 0;
    if (end == start || !Numbers::parseNumber(entryText.mid(start, end - start), &value))
        return 0;
    return value;
}

QString FoundDiameterText(const QString &prefix, double nominal)
{
    return prefix + Numbers::formatG(nominal);
}

QStringList DiameterEntries(const PipeMaterial &material)
{
    QStringList entries;
    entries.reserve(material.nominal.size());
    for (const QString &nominal : material.nominal)
        entries << material.prefix + nominal;
    return entries;
}

QString OpeningFlowText(double flowLs)
{
    return Numbers::formatG(Numbers::roundDecimals(2, flowLs));
}

QStringList ToolMaterialList(const QStringList &mainList, int mainIndex, int *selected)
{
    QStringList list = mainList;
    RemoveDitchKinds(list);
    int index = mainIndex;
    // The removed entries (or no selection at all) leave nothing selected: take the first.
    if (index < 0 || index >= list.size())
        index = list.isEmpty() ? -1 : 0;
    if (selected)
        *selected = index;
    return list;
}

PipeToolOutcome PipeToolCalc(const PipeToolInput &input, const PipeMaterialSource &source)
{
    double flowValue = 0;
    if (!ReadToolValue(input.flowText, &flowValue))
        return pipeInputError(PipeField::Flow, labelFlow);
    const Flow flow = FlowFromUnit(flowValue, input.flowUnit);

    PipeToolOutcome o;
    o.flow = flow;
    // A material that no section can be computed with is said as such, naming its field,
    // rather than as a slope too small or a diameter too small.
    if (const QString problem = PipeMaterialProblem(source(input.material)); !problem.isEmpty()) {
        o.status = PipeToolOutcome::Status::SearchFailed;
        o.message = problem;
        return o;
    }
    if (input.bySlope) {
        double slope = 0;
        if (!ReadToolValue(input.slopeText, &slope))
            return pipeInputError(PipeField::Slope, labelSlope);
        o.pipe = SelectDiameter(source, input.material, input.byInner, flow.m3s, fullBore, slope);
        if (!o.pipe.success) {
            o.status = PipeToolOutcome::Status::SearchFailed;
            o.message = QStringLiteral(u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质");
            return o;
        }
        o.capacity = FlowFromM3s(o.pipe.flow);
        o.diameterText = FoundDiameterText(o.pipe.prefix, o.pipe.nominal);
        o.resultLine = QStringLiteral(u"管径：%1；").arg(o.diameterText) + capacityTexts(o.capacity);
        return o;
    }

    o.pipe = SlopeForDiameter(source, input.material, input.byInner, DiameterNumber(input.diameterText), flow.m3s,
                              fullBore);
    if (!o.pipe.success) {
        o.status = PipeToolOutcome::Status::SearchFailed;
        o.message = QStringLiteral(u"管径太小，超出流速限制：金属管10m/s;非金属管5m/s");
        return o;
    }
    o.capacity = FlowFromM3s(o.pipe.flow);
    o.slopeText = formatDecimals(2, o.pipe.slope);
    o.resultLine = QStringLiteral(u"坡度：%1‰；").arg(o.slopeText) + capacityTexts(o.capacity);
    return o;
}

// --- ditch tool -----------------------------------------------------------------------

DitchToolOutcome DitchToolCalc(const DitchToolInput &input)
{
    double width = 0, roughness = 0, gradient = 0;
    if (!ReadToolValue(input.widthText, &width))
        return ditchInputError(DitchField::GouKuan, InvalidValueText(labelWidth));
    if (!ReadToolValue(input.roughnessText, &roughness))
        return ditchInputError(DitchField::CuCaoXiShu, InvalidValueText(labelRoughness));
    if (!ReadToolValue(input.gradientText, &gradient))
        return ditchInputError(DitchField::ShuiLiPoJiang, InvalidValueText(labelGradient));

    double sideSlope = 0;
    if (IsTrapezoidDitch(input.kind)) {
        if (!ReadToolValue(input.sideSlopeText, &sideSlope))
            return ditchInputError(DitchField::BianPoXiShu, InvalidValueText(labelSideSlope));
        if (std::fabs(sideSlope) < zeroSideSlope)
            return ditchInputError(DitchField::BianPoXiShu,
                                   Messages::balloonText(QStringLiteral(u"梯形边坡系数不能为0,")));
    }
    const bool open = IsOpenDitch(input.kind);

    DitchToolOutcome o;
    if (input.byDepth) {
        double depth = 0;
        if (!ReadToolValue(input.depthText, &depth))
            return ditchInputError(DitchField::ShuiShen, InvalidValueText(labelDepth));
        const SectionResult s = DitchSection(open, sideSlope, gradient, roughness, depth, width);
        o.flow = FlowFromM3s(s.flow);
        o.depth = depth;
        o.velocity = s.velocity;
        o.resultLine = QStringLiteral(u"流量：%1 L/s (%2 m3/h) 流速：%3 m/s")
                           .arg(formatDecimals(2, o.flow.ls), formatDecimals(2, o.flow.m3h),
                                formatDecimals(2, o.velocity));
        return o;
    }

    double flowValue = 0;
    if (!ReadToolValue(input.flowText, &flowValue))
        return ditchInputError(DitchField::LiuLiang, InvalidValueText(labelDitchFlow));
    o.flow = FlowFromUnit(flowValue, input.flowUnit);
    const DitchResult r = DitchDepthForFlow(open, sideSlope, gradient, roughness, width, o.flow.ls);
    if (!r.success) {
        o.status = DitchToolOutcome::Status::TooDeep;
        o.resultLine = QStringLiteral(u"有效水深大于1000m，取消计算");
        return o;
    }
    o.depth = r.depth;
    o.velocity = r.velocity;
    o.resultLine = QStringLiteral(u"有效水深：%1 m  流速：%2 m/s").arg(formatDecimals(3, r.depth), formatDecimals(2, r.velocity));
    return o;
}

} // namespace ToolCalc
