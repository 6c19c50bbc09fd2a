/*
 * Turns a recorded action into a replayed one by swapping its avatar id for a ghost id and
 * shifting its date, with the manager as the default source of both.
 */
#include "arbor/src/replay/ReplayableActionBase.h"

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"

namespace GhostAndReplay {
namespace Client {

std::uint32_t GhostAvatarIdOf(GhostAndReplayManager& manager, std::uint32_t avatarId)
{
    // Looked up first, so an avatar that already has a ghost id is not registered again.
    std::uint32_t ghostId = 0;
    if (manager.FindGhostAvatar(avatarId, ghostId))
        return ghostId;
    return manager.RegisterGhostAvatar(avatarId);
}

GhostIdMap GhostIdsOf(GhostAndReplayManager& manager)
{
    return [&manager](std::uint32_t avatarId) { return GhostAvatarIdOf(manager, avatarId); };
}

ReplayableActionBase::~ReplayableActionBase() = default;

std::uint32_t ReplayableActionBase::GetAvatarId() const
{
    return avatarId;
}

void ReplayableActionBase::RemapReplayed(GhostAndReplayManager& manager)
{
    RemapReplayed(GhostIdsOf(manager), manager.GetTimeOffset());
}

void ReplayableActionBase::RemapReplayed(const GhostIdMap& ghostIds, std::int64_t timeOffset)
{
    // Not idempotent: a second call would map the ghost id again and add the offset twice.
    avatarId = ghostIds(avatarId);
    // Unsigned addition: a negative offset wraps back as it should.
    date += static_cast<std::uint64_t>(timeOffset);
}

} // namespace Client
} // namespace GhostAndReplay
