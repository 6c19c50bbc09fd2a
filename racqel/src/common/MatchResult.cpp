/*
 * Turns a match result into the fields that scripts read, with fixed texts for the numeric
 * reasons. The reasons are plain integers that can come from an archive, so both mappings also
 * take numbers outside their enums.
 */
#include "racqel/src/common/MatchResult.h"

#include "platform/luaplus/LuaObject.h"

namespace Racqel {

namespace {

const char* TimeLimitReasonText(std::int32_t reason)
{
    switch (reason) {
    case MatchResult::kScore:
        return "score";
    case MatchResult::kXp:
        return "xp";
    case MatchResult::kService:
        return "service";
    default:
        return "unknown";
    }
}

const char* EndReasonText(std::int32_t reason)
{
    switch (reason) {
    case MatchResult::kWin:
        return "win";
    case MatchResult::kPlayerExit:
        return "playerExit";
    case MatchResult::kMissionEnd:
        return "missionEnd";
    case MatchResult::kTimeUp:
        return "timeUp";
    // kNotSet ends here too, so a result whose end reason was not set reads "unknown".
    default:
        return "unknown";
    }
}

} // namespace

MatchResult::MatchResult(std::uint32_t avatarId_)
    : NFW::Common::ResultBase(avatarId_)
{
}

MatchResult::~MatchResult() = default;

void MatchResult::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber("winningTeamId", static_cast<double>(winningTeamId));
    const bool timeUp = endReason == kTimeUp;
    table.SetBoolean("isTimeUp", timeUp);
    // Otherwise the key is not written: nil in a new table, the former text in a reused one.
    if (timeUp)
        table.SetString("timeLimitReason", TimeLimitReasonText(timeLimitReason));
    table.SetString("endReason", EndReasonText(endReason));
}

} // namespace Racqel
