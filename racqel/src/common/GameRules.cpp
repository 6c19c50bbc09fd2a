/*
 * Takes match settings and team line-ups from a Lua table, finds which team an avatar plays in and
 * exposes the rules to scripts. FromLua reads the settings and passes the composition on to
 * FillTeamCompositionFromLua, which numbers teams and members in the order it meets them. Both
 * team lookups go through FindTeam. Inside C++ teams count from 0, while the methods for scripts
 * count from 1, so the two numberings must not be mixed.
 */
#include "racqel/src/common/GameRules.h"

#include <limits>

#include "racqel/src/common/RacqelLog.h"
#include "racqel/src/common/RacqelNetworkEnumsConverter.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/nfw/LuaFields.h"

namespace Racqel {

namespace {

using Arbor::Common::Racqel::RacqelNetworkEnumsConverter;

// Team and member positions are 16-bit: a longer list would wrap its counter
// and shrink again.
constexpr std::size_t kMaxTeamEntries = std::numeric_limits<std::uint16_t>::max();

} // namespace

GameRules::GameRules() = default;
GameRules::~GameRules() = default;

// Works as an update of the present rules: a value that is no table changes nothing, and an absent
// GameType or TeamComposition leaves the current one in place.
void GameRules::FromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    using NFW::Common::TakeBoolean;
    using NFW::Common::TakeNumber;
    const LuaPlus::LuaObject type = table.GetByName("GameType");
    if (type.IsString())
        gameType = RacqelNetworkEnumsConverter::GetInstance().StringToGameType(type.ToString());
    TakeNumber(table, "WinningGames", winningGames);
    TakeNumber(table, "WinningSets", winningSets);
    TakeBoolean(table, "UseTwoGameDifference", useTwoGameDifference);
    TakeBoolean(table, "UseTieBreak", useTieBreak);
    TakeNumber(table, "TieBreakPoints", tieBreakPoints);
    TakeNumber(table, "AILevel", aiLevel);
    TakeNumber(table, "TimeLimit", timeLimit);
    TakeNumber(table, "MissionId", missionId);
    TakeNumber(table, "GroundType", groundType);
    const LuaPlus::LuaObject composition = table.GetByName("TeamComposition");
    if (composition.IsTable())
        FillTeamCompositionFromLua(composition);
}

// The keys of the Lua table are not read; a place in the iteration decides the team number. An
// empty table leaves the existing teams as they are.
void GameRules::FillTeamCompositionFromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    std::uint16_t t = 0;
    std::size_t entries = 0;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        // The count is wider than t so that it can pass the limit. Entry 65535 still gets index
        // 65534, and entry 65536 stops the loop before t can wrap to 0.
        if (++entries > kMaxTeamEntries) {
            SYS_LOG_ERROR(GetLogger(), "GameRules", "Team composition has more than %zu teams: the rest is ignored",
                          kMaxTeamEntries);
            break;
        }
        // Resizing to t + 1 also shrinks: the first entry cuts an earlier, longer composition down
        // to one team, and later entries grow it again. It comes before the type test, so a bad
        // entry takes up a team place too.
        teams.resize(static_cast<std::size_t>(t) + 1);
        Team& team = teams[t];
        const LuaPlus::LuaObject& entry = it.GetValue();
        if (entry.IsTable()) {
            std::uint16_t k = 0;
            std::size_t members = 0;
            for (LuaPlus::LuaTableIterator member(entry); member; member.Next()) {
                if (++members > kMaxTeamEntries) {
                    SYS_LOG_ERROR(GetLogger(), "GameRules",
                                  "Team %u has more than %zu members: the rest is ignored", t + 1u, kMaxTeamEntries);
                    break;
                }
                const LuaPlus::LuaObject& value = member.GetValue();
                if (value.IsNumber()) {
                    // Resizing to k + 1 also fills gaps. For {100, false, 300} the second value is
                    // refused, then the third grows the list from one to three, leaving a default
                    // Member at index 1 and avatar 300 at position 2.
                    team.members.resize(static_cast<std::size_t>(k) + 1);
                    Member& slot = team.members[k];
                    slot.avatarId = LuaPlus::NumberTo<std::uint32_t>(value.GetNumber());
                    slot.position = k;
                    SYS_LOG_DEBUG(GetLogger(), "GameRules", "Local Avatar %u in team %u provided...", slot.avatarId,
                                  t + 1u);
                } else {
                    SYS_LOG_ERROR(GetLogger(), "GameRules", "No valid avatarId in team composition provided...");
                }
                // Advances for refused values as well, so the members after one keep their place
                // in the script's list.
                ++k;
            }
        } else {
            SYS_LOG_ERROR(GetLogger(), "GameRules", "No valid team composition provided...");
        }
        ++t;
    }
}

bool GameRules::IsMatch() const
{
    return gameType == kSingles || gameType == kDoubles;
}

// Returns teams.size() when no team has the avatar, which callers must test before using the
// result as an index. An avatar listed twice belongs to the first team that holds it.
std::size_t GameRules::FindTeam(std::uint32_t avatarId) const
{
    for (std::size_t i = 0; i < teams.size(); ++i) {
        for (const Member& member : teams[i].members) {
            if (member.avatarId == avatarId)
                return i;
        }
    }
    return teams.size();
}

// The result counts from 0, and 0 is also returned for an unknown avatar, so only the logged error
// tells that case from the first team.
std::uint16_t GameRules::GetTeamIdForAvatarId(std::uint32_t avatarId) const
{
    const std::size_t team = FindTeam(avatarId);
    if (team == teams.size()) {
        SYS_LOG_ERROR(GetLogger(), "GameRules", "No team for avatar %u", avatarId);
        return 0;
    }
    return static_cast<std::uint16_t>(team);
}

// The script's variant counts from 1, which leaves 0 free to mean that no team was found. An
// avatar in teams[1] gets 2.
std::uint16_t GameRules::GetTeamIdForAvatarIdLua(std::uint32_t avatarId) const
{
    const std::size_t team = FindTeam(avatarId);
    if (team == teams.size()) {
        SYS_LOG_ERROR(GetLogger(), "GameRules", "No team for avatar %u", avatarId);
        return 0;
    }
    // The fill stops at 65535 teams, so the highest index is 65534 and adding 1 still fits in 16
    // bits.
    const auto number = static_cast<std::uint16_t>(team + 1);
    SYS_LOG_DEBUG(GetLogger(), "GameRules", "Got team for avatar %u : %u", avatarId, static_cast<unsigned>(number));
    return number;
}

std::string GameRules::GetGameTypeName() const
{
    return RacqelNetworkEnumsConverter::GetInstance().GameTypeToString(gameType);
}

// Builds a fresh table on each call, so a script that changes it does not alter the rules. Team
// keys start at 1 and match the numbers from GetTeamIdForAvatarIdLua.
int GameRules::GetTeamCompositionLua(lua_State* L)
{
    LuaPlus::LuaObject result;
    result.AssignNewTable(LuaPlus::LuaState::CastState(L));
    int number = 1;
    for (const Team& team : teams) {
        LuaPlus::LuaObject entry = result.CreateTable(number++);
        for (const Member& member : team.members)
            NFW::Common::SetNumberAt(entry, member.avatarId, member.position);
    }
    result.Push(L);
    // Tells Lua how many values were pushed as results.
    return 1;
}

// The table refers to this object without owning it, so the rules must outlive the scripts' use of
// the table.
void GameRules::RegisterLuaMethods(LuaPlus::LuaObject& table) const
{
    GameRules* const self = const_cast<GameRules*>(this);
    LuaPlus::BindObject(table, self);
    table.RegisterObjectDirect("IsMatch", self, &GameRules::IsMatch);
    table.RegisterObjectDirect("GetWinningGames", self, &GameRules::GetWinningGames);
    table.RegisterObjectDirect("GetWinningSets", self, &GameRules::GetWinningSets);
    table.RegisterObjectDirect("DoesUseTwoGameDifferences", self, &GameRules::UsesTwoGameDifference);
    table.RegisterObjectDirect("DoesUseTieBreak", self, &GameRules::UsesTieBreak);
    table.RegisterObjectDirect("GetTieBreakPoints", self, &GameRules::GetTieBreakPoints);
    table.RegisterObjectDirect("GetAILevel", self, &GameRules::GetAILevel);
    table.RegisterObjectDirect("GetTimeLimit", self, &GameRules::GetTimeLimit);
    table.RegisterObjectDirect("GetMissionId", self, &GameRules::GetMissionId);
    // Scripts get the variant counting from 1 under the name that in C++ counts from 0.
    table.RegisterObjectDirect("GetTeamIdForAvatarId", self, &GameRules::GetTeamIdForAvatarIdLua);
    // Scripts receive the type's name as a string, not the stored value.
    table.RegisterObjectDirect("GetGameType", self, &GameRules::GetGameTypeName);
    // Unlike the lines above, no object is passed here: the call finds its GameRules through the
    // binding made by BindObject, which is therefore required.
    table.RegisterObjectFunctor("GetTeamComposition", &GameRules::GetTeamCompositionLua);
}

} // namespace Racqel
