#pragma once
// The model check of a designed network: the SWMM 5 input file of SwmmExport run by a SWMM
// engine (a separate program, such as EPA's runswmm) under the design storm, and its report
// read back into findings per segment and manhole.
//
// The engine runs in a private temporary folder with a time limit. Its report is read
// defensively: a report that lacks a section the check needs, ends before the engine's
// closing lines, or holds a row that cannot be read is an error, never a pass. Input errors
// that the engine reports (ERROR lines) are errors as well.
#include "detail/SwmmExport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace ModelCheck {

// Runs a program and waits for it: the seam through which the check starts the engine.
class EngineRunner {
public:
    struct Result {
        bool started = false;
        bool finished = false; // false: killed at the time limit
        int exitCode = -1;
        QByteArray output;     // standard output and error together
    };
    virtual ~EngineRunner() = default;
    virtual Result run(const QString &program, const QStringList &arguments, const QString &workingDir,
                       int timeoutMs) = 0;
};

// Starts the program as a child process without standard input and kills it at the limit.
class ProcessRunner : public EngineRunner {
public:
    Result run(const QString &program, const QStringList &arguments, const QString &workingDir,
               int timeoutMs) override;
};

// --- the report --------------------------------------------------------------------------

struct LinkFlow {
    QString id;
    double maxFlowLs = 0;
    double maxVelocity = 0;
    double fullFlowRatio = 0;  // Max/Full Flow
    double fullDepthRatio = 0; // Max/Full Depth
};

struct ConduitSurcharge {
    QString id;
    double hoursFullBoth = 0;
    double hoursFullUp = 0;
    double hoursFullDown = 0;
    double hoursAboveNormal = 0;
    double hoursCapacityLimited = 0;
};

struct NodeFlooding {
    QString id;
    double hours = 0;
    double maxRateLs = 0;
    double volumeM3 = 0; // the report's 10^6 ltr × 1000
};

struct Report {
    QStringList errors;   // the engine's ERROR lines (with the line it names)
    QStringList warnings; // its WARNING lines
    std::optional<double> runoffContinuityPercent;
    std::optional<double> routingContinuityPercent;
    QList<LinkFlow> links;
    QList<ConduitSurcharge> surcharges; // empty: no conduit surcharged
    QList<NodeFlooding> flooding;       // empty: no node flooded
};

// Reads a report. Throws StormError (Chinese, naming the line or the missing section) for a
// report that is not a SWMM report, ends early, or whose tables cannot be read. A report of
// an engine that stopped at input errors reads with `errors` filled and nothing else.
Report ParseReport(const QByteArray &bytes);

// --- the check ---------------------------------------------------------------------------

struct Finding {
    enum class Kind { Manhole, Segment, Model };
    Kind kind = Kind::Model;
    QString name;         // the user's manhole name or segment label; empty for the model
    int index = -1;       // link index (Segment) or manhole index in Ids::nodeNames (Manhole)
    bool problem = false; // false: a remark (all well, the engine's notes)
    QString text;         // "[模型校核] …"
};

struct Outcome {
    bool ok = false;          // false: `message` says why no check was made
    QString message;          // "出错：…" without the prefix
    QList<Finding> findings;
    Report report;
    QStringList exportWarnings; // the assumptions of the input file
    QByteArray reportBytes;     // the report as the engine wrote it
};

// Continuity errors beyond this (in percent, either sign) are findings.
constexpr double kContinuityLimit = 1.0;
// Default time limit of one engine run.
constexpr int kDefaultTimeoutMs = 120000;

// The findings of a read report for the network's identifiers.
QList<Finding> FindingsOf(const Report &report, const SwmmExport::Network &network);

// Writes the input file into a private temporary folder, runs `engine` there as
// `engine model.inp model.rpt model.out`, reads the report and makes the findings.
Outcome Check(const SwmmExport::Network &network, const QString &engine, EngineRunner &runner,
              int timeoutMs = kDefaultTimeoutMs);

// The findings as lines, one per finding.
QStringList FindingLines(const QList<Finding> &findings);

// The engine to run: `given` (an option, a setting) when it is not empty, else the program
// named by the environment variable STORM_SWMM_ENGINE, else runswmm or swmm5 on PATH. Empty
// when none of them is an executable file (a given path that is none is not replaced).
QString FindEngine(const QString &given);

// How to name an engine, for a sentence that starts "请…": the variable and the program names.
QString EngineHint();

} // namespace ModelCheck
