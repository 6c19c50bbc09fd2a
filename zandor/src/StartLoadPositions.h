#pragma once

#include <cstdint>
#include <map>

namespace LuaPlus { class LuaObject; }

namespace Zandor {

using JobPositions = std::map<std::uint32_t, std::int32_t>;
using ManagerPositions = std::map<std::uint32_t, JobPositions>;

// The position lists of the sports' start-load records: arrays from index 0
// in ascending id, {_jobPosition, _avatarId} for a player and
// {_manager, _aiPositions} for a team manager.
void PositionsToLua(const JobPositions& positions, LuaPlus::LuaObject list);
void ManagerPositionsToLua(const ManagerPositions& managers, LuaPlus::LuaObject list);

} // namespace Zandor
