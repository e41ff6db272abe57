// import-formulas, export-formulas: formula tables in and out of the user formulas file.
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "editing/FormulaTable.h"
#include "common/Numbers.h"
#include "common/Paths.h"


// Checks each row of a formula table file, prints a verdict for every row and then the totals, and
// appends the accepted rows to the user formulas file unless --dry-run is given. It returns 1 when
// any row was refused.
static int runImportFormulas(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Only the flag --dry-run is declared, and the one positional word is the table file.
    const CliArgs a = parseCliArgs(args, {}, {QStringLiteral("--dry-run")});
    if (a.positional.size() != 1)
        throw StormError(QStringLiteral("用法：import-formulas FILE [--dry-run]"));
    QByteArray bytes;
    // readFileBytes reports a failure as a non-empty message, which becomes the command's error.
    if (const QString error = FormulaTable::readFileBytes(a.positional.at(0), &bytes); !error.isEmpty())
        throw StormError(error);

    CliEngine cli;
    const QString path = Paths::userFormulaFile();
    UserFormulaLines lines;
    // The user lines are loaded before reading, so the row checks see the formulas already in the
    // file. The same object is appended to afterwards.
    lines.load(path);
    // The callback hands readTable the formulas a place already has, taken from both the database
    // and the user lines.
    const FormulaTable::Table table = FormulaTable::readTable(bytes, [&](const QString &province, const QString &city) {
        return FormulaTable::placeFormulas(cli.engine().db(), lines, province, city);
    }, FormulaTable::placeResolver(cli.engine().db(), lines));
    // An error for the whole table stops the command before any row is printed or written.
    if (!table.error.isEmpty())
        throw StormError(table.error);

    for (const FormulaTable::Row &row : table.rows) {
        out << QStringLiteral("第%1行").arg(row.line);
        if (!row.province.isEmpty() || !row.city.isEmpty())
            out << " " << row.province << "-" << row.city;
        if (row.accepted)
            out << "：接受，q(2年,10分钟)=" << Numbers::formatG(Numbers::roundDecimals(2, row.q2y10)) << " L/(s·ha)\n";
        else
            out << "：拒绝，" << row.reason << "\n";
    }
    const int accepted = table.acceptedCount();
    // Every row is either accepted or refused, so 5 rows with 3 accepted give 2 refused.
    const int refused = static_cast<int>(table.rows.size()) - accepted;
    out << QStringLiteral("共%1行：接受%2行，拒绝%3行").arg(table.rows.size()).arg(accepted).arg(refused) << "\n";
    // A dry run reports its results but never writes, even when rows were accepted.
    if (a.has(QStringLiteral("--dry-run"))) {
        out << "试运行，未写入文件\n";
    } else if (accepted > 0) {
        // Returns the ids given to the appended formulas, which are printed comma-separated.
        const QStringList ids = FormulaTable::appendAccepted(lines, path, table);
        out << QStringLiteral("已写入%1：编号 %2").arg(path, ids.join(QStringLiteral(", "))) << "\n";
    } else {
        out << "没有可导入的公式，未写入文件\n";
    }
    // Any refused row makes the exit status 1, even when other rows were written.
    if (refused > 0) {
        err << QStringLiteral("有%1行未导入").arg(refused) << "\n";
        return 1;
    }
    return 0;
}

static int runExportFormulas(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args, {QStringLiteral("--province"), QStringLiteral("--city")});
    // --city without --province is a usage error, because a city is resolved within its province.
    if (!a.positional.isEmpty() || (a.has(QStringLiteral("--city")) && !a.has(QStringLiteral("--province"))))
        throw StormError(QStringLiteral("用法：export-formulas [--province P] [--city C]"));
    CliEngine cli;
    QList<FormulaTable::ExportFormula> formulas;
    // Without --province, only the user formulas file is exported and not the catalogue.
    if (!a.has(QStringLiteral("--province"))) {
        UserFormulaLines lines;
        lines.load(Paths::userFormulaFile());
        formulas = FormulaTable::allUserFormulas(lines);
    } else {
        const QString province = cli.resolveProvince(a.value(QStringLiteral("--province")));
        QStringList cities;
        if (a.has(QStringLiteral("--city")))
            cities << cli.resolveCity(province, a.value(QStringLiteral("--city")));
        else
            cities = cli.engine().loadCityList(province);
        for (const QString &city : std::as_const(cities)) {
            // Loading makes the city current, so cityFormulas must be read before the next city is
            // loaded. Passing false loads all of its formulas, as the formulas command does
            // without --main-only.
            const CityLoadResult load = cli.loadCity(province, city, false);
            for (const auto &record : cli.engine().cityFormulas())
                formulas.append({province, city, record.second, load.calcType});
        }
    }
    QStringList skipped;
    // The CRLF line ends from exportTable become LF on the console.
    out << FormulaTable::exportTable(formulas, &skipped).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Skipped formulas are only reported on stderr, and the exit status stays 0.
    for (const QString &s : std::as_const(skipped))
        err << "未导出：" << s << "\n";
    return 0;
}

STORM_CLI_COMMAND(QStringLiteral("import-formulas"), QStringLiteral("import-formulas FILE [--dry-run]"), runImportFormulas);
STORM_CLI_COMMAND(QStringLiteral("export-formulas"), QStringLiteral("export-formulas [--province P] [--city C]"),
                  runExportFormulas);
