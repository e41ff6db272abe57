/*
 * Runs the request on the session and, when checks are wanted and apply, adds the rule-check
 * section built from the session's data.
 */
#include "detail/CalcBook.h"

#include "detail/RuleChecks.h"

namespace CalcBook {

CalcOutcome calculate(StormEngine &session, const CalcRequest &request, bool withChecks)
{
    CalcOutcome outcome = session.calculate(request);
    if (withChecks && RuleChecks::appliesTo(outcome, request.mode))
        outcome.checks = RuleChecks::bookSection(session.allData(), request.mode);
    return outcome;
}

} // namespace CalcBook
