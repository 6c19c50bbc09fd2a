#pragma once

#include <cstdint>

#include "arbor/src/client/TimeTrialActionHandler.h"
#include "arbor/src/client/TimeTrialClient.h"

namespace GhostAndReplay {
namespace Client {

// The time-trial client whose handlers record and replay.
class ReplayableTimeTrialClient : public Arbor::Client::TimeTrialClient
{
public:
    using Arbor::Client::TimeTrialClient::TimeTrialClient;
    void RegisterMessageHandlers() override;
};

// Injected trial messages (stream 0) name the ghost's avatars by their ghost
// ids and are dated by the replay's time offset; network ones pass
// unchanged. An injected avatar the manager does not know yet gets its ghost
// id then; one it cannot give an id to is not passed on.
class ReplayableTimeTrialActionHandler : public Arbor::Client::TimeTrialActionHandler
{
public:
    using Arbor::Client::TimeTrialActionHandler::TimeTrialActionHandler;
    void OnTrialStart(std::uint32_t avatarId, std::uint64_t startDateInMs, std::uint32_t streamId) override;
    void OnTrialOver(std::uint32_t avatarId, std::uint32_t streamId) override;
};

} // namespace Client
} // namespace GhostAndReplay
