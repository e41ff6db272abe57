#pragma once
// Composite runoff coefficients (综合径流系数) weighted by area over the surface types of a
// catchment: the volume coefficient (雨量径流系数 ψc, for V = 10·H·ψc·F) and the flow
// coefficient (流量径流系数 ψm, for peak flows), each ψ = Σψi·Fi / ΣFi.
//
// The table of surface types comes with the program (":/COEFFICIENTS", a secondary source,
// shown with it); the user may edit it, and the edited table is kept beside the user formulas
// as "自定义径流系数.csv" (UTF-8 CSV, written atomically). A coefficient given as a range
// ("0.8~0.9") takes the user's choice within it, the middle unless chosen; the book says
// which value was taken.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace RunoffCoefficients {

// A coefficient as printed: one value, or a range low~high.
struct Value {
    double low = 0;
    double high = 0;
    bool isRange() const { return high > low; }
    double middle() const { return (low + high) / 2; }
    QString text() const; // "0.8~0.9" or "0.4"
};
// Reads "0.4", "0.8~0.9" (also "0.8-0.9", "0.8～0.9"); none when no coefficient in 0…1.
std::optional<Value> parseValue(const QString &text);

struct Surface {
    QString name;
    Value volume; // 雨量径流系数
    Value flow;   // 流量径流系数
};

struct Table {
    QList<Surface> surfaces;
    QString source;       // where the values come from
    QString status;       // "secondary" for the shipped table, "user" for the user's
    bool edited = false;  // read from the user's file
};

// The shipped table.
Table shippedTable();
// Reads a table in the layout of the shipped one (header surface,rain_volume_coefficient,
// flow_coefficient or 下垫面,雨量径流系数,流量径流系数). Throws StormError naming the file and row.
Table parseTable(const QStringList &lines, const QString &fileName);
// The user's table when the file exists, else the shipped one.
Table loadTable(const QString &userFile);
// Writes the table atomically (UTF-8 with its mark, so that Excel reads it; CR LF).
void saveTable(const QString &userFile, const Table &table);
// "自定义径流系数.csv" in the folder of the user's files.
QString userTableFile();

enum class AreaUnit { SquareMetre, Hectare };

// One surface of the catchment: its row in the table, its area, and the values chosen
// within the ranges (none: the middle).
struct Part {
    int surface = -1;
    double area = 0;
    std::optional<double> volumeChoice;
    std::optional<double> flowChoice;
};

struct InputError {
    int part = -1;        // the index into the parts, or -1
    QString text;         // names the surface and the field
};

struct Result {
    double totalArea = 0;          // in the unit of the input
    double volumeCoefficient = 0;  // ψc
    double flowCoefficient = 0;    // ψm
    QString book;                  // "\r\n" line ends
};

// Areas above 0 and finite (up to 1e6 ha); each choice within its range; at least one part.
std::optional<InputError> check(const Table &table, const QList<Part> &parts, AreaUnit unit);
Result weigh(const Table &table, const QList<Part> &parts, AreaUnit unit);

} // namespace RunoffCoefficients
