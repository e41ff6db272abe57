#pragma once
// The formula's display text and expression, its range variables, and the P/t
// substitution before evaluation. Book lines end in "\r\n".
#include "catalogue/FormulaObject.h"

#include <QString>

namespace FormulaText {

// Captions of the formula panel: quantity, numerator, denominator base, exponent, unit.
struct Captions {
    QString quantity;
    QString numerator;
    QString denominator;
    QString exponent;
    QString unit;
};

// The shortest decimal text with up to 15 significant digits (as P and t are put in),
// never in exponent form: the evaluator reads plain decimals only.
QString numberText(double value);

// EvalParamExpression: the value text ("###0.#####") of one parameter expression for P
// and t; appends the value and "\r\n" to *book when book is given. Throws StormError.
QString EvalParamExpression(const QString &parameter, double P, double t, QString *book);

// EvalRangeVariables: when a1, b and n all contain "(" and a1 is not "@", copies the
// formula into `work` with the parameters evaluated, appends the book lines and returns
// true (the caller then uses `work` as the current formula). Otherwise returns false and
// changes nothing. Throws StormError when a parameter fails to evaluate.
bool EvalRangeVariables(const TFormulaObject &current, TFormulaObject &work, double P, double t, QString &book);

// True when the formula's parameters are range variables: a1, b and n all contain "("
// and a1 is not "@".
bool rangeVariablesApply(const TFormulaObject &formula);

// The rewriting of a built expression for the evaluator: "*" before a "(" that follows a
// digit, "*" before every P (case kept), then lg/ln before P become the "g" operator.
QString rewriteExpression(const QString &expression);

// Width of the denominator label so that the denominator sits centred under the bar with
// the exponent hanging at its right: (topWidth - (widthD + widthX)) / 2 + widthD.
int bottom1Width(int topWidth, int widthD, int widthX);

// BuildFormulaText: sets A_显示公式 and A_计算公式 of the formula and gives the captions.
Captions BuildFormulaText(TFormulaObject &formula);

// DesignFlow step 1: every "t"/"T" replaced by t, then every "p"/"P" by P.
QString SubstitutePt(const QString &expression, double P, double t);

// SubstitutePt of the formula's A_计算公式, evaluated with TFormula. Throws StormError.
double Evaluate(const TFormulaObject &formula, double P, double t);

} // namespace FormulaText
