// The callback-style clients of the quest, buff, training-machine and
// high-score services: the bodies of their calls, and the one callback of
// three that each reply, error reply or time-out runs.
#include <cctype>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ace/Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "library/dev/src/javanet/buffservice/BuffServiceClient.h"
#include "library/dev/src/javanet/highscoreservice/HighScoreServiceClient.h"
#include "library/dev/src/javanet/questservice/QuestServiceClient.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/javanet/trainingmachinesservice/TrainingMachinesServiceClient.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JAVANETTEST::Hex;
using JavaNET::BuffService::BuffServiceClient;
using JavaNET::HighScoreService::HighScoreServiceClient;
using JavaNET::QuestService::QuestServiceClient;
using JavaNET::TrainingMachinesService::TrainingMachinesServiceClient;

// "00000000 0C" as Hex writes it: "00 00 00 00 0c".
std::string Spaced(const std::string& compact)
{
    std::string text;
    std::size_t digits = 0;
    for (const char c : compact) {
        if (c == ' ')
            continue;
        if (digits && digits % 2 == 0)
            text += ' ';
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ++digits;
    }
    return text;
}

// Raw bytes from "00000000 0C".
std::string Bytes(const std::string& compact)
{
    std::string hex;
    for (const char c : compact)
        if (c != ' ')
            hex += c;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class CallbackClientTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    template <class C>
    unsigned int Sent(C& client, unsigned int correlator)
    {
        return JAVANETTEST::RecordAsSent(*client.GetService(), correlator);
    }
    // A copy: the transport hands out copies of its queue.
    template <class C>
    NET::Message Last(C& client)
    {
        return static_cast<JavaNET::ClientNewImpl*>(client.GetService()->GetImplementation())
            ->GetQueuedMessages()
            .back();
    }
    template <class C>
    std::string LastBody(C& client)
    {
        return Hex(Last(client).GetApplicationLayer().GetMessages()[0].second);
    }
    template <class C>
    int LastCommand(C& client)
    {
        return Last(client).GetApplicationLayer().GetMessages()[0].first;
    }
    // A reply queued on the client's interface and handed on at its next Update.
    template <class C>
    void Reply(C& client, std::uint8_t command, std::uint32_t correlator, const std::string& compact)
    {
        JAVANETTEST::QueueReply(*client.GetService(), command, correlator, JAVANETTEST::Body(Bytes(compact)));
        client.Update();
    }

    // Callbacks that write down what ran.
    std::function<void(int, int, const std::string&)> OnError(const std::string& name)
    {
        return [this, name](int category, int code, const std::string& text) {
            events.push_back(name + " error " + std::to_string(category) + " " + std::to_string(code) + " " + text);
        };
    }
    std::function<void()> OnTimeout(const std::string& name)
    {
        return [this, name] { events.push_back(name + " timeout"); };
    }
    std::function<void()> OnDone(const std::string& name)
    {
        return [this, name] { events.push_back(name + " done"); };
    }
    std::function<void(const std::int32_t&)> OnInt(const std::string& name)
    {
        return [this, name](const std::int32_t& value) { events.push_back(name + " " + std::to_string(value)); };
    }

    int RegistryWarnings() const
    {
        int count = 0;
        for (const TST::LogEntry& entry : capture.Entries())
            count += entry.source == "GenericResponseHandler" ? 1 : 0;
        return count;
    }

    // Stands in for the process-wide reactor that the clients' proxies take.
    NETTEST::ManualTimerClock clock{true};
    TST::LogCapture capture;
    std::vector<std::string> events;
    QuestServiceClient quest;
};

TEST_F(CallbackClientTest, EachClientDrivesItsOwnProxyWithItselfAsListener)
{
    BuffServiceClient buff;
    TrainingMachinesServiceClient training;
    HighScoreServiceClient highScore;
    struct Case
    {
        JavaNET::Client* proxy;
        JavaNET::ResponseHandler* client;
        const char* code;
        std::vector<std::uint8_t> ids;
        std::vector<std::uint8_t> generated;
    } cases[] = {
        {quest.GetService(), &quest, "QLB", {1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 18, 19, 20, 21, 23, 24, 25, 26, 27},
         JavaNET::QuestService::QuestService::GetCommandIds()},
        {buff.GetService(), &buff, "BUF", {1, 2, 3, 4, 5, 6, 7}, JavaNET::BuffService::BuffService::GetCommandIds()},
        {training.GetService(), &training, "TMS", {0, 1, 2},
         JavaNET::TrainingMachinesService::TrainingMachinesService::GetCommandIds()},
        {highScore.GetService(), &highScore, "HSC", {1, 2, 3, 4, 5, 6, 7},
         JavaNET::HighScoreService::HighScoreService::GetCommandIds()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_NE(c.proxy, nullptr);
        EXPECT_EQ(c.proxy->GetServiceCode(), c.code);
        EXPECT_EQ(c.proxy->GetListener(), c.client);
        EXPECT_EQ(c.proxy->GetNetworkInterface().GetReactor(), ACE_Reactor::instance());
        EXPECT_EQ(c.generated, c.ids);
        for (const std::uint8_t id : c.ids)
            EXPECT_NE(c.proxy->GetNetworkInterface().GetMessageHandler(id), nullptr) << int(id);
        EXPECT_NE(dynamic_cast<JavaNET::ErrorMessageHandler*>(c.proxy->GetNetworkInterface().GetMessageHandler(255)),
                  nullptr);
    }
    // The container hands every operation on: 0 is refused by the proxy itself.
    quest.SetRequestTimeout(70);
    EXPECT_EQ(quest.GetService()->GetRequestTimeout(), 70u);
    quest.SetRequestTimeout(0);
    EXPECT_EQ(quest.GetService()->GetRequestTimeout(), JavaNET::Client::kDefaultRequestTimeout);
}

TEST_F(CallbackClientTest, CallsWriteTheirBodiesAndFileOneEntryEach)
{
    BuffServiceClient buff;
    TrainingMachinesServiceClient training;
    HighScoreServiceClient highScore;
    struct Case
    {
        const char* what;
        std::function<unsigned int()> call;
        std::function<std::string()> body;
        std::function<int()> command;
        int expectedCommand;
        const char* expectedBody;
    };
    const auto questBody = [this] { return LastBody(quest); };
    const auto questCommand = [this] { return LastCommand(quest); };
    const auto buffBody = [&] { return LastBody(buff); };
    const auto buffCommand = [&] { return LastCommand(buff); };
    const auto trainingBody = [&] { return LastBody(training); };
    const auto trainingCommand = [&] { return LastCommand(training); };
    const auto scoreBody = [&] { return LastBody(highScore); };
    const auto scoreCommand = [&] { return LastCommand(highScore); };
    const Case cases[] = {
        {"GetQuest", [&] { return quest.GetQuest(7, {}, {}, {}); }, questBody, questCommand, 1, "00000000 07000000"},
        {"pool ids", [&] { return quest.GetQuestIdsByQuestPoolIdsForToday({3, 9}, {}, {}, {}); }, questBody,
         questCommand, 19, "00000000 02000000 03000000 09000000"},
        {"no pool ids", [&] { return quest.GetQuestIdsByQuestPoolIdsForToday({}, {}, {}, {}); }, questBody,
         questCommand, 19, "00000000 00000000"},
        {"prerequisites", [&] { return quest.HaveQuestsPrerequisitesBeenCompleted(5, {1, 2}, {}, {}, {}); },
         questBody, questCommand, 20, "00000000 05000000 02000000 01000000 02000000"},
        {"no prerequisites", [&] { return quest.HaveQuestsPrerequisitesBeenCompleted(5, {}, {}, {}, {}); },
         questBody, questCommand, 20, "00000000 05000000 00000000"},
        {"UseBuffItem", [&] { return buff.UseBuffItem(12, 5000000000LL, {}, {}, {}); }, buffBody, buffCommand, 3,
         "00000000 0C000000 00F2052A 01000000"},
        {"GetMaxPercentageGains", [&] { return buff.GetMaxPercentageGains({}, {}, {}); }, buffBody, buffCommand, 5,
         ""},
        {"GetResetHoursInSeconds", [&] { return training.GetResetHoursInSeconds({}, {}, {}); }, trainingBody,
         trainingCommand, 0, ""},
        {"IncrementGauges", [&] { return training.IncrementGauges(3, {{9, 1.0f}, {4, 0.5f}}, {}, {}, {}); },
         trainingBody, trainingCommand, 1, "00000000 03000000 02000000 04000000 0000003F 09000000 0000803F"},
        {"no gauges", [&] { return training.IncrementGauges(3, {}, {}, {}, {}); }, trainingBody, trainingCommand, 1,
         "00000000 03000000 00000000"},
        {"GetBestAvatarNames", [&] { return highScore.GetBestAvatarNames(2, "ab", "", {}, {}, {}); }, scoreBody,
         scoreCommand, 4, "00000000 02000000 02000000 6162 0000 00000000"},
        {"SendLapScore", [&] { return highScore.SendLapScore(1, 2, "", "", 5, {}, {}, {}, {}); }, scoreBody,
         scoreCommand, 1, "00000000 01000000 02000000 00000000 00000000 05000000 00000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t pending = quest.GetPendingCount() + buff.GetPendingCount() + training.GetPendingCount()
                                    + highScore.GetPendingCount();
        const unsigned int correlator = c.call();
        EXPECT_EQ(c.command(), c.expectedCommand);
        EXPECT_EQ(c.body(), Spaced(c.expectedBody));
        EXPECT_EQ(quest.GetPendingCount() + buff.GetPendingCount() + training.GetPendingCount()
                      + highScore.GetPendingCount(),
                  pending + 1);
        EXPECT_NE(correlator, 0u);
    }
    EXPECT_EQ(RegistryWarnings(), 0);
}

TEST_F(CallbackClientTest, LateReplyAfterTimeOutIsOnlyLoggedAndDropped)
{
    quest.SetRequestTimeout(50);
    for (int i = 0; i < 7; ++i)
        Sent(quest, quest.GetQuestIdFromQuestPoolId(1, 2, OnInt("pool"), OnError("pool"), OnTimeout("pool")));
    clock.RunFor(60, 10);
    EXPECT_EQ(events, std::vector<std::string>(7, "pool timeout"));
    EXPECT_EQ(quest.GetPendingCount(), 0u);

    capture.Clear();
    Reply(quest, 27, 7, "00000000 05000000");
    EXPECT_EQ(events.size(), 7u);
    EXPECT_EQ(capture.Count("response received to unregistered correlator: 7 (command 27, dropped; 0 more not logged)",
                            "ERROR", "Quarrow.JavaNET"),
              1);
    EXPECT_EQ(RegistryWarnings(), 0);
}

TEST_F(CallbackClientTest, RepliesRunTheirOwnResultCallbackOnce)
{
    const unsigned int first = quest.AddQuestToAvatar(1, 2, OnInt("first"), OnError("first"), OnTimeout("first"));
    const unsigned int second = quest.AddQuestToAvatar(3, 4, OnInt("second"), OnError("second"), OnTimeout("second"));
    const unsigned int silent = quest.AddQuestToAvatar(5, 6, {}, {}, {});
    ASSERT_NE(first, second);
    Reply(quest, 5, second, "00000000 16000000");
    Reply(quest, 5, first, "00000000 0B000000");
    Reply(quest, 5, silent, "00000000 01000000");
    EXPECT_EQ(events, (std::vector<std::string>{"second 22", "first 11"}));
    EXPECT_EQ(quest.GetPendingCount(), 0u);
    // An empty result callback is skipped without a word.
    EXPECT_EQ(RegistryWarnings(), 0);

    // A call of the "nothing" kind: its result callback has no argument, whatever the body holds.
    const unsigned int active = quest.MarkAsActive(1, 2, OnDone("active"), OnError("active"), OnTimeout("active"));
    Reply(quest, 25, active, "ffff");
    EXPECT_EQ(events.back(), "active done");
}

TEST_F(CallbackClientTest, ResultCallbackMayStartTheNextCall)
{
    unsigned int next = 0;
    const unsigned int first = quest.GetQuestIdFromQuestPoolId(1, 2, [&](const std::int32_t& value) {
        EXPECT_FALSE(quest.IsPending(value));
        next = quest.GetQuestIdFromQuestPoolId(value, 3, OnInt("next"), {}, {});
    }, {}, {});
    Reply(quest, 27, first, "00000000 01000000");
    EXPECT_NE(next, 0u);
    EXPECT_NE(next, first);
    EXPECT_TRUE(quest.IsPending(next));
    EXPECT_FALSE(quest.IsPending(first));
    Reply(quest, 27, next, "00000000 09000000");
    EXPECT_EQ(events, std::vector<std::string>{"next 9"});
}

TEST_F(CallbackClientTest, ErrorReplyRunsOnlyTheErrorCallback)
{
    const unsigned int c = quest.MarkAsActive(1, 2, OnDone("active"), OnError("active"), OnTimeout("active"));
    // Version, the two codes, the text.
    Reply(quest, 255, c, "00000000 03000000 04000000 03000000 626164");
    EXPECT_EQ(events, std::vector<std::string>{"active error 3 4 bad"});
    // Answered: a second reply is nobody's.
    Reply(quest, 25, c, "");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(capture.Contains("response received to unregistered correlator: " + std::to_string(c) +
                                     " (command 25, dropped; 0 more not logged)",
                                 "ERROR"));
}

// No call waits for ever: a reply of another call's kind fails it once.
TEST_F(CallbackClientTest, ReplyOfAnotherResultTypeFailsThePendingCallOnce)
{
    const unsigned int c = quest.MarkAsActive(1, 2, OnDone("active"), OnError("active"), OnTimeout("active"));
    quest.GetQuest(c, JavaNET::QuestService::Quest{});
    EXPECT_TRUE(capture.Contains("ResponseHandler is of unknown type", "WARN", "Quarrow.JavaNET"));
    EXPECT_FALSE(quest.IsPending(c));
    quest.MarkAsActive(c);
    quest.HandleError(c, 1, 2, "late");
    quest.HandleTimeout(c);
    EXPECT_EQ(events, std::vector<std::string>{"active error 0 2 Reply of another kind than the call's"});

    // On the wire: a reply under another call's command id, even one of
    // the same result type, fails the call through its error callback once.
    events.clear();
    const unsigned int d = quest.MarkAsActive(1, 2, OnDone("active"), OnError("active"), OnTimeout("active"));
    const unsigned int e = quest.AddQuestToAvatar(1, 2, OnInt("add"), OnError("add"), OnTimeout("add"));
    const unsigned int f = quest.AddQuestToAvatar(3, 4, OnInt("other"), OnError("other"), OnTimeout("other"));
    Reply(quest, 5, d, "00000000 01000000");
    Reply(quest, 27, e, "00000000 02000000");
    Reply(quest, 5, d, "00000000 01000000");
    Reply(quest, 5, f, "00000000 03000000");
    EXPECT_EQ(events, (std::vector<std::string>{"active error 0 2 Reply of command 5 to a request of command 25",
                                                "add error 0 2 Reply of command 27 to a request of command 5",
                                                "other 3"}));
    EXPECT_EQ(quest.GetPendingCount(), 0u);
}

TEST_F(CallbackClientTest, SecondHolderUnderAFiledCorrelatorIsRefusedThroughItsErrorCallback)
{
    // A transport switched under the client can number from 1 again.
    quest.AddResponseHandler(1, std::make_shared<JavaNET::GenericSingleResponseHandler<JavaNET::ResultCallback<std::int32_t>>>(
                                    OnInt("earlier"), OnError("earlier"), OnTimeout("earlier")));
    const unsigned int c = quest.AddQuestToAvatar(1, 2, OnInt("later"), OnError("later"), OnTimeout("later"));
    ASSERT_EQ(c, 1u);
    EXPECT_EQ(events, std::vector<std::string>{"later error 255 1 Duplicate correlator"});
    Reply(quest, 5, 1, "00000000 04000000");
    EXPECT_EQ(events.back(), "earlier 4");
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CallbackClientTest, DestroyingAClientRunsNothingPending)
{
    quest.SetRequestTimeout(50);
    {
        BuffServiceClient buff;
        buff.SetRequestTimeout(50);
        buff.UseBoostItem(1, 2, OnDone("boost"), OnError("boost"), OnTimeout("boost"));
        buff.GetMaxPercentageGains([&](const std::vector<std::int32_t>&) { events.push_back("gains"); },
                                   OnError("gains"), OnTimeout("gains"));
        EXPECT_EQ(buff.GetPendingCount(), 2u);
    }
    clock.RunFor(100, 10);
    EXPECT_TRUE(events.empty());
}

TEST_F(CallbackClientTest, ResultsAreDecodedForTheirCallbacks)
{
    HighScoreServiceClient highScore;
    const JavaNET::HighScoreService::ScoreInfo fresh;
    EXPECT_FALSE(fresh.alreadyHasPersonalHighScore || fresh.hasImprovedPersonalHighScore || fresh.isInHallOfFame);
    EXPECT_EQ(fresh.oldScore + fresh.newScore + fresh.worldRank, 0);
    EXPECT_EQ(fresh.scoreType, "");

    JavaNET::HighScoreService::ScoreInfo got;
    const unsigned int lap = highScore.SendLapScore(1, 2, "a", "b", 3, {4}, [&](const auto& info) { got = info; },
                                                    OnError("lap"), {});
    Reply(highScore, 1, lap, "00000000 010001 00 0A000000 14000000 03000000 03000000 6C6170");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(got.alreadyHasPersonalHighScore);
    EXPECT_FALSE(got.hasImprovedPersonalHighScore);
    EXPECT_TRUE(got.isInHallOfFame);
    EXPECT_EQ(got.oldScore, 10);
    EXPECT_EQ(got.newScore, 20);
    EXPECT_EQ(got.worldRank, 3);
    EXPECT_EQ(got.scoreType, "lap");

    std::vector<JavaNET::QuestService::ComboQuestState> combos;
    const auto keep = [&](const std::vector<JavaNET::QuestService::ComboQuestState>& value) { combos = value; };
    const unsigned int combo = quest.GetAvatarComboQuests(9, keep, OnError("combo"), {});
    Reply(quest, 21, combo, "00000000 01000000 01000000 02000000 03000000 04000000 05000000 0001");
    ASSERT_EQ(combos.size(), 1u);
    EXPECT_EQ(combos[0].id, 1);
    EXPECT_EQ(combos[0].comboQuestId, 2);
    EXPECT_EQ(combos[0].key, 3);
    EXPECT_EQ(combos[0].maxIteration, 4);
    EXPECT_EQ(combos[0].currentIteration, 5);
    EXPECT_FALSE(combos[0].wasYesterday);
    EXPECT_TRUE(combos[0].isToday);

    std::map<std::int32_t, std::int32_t> pools;
    const unsigned int today = quest.GetQuestIdsByQuestPoolIdsForToday(
        {5}, [&](const std::map<std::int32_t, std::int32_t>& value) { pools = value; }, OnError("pools"), {});
    Reply(quest, 19, today, "00000000 02000000 05000000 01000000 05000000 02000000");
    EXPECT_EQ(pools, (std::map<std::int32_t, std::int32_t>{{5, 1}}));
    EXPECT_TRUE(events.empty());
}

TEST_F(CallbackClientTest, UnreadableRepliesEndAtTheErrorCallback)
{
    struct Case
    {
        const char* what;
        std::function<unsigned int()> call;
        std::uint8_t command;
        const char* body;
        const char* error;
    };
    const Case cases[] = {
        {"count cut", [&] { return quest.GetAvatarComboQuests(9, [&](const auto&) { events.push_back("combo"); },
                                                               OnError("c"), {}); },
         21, "00000000 0100", "c error 0 2 Read Failed: std::vector"},
        {"element cut", [&] { return quest.GetAvatarComboQuests(9, [&](const auto&) { events.push_back("combo"); },
                                                                 OnError("c"), {}); },
         21, "00000000 01000000 01000000 02000000 03000000", "c error 0 2 Read Failed: S32"},
        {"no version", [&] { return quest.AddQuestToAvatar(1, 2, OnInt("add"), OnError("c"), {}); }, 5, "00",
         "c error 0 2 Read Failed: Version not found"},
        {"lying count", [&] { return quest.HaveQuestsPrerequisitesBeenCompleted(1, {}, [&](const auto&) {
                                  events.push_back("map"); }, OnError("c"), {}); },
         20, "00000000 FFFFFFFF 01000000 01", "c error 0 2 Read Failed: S32"},
        {"quest cut", [&] { return quest.GetQuest(1, [&](const auto&) { events.push_back("quest"); },
                                                   OnError("c"), {}); },
         1, "00000000 04000000 0100", "c error 0 2 Read Failed: std::vector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        const unsigned int correlator = c.call();
        Reply(quest, c.command, correlator, c.body);
        EXPECT_EQ(events, std::vector<std::string>{c.error});
        EXPECT_FALSE(quest.IsPending(correlator));
    }

    // A failing result callback: its entry is already gone, so the error finds nothing.
    events.clear();
    const unsigned int thrower = quest.AddQuestToAvatar(
        1, 2, [](const std::int32_t&) { throw std::runtime_error("callback failed"); }, OnError("thrower"), {});
    Reply(quest, 5, thrower, "00000000 01000000");
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(capture.Contains("No response handler found for correlator " + std::to_string(thrower)));
}

TEST_F(CallbackClientTest, FailuresOfACallWithoutErrorCallbacksRunNothing)
{
    TrainingMachinesServiceClient training;
    training.SetRequestTimeout(50);
    const unsigned int gauges
        = training.GetTrainingGauges(4, [&](const auto&) { events.push_back("gauges"); }, {}, {});
    Reply(training, 255, gauges, "00000000 01000000 02000000 00000000");
    EXPECT_EQ(training.GetPendingCount(), 0u);
    const unsigned int again
        = Sent(training, training.GetTrainingGauges(4, [&](const auto&) { events.push_back("gauges"); }, {}, {}));
    clock.RunFor(60, 10);
    EXPECT_FALSE(training.IsPending(again));
    EXPECT_TRUE(events.empty());
}

} // namespace
