// stormcalc-cli formula: builds a formula's display text and expression from its type
// and parameters and evaluates it for a return period P and a duration t.
#include "catalogue/FormulaText.h"
#include "cli/CliCommand.h"
#include "cli/CliOutput.h"
#include "common/Numbers.h"
#include "common/StormError.h"

namespace {

QString requiredValue(const CliArgs &args, const QString &name)
{
    if (!args.values.contains(name))
        throw StormError(QStringLiteral("缺少选项 %1").arg(name));
    return args.value(name);
}

// The type as the formulas file writes it (decimal, 4369), or in hex with "0x" (0x1111).
int typeValue(const CliArgs &args)
{
    const QString text = requiredValue(args, QStringLiteral("--type")).trimmed();
    bool ok = false;
    int type = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        type = text.mid(2).toInt(&ok, 16);
    else
        type = text.toInt(&ok, 10);
    if (!ok)
        throw StormError(QStringLiteral("选项 --type 应为整数：%1").arg(text));
    return type;
}

int runFormula(const QStringList &words, QTextStream &out, QTextStream &)
{
    const CliArgs args = parseCliArgs(words, {QStringLiteral("--type"), QStringLiteral("--a1"), QStringLiteral("--c"),
                                              QStringLiteral("--a1c"), QStringLiteral("--b"), QStringLiteral("--n"),
                                              QStringLiteral("-P"), QStringLiteral("-t")});
    if (!args.positional.isEmpty())
        throw StormError(QStringLiteral("多余的参数：%1").arg(args.positional.join(QLatin1Char(' '))));

    TFormulaObject formula;
    formula.Formula_Type = typeValue(args);
    formula.a1 = requiredValue(args, QStringLiteral("--a1"));
    formula.c = args.value(QStringLiteral("--c"));
    formula.a1c = args.value(QStringLiteral("--a1c"));
    // A quotient formula ("@") holds its whole expression in c and a1c and has no b or n.
    const bool quotient = formula.a1.trimmed() == QLatin1String("@");
    formula.b = quotient ? args.value(QStringLiteral("--b")) : requiredValue(args, QStringLiteral("--b"));
    formula.n = quotient ? args.value(QStringLiteral("--n")) : requiredValue(args, QStringLiteral("--n"));
    requiredValue(args, QStringLiteral("-P"));
    requiredValue(args, QStringLiteral("-t"));
    const double P = readRangedValue(args.value(QStringLiteral("-P")), QStringLiteral("[重现期P]"), QString(),
                                     CalcSteps::Quantity::RepeatYear);
    const double t = readRangedValue(args.value(QStringLiteral("-t")), QStringLiteral("[降雨历时t(分钟)]"), QString(),
                                     CalcSteps::Quantity::Duration);

    // As in the main calculation: range variables first, into a scratch record.
    TFormulaObject work;
    QString book;
    TFormulaObject &used = FormulaText::EvalRangeVariables(formula, work, P, t, book) ? work : formula;
    FormulaText::BuildFormulaText(used);
    const QString substituted = FormulaText::SubstitutePt(used.A_计算公式, P, t);
    const double value = FormulaText::Evaluate(used, P, t);

    out << used.A_显示公式 << "\n" << substituted << "\n" << Numbers::formatG(value) << "\n";
    return 0;
}

} // namespace

STORM_CLI_COMMAND(QStringLiteral("formula"),
                  QStringLiteral("formula --type T --a1 A [--c C] [--a1c X] --b B --n N -P P -t T"), runFormula);
