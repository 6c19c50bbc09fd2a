/*
 * Exports race records to Lua, compares and remaps results, and writes a move into its avatar's
 * status.
 */
#include "sledra/src/common/IngameStatus.h"

#include <cstring>

#include "platform/luaplus/LuaObject.h"

namespace Sledra {
namespace Common {

void AvatarIngameStatus::ToLua(LuaPlus::LuaObject& table) const
{
    RacerStatus::ToLua(table);
    table.SetNumber("inputs", inputs);
    table.SetNumber("prevLocatorIndex", prevLocatorIndex);
}

GameResult::~GameResult() = default;

bool GameResult::operator==(const GameResult& other) const
{
    // The time is compared by its bytes, so a NaN equals itself.
    return avatarId == other.avatarId && std::memcmp(&endTime, &other.endTime, sizeof endTime) == 0
           && pilotId == other.pilotId;
}

void GameResult::RemapReplayedIds(const GhostAndReplay::Client::GhostIdMap& ghostIds)
{
    // The base maps the avatar's id and the pilot's is mapped apart, as the two can differ: with
    // +100, avatar 3 and pilot 7 become 103 and 107.
    ReplayableResultBase::RemapReplayedIds(ghostIds);
    pilotId = ghostIds(pilotId);
}

void GameResult::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber("avatarId", avatarId);
    table.SetNumber("pilotId", pilotId);
    table.SetNumber("endTime", endTime);
}

void IngameStatus::UpdatePhysic(std::uint32_t avatarId, std::uint64_t date, const MoveAction& move)
{
    AvatarIngameStatus* const avatar = GetAvatarStatus(avatarId);
    // A move for an avatar that is not in the race is dropped and adds no entry.
    if (!avatar)
        return;
    avatar->SetPhysic(date, move.pos, move.speed, move.dirUp, move.dirAt);
    avatar->inputs = move.inputs;
    avatar->prevLocatorIndex = move.prevLocatorIndex;
}

} // namespace Common
} // namespace Sledra
