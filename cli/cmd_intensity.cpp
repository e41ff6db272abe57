// intensity: the formula step of the main calculation for one P and t.
#include "calc/CalcSteps.h"
#include "common/Messages.h"
#include "catalogue/DataStatus.h"
#include "cli/CliCommand.h"
#include "cli/CliEngine.h"
#include "cli/CliOutput.h"
#include "common/Numbers.h"

// Runs the formula step for one place, P and t, then prints the calculation book followed by q, i
// in mm/min and i in mm/h.
static int runIntensity(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const CliArgs a = parseCliArgs(args, {QStringLiteral("-P"), QStringLiteral("-t"), QStringLiteral("--formula")},
                                   {QStringLiteral("--main-only")});
    if (a.positional.size() != 2 || !a.has(QStringLiteral("-P")) || !a.has(QStringLiteral("-t")))
        throw StormError(QStringLiteral("用法：intensity 省 市 -P P -t T [--formula 序号] [--main-only]"));
    const QString province = a.positional.at(0).trimmed();
    const QString city = a.positional.at(1).trimmed();
    // P and t are range-checked before the engine is built. The city name is passed to the reader
    // along with the caption.
    const double P = readRangedValue(a.value(QStringLiteral("-P")), QStringLiteral("[重现期P]"), city,
                                     CalcSteps::Quantity::RepeatYear);
    const double t = readRangedValue(a.value(QStringLiteral("-t")), QStringLiteral("[降雨历时t(分钟)]"), city,
                                     CalcSteps::Quantity::Duration);

    CliEngine cli;
    const CliEngine::CityChoice choice = cli.chooseCity(a, province, city, err);

    const CalcResult result = cli.engine().intensity({choice.province, choice.city, P, t, choice.showMainOnly, false});
    const CalcOutcome &r = result.outcome;
    switch (r.status) {
    // A refusal throws without printing the book. An error or a stop prints the book first, so the
    // steps that ran before it stay visible.
    case CalcOutcome::Status::Refused:
        throw StormError(r.message);
    case CalcOutcome::Status::Error:
        printBook(out, r.book);
        throw StormError(r.message);
    case CalcOutcome::Status::Stopped:
        printBook(out, r.book);
        throw StormError(QStringLiteral("没有对应的公式"));
    default:
        break;
    }
    // When no formula matched, the panel caption is the message if it is set, and a fixed
    // automatic-selection message otherwise.
    if (r.noFormula) {
        printBook(out, r.book);
        throw StormError(r.panelCaption.isEmpty() ? QStringLiteral("[按P-t自动选择]，没有找到合适的公式")
                                                  : r.panelCaption);
    }
    printBook(out, r.book);
    // The intensity's book has no formula header: a formula the catalogue cannot vouch
    // for still says so before its numbers (a table lookup's book says it already).
    if (const TFormulaObject *f = cli.engine().currentFormula()) {
        const QString status = DataStatus::bookLine(f->A_status);
        // An empty status line is never printed.
        if (!status.isEmpty() && !r.book.contains(status))
            out << status << "\n";
    }
    double q = result.record.A_暴雨强度_LSha;
    double mmMin = result.record.A_暴雨强度_MmMin;
    double mmH = result.record.A_暴雨强度_MmH;
    // A table lookup gives only q. The mm values are zeroed and then recomputed from it by
    // convertIntensity, so all three printed values agree.
    if (r.lookedUp) {
        q = r.lookupIntensity;
        mmMin = 0;
        mmH = 0;
        Numbers::convertIntensity(q, mmMin, mmH);
    }
    // All three values are printed with Numbers::formatG, one name=value pair per line.
    out << "q=" << Numbers::formatG(q) << "\n";
    out << "i(mm/min)=" << Numbers::formatG(mmMin) << "\n";
    out << "i(mm/h)=" << Numbers::formatG(mmH) << "\n";
    return 0;
}

STORM_CLI_COMMAND(QStringLiteral("intensity"),
                  QStringLiteral("intensity 省 市 -P P -t T [--formula 序号] [--main-only]"), runIntensity);
