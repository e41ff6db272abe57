#pragma once
// TFormula: the expression evaluator. Decimal numbers, the constants "∏" and "e",
// the operators + - * / ^ g (g: logarithm, LgR = ln R / ln L) and parentheses.
// Create one for each evaluation.
#include <QHash>
#include <QString>

class TFormula {
public:
    TFormula();

    // Value of the expression. Throws StormError with "无效的表达式" for an empty text,
    // otherwise "出错：" + the failure's message.
    double Calc(const QString &AFormulaStr) const;

    QHash<QString, double> ConstValue;
};
