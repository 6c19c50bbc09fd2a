/*
 * Rewrites replayed time-trial messages before the base handler sees them. The client registers a
 * message handler for the start and one for the end of a trial, and the action handler's overrides
 * pick translation or plain forwarding by stream id.
 */
#include "arbor/src/replay/ReplayableTimeTrial.h"

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "arbor/src/replay/ReplayableActionBase.h"
#include "arbor/src/replay/ReplayableHandlers.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace GhostAndReplay {
namespace Client {

void ReplayableTimeTrialClient::RegisterMessageHandlers()
{
    NET::NetworkInterface* const networkInterface = InterfaceForHandlers();
    if (!networkInterface)
        return;
    networkInterface->AddMessageHandler(new ReplayableStartTrialMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new ReplayableTrialOverMessageHandler(networkInterface, this));
}

void ReplayableTimeTrialActionHandler::OnTrialStart(std::uint32_t avatarId, std::uint64_t startDateInMs,
                                                    std::uint32_t streamId)
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    // Without a manager there is neither an id map nor an offset, so even a stream 0 message is
    // forwarded as it came.
    if (streamId != 0 || !manager) {
        TimeTrialActionHandler::OnTrialStart(avatarId, startDateInMs, streamId);
        return;
    }
    const std::uint32_t ghostId = GhostAvatarIdOf(*manager, avatarId);
    if (ghostId == 0)
        return;
    // A negative offset wraps in the cast and the unsigned sum wraps back: 5000 with -1000 gives
    // 4000.
    const std::uint64_t shifted = startDateInMs + static_cast<std::uint64_t>(manager->GetTimeOffset());
    TimeTrialActionHandler::OnTrialStart(ghostId, shifted, 0);
}

void ReplayableTimeTrialActionHandler::OnTrialOver(std::uint32_t avatarId, std::uint32_t streamId)
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
    if (streamId == 0 && manager) {
        avatarId = GhostAvatarIdOf(*manager, avatarId);
        if (avatarId == 0)
            return;
    }
    TimeTrialActionHandler::OnTrialOver(avatarId, streamId);
}

} // namespace Client
} // namespace GhostAndReplay
