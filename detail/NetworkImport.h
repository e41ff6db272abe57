#pragma once
// A network read from the tables designers keep in a spreadsheet and save as CSV: one row per
// segment with the names of its two manholes and its own values, and optionally one row per
// manhole with its ground level and plan coordinates.
//
// Segment table columns (the header row names them; order free, other columns ignored):
//   起点井, 终点井, 长度          required
//   汇水面积, 径流系数             the own area and its coefficient (径流系数 required when the area is not 0)
//   重现期, 材料, 坡度             a blank cell or a missing column takes the default
//   附加流量, 沟底宽, 粗糙系数, 边坡系数   optional (the ditch shape for ditch kinds)
// Manhole table columns: 井号 (required), 地面标高, X, Y.
// A unit in brackets after a name gives the unit of the column: 长度 m (or km), 汇水面积 ha
// (or m2, m², ㎡, km2), 坡度 ‰ (or %), 附加流量 L/s, 沟底宽 m, 地面标高 m. Without one the
// default stands first.
//
// The text is UTF-8 (with or without a byte-order mark) or GBK, fields separated by commas or
// tabs (the header row decides), quoted fields as spreadsheets write them. Every error names
// the table, the row (as the spreadsheet numbers it, the header being row 1) and the column.
#include "detail/DetailCalcData.h"
#include "detail/NetworkTables.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The values a segment takes where its row leaves a cell blank (or the table lacks the column).
struct NetworkImportDefaults {
    double returnPeriod = 3;  // P, years
    QString material;         // a pipe material or ditch kind
    double slope = 3;         // ‰
    // The materials and ditch kinds a row may name; empty: any name is taken.
    QStringList knownMaterials;
};

struct NetworkImportResult {
    DetailCalcList segments;  // in the rows' order, sections left to the initial calculation
    NetworkInputs network;    // the manhole table (empty without one), default settings
};

// The largest table read, in bytes.
constexpr qint64 kNetworkTableMaxBytes = 32 * 1024 * 1024;

// Reads the tables from their bytes. `manholeBytes` absent: no manhole table. Throws
// StormError naming table, row and column of the first problem: a missing column, a value
// that is no number or is negative, a blank name, a segment from a manhole to itself, two
// segments leaving one manhole, a closed loop, a manhole named twice in the manhole table.
NetworkImportResult ParseNetworkTables(const QByteArray &segmentBytes, const std::optional<QByteArray> &manholeBytes,
                                       const NetworkImportDefaults &defaults);

// Reads the files (each at most kNetworkTableMaxBytes) and parses them as above; an empty
// `manholePath` means no manhole table. Throws StormError naming a file that cannot be read.
NetworkImportResult ImportNetworkTables(const QString &segmentPath, const QString &manholePath,
                                        const NetworkImportDefaults &defaults);
