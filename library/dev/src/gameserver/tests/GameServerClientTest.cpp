/*
 * Drives a lobby client through its requests, waits and replies, and checks the packets it sends,
 * the correlators it returns and the listener calls it makes. The fixture supplies a bound lobby:
 * requests land among its recorded packets, answers are fed in with Receive, and waits run out
 * when Advance moves the manual clock. Correlators count up from 1 in a new lobby, so the literal
 * numbers depend on which requests came earlier in the same test. Requests such as CreateGame are
 * refused until a Connect or an Enter has been answered or SetConnected has been called.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gameserver/tests/LobbyTestSupport.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Retransmitter.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace MESSAGE::GameServerService;
using GameServer::ReadRequestBody;
using GSTEST::BoundLobby;
using GSTEST::DataOf;
using GSTEST::Reply;
using GSTEST::SentWith;
using NETTEST::SentPacket;

class LobbyClientTest : public ::testing::Test
{
protected:
    // Needs at least one sent packet, since back() on an empty vector is undefined. The reference
    // points into `sent` and is overwritten by the next Last or LastBody, so copy what must
    // survive another request.
    const SentPacket& Last() const
    {
        sent = lobby.Sent();
        return sent.back();
    }
    // Reads the first entry of the last packet. A packet without entries makes at() throw, which
    // fails the test instead of reading past the end.
    NET::Data LastBody() const { return DataOf(Last().messages.at(0).second); }
    void Advance(std::uint64_t milliseconds)
    {
        // Moving the clock and running a pass belong together: the pass lets timers that have come
        // due run before the test looks at `calls`.
        lobby.clock.Advance(milliseconds);
        lobby.clock.RunPass();
    }
    // Connected through the server's own reply to a Connect.
    void Connect()
    {
        // The returned correlator has to go back with the reply so that it answers this Connect. A
        // failed ASSERT here leaves only this helper, and the calling test carries on.
        const std::uint32_t correlator = lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false);
        ASSERT_TRUE(lobby.Receive(154, Reply(0), correlator));
        // Answers the avatar wait that the connection started. Left open, it would add an
        // "OnAvatarInfoTimeout()" line once a test moves the clock far enough.
        ASSERT_TRUE(lobby.Receive(157, Reply(0, AvatarInfo()), 0));
        // Drops the traces of the set-up, so a test sees its own calls and packets. The correlator
        // counter is not reset: the Connect has already used 1.
        lobby.calls.clear();
        lobby.recording.ClearSent();
    }

    BoundLobby lobby;
    // Storage behind the reference that Last returns. It is mutable because Last is const but
    // refreshes it.
    mutable std::vector<SentPacket> sent;
};

// Enter, the game requests, Leave and Connect share one counter and get 1 to 8 in call order. A
// correlated request inserted in between shifts the numbers after it.
TEST_F(LobbyClientTest, CorrelatorsCodesAndFlags)
{
    EXPECT_EQ(lobby.Enter("SSd"), 1u);
    EXPECT_EQ(Last().serviceCode, "SSd");
    // In these checks bit 0x40 is set when the packet has a correlator and clear when it has none.
    // Bit 0x10 is also set on ListGames, which has no correlator.
    EXPECT_EQ(Last().flags & 0x50, 0x50);
    EXPECT_EQ(Last().correlator, 1u);
    // The Enter went to "SSd", yet the lobby's own service code stays "MSd", which is where the
    // monitoring requests below are sent.
    EXPECT_EQ(lobby.GetServiceCode(), "MSd");
    std::uint32_t avatar = 0;
    EXPECT_EQ(ReadRequestBody(LastBody(), avatar), 0u);
    EXPECT_EQ(avatar, 7u);

    // Stands in for a server reply. Without a connection UpdateGameOptions and SearchGame return 0
    // and send nothing.
    lobby.SetConnected(true);
    EXPECT_EQ(lobby.UpdateGameOptions(GameOptions()), 2u);
    EXPECT_EQ(lobby.SearchGame(3, true, {5, 7}), 3u);
    EXPECT_EQ(lobby.CancelSearch(), 4u);
    EXPECT_TRUE(Last().messages[0].second.empty());
    EXPECT_EQ(lobby.CancelReservation(9), 5u);
    EXPECT_EQ(lobby.GetSelectedTeamId(9), 6u);
    EXPECT_EQ(lobby.Leave(), 7u);
    EXPECT_TRUE(Last().messages[0].second.empty());
    // The monitoring service is told first, without a correlator.
    const std::vector<SentPacket> monitoringDisconnect = SentWith(lobby, 136);
    ASSERT_EQ(monitoringDisconnect.size(), 1u);
    EXPECT_EQ(monitoringDisconnect[0].serviceCode, "MSd");
    EXPECT_EQ(monitoringDisconnect[0].flags & 0x40, 0);
    // Leave got 7 and this gets 8, so the monitoring disconnect sent along with Leave took no
    // number.
    EXPECT_EQ(lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false), 8u);

    // The monitoring counter is its own.
    EXPECT_EQ(lobby.SubscribeTopGames(true), 1u);
    EXPECT_EQ(Last().serviceCode, "MSd");
    EXPECT_EQ(Last().flags & 0x50, 0x50);
    EXPECT_EQ(lobby.GetConfiguration(), 2u);
    EXPECT_TRUE(Last().messages[0].second.empty());
    // The destination applies to this one packet. The request also uses no monitoring number, as
    // the SubscribePlayer below gets 3 right after GetConfiguration's 2.
    EXPECT_TRUE(lobby.RetrieveGameAdvancedInformationWithDest("MSc", 4));
    EXPECT_EQ(Last().serviceCode, "MSc");
    EXPECT_EQ(Last().flags & 0x40, 0);
    EXPECT_EQ(lobby.GetServiceCode(), "MSd");
    EXPECT_EQ(lobby.SubscribePlayer(12, false), 3u);
    std::uint32_t player = 0;
    // Starts as the opposite of the expected value, so a flag that was never read fails the check.
    bool flag = true;
    ReadRequestBody(LastBody(), player, flag);
    EXPECT_EQ(player, 12u);
    EXPECT_FALSE(flag);

    // Requests without a correlator carry the code only.
    EXPECT_TRUE(lobby.ListGames(2));
    EXPECT_EQ(Last().flags & 0x50, 0x10);
    std::int32_t matchType = 0;
    ReadRequestBody(LastBody(), matchType);
    EXPECT_EQ(matchType, 2);
    // Still the 8 of the last Connect: neither the monitoring requests nor ListGames moved this
    // counter.
    EXPECT_EQ(lobby.GetCorrelator(), 8u);
}

// Six Connect calls are made. Four are sent, with correlators 1 to 4, and two are refused with 0:
// one while another Connect is pending, one while already connected.
TEST_F(LobbyClientTest, ConnectIsReliableAndPendingOnce)
{
    const std::uint32_t correlator = lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), true);
    EXPECT_EQ(correlator, 1u);
    EXPECT_EQ(Last().messages[0].first, 129);
    EXPECT_EQ(Last().flags & 0x200, 0x200) << "kept by the retransmitter";
    EXPECT_EQ(lobby.recording.GetRetransmitterRetryLimit(), 10u);
    EXPECT_EQ(lobby.recording.GetRetransmitter()->CountMessages(), 1u);
    EXPECT_TRUE(lobby.IsConnectPending());

    // Refused although it names another server. The code of the pending server must stay, or the
    // answer to come would be credited to "SSx".
    EXPECT_EQ(lobby.ConnectToGameServer(MESSAGE::ServiceId("SSx"), false), 0u);
    EXPECT_EQ(lobby.GetGameServerCode(), "SSd");
    EXPECT_EQ(SentWith(lobby, 129).size(), 1u);
    // Bound again, the old waits are gone with the old timer handler.
    lobby.Initialize(&lobby.recording, BoundLobby::kStream);
    EXPECT_FALSE(lobby.IsConnectPending());
    // Binding again clears the waits but not the counter, so this Connect gets 2 rather than 1.
    EXPECT_EQ(lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), true), 2u);
    Advance(GameServer::GameServerClient::kConnectTimeoutMs);
    // A single line for correlator 2 shows that the wait of the first Connect did not fire as
    // well.
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"OnConnectTimeout(2)"}));
    lobby.calls.clear();
    const std::uint32_t second = lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), true);
    ASSERT_EQ(second, 3u);

    // The reply ends the Connect wait and starts a wait for the avatar's information.
    ASSERT_TRUE(lobby.Receive(154, Reply(0), second));
    EXPECT_TRUE(lobby.IsConnected());
    EXPECT_FALSE(lobby.IsConnectPending());
    EXPECT_TRUE(lobby.IsAvatarInfoPending());
    TST::LogCapture log;
    // Once connected, the second argument decides: with true the call is refused, with false a
    // Connect is sent again to fetch the avatar's information.
    EXPECT_EQ(lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), true), 0u);
    EXPECT_EQ(log.Count("Already connected, no reconnection.", "DEBUG", "Quarrow.GameServer"), 1) << log.Dump();
    EXPECT_EQ(lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false), 4u);
    EXPECT_EQ(log.Count("Already connected. Retrieving avatar information.", "DEBUG", "Quarrow.GameServer"), 1);
    EXPECT_EQ(SentWith(lobby, 129).size(), 4u);

    // A time-out of a Connect made while connected calls nothing.
    Advance(GameServer::GameServerClient::kConnectTimeoutMs);
    // The one time-out reported is the avatar wait, because no avatar information was fed in after
    // the reply.
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"OnConnected(3)", "OnAvatarInfoTimeout()"}));
}

TEST_F(LobbyClientTest, ConnectTimeOutsAndLateAnswers)
{
    const std::uint32_t first = lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false);
    // One millisecond short of the 15000 ms wait, so this step and the next pin the limit from
    // both sides.
    Advance(14999);
    EXPECT_TRUE(lobby.calls.empty());
    Advance(1);
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"OnConnectTimeout(1)"}));
    // Connected after the time-out still connects.
    ASSERT_TRUE(lobby.Receive(154, Reply(0), first));
    EXPECT_TRUE(lobby.IsConnected());
    EXPECT_EQ(lobby.calls.back(), "OnConnected(1)");
    // No avatar information within 15000 ms.
    Advance(14999);
    // The avatar wait counts from the reply, not from the Connect: 29999 ms have passed since the
    // Connect and there is still no new line.
    EXPECT_EQ(lobby.calls.size(), 2u);
    Advance(1);
    EXPECT_EQ(lobby.calls.back(), "OnAvatarInfoTimeout()");
    EXPECT_FALSE(lobby.IsAvatarInfoPending());

    // A generic Reply carrying the pending Connect's correlator ends its wait
    // without connecting.
    BoundLobby other;
    const std::uint32_t pending = other.ConnectToGameServer(MESSAGE::ServiceId("SSe"), false);
    ASSERT_TRUE(other.Receive(165, Reply(0, std::uint32_t(4)), pending));
    EXPECT_EQ(other.calls, (std::vector<std::string>{"OnReply(1,4)"}));
    EXPECT_FALSE(other.IsConnected());
    EXPECT_FALSE(other.IsConnectPending());
    // Well past 15000 ms. The count staying at 1 shows that the Connect's timer was really ended,
    // not just hidden from IsConnectPending.
    other.clock.Advance(20000);
    other.clock.RunPass();
    EXPECT_EQ(other.calls.size(), 1u);
    // The avatar's information ends the avatar wait and connects.
    ASSERT_TRUE(other.Receive(154, Reply(0), 0));
    // A reply without a correlator, with no Connect pending, still connects and starts the avatar
    // wait.
    EXPECT_TRUE(other.IsAvatarInfoPending());
    AvatarInfo info;
    info.id = 7;
    info.name = "Mia";
    ASSERT_TRUE(other.Receive(157, Reply(0, info)));
    EXPECT_FALSE(other.IsAvatarInfoPending());
    other.clock.Advance(20000);
    other.clock.RunPass();
    EXPECT_EQ(other.calls, (std::vector<std::string>{"OnReply(1,4)", "OnConnected(0)", "OnAvatarInfo(7)Mia"}));
}

TEST_F(LobbyClientTest, RefusalsAndRequestTimeOuts)
{
    TST::LogCapture log;
    lobby.DisconnectFromGameServer();
    EXPECT_EQ(log.Count("Disconnect : You are not connected !!", "ERROR", "Quarrow.GameServer"), 1);
    // Refused requests log an error, return false or 0 and send nothing, which the empty Sent
    // below confirms for the whole group.
    EXPECT_FALSE(lobby.CreateGame(GameOptions(), boost::none, true, true));
    EXPECT_EQ(log.Count("CreateGame: not connected", "ERROR"), 1);
    EXPECT_FALSE(lobby.JoinGame(3, true, "pw", true));
    EXPECT_FALSE(lobby.ListGames(1));
    EXPECT_FALSE(lobby.KickPlayer(3));
    EXPECT_EQ(lobby.SearchGame(1, true, {}), 0u);
    EXPECT_EQ(lobby.UpdateGameOptions(GameOptions()), 0u);
    EXPECT_EQ(log.Count("UpdateGameOptions: not connected", "ERROR"), 1);
    EXPECT_TRUE(lobby.Sent().empty());
    // Goes out without a connection, a bound stream being enough. It gets 1, so the refused
    // SearchGame and UpdateGameOptions used up no number.
    EXPECT_EQ(lobby.CancelReservation(4), 1u);
    EXPECT_EQ(lobby.GetSelectedTeamId(4), 2u);
    EXPECT_EQ(lobby.Sent().size(), 2u);

    // An Enter without an answer; the listener enters again from the call.
    lobby.enterAgainOnTimeout = true;
    EXPECT_EQ(lobby.Enter("SSd"), 3u);
    Advance(9999);
    EXPECT_TRUE(lobby.calls.empty());
    Advance(1);
    // Requests 1 and 2 are as old as the Enter or older but produce no line, so they are not under
    // this wait.
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"OnRequestTimeout(3)"}));
    EXPECT_EQ(log.Count("Timeout Correlator[3]", "WARN", "Quarrow.GameServer"), 1);
    // The wait of 3 is gone, and the one pending request is the Enter with correlator 4 that the
    // listener sent during the time-out call.
    EXPECT_EQ(lobby.CountPendingRequests(), 1u);
    EXPECT_EQ(lobby.GetCorrelator(), 4u);
    // The Enter's reply ends its wait and connects.
    EnterReply reply;
    reply.numberOfUsers = 12;
    reply.avatar.id = 7;
    ASSERT_TRUE(lobby.Receive(239, Reply(0, reply), 4));
    EXPECT_EQ(lobby.CountPendingRequests(), 0u);
    EXPECT_TRUE(lobby.IsConnected());
    EXPECT_EQ(lobby.calls.back(), "OnEnterReply(4,12,7)");
    // Leave's empty reply.
    const std::uint32_t leave = lobby.Leave();
    ASSERT_TRUE(lobby.Receive(227, "", leave));
    EXPECT_EQ(lobby.calls.back(), "OnLeaveReply(" + std::to_string(leave) + ")");
    EXPECT_EQ(lobby.CountPendingRequests(), 0u);
    // A full request wait later the last line is unchanged. A wait left behind would have added a
    // time-out line, and `enterAgainOnTimeout` is still set, so another Enter too.
    Advance(10000);
    EXPECT_EQ(lobby.calls.back(), "OnLeaveReply(" + std::to_string(leave) + ")");
}

TEST_F(LobbyClientTest, TheFirstEnterWithoutAnAnswerTimesOut)
{
    TST::LogCapture log;
    EXPECT_EQ(lobby.Enter("SSd"), 1u);
    Advance(GameServer::GameServerClient::kRequestTimeoutMs);
    EXPECT_EQ(log.Count("Timeout Correlator[1]", "WARN", "Quarrow.GameServer"), 1) << log.Dump();
    // `enterAgainOnTimeout` is left false here, so the time-out ends the matter and no second
    // Enter follows.
    EXPECT_EQ(lobby.calls, (std::vector<std::string>{"OnRequestTimeout(1)"}));
    // A late reply finds no wait and is still handed on.
    ASSERT_TRUE(lobby.Receive(239, Reply(0, EnterReply()), 1));
    // The zeros come from a default EnterReply: no users and avatar id 0.
    EXPECT_EQ(lobby.calls.back(), "OnEnterReply(1,0,0)");
}

TEST_F(LobbyClientTest, UnboundRequestsAreRefused)
{
    // A separate lobby, as the fixture's own is already bound by its constructor.
    BoundLobby unbound(false);
    TST::LogCapture log;
    EXPECT_EQ(unbound.Enter("SSd"), 0u);
    EXPECT_EQ(unbound.Leave(), 0u);
    EXPECT_EQ(unbound.CancelReservation(1), 0u);
    EXPECT_EQ(unbound.GetSelectedTeamId(1), 0u);
    EXPECT_EQ(unbound.SubscribeTopGames(true), 0u);
    EXPECT_FALSE(unbound.RetrieveGameAdvancedInformation(3));
    EXPECT_EQ(unbound.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false), 0u);
    unbound.DisconnectFromMonitoring();
    EXPECT_EQ(log.Count("Enter: no connection bound", "ERROR", "Quarrow.GameServer"), 1) << log.Dump();
    EXPECT_EQ(log.Count("SubscribeTopGames: no connection bound", "ERROR"), 1);
    // Refused requests leave both counters at 0, so a later binding would start at 1 as usual.
    EXPECT_EQ(unbound.GetCorrelator(), 0u);
    EXPECT_EQ(unbound.GetMonitoringCorrelator(), 0u);
    EXPECT_TRUE(unbound.recording.GetSent().empty());
}

TEST_F(LobbyClientTest, RequestBodies)
{
    Connect();
    TST::LogCapture log;
    GameOptions options;
    options.name = "Court";
    options.stakeInRealMoney = 3;
    options.fixedLevel = 4;
    EXPECT_TRUE(lobby.CreateGame(options, std::string("s3cret"), true, false));
    CreateGameMessage created;
    EXPECT_EQ(ReadRequestBody(LastBody(), created), 8u);
    EXPECT_TRUE(created.password == std::string("s3cret"));
    // The last two arguments of CreateGame differ on purpose: had they been swapped on the way
    // into the message, both checks would fail.
    EXPECT_TRUE(created.flag);
    EXPECT_FALSE(created.checkResources);
    EXPECT_EQ(created.options.stakeInRealMoney, 3u);
    EXPECT_EQ(created.options.fixedLevel, 4u);
    EXPECT_TRUE(lobby.JoinGame(12, true, "pw1", false));
    EXPECT_TRUE(lobby.JoinGameAsSpectator("Mission", 13, "pw2"));
    // Passwords must stay out of the log. The capture was opened before the three requests above,
    // and their passwords differ, so a hit tells which request leaked.
    for (const auto& entry : log.Entries()) {
        EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("pw1"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("pw2"), std::string::npos) << entry.message;
    }

    struct Join
    {
        std::uint32_t gameId = 0;
        std::string password;
        bool spectator = false;
        std::int32_t matchType = 0;
        bool flag = false;
    };
    auto readJoin = [](const NET::Data& body) {
        Join join;
        // The arguments must follow the order of the fields in the body. Reading them in another
        // order would decode the wrong bytes.
        EXPECT_EQ(ReadRequestBody(body, join.gameId, join.password, join.spectator, join.matchType, join.flag), 1u);
        return join;
    };
    const std::vector<SentPacket> joins = SentWith(lobby, 131);
    ASSERT_EQ(joins.size(), 2u);
    const Join official = readJoin(DataOf(joins[0].messages[0].second));
    EXPECT_EQ(official.matchType, 2);
    EXPECT_FALSE(official.spectator);
    EXPECT_FALSE(official.flag);
    EXPECT_EQ(official.password, "pw1");
    const Join mission = readJoin(DataOf(joins[1].messages[0].second));
    // The name is turned into a number: "Mission" becomes 18, while the unknown "x" further down
    // falls back to 1.
    EXPECT_EQ(mission.matchType, 18);
    EXPECT_TRUE(mission.spectator);
    EXPECT_TRUE(mission.flag);
    EXPECT_TRUE(lobby.JoinGameAsSpectator("x", 13, ""));
    EXPECT_EQ(readJoin(LastBody()).matchType, 1);

    // Start values that no check below expects, so a field that was not read cannot pass by
    // chance.
    std::int32_t kind = -1;
    std::uint8_t team = 9;
    std::uint8_t position = 9;
    // ChangeTeam and ChangePosition share one body layout. Kind 0 carries the team and kind 1 the
    // position, and the field not in use is sent as 0.
    EXPECT_TRUE(lobby.ChangeTeam(3));
    ReadRequestBody(LastBody(), kind, team, position);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(team, 3);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(lobby.ChangePosition(2));
    ReadRequestBody(LastBody(), kind, team, position);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(team, 0);
    EXPECT_EQ(position, 2);

    std::uint32_t avatar = 0;
    std::string text = "x";
    EXPECT_TRUE(lobby.KickPlayer(21));
    ReadRequestBody(LastBody(), avatar, text);
    EXPECT_EQ(avatar, 21u);
    EXPECT_EQ(text, "");
    std::uint32_t value = 0;
    bool flag = false;
    std::set<std::uint32_t> ids;
    lobby.SearchGame(5, true, {9, 4});
    EXPECT_EQ(ReadRequestBody(LastBody(), value, flag, ids), 1u);
    // Compared as a set, so the order given to SearchGame, 9 before 4, does not matter.
    EXPECT_EQ(ids, (std::set<std::uint32_t>{4, 9}));
    bool ready = false;
    EXPECT_TRUE(lobby.SendReady(true));
    ReadRequestBody(LastBody(), ready);
    EXPECT_TRUE(ready);
    EXPECT_TRUE(lobby.ReJoinTournament(31));
    EXPECT_EQ(Last().messages[0].first, 153);
    for (const std::uint8_t code : {133, 135, 143}) {
        // The plus turns the 8-bit code into an int, so the trace shows a number and not a
        // character.
        SCOPED_TRACE(+code);
        if (code == 133)
            lobby.LeaveGame();
        else if (code == 135)
            lobby.StartGame();
        else
            lobby.ReturnedFromGame();
        EXPECT_EQ(Last().messages[0].first, code);
        EXPECT_EQ(Last().messages[0].second.size(), 4u) << "the version word alone";
    }

    // Leaving a game must also forget its id. A value other than 0 is set first so that the reset
    // can be seen.
    lobby.SetCurrentGameId(5);
    lobby.LeaveGame();
    EXPECT_EQ(lobby.GetCurrentGameId(), 0u);
    lobby.DisconnectFromGameServer();
    EXPECT_FALSE(lobby.IsConnected());
    const std::vector<SentPacket> disconnects = SentWith(lobby, 136);
    // Two packets, the game server's first and then the monitoring service's. Connect cleared the
    // recorded packets, so none from the set-up are counted.
    ASSERT_EQ(disconnects.size(), 2u);
    EXPECT_EQ(disconnects[0].serviceCode, "SSd");
    EXPECT_EQ(disconnects[1].serviceCode, "MSd");
}

} // namespace
