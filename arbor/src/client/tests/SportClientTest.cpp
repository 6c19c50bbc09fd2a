// The sport network client over a recording connection: the hub's game
// service code on every message, the login partition at entry, a starting
// status on time or late, the high-score table, and the hub handed back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include <lua.hpp>

#include "arbor/src/client/ActionHandler.h"
#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/SportClient.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BoundClient.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "arbor/src/client/tests/support/SportClientFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A network clock that stands where the test puts it.
class StillClock : public NET::ClockSource
{
public:
    std::uint64_t GetTime() override { return now; }
    std::string GetName() const override { return "still"; }
    // Overwrites now, so whatever time was last handed over or assigned is what GetTime returns.
    void ContinueFrom(std::uint64_t time) override { now = time; }
    std::uint64_t now = 0;
};

// The Lua callbacks append to the global heard, and the tests read it through Heard(), which also
// empties it: a second call with nothing new in between gives an empty string.
class SportClientTest : public ArborTest::SportClientFixture
{
protected:
    SportClientTest()
    {
        // Each entry closes with a mark of its own, so a single string comparison checks the order
        // of the callbacks as well as their values.
        Run("local n = GameEngine.Network\n"
            "function n.OnStartingStatusReceived(self, t) heard = heard .. 'status ' .. t._numPlayers .. ';' end\n"
            "function n.OnHighScoreInserted(self, t) heard = heard .. tostring(t.hasImprovedWorldRank) .. ' '"
            " .. t.newScore .. ' ' .. t.scoreType .. ';' end\n"
            "function n.OnTrickReceived(self, t) heard = heard .. 'trick ' .. t.avatarId .. ' ' .. t.trickId .. ';' end\n"
            "function n.OnTooMuchLag(self) heard = heard .. 'lag;' end");
    }
};

TEST_F(SportClientTest, TheGameServiceCodeTravelsOnEveryMessageOnceSet)
{
    client->SendEntry();
    client->SendTrick(3);
    // The three arguments become the three bytes of the service code. The Entry and first Trick,
    // sent before this call, have an empty code; the second Trick and the Exit carry the bytes.
    hub->GetGameServerClient().SetSessionFlags(0, 'S', 0);
    client->SendTrick(4);
    client->SendExit();

    const std::vector<NETTEST::SentPacket> sent = client->recording.GetSent();
    // Stops the test on a wrong count, since the lines below index four packets.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].serviceCode, "");
    EXPECT_EQ(sent[1].serviceCode, "");
    // The explicit length keeps both zero bytes. Built from the literal alone, the string would
    // end at the first zero and be empty.
    EXPECT_EQ(sent[2].serviceCode, std::string("\0S\0", 3));
    EXPECT_EQ(sent[3].serviceCode, std::string("\0S\0", 3));
    EXPECT_EQ(client->GetHeaderExtension(), std::string("\0S\0", 3));

    // The Entry carries the session's partition.
    NFW::Common::EntryBody entry;
    ASSERT_TRUE(NFW::Common::ReadEntry(sent[0].packet, 0, entry));
    // 17 is not set in this test: it has to agree with the session the fixture prepares.
    EXPECT_EQ(entry.entryValue, 17u);
}

TEST_F(SportClientTest, AStartingStatusPastItsTimeIsDropped)
{
    // The clock source is shared beyond this test and clock is a local, so the previous source is
    // kept and put back at the end. The checks in between are EXPECTs, which do not leave the test
    // before that happens.
    NET::ClockSource& previous = NET::GetClockSource();
    StillClock clock;
    NET::SetClockSource(clock);
    // Assigned after the clock is installed, so the value holds even if a time is handed over
    // through ContinueFrom on the way.
    clock.now = 50000;

    TST::LogCapture capture;
    NFW::Common::StartingStatus status;
    status.numPlayers = 2;
    // The limit itself still counts as on time: 50000 at clock 50000 reaches Lua, while 49999 at
    // the same clock is dropped with a warning.
    status.timeoutDate = 50000;
    client->HandleStartingStatus(status);
    EXPECT_EQ(Heard(), "status 2;");

    status.timeoutDate = 49999;
    client->HandleStartingStatus(status);
    EXPECT_EQ(Heard(), "");
    bool warned = false;
    for (const auto& line : capture.Entries())
        warned = warned || (line.level == "WARN" && line.message == "StartingStatus message received to late (not considered)");
    EXPECT_TRUE(warned);
    NET::SetClockSource(previous);
}

TEST_F(SportClientTest, HandlerEventsReachTheNetworkTable)
{
    // The cast is unchecked, so it holds only while the client's handler really is an
    // ActionHandler.
    Arbor::Client::ActionHandler* const handler =
        static_cast<Arbor::Client::ActionHandler*>(client->GetActionHandler());
    struct Row
    {
        std::int32_t newScore;
        bool hallOfFame;
        const char* heard;
    };
    // hasImprovedWorldRank needs both a score above zero and a place in the hall of fame: 0 and -1
    // give false despite the flag, 12 gives true, and 12 without the flag gives false.
    const Row rows[] = {
        {0, true, "false 0 best;"},
        {-1, true, "false -1 best;"},
        {12, true, "true 12 best;"},
        {12, false, "false 12 best;"},
    };
    for (const Row& row : rows) {
        JavaNET::HighScoreService::ScoreInfo score;
        score.newScore = row.newScore;
        score.isInHallOfFame = row.hallOfFame;
        score.scoreType = "best";
        handler->HandleHighScoreInserted(score);
        EXPECT_EQ(Heard(), row.heard) << row.newScore;
    }

    NFW::Common::Trick trick;
    trick.avatarId = 8;
    // The largest 32-bit id has to reach Lua as 4294967295; passed through a signed integer it
    // would show up as -1.
    trick.trickId = 0xFFFFFFFFu;
    handler->HandleTrick(trick, 1);
    handler->OnTooMuchLag(1, 300, 0.0);
    // No function: nothing, no error.
    handler->OnKeepAliveTimeOut(1);
    EXPECT_EQ(Heard(), "trick 8 4294967295;lag;");
}

// Handlers other than the interface's default one.
int CountHandlers(NET::NetworkInterface& connection)
{
    int count = 0;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int type = 0; type < 256; ++type) {
        NET::MessageHandler* const handler = connection.GetMessageHandler(static_cast<std::uint8_t>(type));
        // A null handler counts as none, and the condition adds 0 or 1.
        count += handler && handler != connection.GetDefaultMessageHandler();
    }
    return count;
}

TEST_F(SportClientTest, DestroyingTheClientHandsTheHubBack)
{
    hub->GetAvatarClient().SetConnection(&city, 1, {});
    // The count with the avatar service's handlers in place; destroying the client must bring the
    // connection back to this number.
    const int registered = CountHandlers(city);
    ASSERT_GT(registered, 0);
    // The sport took the avatar service's handlers and Lua switched notifications off.
    hub->GetAvatarClient().UnregisterHandlers();
    ASSERT_LT(CountHandlers(city), registered);
    hub->DisableNotificationService();

    // The destruction is the step under test: it has to undo both changes above, registering the
    // avatar handlers again and enabling notifications.
    client.reset();
    EXPECT_TRUE(hub->GetNotificationClient().IsEnabled());
    EXPECT_EQ(CountHandlers(city), registered);
}

} // namespace

namespace {

TEST_F(SportClientTest, BindingToTheHubRegistersTheSportInfosFirst)
{
    OnlineFramework::InfoRepository& infos = hub->GetGameServerClient().GetSportInfos();
    // One client made for Tennis is enough: binding it must leave all six sports in the hub's
    // repository.
    Arbor::Client::SportClient plain("Tennis");
    plain.InitializeConnection();
    for (const char* sport : {"Tennis", "Basket", "Soccer", "Ski", "Bobsleigh", "Athletics"})
        EXPECT_NE(infos.Find(sport), nullptr) << sport;
}

} // namespace

namespace {

// A sport started without the city: the session has no avatar, the hub's plays.
TEST_F(SportClientTest, TheSessionsAvatarElseTheHubs)
{
    hub->SetAvatarId(55);
    // Id 0 means that the session has no avatar, so the hub's 55 is returned. With 9 in the
    // session, that id wins although the hub still has 55.
    session->SetAvatarId(0);
    EXPECT_EQ(client->GetSessionAvatarId(), 55u);
    session->SetAvatarId(9);
    EXPECT_EQ(client->GetSessionAvatarId(), 9u);
}

} // namespace
