/*
 * Folds a ghost's start-load record into a live one, asking the manager singleton for a ghost id
 * per avatar and leaving the sport's own fields to an overridable hook.
 */
#include "arbor/src/replay/ReplayableStartLoadBase.h"

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"

namespace GhostAndReplay {
namespace Client {

void ReplayableStartLoadBase::MergeStartLoadMessage(const ReplayableStartLoadBase& ghost, bool clearFirst)
{
    if (clearFirst && !avatars.empty())
        avatars.clear();
    // With no manager, no ghost avatar is added, yet the settings below are still taken from the
    // ghost.
    if (GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance()) {
        for (const auto& avatar : ghost.avatars) {
            const std::uint32_t ghostId = manager->RegisterGhostAvatar(avatar.first);
            // An entry already stored under this ghost id is kept, as insert does not overwrite.
            if (ghostId != 0)
                avatars.insert({ghostId, avatar.second});
        }
    }
    healthStatesUpperStep = ghost.healthStatesUpperStep;
    gameScoreOwner = ghost.gameScoreOwner;
    gameScore = ghost.gameScore;
    teamComposition = ghost.teamComposition;
    fixedTournamentTeam = ghost.fixedTournamentTeam;
    buffsMaxPercentageGain = ghost.buffsMaxPercentageGain;
    MergeSpecificData(ghost, clearFirst);
}

void ReplayableStartLoadBase::MergeSpecificData(const ReplayableStartLoadBase&, bool)
{
}

} // namespace Client
} // namespace GhostAndReplay
