// The expression evaluator on any text: it gives a number or throws StormError with one of
// its messages; nothing else.
#include "fuzz/targets/FuzzSupport.h"
#include "fuzz/targets/FuzzTargets.h"

#include "catalogue/UnitFormula.h"
#include "common/StormError.h"

#include <cmath>
#include <cstring>

int stormFuzzFormula(const uint8_t *data, size_t size)
{
    const QString expression = FuzzSupport::text(data, size);
    double first = 0;
    bool failedFirst = false;
    try {
        first = TFormula().Calc(expression);
    } catch (const StormError &e) {
        failedFirst = true;
        // Every failure reaches the window as a message it can show.
        stormFuzzCheck(e.message() == QStringLiteral("无效的表达式") || e.message().startsWith(QStringLiteral("出错：")),
                       "an evaluator failure without its message");
    }
    if (!failedFirst)
        stormFuzzCheck(std::isfinite(first), "the evaluator returned a value that is not finite");

    // A fresh evaluator gives the same answer: no state survives between evaluations.
    try {
        const double second = TFormula().Calc(expression);
        stormFuzzCheck(!failedFirst && std::memcmp(&first, &second, sizeof first) == 0,
                       "a second evaluation of the same text gave another answer");
    } catch (const StormError &) {
        stormFuzzCheck(failedFirst, "a second evaluation of the same text failed");
    }
    return 0;
}
