/*
 * Builds the segment table's grid texts without any widget. The header texts and widths depend on
 * whether any segment has a branch area, and each record is formatted into 24 cells. Grid row r
 * shows list item r-1, and row 0 is the header. Each row operation first changes the
 * DetailCalcList, then calls RefreshDetailRows, which renumbers column 0 of every data row but
 * rewrites the other columns only in the given range. DetailTotals sums the list for the bar below
 * the grid.
 */
#include "detail/DetailRows.h"
#include "detail/DetailNetwork.h"

#include "hydraulics/PipeCatalogue.h"
#include "common/Numbers.h"

#include <cmath>
#include <utility>

namespace {

// A value counts as zero (its cell stays empty) within 1e-12.
bool nonZero(double v)
{
    return std::fabs(v) > 1e-12;
}

QString fixed(int decimals, double v)
{
    return Numbers::formatDecimals(decimals, v);
}

QStringList emptyRow()
{
    QStringList row;
    row.reserve(DetailColumnCount);
    for (int c = 0; c < DetailColumnCount; ++c)
        row.append(QString());
    return row;
}

} // namespace

void DetailGridTexts::setRowCount(int count)
{
    // Keeping at least one row means row 0 can always be written as the header.
    count = std::max(count, 1);
    while (rowCount() > count)
        rows.removeLast();
    while (rowCount() < count)
        rows.append(emptyRow());
}

QString DetailGridTexts::cell(int row, int column) const
{
    // The column is checked against that row's own size, so a short row reads as empty instead of
    // failing.
    if (row < 0 || row >= rowCount() || column < 0 || column >= rows[row].size())
        return {};
    return rows[row][column];
}

void DetailGridTexts::setCell(int row, int column, const QString &text)
{
    // Columns at or beyond DetailColumnCount are ignored; a missing row is created and a short row
    // is padded before writing.
    if (row < 0 || column < 0 || column >= DetailColumnCount)
        return;
    if (row >= rowCount())
        setRowCount(row + 1);
    while (rows[row].size() < DetailColumnCount)
        rows[row].append(QString());
    rows[row][column] = text;
}

QString SegmentNumber(int row)
{
    // SegmentNumber(1) gives "1-2".
    return QStringLiteral("%1-%2").arg(row).arg(row + 1);
}

QStringList DetailHeaderTexts(bool haveSubArea)
{
    return {
        QStringLiteral("管段编号"),
        QStringLiteral("管段长度m"),
        haveSubArea ? QStringLiteral("本段面积ha") : QStringLiteral("汇水面积ha"),
        haveSubArea ? QStringLiteral("本段径流系数") : QStringLiteral("径流系数"),
        QStringLiteral("降雨历时min"),
        QStringLiteral("管内时间min"),
        QStringLiteral("支管面积ha"),
        QStringLiteral("支管径流系数"),
        QStringLiteral("支管降雨历时min"),
        QStringLiteral("支管流量L/s"),
        QStringLiteral("转输面积ha"),
        QStringLiteral("重现期Y"),
        QStringLiteral("暴雨强度L/s.ha"),
        QStringLiteral("平均径流系数"),
        QStringLiteral("单位流量(L/s)/ha"),
        QStringLiteral("附加流量L/s"),
        QStringLiteral("设计流量L/s"),
        QStringLiteral("管(沟)材质"),
        QStringLiteral("管径|沟底宽(m)"),
        QStringLiteral("内径mm|沟W×H(m)"),
        QStringLiteral("坡度‰"),
        QStringLiteral("流速m/s"),
        QStringLiteral("排水能力L/s"),
        QStringLiteral("管道坡降m"),
    };
}

QList<int> DetailColumnWidths(bool haveSubArea, const TextMeasure &measure)
{
    const QStringList headers = DetailHeaderTexts(haveSubArea);
    QList<int> widths;
    widths.reserve(DetailColumnCount);
    for (int c = 0; c < DetailColumnCount; ++c) {
        // Column 17 holds the material text, extended with n= and m= for ditches, and is fixed at
        // 120 whatever its header measures; -1 hides a column.
        int w = measure(headers[c]) + 10;
        if (c == 17)
            w = 120;
        else if (c == 8 || (!haveSubArea && c >= 6 && c <= 9))
            w = -1;
        widths.append(w);
    }
    return widths;
}

void RefreshStringGridHeader(DetailGridTexts &grid, bool isStartInit, bool haveSubArea,
                             const TextMeasure &measure)
{
    if (isStartInit) {
        grid.rows.clear();
        grid.setRowCount(2);
    } else if (grid.rowCount() < 1) {
        grid.setRowCount(1);
    }
    // Only row 0 is overwritten, so the data rows survive a header refresh.
    grid.rows[0] = DetailHeaderTexts(haveSubArea);
    grid.widths = DetailColumnWidths(haveSubArea, measure);
}

bool HasBranchArea(const DetailCalcList &list)
{
    for (const TDetailCalcData &d : list)
        if (d.D_支管汇水面积_ha > 0)
            return true;
    return false;
}

QStringList DetailRowTexts(const TDetailCalcData &d, bool calcByInner)
{
    QStringList t = emptyRow();
    t[1] = fixed(2, d.D_管段长度_m);
    t[2] = fixed(4, d.D_本段汇水面积_ha);
    t[3] = fixed(3, d.D_本段径流系数);
    // Values only the calculation writes stay blank at zero, while length, area, coefficient, P,
    // additional flow and slope are always shown, even as 0.
    if (nonZero(d.D_汇流时间_min))
        t[4] = fixed(2, d.D_汇流时间_min);
    if (nonZero(d.D_管内时间_min))
        t[5] = fixed(2, d.D_管内时间_min);
    if (nonZero(d.D_支管汇水面积_ha)) {
        t[6] = fixed(4, d.D_支管汇水面积_ha);
        t[7] = fixed(3, d.D_支管径流系数);
        t[8] = fixed(2, d.D_支管降雨历时_min);
        t[9] = fixed(2, d.D_支管设计流量_ls);
    }
    // A computed segment with zero transferred area still shows 0.0000, because a nonzero
    // intensity alone fills column 10.
    if (nonZero(d.D_转输汇水面积_ha) || nonZero(d.D_暴雨强度_lsha))
        t[10] = fixed(4, d.D_转输汇水面积_ha);
    t[11] = fixed(1, d.D_重现期_y);
    if (nonZero(d.D_暴雨强度_lsha))
        t[12] = fixed(3, d.D_暴雨强度_lsha);
    if (nonZero(d.D_综合径流系数))
        t[13] = fixed(3, d.D_综合径流系数);
    if (nonZero(d.D_单位流量lsha))
        t[14] = fixed(3, d.D_单位流量lsha);
    t[15] = fixed(2, d.D_附加流量_ls);
    if (nonZero(d.D_设计流量_ls))
        t[16] = fixed(2, d.D_设计流量_ls);

    const QString &material = d.D_管道材质;
    const bool rectangular = IsRectangularDitch(material);
    // Rectangular is tested first, so a material that matches both tests counts as rectangular.
    const bool trapezoid = !rectangular && IsTrapezoidDitch(material);
    if (rectangular || trapezoid) {
        t[17] = material + QStringLiteral(" n=") + fixed(3, d.D_粗糙系数);
        if (trapezoid)
            t[17] += QStringLiteral(" m=") + fixed(2, d.D_沟边坡系数);
        t[18] = fixed(2, d.D_沟底宽_m);
        if (nonZero(d.D_沟深度_m))
            t[19] = fixed(2, d.D_沟底宽_m) + QStringLiteral("×") + fixed(2, d.D_沟深度_m);
    } else {
        t[17] = material;
        if (nonZero(d.D_管径mm))
            t[18] = d.D_管径前缀 + Numbers::formatG(d.D_管径mm);
        const double shown = calcByInner ? d.D_内径mm : d.D_管径mm;
        if (nonZero(shown))
            t[19] = Numbers::formatG(shown);
    }

    t[20] = fixed(2, d.D_坡度千分之);
    if (nonZero(d.D_流速_ms))
        t[21] = fixed(2, d.D_流速_ms);
    if (nonZero(d.D_排水能力_ls))
        t[22] = fixed(2, d.D_排水能力_ls);
    if (nonZero(d.D_管道坡降_m))
        t[23] = fixed(2, d.D_管道坡降_m);
    return t;
}

void RefreshDetailRows(DetailGridTexts &grid, const DetailCalcList &list, int firstRow, int lastRow,
                       bool calcByInner, const TextMeasure &measure)
{
    RefreshStringGridHeader(grid, false, HasBranchArea(list), measure);
    if (grid.rowCount() < lastRow + 1)
        grid.setRowCount(lastRow + 1);
    // Every data row is renumbered, because moving or deleting shifts which item sits on each row.
    // A row past the list gets chain numbering: with 4 items, row 5 reads "5-6".
    for (int r = 1; r < grid.rowCount(); ++r)
        grid.setCell(r, 0, SegmentNumberOf(list, r - 1));
    // The lower bound of 1 keeps the header row from being rewritten.
    for (int r = std::max(firstRow, 1); r <= lastRow; ++r) {
        // Column 0 is saved first because DetailRowTexts leaves index 0 empty.
        const QString number = grid.rows[r][0];
        if (r - 1 < list.size()) {
            grid.rows[r] = DetailRowTexts(list[r - 1], calcByInner);
        } else {
            grid.rows[r] = emptyRow();
        }
        grid.rows[r][0] = number;
    }
}

QString DeleteRowQuestion(const DetailGridTexts &grid, int current)
{
    return QStringLiteral("确定要删除管段“%1”吗？").arg(grid.cell(current, 0).trimmed());
}

bool DeleteDetailRow(DetailCalcList &list, DetailGridTexts &grid, int current, bool calcByInner,
                     const TextMeasure &measure)
{
    if (current < 1 || list.isEmpty() || current - 1 >= list.size() || current >= grid.rowCount())
        return false;
    list.removeAt(current - 1);
    // Dropping the last row keeps the grid's row count in step with the list. With 3 items and
    // rows 0..3, deleting row 2 leaves rows 0..2 and refreshes row 2.
    grid.rows.removeLast();
    RefreshDetailRows(grid, list, current, grid.rowCount() - 1, calcByInner, measure);
    return true;
}

bool MoveDetailRowUp(DetailCalcList &list, DetailGridTexts &grid, int current, bool calcByInner,
                     const TextMeasure &measure)
{
    // Row 1 has nothing above it, so moving up needs current to be at least 2.
    if (current < 2 || list.isEmpty() || current - 1 >= list.size())
        return false;
    list.swapItemsAt(current - 1, current - 2);
    RefreshDetailRows(grid, list, current - 1, current, calcByInner, measure);
    return true;
}

bool MoveDetailRowDown(DetailCalcList &list, DetailGridTexts &grid, int current, bool calcByInner,
                       const TextMeasure &measure)
{
    // Both bounds ensure that a list item and a grid row exist below current.
    if (current < 1 || current >= grid.rowCount() - 1 || list.isEmpty() || current >= list.size())
        return false;
    list.swapItemsAt(current - 1, current);
    RefreshDetailRows(grid, list, current, current + 1, calcByInner, measure);
    return true;
}

void ClearDetailTable(DetailCalcList &list, DetailGridTexts &grid)
{
    // The existing header is kept, and the no-branch headers are used when the grid has no rows;
    // widths are not recomputed.
    const QStringList header = grid.rowCount() > 0 ? grid.rows[0] : DetailHeaderTexts(false);
    grid.rows.clear();
    grid.setRowCount(2);
    grid.rows[0] = header;
    list.clear();
}

bool InsertActsAsAdd(const DetailGridTexts &grid, int current)
{
    if (current < 1)
        return true;
    // A single blank data row counts as an empty table.
    return grid.rowCount() == 2 && grid.cell(1, 0).trimmed().isEmpty();
}

namespace DetailTotals {

QString lengthLabel() { return QStringLiteral("管(沟)总长(不含支管)："); }
QString lengthUnit() { return QStringLiteral("m"); }
QString areaLabel() { return QStringLiteral("总汇水面积："); }
QString areaUnit() { return QStringLiteral("ha"); }
QString lengthText(double metres) { return Numbers::formatDecimals(2, metres); }
QString areaText(double hectares) { return Numbers::formatDecimals(4, hectares); }
QString clearedLengthText() { return QStringLiteral("0.00"); }
QString clearedAreaText() { return QStringLiteral("0.0000"); }

double totalLength(const DetailCalcList &list)
{
    double sum = 0;
    for (const TDetailCalcData &d : list)
        sum += d.D_管段长度_m;
    return sum;
}

double totalArea(const DetailCalcList &list)
{
    double sum = 0;
    for (const TDetailCalcData &d : list)
        sum += d.D_本段汇水面积_ha + d.D_支管汇水面积_ha;
    return sum;
}

} // namespace DetailTotals

namespace DetailTableMessages {
QString clearAllQuestion() { return QStringLiteral("确定要清空所有的数据吗？"); }
} // namespace DetailTableMessages
