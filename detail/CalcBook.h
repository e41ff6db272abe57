#pragma once
// The calculation book of modes 1 to 3 with its design-rule checks: the one function that
// the main window, the printer and the command line build it with.
#include "calc/StormEngine.h"

namespace CalcBook {

// Runs the request on the session (its city loaded, its formula selected) and, when
// `withChecks` and they apply (RuleChecks::appliesTo), puts the rule-check section of the
// session's record into the outcome's `checks`. The designed book stays in `book`; the full
// book is book + checks. Exceptions of the calculation pass through.
CalcOutcome calculate(StormEngine &session, const CalcRequest &request, bool withChecks);

} // namespace CalcBook
