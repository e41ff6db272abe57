// idf: the intensity table of a city's formula (q, and i in mm/min and mm/h) for durations
// by return period, every value as the main calculation gives it.
#include "calc/CalcSteps.h"
#include "calc/IdfTable.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "common/Numbers.h"

#include <QRegularExpression>

// A list of positive numbers separated by commas (or blanks): "1,2,5" or "5 10 15".
static QList<double> numberList(const CliArgs &a, const QString &option, const QList<double> &fallback,
                                CalcSteps::Quantity quantity)
{
    // When the option is absent, the caller's defaults are returned untouched and are not
    // range-checked here.
    if (!a.has(option))
        return fallback;
    QList<double> out;
    const QString text = a.value(option);
    // Commas, full-width commas and whitespace all act as separators. For example, "5，10  15"
    // gives three words, and runs of separators produce no empty words.
    const QStringList words = text.split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts);
    for (const QString &w : words) {
        double v = 0;
        // The !(v > 0) test refuses NaN, zero and negative values before the quantity's own range
        // check runs.
        if (!Numbers::parseNumber(w.trimmed(), &v) || !(v > 0))
            throw StormError(QStringLiteral("选项 %1 的数值有误：%2").arg(option, w));
        const QString problem = CalcSteps::RangeProblem(quantity, v);
        if (!problem.isEmpty())
            throw StormError(QStringLiteral("选项 %1 的数值有误：%2（%3）").arg(option, w, problem));
        out << v;
    }
    // An option that holds only separators, such as ",", leaves no numbers and is refused.
    if (out.isEmpty())
        throw StormError(QStringLiteral("选项 %1 的数值有误：%2").arg(option, text));
    return out;
}

// Prints the intensity table of a city's formula. Both lists are checked before the engine is
// built, so a bad --P fails without loading any data.
static int runIdf(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args, {QStringLiteral("--formula"), QStringLiteral("--P"), QStringLiteral("--t")},
                                   {QStringLiteral("--csv"), QStringLiteral("--main-only")});
    if (a.positional.size() != 2)
        throw StormError(QStringLiteral("用法：idf 省 市 [--formula 序号] [--P 重现期列表] [--t 历时列表] [--csv] [--main-only]"));
    const QList<double> periods = numberList(a, QStringLiteral("--P"), IdfTable::standardPeriods(),
                                              CalcSteps::Quantity::RepeatYear);
    const QList<double> durations = numberList(a, QStringLiteral("--t"), IdfTable::tableDurations(),
                                                CalcSteps::Quantity::Duration);

    CliEngine cli;
    const QString province = a.positional.at(0).trimmed();
    const QString city = a.positional.at(1).trimmed();
    // chooseCity gets the whole argument set along with the place, and the selected formula entry
    // is read from the engine after it returns.
    const CliEngine::CityChoice choice = cli.chooseCity(a, province, city, err);

    IdfTable::Query query;
    query.province = choice.province;
    query.city = choice.city;
    query.showMainOnly = choice.showMainOnly;
    // The query carries the chosen place, the main-only choice and the engine's selected entry, so
    // compute uses the same formula selection as the other commands.
    query.formulaEntry = cli.engine().selectedEntry();
    const IdfTable::Table table = IdfTable::compute(cli.engine(), query, periods, durations);
    // CSV output uses CRLF line ends, which are turned into LF here. The aligned text is written
    // as it is.
    out << (a.has(QStringLiteral("--csv")) ? IdfTable::toCsv(table).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                           : IdfTable::toAlignedText(table));
    return 0;
}

STORM_CLI_COMMAND(QStringLiteral("idf"),
                  QStringLiteral("idf 省 市 [--formula 序号] [--P 重现期列表] [--t 历时列表] [--csv] [--main-only]"), runIdf);
