#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "library/dev/src/gameserver/GameServerClient.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Serializer.h"

namespace GameServer {

// The frame every lobby and monitoring reply follows: the body of the entry
// the handler was called for, opened little-endian, the version first (kept
// on the stream for the nested records), then Decode. Any std::exception,
// from decoding or from the listener, drops the message without a line.
class ReplyFrame : public NET::MessageHandler
{
public:
    ReplyFrame(NET::NetworkInterface* owner, std::uint8_t code, std::uint8_t queueFlag);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    // What must happen even when the version is missing.
    virtual void BeforeDecoding() {}
    // `correlator`: the session header's, 0 when it carries none.
    virtual void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) = 0;

    // An empty reply has no version word either.
    bool versioned = true;
};

// A reply whose listener is the lobby client.
class LobbyReplyHandler : public ReplyFrame
{
public:
    LobbyReplyHandler(NET::NetworkInterface* owner, std::uint8_t code, std::uint8_t queueFlag,
                      GameServerClient* client);

protected:
    GameServerClient* const client;
};

#define GAMESERVER_REPLY_HANDLER(Name)                                                              \
    class Name : public LobbyReplyHandler                                                           \
    {                                                                                               \
    public:                                                                                         \
        using LobbyReplyHandler::LobbyReplyHandler;                                                 \
                                                                                                    \
    protected:                                                                                      \
        void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;              \
    };

// 145, 146, 147, 148, 150, 159, 160: creating, joining, listing and entering games.
GAMESERVER_REPLY_HANDLER(CreateGameResultHandler)
GAMESERVER_REPLY_HANDLER(GameReadyHandler)
GAMESERVER_REPLY_HANDLER(JoinResultHandler)
GAMESERVER_REPLY_HANDLER(GameListHandler)
GAMESERVER_REPLY_HANDLER(UpdateWaitingRoomHandler)
GAMESERVER_REPLY_HANDLER(MoveToGameHandler)
// 149, 151, 152, 153, 154, 157, 161, 139, 166: the game list, start, users,
// kicks, connection, avatar, instant match and team.
GAMESERVER_REPLY_HANDLER(UpdateGameListHandler)
GAMESERVER_REPLY_HANDLER(StartGameResultHandler)
GAMESERVER_REPLY_HANDLER(NumberOfUsersHandler)
GAMESERVER_REPLY_HANDLER(ConnectedHandler)
GAMESERVER_REPLY_HANDLER(AvatarInfoHandler)
GAMESERVER_REPLY_HANDLER(MatchingTicketHandler)
GAMESERVER_REPLY_HANDLER(MatchingResultHandler)
GAMESERVER_REPLY_HANDLER(TeamIdHandler)

// 163, 164, 228, 187, 105: tournaments, searches and changed options.
GAMESERVER_REPLY_HANDLER(TournamentEndedHandler)
GAMESERVER_REPLY_HANDLER(UpdateTournamentStatusHandler)
GAMESERVER_REPLY_HANDLER(SearchReplyMessageHandler)
GAMESERVER_REPLY_HANDLER(SearchInfoUpdatedHandler)

#undef GAMESERVER_REPLY_HANDLER

// 153, 160: the game left before the body is known, decoded or not (the
// version included).
class KickedHandler : public LobbyReplyHandler
{
public:
    using LobbyReplyHandler::LobbyReplyHandler;

protected:
    void BeforeDecoding() override { client->SetCurrentGameId(0); }
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;
};

class MoveToTournamentHandler : public LobbyReplyHandler
{
public:
    using LobbyReplyHandler::LobbyReplyHandler;

protected:
    void BeforeDecoding() override { client->SetCurrentGameId(0); }
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;
};

// 158: the game left before the result is known, decoded or not.
class JoinTournamentResultHandler : public LobbyReplyHandler
{
public:
    using LobbyReplyHandler::LobbyReplyHandler;

protected:
    void BeforeDecoding() override { client->SetCurrentGameId(0); }
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;
};

// 229: no body, not even a version.
class NoResultMessageHandler : public LobbyReplyHandler
{
public:
    NoResultMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, std::uint8_t queueFlag,
                           GameServerClient* client)
        : LobbyReplyHandler(owner, code, queueFlag, client)
    {
        versioned = false;
    }

protected:
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;
};

class GameOptionsUpdatedHandler : public LobbyReplyHandler
{
public:
    using LobbyReplyHandler::LobbyReplyHandler;
    std::string GetDescription() const override { return "[GS] GameOptions Updated"; }

protected:
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;
};

// 165: a generic reply; ends the correlator's wait before OnReply.
class ReplyHandler : public LobbyReplyHandler
{
public:
    using LobbyReplyHandler::LobbyReplyHandler;
    std::string GetDescription() const override { return "[GS] Server Reply"; }

protected:
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override;
};

template <class T>
class GameServerClient::MessageHandler : public LobbyReplyHandler
{
public:
    using Operation = void (GameServerClient::*)(const T&);
    MessageHandler(NET::NetworkInterface* owner, std::uint8_t code, GameServerClient* client, Operation operation)
        : LobbyReplyHandler(owner, code, 0, client)
        , operation(operation)
    {
        versioned = !std::is_same<T, NET::Empty>::value;
    }

protected:
    void Decode(std::uint32_t, NET::Serializer::IArchive& ar) override
    {
        T value{};
        ar & value;
        (client->*operation)(value);
    }

private:
    const Operation operation;
};

template <class T>
class GameServerClient::MessageHandler2 : public LobbyReplyHandler
{
public:
    using Operation = void (GameServerClient::*)(std::uint32_t, const T&);
    MessageHandler2(NET::NetworkInterface* owner, std::uint8_t code, GameServerClient* client, Operation operation)
        : LobbyReplyHandler(owner, code, 0, client)
        , operation(operation)
    {
        versioned = !std::is_same<T, NET::Empty>::value;
    }

protected:
    void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) override
    {
        T value{};
        ar & value;
        if (correlator)
            client->CancelRequestTimer(correlator);
        (client->*operation)(correlator, value);
    }

private:
    const Operation operation;
};

} // namespace GameServer
