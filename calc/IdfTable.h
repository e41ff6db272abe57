#pragma once
// Intensity-duration-frequency tables: the storm intensity of a city's formula for a grid
// of return periods P and durations t, every value taken from the formula step and the
// intensity of the main calculation (StormEngine::calculateIntensity), so that a table
// never disagrees with the book. For an automatic city each P and t gets the formula that
// the automatic choice gives (or the tabulated value); a P or t for which the calculation
// has no formula, fails, or gives no usable number is a gap.
//
// The windows and commands that make tables calculate on a session of their own over the
// program's one catalogue connection, so the main window's formula list, selected entry
// and calculation record stay as they are.
#include "calc/StormEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace IdfTable {

// P = 1, 2, 3, 5, 10, 20, 30, 50, 100 years.
const QList<double> &standardPeriods();
// The durations of the printed tables: 5, 10, 15, 20, 30, 45, 60, 90, 120, 150, 180 min.
const QList<double> &tableDurations();
// The durations of the curves: every whole minute from 1 to 180.
QList<double> curveDurations();

// Which city and formula the table is made for, as the main window has them chosen.
struct Query {
    QString province;
    QString city;
    bool showMainOnly = false;   // chk_ShowMainFOnly
    int formulaEntry = -1;       // entry of the formula list (0-based); -1 keeps the engine's selection
};

// One value of the table.
struct Cell {
    bool ok = false;             // false: a gap ("—")
    double q = 0;                // L/(s·ha)
    double mmMin = 0;            // mm/min
    double mmH = 0;              // mm/h
    bool lookedUp = false;       // read from the city's table instead of a formula
    QString formula;             // the formula list entry that gave the value
    FormulaStatus status = FormulaStatus::Verified; // the data status of that formula
    QString reason;              // why there is no value
};

struct Table {
    QString province;
    QString city;
    QList<double> periods;
    QList<double> durations;
    QList<QList<Cell>> cells;    // cells[period index][duration index]
    // The data status lines of the formulas behind the values that are not verified
    // ("数据状态：…", as the book writes them), each once; every text of the table
    // carries them under its title.
    QStringList statusLines;
    // The P that have at least one value (the curves the formula's conditions admit).
    QList<int> admittedPeriods() const;
};

// The intensity of one P and t, with the city loaded in the session (loadCity) as the query
// says. The session's selected entry is restored.
Cell intensityAt(StormEngine &engine, const Query &query, double P, double t);

// Every P and t of the grid.
Table compute(StormEngine &engine, const Query &query, const QList<double> &periods,
              const QList<double> &durations);

// --- texts -----------------------------------------------------------------------------

enum class Unit { LSha, MmMin, MmH };
const QList<Unit> &allUnits();

double valueOf(const Cell &cell, Unit unit);
int decimalsOf(Unit unit);            // q 2, mm/min 3, mm/h 2
QString unitText(Unit unit);          // "L/(s·ha)", "mm/min", "mm/h"
QString blockTitle(Unit unit);        // "暴雨强度 q (L/(s·ha))", "暴雨强度 i (mm/min)", ...
QString gapText();                    // "—"
QString cellText(const Cell &cell, Unit unit); // fixed decimals, or the gap text
QString periodHeader(double P);       // "P=5年"
QString durationHeader(double t);     // "5"
QString cornerText();                 // "历时t(min)"

// One block of the printed table: a header row (corner, then one column per P) and one
// row per duration (duration, then the values).
QList<QStringList> blockRows(const Table &table, Unit unit);

// The three blocks (q, mm/min, mm/h), each after a title line, blocks separated by an
// empty line. CSV (RFC 4180, "," and CR LF), TSV (tab and LF, for the clipboard) and
// columns padded for a terminal.
QString toCsv(const Table &table);
QString toTsv(const Table &table);
QString toAlignedText(const Table &table);
// The same lines as a one-sheet xlsx workbook: values as numbers, gaps and headers as texts.
QByteArray toXlsx(const Table &table);

// Writes bytes to a file atomically; throws StormError naming the file when it cannot.
void writeFile(const QString &fileName, const QByteArray &bytes);
// CSV with a byte-order mark, so spreadsheet programs read the Chinese texts as UTF-8.
QByteArray csvBytes(const Table &table);

} // namespace IdfTable
