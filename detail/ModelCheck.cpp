/*
 * Runs an external SWMM engine on a network and turns its text report into findings. Check checks
 * the engine path and writes the network's input lines into a temporary folder. It runs the engine
 * through an EngineRunner (ProcessRunner uses QProcess) and reads the report up to a size cap.
 * ParseReport then checks the report's banner and closing line, gathers ERROR and WARNING lines,
 * and reads the continuity errors and three summary tables. FindingsOf matches the report's ids to
 * the network's node and link ids without regard to case and phrases floods, overloaded or
 * surcharged segments, continuity errors and warnings as findings. FindEngine and EngineHint help
 * locate the engine program.
 */
#include "detail/ModelCheck.h"

#include "common/Numbers.h"
#include "common/StormError.h"
#include "common/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace ModelCheck {

namespace {

using Numbers::formatDecimals;

// Reports larger than 256 MiB are refused by Check rather than parsed.
constexpr qint64 kMaxReportBytes = 256LL * 1024 * 1024;

// A rule of stars begins a line (a title may follow on it); a rule of dashes is the whole line.
bool isRule(const QString &trimmed, QChar c)
{
    // Lines shorter than three characters never count as rules, so blank lines and short tokens
    // cannot end a section or a header.
    if (trimmed.size() < 3)
        return false;
    // A star rule is tested on its first three characters only, because a section title may follow
    // on the same line.
    if (c == QLatin1Char('*'))
        return trimmed.startsWith(QString(3, c));
    // A dash rule must consist of dashes alone, so a data row that merely starts with dashes is
    // not taken for a rule.
    return std::all_of(trimmed.cbegin(), trimmed.cend(), [c](QChar x) { return x == c; });
}

// The report as lines, trimmed. Only ASCII matters: the title's bytes (GBK) are kept as
// Latin-1 and never compared.
QStringList reportLines(const QByteArray &bytes)
{
    QStringList lines;
    // Splitting only on '\n' leaves a '\r' at the end of CRLF lines; trimmed() removes it. Latin-1
    // maps each byte to one character, so no byte sequence can fail to convert.
    for (const QByteArray &raw : bytes.split('\n'))
        lines << QString::fromLatin1(raw).trimmed();
    return lines;
}

// The lines of a section: after its title (between two rules of stars) up to the next
// section or the closing lines. nullopt when the report has no such section.
std::optional<QStringList> sectionOf(const QStringList &lines, const QString &title)
{
    // The loop starts at 1 and stops one line before the end so that both neighbours of the title
    // exist. The first title framed by star rules wins.
    for (int i = 1; i + 1 < lines.size(); ++i) {
        if (!lines.at(i).startsWith(title) || !isRule(lines.at(i - 1), QLatin1Char('*'))
            || !isRule(lines.at(i + 1), QLatin1Char('*')))
            continue;
        QStringList body;
        for (int j = i + 2; j < lines.size(); ++j) {
            // The next section begins where a star rule has another star rule two lines later. For
            // example, "****" at j, a title at j+1 and "****" at j+2 end the body before j.
            if (isRule(lines.at(j), QLatin1Char('*')) && j + 2 < lines.size()
                && isRule(lines.at(j + 2), QLatin1Char('*')))
                break;
            if (lines.at(j).startsWith(QLatin1String("Analysis begun on")))
                break;
            body << lines.at(j);
        }
        // A section that is found but has no lines yields an empty list, not nullopt. Callers can
        // therefore tell "absent" from "empty".
        return body;
    }
    return std::nullopt;
}

QStringList requiredSection(const QStringList &lines, const QString &title)
{
    const std::optional<QStringList> body = sectionOf(lines, title);
    if (!body)
        throw StormError(QStringLiteral("SWMM报告中没有“%1”一节").arg(title));
    return *body;
}

// Tokens that do not parse, or that parse to infinity or NaN, abort the whole parse with the
// offending line quoted.
double number(const QString &token, const QString &title, const QString &line)
{
    bool ok = false;
    const double v = token.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw StormError(QStringLiteral("SWMM报告“%1”一节的这一行无法读取：%2").arg(title, line));
    return v;
}

// The first line starting with "Continuity Error (%)" supplies its last space-separated token. For
// example, "Continuity Error (%) ..... -0.123" gives -0.123.
double continuityError(const QStringList &lines, const QString &title)
{
    const QStringList body = requiredSection(lines, title);
    for (const QString &line : body) {
        if (!line.startsWith(QLatin1String("Continuity Error (%)")))
            continue;
        const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return number(t.last(), title, line);
    }
    throw StormError(QStringLiteral("SWMM报告“%1”一节中没有连续性误差").arg(title));
}

// The rows of a table section: the lines after the header's two dashed rules up to a blank
// line or another rule. Empty when the section says there is nothing to list (`none`).
QList<QStringList> tableRows(const QStringList &lines, const QString &title, const QString &none, int columns)
{
    // The "nothing to list" text is searched over the whole section before any header is looked
    // for, so a section without a table is not an error.
    const QStringList body = requiredSection(lines, title);
    for (const QString &line : body)
        if (line.startsWith(none))
            return {};
    int rule = -1;
    int rules = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Rows begin after the second dash rule, which closes the column header.
        if (isRule(body.at(i), QLatin1Char('-')) && ++rules == 2) {
            rule = i;
            break;
        }
    }
    if (rule < 0)
        throw StormError(QStringLiteral("SWMM报告“%1”一节没有表头").arg(title));
    QList<QStringList> rows;
    for (int i = rule + 1; i < body.size(); ++i) {
        const QString &line = body.at(i);
        if (line.isEmpty() || isRule(line, QLatin1Char('-')))
            break;
        const QStringList t = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A column count of 0 accepts rows of any length; the caller then checks them itself.
        if (columns > 0 && t.size() != columns)
            throw StormError(QStringLiteral("SWMM报告“%1”一节的这一行无法读取：%2").arg(title, line));
        rows << t;
    }
    // A header with no data rows under it is treated as a damaged report.
    if (rows.isEmpty())
        throw StormError(QStringLiteral("SWMM报告“%1”一节没有数据行").arg(title));
    return rows;
}

QString fixed(int decimals, double v)
{
    return formatDecimals(decimals, v);
}

} // namespace

Report ParseReport(const QByteArray &bytes)
{
    const QStringList lines = reportLines(bytes);
    bool swmm = false;
    // The banner must appear within the first eight lines.
    for (int i = 0; i < std::min<qsizetype>(lines.size(), 8); ++i)
        swmm = swmm || lines.at(i).contains(QLatin1String("STORM WATER MANAGEMENT MODEL"));
    if (!swmm)
        throw StormError(QStringLiteral("不是SWMM报告文件"));
    bool closed = false;
    // Without a "Total elapsed time" line the run is taken as cut short, whatever else the report
    // holds.
    for (const QString &line : lines)
        closed = closed || line.startsWith(QLatin1String("Total elapsed time"));
    if (!closed)
        throw StormError(QStringLiteral("SWMM报告不完整（没有结束行），计算可能中断"));

    Report r;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Only lines starting with "ERROR " or "WARNING " (with a trailing space) are collected.
        // An error line takes the following line in full-width parentheses, unless that line is
        // empty or is itself another error.
        const bool error = line.startsWith(QLatin1String("ERROR "));
        if (!error && !line.startsWith(QLatin1String("WARNING ")))
            continue;
        QString text = line;
        // An input error names the line of the input file on the next line.
        if (error && i + 1 < lines.size() && !lines.at(i + 1).isEmpty() && !lines.at(i + 1).startsWith(QLatin1String("ERROR")))
            text += QStringLiteral("（") + lines.at(i + 1) + QStringLiteral("）");
        (error ? r.errors : r.warnings) << text;
    }
    // Once errors are present, no section is read, because the tables may be missing or
    // incomplete.
    if (!r.errors.isEmpty())
        return r;

    // The runoff section is optional. The routing section is required and throws when absent.
    if (sectionOf(lines, QStringLiteral("Runoff Quantity Continuity")))
        r.runoffContinuityPercent = continuityError(lines, QStringLiteral("Runoff Quantity Continuity"));
    r.routingContinuityPercent = continuityError(lines, QStringLiteral("Flow Routing Continuity"));

    const QString linkTitle = QStringLiteral("Link Flow Summary");
    // Rows whose second token is not CONDUIT are skipped. A conduit row must have exactly 8
    // tokens. Token 3 must be a number but is not kept, and token 4 is neither checked nor kept.
    for (const QStringList &t : tableRows(lines, linkTitle, QStringLiteral("No links"), 0)) {
        const QString line = t.join(QLatin1Char(' '));
        if (t.size() < 2)
            throw StormError(QStringLiteral("SWMM报告“%1”一节的这一行无法读取：%2").arg(linkTitle, line));
        if (t.at(1) != QLatin1String("CONDUIT"))
            continue;
        if (t.size() != 8)
            throw StormError(QStringLiteral("SWMM报告“%1”一节的这一行无法读取：%2").arg(linkTitle, line));
        LinkFlow f;
        f.id = t.at(0);
        f.maxFlowLs = number(t.at(2), linkTitle, line);
        number(t.at(3), linkTitle, line);
        f.maxVelocity = number(t.at(5), linkTitle, line);
        f.fullFlowRatio = number(t.at(6), linkTitle, line);
        f.fullDepthRatio = number(t.at(7), linkTitle, line);
        r.links << f;
    }

    const QString surchargeTitle = QStringLiteral("Conduit Surcharge Summary");
    for (const QStringList &t : tableRows(lines, surchargeTitle, QStringLiteral("No conduits were surcharged"), 6)) {
        const QString line = t.join(QLatin1Char(' '));
        ConduitSurcharge s;
        s.id = t.at(0);
        s.hoursFullBoth = number(t.at(1), surchargeTitle, line);
        s.hoursFullUp = number(t.at(2), surchargeTitle, line);
        s.hoursFullDown = number(t.at(3), surchargeTitle, line);
        s.hoursAboveNormal = number(t.at(4), surchargeTitle, line);
        s.hoursCapacityLimited = number(t.at(5), surchargeTitle, line);
        r.surcharges << s;
    }

    const QString floodTitle = QStringLiteral("Node Flooding Summary");
    for (const QStringList &t : tableRows(lines, floodTitle, QStringLiteral("No nodes were flooded"), 7)) {
        const QString line = t.join(QLatin1Char(' '));
        NodeFlooding f;
        f.id = t.at(0);
        f.hours = number(t.at(1), floodTitle, line);
        f.maxRateLs = number(t.at(2), floodTitle, line);
        // Tokens 3 and 6 are only checked to be numbers, and token 4 is not read at all. The value
        // in token 5 is multiplied by 1000 before it is stored as volumeM3.
        number(t.at(3), floodTitle, line);
        f.volumeM3 = number(t.at(5), floodTitle, line) * 1000.0;
        number(t.at(6), floodTitle, line);
        r.flooding << f;
    }
    return r;
}

QList<Finding> FindingsOf(const Report &report, const SwmmExport::Network &network)
{
    // A flooded node whose id matches no network node keeps index -1 and is named by the report's
    // own id.
    const SwmmExport::Ids ids = SwmmExport::IdsOf(network);
    QList<Finding> out;
    auto nodeIndex = [&](const QString &id) {
        for (int i = 0; i < ids.nodeNames.size(); ++i)
            if (ids.node(i).compare(id, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };

    for (const NodeFlooding &f : report.flooding) {
        Finding x;
        x.kind = Finding::Kind::Manhole;
        x.index = nodeIndex(f.id);
        x.name = x.index >= 0 ? ids.nodeNames.at(x.index) : f.id;
        x.problem = true;
        x.text = QStringLiteral("[模型校核] 井%1溢流：溢流历时%2小时，最大溢流量%3L/s，溢流总量%4m³")
                     .arg(x.name, fixed(2, f.hours), fixed(2, f.maxRateLs), fixed(0, f.volumeM3));
        out << x;
    }
    // Each network link k is looked up by Ids::link(k). When several report rows share that id,
    // the last one wins.
    for (int k = 0; k < network.links.size(); ++k) {
        const QString id = SwmmExport::Ids::link(k);
        const LinkFlow *flow = nullptr;
        for (const LinkFlow &f : report.links)
            if (f.id.compare(id, Qt::CaseInsensitive) == 0)
                flow = &f;
        const ConduitSurcharge *surcharge = nullptr;
        for (const ConduitSurcharge &s : report.surcharges)
            if (s.id.compare(id, Qt::CaseInsensitive) == 0)
                surcharge = &s;
        QStringList parts;
        if (flow && flow->fullFlowRatio > 1.0) {
            // The full-flow capacity is recovered from the ratio. For example, a maximum of 150
            // L/s at a ratio of 1.25 gives 120 L/s.
            const double full = flow->maxFlowLs / flow->fullFlowRatio;
            parts << QStringLiteral("最大流量%1L/s，为满流能力%2L/s的%3倍")
                         .arg(fixed(2, flow->maxFlowLs), fixed(2, full), fixed(2, flow->fullFlowRatio));
        }
        // Surcharge counts only when hours full at both ends or hours limited by capacity are
        // above zero. Hours full at one end alone produce no finding.
        if (surcharge && (surcharge->hoursFullBoth > 0 || surcharge->hoursCapacityLimited > 0))
            parts << QStringLiteral("两端满管%1小时，受管段能力限制%2小时")
                         .arg(fixed(2, surcharge->hoursFullBoth), fixed(2, surcharge->hoursCapacityLimited));
        if (parts.isEmpty())
            continue;
        Finding x;
        x.kind = Finding::Kind::Segment;
        x.index = k;
        x.name = network.links.at(k).label;
        x.problem = true;
        x.text = QStringLiteral("[模型校核] 管段%1%2").arg(x.name, parts.join(QStringLiteral("；")));
        out << x;
    }
    // Continuity findings have no kind or index set here. A problem is flagged only when the
    // absolute error exceeds kContinuityLimit.
    auto continuity = [&](const std::optional<double> &e, const QString &what) {
        if (!e)
            return;
        Finding x;
        x.problem = std::fabs(*e) > kContinuityLimit;
        x.text = x.problem ? QStringLiteral("[模型校核] %1连续性误差%2%，超过±%3%，模型结果仅供参考")
                                 .arg(what, fixed(2, *e), Numbers::formatG(kContinuityLimit))
                           : QStringLiteral("[模型校核] %1连续性误差%2%").arg(what, fixed(2, *e));
        out << x;
    };
    // This is taken before continuity and warning lines are added. So only flood and segment
    // findings, which all have problem set, decide whether the all-clear line goes first.
    const bool anyProblem = !out.isEmpty();
    continuity(report.runoffContinuityPercent, QStringLiteral("地表径流"));
    continuity(report.routingContinuityPercent, QStringLiteral("管网演算"));
    for (const QString &w : report.warnings) {
        Finding x;
        x.text = QStringLiteral("[模型校核] SWMM提示：") + w;
        out << x;
    }
    if (!anyProblem) {
        Finding x;
        x.text = QStringLiteral("[模型校核] 设计暴雨下各井均无溢流，各管段最大流量均未超过满流能力");
        out.prepend(x);
    }
    return out;
}

EngineRunner::Result ProcessRunner::run(const QString &program, const QStringList &arguments,
                                        const QString &workingDir, int timeoutMs)
{
    Result r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setWorkingDirectory(workingDir);
    // A null standard input keeps the engine from waiting on input. Merged channels put stderr
    // into the same output that Check quotes on failure.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    if (!p.waitForStarted(30000))
        return r;
    r.started = true;
    r.finished = p.waitForFinished(timeoutMs);
    // After a timeout the process is killed and given up to 10 s to exit before its output is
    // read.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(10000);
    }
    r.output = p.readAll();
    // The exit code is -1 unless the process finished in time with a normal exit.
    r.exitCode = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

Outcome Check(const SwmmExport::Network &network, const QString &engine, EngineRunner &runner, int timeoutMs)
{
    Outcome o;
    // The engine must name an existing executable file. Otherwise nothing is written and the
    // message names it, or says none was given.
    if (engine.isEmpty() || !QFileInfo(engine).isFile() || !QFileInfo(engine).isExecutable()) {
        o.message = QStringLiteral("没有找到SWMM计算程序：%1").arg(engine.isEmpty() ? QStringLiteral("（未指定）") : engine);
        return o;
    }
    QStringList lines;
    try {
        lines = SwmmExport::InputLines(network, &o.exportWarnings);
    } catch (const StormError &e) {
        o.message = e.message();
        return o;
    }
    // The folder and model files last only for this call's scope. reportBytes therefore keeps the
    // report's bytes for later use.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        o.message = QStringLiteral("无法建立临时文件夹：%1").arg(dir.errorString());
        return o;
    }
    const QString inp = dir.filePath(QStringLiteral("model.inp"));
    const QString rpt = dir.filePath(QStringLiteral("model.rpt"));
    const QString out = dir.filePath(QStringLiteral("model.out"));
    try {
        SwmmExport::WriteInputFile(inp, lines);
    } catch (const StormError &e) {
        o.message = e.message();
        return o;
    }
    // The engine receives the input, report and output paths in that order, with the temporary
    // folder as its working directory.
    const EngineRunner::Result run = runner.run(engine, {inp, rpt, out}, dir.path(), timeoutMs);
    if (!run.started) {
        o.message = QStringLiteral("无法启动SWMM计算程序：%1").arg(engine);
        return o;
    }
    if (!run.finished) {
        o.message = QStringLiteral("SWMM计算超过%1秒没有结束，已终止").arg(timeoutMs / 1000);
        return o;
    }
    QByteArray bytes;
    QString reason;
    // A missing or unreadable report is reported with the exit code and the last 400 bytes of the
    // engine's output.
    if (!QFileInfo(rpt).isFile() || !TextFile::readAtMost(rpt, kMaxReportBytes, &bytes, &reason)) {
        o.message = QStringLiteral("SWMM没有写出报告文件（退出码%1）：%2")
                        .arg(run.exitCode)
                        .arg(QString::fromLocal8Bit(run.output.right(400)).trimmed());
        return o;
    }
    if (bytes.size() > kMaxReportBytes) {
        o.message = QStringLiteral("SWMM报告文件过大");
        return o;
    }
    o.reportBytes = bytes;
    try {
        o.report = ParseReport(bytes);
    } catch (const StormError &e) {
        o.message = e.message();
        return o;
    }
    // Model errors in the report are checked before the exit code, so the user sees the engine's
    // own error lines rather than a bare exit code.
    if (!o.report.errors.isEmpty()) {
        o.message = QStringLiteral("SWMM模型有错误：") + o.report.errors.join(QStringLiteral("；"));
        return o;
    }
    if (run.exitCode != 0) {
        o.message = QStringLiteral("SWMM计算程序异常结束（退出码%1）").arg(run.exitCode);
        return o;
    }
    // Every network link must appear in the report's link table; one missing link fails the whole
    // check with no findings.
    for (int k = 0; k < network.links.size(); ++k) {
        bool found = false;
        for (const LinkFlow &f : o.report.links)
            found = found || f.id.compare(SwmmExport::Ids::link(k), Qt::CaseInsensitive) == 0;
        if (!found) {
            o.message = QStringLiteral("SWMM报告中没有管段%1（%2）的流量").arg(network.links.at(k).label, SwmmExport::Ids::link(k));
            return o;
        }
    }
    o.findings = FindingsOf(o.report, network);
    o.ok = true;
    return o;
}

QStringList FindingLines(const QList<Finding> &findings)
{
    QStringList lines;
    for (const Finding &f : findings)
        lines << f.text;
    return lines;
}

// An explicitly given path is used alone: if it is not runnable, the result is empty with no
// fallback. Only without it are STORM_SWMM_ENGINE and then runswmm and swmm5 on PATH tried.
QString FindEngine(const QString &given)
{
    const auto runnable = [](const QString &path) {
        const QFileInfo info(path);
        return !path.isEmpty() && info.isFile() && info.isExecutable();
    };
    if (!given.trimmed().isEmpty())
        return runnable(given.trimmed()) ? given.trimmed() : QString();
    const QString fromEnvironment =
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("STORM_SWMM_ENGINE")).trimmed();
    if (runnable(fromEnvironment))
        return fromEnvironment;
    for (const QString &name : {QStringLiteral("runswmm"), QStringLiteral("swmm5")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

QString EngineHint()
{
    return QStringLiteral("把环境变量 STORM_SWMM_ENGINE 设为SWMM计算程序（runswmm 或 swmm5）的完整路径，"
                          "或把 runswmm、swmm5 放进 PATH 中的文件夹");
}

} // namespace ModelCheck
