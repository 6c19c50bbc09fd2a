/*
 * Runs Lua scripts against the quest, buff, highscore and training clients and checks the bytes
 * sent and the script function each answer reaches. Quest and buff calls return a per-client
 * request id and answer through named functions in the client's table; highscore and training
 * calls return nothing and answer through the function passed in the call. A test either pumps the
 * clients against the fake back end or switches them to the queued transport and hands in replies
 * and time-outs by correlator. Either way the functions made by rec leave one line per call for
 * Got.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/BuffClient.h"
#include "library/dev/src/onlineframework/HighscoreServiceClient.h"
#include "library/dev/src/onlineframework/QuestClient.h"
#include "library/dev/src/onlineframework/TrainingServiceClient.h"
#include "library/dev/src/onlineframework/testing/QueuedTransport.h"
#include "library/dev/src/onlineframework/tests/support/ScriptedClientTest.h"
#include "library/dev/src/onlineframework/tests/support/WireReply.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using OFWTEST::WireReply;
using OnlineFramework::Testing::QueuedTransport;

// Every callback of the quest and buff tables recording its calls.
const char* const kCallbackTables = R"(
for _, name in ipairs({'MarkAsActiveCallback', 'UnmarkActiveCallback', 'GetQuestIdFromQuestPoolIdCallback',
                       'OnError'}) do
  Client.Quest[name] = rec(name)
end
for _, name in ipairs({'OnAllAvatarBuffs', 'OnMaxPercentageGains', 'UseBoostItemCallback', 'UseBuffItemCallback',
                       'GetPercentageGainForActivityCallback', 'GetNonExpiredBuffsOverriddenByBoostItemCallback',
                       'GetNonExpiredBuffsOverriddenByBuffItemCallback', 'OnError'}) do
  Client.Buff[name] = rec('Buff.' .. name)
end
)";

// The four callback-function clients on the fake back end, their tables in
// a fresh state's "Client".
class CallbackClientTest : public OFWTEST::ScriptedClientTest
{
protected:
    CallbackClientTest()
    {
        // Registration has to come before kCallbackTables runs, because that script assigns into
        // Client.Quest and Client.Buff. The buff names get the prefix "Buff.", so the two OnError
        // functions can be told apart in the recorded lines.
        quest.RegisterLua(clientTable);
        buff.RegisterLua(clientTable);
        highscore.RegisterLua(clientTable);
        training.RegisterLua(clientTable);
        ConnectDirectly(Clients());
        EXPECT_EQ(state->DoString(kCallbackTables), 0);
    }
    ~CallbackClientTest() override
    {
        // Runs before the client members and then the base class are destroyed, so the clients
        // drop their script functions while the inherited parts still exist.
        // ReleasedClientsCallNothing has already reset two of them by then, so a second reset must
        // do no harm.
        quest.ResetScriptReferences();
        buff.ResetScriptReferences();
        highscore.ResetScriptReferences();
        training.ResetScriptReferences();
    }

    std::vector<JavaNET::ClientInterface*> Clients() { return {&quest, &buff, &highscore, &training}; }
    // Every client on the queued transport: nothing leaves, replies are handed in.
    void UseQueuedTransport()
    {
        for (JavaNET::ClientInterface* each : Clients())
            each->SetImplementation(&transport);
    }
    void UpdateAll()
    {
        for (JavaNET::ClientInterface* each : Clients())
            each->Update();
    }
    bool PumpUntil(const std::function<bool()>& done) { return ScriptedClientTest::PumpUntil(Clients(), done); }
    // The correlator of the n-th request the queued transport took.
    unsigned int Sent(std::size_t index) const { return transport.GetRequests().at(index).correlator; }

    // Declared before the clients, so it is destroyed after them and the pointer given to
    // SetImplementation stays valid for their whole life. Sent indexes its requests in sending
    // order, across all clients, and throws when there is no such request.
    QueuedTransport transport{100};
    OnlineFramework::QuestClient quest;
    OnlineFramework::BuffClient buff;
    OnlineFramework::HighscoreServiceClient highscore;
    OnlineFramework::TrainingServiceClient training;
};

TEST_F(CallbackClientTest, QuestRequestIdsReachTheirCallbacks)
{
    // Commands 25 and 26 are answered with an empty body, so their callbacks get the request id
    // alone; 27 carries one integer, which follows the id: "GetQuestIdFromQuestPoolIdCallback 3
    // -7".
    backEnd.SetAnswer("QLB", 25, BackEndAnswer::Reply(WireReply()));
    backEnd.SetAnswer("QLB", 26, BackEndAnswer::Reply(WireReply()));
    backEnd.SetAnswer("QLB", 27, BackEndAnswer::Reply(WireReply().I32(-7)));
    // Fractions are cut towards zero: 3.9 and -4.9 must arrive as 3 and -4, where rounding down
    // would send -5.
    EXPECT_EQ(Run("a = Client.Quest:MarkAsActive(1, 2) b = Client.Quest:UnmarkActive(3.9, -4.9) "
                  "c = Client.Quest:GetQuestIdFromQuestPoolId(5, 6)"),
              "");
    EXPECT_EQ(Text("a") + Text("b") + Text("c"), "123");
    ASSERT_TRUE(PumpUntil([&] { return Got().size() == 3u; }));
    EXPECT_EQ(SortedGot(), std::vector<std::string>({"GetQuestIdFromQuestPoolIdCallback 3 -7", "MarkAsActiveCallback 1",
                                                     "UnmarkActiveCallback 2"}));
    std::vector<std::string> bodies;
    // Each body is turned into a short label by comparing it with the expected bytes, so a wrong
    // body shows up as "?" beside its command. Sorting then removes the order of arrival.
    for (const JavaNET::Testing::BackEndRequest& request : backEnd.GetRequests())
        bodies.push_back(std::to_string(request.command) + ":" +
                         (request.body == WireReply().I32(1).I32(2).Bytes()    ? "1,2"
                          : request.body == WireReply().I32(3).I32(-4).Bytes() ? "3,-4"
                          : request.body == WireReply().I32(5).I32(6).Bytes()  ? "5,6"
                                                                               : "?"));
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, std::vector<std::string>({"25:1,2", "26:3,-4", "27:5,6"}));

    // A wrong type sends nothing and leaves the counter.
    EXPECT_NE(Run("Client.Quest.MarkAsActive(Client.Quest, 1, 'x')").find("bad argument #3"), std::string::npos);
    // A string of digits is refused as well, although Lua itself would convert it in arithmetic.
    EXPECT_NE(Run("Client.Quest:GetQuestIdFromQuestPoolId('1', 2)").find("bad argument"), std::string::npos);
    EXPECT_EQ(quest.GetRequestCounter(), 3u);
    EXPECT_EQ(Run("d = Client.Quest:MarkAsActive(1, 2)"), "");
    EXPECT_EQ(Text("d"), "4");
}

TEST_F(CallbackClientTest, QuestTimeOutCallsOnErrorOnce)
{
    UseQueuedTransport();
    EXPECT_EQ(Run("a = Client.Quest:MarkAsActive(1, 2) b = Client.Quest:GetQuestIdFromQuestPoolId(1, 2)"), "");
    // The first time-out completes request 1; the second one and the late reply with the same
    // correlator then find nothing to answer, so "OnError 1" is recorded once and
    // MarkAsActiveCallback not at all.
    quest.HandleTimeout(Sent(0));
    quest.HandleTimeout(Sent(0));
    QueuedTransport::Deliver(*quest.GetService(), 25, Sent(0), WireReply());
    // Command 255 is an error answer, matched to its request by the correlator and not by the
    // command. Its two integers and text follow the request id: 1, 5 and "down" give "OnError 2 1
    // 5 down".
    QueuedTransport::Deliver(*quest.GetService(), 255, Sent(1), WireReply().I32(1).I32(5).Str("down"));
    UpdateAll();
    EXPECT_EQ(Got(), std::vector<std::string>({"OnError 1 42 42 Request Timeout", "OnError 2 1 5 down"}));
    EXPECT_EQ(quest.GetPendingCount(), 0u);

    // The hub's own quest calls pass by the counter.
    quest.GetQuestRewardsForAvatar(1, 2, {}, {}, {});
    EXPECT_EQ(quest.GetRequestCounter(), 2u);
}

TEST_F(CallbackClientTest, ReplacedQuestTableGetsOnlyTheErrors)
{
    UseQueuedTransport();
    // The old table stays reachable as "registered", since the new one has no MarkAsActive to
    // call. A success goes to the callback in the table the client registered, so NewMark must
    // stay silent, while OnError is looked up in whatever Client.Quest holds when the error comes.
    ASSERT_EQ(state->DoString("registered = Client.Quest "
                              "Client.Quest = {OnError = rec('NewOnError'), MarkAsActiveCallback = rec('NewMark')}"),
              0);
    EXPECT_EQ(Run("registered:MarkAsActive(1, 2) registered:MarkAsActive(1, 2)"), "");
    QueuedTransport::Deliver(*quest.GetService(), 25, Sent(0), WireReply());
    QueuedTransport::Deliver(*quest.GetService(), 255, Sent(1), WireReply().I32(1).I32(5).Str("down"));
    UpdateAll();
    EXPECT_EQ(Got(), std::vector<std::string>({"MarkAsActiveCallback 1", "NewOnError 2 1 5 down"}));

    // "Client" no table: errors are dropped without a word.
    TST::LogCapture log;
    ASSERT_EQ(state->DoString("Client = 3"), 0);
    quest.OnError(9, 1, 1, "x");
    EXPECT_EQ(Got().size(), 2u);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CallbackClientTest, FailingQuestCallbackIsLabelled)
{
    TST::LogCapture log;
    UseQueuedTransport();
    // Both functions raise an error when called. The client has to catch it and log it under the
    // callback's name, and the first failure must not keep the second answer from being handled.
    ASSERT_EQ(state->DoString("function Client.Quest.MarkAsActiveCallback() error('boom') end "
                              "function Client.Quest.OnError() error('boom') end"),
              0);
    EXPECT_EQ(Run("Client.Quest:MarkAsActive(1, 2) Client.Quest:MarkAsActive(1, 2)"), "");
    QueuedTransport::Deliver(*quest.GetService(), 25, Sent(0), WireReply());
    QueuedTransport::Deliver(*quest.GetService(), 255, Sent(1), WireReply().I32(1).I32(5).Str("down"));
    UpdateAll();
    EXPECT_EQ(log.Count("MarkAsActiveCallback:", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count("OnError:", "ERROR", "Quarrow.OFW"), 1);
}

std::string BuffList(std::initializer_list<std::int64_t> ids)
{
    // Writes the count, then per buff the id, type id, type code, avatar id, origin, good type
    // code, the seven integers 10 to 16 and a last 64-bit 99. The integers differ so that two
    // swapped fields change the result: 10 becomes XpBuffActivityId and 16 DurationLeft. The 99
    // appears in no field of the expected table. An empty list is just the count 0.
    WireReply reply;
    reply.U32(static_cast<std::uint32_t>(ids.size()));
    for (const std::int64_t id : ids) {
        reply.I64(id).I64(2).Str("x").I32(5).I32(3).Str("good");
        for (std::int32_t value = 10; value < 17; ++value)
            reply.I32(value);
        reply.I64(99);
    }
    return reply;
}

TEST_F(CallbackClientTest, BuffRequestsAndTheirBodies)
{
    UseQueuedTransport();
    // The quest call comes first to show that each client counts for itself: q and b1 are both 1.
    // The arguments of GetMaxPercentageGains are ignored, so its body is empty. 2^40 and -1 check
    // that item ids travel as signed 64-bit values, and 7.5 is cut to 7.
    EXPECT_EQ(Run("q = Client.Quest:MarkAsActive(1, 2) "
                  "b1 = Client.Buff:GetMaxPercentageGains(5, 6) b2 = Client.Buff:UseBoostItem(1, 2^40) "
                  "b3 = Client.Buff:GetNonExpiredBuffsOverriddenByBoostItem(1, -1) "
                  "b4 = Client.Buff:GetAllAvatarBuffs(7.5) b5 = Client.Buff:UseBuffItem(-2, 3) "
                  "b6 = Client.Buff:GetPercentageGainForActivity(1, 2) "
                  "b7 = Client.Buff:GetNonExpiredBuffsOverriddenByBuffItem(4, -5)"),
              "");
    EXPECT_EQ(Text("q"), "1");
    EXPECT_EQ(Text("b1") + Text("b2") + Text("b3") + Text("b4") + Text("b5") + Text("b6") + Text("b7"), "1234567");
    const std::vector<QueuedTransport::Request>& requests = transport.GetRequests();
    ASSERT_EQ(requests.size(), 8u);
    const std::pair<int, std::string> expected[] = {
        {5, ""},
        {4, WireReply().I32(1).I64(std::int64_t(1) << 40)},
        {7, WireReply().I32(1).I64(-1)},
        {1, WireReply().I32(7)},
        {3, WireReply().I32(-2).I64(3)},
        {2, WireReply().I32(1).I32(2)},
        {6, WireReply().I32(4).I64(-5)},
    };
    // Request 0 is the quest call, hence i + 1: expected[0] belongs to b1, the second request
    // sent.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(requests[i + 1].serviceCode, "BUF");
        EXPECT_EQ(requests[i + 1].command, expected[i].first) << i;
        EXPECT_EQ(requests[i + 1].body, expected[i].second) << i;
    }
    EXPECT_NE(Run("Client.Buff:UseBoostItem(1, '2')").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Buff:GetAllAvatarBuffs('x')"), "");
    EXPECT_EQ(buff.GetRequestCounter(), 7u);
    EXPECT_EQ(transport.GetRequests().size(), 8u);
}

TEST_F(CallbackClientTest, BuffAnswersFromTheirPlaces)
{
    UseQueuedTransport();
    EXPECT_EQ(Run("Client.Buff:GetAllAvatarBuffs(1) Client.Buff:GetAllAvatarBuffs(1) "
                  "Client.Buff:GetMaxPercentageGains() Client.Buff:UseBoostItem(1, 2) Client.Buff:UseBuffItem(1, 2) "
                  "Client.Buff:GetPercentageGainForActivity(1, 2) "
                  "Client.Buff:GetNonExpiredBuffsOverriddenByBoostItem(1, 2) "
                  "Client.Buff:GetNonExpiredBuffsOverriddenByBuffItem(1, 2)"),
              "");
    JavaNET::Client& service = *buff.GetService();
    // Request ids run one ahead of the index: Sent(2) is request 3. Sent(1) stays unanswered here
    // and is timed out at the end of the test, after Client.Buff has been replaced.
    QueuedTransport::Deliver(service, 1, Sent(0), WireReply().U32(0));
    QueuedTransport::Deliver(service, 5, Sent(2), WireReply().U32(3).I32(10).I32(20).I32(30));
    QueuedTransport::Deliver(service, 4, Sent(3), WireReply());
    QueuedTransport::Deliver(service, 3, Sent(4), WireReply());
    QueuedTransport::Deliver(service, 2, Sent(5), WireReply().I32(-8));
    // 2^53 + 1 is the first positive whole number a double cannot hold. The recorded text,
    // 9.007199254741e+15, shows too few digits to tell it from 2^53, so only the size of the id is
    // checked.
    QueuedTransport::Deliver(service, 7, Sent(6), BuffList({(std::int64_t(1) << 53) + 1}));
    QueuedTransport::Deliver(service, 6, Sent(7), BuffList({}));
    UpdateAll();
    const std::string oneBuff = "{1={AvatarId=5,BuffOrigin=3,CharacsBuffActivityId=14,CharacsPercentageGain=15,"
                                "DurationLeft=16,GoldBuffActivityId=12,GoldPercentageGain=13,GoodTypeCode=good,"
                                "Id=9.007199254741e+15,TypeCode=x,TypeId=2,XpBuffActivityId=10,XpPercentageGain=11}}";
    EXPECT_EQ(Got(), std::vector<std::string>({"Buff.OnAllAvatarBuffs 1 {}", "Buff.OnMaxPercentageGains 3 {1=10,2=20,3=30}",
                                               "Buff.UseBoostItemCallback 4", "Buff.UseBuffItemCallback 5",
                                               "Buff.GetPercentageGainForActivityCallback 6 -8",
                                               "Buff.GetNonExpiredBuffsOverriddenByBoostItemCallback 7 " + oneBuff,
                                               "Buff.GetNonExpiredBuffsOverriddenByBuffItemCallback 8 {}"}));

    // A replaced "Client.Buff": its OnAllAvatarBuffs and OnError; the rest from the registered table.
    ASSERT_EQ(state->DoString("got = {} registered = Client.Buff "
                              "Client.Buff = {OnAllAvatarBuffs = rec('New.OnAllAvatarBuffs'), OnError = rec('New.OnError'),"
                              "  OnMaxPercentageGains = rec('New.OnMaxPercentageGains')}"),
              0);
    EXPECT_EQ(Run("registered:GetMaxPercentageGains() registered:GetAllAvatarBuffs(2) registered:UseBoostItem(1, 2)"), "");
    QueuedTransport::Deliver(service, 5, Sent(8), WireReply().U32(0));
    QueuedTransport::Deliver(service, 1, Sent(9), WireReply().U32(0));
    // Request 2 was made while the first table was in place, yet its error goes to New.OnError,
    // because the table is looked up when the error arrives. Request 11 sorts before 2 because the
    // lines are compared as text.
    buff.HandleTimeout(Sent(10));
    buff.HandleTimeout(Sent(1));
    UpdateAll();
    EXPECT_EQ(SortedGot(), std::vector<std::string>({"Buff.OnMaxPercentageGains 9 {}", "New.OnAllAvatarBuffs 10 {}",
                                                     "New.OnError 11 42 42 Request Timeout",
                                                     "New.OnError 2 42 42 Request Timeout"}));
}

TEST_F(CallbackClientTest, HighscoresToTheFunctionGiven)
{
    // The reply is a count and then the values in the order personal, world, personal lap, world
    // lap, so 20 is WorldHighscore and 30 PersonalLapHighscore.
    backEnd.SetAnswer("HSC", 3, BackEndAnswer::Reply(WireReply().U32(4).I32(10).I32(20).I32(30).I32(40)));
    EXPECT_NE(Run("Client.HighscoreService.GetPersonalAndGameHighscores(Client.HighscoreService, 1, 'x', 'a', 'b', "
                  "print)")
                  .find("bad argument #3"),
              std::string::npos);
    EXPECT_NE(Run("Client.HighscoreService:GetBestAvatarNames(1, 2, 'b', print)").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run("r = Client.HighscoreService:GetPersonalAndGameHighscores(1, 2.5, 'a', 'b', rec('scores'))"), "");
    EXPECT_TRUE(Global("r").IsNil());
    ASSERT_TRUE(PumpUntil([&] { return Got().size() == 1u; }));
    EXPECT_EQ(Got()[0], "scores {PersonalHighscore=10,PersonalLapHighscore=30,WorldHighscore=20,WorldLapHighscore=40}");
    ASSERT_EQ(backEnd.CountRequests(), 1u);
    EXPECT_EQ(backEnd.GetRequests()[0].body, WireReply().I32(1).I32(2).Str("a").Str("b").Bytes());
}

TEST_F(CallbackClientTest, HighscoreAnswersInAnyOrderAndShortReplies)
{
    TST::LogCapture log;
    UseQueuedTransport();
    // A nil function does not stop the call: the third request is sent like the others, and only
    // its answer leads to the one "m_functionObj.IsFunction()" entry counted below.
    EXPECT_EQ(Run("Client.HighscoreService:GetPersonalAndGameHighscores(1, 2, 'a', 'b', rec('first')) "
                  "Client.HighscoreService:GetPersonalAndGameHighscores(1, 2, 'a', 'b', rec('second')) "
                  "Client.HighscoreService:GetPersonalAndGameHighscores(1, 2, 'a', 'b', nil) "
                  "Client.HighscoreService:GetBestAvatarNames(1, 'c', 'd', rec('names')) "
                  "Client.HighscoreService:GetBestAvatarNames(1, 'c', 'd', rec('none'))"),
              "");
    ASSERT_EQ(transport.GetRequests().size(), 5u);
    EXPECT_EQ(transport.GetRequests()[3].body, WireReply().I32(1).Str("c").Str("d").Bytes());
    JavaNET::Client& service = *highscore.GetService();
    // The count decides which fields exist: with 3 values WorldLapHighscore is left out, with 5
    // the last one, 8, is dropped. Answering the second request before the first shows that each
    // answer finds its own function by correlator.
    QueuedTransport::Deliver(service, 3, Sent(1), WireReply().U32(3).I32(1).I32(2).I32(3));
    QueuedTransport::Deliver(service, 3, Sent(0), WireReply().U32(5).I32(4).I32(5).I32(6).I32(7).I32(8));
    QueuedTransport::Deliver(service, 3, Sent(2), WireReply().U32(0));
    // Only the first name is passed on, as BestAvatarName; an empty list gives an empty table, not
    // nil.
    QueuedTransport::Deliver(service, 4, Sent(3), WireReply().U32(2).Str("ann").Str("bob"));
    QueuedTransport::Deliver(service, 4, Sent(4), WireReply().U32(0));
    UpdateAll();
    EXPECT_EQ(Got(), std::vector<std::string>(
                         {"second {PersonalHighscore=1,PersonalLapHighscore=3,WorldHighscore=2}",
                          "first {PersonalHighscore=4,PersonalLapHighscore=6,WorldHighscore=5,WorldLapHighscore=7}",
                          "names {BestAvatarName=ann}", "none {}"}));
    int notAFunction = 0;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.logger == "Quarrow.LUA.Exception" && entry.message.find("m_functionObj.IsFunction()") != std::string::npos)
            ++notAFunction;
    EXPECT_EQ(notAFunction, 1);

    // Errors and time-outs reach no script.
    EXPECT_EQ(Run("Client.HighscoreService:GetBestAvatarNames(1, 'c', 'd', rec('never'))"), "");
    // Sent(5) is the request just made. The time-out must clear it from the pending ones though
    // nothing is called, so the four recorded lines stay four.
    highscore.HandleTimeout(Sent(5));
    EXPECT_EQ(Got().size(), 4u);
    EXPECT_EQ(highscore.GetPendingCount(), 0u);
}

TEST_F(CallbackClientTest, TrainingGaugesToTheirOwnFunctions)
{
    UseQueuedTransport();
    EXPECT_NE(Run("Client.TrainingService:GetTrainingGauges('7', rec('x'))").find("bad argument"), std::string::npos);
    EXPECT_TRUE(transport.GetRequests().empty());
    EXPECT_EQ(Run("r = Client.TrainingService:GetTrainingGauges(7.9, rec('one')) "
                  "Client.TrainingService:GetTrainingGauges(-1, rec('two'))"),
              "");
    EXPECT_TRUE(Global("r").IsNil());
    ASSERT_EQ(transport.GetRequests().size(), 2u);
    EXPECT_EQ(transport.GetRequests()[0].body, WireReply().I32(7).Bytes());
    EXPECT_EQ(transport.GetRequests()[1].body, WireReply().I32(-1).Bytes());
    JavaNET::Client& service = *training.GetService();
    // The seconds are sent as 64 bits but only the low 32 arrive in the script: 2^32 + 7 becomes
    // 7.
    QueuedTransport::Deliver(service, 2, Sent(1), WireReply().I64((std::int64_t(1) << 32) + 7).U32(0));
    QueuedTransport::Deliver(service, 2, Sent(0),
                             WireReply().I64(30).U32(2).I32(9).F32(0.5f).I32(3).F32(2.0f));
    QueuedTransport::Deliver(service, 2, Sent(0), WireReply().I64(30).U32(0));  // answered already
    UpdateAll();
    EXPECT_EQ(Got(), std::vector<std::string>({"two {GaugeValues={},SecondsBeforeReset=7}",
                                               "one {GaugeValues={3=2,9=0.5},SecondsBeforeReset=30}"}));
}

TEST_F(CallbackClientTest, ReleasedClientsCallNothing)
{
    UseQueuedTransport();
    EXPECT_EQ(Run("Client.Quest:MarkAsActive(1, 2) Client.Buff:GetMaxPercentageGains() "
                  "Client.TrainingService:GetTrainingGauges(1, rec('t'))"),
              "");
    // The references are dropped while requests are still open, so the replies and the time-out
    // below meet clients without script functions. The training request stays unanswered to the
    // end, and UpdateAll must cope with that too.
    quest.ResetScriptReferences();
    buff.ResetScriptReferences();
    QueuedTransport::Deliver(*quest.GetService(), 25, Sent(0), WireReply());
    QueuedTransport::Deliver(*buff.GetService(), 5, Sent(1), WireReply().U32(0));
    quest.HandleTimeout(Sent(0));
    UpdateAll();
    EXPECT_EQ(Got().size(), 0u);
}

} // namespace
