#pragma once
// The Chicago design storm (芝加哥雨型) of a city's storm-intensity formula, for the models
// that need a rain as a time series, and its exports: the table as CSV, a SWMM 5 input file
// that runs as it is, and a SWMM rain-gauge data file.
//
// With H(t) = i(P, t)·t the formula's depth in mm for a duration t in minutes (i in mm/min)
// and the peak at tp = r·T, the rain over the time d before the peak is r·H(d/r) and over the
// time d after it (1 − r)·H(d/(1 − r)). Each block's depth is the difference of these
// cumulative depths at its two ends; the block that holds tp takes its part before and its
// part after the peak. The blocks therefore add up to H(T).
//
// The formula is the one the main calculation's formula step settles for P and t = T (city
// rules on P included); a city whose intensities are read from a table gets its formula by
// the conditions instead, since a storm needs a curve that is continuous in t.
#include "calc/StormEngine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace DesignStorm {

constexpr int maxBlocks = 10000;
constexpr double maxDurationMin = 14400; // ten days
constexpr double minPeak = 0.1;
constexpr double maxPeak = 0.9;

// The inputs of the storm as numbers.
struct Input {
    double P = 0;            // return period, years
    double durationMin = 0;  // T, minutes
    double stepMin = 0;      // Δt, minutes
    double peak = 0.4;       // r
};

// The inputs as typed.
struct InputTexts {
    QString repeatYear;
    QString duration;
    QString step;
    QString peak = QStringLiteral("0.4");
};

enum class Field { None, RepeatYear, Duration, Step, Peak };

// A refused input: the field, the balloon text ("出错：[label]数值有误，请检查！", or the
// city's own refusal of P) and, for the command line, why.
struct InputError {
    Field field = Field::None;
    QString text;
    QString reason;
    // One line: the text, then the reason in brackets when there is one.
    QString line() const;
};

// "[重现期P]", "[降雨总历时T(分钟)]", "[时间步长Δt(分钟)]", "[雨峰位置系数r]".
QString labelOf(Field field);

// Reads and checks the texts: P as the main calculation reads it (the city's rules on the
// text included), T and Δt above 0, T a whole multiple of Δt with at most maxBlocks blocks
// and T at most maxDurationMin, r from 0.1 to 0.9.
std::optional<InputError> readInput(const InputTexts &texts, const QString &city, Input *input);
// The same checks on numbers.
std::optional<InputError> checkInput(const Input &input, const QString &city);

// One block of the storm.
struct Block {
    double startMin = 0;
    double endMin = 0;
    double depthMm = 0;
    double intensityMmH = 0;    // average over the block
    double intensityLSha = 0;   // the same in L/(s·ha)
    double cumulativeMm = 0;    // from the start of the storm to the block's end
};

// The formula the storm was made from.
struct FormulaInfo {
    QString province;
    QString city;
    QString entry;       // the entry of the city's formula list
    QString display;     // the formula's display text
    QString source;
    QString condition;
    FormulaStatus status = FormulaStatus::Verified; // the formula's data status
    double P = 0;        // the P the formula was evaluated with (after the city's rule)
    QString note;        // how the formula was chosen, when it is not the plain one
    QStringList warnings; // T past the formula's durations, P outside its return periods
};

struct Storm {
    Input input;
    int blockCount = 0;
    double stepMin = 0;   // T / blockCount
    double peakMin = 0;   // tp = r·T
    double totalMm = 0;   // H(T)
    int peakBlock = -1;   // the block that holds tp
    QList<Block> blocks;
    FormulaInfo formula;
};

// H(t) in mm for t in minutes (t > 0); throws StormError when the formula gives no usable
// number.
using DepthCurve = std::function<double(double tMin)>;

// The blocks of a checked input from a depth curve. Throws StormError when a block's depth
// is not a finite number of at least 0.
Storm build(const Input &input, const DepthCurve &depth);

// Which city and formula: the engine has the city loaded and the entry selected.
struct Source {
    QString province;
    QString city;
    bool showMainOnly = false;
    int formulaEntry = -1;   // -1 keeps the engine's selection
    int calcType = -1;       // the city's automatic choice (CityLoadResult::calcType)
};

struct Outcome {
    bool ok = false;
    std::optional<InputError> inputError; // a refused input (balloon)
    QString message;                      // else the failure, "出错：…"
    Storm storm;
};

// Checks the input, settles the formula with the engine's formula step and builds the
// storm. The engine's calculation record is overwritten; its selected entry is restored.
Outcome compute(StormEngine &engine, const Source &source, const Input &input);

// --- chart scales -------------------------------------------------------------------------

// A value axis from 0: its top and the step between its labels. The step is 1, 2, 2.5 or 5
// times a power of ten and the top a whole number of steps at or above the data.
struct AxisScale {
    double top = 1;
    double step = 1;
};
// At most `intervals` steps up to the largest value `largest` (above 0; else 0…1).
AxisScale roundScale(double largest, int intervals = 5);
// The minutes between the labels of the time axis: a whole number of blocks, a round
// number of minutes (1, 2, 5, 10, 15, 20, 30, 60, 120, … when Δt allows) and at most
// `maxLabels` labels over T.
double timeLabelStep(const Storm &storm, int maxLabels = 12);

// --- texts and files ---------------------------------------------------------------------

// The heading lines: city, formula, inputs, total, notes and warnings.
QStringList headingLines(const Storm &storm);
// The data status line of a formula that is not verified ("数据状态：…", the book's text),
// else "". Every output of the storm carries it.
QString statusLine(const Storm &storm);
// "P=3年，T=120分钟，Δt=5分钟，r=0.4".
QString inputSummary(const Storm &storm);
// Heading and table for a terminal or the window (columns aligned, numbers rounded).
QString toText(const Storm &storm);
// The table as CSV: header start_min,end_min,depth_mm,intensity_mm_h,intensity_l_s_ha,
// cumulative_mm and one line per block, numbers with 15 significant digits. A formula that
// is not verified puts its status line before the header as a comment ("# 数据状态：…").
QStringList csvLines(const Storm &storm);

// The SWMM 5 input file: one INTENSITY rain gauge fed by the block intensities in mm/h with
// the step Δt, one fully impervious subcatchment of areaHa draining to a free outfall, flow
// units LPS, simulated until the runoff has drained. The status line of a formula that is
// not verified is the title's second line. Throws StormError when Δt is not a whole number
// of seconds or the area is not above 0.
QStringList swmmInputLines(const Storm &storm, double areaHa);
// The SWMM rain-gauge data file: "station year month day hour minute depth" per block,
// depths in mm (a gauge of form VOLUME, unit MM). The status line of a formula that is not
// verified is a comment line (";" + the line) before the data. Throws StormError when Δt is
// not a whole number of minutes.
QStringList swmmRainDataLines(const Storm &storm);
// The station name of the data file and the start of the storm in both files.
QString stationName();

// Writes the lines as a text file (GBK, CR LF) atomically; throws StormError naming the file.
void writeLines(const QString &fileName, const QStringList &lines);

} // namespace DesignStorm
