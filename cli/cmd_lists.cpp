// provinces, cities, formulas: the lists of the main window, one item a line.
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "catalogue/DataStatus.h"
#include "catalogue/FormulaText.h"

// Prints each province the engine lists, one per line. No options are declared.
static int runProvinces(const QStringList &args, QTextStream &out, QTextStream &)
{
    parseCliArgs(args, {});
    CliEngine cli;
    for (const QString &p : cli.engine().provinces())
        out << p << "\n";
    return 0;
}

static int runCities(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {});
    if (a.positional.size() != 1)
        throw StormError(QStringLiteral("用法：cities PROVINCE"));
    CliEngine cli;
    // The typed province is resolved first, and the city list is loaded under the name that
    // resolveProvince returns.
    for (const QString &c : cli.engine().loadCityList(cli.resolveProvince(a.positional.at(0))))
        out << c << "\n";
    return 0;
}

// Prints a city's formula entries as the main window lists them: the entry text, the display
// formula and the condition. With --sources it adds the id, source and data status.
static int runFormulas(const QStringList &args, QTextStream &out, QTextStream &)
{
    const CliArgs a = parseCliArgs(args, {}, {QStringLiteral("--main-only"), QStringLiteral("--sources")});
    if (a.positional.size() != 2)
        throw StormError(QStringLiteral("用法：formulas PROVINCE CITY [--main-only] [--sources]"));
    const bool sources = a.has(QStringLiteral("--sources"));
    CliEngine cli;
    // The --main-only flag is passed to loadCity, and the entries listed below are the ones that
    // loading leaves in the engine.
    cli.loadCity(a.positional.at(0), a.positional.at(1), a.has(QStringLiteral("--main-only")));
    const auto &records = cli.engine().cityFormulas();
    for (const FormulaEntry &e : cli.engine().formulaEntries()) {
        QString display;
        QString condition;
        QString origin; // --sources: id, source and data status
        // An entry whose record is below 0 has no formula record, so its columns stay empty. The
        // two tabs keep the --sources columns aligned.
        if (e.record >= 0) {
            // The record is copied, so building the display text does not alter the engine's
            // record.
            TFormulaObject f = records.at(e.record).second;
            FormulaText::BuildFormulaText(f);
            display = f.A_显示公式;
            condition = f.A_condition;
            origin = f.id + QStringLiteral("\t") + f.A_source + QStringLiteral("\t") + DataStatus::description(f.A_status);
        } else {
            origin = QStringLiteral("\t\t");
        }
        // Output is tab-separated, one entry per line.
        out << e.text << "\t" << display << "\t" << condition;
        if (sources)
            out << "\t" << origin;
        out << "\n";
    }
    return 0;
}

STORM_CLI_COMMAND(QStringLiteral("provinces"), QStringLiteral("provinces"), runProvinces);
STORM_CLI_COMMAND(QStringLiteral("cities"), QStringLiteral("cities PROVINCE"), runCities);
STORM_CLI_COMMAND(QStringLiteral("formulas"), QStringLiteral("formulas PROVINCE CITY [--main-only] [--sources]"), runFormulas);
