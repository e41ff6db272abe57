// storm: the Chicago design storm of a city's formula, as a table, CSV, a SWMM 5 input file
// and a SWMM rain-gauge data file. storage: the volume of a rainwater detention tank, for
// peak shaving from that storm or for runoff-pollution control, and its emptying time.
#include "calc/CalcSteps.h"
#include "common/Messages.h"
#include "calc/DesignStorm.h"
#include "calc/StorageTank.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "cli/CliOutput.h"
#include "common/Numbers.h"

namespace {

const QString stormUsage = QStringLiteral(
    "storm 省 市 -P P --duration 总历时 --step 步长 [--peak r] [--formula 序号] [--main-only] [--csv] "
    "[--swmm 输出.inp] [--dat 输出.dat] [--area 面积ha]");
const QString storageUsage = QStringLiteral(
    "storage 省 市 -P P --duration 总历时 --step 步长 [--peak r] [--formula 序号] [--main-only] --area 面积ha --psi ψ "
    "--outflow 排放流量L/s [--efficiency η] | storage --capture 截流雨量mm --area 面积ha --psi ψ --beta β "
    "[--outflow 排放流量L/s --efficiency η]");

const QStringList stormValueOptions = {QStringLiteral("-P"),      QStringLiteral("--duration"),
                                       QStringLiteral("--step"),  QStringLiteral("--peak"),
                                       QStringLiteral("--formula")};

// A storm from the options: the texts checked as the window checks them, the city loaded,
// the formula settled by the formula step.
DesignStorm::Storm stormFromArgs(const CliArgs &a, QTextStream &err)
{
    const QString province = a.positional.at(0).trimmed();
    const QString city = a.positional.at(1).trimmed();
    DesignStorm::InputTexts texts;
    texts.repeatYear = a.value(QStringLiteral("-P"));
    texts.duration = a.value(QStringLiteral("--duration"));
    texts.step = a.value(QStringLiteral("--step"));
    if (a.has(QStringLiteral("--peak")))
        texts.peak = a.value(QStringLiteral("--peak"));
    DesignStorm::Input input;
    if (const auto error = DesignStorm::readInput(texts, city, &input))
        throw StormError(error->line());

    CliEngine cli;
    const CliEngine::CityChoice choice = cli.chooseCity(a, province, city, err);
    const CityLoadResult &load = choice.load;
    DesignStorm::Source source;
    source.province = choice.province;
    source.city = choice.city;
    source.showMainOnly = choice.showMainOnly;
    source.formulaEntry = cli.engine().selectedEntry();
    source.calcType = load.calcType;
    const DesignStorm::Outcome outcome = DesignStorm::compute(cli.engine(), source, input);
    if (outcome.inputError)
        throw StormError(outcome.inputError->line());
    if (!outcome.ok)
        throw StormError(outcome.message);
    return outcome.storm;
}

// A number option that must be there.
double requiredNumber(const CliArgs &a, const QString &name, const QString &usage)
{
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
    if (a.positional.size() != 2 || !a.has(QStringLiteral("-P")) || !a.has(QStringLiteral("--duration"))
        || !a.has(QStringLiteral("--step")))
        throw StormError(QStringLiteral("用法：") + stormUsage);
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

    if (a.has(QStringLiteral("--csv"))) {
        for (const QString &line : DesignStorm::csvLines(storm))
            out << line << "\n";
    } else {
        out << DesignStorm::toText(storm);
    }
    return 0;
}

int runStorage(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args,
                                   stormValueOptions + QStringList{QStringLiteral("--area"), QStringLiteral("--psi"),
                                                                   QStringLiteral("--outflow"),
                                                                   QStringLiteral("--efficiency"),
                                                                   QStringLiteral("--capture"), QStringLiteral("--beta")},
                                   {QStringLiteral("--main-only")});
    auto optionalNumber = [&a](const QString &name) -> std::optional<double> {
        if (!a.has(name))
            return std::nullopt;
        return cliNumber(a, name);
    };

    StorageTank::Result result;
    if (a.has(QStringLiteral("--capture"))) {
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
    } else {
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
        const DesignStorm::Storm storm = stormFromArgs(a, err);
        result = StorageTank::peakShaving(storm, input);
    }
    printBook(out, result.book);
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("storm"), stormUsage, runStorm);
STORM_CLI_COMMAND(QStringLiteral("storage"), storageUsage, runStorage);
