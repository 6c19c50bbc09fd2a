#pragma once

#include <cstdint>

#include "arbor/src/client/TrialMessageHandlers.h"
#include "library/dev/src/nfw/MatchHandlers.h"

namespace NFW {
namespace Client {
class Client;
}
} // namespace NFW

namespace GhostAndReplay {
namespace Client {

// The record rule of the replayable handlers: a message from the network
// (stream id not 0) is recorded with the client's synchronised time while
// the manager records; injected ones (stream 0) never are.
void RecordReceived(const NFW::Client::Client& client, unsigned int streamId, const NET::RefCountedMessage& message);

// 83: the start date goes to the manager (recorded, or the replay's time
// offset), then the plain Start.
class ReplayableStartMessageHandler : public NFW::Client::StartMessageHandler
{
public:
    ReplayableStartMessageHandler(NET::NetworkInterface* owner, NFW::Client::Client* client);
    void ProcessStart(const NFW::Common::StartBody& start) override;
};

// 230: the start-load data is kept in the recording ghost, whatever the
// stream.
class ReplayableGameOptionsMessageHandler : public NFW::Client::GameOptionsMessageHandler
{
public:
    ReplayableGameOptionsMessageHandler(NET::NetworkInterface* owner, NFW::Client::Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// The record rule, then the plain handler.
#define GHOST_RECORDING_HANDLER(Name, Base)                                                   \
    class Name : public Base                                                                  \
    {                                                                                         \
    public:                                                                                   \
        Name(NET::NetworkInterface* owner, NFW::Client::Client* client);                      \
        void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override; \
    };

GHOST_RECORDING_HANDLER(ReplayableAbortMessageHandler, NFW::Client::AbortMessageHandler)
GHOST_RECORDING_HANDLER(ReplayableActionMessageHandler, NFW::Client::ActionMessageHandler)
GHOST_RECORDING_HANDLER(ReplayableResultMessageHandler, NFW::Client::ResultMessageHandler)
GHOST_RECORDING_HANDLER(ReplayableGameFinishedMessageHandler, NFW::Client::GameFinishedMessageHandler)
GHOST_RECORDING_HANDLER(ReplayableTrickMessageHandler, NFW::Client::TrickMessageHandler)

#undef GHOST_RECORDING_HANDLER

// 24 and 25: the record rule with the time-trial client's sport client,
// then the plain handler.
class ReplayableStartTrialMessageHandler : public Arbor::Client::StartTrialMessageHandler
{
public:
    ReplayableStartTrialMessageHandler(NET::NetworkInterface* owner, Arbor::Client::TimeTrialClient* timeTrial);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

class ReplayableTrialOverMessageHandler : public Arbor::Client::TrialOverMessageHandler
{
public:
    ReplayableTrialOverMessageHandler(NET::NetworkInterface* owner, Arbor::Client::TimeTrialClient* timeTrial);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace GhostAndReplay
