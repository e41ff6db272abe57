#pragma once
// The segment table as texts: the 24 columns, their headers and widths, and how a segment
// record is shown in a grid row. The window copies DetailGridTexts into its string grid;
// everything here runs without a widget.
#include "calc/PadToWidth.h"
#include "detail/DetailCalcData.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

inline constexpr int DetailColumnCount = 24;

// Measures a header text in pixels; the window gives its grid's own.
using TextMeasure = BookText::TextMeasure;

// The texts of the string grid: row 0 is the header row, every row has DetailColumnCount
// cells, and `widths` holds one pixel width per column (-1 = hidden).
struct DetailGridTexts {
    QList<QStringList> rows;
    QList<int> widths;

    int rowCount() const { return static_cast<int>(rows.size()); }
    // Grows with rows of empty cells or drops rows from the end; at least the header row stays.
    void setRowCount(int count);
    // Empty text outside the grid.
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
};

// The segment number of data row `row` (from 1): "1-2", "2-3", ...
QString SegmentNumber(int row);
// A network shows "起点井-终点井" instead (SegmentNumberOf, DetailNetwork.h).

// The 24 header texts; columns 2 and 3 read "本段面积ha" and "本段径流系数" when some
// segment has a branch area, else "汇水面积ha" and "径流系数".
QStringList DetailHeaderTexts(bool haveSubArea);

// Pixel widths of the 24 columns: header width + 10, columns 6 to 9 hidden (-1) without
// branch areas, column 8 always hidden, column 17 always 120.
QList<int> DetailColumnWidths(bool haveSubArea, const TextMeasure &measure);

// With isStartInit the grid first becomes 2 rows (header and one empty row) of empty cells;
// then the headers for haveSubArea are written and the widths recomputed.
void RefreshStringGridHeader(DetailGridTexts &grid, bool isStartInit, bool haveSubArea,
                             const TextMeasure &measure);

// True when any segment has a branch area greater than 0.
bool HasBranchArea(const DetailCalcList &list);

// The texts of columns 1 to 23 of a segment's row (index 0 of the result, the segment
// number's place, is left empty). calcByInner is the main window's "按内径计算": column 19
// then shows the calculation diameter, otherwise the nominal one.
QStringList DetailRowTexts(const TDetailCalcData &d, bool calcByInner);

// Redisplays grid rows firstRow..lastRow from list items firstRow-1..lastRow-1: writes the
// headers, grows the grid to lastRow+1 rows when shorter (never shrinks it), numbers every
// data row in column 0 and rewrites columns 1 to 23 of the refreshed rows. A refreshed row
// without a list item is left with columns 1 to 23 empty.
void RefreshDetailRows(DetailGridTexts &grid, const DetailCalcList &list, int firstRow, int lastRow,
                       bool calcByInner, const TextMeasure &measure);

// ---------------------------------------------------------------------------------------
// Row operations. `current` is the grid's selected row (0 = header). Each one does nothing
// and returns false when its precondition does not hold; the confirmations are the window's.
// The widths are measured again with `measure` (RefreshDetailRows).

// The question asked before deleting row `current`.
QString DeleteRowQuestion(const DetailGridTexts &grid, int current);
// Removes list item current-1 and the grid's last row, then redisplays rows current..end.
bool DeleteDetailRow(DetailCalcList &list, DetailGridTexts &grid, int current, bool calcByInner,
                     const TextMeasure &measure);
// Swaps items current-1 and current-2; the row to select afterwards is current-1.
bool MoveDetailRowUp(DetailCalcList &list, DetailGridTexts &grid, int current, bool calcByInner,
                     const TextMeasure &measure);
// Swaps items current-1 and current; the row to select afterwards is current+1.
bool MoveDetailRowDown(DetailCalcList &list, DetailGridTexts &grid, int current, bool calcByInner,
                       const TextMeasure &measure);
// Empties the list and the data cells and leaves one blank data row; headers stay.
void ClearDetailTable(DetailCalcList &list, DetailGridTexts &grid);
// True when "插入一行" behaves as adding: no data row selected, or the table is empty (one
// data row whose number cell is blank).
bool InsertActsAsAdd(const DetailGridTexts &grid, int current);

// ---------------------------------------------------------------------------------------
// The totals bar below the grid.
namespace DetailTotals {
QString lengthLabel();   // "管(沟)总长(不含支管)："
QString lengthUnit();    // "m"
QString areaLabel();     // "总汇水面积："
QString areaUnit();      // "ha"
QString lengthText(double metres);  // 2 decimals
QString areaText(double hectares);  // 4 decimals
QString clearedLengthText();        // "0.00"
QString clearedAreaText();          // "0.0000"
double totalLength(const DetailCalcList &list);  // Σ length, m
double totalArea(const DetailCalcList &list);    // Σ (own + branch area), ha
} // namespace DetailTotals

// The texts of the table's questions (the window asks them).
namespace DetailTableMessages {
QString clearAllQuestion(); // "确定要清空所有的数据吗？"
} // namespace DetailTableMessages
