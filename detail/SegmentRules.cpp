#include "detail/SegmentRules.h"

#include <cmath>

#include "hydraulics/PipeCatalogue.h"
#include "common/Messages.h"
#include "common/Numbers.h"

namespace {

// The number formed by the decimal digits of a text, in order ("d300" gives 300).
double digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    double v = 0;
    if (digits.isEmpty() || !Numbers::parseNumber(digits, &v))
        return 0;
    return v;
}

double numberOr(const QString &text, double fallback)
{
    double v = 0;
    return Numbers::parseNumber(text.trimmed(), &v) ? v : fallback;
}

// The largest value a field can physically take: beyond it a number is a slip (1e308 would
// give infinite flows in the grid, the workbook and the drawings).
double upperLimit(SegmentField field)
{
    switch (field) {
    case SegmentField::PipeLength: return 100000;   // m
    case SegmentField::WaterArea:
    case SegmentField::BranchArea: return 1e6;      // ha
    case SegmentField::RunoffCoefficient:
    case SegmentField::BranchCoefficient:
    case SegmentField::Roughness: return 1;
    case SegmentField::RepeatYear: return 1000;     // years
    case SegmentField::BranchFlow:
    case SegmentField::ExtraFlow: return 1e8;       // L/s
    case SegmentField::Depth:
    case SegmentField::Width: return 100;           // m
    case SegmentField::SideSlope: return 100;
    case SegmentField::Slope: return 1000;          // ‰
    case SegmentField::Diameter: break;
    }
    return 1e300;
}

// Reads the fields one after the other into an outcome; the first failure sticks.
class FieldReader {
public:
    explicit FieldReader(SegmentOutcome &outcome)
        : m_outcome(outcome)
    {
    }

    bool failed() const { return m_failed; }

    // No value of a segment is negative: a minus sign cannot be typed, but a text put in the
    // field otherwise (pasted, or a row of a loaded file) may carry one, and a negative
    // length, area, coefficient or flow would give negative flows down the chain.
    // A ditch's roughness divides in Manning's formula: it must be above 0 as well.
    void read(SegmentField field, const QString &text, double &value)
    {
        if (m_failed)
            return;
        double v = 0;
        if (!Numbers::parseNumber(text.trimmed(), &v) || v < 0 || !std::isfinite(v)
            || (field == SegmentField::Roughness && !(v > 0)) || v > upperLimit(field)) {
            m_failed = true;
            m_outcome.status = SegmentOutcome::Status::Invalid;
            m_outcome.field = field;
            m_outcome.message = Messages::balloonText(SegmentFieldLabel(field));
            return;
        }
        value = v;
        m_outcome.accepted.append({field, Numbers::formatG(v)});
    }

private:
    SegmentOutcome &m_outcome;
    bool m_failed = false;
};

} // namespace

QString SegmentFieldLabel(SegmentField field)
{
    switch (field) {
    case SegmentField::PipeLength: return QStringLiteral("[管段长度]");
    case SegmentField::WaterArea: return QStringLiteral("[本段汇水面积]");
    case SegmentField::RunoffCoefficient: return QStringLiteral("[本段径流系数]");
    case SegmentField::RepeatYear: return QStringLiteral("[重现期]");
    case SegmentField::BranchArea: return QStringLiteral("[支管汇水面积]");
    case SegmentField::BranchCoefficient: return QStringLiteral("[支管径流系数]");
    case SegmentField::BranchFlow: return QStringLiteral("[支管设计流量]");
    case SegmentField::Diameter: return QStringLiteral("[管径]");
    case SegmentField::Depth: return QStringLiteral("[有效水深]");
    case SegmentField::Width: return QStringLiteral("[明沟底宽]");
    case SegmentField::SideSlope: return QStringLiteral("[边坡系数]");
    case SegmentField::Roughness: return QStringLiteral("[粗糙系数]");
    case SegmentField::Slope: return QStringLiteral("[坡度]");
    case SegmentField::ExtraFlow: return QStringLiteral("[附加流量]");
    }
    return {};
}

int SegmentKind(const QString &material)
{
    const QStringList &kinds = DitchKinds();
    for (int i = 0; i < kinds.size(); ++i) {
        if (material.compare(kinds[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return 0;
}

QList<SegmentField> SegmentLayoutRows(bool addLayout, int kind)
{
    QList<SegmentField> rows;
    if (kind == 1 || kind == 3) {
        if (!addLayout)
            rows << SegmentField::Depth;
        rows << SegmentField::Width << SegmentField::Roughness << SegmentField::Slope << SegmentField::ExtraFlow;
    } else if (kind == 2 || kind == 4) {
        if (!addLayout)
            rows << SegmentField::Depth;
        rows << SegmentField::Width << SegmentField::SideSlope << SegmentField::Roughness << SegmentField::Slope
             << SegmentField::ExtraFlow;
    } else {
        if (!addLayout)
            rows << SegmentField::Diameter;
        rows << SegmentField::Slope << SegmentField::ExtraFlow;
    }
    return rows;
}

SegmentOutcome StoreSegment(const SegmentInput &input, const DetailCalcList &list)
{
    SegmentOutcome outcome;
    FieldReader reader(outcome);

    // 1. Every field in this order; the first bad one stops.
    double length = 0, area = 0, psi = 0, period = 0;
    double subArea = 0, subPsi = 0, subFlow = 0;
    double depth = 0, width = 0, side = 0, roughness = 0, slope = 0, extra = 0;
    reader.read(SegmentField::PipeLength, input.length, length);
    reader.read(SegmentField::WaterArea, input.area, area);
    reader.read(SegmentField::RunoffCoefficient, input.coefficient, psi);
    reader.read(SegmentField::RepeatYear, input.repeatYear, period);
    if (input.haveBranch) {
        reader.read(SegmentField::BranchArea, input.branchArea, subArea);
        reader.read(SegmentField::BranchCoefficient, input.branchCoefficient, subPsi);
        reader.read(SegmentField::BranchFlow, input.branchFlow, subFlow);
    }
    const struct {
        SegmentField field;
        const QString &text;
        double &value;
    } rightColumn[] = {
        {SegmentField::Depth, input.depth, depth},         {SegmentField::Width, input.width, width},
        {SegmentField::SideSlope, input.sideSlope, side},  {SegmentField::Roughness, input.roughness, roughness},
        {SegmentField::Slope, input.slope, slope},         {SegmentField::ExtraFlow, input.extraFlow, extra},
    };
    for (const auto &f : rightColumn) {
        if (input.shown.contains(f.field))
            reader.read(f.field, f.text, f.value);
    }
    if (reader.failed())
        return outcome;

    // 2. The record: a new one, or the segment of the selected row.
    SegmentMode mode = input.mode;
    const int current = input.current;
    // An insert into an empty table, or with no row selected, appends like adding.
    if (mode == SegmentMode::Insert && (current < 1 || current > list.size()))
        mode = SegmentMode::Add;
    TDetailCalcData d = NewDetailCalcData();
    switch (mode) {
    case SegmentMode::Add:
        outcome.row = static_cast<int>(list.size()) + 1;
        break;
    case SegmentMode::Insert:
        outcome.row = current;
        break;
    case SegmentMode::Modify:
        if (current < 1 || current > list.size()) {
            outcome.status = SegmentOutcome::Status::NoRow;
            return outcome;
        }
        outcome.row = current;
        d = list[current - 1];
        break;
    }
    outcome.mode = mode;

    // 3. Own values, in m and ha.
    d.D_管段长度_m = input.lengthUnit == QLatin1String("km") ? length * 1000 : length;
    d.D_本段汇水面积_ha = input.areaUnit == QLatin1String("m2") ? area / 10000 : area;
    d.D_重现期_y = period;
    d.D_本段径流系数 = psi;
    d.D_附加流量_ls = extra;

    // 4. The branch.
    if (input.haveBranch) {
        d.D_支管汇水面积_ha = input.branchAreaUnit == QLatin1String("m2") ? subArea / 10000 : subArea;
        d.D_支管径流系数 = subPsi;
        d.D_支管设计流量_ls = subFlow;
    } else {
        d.D_支管汇水面积_ha = 0;
        d.D_支管径流系数 = 0;
        d.D_支管降雨历时_min = 0;
        d.D_支管设计流量_ls = 0;
    }

    // 5. Material and ditch shape.
    d.D_管道材质 = input.material;
    const int kind = SegmentKind(d.D_管道材质);
    const bool ditch = kind != 0;
    if (ditch) {
        d.D_沟边坡系数 = (kind == 2 || kind == 4) ? side : 0;
        d.D_粗糙系数 = roughness;
        d.D_沟底宽_m = width;
        d.D_沟深度_m = 0;
    }

    // 6. The section: chosen by the next initial calculation, or the user's in modify mode.
    if (mode != SegmentMode::Modify) {
        if (ditch) {
            d.D_沟深度_m = 0;
        } else {
            d.D_管径mm = 0;
            d.D_内径mm = 0;
        }
    } else if (ditch) {
        d.D_沟底宽_m = width;
        d.D_沟深度_m = depth;
    } else if (input.diameterEntry >= 0) {
        d.D_管径mm = digitsOf(input.diameterText);
        d.D_内径mm = numberOr(input.innerDiameter, 0);
    }

    // 7. Slope.
    d.D_坡度千分之 = slope;

    outcome.status = SegmentOutcome::Status::Stored;
    outcome.record = d;
    return outcome;
}
