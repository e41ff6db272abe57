#pragma once
// Intensity-duration-frequency tables: the storm intensity of a city's formula for a grid
// of return periods P and durations t, every value taken from the formula step and the
// intensity of the main calculation (StormEngine::calculateIntensity), so that a table
// never disagrees with the book. For an automatic city each P and t gets the formula that
// the automatic choice gives (or the tabulated value); a P or t for which the calculation
// has no formula, fails, or gives no usable number is a gap.
//
// Also here: PrivateEngine, an engine of its own over a copy of the catalogue, for the
// windows and commands that must calculate without disturbing the main window's engine
// (its formula list, selected entry and calculation record).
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

// The intensity of one P and t, with the city loaded in the engine (loadCity) as the query
// says. The engine's calculation record is overwritten; its selected entry is restored.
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

// An engine over a private copy of the catalogue file, removed again with the object.
class PrivateEngine {
public:
    struct Source {
        QString catalogueFile;   // the catalogue the main window opened
        QString userFormulaFile;
        QString userPipesFile;
    };
    // Copies and opens the catalogue; throws StormError when it cannot be opened. `measure`
    // measures the engine's book texts (StormEngine).
    PrivateEngine(const Source &source, BookText::TextMeasure measure);
    ~PrivateEngine();
    PrivateEngine(const PrivateEngine &) = delete;
    PrivateEngine &operator=(const PrivateEngine &) = delete;

    StormEngine &engine() { return m_engine; }
    // Loads the city list and the city and selects the entry (-1: the first). Throws
    // StormError naming a province or city the catalogue does not hold.
    CityLoadResult loadCity(const QString &province, const QString &city, bool showMainOnly, int formulaEntry);

private:
    StormEngine m_engine;
    QString m_copy;
};
