// capture: the annual runoff volume capture rate (年径流总量控制率) of a daily rainfall record,
// its table at 60 to 90 %, and either direction: the design rainfall H for --rate, or the
// rate for --depth (the last line "H=<mm> mm" or "rate=<%> %").
#include "cli/CliCommand.h"

#include "calc/RunoffCapture.h"

namespace {

const QString captureUsage = QStringLiteral("capture RAIN.csv [--rate PERCENT | --depth H_MM]");

int runCapture(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {QStringLiteral("--rate"), QStringLiteral("--depth")});
    if (a.positional.size() != 1 || (a.has(QStringLiteral("--rate")) && a.has(QStringLiteral("--depth"))))
        throw StormError(QStringLiteral("用法：") + captureUsage);
    // The inputs are checked before the file is read, so a mistyped option costs no reading.
    std::optional<double> rate, depth;
    if (a.has(QStringLiteral("--rate"))) {
        rate = cliNumber(a, QStringLiteral("--rate"));
        if (const auto error = RunoffCapture::checkRatePercent(*rate))
            throw StormError(error->line());
    }
    if (a.has(QStringLiteral("--depth"))) {
        depth = cliNumber(a, QStringLiteral("--depth"));
        if (const auto error = RunoffCapture::checkDepthMm(*depth))
            throw StormError(error->line());
    }
    const QString file = a.positional.first();
    const RunoffCapture::Record record = RunoffCapture::readRecord(file);
    const RunoffCapture::Curve curve = RunoffCapture::buildCurve(record);
    out << RunoffCapture::summary(record, curve, file) << "\n";
    if (curve.isEmpty() && (rate || depth))
        throw StormError(QStringLiteral("日雨量资料“%1”中没有日雨量大于2mm的降雨日，无法求控制率").arg(file));
    if (rate)
        out << RunoffCapture::depthLine(RunoffCapture::depthOfRate(curve, *rate / 100)) << "\n";
    if (depth)
        out << RunoffCapture::rateLine(RunoffCapture::rateOfDepth(curve, *depth) * 100) << "\n";
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("capture"), captureUsage, runCapture);
