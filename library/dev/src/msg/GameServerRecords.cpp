/*
 * Copies a match's status into Lua tables: the match writes its progression, then has each team
 * fill a subtable under its team id.
 */
#include "library/dev/src/msg/GameServerRecords.h"

#include "platform/luaplus/LuaObject.h"

namespace MESSAGE {
namespace GameServerService {

TeamScore::~TeamScore() = default;

void TeamScore::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber("position", position);
    LuaPlus::LuaObject values = table.CreateTable("score", static_cast<int>(score.size()));
    // Lua arrays start at 1, so the scores {5, 7} become [1] = 5 and [2] = 7.
    for (std::size_t i = 0; i < score.size(); ++i)
        values.SetNumber(static_cast<int>(i + 1), score[i]);
}

MatchStatus::~MatchStatus() = default;

void MatchStatus::ToLua(LuaPlus::LuaObject& table) const
{
    // As a double, a progression beyond 2^53 loses its lowest bits.
    table.SetNumber("progression", static_cast<double>(progression));
    LuaPlus::LuaObject teams = table.CreateTable("score");
    for (const auto& team : scores) {
        LuaPlus::LuaObject entry = teams.CreateTable(team.first);
        team.second.ToLua(entry);
    }
}

} // namespace GameServerService
} // namespace MESSAGE
