/*
 * Rewrites the avatar ids and dates of replayed messages before the inherited handling sees them.
 * Both come from SetReplayTranslation when a map is set, else from the manager; with neither, ids
 * and dates stay as they are.
 */
#include "arbor/src/replay/ReplayableActionHandler.h"

#include <utility>

#include "library/dev/src/nfw/MatchMessages.h"

namespace GhostAndReplay {
namespace Client {

void ReplayableActionHandler::SetReplayTranslation(GhostIdMap ids, std::int64_t offsetMs)
{
    replayIds = std::move(ids);
    replayOffset = offsetMs;
}

std::uint32_t ReplayableActionHandler::TranslateId(std::uint32_t avatarId) const
{
    if (replayIds)
        return replayIds(avatarId);
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    return manager ? GhostAvatarIdOf(*manager, avatarId) : avatarId;
}

std::int64_t ReplayableActionHandler::ReplayOffset() const
{
    // The map decides the source, not the offset: an offset set with an empty map is ignored, and
    // a map set with offset 0 means no shift.
    if (replayIds)
        return replayOffset;
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    return manager ? manager->GetTimeOffset() : 0;
}

void ReplayableActionHandler::Translate(ReplayableActionBase& action) const
{
    action.RemapReplayed([this](std::uint32_t id) { return TranslateId(id); }, ReplayOffset());
}

void ReplayableActionHandler::HandleTrick(const NFW::Common::Trick& trick, std::uint32_t streamId)
{
    NFW::Common::Trick translated = trick;
    if (streamId == 0) {
        translated.avatarId = TranslateId(trick.avatarId);
        // The cast lets a negative offset wrap to a subtraction: 5000 with an offset of -2000
        // gives 3000.
        translated.date = trick.date + static_cast<std::uint64_t>(ReplayOffset());
    }
    Arbor::Client::ActionHandler::HandleTrick(translated, streamId);
}

void ReplayableActionHandler::HandleRankingAndAttribute(const NFW::Common::RankingAndAttributeMessage& ranking)
{
    if (GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance(); manager && manager->IsRecording())
        manager->StopRecording();
    Arbor::Client::ActionHandler::HandleRankingAndAttribute(ranking);
}

} // namespace Client
} // namespace GhostAndReplay
