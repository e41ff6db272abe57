#include "detail/SegmentRowTexts.h"

#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

namespace {

// The text after `marker` up to the next blank or the end; empty without the marker.
QString textAfter(const QString &text, const QString &marker)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    const QString rest = text.mid(at + marker.size());
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    return blank < 0 ? rest : rest.left(blank);
}

// Hectares of the grid in the dialog's area unit.
QString areaText(const QString &hectares, const QString &unit)
{
    if (unit == QLatin1String("ha"))
        return hectares;
    double v = 0;
    return Numbers::parseNumber(hectares.trimmed(), &v) ? Numbers::formatG(v * 10000) : hectares;
}

double numberOr(const QString &text, double fallback)
{
    double v = 0;
    return Numbers::parseNumber(text.trimmed(), &v) ? v : fallback;
}

} // namespace

SegmentRowTexts SegmentTextsOfRow(const QStringList &cells, const QString &lengthUnit, const QString &areaUnit,
                                  const QString &branchAreaUnit, const QStringList &materials,
                                  const QString &mainMaterial)
{
    auto cell = [&cells](int column) { return cells.value(column); };
    SegmentRowTexts t;

    // Length, own area (the grid shows ha) and coefficient.
    const bool km = lengthUnit == QLatin1String("km");
    t.length = km ? Numbers::formatG(numberOr(cell(1), 0) / 1000) : cell(1);
    t.area = areaText(cell(2), areaUnit);
    t.coefficient = cell(3);

    // The branch, when the row shows one.
    if (!cell(6).trimmed().isEmpty()) {
        t.haveBranch = true;
        t.branchArea = areaText(cell(6), branchAreaUnit);
        t.branchCoefficient = cell(7);
        t.branchFlow = cell(9);
    }

    // The material: the shown text, or the ditch kind it contains, or the main window's.
    const QString shown = cell(17);
    int index = static_cast<int>(materials.indexOf(shown));
    for (const QString &kind : DitchKinds()) {
        if (shown.contains(kind))
            index = static_cast<int>(materials.indexOf(kind));
    }
    if (index < 0 && !materials.isEmpty())
        index = static_cast<int>(materials.indexOf(mainMaterial));
    t.materialIndex = index;

    // The section.
    if (IsDitch(shown)) {
        t.ditch = true;
        t.roughness = textAfter(shown, QStringLiteral("n="));
        if (IsTrapezoidDitch(shown))
            t.sideSlope = textAfter(shown, QStringLiteral("m="));
        t.width = cell(18);
        const QString section = cell(19);
        const qsizetype times = section.indexOf(QStringLiteral("×"));
        t.depth = times < 0 ? QString() : section.mid(times + 1);
    } else {
        t.diameter = cell(18).trimmed();
    }

    // Return period, slope, additional flow.
    t.repeatYear = cell(11);
    t.slope = cell(20);
    t.extraFlow = cell(15);
    return t;
}
