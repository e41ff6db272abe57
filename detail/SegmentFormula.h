#pragma once
// The storm-intensity formula a segment of the chain was computed with. With the automatic
// choice by P and t the segments of one chain can use different formulas.
#include <QList>
#include <QString>

struct DetailSegmentFormula {
    QString display; // the formula's display text (A_显示公式); "直接查表" for a tabulated intensity
    QString source;  // where the formula (or the table) was published (A_source); may be empty

    bool operator==(const DetailSegmentFormula &other) const = default;
};

// The formula all segments share, or nothing when they differ or none is known.
inline const DetailSegmentFormula *SharedSegmentFormula(const QList<DetailSegmentFormula> &formulas)
{
    if (formulas.isEmpty())
        return nullptr;
    for (const DetailSegmentFormula &f : formulas) {
        if (f.display != formulas.first().display)
            return nullptr;
    }
    return &formulas.first();
}
