/*
 * Lays out job positions as Lua arrays from index 0, for a single group of players or grouped by
 * manager.
 */
#include "src/StartLoadPositions.h"

#include "luaplus/LuaObject.h"

namespace Zandor {

void PositionsToLua(const JobPositions& positions, LuaPlus::LuaObject list)
{
    int index = 0;
    for (const auto& [avatarId, jobPosition] : positions) {
        LuaPlus::LuaObject entry = list.CreateTable(index++);
        entry.SetNumber("_jobPosition", jobPosition);
        entry.SetNumber("_avatarId", static_cast<double>(avatarId));
    }
}

void ManagerPositionsToLua(const ManagerPositions& managers, LuaPlus::LuaObject list)
{
    int index = 0;
    for (const auto& [managerId, positions] : managers) {
        LuaPlus::LuaObject entry = list.CreateTable(index++);
        entry.SetNumber("_manager", static_cast<double>(managerId));
        // Each manager's players sit in a nested list whose indices start again at 0, so an index
        // is only meaningful within its own manager.
        PositionsToLua(positions, entry.CreateTable("_aiPositions"));
    }
}

} // namespace Zandor
