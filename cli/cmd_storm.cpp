// storm: the Chicago design storm of a city's formula, as a table, CSV, a SWMM 5 input file
// and a SWMM rain-gauge data file. storage: the volume of a rainwater detention tank, for
// peak shaving from that storm or for runoff-pollution control, and its emptying time.
#include "calc/CalcSteps.h"
#include "common/Messages.h"
#include "calc/DesignStorm.h"
#include "calc/RunoffCapture.h"
#include "calc/StorageFormulas.h"
#include "calc/StorageTank.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "cli/CliOutput.h"
#include "common/Numbers.h"

namespace {

// Both usage texts are appended to "用法：" in the StormError thrown when a required option or
// positional word is missing or unwanted.
const QString stormUsage = QStringLiteral(
    "storm 省 市 -P P --duration 总历时 --step 步长 [--peak r] [--formula 序号] [--main-only] [--csv] "
    "[--swmm 输出.inp] [--dat 输出.dat] [--area 面积ha]");
const QString storageUsage = QStringLiteral(
    "storage 省 市 -P P --duration 总历时 --step 步长 [--peak r] [--formula 序号] [--main-only] --area 面积ha --psi ψ "
    "--outflow 排放流量L/s [--efficiency η] | storage --capture 截流雨量mm --area 面积ha --psi ψ --beta β "
    "[--outflow 排放流量L/s --efficiency η]"
    " | storage 省 市 -P P --standard -t 降雨历时 [--formula 序号] [--main-only] --area 面积ha --psi ψ --outflow 排放流量L/s "
    "[--duration 总历时 --step 步长 [--peak r]] | storage --combined --ti 调蓄时间h --n 截流倍数 --n0 原截流倍数 "
    "--dry-flow 旱流污水量L/s --beta β | storage --source (--rainfall 设计降雨量mm | --rain 日雨量.csv --rate 控制率%) "
    "--area 面积ha --psi 雨量径流系数");

// These value options belong to the design storm. Each command's parseCliArgs list extends them,
// so both commands read them the same way.
const QStringList stormValueOptions = {QStringLiteral("-P"),      QStringLiteral("--duration"),
                                       QStringLiteral("--step"),  QStringLiteral("--peak"),
                                       QStringLiteral("--formula")};

// A storm from the options: the texts checked as the window checks them, the city loaded,
// the formula settled by the formula step.
DesignStorm::Storm stormFromArgs(const CliArgs &a, QTextStream &err)
{
    // Every caller has already checked that there are exactly two positional words, the province
    // and the city.
    const QString province = a.positional.at(0).trimmed();
    const QString city = a.positional.at(1).trimmed();
    DesignStorm::InputTexts texts;
    texts.repeatYear = a.value(QStringLiteral("-P"));
    texts.duration = a.value(QStringLiteral("--duration"));
    texts.step = a.value(QStringLiteral("--step"));
    // --peak is set only when given, so otherwise InputTexts keeps its own peak text.
    if (a.has(QStringLiteral("--peak")))
        texts.peak = a.value(QStringLiteral("--peak"));
    DesignStorm::Input input;
    // The texts are checked before any city is loaded. A malformed -P or duration therefore fails
    // without touching the formula data.
    if (const auto error = DesignStorm::readInput(texts, city, &input))
        throw StormError(error->line());

    CliEngine cli;
    // chooseCity is given the error stream, so any lines it writes go there and not into the table
    // or CSV on standard output.
    const CliEngine::CityChoice choice = cli.chooseCity(a, province, city, err);
    const CityLoadResult &load = choice.load;
    DesignStorm::Source source;
    source.province = choice.province;
    source.city = choice.city;
    source.showMainOnly = choice.showMainOnly;
    // The entry is read from the engine only after chooseCity has run on that same engine.
    source.formulaEntry = cli.engine().selectedEntry();
    source.calcType = load.calcType;
    const DesignStorm::Outcome outcome = DesignStorm::compute(cli.engine(), source, input);
    // An input error found while computing is reported with its own line. Any other failure is
    // reported with the outcome's message.
    if (outcome.inputError)
        throw StormError(outcome.inputError->line());
    if (!outcome.ok)
        throw StormError(outcome.message);
    return outcome.storm;
}

// A number option that must be there.
double requiredNumber(const CliArgs &a, const QString &name, const QString &usage)
{
    // A missing option is a usage error. An option that is present but unreadable as a number is
    // reported by cliNumber with the option's name and text.
    if (!a.has(name))
        throw StormError(QStringLiteral("用法：") + usage);
    return cliNumber(a, name);
}

int runStorm(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args,
                                   stormValueOptions + QStringList{QStringLiteral("--swmm"), QStringLiteral("--dat"),
                                                                   QStringLiteral("--area")},
                                   {QStringLiteral("--csv"), QStringLiteral("--main-only")});
    // The province and city are positional, and -P, --duration and --step are required. --peak,
    // --formula and --main-only are optional.
    if (a.positional.size() != 2 || !a.has(QStringLiteral("-P")) || !a.has(QStringLiteral("--duration"))
        || !a.has(QStringLiteral("--step")))
        throw StormError(QStringLiteral("用法：") + stormUsage);
    // The area defaults to 1 ha and is used only by the SWMM input file. It is range-checked
    // before the storm is computed, so a bad --area is refused before any city is loaded.
    double area = 1;
    if (a.has(QStringLiteral("--area"))) {
        area = cliNumber(a, QStringLiteral("--area"));
        const QString problem = CalcSteps::RangeProblem(CalcSteps::Quantity::AreaHa, area);
        if (!problem.isEmpty())
            throw StormError(refusedLine(StorageTank::labelOf(StorageTank::Field::Area), problem));
    }
    const DesignStorm::Storm storm = stormFromArgs(a, err);

    // Every file's text is made before the first is written: a refused export writes nothing.
    QStringList swmm;
    QStringList dat;
    if (a.has(QStringLiteral("--swmm")))
        swmm = DesignStorm::swmmInputLines(storm, area);
    if (a.has(QStringLiteral("--dat")))
        dat = DesignStorm::swmmRainDataLines(storm);
    if (a.has(QStringLiteral("--swmm")))
        DesignStorm::writeLines(a.value(QStringLiteral("--swmm")), swmm);
    if (a.has(QStringLiteral("--dat")))
        DesignStorm::writeLines(a.value(QStringLiteral("--dat")), dat);

    // Both export files are written before anything is printed. A failing write therefore throws
    // before standard output gets any part of the storm.
    if (a.has(QStringLiteral("--csv"))) {
        for (const QString &line : DesignStorm::csvLines(storm))
            out << line << "\n";
    } else {
        out << DesignStorm::toText(storm);
    }
    return 0;
}

// The standard's peak-shaving formula: the formula settled for P and t gives b, n and q.
StorageFormulas::PeakResult standardPeak(const CliArgs &a, QTextStream &err, const StorageTank::PeakInput &peak)
{
    // The standard branch never goes through readInput, so -P is parsed here on its own. The
    // caller has already required -P, -t and the two positional words.
    double P = 0;
    if (!Numbers::parseNumber(a.value(QStringLiteral("-P")).trimmed(), &P))
        throw StormError(Messages::balloonText(QStringLiteral("重现期P")));
    const double t = cliNumber(a, QStringLiteral("-t"));
    CliEngine cli;
    const CliEngine::CityChoice choice = cli.chooseCity(a, a.positional.at(0).trimmed(), a.positional.at(1).trimmed(), err);
    const StorageFormulas::SettledFormula settled =
        StorageFormulas::settleFormula(cli.engine(), choice.province, choice.city, P, t, choice.showMainOnly);
    // settleFormula gives no b and n when no formula fits P and t. Its why text then becomes the
    // error.
    if (!settled.bn)
        throw StormError(settled.why);
    // Area, psi and outflow come from the PeakInput that StorageTank::checkPeak has already
    // accepted. StorageFormulas::checkPeak then checks the whole input, including the settled b, n
    // and q.
    StorageFormulas::PeakInput input;
    input.b = settled.bn->b;
    input.n = settled.bn->n;
    input.tMin = t;
    input.qLSha = settled.qLSha;
    input.areaHa = peak.areaHa;
    input.psi = peak.psi;
    input.outflowLs = peak.outflowLs;
    input.formulaText = settled.display;
    input.statusLine = settled.statusLine;
    if (const auto error = StorageFormulas::checkPeak(input))
        throw StormError(error->line());
    return StorageFormulas::peakShaving(input);
}

// Source control: H typed, or read from the capture curve of a daily record at a rate.
StorageFormulas::Result sourceControl(const CliArgs &a)
{
    StorageFormulas::SourceInput input;
    input.areaHa = requiredNumber(a, QStringLiteral("--area"), storageUsage);
    input.psi = requiredNumber(a, QStringLiteral("--psi"), storageUsage);
    // Exactly one of --rainfall and --rain must be given, and --rate goes only with --rain.
    // "--rainfall 25" passes. "--rain f.csv" alone fails because --rain differs from --rate.
    // "--rainfall 25 --rate 85" fails for the same reason.
    if (a.has(QStringLiteral("--rainfall")) == a.has(QStringLiteral("--rain"))
        || a.has(QStringLiteral("--rain")) != a.has(QStringLiteral("--rate")))
        throw StormError(QStringLiteral("用法：") + storageUsage);
    if (a.has(QStringLiteral("--rainfall"))) {
        input.rainfallMm = cliNumber(a, QStringLiteral("--rainfall"));
    } else {
        const double rate = cliNumber(a, QStringLiteral("--rate"));
        // The rate is checked before the daily record is read, so a bad rate fails without opening
        // the file.
        if (const auto error = RunoffCapture::checkRatePercent(rate))
            throw StormError(error->line());
        const QString file = a.value(QStringLiteral("--rain"));
        const RunoffCapture::Record record = RunoffCapture::readRecord(file);
        const RunoffCapture::Curve curve = RunoffCapture::buildCurve(record);
        if (curve.isEmpty())
            throw StormError(QStringLiteral("日雨量资料“%1”中没有日雨量大于2mm的降雨日，无法求控制率").arg(file));
        // The rate is typed as a percent, but depthOfRate takes a fraction: 85 becomes 0.85 here.
        input.rainfallMm = Numbers::roundDecimals(2, RunoffCapture::depthOfRate(curve, rate / 100));
        input.rainfallFrom = QStringLiteral("年径流总量控制率%1%，由日雨量资料“%2”（%3—%4年）求得")
                                 .arg(Numbers::formatG(rate), file)
                                 .arg(record.years.first())
                                 .arg(record.years.last());
    }
    // This check applies to H whether it was typed or read from the capture curve.
    if (const auto error = StorageFormulas::checkSource(input))
        throw StormError(error->line());
    return StorageFormulas::sourceControl(input);
}

int runStorage(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(
        args,
        stormValueOptions + QStringList{QStringLiteral("--area"),     QStringLiteral("--psi"),   QStringLiteral("--outflow"),
                                        QStringLiteral("--efficiency"), QStringLiteral("--capture"),
                                        QStringLiteral("--beta"),     QStringLiteral("-t"),      QStringLiteral("--ti"),
                                        QStringLiteral("--n"),        QStringLiteral("--n0"),    QStringLiteral("--dry-flow"),
                                        QStringLiteral("--rainfall"), QStringLiteral("--rain"),  QStringLiteral("--rate")},
        {QStringLiteral("--main-only"), QStringLiteral("--standard"), QStringLiteral("--combined"), QStringLiteral("--source")});
    // An absent option becomes nullopt. An option that is present but malformed still throws
    // through cliNumber.
    auto optionalNumber = [&a](const QString &name) -> std::optional<double> {
        if (!a.has(name))
            return std::nullopt;
        return cliNumber(a, name);
    };
    // At most one of the four modes may be chosen. With none, the calculation falls to the
    // design-storm peak shaving at the end.
    const int kinds = int(a.has(QStringLiteral("--capture"))) + int(a.has(QStringLiteral("--combined")))
                      + int(a.has(QStringLiteral("--source"))) + int(a.has(QStringLiteral("--standard")));
    if (kinds > 1)
        throw StormError(QStringLiteral("用法：") + storageUsage);

    if (a.has(QStringLiteral("--combined"))) {
        // The combined and source modes use no city or storm, so any positional word is refused.
        if (!a.positional.isEmpty())
            throw StormError(QStringLiteral("用法：") + storageUsage);
        StorageFormulas::CombinedInput input;
        input.tiH = requiredNumber(a, QStringLiteral("--ti"), storageUsage);
        input.n = requiredNumber(a, QStringLiteral("--n"), storageUsage);
        input.n0 = requiredNumber(a, QStringLiteral("--n0"), storageUsage);
        input.dryFlowLs = requiredNumber(a, QStringLiteral("--dry-flow"), storageUsage);
        input.beta = requiredNumber(a, QStringLiteral("--beta"), storageUsage);
        if (const auto error = StorageFormulas::checkCombined(input))
            throw StormError(error->line());
        printBook(out, StorageFormulas::combinedOverflow(input).book);
        return 0;
    }
    if (a.has(QStringLiteral("--source"))) {
        if (!a.positional.isEmpty())
            throw StormError(QStringLiteral("用法：") + storageUsage);
        printBook(out, sourceControl(a).book);
        return 0;
    }

    StorageTank::Result result;
    if (a.has(QStringLiteral("--capture"))) {
        // The pollution-control volume uses no city or storm, so positional words and -P are
        // refused.
        if (!a.positional.isEmpty() || a.has(QStringLiteral("-P")))
            throw StormError(QStringLiteral("用法：") + storageUsage);
        StorageTank::PollutionInput input;
        input.captureMm = cliNumber(a, QStringLiteral("--capture"));
        input.areaHa = requiredNumber(a, QStringLiteral("--area"), storageUsage);
        input.psi = requiredNumber(a, QStringLiteral("--psi"), storageUsage);
        input.beta = requiredNumber(a, QStringLiteral("--beta"), storageUsage);
        input.outflowLs = optionalNumber(QStringLiteral("--outflow"));
        input.efficiency = optionalNumber(QStringLiteral("--efficiency"));
        if (const auto error = StorageTank::checkPollution(input))
            throw StormError(error->line());
        result = StorageTank::pollutionControl(input);
    } else if (a.has(QStringLiteral("--standard"))) {
        // The standard's formula; with a design storm given too, the mass balance beside it.
        const bool withStorm = a.has(QStringLiteral("--duration")) || a.has(QStringLiteral("--step"));
        // --duration and --step must come together or not at all, and --beta, which belongs to the
        // other modes, is refused.
        if (a.positional.size() != 2 || !a.has(QStringLiteral("-P")) || !a.has(QStringLiteral("-t"))
            || a.has(QStringLiteral("--beta"))
            || (withStorm && !(a.has(QStringLiteral("--duration")) && a.has(QStringLiteral("--step")))))
            throw StormError(QStringLiteral("用法：") + storageUsage);
        StorageTank::PeakInput peak;
        peak.areaHa = requiredNumber(a, QStringLiteral("--area"), storageUsage);
        peak.psi = requiredNumber(a, QStringLiteral("--psi"), storageUsage);
        peak.outflowLs = requiredNumber(a, QStringLiteral("--outflow"), storageUsage);
        // The tank inputs are checked before standardPeak loads the city's formulas.
        if (const auto error = StorageTank::checkPeak(peak))
            throw StormError(error->line());
        const StorageFormulas::PeakResult standard = standardPeak(a, err, peak);
        QString book = standard.book;
        if (withStorm) {
            const DesignStorm::Storm storm = stormFromArgs(a, err);
            // The mass balance uses the same PeakInput as the standard formula, without an
            // --efficiency. The two volumes are therefore computed for the same tank.
            const StorageTank::Result balance = StorageTank::peakShaving(storm, peak);
            // The comparison stands before the last line, which stays the volume taken.
            const qsizetype last = book.lastIndexOf(QStringLiteral("V="));
            book.insert(last, StorageFormulas::comparisonText(balance.volumeM3, standard.volumeM3));
        }
        printBook(out, book);
        return 0;
    } else {
        // The design-storm peak shaving needs the province, city, -P, --duration and --step, and
        // it refuses --beta.
        if (a.positional.size() != 2 || !a.has(QStringLiteral("-P")) || !a.has(QStringLiteral("--duration"))
            || !a.has(QStringLiteral("--step")) || a.has(QStringLiteral("--beta")))
            throw StormError(QStringLiteral("用法：") + storageUsage);
        StorageTank::PeakInput input;
        input.areaHa = requiredNumber(a, QStringLiteral("--area"), storageUsage);
        input.psi = requiredNumber(a, QStringLiteral("--psi"), storageUsage);
        input.outflowLs = requiredNumber(a, QStringLiteral("--outflow"), storageUsage);
        input.efficiency = optionalNumber(QStringLiteral("--efficiency"));
        if (const auto error = StorageTank::checkPeak(input))
            throw StormError(error->line());
        // The storm is computed only after the tank inputs pass. A bad --psi therefore fails
        // without loading the city.
        const DesignStorm::Storm storm = stormFromArgs(a, err);
        result = StorageTank::peakShaving(storm, input);
    }
    // Only the capture mode and the design-storm mode reach this line. The standard, combined and
    // source modes print and return earlier.
    printBook(out, result.book);
    return 0;
}

} // namespace

// Both commands are registered by name with their usage texts, which printHelp lists in name
// order.
STORM_CLI_COMMAND(QStringLiteral("storm"), stormUsage, runStorm);
STORM_CLI_COMMAND(QStringLiteral("storage"), storageUsage, runStorage);
