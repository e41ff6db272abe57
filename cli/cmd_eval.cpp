// stormcalc-cli eval: evaluates one expression with the formula evaluator and prints its
// value. All words after the command form the expression, joined by a blank (blanks do not
// matter to the evaluator), so "eval -5+2" and "eval 2 ^ 10" work; no word is an option.
#include "catalogue/UnitFormula.h"
#include "cli/CliCommand.h"
#include "common/Numbers.h"

namespace {

int runEval(const QStringList &words, QTextStream &out, QTextStream &)
{
    const TFormula formula;
    // Failures (StormError) go to stderr with exit status 1 through main().
    const double value = formula.Calc(words.join(QLatin1Char(' ')));
    out << Numbers::formatG(value) << "\n";
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("eval"), QStringLiteral("eval 表达式"), runEval);
