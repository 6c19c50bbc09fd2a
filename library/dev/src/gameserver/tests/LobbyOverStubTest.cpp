// The lobby's way from connection to game start over loopback TCP against
// the server stand-in.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/gameserver/testing/RecordingLobby.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Retransmitter.h"
#include "library/dev/src/nfw/testing/MatchServerStub.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Base classes are constructed before members, so inheriting from this runs NET::Initialize before
// the fixture's reactor, stub and connection exist.
struct NetworkFirst
{
    NetworkFirst() { NET::Initialize(); }
};

class LobbyOverStubTest : public ::testing::Test, private NetworkFirst
{
protected:
    // Drives both ends of the connection from the test's own thread. The condition is tested
    // before any pumping, so one that already holds returns at once; false means that the time ran
    // out first.
    bool PumpUntil(const std::function<bool()>& condition, int milliseconds = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            // Waits at most 2 ms for socket events. The value is rebuilt on each turn because
            // handle_events counts it down by the time spent.
            ACE_Time_Value wait(0, 2000);
            reactor.handle_events(&wait);
            // The reactor only moves the traffic; queued messages reach their handlers through
            // these two calls.
            stub.HandleQueuedMessages();
            connection.HandleQueuedMessages();
        }
        return true;
    }
    bool Called(const std::string& line) const
    {
        for (const std::string& call : lobby.calls)
            if (call == line)
                return true;
        return false;
    }

    // The true makes ACE_Reactor delete the select reactor it is given. It is declared first
    // because stub and connection hold its address, and so it is also destroyed after them.
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    NFWTEST::MatchServerStub stub{&reactor};
    NET::ClientNetworkInterface connection{&reactor};
    GSTEST::RecordingLobby lobby{7};
};

TEST_F(LobbyOverStubTest, ConnectCreateJoinAndStart)
{
    const std::uint32_t stream = connection.ConnectTCP(stub.GetAddress(), false, nullptr, 2000);
    ASSERT_NE(stream, 0u);
    lobby.Initialize(&connection, stream);

    const std::uint32_t correlator = lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false);
    ASSERT_TRUE(PumpUntil([&] { return Called("OnAvatarInfo(7)Stub"); }));
    // The connect call must come before the avatar info and carry the correlator that
    // ConnectToGameServer returned.
    EXPECT_EQ(lobby.calls.front(), "OnConnected(" + std::to_string(correlator) + ")");
    EXPECT_TRUE(lobby.IsConnected());
    EXPECT_FALSE(lobby.IsConnectPending());
    EXPECT_FALSE(lobby.IsAvatarInfoPending());
    // The answer settled the reliable Connect.
    ASSERT_TRUE(PumpUntil([&] { return connection.GetRetransmitter()->CountMessages() == 0; }));

    const std::uint32_t entered = lobby.Enter("SSd");
    ASSERT_TRUE(PumpUntil([&] { return Called("OnEnterReply(" + std::to_string(entered) + ",1,7)"); }));
    EXPECT_EQ(lobby.CountPendingRequests(), 0u);

    {
        // Through the real send path at every level, the password stays off the log.
        TST::LogCapture log;
        ASSERT_TRUE(lobby.CreateGame(MESSAGE::GameServerService::GameOptions(), std::string("s3cret"), true, true));
        ASSERT_TRUE(PumpUntil([&] { return Called("OnGameCreated(5,0,0,5)"); }));
        // Without any captured entry the search for the password would pass without testing
        // anything.
        EXPECT_FALSE(log.Entries().empty());
        for (const auto& entry : log.Entries())
            EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
    }
    ASSERT_TRUE(lobby.JoinGame(6, false, "", true));
    ASSERT_TRUE(PumpUntil([&] { return Called("OnGameJoined(6,1,6)"); }));
    EXPECT_EQ(lobby.players.at(0).name, "Stub");
    ASSERT_TRUE(lobby.StartGame());
    ASSERT_TRUE(PumpUntil([&] { return Called("OnGameStarted(MSd/3,1)"); }));
    EXPECT_TRUE(Called("OnStartGameSucceeded()"));
    ASSERT_TRUE(lobby.ReturnedFromGame());
    ASSERT_TRUE(PumpUntil([&] { return stub.received.size() == 6; }));
    // The codes follow the order of the calls above: connect, enter, create, join, start and
    // return.
    EXPECT_EQ(stub.received, (std::vector<std::uint8_t>{129, 239, 130, 131, 135, 143}));
    // ReturnedFromGame has no answer.
    const std::size_t calls = lobby.calls.size();
    // The condition never holds, so this pumps for the full 200 ms to give an unexpected answer
    // time to arrive.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(lobby.calls.size(), calls);
}

} // namespace
