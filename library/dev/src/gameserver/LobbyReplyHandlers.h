#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>

#include "gameserver/GameServerClient.h"
#include "net/Message.h"
#include "net/MessageHandler.h"
#include "net/Serializer.h"

namespace GameServer {

// The frame every lobby reply follows: the body of the entry the handler was
// called for, opened little-endian, the version first (kept on the stream
// for the nested records), then Decode. Any std::exception, from decoding or
// from the listener, drops the message without a line.
class LobbyReplyHandler : public NET::MessageHandler
{
public:
    LobbyReplyHandler(NET::NetworkInterface* owner, std::uint8_t code, std::uint8_t queueFlag,
                      GameServerClient* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    // `correlator`: the session header's, 0 when it carries none.
    virtual void Decode(std::uint32_t correlator, NET::Serializer::IArchive& ar) = 0;

    GameServerClient* const client;
    // An empty reply has no version word either.
    bool versioned = true;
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
GAMESERVER_REPLY_HANDLER(MoveToTournamentHandler)
// 149, 151, 152, 153, 154, 157, 161, 139, 166: the game list, start, users,
// kicks, connection, avatar, instant match and team.
GAMESERVER_REPLY_HANDLER(UpdateGameListHandler)
GAMESERVER_REPLY_HANDLER(StartGameResultHandler)
GAMESERVER_REPLY_HANDLER(NumberOfUsersHandler)
GAMESERVER_REPLY_HANDLER(KickedHandler)
GAMESERVER_REPLY_HANDLER(ConnectedHandler)
GAMESERVER_REPLY_HANDLER(AvatarInfoHandler)
GAMESERVER_REPLY_HANDLER(MatchingTicketHandler)
GAMESERVER_REPLY_HANDLER(MatchingResultHandler)
GAMESERVER_REPLY_HANDLER(TeamIdHandler)

#undef GAMESERVER_REPLY_HANDLER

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
