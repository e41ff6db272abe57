#pragma once
#include <QString>
#include <QTextStream>

#include "calc/CalcSteps.h"
#include "common/Messages.h"
#include "common/StormError.h"

// Writes a calculation book ("\r\n" line ends) as lines of the command-line output.
inline void printBook(QTextStream &out, const QString &book)
{
    QString text = book;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out << text;
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        out << "\n";
}

// A refused input on the command line: the field's balloon text, then why in brackets.
inline QString refusedLine(const QString &label, const QString &reason)
{
    const QString text = Messages::balloonText(label);
    return reason.isEmpty() ? text : text + QStringLiteral("（") + reason + QStringLiteral("）");
}

// A value of a command's option read as the window reads its field, and within its range;
// throws StormError naming the field otherwise.
inline double readRangedValue(const QString &text, const QString &label, const QString &city,
                              CalcSteps::Quantity quantity)
{
    double v = 0;
    if (!CalcSteps::ReadCalcValue(text, label, city, &v))
        throw StormError(refusedLine(label, {}));
    const QString problem = CalcSteps::RangeProblem(quantity, v);
    if (!problem.isEmpty())
        throw StormError(refusedLine(label, problem));
    return v;
}
