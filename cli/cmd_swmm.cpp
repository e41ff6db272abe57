// detail-swmm: the calculated segment table of a data file as a SWMM 5 input file under the
// Chicago design storm of its city. detail-model-check: the same model run by a SWMM engine,
// with the findings per segment and manhole ("[模型校核] …"). Both are `detail` with its
// options --swmm and --model-check, printing only the model's summary or the findings.
#include "cli/CliCommand.h"
#include "cli/DetailCommand.h"
#include "common/StormError.h"

namespace {

const QString commonOptions = QStringLiteral(
    "[--initial | --recalc] [--province P] [--city C] [--levels 标高.txt] [--storm-P P] [--storm-duration 120] "
    "[--storm-step 5] [--storm-peak 0.4]");

QString swmmUsage()
{
    return QStringLiteral("detail-swmm 文件 --swmm 输出.inp ") + commonOptions;
}

QString checkUsage()
{
    return QStringLiteral("detail-model-check 文件 [--engine runswmm] [--swmm 输出.inp] [--report 输出.rpt] ") +
           commonOptions;
}

const QStringList valueOptions = {QStringLiteral("--province"),       QStringLiteral("--city"),
                                  QStringLiteral("--levels"),         QStringLiteral("--storm-P"),
                                  QStringLiteral("--storm-duration"), QStringLiteral("--storm-step"),
                                  QStringLiteral("--storm-peak"),     QStringLiteral("--swmm")};

int runSwmm(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args, valueOptions, {QStringLiteral("--initial"), QStringLiteral("--recalc")});
    if (a.positional.size() != 1 || !a.has(QStringLiteral("--swmm")))
        throw StormError(QStringLiteral("用法：") + swmmUsage());
    return RunDetailCommand(args, out, err, DetailPrinting::SwmmSummary);
}

int runModelCheck(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args, valueOptions + QStringList{QStringLiteral("--engine"), QStringLiteral("--report")},
                                   {QStringLiteral("--initial"), QStringLiteral("--recalc")});
    if (a.positional.size() != 1)
        throw StormError(QStringLiteral("用法：") + checkUsage());
    return RunDetailCommand(args + QStringList{QStringLiteral("--model-check")}, out, err, DetailPrinting::FindingsOnly);
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("detail-swmm"), swmmUsage(), runSwmm);
STORM_CLI_COMMAND(QStringLiteral("detail-model-check"), checkUsage(), runModelCheck);
