#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gameserver/GameServerRecords.h"
#include "javanet/QuestService.h"
#include "luaplus/LuaObject.h"

namespace OnlineFramework {

// The reward's experience maps as the sub-tables "characteristics" and
// "domains" of `table`, keyed by the avatar bimap's names of the ids (the
// number where the bimap has none or there is no bimap).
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

// "WaitingRoom" .. "Error"; empty for an unknown state.
std::string GameStateToString(MESSAGE::GameServerService::GameStateKind state);
// "Friendly" .. "Practice"; empty for an unknown code, 0 for an unknown name.
std::string MatchTypeToString(std::int32_t code);
std::int32_t MatchTypeFromString(const std::string& name);

void GameOptionsToLua(const MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject& table);
// Each key only when present; maxPlayers defaults to teams times players.
void GameOptionsFromLua(MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject table);
void GameDescriptionFromLua(MESSAGE::GameServerService::GameDescription& description, LuaPlus::LuaObject table);
void ListedGameToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description);
void AvatarInfoToLua(const MESSAGE::GameServerService::AvatarInfo& info, LuaPlus::LuaObject& table);
void WaitingRoomAvatarToLua(const MESSAGE::GameServerService::WaitingRoomPlayer& player, LuaPlus::LuaObject& table);
// "avatars": one waiting-room avatar table each, from index 1.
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
