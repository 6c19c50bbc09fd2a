/*
 * Puts the ghost manager ahead of the plain match handlers: a handler here first gives the manager
 * what it needs, then passes the message unchanged to its base class. Most do so through
 * RecordReceived, which stores network messages as timed commands. The Start handler hands over
 * the start date instead, and the game options handler stores the start-load through a call of its
 * own. With no manager they behave as the plain handlers do.
 */
#include "arbor/src/replay/ReplayableHandlers.h"

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/nfw/Client.h"

namespace GhostAndReplay {
namespace Client {

namespace {

// Looked up at each use and not cached, so a handler holds no pointer to a manager that has since
// been released.
GhostAndReplayManager* Manager()
{
    return GhostAndReplayManager::PeekInstance();
}

} // namespace

void RecordReceived(const NFW::Client::Client& client, unsigned int streamId, const NET::RefCountedMessage& message)
{
    GhostAndReplayManager* const manager = Manager();
    // Without the stream test, a ghost replayed during a recording would be copied into the new
    // ghost.
    if (streamId == 0 || !manager || !manager->IsRecording())
        return;
    // Stamped with the same client clock as SendMessage uses, so sent and received commands share
    // one timeline. A message without an entry is left out.
    if (const NET::ApplicationLayer::Entry* const entry = message.GetEntry())
        manager->RecordCommand(client.GetTime(), entry->first, entry->second);
}

ReplayableStartMessageHandler::ReplayableStartMessageHandler(NET::NetworkInterface* owner, NFW::Client::Client* client)
    : StartMessageHandler(owner, client)
{
}

void ReplayableStartMessageHandler::ProcessStart(const NFW::Common::StartBody& start)
{
    if (GhostAndReplayManager* const manager = Manager()) {
        // The two tests are independent: if the manager records and replays at once, one Start
        // both dates the new recording and lines up the old ghost. ProcessStart gets no stream id,
        // so injected Starts count like those from the server.
        if (manager->IsRecording())
            manager->SetStartInfos(start.avatarId, start.dateToStart);
        if (manager->IsReplaying())
            manager->SynchronizeStartInfos(start.dateToStart);
    }
    StartMessageHandler::ProcessStart(start);
}

ReplayableGameOptionsMessageHandler::ReplayableGameOptionsMessageHandler(NET::NetworkInterface* owner,
                                                                         NFW::Client::Client* client)
    : GameOptionsMessageHandler(owner, client)
{
}

void ReplayableGameOptionsMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    GhostAndReplayManager* const manager = Manager();
    // A start-load injected by ReplayStartLoadMessage is therefore kept as well when a recording
    // runs during a replay.
    if (manager && manager->IsRecording()) {
        if (const NET::ApplicationLayer::Entry* const entry = message.GetEntry())
            manager->SetStartLoadMessage(entry->first, entry->second);
    }
    GameOptionsMessageHandler::HandleMessage(streamId, message);
}

// Recording comes before the plain handling, so a reply sent from there is stored after the
// message that caused it. The inherited client is dereferenced untested, so these handlers must be
// built with a non-null one.
#define GHOST_RECORDING_HANDLER_BODY(Name, Base)                                                 \
    Name::Name(NET::NetworkInterface* owner, NFW::Client::Client* client) : Base(owner, client) \
    {                                                                                            \
    }                                                                                            \
    void Name::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)      \
    {                                                                                            \
        RecordReceived(*client, streamId, message);                                              \
        Base::HandleMessage(streamId, message);                                                  \
    }

GHOST_RECORDING_HANDLER_BODY(ReplayableAbortMessageHandler, NFW::Client::AbortMessageHandler)
GHOST_RECORDING_HANDLER_BODY(ReplayableActionMessageHandler, NFW::Client::ActionMessageHandler)
GHOST_RECORDING_HANDLER_BODY(ReplayableResultMessageHandler, NFW::Client::ResultMessageHandler)
GHOST_RECORDING_HANDLER_BODY(ReplayableGameFinishedMessageHandler, NFW::Client::GameFinishedMessageHandler)
GHOST_RECORDING_HANDLER_BODY(ReplayableTrickMessageHandler, NFW::Client::TrickMessageHandler)

#undef GHOST_RECORDING_HANDLER_BODY

ReplayableStartTrialMessageHandler::ReplayableStartTrialMessageHandler(NET::NetworkInterface* owner,
                                                                       Arbor::Client::TimeTrialClient* timeTrial)
    : StartTrialMessageHandler(owner, timeTrial)
{
}

void ReplayableStartTrialMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // With no client there is no clock to stamp a record with, so the message goes unrecorded but
    // still reaches the plain handler.
    if (client)
        RecordReceived(*client, streamId, message);
    StartTrialMessageHandler::HandleMessage(streamId, message);
}

ReplayableTrialOverMessageHandler::ReplayableTrialOverMessageHandler(NET::NetworkInterface* owner,
                                                                     Arbor::Client::TimeTrialClient* timeTrial)
    : TrialOverMessageHandler(owner, timeTrial)
{
}

void ReplayableTrialOverMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // The same null rule as for the start of a trial.
    if (client)
        RecordReceived(*client, streamId, message);
    TrialOverMessageHandler::HandleMessage(streamId, message);
}

} // namespace Client
} // namespace GhostAndReplay
