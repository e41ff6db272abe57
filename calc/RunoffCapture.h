#pragma once
// Annual runoff volume capture (年径流总量控制率) from a daily rainfall record, in the way of
// the outdoor drainage standard's method for the design rainfall of source control:
// - the days of the record with more than 2 mm of rain are taken (lighter days make no
//   runoff; snowfall is the user's to remove before);
// - for a design rainfall H every day contributes min(day, H): the capture rate is
//   Σ min(day, H) / Σ day over the days taken;
// - the reverse, H for a rate, is exact: between two neighbouring sorted days the rate is a
//   straight line in H, so H follows from the segment that holds the rate.
// A record of at least 30 years is recommended; a shorter one is accepted with a warning
// that names its years.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace RunoffCapture {

constexpr double rainDayThresholdMm = 2.0;  // days of at most this much are left out
constexpr int recommendedYears = 30;
constexpr double maxDailyRainMm = 2000.0;   // above the world's greatest daily rainfall
constexpr qsizetype maxFileBytes = 16 * 1024 * 1024;

struct Day {
    QDate date;
    double depthMm = 0;
};

// The days of a record in the order of the file, and what is worth saying about it.
struct Record {
    QList<Day> days;
    QList<int> years;          // the calendar years that have at least one day, ascending
    int missingDays = 0;       // days between the first and the last that the file lacks
    QStringList warnings;      // fewer than 30 years, missing days
};

// Reads a record from the lines of a CSV or a bureau's text table. A line gives a date and
// the day's depth in mm: "2001-07-15,35.2", "2001/7/15 35.2", "20010715 35.2" or
// "2001 7 15 35.2" (year, month, day in three columns), with commas, semicolons, tabs or
// blanks between; a station number may stand first when the date is in three columns.
// Lines before the first dated line are headings; empty lines are passed over. Throws
// StormError naming the file and lines of non-numeric or impossible depths, unreadable
// dates and repeated days (nothing is guessed).
Record parseRecord(const QStringList &lines, const QString &fileName);

// Reads the file (UTF-8 with or without its mark, otherwise GBK; at most 16 MB).
Record readRecord(const QString &path);

// The days taken (more than 2 mm), sorted ascending, and their sum.
struct Curve {
    QVector<double> sortedMm;
    QVector<double> prefixMm;  // prefixMm[k] = sum of the k smallest days
    double totalMm = 0;
    int leftOutDays = 0;       // days of at most 2 mm (dry days included)
    bool isEmpty() const { return sortedMm.isEmpty(); }
};
Curve buildCurve(const Record &record);

// The capture rate (0…1) of a design rainfall H in mm.
double rateOfDepth(const Curve &curve, double depthMm);
// The design rainfall H in mm that captures the rate (0…1); the largest day for a rate of 1.
double depthOfRate(const Curve &curve, double rate);

// The rates of the table: 60, 70, 75, 80, 85 and 90 %.
QList<double> tableRates();

// A refused input of the two directions: the field and why.
struct InputError {
    QString field;
    QString reason;
    QString line() const; // "[年径流总量控制率(%)]应大于0且小于100"
};
// The rate in percent lies in (0, 100); the depth in mm is above 0 and at most 2000.
std::optional<InputError> checkRatePercent(double percent);
std::optional<InputError> checkDepthMm(double depthMm);

// The text that the command line prints and the window shows: the record, its warnings and
// the table ("\n" line ends, no last line).
QString summary(const Record &record, const Curve &curve, const QString &fileName);

// "H=<mm> mm" and "rate=<%> %", each rounded to 2 decimals.
QString depthLine(double depthMm);
QString rateLine(double ratePercent);

} // namespace RunoffCapture
