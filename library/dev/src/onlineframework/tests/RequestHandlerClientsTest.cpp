#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/onlineframework/LotteryClient.h"
#include "library/dev/src/onlineframework/NPCClient.h"
#include "library/dev/src/onlineframework/SportEventClient.h"
#include "library/dev/src/onlineframework/TokenClient.h"
#include "library/dev/src/onlineframework/testing/QueuedTransport.h"
#include "library/dev/src/onlineframework/tests/support/ScriptedClientTest.h"
#include "library/dev/src/onlineframework/tests/support/WireReply.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using OFWTEST::WireReply;

// The city's tables, every function recording its calls.
const char* const kCityTables = R"(
Meridel = {
  LuckyDip = {WinPrizeReceived = rec('WinPrizeReceived'), LotteryFeeReceived = rec('LotteryFeeReceived')},
  NPC = {GetAllNpc = rec('GetAllNpc'), GetNPCById = rec('GetNPCById'), HandleError = rec('HandleError'),
         HandleTimeOut = rec('HandleTimeOut')},
  Token = {TokenCountReceived = rec('TokenCountReceived')},
}
SportEvent = {InfoForAllActivitiesReceived = rec('InfoForAllActivitiesReceived'),
              InfoByActivityReceived = rec('InfoByActivityReceived'),
              InfoByActivityError = rec('InfoByActivityError'), InfoByActivityTimeout = rec('InfoByActivityTimeout')}
)";

// The four request-handler clients straight on the fake back end, their
// handlers beside them as the hub keeps them, the city's tables defined.
class RequestHandlerClientTest : public OFWTEST::ScriptedClientTest
{
protected:
    RequestHandlerClientTest()
        : lottery(lotteryHandler)
        , npc(npcHandler)
        , token(tokenHandler)
        , sportEvent(sportEventHandler)
    {
        lottery.RegisterLua(clientTable);
        npc.RegisterLua(clientTable);
        token.RegisterLua(clientTable);
        sportEvent.RegisterLua(clientTable);
        ConnectDirectly(Clients());
        EXPECT_EQ(state->DoString(kCityTables), 0);
    }
    ~RequestHandlerClientTest() override
    {
        lottery.ResetScriptReferences();
        npc.ResetScriptReferences();
        token.ResetScriptReferences();
        sportEvent.ResetScriptReferences();
    }

    std::vector<JavaNET::ClientInterface*> Clients() { return {&lottery, &npc, &token, &sportEvent}; }
    bool PumpUntil(const std::function<bool()>& done) { return ScriptedClientTest::PumpUntil(Clients(), done); }
    bool PumpUntilGot(std::size_t count) { return PumpUntil([&] { return Global("got").GetN() >= count; }); }

    OnlineFramework::LotteryRequestHandler lotteryHandler;
    OnlineFramework::NPCRequestHandler npcHandler;
    OnlineFramework::TokenRequestHandler tokenHandler;
    OnlineFramework::SportEventRequestHandler sportEventHandler;
    OnlineFramework::LotteryClient lottery;
    OnlineFramework::NPCClient npc;
    OnlineFramework::TokenClient token;
    OnlineFramework::SportEventClient sportEvent;
};

std::string PrizeList(std::initializer_list<std::pair<const char*, std::int64_t>> prizes)
{
    WireReply reply;
    reply.U32(static_cast<std::uint32_t>(prizes.size()));
    for (const auto& [key, itemType] : prizes)
        reply.Str(key).I64(itemType);
    return reply;
}

TEST_F(RequestHandlerClientTest, LotteryAnswersReachTheLuckyDip)
{
    backEnd.SetAnswer("LTR", 2, BackEndAnswer::Reply(WireReply().I32(5).I32(9)));
    backEnd.SetAnswer("LTR", 1, BackEndAnswer::Reply(PrizeList({{"prize.a", 11}})));
    EXPECT_EQ(Run("fee = Client.Lottery:GetLotteryFee('city') "
                  "c7 = Client.Lottery:GetWinPrizeList(7.9, 'a') c8 = Client.Lottery:GetWinPrizeList(8, 'b')"),
              "");
    EXPECT_EQ(lotteryHandler.GetRequests().size(), 2u);  // the fee is not recorded
    ASSERT_TRUE(PumpUntilGot(3));
    std::vector<std::string> got = Got();
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = {"LotteryFeeReceived 9 5 " + Text("fee"),
                                         "WinPrizeReceived 7 {1={itemTypeId=11,translationKey=prize.a}} " + Text("c7"),
                                         "WinPrizeReceived 8 {1={itemTypeId=11,translationKey=prize.a}} " + Text("c8")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(lotteryHandler.GetRequests().empty());

    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequests();
    ASSERT_EQ(requests.size(), 3u);
    for (const JavaNET::Testing::BackEndRequest& request : requests)
        if (request.command == 1 && request.correlator == static_cast<std::uint32_t>(Global("c7").ToNumber()))
            EXPECT_EQ(request.body, WireReply().I32(7).Str("a").Bytes());
    EXPECT_NE(Run("Client.Lottery:GetWinPrizeList('x', 'a')"), "");
    EXPECT_NE(Run("Client.Lottery:GetLotteryFee()"), "");
    EXPECT_EQ(lotteryHandler.GetRequests().size(), 0u);
}

TEST_F(RequestHandlerClientTest, LotteryErrorsAndStrangersAreOnlyLogged)
{
    TST::LogCapture log;
    lotteryHandler.GetWinPrizeList(12, {});
    EXPECT_EQ(log.Count("Lottery - Reply for unknown correlator : 12", "ERROR", "Quarrow.OFW"), 1);

    backEnd.SetAnswer("LTR", 2, BackEndAnswer::Error(1, 5, "down"));
    backEnd.SetAnswer("LTR", 1, BackEndAnswer::Error(1, 6, "gone"));
    EXPECT_EQ(Run("fee = Client.Lottery:GetLotteryFee('city') prize = Client.Lottery:GetWinPrizeList(7, 'a')"), "");
    ASSERT_TRUE(PumpUntil([&] { return log.Count("Lottery - Error : 6 (gone) for avatar : 7") == 1; }));
    ASSERT_TRUE(PumpUntil(
        [&] { return log.Count("Lottery - Error : 5 (down) for unknown correlator : " + Text("fee"), "ERROR") == 1; }));
    EXPECT_TRUE(lotteryHandler.GetRequests().empty());

    lotteryHandler.AddRequest(40, 3);
    lotteryHandler.HandleTimeout(40);
    lotteryHandler.HandleTimeout(40);
    EXPECT_EQ(log.Count("Lottery - Timeout for avatar : 3", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count("Lottery - Timeout for unknown correlator : 40", "ERROR", "Quarrow.OFW"), 1);
    // A late answer of the timed-out request.
    lotteryHandler.GetWinPrizeList(40, {});
    EXPECT_EQ(log.Count("Lottery - Reply for unknown correlator : 40"), 1);

    // No prizes: an empty table; no "LuckyDip": the entry still goes.
    lotteryHandler.AddRequest(41, 4);
    lotteryHandler.GetWinPrizeList(41, {});
    ASSERT_EQ(Got(), std::vector<std::string>({"WinPrizeReceived 4 {} 41"}));
    ASSERT_EQ(state->DoString("Meridel.LuckyDip = 5"), 0);
    lotteryHandler.AddRequest(42, 4);
    lotteryHandler.GetWinPrizeList(42, {});
    EXPECT_TRUE(lotteryHandler.GetRequests().empty());
    EXPECT_EQ(Got().size(), 1u);
}

TEST_F(RequestHandlerClientTest, CorrelatorsFromTwoToTheThirtyFirstAreNegativeForTheCaller)
{
    OnlineFramework::Testing::QueuedTransport transport(2147483648u);
    lottery.SetImplementation(&transport);
    token.SetImplementation(&transport);
    EXPECT_EQ(Run("c = Client.Lottery:GetWinPrizeList(3, 'x') t = Client.Token:GetTokenCount(-1, 0)"), "");
    EXPECT_EQ(Global("c").ToNumber(), -2147483648.0);
    EXPECT_EQ(Global("t").ToNumber(), -2147483647.0);
    OnlineFramework::Testing::QueuedTransport::Deliver(lottery, 1, 2147483648u, PrizeList({}));
    OnlineFramework::Testing::QueuedTransport::Deliver(token, 3, 2147483649u, WireReply().U32(0));
    lottery.Update();
    token.Update();
    EXPECT_EQ(Got(), std::vector<std::string>({"WinPrizeReceived 3 {} 2147483648", "TokenCountReceived {} 2147483649"}));
    ASSERT_EQ(transport.GetRequests().size(), 2u);
    EXPECT_EQ(transport.GetRequests()[1].body, WireReply().I32(-1).I32(0).Bytes());
}

std::string NpcList(std::initializer_list<std::tuple<std::int64_t, bool, const char*>> npcs)
{
    WireReply reply;
    reply.U32(static_cast<std::uint32_t>(npcs.size()));
    for (const auto& [id, activated, code] : npcs)
        reply.I64(id).Bool(activated).Str(code);
    return reply;
}

TEST_F(RequestHandlerClientTest, NpcZonesAndAnswers)
{
    backEnd.SetAnswer("NPC", 7, BackEndAnswer::Reply(NpcList({{(std::int64_t(1) << 32) + 5, true, "abc"}, {-2, false, ""}})));
    EXPECT_EQ(Run("c1 = Client.NPC:GetNpcInZones({}) c2 = Client.NPC:GetNpcInZones('zones') "
                  "c3 = Client.NPC:GetNpcInZones() c4 = Client.NPC:GetNpcInZones({2.7, -3.9})"),
              "");
    for (const char* name : {"c1", "c2", "c3", "c4"})
        EXPECT_TRUE(Global(name).IsNumber()) << name;
    ASSERT_TRUE(PumpUntilGot(4));
    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequests();
    ASSERT_EQ(requests.size(), 4u);
    int empty = 0;
    for (const JavaNET::Testing::BackEndRequest& request : requests) {
        if (request.body == WireReply().U32(0).Bytes())
            ++empty;
        else
            EXPECT_EQ(request.body, WireReply().U32(2).I64(2).I64(-3).Bytes());
    }
    EXPECT_EQ(empty, 3);
    const std::string list = "{1={activated=true,code=abc,id=5},2={activated=false,code=,id=-2}}";
    for (const std::string& line : Got())
        EXPECT_EQ(line.substr(0, line.rfind(' ')), "GetAllNpc " + list);
    EXPECT_TRUE(npcHandler.GetRequests().empty());

    // One record to "GetNPCById", with the tag of its request.
    JavaNET::NPCService::NonPlayerCharacter one;
    one.id = 9;
    one.code = "n";
    npcHandler.AddRequest(50, 7);
    npcHandler.GetNPCById(50, one);
    EXPECT_EQ(Got().back(), "GetNPCById 7 {activated=false,code=n,id=9} 50");
}

TEST_F(RequestHandlerClientTest, NpcTimeOutThenTheLateAnswer)
{
    TST::LogCapture log;
    OnlineFramework::Testing::QueuedTransport transport(300);
    npc.SetImplementation(&transport);
    EXPECT_EQ(Run("c = Client.NPC:GetNpcInZones({1}) e = Client.NPC:GetNpcInZones({1})"), "");
    EXPECT_EQ(Text("c"), "300");
    npcHandler.HandleTimeout(300);
    OnlineFramework::Testing::QueuedTransport::Deliver(npc, 7, 300, NpcList({}));
    npc.Update();
    EXPECT_EQ(Got(), std::vector<std::string>({"HandleTimeOut 0 300"}));
    EXPECT_EQ(log.Count("NPC - Timeout for request : 300", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count("NPC - Reply for unknown correlator : 300", "ERROR", "Quarrow.OFW"), 1);

    OnlineFramework::Testing::QueuedTransport::Deliver(npc, 255, 301, WireReply().I32(1).I32(5).Str("down"));
    npc.Update();
    EXPECT_EQ(Got().back(), "HandleError 0 301");
    EXPECT_EQ(log.Count("NPC - Error : 5 (down) for request : 301", "ERROR", "Quarrow.OFW"), 1);
    npcHandler.HandleError(301, 1, 5, "down");
    npcHandler.HandleTimeout(301);
    EXPECT_EQ(log.Count("NPC - Error : 5 (down) for unknown correlator : 301", "ERROR"), 1);
    EXPECT_EQ(log.Count("NPC - Timeout for unknown correlator : 301", "ERROR"), 1);
    EXPECT_EQ(Got().size(), 2u);
    EXPECT_TRUE(npcHandler.GetRequests().empty());
}

TEST_F(RequestHandlerClientTest, TokenKindsAscend)
{
    TST::LogCapture log;
    OnlineFramework::Testing::QueuedTransport transport(20);
    token.SetImplementation(&transport);
    EXPECT_EQ(Run("a = Client.Token:GetTokenCount(3.9, 2) b = Client.Token:GetTokenCount(4, 0) "
                  "c = Client.Token:GetTokenCount(5, 0)"),
              "");
    ASSERT_EQ(transport.GetRequests().size(), 3u);
    EXPECT_EQ(transport.GetRequests()[0].body, WireReply().I32(3).I32(2).Bytes());
    using OnlineFramework::Testing::QueuedTransport;
    QueuedTransport::Deliver(token, 3, 20, WireReply().U32(3).I32(7).I32(1).I32(2).I32(10).I32(-1).I32(4));
    QueuedTransport::Deliver(token, 3, 21, WireReply().U32(0));
    QueuedTransport::Deliver(token, 255, 22, WireReply().I32(1).I32(5).Str("down"));
    token.Update();
    EXPECT_EQ(Got(), std::vector<std::string>({"TokenCountReceived {1={count=4,tokenType=-1},2={count=10,tokenType=2},"
                                               "3={count=1,tokenType=7}} 20",
                                               "TokenCountReceived {} 21"}));
    EXPECT_EQ(log.Count("Token - Error : 5 (down) for avatar : 5", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(Run("d = Client.Token:GetTokenCount(6, 0)"), "");
    tokenHandler.HandleTimeout(23);
    QueuedTransport::Deliver(token, 3, 23, WireReply().U32(0));
    token.Update();
    EXPECT_EQ(log.Count("Token - Timeout for avatar : 6", "ERROR"), 1);
    EXPECT_EQ(log.Count("Token - Reply for unknown correlator : 23", "ERROR", "Quarrow.OFW"), 1);
    tokenHandler.HandleError(23, 0, 1, "x");
    tokenHandler.HandleTimeout(23);
    EXPECT_EQ(log.Count("Token - Error : 1 (x) for unknown correlator : 23"), 1);
    EXPECT_EQ(log.Count("Token - Timeout for unknown correlator : 23"), 1);
    EXPECT_EQ(Got().size(), 2u);
    EXPECT_NE(Run("Client.Token:GetTokenCount(1)"), "");
}

TEST_F(RequestHandlerClientTest, SportEventsReachTheGlobalTable)
{
    TST::LogCapture log;
    backEnd.SetAnswer("SEV", 3, BackEndAnswer::Reply(WireReply().U32(0)));
    WireReply info;
    info.Bool(true).Str("closed").U64(1).Bool(false).Str("bonus").U64(std::uint64_t(1) << 63).F64(1.5).Bool(true)
        .Str("price").U64(3).I32(7);
    backEnd.SetAnswer("SEV", 4, BackEndAnswer::Reply(info));
    EXPECT_EQ(Run("all = Client.SportEvent:GetSportEventInfoForAllActivities('x') "
                  "one = Client.SportEvent:GetSportEventInfoByActivity(4.5, 'y')"),
              "");
    ASSERT_TRUE(PumpUntilGot(2));
    std::vector<std::string> got = Got();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], "InfoByActivityReceived " + Text("one") +
                          " {closeSportEndDate=1,closeSportMessage=closed,closeSportOngoing=true,"
                          "officialMatchPriceEndDate=3,officialMatchPriceMessage=price,officialMatchPriceOngoing=true,"
                          "officialMatchPriceValue=7,xpBonusEndDate=9.2233720368548e+18,xpBonusMessage=bonus,"
                          "xpBonusOngoing=false,xpBonusValue=1.5}");
    EXPECT_EQ(got[1], "InfoForAllActivitiesReceived " + Text("all") + " {}");
    for (const JavaNET::Testing::BackEndRequest& request : backEnd.GetRequests())
        if (request.command == 4)
            EXPECT_EQ(request.body, WireReply().I32(4).Str("y").Bytes());

    sportEventHandler.HandleError(70, 1, 5, "down");
    sportEventHandler.HandleTimeout(71);
    EXPECT_EQ(log.Count("SportEvent - Error : 5 (down)", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count("SportEvent - Timeout", "ERROR", "Quarrow.OFW"), 1);
    got = Got();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[2], "InfoByActivityError 70 5 down");
    EXPECT_EQ(got[3], "InfoByActivityTimeout 71");

    // Released: the lines stay, no script is called.
    sportEvent.ResetScriptReferences();
    sportEventHandler.HandleTimeout(72);
    EXPECT_EQ(Got().size(), 4u);
    EXPECT_EQ(log.Count("SportEvent - Timeout"), 2);
}

TEST_F(RequestHandlerClientTest, FailingScriptsAreReportedAndTheMapStaysClean)
{
    TST::LogCapture log;
    ASSERT_EQ(state->DoString("Meridel.LuckyDip.WinPrizeReceived = function() error('boom') end "
                              "setmetatable(Meridel.NPC, {__index = function() error('index') end}) "
                              "Meridel.NPC.GetAllNpc = nil"),
              0);
    lotteryHandler.AddRequest(5, 1);
    lotteryHandler.GetWinPrizeList(5, {});
    npcHandler.AddRequest(6, 0);
    npcHandler.GetNpcInZones(6, {});
    EXPECT_TRUE(lotteryHandler.GetRequests().empty());
    EXPECT_TRUE(npcHandler.GetRequests().empty());
    int reports = 0;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.logger == "Quarrow.LUA.Exception" &&
            (entry.message == "Exception stack trace:" || entry.message == "Exception without state!"))
            ++reports;
    EXPECT_EQ(reports, 2);
}

} // namespace
