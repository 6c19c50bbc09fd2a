#include "common/GameRules.h"

#include "luaplus/LuaObject.h"

namespace Racqel {

namespace {

void ReadNumber(const LuaPlus::LuaObject& table, const char* key, std::uint32_t& field)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (value.IsNumber())
        field = LuaPlus::NumberTo<std::uint32_t>(value.GetNumber());
}

void ReadBoolean(const LuaPlus::LuaObject& table, const char* key, bool& field)
{
    const LuaPlus::LuaObject value = table.GetByName(key);
    if (value.IsBoolean())
        field = value.GetBoolean();
}

} // namespace

GameRules::GameRules() = default;
GameRules::~GameRules() = default;

void GameRules::FromLua(const LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    ReadNumber(table, "WinningGames", winningGames);
    ReadNumber(table, "WinningSets", winningSets);
    ReadBoolean(table, "UseTwoGameDifference", useTwoGameDifference);
    ReadBoolean(table, "UseTieBreak", useTieBreak);
    ReadNumber(table, "TieBreakPoints", tieBreakPoints);
    ReadNumber(table, "AILevel", aiLevel);
    ReadNumber(table, "MissionId", missionId);
    ReadNumber(table, "TimeLimit", timeLimit);
}

void GameRules::RegisterLuaMethods(LuaPlus::LuaObject& table) const
{
    table.SetNumber("GameType", gameType);
    table.SetNumber("WinningGames", winningGames);
    table.SetNumber("WinningSets", winningSets);
    table.SetBoolean("UseTwoGameDifference", useTwoGameDifference);
    table.SetBoolean("UseTieBreak", useTieBreak);
    table.SetNumber("TieBreakPoints", tieBreakPoints);
    table.SetNumber("AILevel", aiLevel);
    table.SetNumber("MissionId", missionId);
    table.SetNumber("TimeLimit", timeLimit);
    table.SetNumber("GroundType", groundType);
}

} // namespace Racqel
