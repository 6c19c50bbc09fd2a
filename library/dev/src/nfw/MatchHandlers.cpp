/*
 * Turns incoming match messages into calls on the client and its action handler. A handler is
 * registered for one message code; when a message with that code arrives, HandleMessage runs
 * Process inside a try block, and Process decodes the entry at the message's index and passes the
 * result on. Most results go to the ActionHandler the client holds at that moment and are dropped
 * when there is none, while starting status and abort go to the client itself. Start and
 * start-load change the client first and only then tell the action handler.
 */
#include "library/dev/src/nfw/MatchHandlers.h"

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/nfw/NFWLog.h"

namespace NFW {
namespace Client {

// The code is fixed by each derived constructor, so adding a message means a new class with its
// own code rather than a branch in Process.
MatchMessageHandler::MatchMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, Client* client)
    : NET::MessageHandler(owner, code, false)
    , client(client)
{
}

void MatchMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // The try block covers dispatch as well as decoding, so a std::exception thrown by the client
    // or the action handler also ends here. Nothing is rolled back: what Process changed before
    // the throw stays changed.
    try {
        Process(streamId, message);
    } catch (const std::exception& exception) {
        // MayLogFailure decides only about the log line; the message is dropped either way.
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "MatchHandlers", "Exception [%s]", exception.what());
    }
}

// Gives a pointer into the message, not a copy, so it must not be kept after the message is
// released.
const NET::Data* MatchMessageHandler::RawBody(const NET::RefCountedMessage& message)
{
    const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
    return entry ? &entry->second : nullptr;
}

StartMessageHandler::StartMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kStartMessage, client)
{
}

void StartMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    Common::StartBody start;
    // A packet can carry several entries; GetIndex picks the one this message stands for.
    Common::ReadStart(message, message.GetIndex(), start);
    ProcessStart(start);
}

// Virtual and separate from Process, so a subclass can change what a start does without repeating
// the decoding.
void StartMessageHandler::ProcessStart(const Common::StartBody& start)
{
    // Reset comes first so that HandleGameStart works on a cleared client; swapped, it would wipe
    // what the handler had just set up. It runs even when there is no action handler.
    client->Reset();
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleGameStart(start.avatarId, start.dateToStart);
}

EntryMessageHandler::EntryMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kEntryMessage, client)
{
}

// Only avatarId is passed on. The other fields are still decoded, so a body that breaks off inside
// them raises and the entry is not reported.
void EntryMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    Common::EntryBody entry;
    Common::ReadEntry(message, message.GetIndex(), entry);
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandlePlayerEntry(entry.avatarId);
}

StartingStatusMessageHandler::StartingStatusMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kStartingStatusMessage, client)
{
}

// Goes to the client directly, so it takes effect without an action handler.
void StartingStatusMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    Common::StartingStatus status;
    Common::ReadStartingStatus(message, message.GetIndex(), status);
    client->HandleStartingStatus(status);
}

AbortMessageHandler::AbortMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kAbortMessage, client)
{
}

void AbortMessageHandler::Process(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Common::AbortBody abort;
    Common::ReadAbort(message, message.GetIndex(), abort);
    // Logged before the exit is handled, so the line is there even if OnPlayerExit throws.
    SYS_LOG_INFO(GetLogger(), "MatchHandlers", "Abort from avatar %u with reason %d and must reinit match is %d",
                 abort.avatarId, static_cast<int>(abort.exitReason), abort.mustReinitGame ? 1 : 0);
    // These three reasons also log the current clock times, taken before OnPlayerExit changes
    // anything.
    if (abort.exitReason == 5 || abort.exitReason == 6 || abort.exitReason == 10)
        NET::LogAllCurrentTimes();
    client->OnPlayerExit(abort.avatarId, abort.exitReason, abort.mustReinitGame, streamId);
}

ActionMessageHandler::ActionMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kActionMessage, client)
{
}

// ReadAction splits off the type byte and leaves the rest undecoded, as its layout depends on the
// sport. A body of 7, 1, 2 arrives as type 7 with a two-byte payload.
void ActionMessageHandler::Process(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Common::ActionBody action;
    if (!Common::ReadAction(message, message.GetIndex(), action))
        return;
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandlePlayerAction(action.type, action.payload, streamId);
}

ResultMessageHandler::ResultMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kResultMessage, client)
{
}

// The body is forwarded whole, version word included if it has one, and the action handler decodes
// it. It has not been through AlignedBody, so it may start at any address.
void ResultMessageHandler::Process(unsigned int streamId, const NET::RefCountedMessage& message)
{
    const NET::Data* const body = RawBody(message);
    if (!body)
        return;
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleGameResult(*body, streamId);
}

GameFinishedMessageHandler::GameFinishedMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kGameFinishedMessage, client)
{
}

// The body is ignored; the arrival of the code is the whole signal.
void GameFinishedMessageHandler::Process(unsigned int, const NET::RefCountedMessage&)
{
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleGameFinished();
}

GameOptionsMessageHandler::GameOptionsMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kStartLoadMessage, client)
{
}

// Bound to kStartLoadMessage, despite the class name. The body goes on undecoded because the
// start-load record has a part that belongs to the sport.
void GameOptionsMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    const NET::Data* const body = RawBody(message);
    if (!body)
        return;
    // The client learns of the load before the action handler does, and also when there is no
    // handler. A message without a body reaches neither.
    client->OnStartLoad();
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleStartLoadGame(*body);
}

TrickMessageHandler::TrickMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kTrickMessage, client)
{
}

void TrickMessageHandler::Process(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Common::Trick trick;
    Common::ReadTrick(message, message.GetIndex(), trick);
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleTrick(trick, streamId);
}

IngameStatusMessageHandler::IngameStatusMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kIngameStatusMessage, client)
{
}

void IngameStatusMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    const NET::Data* const body = RawBody(message);
    if (!body)
        return;
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleIngameStatus(*body);
}

GameStatisticsMessageHandler::GameStatisticsMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kGameStatisticsMessage, client)
{
}

// Decodes the statistics of all avatars in one record, not the single-avatar record that
// WriteGameStatistics produces.
void GameStatisticsMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    Common::AfterMatchGameStatistics statistics;
    Common::ReadGameStatistics(message, message.GetIndex(), statistics);
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleAfterMatchStats(statistics);
}

RankingAndAttributeMessageHandler::RankingAndAttributeMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kRankingAndAttributeMessage, client)
{
}

void RankingAndAttributeMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    Common::RankingAndAttributeMessage ranking;
    Common::ReadRankingAndAttribute(message, message.GetIndex(), ranking);
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleRankingAndAttribute(ranking);
}

TournamentResultMessageHandler::TournamentResultMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kTournamentResultMessage, client)
{
}

// Like game finished, this carries no data that is read here.
void TournamentResultMessageHandler::Process(unsigned int, const NET::RefCountedMessage&)
{
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleTournamentResult();
}

HighScoreInsertedMessageHandler::HighScoreInsertedMessageHandler(NET::NetworkInterface* owner, Client* client)
    : MatchMessageHandler(owner, kHighScoreInsertedMessage, client)
{
}

void HighScoreInsertedMessageHandler::Process(unsigned int, const NET::RefCountedMessage& message)
{
    JavaNET::HighScoreService::ScoreInfo score;
    Common::ReadHighScoreInserted(message, message.GetIndex(), score);
    if (ActionHandler* const handler = client->GetActionHandler())
        handler->HandleHighScoreInserted(score);
}

} // namespace Client
} // namespace NFW
