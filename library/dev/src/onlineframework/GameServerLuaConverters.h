#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/gameserver/GameServerRecords.h"
#include "javanet/QuestService.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"

namespace OnlineFramework {

// The reward's experience maps as the sub-tables "characteristics" and
// "domains" of `table`, each entry as the learn result writes it, keyed by
// the avatar bimap's names of the ids (the number where the bimap has none or
// there is no bimap: a reward may name several, and one key would keep one).
void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const JavaNET::QuestService::UnifiedReward& reward);

// "creationResult", "joinResult", "startFailedResult", "matchType",
// "instantMatchResult", "tournamentResult", "kickReason": code to name.
void AddGameServerResultTables(LuaPlus::LuaObject& table);

// The sub-table `key` of `table` listing `values` from index 1.
template <class Values> void NumberListToLua(LuaPlus::LuaObject& table, const char* key, const Values& values)
{
    LuaPlus::LuaObject list = table.CreateTable(key);
    int index = 1;
    for (const auto value : values)
        list.SetNumber(index++, static_cast<double>(value));
}

// The sub-table `key` of `table` with one table per item from index 1,
// filled by `fill(entry, item)`.
template <class Items, class Fill>
void TableListToLua(LuaPlus::LuaObject& table, const char* key, const Items& items, Fill fill)
{
    LuaPlus::LuaObject list = table.CreateTable(key);
    int index = 1;
    for (const auto& item : items) {
        LuaPlus::LuaObject entry = list.CreateTable(index++);
        fill(entry, item);
    }
}

// The records' names under the names the converters' callers use.
inline std::string GameStateToString(MESSAGE::GameServerService::GameStateKind state)
{
    return MESSAGE::GameServerService::GameStateName(static_cast<std::int32_t>(state));
}
inline std::string MatchTypeToString(std::int32_t code)
{
    return MESSAGE::GameServerService::MatchTypeName(code);
}
inline std::int32_t MatchTypeFromString(const std::string& name)
{
    return MESSAGE::GameServerService::MatchTypeFromName(name);
}

// Single values from Lua, by LUA::GetValue: nil leaves the target as it was;
// a number is truncated toward zero to the target's width (the kit's
// conversion); a value of another kind is reported and leaves it too.
template <class T> void ValueFromLua(const LuaPlus::LuaObject& value, T& target)
{
    LUA::GetValue(target, value);
}

void GameOptionsToLua(const MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject& table);
// From the options' current values (the sport's defaults), each key only when
// present; maxPlayers defaults to teams times players; "options" is always
// emptied and refilled up to its first value that is no number.
void GameOptionsFromLua(MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject table);
// The options, then "id", "tournamentCurrentRound" and "tournamentTotalRounds".
void GameDescriptionFromLua(MESSAGE::GameServerService::GameDescription& description, LuaPlus::LuaObject table);
// "id", "tournamentCurrentRound", "tournamentTotalRounds", "lowRank", "highRank".
void TournamentRoundToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description);
// "state", "numberOfPlayers", "passwordRequired", "numberOfSpectators", "owner".
void GameStateToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameState& state);
// The options, the tournament round, the state and "creator".
void ListedGameToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description);
// "sportLevel" is at least 1.
void AvatarInfoToLua(const MESSAGE::GameServerService::AvatarInfo& info, LuaPlus::LuaObject& table);
void WaitingRoomAvatarToLua(const MESSAGE::GameServerService::WaitingRoomPlayer& player, LuaPlus::LuaObject& table);
// "avatars": one (waiting-room) avatar table each, from index 1.
void AvatarListToLua(LuaPlus::LuaObject& table, const std::vector<MESSAGE::GameServerService::AvatarInfo>& avatars);
void AvatarListToLua(LuaPlus::LuaObject& table,
                     const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players);
// "teams"[team][position] = avatar id, and "players" as in the avatar list.
void TeamsToLua(LuaPlus::LuaObject& table, const std::vector<MESSAGE::GameServerService::WaitingRoomPlayer>& players);
// "id", "position", "passwordRequired", then the update's keys.
void GameMainInformationToLua(LuaPlus::LuaObject& table,
                              const MESSAGE::GameServerService::GameListedMainInformation& information);
// "state", "numberOfPlayers", "averageLevel" and the game options.
void GameMainInformationUpdateToLua(LuaPlus::LuaObject& table,
                                    const MESSAGE::GameServerService::GameListedMainDynamicInformation& information);
// "launchingDate", "spectatorsCount", "owner", "teams" (avatar id to name per
// team) and "newTeams" (avatar id to "Name", "Level", "Rank" per team).
void GameAdvancedDynamicInformationToLua(
    LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameListedAdvancedDynamicInformation& information);
// The dynamic keys and "numberOfTeams".
void GameAdvancedInformationToLua(LuaPlus::LuaObject& table,
                                  const MESSAGE::GameServerService::GameListedAdvancedInformation& information);
// Per team number, "position" and "score".
void TeamScoresToLua(LuaPlus::LuaObject& table,
                     const std::map<std::int32_t, MESSAGE::GameServerService::TeamScore>& scores);
// "avatarId" and "verificationType".
void RequirementFailureToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::AccessDeniedInfo& info);
// "avatarRank", "participantsCount", "goldWon", "pointsWon" and the three
// reward lists.
void TournamentEndedToLua(LuaPlus::LuaObject& table,
                          const MESSAGE::GameServerService::TournamentEndedInformation& information);

} // namespace OnlineFramework
