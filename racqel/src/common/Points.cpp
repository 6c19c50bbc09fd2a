/*
 * Resets the counters of a match and copies them into nested Lua tables, one for each pair of
 * counters.
 */
#include "racqel/src/common/Points.h"

#include "platform/luaplus/LuaObject.h"

namespace Racqel {
namespace Score {

Points::Points()
{
    Reset();
}

Points::~Points() = default;

void Points::Reset()
{
    game = ScoreAtom();
    wonSets = ScoreAtom();
    // The last set is the one that takes new games, so a reset score needs one to begin with.
    sets.assign(1, ScoreAtom());
}

void Points::ToLua(LuaPlus::LuaObject& table) const
{
    LuaPlus::LuaObject gameTable = table.CreateTable("game");
    game.ToLua(gameTable);
    LuaPlus::LuaObject setsTable = table.CreateTable("sets", static_cast<int>(sets.size()));
    // Lua sequences start at 1.
    int index = 1;
    for (const ScoreAtom& set : sets) {
        LuaPlus::LuaObject setTable = setsTable.CreateTable(index++);
        set.ToLua(setTable);
    }
    LuaPlus::LuaObject wonSetsTable = table.CreateTable("wonSets");
    wonSets.ToLua(wonSetsTable);
}

} // namespace Score
} // namespace Racqel
