#pragma once

#include <cstdint>

#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/nfw/MatchMessages.h"

namespace NFW {
namespace Client {

class Client;

// Base of the match client's handlers: queued, bound to the client that
// registered them. Decoding and dispatch errors are logged
// "Exception [...]" and the message dropped, so one bad body never stops
// the rest of the batch.
class MatchMessageHandler : public NET::MessageHandler
{
public:
    MatchMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    // Decodes the entry at the message's index and dispatches it.
    virtual void Process(unsigned int streamId, const NET::RefCountedMessage& message) = 0;
    // The entry's body; null when the index lies beyond the packet.
    static const NET::Data* RawBody(const NET::RefCountedMessage& message);

    Client* client;
};

class StartMessageHandler : public MatchMessageHandler
{
public:
    StartMessageHandler(NET::NetworkInterface* owner, Client* client);
    // The client's Reset, then HandleGameStart.
    virtual void ProcessStart(const Common::StartBody& start);

protected:
    void Process(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

#define NFW_MATCH_HANDLER(Name)                                                     \
    class Name : public MatchMessageHandler                                         \
    {                                                                               \
    public:                                                                         \
        Name(NET::NetworkInterface* owner, Client* client);                         \
                                                                                    \
    protected:                                                                      \
        void Process(unsigned int streamId, const NET::RefCountedMessage& message) override; \
    };

NFW_MATCH_HANDLER(EntryMessageHandler)
NFW_MATCH_HANDLER(StartingStatusMessageHandler)
NFW_MATCH_HANDLER(AbortMessageHandler)
NFW_MATCH_HANDLER(ActionMessageHandler)
NFW_MATCH_HANDLER(ResultMessageHandler)
NFW_MATCH_HANDLER(GameFinishedMessageHandler)
NFW_MATCH_HANDLER(GameOptionsMessageHandler)
NFW_MATCH_HANDLER(TrickMessageHandler)
NFW_MATCH_HANDLER(IngameStatusMessageHandler)
NFW_MATCH_HANDLER(GameStatisticsMessageHandler)
NFW_MATCH_HANDLER(RankingAndAttributeMessageHandler)
NFW_MATCH_HANDLER(TournamentResultMessageHandler)
NFW_MATCH_HANDLER(HighScoreInsertedMessageHandler)

#undef NFW_MATCH_HANDLER

} // namespace Client
} // namespace NFW
