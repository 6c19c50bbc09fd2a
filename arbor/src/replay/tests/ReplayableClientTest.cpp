// The replayable sport client: what it sends and receives goes into the
// recording ghost with its own time, a loaded ghost's messages come back to
// its handlers at their shifted times with stream id 0, the fake Start of a
// replay without a server, the time-trial messages of a ghost under ghost
// ids, and the start-load merge.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "arbor/src/replay/ReplayableActionHandler.h"
#include "arbor/src/replay/ReplayableStartLoadBase.h"
#include "arbor/src/replay/ReplayableTimeTrial.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "arbor/src/replay/tests/support/ReplayFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GHOSTCLIENTTEST::Heard;
using GhostAndReplay::GhostMessage;

// The first two ghost ids handed out. They begin at 2^32 - 15, which leaves 15 ids up to
// 4294967295, the largest 32-bit value.
const std::uint32_t kGhost1 = 4294967281u;
const std::uint32_t kGhost2 = 4294967282u;

class ReplayableClientTest : public GHOSTCLIENTTEST::ReplayFixture
{
protected:
    // (time, code, body) of the recording ghost.
    std::vector<std::tuple<std::uint64_t, std::uint8_t, std::string>> Recorded() const
    {
        // Stays empty when the manager has no recording ghost, so a size check in a test also
        // catches a recording that never began.
        std::vector<std::tuple<std::uint64_t, std::uint8_t, std::string>> out;
        if (const GhostAndReplay::Ghost* const ghost = manager->GetRecordingGhost())
            for (const GhostMessage& message : ghost->messages)
                out.emplace_back(message.first, static_cast<std::uint8_t>(message.second.first),
                                 Bytes(message.second.second));
        return out;
    }

    // A ghost started at 5000: Actions "a" at +0, "b" at +100, "c" at +200,
    // in the replay slot.
    void ReplayThreeActions()
    {
        manager->RecordNewGhost();
        clock.Set(5000);
        client->Receive(NFW::Client::kStartMessage, Start(77, 5000));
        // The clock moves after the message is received, so the recorded times are 5000, 5100 and
        // 5200 and the clock ends at 5300.
        for (const char* payload : {"a", "b", "c"}) {
            client->Receive(NFW::Client::kActionMessage, Action(1, payload));
            clock.Advance(100);
        }
        // A failed ASSERT leaves this helper and not the test that called it, which would carry on
        // without a replay.
        ASSERT_TRUE(manager->SwitchFromRecordToReplay());
        // The handler also heard the three actions live; they are dropped here so that a test sees
        // what comes after the switch.
        handler->heard.clear();
        handler->starts.clear();
    }
    std::string ActionsHeard()
    {
        // Gives payload@time/stream for each message, as in "a@60099/0 ", skipping the one byte
        // ahead of the payload. Reading empties the list, so the next call shows what has come
        // since.
        std::string text;
        for (const Heard& heard : handler->heard)
            text += heard.body.substr(1) + "@" + std::to_string(heard.time) + "/" + std::to_string(heard.streamId) + " ";
        handler->heard.clear();
        return text;
    }
};

TEST_F(ReplayableClientTest, SentAndReceivedMessagesAreRecordedWithTheirOwnTimes)
{
    manager->RecordNewGhost();
    client->Receive(NFW::Client::kStartLoadMessage, NET::Data(3, "\x01\x02\x03"));
    client->Receive(NFW::Client::kStartMessage, Start(77, 1000500));
    client->SendAction(2, "go", 2);
    clock.Advance(7);
    client->Receive(NFW::Client::kActionMessage, Action(3, "in"));
    clock.Advance(1);
    // Injected: handled, never recorded again.
    EXPECT_TRUE(client->InjectMessage(NFW::Client::kActionMessage, Action(4, "ghost")));
    client->Receive(NFW::Client::kTrickMessage, NET::Data(4, "\0\0\0\0"));

    const auto recorded = Recorded();
    // The start-load and the Start are kept in fields of the ghost and not in its message list,
    // and the injected action is left out. That leaves the sent action, the received one and the
    // Trick.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0], std::make_tuple(std::uint64_t(1000000), std::uint8_t(65), Bytes(Action(2, "go"))));
    EXPECT_EQ(recorded[1], std::make_tuple(std::uint64_t(1000007), std::uint8_t(65), Bytes(Action(3, "in"))));
    // A cut Trick is recorded as it came; the handler logs and drops it.
    EXPECT_EQ(std::get<0>(recorded[2]), 1000008u);
    EXPECT_EQ(std::get<1>(recorded[2]), 208);
    // The start date is the one inside the Start message, 500 ms later than the clock when it
    // arrived.
    EXPECT_EQ(manager->GetRecordingGhost()->startDate, 1000500u);
    EXPECT_EQ(Bytes(manager->GetRecordingGhost()->startLoadMessage), "\x01\x02\x03");
    // The sent one also went out.
    ASSERT_EQ(client->recording.CountSent(), 1u);

    // These are the start-load, the received action on stream 1 and the injected one on stream 0.
    // The sent action does not come back to the handler, and the Start is noted in starts.
    ASSERT_EQ(handler->heard.size(), 3u);
    EXPECT_EQ(handler->heard[1].streamId, 1u);
    EXPECT_EQ(handler->heard[2].streamId, 0u);
    EXPECT_EQ(handler->starts, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{77, 1000500}}));
}

TEST_F(ReplayableClientTest, AGhostRecordedWhileRacingAnotherHoldsNoneOfItsMessages)
{
    ReplayThreeActions();
    // Racing the ghost: a new recording, the real Start sets the offset.
    manager->RecordNewGhost();
    clock.Set(20000);
    client->Receive(NFW::Client::kStartMessage, Start(77, 20000));
    // The offset is the new start date less the ghost's: 20000 - 5000 = 15000.
    EXPECT_EQ(manager->GetTimeOffset(), 15000);
    clock.Set(20100);
    client->ReplayMessages();
    client->Receive(NFW::Client::kActionMessage, Action(1, "live"));
    // One pump delivers everything due by 20100: "a" (5000 + 15000) and "b" (5100 + 15000), while
    // "c" waits for 20200. The time shown is the clock at delivery, so "a" also reads 20100
    // although it was due at 20000.
    EXPECT_EQ(ActionsHeard(), "a@20100/0 b@20100/0 live@20100/1 ");

    const auto recorded = Recorded();
    // The two replayed actions came in on stream 0 and were not recorded; the live one was.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(std::get<2>(recorded[0]), Bytes(Action(1, "live")));
    EXPECT_EQ(manager->GetRecordingGhost()->startDate, 20000u);
}

TEST_F(ReplayableClientTest, ASecondFakeStartMovesTheOffsetWithoutRewinding)
{
    ReplayThreeActions();
    clock.Set(50000);
    // Nothing before a Start.
    client->ReplayMessages();
    EXPECT_EQ(ActionsHeard(), "");

    client->SendANewStartDate();
    // The fake Start is dated 10000 ms after the clock, 50000 + 10000, and carries avatar 0. The
    // offset becomes 60000 - 5000 = 55000.
    EXPECT_EQ(handler->starts, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{0, 60000}}));
    EXPECT_EQ(manager->GetTimeOffset(), 55000);
    // One millisecond before "b" is due (5100 + 55000 = 60100), which pins the exact time at which
    // a message is released.
    clock.Set(60099);
    client->ReplayMessages();
    EXPECT_EQ(ActionsHeard(), "a@60099/0 ");
    clock.Set(60100);
    client->ReplayMessages();
    EXPECT_EQ(ActionsHeard(), "b@60100/0 ");

    client->SendANewStartDate();
    // The new start date is 60100 + 10000 = 70100, less 5000 gives 65100. The replay keeps its
    // place after "b", so next comes "c" at 5200 + 65100 = 70300.
    EXPECT_EQ(manager->GetTimeOffset(), 65100);
    clock.Set(70299);
    client->ReplayMessages();
    EXPECT_EQ(ActionsHeard(), "");
    clock.Set(70300);
    client->ReplayMessages();
    EXPECT_EQ(ActionsHeard(), "c@70300/0 ");

    // SetNewStartDate rewinds.
    manager->SetNewStartDate(80000);
    // The offset is now 75000, so the three are due at 80000, 80100 and 80200, and a single pump
    // at 80200 plays them from the first again.
    clock.Set(80200);
    client->ReplayMessages();
    EXPECT_EQ(ActionsHeard(), "a@80200/0 b@80200/0 c@80200/0 ");
}

TEST_F(ReplayableClientTest, TheLuaMethodsReplayTheStartLoadAndAFakeStartOnlyWhileReplaying)
{
    LuaPlus::LuaObject network = client->GetLuaNetworkTable();
    client->RegisterLuaMethods(network);
    const char* const both = "local g = GameEngine.Network.GhostAndReplayManager\n"
                             "g:ReplayStartLoadMessage()\n"
                             "g:SendANewStartDate()";
    Run(both);
    // Nothing is being replayed yet, so both Lua calls must leave the handler untouched.
    EXPECT_TRUE(handler->heard.empty());
    EXPECT_TRUE(handler->starts.empty());

    // A replay without start-load data: only the Start.
    ReplayThreeActions();
    Run(both);
    EXPECT_TRUE(handler->heard.empty());
    EXPECT_EQ(handler->starts.size(), 1u);

    manager->RecordNewGhost();
    client->Receive(NFW::Client::kStartLoadMessage, NET::Data(2, "sl"));
    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    // The start-load was already heard when it came in live; without this the count below would be
    // two.
    handler->heard.clear();
    Run(both);
    ASSERT_EQ(handler->heard.size(), 1u);
    EXPECT_EQ(handler->heard[0].body, "sl");
}

TEST_F(ReplayableClientTest, AnInjectedAbortOfTheOwnAvatarLeavesTheLiveMatchRunning)
{
    Run("exits = ''\n"
        "function GameEngine.Network:OnPlayerExit(t) exits = exits .. t._avatarId .. ';' end");
    NFW::Client::ClientLagManager& lag = client->GetLagManager();
    NFW::Common::AbortBody abort;
    abort.avatarId = 77;
    abort.exitReason = 3;
    lag.Enable();
    EXPECT_TRUE(client->InjectMessage(NFW::Client::kAbortMessage, NFW::Common::WriteAbort(abort)));
    // Handling the own exit turns the lag manager off, as the server case below shows. The
    // injected one still reaches Lua and the handler, but must not do that to the match being
    // played.
    EXPECT_TRUE(lag.IsEnabled());
    EXPECT_EQ(LuaText("exits"), "77;");
    ASSERT_EQ(handler->heard.size(), 1u);
    EXPECT_EQ(handler->heard[0].what, "exit 77");

    // From the server it is the own exit.
    client->Receive(NFW::Client::kAbortMessage, NFW::Common::WriteAbort(abort));
    EXPECT_FALSE(lag.IsEnabled());
    EXPECT_EQ(LuaText("exits"), "77;77;");
}

TEST_F(ReplayableClientTest, TrialMessagesOfAGhostReachLuaUnderGhostIdsAndShiftedDates)
{
    // Declared before the time-trial client that is given its address, so it is destroyed after
    // that client.
    GhostAndReplay::Client::ReplayableTimeTrialActionHandler trialHandler(client.get());
    GhostAndReplay::Client::ReplayableTimeTrialClient timeTrial(client.get(), &trialHandler);
    timeTrial.RegisterMessageHandlers();
    LuaPlus::LuaObject network = client->GetLuaNetworkTable();
    timeTrial.RegisterLuaMethods(network);
    // The %.0f format prints ghost ids, which lie close to 2^32, as whole numbers without an
    // exponent.
    Run("trials = ''\n"
        "function GameEngine.Network:OnTrialStart(t)\n"
        "  trials = trials .. string.format('start %.0f %.0f;', t.avatarId, t.startDateInMs) end\n"
        "function GameEngine.Network:OnTrialOver(id) trials = trials .. string.format('over %.0f;', id) end");

    manager->RecordNewGhost();
    clock.Set(5000);
    client->Receive(NFW::Client::kStartMessage, Start(77, 5000));
    clock.Set(5010);
    // The sent requests are recorded too (not replayed).
    Run("GameEngine.Network.TimeTrial:SendReadyForTrial()");
    clock.Set(5020);
    // The explicit lengths keep the zero bytes, at which a plain C string would end.
    const std::string startTrial = std::string("\0\0\0\0\x4d\0\0\0", 8) + std::string("\x88\x13\0\0\0\0\0\0", 8);
    client->Receive(Arbor::Client::kStartTrialMessage, NET::Data(16, startTrial.data()));
    clock.Set(9000);
    client->Receive(Arbor::Client::kTrialOverMessage, Arbor::Client::WriteTrialOver(77));
    // From the server: unchanged.
    EXPECT_EQ(LuaText("trials"), "start 77 5000;over 77;");
    const auto recorded = Recorded();
    // The Start went into the ghost's start date, which leaves the sent request, the trial start
    // and the trial's end.
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(std::get<1>(recorded[0]), 17);
    EXPECT_EQ(std::get<1>(recorded[1]), 24);
    EXPECT_EQ(std::get<0>(recorded[1]), 5020u);

    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    Run("trials = ''");
    clock.Set(90000);
    client->SendANewStartDate();
    // The fake Start is dated 90000 + 10000 = 100000, so the offset is 95000. The trial start
    // recorded at 5020 is due at 100020 and the end recorded at 9000 is due at 104000.
    clock.Set(100000 + 20);
    client->ReplayMessages();
    clock.Set(100000 + 4000);
    client->ReplayMessages();
    // The date inside the message moves by the same offset, 5000 + 95000 = 100000. Both messages
    // turn avatar 77 into the same ghost id, the first one free.
    EXPECT_EQ(LuaText("trials"), "start 4294967281 100000;over 4294967281;");
}

// A sport's record with a part of its own, merged from the ghost.
class SkiStartLoad : public GhostAndReplay::Client::ReplayableStartLoadBase
{
public:
    std::uint32_t course = 0;
    // Counts the calls of the hook, so that a merge which skips it or runs it twice is noticed.
    int merges = 0;

protected:
    void MergeSpecificData(const ReplayableStartLoadBase& ghost, bool) override
    {
        // The cast holds as long as the ghost's record is of the same sport as the live one; the
        // base hands it over without checking.
        course = static_cast<const SkiStartLoad&>(ghost).course;
        ++merges;
    }
};

TEST_F(ReplayableClientTest, MergingTheGhostsStartLoad)
{
    SkiStartLoad ghost;
    ghost.avatars[7].name = "seven";
    ghost.avatars[9].name = "nine";
    ghost.gameScoreOwner = "owner";
    ghost.gameScore = 12;
    // The three sizes differ (2, 1 and 3), so a merge that mixed up these fields would fail the
    // checks below.
    ghost.teamComposition.resize(2);
    ghost.fixedTournamentTeam.resize(1);
    ghost.healthStatesUpperStep.resize(3);
    ghost.buffsMaxPercentageGain.XP = 4;
    ghost.course = 5;

    struct Row
    {
        bool clearFirst;
        std::vector<std::uint32_t> ids;
    };
    // The ids are expected in the order the container yields them: the live 7 and 42, where kept,
    // come before the far larger ghost ids.
    for (const Row& row : {Row{true, {kGhost1, kGhost2}}, Row{false, {7, 42, kGhost1, kGhost2}}}) {
        manager->Clear(false);
        SkiStartLoad live;
        // Avatar 7 is in both records. The ghost's one moves to a ghost id, so the two do not
        // collide and the live entry survives when nothing is cleared.
        live.avatars[7].name = "live seven";
        live.avatars[42].name = "forty-two";
        live.MergeStartLoadMessage(ghost, row.clearFirst);
        std::vector<std::uint32_t> ids;
        for (const auto& avatar : live.avatars)
            ids.push_back(avatar.first);
        EXPECT_EQ(ids, row.ids) << row.clearFirst;
        EXPECT_EQ(live.avatars[kGhost1].name, "seven");
        EXPECT_EQ(live.avatars[kGhost2].name, "nine");
        EXPECT_EQ(live.gameScoreOwner, "owner");
        EXPECT_EQ(live.gameScore, 12u);
        EXPECT_EQ(live.teamComposition.size(), 2u);
        EXPECT_EQ(live.fixedTournamentTeam.size(), 1u);
        EXPECT_EQ(live.healthStatesUpperStep.size(), 3u);
        EXPECT_EQ(live.buffsMaxPercentageGain.XP, 4);
        EXPECT_EQ(live.course, 5u);
        EXPECT_EQ(live.merges, 1);
    }
}

TEST_F(ReplayableClientTest, AGhostAvatarWithoutAnIdIsLeftOut)
{
    SkiStartLoad ghost;
    // One avatar more than there are ghost ids: 4294967281 to 4294967295 makes 15, so the
    // sixteenth gets 0 and is skipped.
    for (std::uint32_t id = 1; id <= 16; ++id)
        ghost.avatars[id];
    SkiStartLoad live;
    live.MergeStartLoadMessage(ghost, true);
    EXPECT_EQ(live.avatars.size(), 15u);
    // 0 means that no id was given and must not turn up as a key.
    EXPECT_EQ(live.avatars.count(0), 0u);
}

// Runs without the fixture, which holds a reference to the manager of its own and would keep it
// alive after the client is gone.
TEST(ReplayableClientLifeTest, TheClientHoldsTheManagerWhileItLives)
{
    ASSERT_EQ(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
    {
        GHOSTCLIENTTEST::ReplayClient client;
        ASSERT_NE(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
        EXPECT_EQ(GhostAndReplay::GhostAndReplayManager::PeekInstance()->GetGameName(), "Ski");
    }
    // The client held the last reference, so leaving its scope ends the manager too.
    EXPECT_EQ(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
}

TEST_F(ReplayableClientTest, ARaceHandlerTranslatesOnlyReplayedTricksAndARankingEndsTheRecording)
{
    GhostAndReplay::Client::ReplayableActionHandler race(client.get());
    Run("tricks = '' function GameEngine.Network:OnTrickReceived(t) tricks = tricks .. t.avatarId .. ';' end");
    // Maps 12 to 40 and leaves other ids alone, so a translated Trick can be told from an
    // untouched one.
    race.SetReplayTranslation([](std::uint32_t id) { return id == 12 ? 40u : id; }, 500);
    NFW::Common::Trick trick;
    trick.avatarId = 12;
    // The second argument is the stream id: on stream 1 the avatar stays 12, on stream 0 it
    // becomes 40.
    race.HandleTrick(trick, 1);
    race.HandleTrick(trick, 0);
    EXPECT_EQ(LuaText("tricks"), "12;40;");

    manager->RecordNewGhost();
    ASSERT_TRUE(manager->IsRecording());
    // The handler is called directly, so it is the handler itself that stops the recording, with
    // no help from the client.
    race.HandleRankingAndAttribute(NFW::Common::RankingAndAttributeMessage());
    EXPECT_FALSE(manager->IsRecording());
}

} // namespace

namespace {

// A client that never connected, playing a match without a server.
class OfflineClient : public GhostAndReplay::Client::ReplayableArborClient
{
public:
    OfflineClient() : ReplayableArborClient("Ski") {}
    using ReplayableArborClient::RegisterLuaMethods;
};

TEST_F(ReplayableClientTest, AMatchWithoutAServerIsRecordedAndReplayedOnTheClientAlone)
{
    TST::LogCapture log;
    // Drops the table the scripts reach, so that Run talks to the offline client's methods from
    // here on.
    state->GetGlobals().SetNil("GameEngine");
    OfflineClient offline;
    offline.CreateLuaNetworkTable(state);
    auto* const heard = new GHOSTCLIENTTEST::ListeningHandler(&offline);
    offline.SetActionHandler(heard);
    // Not being connected is not enough to count as offline; PlayOffline has to be called first.
    EXPECT_FALSE(offline.IsOffline());
    // Unconnected, the fake start and injection have nowhere to go.
    offline.StartOfflineMatch(0);
    EXPECT_FALSE(offline.InjectMessage(NFW::Client::kActionMessage, Action(1, "x")));
    EXPECT_TRUE(log.Contains("StartOfflineMatch ignored: the client is not offline", "WARN"));

    manager->RecordNewGhost();
    Run("ok = tostring(GameEngine.Network.GhostAndReplayManager:PlayOffline(7))");
    EXPECT_EQ(LuaText("ok"), "true");
    ASSERT_TRUE(offline.IsOffline());
    EXPECT_EQ(offline.GetAvatarId(), 7u);
    clock.Set(3000);
    Run("GameEngine.Network.GhostAndReplayManager:StartOfflineMatch(0)");
    // The argument is a delay added to the clock: 0 gives 3000 here, and 500 further down gives
    // 9500. Unlike the fake Start of a replay, this one names the client's own avatar.
    EXPECT_EQ(heard->starts, (std::vector<std::pair<std::uint32_t, std::uint64_t>>{{7, 3000}}));
    ASSERT_NE(manager->GetRecordingGhost(), nullptr);
    EXPECT_EQ(manager->GetRecordingGhost()->startDate, 3000u);
    clock.Set(3010);
    offline.SendAction(1, "a", 1);
    clock.Set(3020);
    offline.SendAction(1, "b", 1);
    const auto recorded = Recorded();
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1], std::make_tuple(std::uint64_t(3020), std::uint8_t(65), Bytes(Action(1, "b"))));
    // Sent to nobody, and no error for it.
    EXPECT_EQ(log.Count("[PushMessage] Trying to send something to NULL EventHandler 4294967295"), 0);
    // Asked twice, the client stays on its offline interface.
    EXPECT_TRUE(offline.PlayOffline(8));
    EXPECT_EQ(offline.GetAvatarId(), 7u);

    // The replay lines the ghost up with a later offline start.
    ASSERT_TRUE(manager->SwitchFromRecordToReplay());
    clock.Set(9000);
    offline.StartOfflineMatch(500);
    // The second start is at 9000 + 500 = 9500 and the ghost's was at 3000, hence 6500. "a" is
    // then due at 3010 + 6500 = 9510 and "b" at 9520.
    EXPECT_EQ(manager->GetTimeOffset(), 6500);
    // One millisecond too early for "a", so nothing may be heard yet.
    clock.Set(9509);
    offline.ReplayMessages();
    EXPECT_TRUE(heard->heard.empty());
    clock.Set(9510);
    offline.ReplayMessages();
    clock.Set(9520);
    offline.ReplayMessages();
    ASSERT_EQ(heard->heard.size(), 2u);
    EXPECT_EQ(heard->heard[0].body.substr(1), "a");
    EXPECT_EQ(heard->heard[0].time, 9510u);
    EXPECT_EQ(heard->heard[1].body.substr(1), "b");
    EXPECT_EQ(heard->heard[1].streamId, 0u);
    EXPECT_FALSE(log.Contains("Can't connect to network interface / streamId"));

    // A client connected for real does not go offline, nor fakes a start.
    EXPECT_FALSE(client->PlayOffline(7));
    EXPECT_FALSE(client->IsOffline());
    EXPECT_TRUE(log.Contains("PlayOffline( 7 ) refused: the client is connected", "WARN"));
    // Compared with the count before the call, so that starts already noted do not matter.
    const std::size_t starts = handler->starts.size();
    client->StartOfflineMatch(0);
    EXPECT_EQ(handler->starts.size(), starts);
    manager->SetReplaying(false);
}

} // namespace
