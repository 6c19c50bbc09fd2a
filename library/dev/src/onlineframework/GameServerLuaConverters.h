#pragma once

#include <cstdint>
#include <string>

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

// "WaitingRoom" .. "Error"; empty for an unknown state.
std::string GameStateToString(MESSAGE::GameServerService::GameState state);
// "Friendly" .. "Practice"; empty for an unknown code, 0 for an unknown name.
std::string MatchTypeToString(std::int32_t code);
std::int32_t MatchTypeFromString(const std::string& name);

void GameOptionsToLua(const MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject& table);
// Each key only when present; maxPlayers defaults to teams times players.
void GameOptionsFromLua(MESSAGE::GameServerService::GameOptions& options, LuaPlus::LuaObject table);
void GameDescriptionFromLua(MESSAGE::GameServerService::GameDescription& description, LuaPlus::LuaObject table);
void ListedGameToLua(LuaPlus::LuaObject& table, const MESSAGE::GameServerService::GameDescription& description);
void AvatarInfoToLua(const MESSAGE::GameServerService::AvatarInfo& info, LuaPlus::LuaObject& table);
void WaitingRoomAvatarToLua(const MESSAGE::GameServerService::AvatarInfo& info, LuaPlus::LuaObject& table);

} // namespace OnlineFramework
