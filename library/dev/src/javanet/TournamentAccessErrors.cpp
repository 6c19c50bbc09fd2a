#include "library/dev/src/javanet/TournamentAccessErrors.h"

#include <iterator>

namespace JavaNET {
namespace TournamentService {

namespace {

// Spelled as the service sends them to the listener ("FORBIDEN" included).
const char* const kAccessErrorNames[] = {
    "NO_ACCESS_ERROR",
    "ALREADY_SUBSCRIBED",
    "CANNOT_PAY_GOLD_FEE",
    "CANNOT_PAY_ITEM_FEE",
    "MISSING_REQUIRED_ITEM",
    "HAS_FORBIDEN_ITEM",
    "BAD_LEVEL",
    "BAD_RANK",
    "BAD_FACTION",
    "TOURNAMENT_MATCH_TYPE_ERROR",
    "TOURNAMENT_RESOURCE_ERROR",
    "HAS_WITHDRAWN",
    "SUBSCRIBED_IN_ANOTHER_TOURNAMENT",
    "MISSING_TEAM_ACCESS_GOOD",
    "WRONG_TEAM",
    "NOT_ENOUGH_FREE_SPACE_IN_TEAM",
    "EVENT_PHASE_NOT_AVAILABLE",
};

} // namespace

const char* AccessErrorCodeToString(AccessErrorCode code)
{
    const auto value = static_cast<std::int32_t>(code);
    if (value < 0 || value >= static_cast<std::int32_t>(std::size(kAccessErrorNames)))
        return nullptr;
    return kAccessErrorNames[value];
}

} // namespace TournamentService
} // namespace JavaNET
