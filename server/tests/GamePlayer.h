/*
 * Runs the login, lobby and match clients of one player over a single connection and records what
 * they hear as text lines that a test can wait for. Control comes from the test: it sends a
 * request, calls Pump repeatedly and looks for the expected line. Connect yields the stream that
 * all three clients share, and the login infos bring the partition that StartMatchClient hands on,
 * so login has to come before the match client. Events collects the match side, while replies to
 * login requests go into the player's own calls.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>

#include "racqel/src/common/MatchResult.h"
#include "racqel/src/common/StartLoading.h"
#include "library/dev/src/gameserver/testing/RecordingLobby.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/chat/Client.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/ActionHandler.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "server/tests/RoadSupport.h"
#include "library/dev/src/sys/Option.h"

namespace BriskServerTest {

// The chat lines a client hears from the others.
struct ChatLines : Chat::Handler
{
    void HandleMessage(const Chat::Message& message, bool isLocal) override
    {
        // Skipping local lines keeps a client's own message from passing as one heard from another
        // player.
        if (!isLocal)
            lines.push_back(message);
    }
    void HandleError(const Chat::Message&) override {}
    // Whether a line of that type and text came from that avatar.
    bool Heard(Chat::ChannelType type, std::uint32_t avatarId, const std::string& text) const
    {
        for (const Chat::Message& line : lines)
            if (line.type == type && line.avatarId == avatarId && line.message == text)
                return true;
        return false;
    }
    std::vector<Chat::Message> lines;
};

// What reaches the sport: one line a call, in order.
struct Events : NFW::Client::ActionHandler
{
    void HandleGameStart(std::uint32_t avatarId, std::uint64_t date) override
    {
        // The date is kept apart from the line because it varies from run to run; a test reads
        // start itself, where 0 means that no start has come yet.
        start = date;
        Add("start " + std::to_string(avatarId));
    }
    void HandlePlayerEntry(std::uint32_t avatarId) override { Add("entry " + std::to_string(avatarId)); }
    void HandlePlayerExit(std::uint32_t& avatarId, std::int32_t reason, bool, std::uint32_t) override
    {
        Add("exit " + std::to_string(avatarId) + " " + std::to_string(reason));
    }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t) override
    {
        // The text is built from pointer and size, so the body needs no terminator: type 4 with
        // the bytes abc gives "action 4:abc".
        Add("action " + std::to_string(type) + ":" + std::string(body.GetBytes(), body.GetSize()));
    }
    void HandleGameResult(const NET::Data& body, std::uint32_t) override
    {
        Racqel::MatchResult result(0);
        NET::Serializer::FromData(body, result);
        Add("result " + std::to_string(result.GetEndReason()));
    }
    void HandleGameFinished() override { Add("finished"); }
    void HandleStartLoadGame(const NET::Data& body) override
    {
        // Filled before the line is added, so whoever finds "start-load" can read startLoad. A
        // later message writes into the same object.
        NET::Serializer::FromData(body, startLoad);
        Add("start-load");
    }
    void HandleAfterMatchStats(const NFW::Common::AfterMatchGameStatistics&) override { Add("statistics"); }
    void HandleRankingAndAttribute(const NFW::Common::RankingAndAttributeMessage&) override { Add("ranking"); }
    void Add(const std::string& line) { lines.push_back(line); }
    bool Saw(const std::string& line) const { return Holds(lines, line); }
    // The end of a match as it reached the sport, without the other lines.
    std::vector<std::string> EndLines() const
    {
        // Order and repeats are kept, so comparing the list checks both. A result with an end
        // reason other than 3 is left out and shows up as a missing line.
        std::vector<std::string> end;
        for (const std::string& line : lines)
            if (line == "result 3" || line == "finished" || line == "statistics" || line == "ranking")
                end.push_back(line);
        return end;
    }
    std::vector<std::string> lines;
    Racqel::StartLoading startLoad;
    std::uint64_t start = 0;
};

// The match client on the session's own stream, under the match code.
class MatchClient : public NFW::Client::Client
{
public:
    // The stream is held by reference and read in InitializeConnection, so the player's variable
    // must outlive this client.
    MatchClient(NET::ClientNetworkInterface& net, std::uint32_t& stream) : net(net), stream(stream) {}
    ~MatchClient() override { UnregisterMessageHandlers(); }
    bool HasHeaderExtension() override { return true; }
    std::string GetHeaderExtension() override { return "MSc"; }
    void InitializeConnection() override { SetConnection(&net, stream); }

private:
    NET::ClientNetworkInterface& net;
    std::uint32_t& stream;
};

// One client program: login, lobby and match on one stream.
class GamePlayer : public LoginService::RequestHandler
{
public:
    GamePlayer(const std::string& keyPath, std::uint32_t avatar)
        : login(this, keyPath)
        , lobby(avatar)
    {
        net.SetCloseHandler(&connection);
    }
    ~GamePlayer() override
    {
        // The match client goes first, while the net it unregisters from and the Lua state it was
        // given still exist. The close handler is taken off before CloseAll, and the Lua state is
        // destroyed last.
        match.reset();
        net.SetCloseHandler(nullptr);
        net.CloseAll();
        LuaPlus::LuaState::Destroy(lua);
    }
    void Connect(std::uint16_t port)
    {
        // Returns before the connection stands; wait for connection.complete before using the
        // stream.
        stream = net.ConnectNonBlocking(ACE_INET_Addr(port, "127.0.0.1"), 0x20000, 0x20000, &connection, false);
    }
    void Pump()
    {
        // At most one millisecond of waiting per round. The reactor may change the value it is
        // given, so each call starts with a fresh one.
        ACE_Time_Value wait(0, 1000);
        reactor.handle_events(&wait);
        net.HandleQueuedMessages();
        net.Tick(NET::GetTime());
    }
    void RequestError(unsigned int c, unsigned int code) override
    {
        // Success comes this way too: a selected avatar is recorded as "reply", the request number
        // and code 0.
        calls.push_back("reply " + std::to_string(c) + " " + std::to_string(code));
    }
    void RequestTimeout(unsigned int) override {}
    void HandleLoginInfos(unsigned int c, const MESSAGE::LoginService::LoginInfos& infos) override
    {
        partition = infos.partition;
        calls.push_back("infos " + std::to_string(c));
    }
    bool Saw(const std::string& call) const { return Holds(calls, call); }
    bool LobbySaw(const std::string& start) const
    {
        // Compares beginnings, so "OnGameCreated(1" also finds "OnGameCreated(1,1,0". The whole
        // recording is searched, including lines from earlier steps.
        for (const std::string& c : lobby.calls)
            if (c.rfind(start, 0) == 0)
                return true;
        return false;
    }
    void StartMatchClient(std::uint32_t avatar)
    {
        match = std::make_unique<MatchClient>(net, stream);
        SYS_Option options;
        match->Initialize(nullptr, avatar, lua, options);
        match->SetEntryValue(partition);
        events = new Events;
        match->SetActionHandler(events);
    }

    // Must stay declared before net, which takes its address and is destroyed first. The true flag
    // makes the reactor delete the implementation allocated here.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NET::ClientNetworkInterface net{&reactor};
    Completion connection;
    std::uint32_t stream = 0;
    std::uint32_t partition = 0;
    LoginService::LoginClient login;
    GSTEST::RecordingLobby lobby;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    std::unique_ptr<MatchClient> match;
    // Null until StartMatchClient, which puts a new recorder here on each call.
    Events* events = nullptr;
    std::vector<std::string> calls;
};

} // namespace BriskServerTest
