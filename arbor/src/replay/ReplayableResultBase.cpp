/*
 * Replaces a replayed result's avatar id with whatever id the caller's map returns.
 */
#include "arbor/src/replay/ReplayableResultBase.h"

namespace GhostAndReplay {
namespace Client {

ReplayableResultBase::~ReplayableResultBase() = default;

void ReplayableResultBase::RemapReplayedIds(const GhostIdMap& ghostIds)
{
    avatarId = ghostIds(avatarId);
}

} // namespace Client
} // namespace GhostAndReplay
