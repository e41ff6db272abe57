#pragma once
// Whether the computed columns of the segment table still belong to what is on screen.
//
// A chain calculation leaves a stamp: the main window's choices it was computed from
// (province, city, the formula the user chose, t1, the default slope, the inner-diameter
// option), the segments as the calculation left them, its kind and the heading its workbook
// takes. A later change of what the numbers depend on (another city, another t1, a segment
// edited, added, moved or deleted, the calculation undone) makes the results stale: the grid
// greys them with a note in the bottom bar, and saving, exporting and printing ask to
// recalculate first, so a heading of one city never goes out over the numbers of another.
//
// The main window's P and material are only what a new segment starts with: every segment
// carries its own, so changing them leaves the results current. The default slope matters
// only to a segment whose slope is 0 (the calculation gives it the default).
#include "calc/StormEngine.h"
#include "detail/DetailCalcData.h"
#include "detail/ExcelExport.h"

#include <QString>
#include <optional>

// The main window's choices a chain calculation depends on.
struct DetailCalcBasis {
    QString province;
    QString city;
    QString formulaChoice;  // the formula entry the user chose; empty when P and t choose it
    bool showMainOnly = false;
    QString repeatYear;     // P of new segments: no result depends on it
    QString stormTime;      // t1
    QString material;       // material of new segments: no result depends on it
    QString defaultSlope;   // the slope of a segment whose slope is 0
    bool byInner = false;

    bool operator==(const DetailCalcBasis &other) const = default;
};

// The basis of the main window's inputs as they stand (texts trimmed).
DetailCalcBasis BasisOfInputs(const CalcRequest &inputs, const QString &formulaChoice);

// What a completed chain calculation leaves behind.
struct DetailCalcStamp {
    DetailCalcBasis basis;
    DetailCalcList segments;    // as the calculation left them
    bool recalculation = false; // 复算 (true) or 初算 (false)
    DetailBookHeading heading;  // the workbook heading of that calculation
};

enum class DetailResults {
    None,    // no segment carries a computed value
    Current, // the results belong to the inputs and segments on screen
    Stale,   // computed from other inputs or other segments (or not known from which)
};

// True when some segment carries a value only the calculation writes.
bool HasComputedResults(const DetailCalcList &list);

// Whether results computed with `then` still hold with `now` over the segments `list`: the
// choices the chain's numbers depend on are equal (t1 and the default slope as numbers when
// both read as one; the default slope only when a segment of `list` has slope 0).
bool SameResultsBasis(const DetailCalcBasis &then, const DetailCalcBasis &now, const DetailCalcList &list);

DetailResults ResultsState(const std::optional<DetailCalcStamp> &stamp, const DetailCalcBasis &now,
                           const DetailCalcList &list);

// Grid columns (Part of the segment table) that the calculation fills: times, transferred
// area, intensity, average coefficient, unit flow, design flow, diameters, velocity,
// capacity and fall.
bool IsComputedColumn(int column);

namespace DetailStaleTexts {
QString note();     // "计算结果已过期，请重新计算" (the bottom bar while stale)
QString question(); // "计算结果已过期，是否复算后输出？"
// Asked when the main window closes with a table changed since it was loaded or saved
// (保存 / 不保存 / 取消).
QString closeQuestion(); // "室外详算数据已修改，是否保存？"
} // namespace DetailStaleTexts
