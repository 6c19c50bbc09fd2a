/*
 * Drives the service clients from Lua against a fake back end on the same machine. A script call
 * goes out as a request that the back end records, and the test decodes its body to check the
 * values sent. Prepared answers travel the other way, through the client's handler into a script
 * function. Network traffic moves only while PumpUntil() runs, so tests wait for a condition
 * before they read results. Where the network does not matter, a test calls the handler directly
 * and sees the script's reaction at once.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/AccountClient.h"
#include "library/dev/src/onlineframework/AchievementServiceClient.h"
#include "library/dev/src/onlineframework/BillingClient.h"
#include "library/dev/src/onlineframework/ClubTreeClient.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/PostalClient.h"
#include "library/dev/src/onlineframework/ShopServiceClient.h"
#include "library/dev/src/onlineframework/TricksServiceClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::BackEndRequest;

// A reply body as the service writes it: the version word, then the result.
template <class T>
std::string CommerceReply(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    // The size is passed on because the body is binary: a string made from the pointer alone would
    // end at the first zero byte.
    return std::string(body.GetBytes(), body.GetSize());
}

// A request body read back into the call's request record.
template <class T>
T CommerceRequest(const BackEndRequest& request)
{
    // T has to be the record of the command that was sent. It is not compared with request.command
    // here, so a wrong T would read the bytes as something else.
    T value;
    const NET::Data body(static_cast<unsigned int>(request.body.size()), request.body.data());
    NET::Serializer::FromData(body, value);
    return value;
}

// A base class rather than a member: bases are constructed before members, so the network is
// started before the first client and the fake back end are built.
struct CommerceNetworkStarted
{
    CommerceNetworkStarted() { OFWTEST::StartNetwork(); }
};

// One script call as the observer saw it. The arguments are live Lua objects, so a record must not
// outlive the Lua state.
struct CommerceCall
{
    std::string name;
    std::vector<LuaPlus::LuaObject> arguments;
};

// The postal, shop, tricks, club-tree, account, billing and achievement
// clients straight on the fake back end, their tables in a fresh "Client".
class CommerceClientTest : public ::testing::Test, private CommerceNetworkStarted
{
protected:
    CommerceClientTest() : state(LuaPlus::LuaState::Create(true))
    {
        LuaPlus::LuaObject client = state->GetGlobals().CreateTable("Client");
        // Every client registers in the same "Client" table and is pointed at the fake back end's
        // port and path. The generic lambda is needed because the clients are of different types.
        ForEachClient([&](auto& c) {
            c.RegisterLua(client);
            static_cast<JavaNET::ClientInterface&>(c).SetJavaConnectionParameters(
                "127.0.0.1", backEnd.GetPort(), backEnd.GetPath(), 1, false, ACE_INET_Addr(), false);
        });
        // The observer captures this fixture and is set through a free function, so it would stay
        // in place after the test if the destructor did not remove it.
        OnlineFramework::SetLuaCallObserver(
            [this](const std::string&, const std::string& name, const std::vector<LuaPlus::LuaObject>& arguments) {
                calls.push_back({name, arguments});
            });
    }
    ~CommerceClientTest() override
    {
        // The order is fixed. The observer goes first because it captures this object; the
        // recorded arguments and the clients' references go next, while the Lua state still
        // exists; then the state is destroyed. The name map is cleared at the end because it is
        // set through a static function and would otherwise reach later tests, one of which
        // expects that there is none.
        OnlineFramework::SetLuaCallObserver(nullptr);
        calls.clear();
        ForEachClient([](auto& c) { c.ResetScriptReferences(); });
        LuaPlus::LuaState::Destroy(state);
        MESSAGE::AvatarCharacteristicsMessage::ClearBimap();
    }

    // Runs f on the clients one after the other, in declaration order. A client added to the
    // fixture has to be added here too, or it is neither registered, connected, updated nor
    // released.
    template <class F>
    void ForEachClient(F&& f)
    {
        f(postal);
        f(shop);
        f(tricks);
        f(clubTree);
        f(account);
        f(billing);
        f(achievement);
    }
    // Gives back the error text, empty on success, so a test can check both that a call works and
    // that a bad argument is refused.
    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    // For script text that has to load. The assertion leaves only this helper, so the test itself
    // goes on after a failure.
    void Define(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    // Each turn updates the clients, handles waiting network events without blocking, checks the
    // condition and then sleeps 5 ms. With the default of 5000 that makes up to 1000 turns. Only
    // the sleeps are counted, so the real time can be longer. The condition is checked after the
    // pumping, so even one that is already true lets one turn run.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        for (int waited = 0; waited < milliseconds; waited += 5) {
            ForEachClient([](auto& c) { c.Update(); });
            NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
            if (done())
                return true;
            ACE_OS::sleep(ACE_Time_Value(0, 5000));
        }
        return false;
    }
    // The requests once that many arrived.
    std::vector<BackEndRequest> Requests(std::size_t count)
    {
        // On a time-out this fails the test but still returns what has arrived, so a caller that
        // indexes the result asserts its size first. The count runs from the start of the test,
        // not from the last call.
        EXPECT_TRUE(PumpUntil([&] { return backEnd.CountRequests() >= count; })) << count;
        return backEnd.GetRequests();
    }
    // Gives the first call of that name, or null if there was none. The pointer goes into "calls"
    // and is invalid once another recorded call makes the vector grow.
    const CommerceCall* FindCall(const std::string& name) const
    {
        for (const CommerceCall& call : calls)
            if (call.name == name)
                return &call;
        return nullptr;
    }
    // Scripts keep the number returned by a request in a global. It is the key that finds the
    // matching request at the back end.
    unsigned int Correlator(const char* global) { return static_cast<unsigned int>(Global(global).ToNumber()); }

    // Declared before the clients, so it is built before them and destroyed after them. A client
    // never outlives the server it is connected to.
    JavaNET::Testing::FakeBackEnd backEnd;
    LuaPlus::LuaState* state;
    OnlineFramework::PostalClient postal;
    OnlineFramework::ShopServiceClient shop;
    OnlineFramework::TricksServiceClient tricks;
    OnlineFramework::ClubTreeClient clubTree;
    OnlineFramework::AccountClient account;
    OnlineFramework::BillingClient billing;
    OnlineFramework::AchievementServiceClient achievement;
    std::vector<CommerceCall> calls;
};

// Only the id, the type and the two dates vary. The type comes as a plain number so that a test
// can also send one for which the scripts get no name.
JavaNET::PostalService::Mail CommerceMail(std::int32_t id, std::int32_t type, std::int64_t date,
                                          std::int64_t expiration)
{
    JavaNET::PostalService::Mail mail;
    mail.id = id;
    mail.type = static_cast<JavaNET::PostalService::MailType>(type);
    mail.date = date;
    mail.expirationDate = expiration;
    mail.subject = "Hello";
    mail.from = "Ann";
    mail.goldValue = 30;
    mail.read = true;
    mail.hasItem = true;
    return mail;
}

TEST_F(CommerceClientTest, PostalMailsReachTheGlobalsInSeconds)
{
    // Dates travel in milliseconds and reach Lua in seconds, cut toward zero: 2500 gives 2, -1500
    // gives -1 and 999 gives 0. An expiration of -1 stays -1 instead of becoming 0.
    const std::vector<JavaNET::PostalService::Mail> mails = {
        CommerceMail(7, 15, 2500, -1), CommerceMail(8, 16, -1500, 1500), CommerceMail(9, 0, 999, 1999)};
    backEnd.SetAnswer("PST", 2, BackEndAnswer::Reply(CommerceReply(mails)));
    // The function exists twice, as a global and in Client.Postal. Only the global one may run, so
    // "inTable" has to stay nil.
    Define("function GetMailsCallback(...) got = {...} n = select('#', ...) end "
           "function Client.Postal.GetMailsCallback() inTable = true end");
    EXPECT_EQ(Run("c = Client.Postal:GetMails(4.8)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("got").IsTable(); }));
    // The callback gets the list alone, without a correlator in front.
    EXPECT_EQ(Global("n").ToNumber(), 1);
    EXPECT_TRUE(Global("inTable").IsNil());
    const LuaPlus::LuaObject list = Global("got")[1];
    ASSERT_EQ(list.GetN(), 3u);
    struct Row
    {
        double date;
        double expiration;
        const char* type;
    };
    // A null type name means that the field must be missing from the Lua table, as for type 16.
    const Row rows[] = {{2, -1, "BROKER_GOOD_RETURNED"}, {-1, 1, nullptr}, {0, 1, "USER_MAIL"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const LuaPlus::LuaObject mail = list[i + 1];
        EXPECT_EQ(mail["id"].ToNumber(), 7 + i);
        EXPECT_EQ(mail["date"].ToNumber(), rows[i].date);
        EXPECT_EQ(mail["expirationDate"].ToNumber(), rows[i].expiration);
        if (rows[i].type)
            EXPECT_EQ(mail["type"].ToString(), rows[i].type);
        else
            EXPECT_TRUE(mail["type"].IsNil());
        EXPECT_EQ(mail["subject"].ToString(), "Hello");
        EXPECT_EQ(mail["from"].ToString(), "Ann");
        EXPECT_EQ(mail["message"].ToString(), "");
        EXPECT_EQ(mail["goldValue"].ToNumber(), 30);
        EXPECT_TRUE(mail["read"].GetBoolean());
        EXPECT_TRUE(mail["hasItem"].GetBoolean());
        EXPECT_FALSE(mail["cashOnDelivery"].GetBoolean());
        EXPECT_TRUE(mail["returned"].IsBoolean());
    }
    const std::vector<BackEndRequest> requests = backEnd.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].serviceCode, "PST");
    // The script passed 4.8, so the fraction is dropped on the way out.
    EXPECT_EQ(CommerceRequest<JavaNET::PostalService::GetMailsRequest>(requests[0]).first, 4);

    // A raising callback is labelled; the next reply is handled.
    TST::LogCapture log;
    // It counts before it raises, so "raised" reaching 2 shows that the error in the first call
    // did not stop the second.
    Define("function GetMailsCallback(t) raised = (raised or 0) + 1 error('boom') end");
    postal.GetHandler().GetMails(3, {});
    postal.GetHandler().GetMails(4, {});
    EXPECT_EQ(Global("raised").ToNumber(), 2);
    EXPECT_EQ(log.Count("GetMailsCallback:", "ERROR", "Quarrow.OFW"), 2);
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 2);
}

TEST_F(CommerceClientTest, PostalCallbacksGetTheirOwnArguments)
{
    for (const char* name :
         {"CreateMailCallback", "GetMailsCallback", "ReadMailCallback", "TakeMoneyCallback", "PayMoneyCallback",
          "DeleteMailCallback", "GetAttachedItemsCallback", "TakeItemCallback", "ReturnMailCallback",
          "HasUnreadMailsCallback", "GetAvatarMoneyCallback", "GetAvatarIdByNameCallback", "SendMultiMailCallback",
          "GetPricesCallback", "CalculateCost", "GetPaginatedMailsCallback", "SendMailToClubMembersCallback",
          "PostalError", "PostalTimeout", "DeleteMailsForAvatarCallback"})
        Define(std::string("function ") + name + "() end");
    OnlineFramework::PostalClientHandler& handler = postal.GetHandler();
    JavaNET::PostalService::AttachedGood good;
    // This is 2^40, too large for 32 bits but exact as a Lua number.
    good.id = 1099511627776;
    good.itemTypeId = 12;
    good.good.quantity = 3;
    JavaNET::PostalService::Prices prices{};
    prices.price1 = 1;
    prices.price2 = 2;
    prices.price3 = 3;
    prices.rate = 0.5;
    JavaNET::PostalService::MailPage page;
    page.count = 40;
    page.mails = {CommerceMail(1, 1, 0, -1)};
    // 21 is the correlator in each of these calls and no other value passed here equals it, so it
    // can be recognised among the arguments below.
    handler.CreateMail(21, 5);
    handler.GetMails(21, {});
    handler.ReadMail(21, CommerceMail(2, 2, 0, 0));
    handler.TakeMoney(21);
    handler.PayMoney(21);
    handler.DeleteMail(21);
    handler.GetAttachedGoods(21, {good});
    handler.TakeGood(21);
    handler.ReturnMail(21);
    handler.HasUnreadMails(21, true);
    handler.GetAvatarMoney(21, 8);
    handler.GetAvatarIdByName(21, 9);
    handler.SendMultiMail(21);
    handler.DeleteMailsForAvatar(21);
    handler.GetPrices(21, prices);
    handler.CalculateCost(21, 6);
    handler.GetPaginatedMails(21, page);
    handler.SendMailToClubMembers(21);
    handler.HandleError(21, 1, 2, "no");
    handler.HandleTimeout(21);

    // The argument kinds of each call ('c' the correlator, 't' a table).
    const std::map<std::string, std::string> expected = {
        {"CreateMailCallback", "cn"},       {"GetMailsCallback", "t"},        {"ReadMailCallback", "t"},
        {"TakeMoneyCallback", "c"},         {"PayMoneyCallback", ""},         {"DeleteMailCallback", "c"},
        {"GetAttachedItemsCallback", "t"},  {"TakeItemCallback", "c"},        {"ReturnMailCallback", ""},
        {"HasUnreadMailsCallback", "b"},    {"GetAvatarMoneyCallback", "cn"}, {"GetAvatarIdByNameCallback", "cn"},
        {"SendMultiMailCallback", "c"},     {"GetPricesCallback", "cnnnn"},   {"CalculateCost", "cn"},
        {"GetPaginatedMailsCallback", "cnt"}, {"SendMailToClubMembersCallback", "c"}, {"PostalError", "cnns"},
        {"PostalTimeout", "c"}};
    std::map<std::string, std::string> seen;
    // Turns each recorded call into a short word, one letter per argument. GetAvatarMoney(21, 8)
    // gives "cn". The correlator counts as 'c' only in first place, and whatever is no table,
    // boolean or text falls through to 'n'.
    for (const CommerceCall& call : calls) {
        std::string kinds;
        for (std::size_t i = 0; i < call.arguments.size(); ++i) {
            const LuaPlus::LuaObject& argument = call.arguments[i];
            if (i == 0 && argument.IsNumber() && argument.GetNumber() == 21)
                kinds += 'c';
            else
                kinds += argument.IsTable() ? 't' : argument.IsBoolean() ? 'b' : argument.IsString() ? 's' : 'n';
        }
        seen[call.name] = kinds;
    }
    // Comparing whole maps also catches calls that should not happen. DeleteMailsForAvatarCallback
    // is defined above but is not expected, so that reply must reach no script function.
    EXPECT_EQ(seen, expected);
    const CommerceCall* attached = FindCall("GetAttachedItemsCallback");
    ASSERT_NE(attached, nullptr);
    const LuaPlus::LuaObject first = attached->arguments[0][1];
    EXPECT_EQ(first["id"].ToNumber(), 1099511627776.0);
    EXPECT_EQ(first["itemTypeId"].ToNumber(), 12);
    EXPECT_EQ(first["quantity"].ToNumber(), 3);
    const CommerceCall* paged = FindCall("GetPaginatedMailsCallback");
    ASSERT_NE(paged, nullptr);
    // The total of 40 comes from the page's own count, not from the single mail it holds.
    EXPECT_EQ(paged->arguments[1].ToNumber(), 40);
    EXPECT_EQ(paged->arguments[2][1]["type"].ToString(), "CLUB_INVITATION");
    // Index 4 is the rate: the correlator and the three prices come before it.
    EXPECT_EQ(FindCall("GetPricesCallback")->arguments[4].ToNumber(), 0.5);
}

TEST_F(CommerceClientTest, PostalRequestsCarryTheScriptsValues)
{
    // Only "message" has the right kind here. The text '5' is not taken as gold, nor 1 as a
    // boolean, nor 3 as a subject. The sender 'x' is ignored although it is text.
    EXPECT_EQ(Run("c1 = Client.Postal:CreateMail(1, 2.9, {gold = '5', cashOnDelivery = 1, message = 'hi', "
                  "subject = 3, from = 'x'}, {})"),
              "");
    // Keys and values of the goods table lose their fractions. 5.9 and 5 both become key 5, and
    // Lua's table order decides whether 2 or 4 is kept. The entries x = 1 and [6] = 'y' are
    // skipped, which leaves keys 3 and 5.
    EXPECT_EQ(Run("c2 = Client.Postal:CreateMail(3, 4, {gold = -7.9, cashOnDelivery = true}, "
                  "{[5.9] = 2, [3] = 7.5, [5] = 4, x = 1, [6] = 'y'})"),
              "");
    // The list keeps its numbers, cut to 4 and 5, and drops the text. A mail argument that is no
    // table gives a default mail.
    EXPECT_EQ(Run("c3 = Client.Postal:SendMultiMail(1, {4, 'x', 5.5}, 'not a table')"), "");
    // The reverse of the id list: here only the texts are kept, and the number 2 is not turned
    // into one.
    EXPECT_EQ(Run("c4 = Client.Postal:SendMailToClubMembers(1, {'a', 2, 'b'}, nil)"), "");
    EXPECT_EQ(Run("c5 = Client.Postal:GetPrices()"), "");
    EXPECT_EQ(Run("c6 = Client.Postal:GetPaginatedMails(1.9, -2, 3)"), "");
    // Numbers are checked strictly: '1' is refused, though Lua itself would convert it in
    // arithmetic. A refused call sends nothing, so seven requests are expected from ten calls.
    EXPECT_NE(Run("Client.Postal:GetPaginatedMails('1', 2, 3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Postal:GetMails('x')"), "");
    EXPECT_NE(Run("Client.Postal:GetAvatarIdByName()"), "");
    EXPECT_EQ(Run("c7 = Client.Postal:CreateMail(1, 2, nil, 5)"), "");
    EXPECT_TRUE(Global("c5").IsNumber());
    std::vector<BackEndRequest> requests = Requests(7);
    ASSERT_EQ(requests.size(), 7u);
    // Indexed by correlator, so the checks do not depend on the order in which the requests
    // arrived.
    std::map<std::uint32_t, BackEndRequest> byCorrelator;
    for (const BackEndRequest& request : requests)
        byCorrelator[request.correlator] = request;

    const auto first = CommerceRequest<JavaNET::PostalService::CreateMailRequest>(byCorrelator[Correlator("c1")]);
    EXPECT_EQ(first.first, 1);
    EXPECT_EQ(first.second, 2);
    EXPECT_EQ(first.mail.goldValue, 0);
    EXPECT_FALSE(first.mail.cashOnDelivery);
    EXPECT_EQ(first.mail.message, "hi");
    EXPECT_EQ(first.mail.subject, "");
    EXPECT_EQ(first.mail.from, "");
    EXPECT_EQ(first.mail.expirationDate, -1);
    EXPECT_TRUE(first.attachedGoods.empty());

    const auto second = CommerceRequest<JavaNET::PostalService::CreateMailRequest>(byCorrelator[Correlator("c2")]);
    EXPECT_EQ(second.mail.goldValue, -7);
    EXPECT_TRUE(second.mail.cashOnDelivery);
    EXPECT_EQ(second.attachedGoods.size(), 2u);
    EXPECT_EQ(second.attachedGoods.at(3), 7);
    EXPECT_TRUE(second.attachedGoods.at(5) == 2 || second.attachedGoods.at(5) == 4);

    const auto multi = CommerceRequest<JavaNET::PostalService::SendMultiMailRequest>(byCorrelator[Correlator("c3")]);
    EXPECT_EQ(multi.second, (std::vector<std::int32_t>{4, 5}));
    EXPECT_EQ(multi.mail.expirationDate, -1);
    const auto club =
        CommerceRequest<JavaNET::PostalService::SendMailToClubMembersRequest>(byCorrelator[Correlator("c4")]);
    EXPECT_EQ(club.second, (std::vector<std::string>{"a", "b"}));
    const BackEndRequest& prices = byCorrelator[Correlator("c5")];
    EXPECT_EQ(prices.command, 16);
    // A call without arguments sends no body at all, not even an empty record.
    EXPECT_EQ(prices.body, "");
    const auto page = CommerceRequest<JavaNET::PostalService::GetPaginatedMailsRequest>(byCorrelator[Correlator("c6")]);
    EXPECT_EQ(page.first, 1);
    EXPECT_EQ(page.second, -2);
    EXPECT_EQ(page.third, 3);
    using CreateMail = JavaNET::PostalService::CreateMailRequest;
    EXPECT_TRUE(CommerceRequest<CreateMail>(byCorrelator[Correlator("c7")]).attachedGoods.empty());
}

TEST_F(CommerceClientTest, ShopSendsWidenedIdsAndPassesTheFirstBought)
{
    // The -1 passes through an unsigned 32-bit value before it is widened and arrives as
    // 4294967295. An id of 2^40 goes out whole, so it is not cut to 32 bits, and the half added to
    // it below is dropped.
    EXPECT_EQ(Run("c1 = Client.ShopService:BuyGood(1, 2, -1)"), "");
    EXPECT_EQ(Run("c2 = Client.ShopService:SellGoods(1, 2^40, 3)"), "");
    EXPECT_EQ(Run("c3 = Client.ShopService:BuyBackGood(-4.5, 2^40 + 0.5)"), "");
    EXPECT_NE(Run("Client.ShopService:SellGoods(1, '2', 3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.ShopService:BuyGood(1, 'x', 3)"), "");
    std::map<std::uint32_t, BackEndRequest> byCorrelator;
    for (const BackEndRequest& request : Requests(3))
        byCorrelator[request.correlator] = request;
    // Checked before the lookups, because operator[] would add an empty request for a correlator
    // that is not there.
    ASSERT_EQ(byCorrelator.size(), 3u);
    const auto buy = CommerceRequest<JavaNET::ShopService::BuyGoodRequest>(byCorrelator[Correlator("c1")]);
    EXPECT_EQ(buy.first, 1);
    EXPECT_EQ(buy.second, 2);
    EXPECT_EQ(buy.third, 4294967295);
    EXPECT_EQ(CommerceRequest<JavaNET::ShopService::SellGoodsRequest>(byCorrelator[Correlator("c2")]).second,
              std::int64_t(1) << 40);
    const auto back = CommerceRequest<JavaNET::ShopService::BuyBackGoodRequest>(byCorrelator[Correlator("c3")]);
    EXPECT_EQ(back.first, -4);
    EXPECT_EQ(back.second, std::int64_t(1) << 40);

    // The shop looks for its functions in Client.ShopService, not among the globals as the postal
    // client does. The global function of the same name is there to show that it stays uncalled.
    Define("function Client.ShopService.buyGoodCallback(...) bought = {n = select('#', ...), ...} end "
           "function Client.ShopService.buyGoodError(c, t, k, d) failed = {c, t, k, d} end "
           "function buyGoodCallback() globalCalled = true end");
    // Of the three ids only the first, 70, is handed on.
    shop.GetHandler().BuyGood(5, {70, 71, 72});
    EXPECT_EQ(Global("bought")["n"].ToNumber(), 2);
    EXPECT_EQ(Global("bought")[1].ToNumber(), 5);
    EXPECT_EQ(Global("bought")[2].ToNumber(), 70);
    // With nothing bought the script still gets two arguments, the second being nil. Counting with
    // select('#', ...) tells this from a call with one argument.
    shop.GetHandler().BuyGood(6, {});
    EXPECT_EQ(Global("bought")["n"].ToNumber(), 2);
    EXPECT_EQ(Global("bought")[1].ToNumber(), 6);
    EXPECT_TRUE(Global("bought")[2].IsNil());
    EXPECT_TRUE(Global("globalCalled").IsNil());

    // A sell error goes to the one error function.
    backEnd.SetAnswer("SHP", 3, BackEndAnswer::Error(3, 9, "sold out"));
    EXPECT_EQ(Run("c4 = Client.ShopService:SellGoods(1, 2, 3)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("failed").IsTable(); }));
    // The correlator returned by the request comes back as the first argument, so a script can
    // match the error to its call.
    EXPECT_EQ(Global("failed")[1].ToNumber(), Global("c4").ToNumber());
    EXPECT_EQ(Global("failed")[3].ToNumber(), 9);
    EXPECT_EQ(Global("failed")[4].ToString(), "sold out");
}

TEST_F(CommerceClientTest, ShopReplyFailuresAreTracedAtDebug)
{
    TST::LogCapture log;
    // Both functions raise, to compare how the two failures are labelled: the reply's label is
    // logged at DEBUG, the time-out's at ERROR. The time-out's label is also not the name of the
    // script function.
    Define("function Client.ShopService.sellGoodsCallback(c) error('sell') end "
           "function Client.ShopService.buyGoodTimeout(c) error('late') end");
    shop.GetHandler().SellGoods(3);
    EXPECT_EQ(log.Count("sellGoodsCallback:", "DEBUG", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 1);
    shop.GetHandler().HandleTimeout(3);
    EXPECT_EQ(log.Count("ShopServiceTimeout:", "ERROR", "Quarrow.OFW"), 1);

    // A logger at INFO hides the label; the report still goes out.
    log.Clear();
    const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("Quarrow.OFW");
    // The logger is shared by the whole process, so its level is put back right after the call.
    // The saved pointer can be null, which means that the level is inherited, and setting null
    // restores that.
    const log4cxx::LevelPtr previous = logger->getLevel();
    logger->setLevel(log4cxx::Level::getInfo());
    shop.GetHandler().SellGoods(4);
    logger->setLevel(previous);
    EXPECT_EQ(log.Count("sellGoodsCallback:"), 0);
    // The error report does not depend on the label: it is logged at ERROR and passes the raised
    // level.
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 1);
}

// Takes ints because a value such as 0x80 does not fit in a signed byte and would be refused in a
// braced list of them. The cast turns it into -128, the same bits.
std::vector<std::int8_t> CommerceTreeBytes(std::initializer_list<int> bytes)
{
    std::vector<std::int8_t> out;
    for (const int byte : bytes)
        out.push_back(static_cast<std::int8_t>(byte));
    return out;
}

TEST_F(CommerceClientTest, TricksTreeTextPacksBitsInByteOrder)
{
    struct Row
    {
        const char* text;
        std::vector<std::int8_t> bytes;
    };
    // Character i sets bit i % 8 of byte i / 8, lowest bit first. "101" gives 1 + 4 = 0x05, and a
    // lone 1 in eighth place gives 0x80. The ninth character opens a second byte. A character
    // other than '1' counts as 0 but keeps its place, so "1x1" equals "101".
    const Row rows[] = {{"1", CommerceTreeBytes({0x01})},
                        {"00000001", CommerceTreeBytes({0x80})},
                        {"101", CommerceTreeBytes({0x05})},
                        {"", {}},
                        {"1x1", CommerceTreeBytes({0x05})},
                        {"1000000010000000", CommerceTreeBytes({0x01, 0x01})},
                        {"000000001", CommerceTreeBytes({0x00, 0x01})}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        backEnd.GetRequests();
        // Requests pile up over the rows, so the count taken before the call tells when the new
        // one has arrived. It is then the last in the list.
        const std::size_t before = backEnd.CountRequests();
        EXPECT_EQ(Run(std::string("c = Client.TricksService:ChangeTree(1, 2.5, -3, '") + row.text + "', {})"), "");
        const std::vector<BackEndRequest> requests = Requests(before + 1);
        ASSERT_GT(requests.size(), before);
        const auto sent = CommerceRequest<JavaNET::TricksService::ChangeTreeRequest>(requests.back());
        EXPECT_EQ(requests.back().command, 13);
        EXPECT_EQ(sent.first, 1);
        EXPECT_EQ(sent.second, 2);
        EXPECT_EQ(sent.third, -3);
        EXPECT_EQ(sent.TreeState, row.bytes);
        // The packing function is also called directly and has to agree with what went over the
        // network.
        EXPECT_EQ(OnlineFramework::PackTreeState(row.text), row.bytes);
    }

    // A tree of 0x01, 0x80 reads as sixteen characters, and packs back.
    JavaNET::TricksService::TricksTree tree;
    tree.RemainingPoints = 4;
    // 0x01 reads as "10000000" and 0x80 as "00000001". Text made from bytes has eight characters
    // for each byte, so a short text such as "1" comes back longer but packs to the same bytes.
    tree.TreeState = CommerceTreeBytes({0x01, 0x80});
    tree.Tricks = {11, 1099511627776};
    backEnd.SetAnswer("TCK", 14, BackEndAnswer::Reply(CommerceReply(tree)));
    Define("function Client.TricksService.ReplyGetTricksTreeByAvatarForActivity(c, t) gotTree = t end");
    EXPECT_EQ(Run("Client.TricksService:GetTricksTreeByAvatarForActivity(1, 2)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("gotTree").IsTable(); }));
    const LuaPlus::LuaObject got = Global("gotTree");
    EXPECT_EQ(got["TreeState"].ToString(), "1000000000000001");
    EXPECT_EQ(got["RemainingPoints"].ToNumber(), 4);
    EXPECT_EQ(got["Tricks"][2].ToNumber(), 1099511627776.0);
    const std::size_t before = backEnd.CountRequests();
    // Nil is accepted for the attributes but not for the tree text, as the last check of this test
    // shows.
    EXPECT_EQ(Run("Client.TricksService:ChangeTree(1, 2, 3, gotTree.TreeState, nil)"), "");
    const std::vector<BackEndRequest> requests = Requests(before + 1);
    EXPECT_EQ(CommerceRequest<JavaNET::TricksService::ChangeTreeRequest>(requests.back()).TreeState,
              CommerceTreeBytes({0x01, 0x80}));
    EXPECT_NE(Run("Client.TricksService:ChangeTree(1, 2, 3, nil, {})"), "");
}

TEST_F(CommerceClientTest, TricksAttributesGoOutByBimapId)
{
    {
        TST::LogCapture log;
        // Without the name map the attribute A cannot be turned into an id. The error is logged,
        // but the request still goes out, with no attributes; it is checked below as "c0".
        EXPECT_EQ(Run("c0 = Client.TricksService:ChangeTree(1, 2, 3, '1', {A = 1})"), "");
        EXPECT_EQ(log.Count("AvatarBiMap is NULL", "ERROR", "Quarrow.OFW"), 1);
    }
    // Only the third table has entries, A as 3 and B as 7, so the ids expected below can come from
    // no other one. The fixture's destructor clears the map again.
    MESSAGE::AvatarCharacteristicsMessage::SetBimap(
        std::make_unique<MESSAGE::AvatarBiMap>(MESSAGE::AvatarBiMap::NameToId{}, MESSAGE::AvatarBiMap::NameToId{},
                                               MESSAGE::AvatarBiMap::NameToId{{"A", 3}, {"B", 7}}));
    // The names are given in the order B, A and with a fraction, to show sorting by id and
    // cutting: the result is (3, 1), (7, 2).
    EXPECT_EQ(Run("c1 = Client.TricksService:ChangeTree(1, 2, 3, '', {B = 2, A = 1.9})"), "");
    // Two unknown names share id 0: the first in the table's own order stays.
    EXPECT_EQ(Run("local v = {X = 5, Y = 6, [4] = 8, B = -2} "
                  "for k, x in pairs(v) do if k == 'X' or k == 'Y' then firstUnknown = firstUnknown or x end end "
                  "c2 = Client.TricksService:ChangeTree(1, 2, 3, '', v)"),
              "");
    EXPECT_EQ(Run("c3 = Client.TricksService:ChangeTree(1, 2, 3, '', 'not a table')"), "");
    std::map<std::uint32_t, BackEndRequest> byCorrelator;
    for (const BackEndRequest& request : Requests(4))
        byCorrelator[request.correlator] = request;
    using Attributes = std::map<std::int32_t, std::int32_t>;
    EXPECT_EQ(CommerceRequest<JavaNET::TricksService::ChangeTreeRequest>(byCorrelator[Correlator("c0")]).Tricks,
              Attributes{});
    EXPECT_EQ(CommerceRequest<JavaNET::TricksService::ChangeTreeRequest>(byCorrelator[Correlator("c1")]).Tricks,
              (Attributes{{3, 1}, {7, 2}}));
    // Of the four entries, key 4 is no text and is skipped, and X and Y fall together on id 0.
    // With B that leaves two.
    const Attributes unknown =
        CommerceRequest<JavaNET::TricksService::ChangeTreeRequest>(byCorrelator[Correlator("c2")]).Tricks;
    ASSERT_EQ(unknown.size(), 2u);
    // Lua promises no order for such keys, so the script itself noted which of X and Y it met
    // first. The table is not changed in between, so the client walks it in the same order.
    EXPECT_EQ(unknown.at(0), Global("firstUnknown").ToNumber());
    EXPECT_EQ(unknown.at(7), -2);
    EXPECT_EQ(CommerceRequest<JavaNET::TricksService::ChangeTreeRequest>(byCorrelator[Correlator("c3")]).Tricks,
              Attributes{});
    // The ascending order on the wire: count, then (3, 1), (7, 2).
    const std::string& body = byCorrelator[Correlator("c1")].body;
    // Reading the body into a std::map would sort it and hide the order sent, so the raw bytes are
    // compared. The last 20 bytes are five 32-bit words: the count and two pairs. The comparison
    // relies on the wire using this machine's byte order.
    const std::string tail = body.substr(body.size() - 20);
    const std::int32_t words[] = {2, 3, 1, 7, 2};
    EXPECT_EQ(tail, std::string(reinterpret_cast<const char*>(words), sizeof words));
}

TEST_F(CommerceClientTest, TricksRequestsAndReplies)
{
    // The amount may be partial: with only gold given, credit is 0. An argument that is no table,
    // as in the next call, gives an amount without gold.
    EXPECT_EQ(Run("c1 = Client.TricksService:ResetAvatarTricksInActivity(1, 2, {gold = 10})"), "");
    EXPECT_EQ(Run("c2 = Client.TricksService:ResetAvatarTricksInActivity(1, 2, 7)"), "");
    EXPECT_EQ(Run("c3 = Client.TricksService:GiveTrickToAvatar(9.7, 'spin')"), "");
    // The trick code has to be text. The number 5 is refused, although Lua could convert it.
    EXPECT_NE(Run("Client.TricksService:GiveTrickToAvatar(9, 5)").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run("c4 = Client.TricksService:GetNumberOfBuyableTrickSlots()"), "");
    EXPECT_EQ(Run("c5 = Client.TricksService:GetNumberOfBoughtTrickSlots(5, 6)"), "");
    std::map<std::uint32_t, BackEndRequest> byCorrelator;
    for (const BackEndRequest& request : Requests(5))
        byCorrelator[request.correlator] = request;
    const auto reset =
        CommerceRequest<JavaNET::TricksService::ResetAvatarTricksInActivityRequest>(byCorrelator[Correlator("c1")]);
    EXPECT_EQ(reset.avatarId, 1);
    EXPECT_EQ(reset.activityId, 2);
    EXPECT_EQ(reset.amount.gold, 10);
    EXPECT_EQ(reset.amount.credit, 0);
    using Reset = JavaNET::TricksService::ResetAvatarTricksInActivityRequest;
    EXPECT_EQ(CommerceRequest<Reset>(byCorrelator[Correlator("c2")]).amount.gold, 0);
    const auto give = CommerceRequest<JavaNET::TricksService::GiveTrickToAvatarRequest>(byCorrelator[Correlator("c3")]);
    EXPECT_EQ(give.avatarId, 9);
    EXPECT_EQ(give.trickCode, "spin");
    EXPECT_EQ(byCorrelator[Correlator("c4")].command, 8);
    EXPECT_EQ(byCorrelator[Correlator("c4")].body, "");
    EXPECT_EQ(byCorrelator[Correlator("c5")].command, 4);

    TST::LogCapture log;
    // "t" is a second name for Client.TricksService, so these functions land in the client's own
    // table.
    Define("t = Client.TricksService "
           "function t.ReplyGetResetCost(...) cost = {...} end "
           "function t.ReplyGetAllResetCosts(c, l) all = l end "
           "function t.ReplyResetAvatarTricksInActivity(c, a) resetCost = a end "
           "function t.ReplyChangeTree(...) changed = select('#', ...) error('tree') end "
           "function t.TricksServiceError(...) failed = {...} end "
           "function t.TricksServiceTimeout(...) timedOut = select('#', ...) end");
    OnlineFramework::TricksServiceClientHandler& handler = tricks.GetHandler();
    JavaNET::TricksService::Amount amount;
    // The same -1 reaches the scripts in two ways. As a plain argument of ReplyGetResetCost it is
    // read as unsigned and gives 4294967295; in the tables of ReplyGetAllResetCosts it stays -1.
    amount.gold = -1;
    amount.credit = 3;
    handler.GetAlternateResetCost(8, amount);
    EXPECT_EQ(Global("cost")[1].ToNumber(), 8);
    EXPECT_EQ(Global("cost")[2].ToNumber(), 4294967295.0);
    EXPECT_EQ(Global("cost")[3].ToNumber(), 3);
    // An empty list reaches the script as an empty table, not as nil.
    handler.GetAllResetCosts(9, {});
    EXPECT_TRUE(Global("all").IsTable());
    EXPECT_EQ(Global("all").GetN(), 0u);
    handler.GetAllResetCosts(9, {amount});
    EXPECT_EQ(Global("all")[1]["gold"].ToNumber(), -1);
    handler.ResetAvatarTricksInActivity(9, amount);
    EXPECT_EQ(Global("resetCost")["credit"].ToNumber(), 3);
    // The function stores its argument count before it raises, so the 1 proves that it ran and the
    // log line proves that its error was caught and labelled.
    handler.ChangeTree(10);
    EXPECT_EQ(Global("changed").ToNumber(), 1);
    EXPECT_EQ(log.Count("ReplyChangeTree:", "ERROR", "Quarrow.OFW"), 1);
    handler.HandleError(11, 1, 2, "x");
    EXPECT_EQ(Global("failed")[4].ToString(), "x");
    handler.HandleTimeout(12);
    EXPECT_EQ(Global("timedOut").ToNumber(), 1);
    // This reply calls no script function and leaves just the error line.
    handler.ResetTricks(13, amount);
    EXPECT_EQ(log.Count(": ResetTricks is not implemented for now", "ERROR", "Quarrow.OFW"), 1);

    // Released with the script references: nothing is called.
    const std::size_t seen = calls.size();
    // The script functions still exist in the Lua table, so the unchanged call count shows that
    // the handler, now without a Lua state, no longer looks for them.
    tricks.ResetScriptReferences();
    EXPECT_EQ(handler.GetLuaState(), nullptr);
    handler.GetAllResetCosts(14, {});
    handler.HandleTimeout(14);
    EXPECT_EQ(calls.size(), seen);
}

// A client that never registered with Lua has no state to call into. Its replies, errors and
// time-outs have to pass without a script call and without a log line.
TEST_F(CommerceClientTest, TricksRepliesBeforeRegistrationDoNothing)
{
    OnlineFramework::TricksServiceClient early;
    EXPECT_EQ(early.GetHandler().GetLuaState(), nullptr);
    // Present to show that an unregistered client does not fall back to a global function of that
    // name.
    Define("function ReplyGetAllResetCosts() globalCalled = true end");
    TST::LogCapture log;
    JavaNET::TricksService::TricksTree tree;
    tree.TreeState = CommerceTreeBytes({0x7f});
    early.GetHandler().GetTricksTreeByAvatarForActivity(1, tree);
    early.GetHandler().GetAllResetCosts(1, {});
    early.GetHandler().HandleError(1, 0, 2, "x");
    early.GetHandler().HandleTimeout(1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(Global("globalCalled").IsNil());
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
}

TEST_F(CommerceClientTest, ClubTreeCallsTheRequestsOwnFunctions)
{
    JavaNET::ClubTreeService::Amount cost;
    cost.gold = -5;
    cost.credit = 7;
    backEnd.SetAnswer("CLT", 2, BackEndAnswer::Reply(CommerceReply(cost)));
    // This client takes its functions with each call instead of from a table. "first" gets gold
    // and credit as two numbers, with no correlator in front. Other values in the remaining
    // places, nil, a text or a number, are accepted.
    Define("got = {} "
           "function first(a, b) got[#got + 1] = 'first ' .. a .. ' ' .. b end "
           "function second(...) got[#got + 1] = 'second ' .. select('#', ...) end");
    EXPECT_EQ(Run("r = Client.ClubTree:GetTreeResetCost(first, nil, nil) "
                  "Client.ClubTree:GetTreeResetCost(second, 'not a function', 3)"),
              "");
    // The request hands no correlator back to the script; the functions passed in are the only
    // link to the answer.
    EXPECT_TRUE(Global("r").IsNil());
    ASSERT_TRUE(PumpUntil([&] { return Global("got").GetN() == 2u; }));
    std::vector<std::string> got = {Global("got")[1].ToString(), Global("got")[2].ToString()};
    // The two replies may come in either order, so the results are sorted before they are
    // compared.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"first -5 7", "second 2"}));
    // The functions are held per request and dropped once the reply is handled.
    EXPECT_EQ(clubTree.GetHandler().CountPending(), 0u);

    // A time-out with no function calls nothing and ends the request; so does a late reply.
    backEnd.SetAnswer("CLT", 2, BackEndAnswer::Silence());
    const std::size_t before = backEnd.CountRequests();
    EXPECT_EQ(Run("Client.ClubTree:GetTreeResetCost(first, nil, nil)"), "");
    const std::vector<BackEndRequest> requests = Requests(before + 1);
    ASSERT_EQ(clubTree.GetHandler().CountPending(), 1u);
    const std::size_t seen = calls.size();
    clubTree.GetHandler().HandleTimeout(requests.back().correlator);
    EXPECT_EQ(clubTree.GetHandler().CountPending(), 0u);
    // The time-out has already removed the request, so this reply finds no function to call.
    clubTree.GetHandler().GetTreeResetCost(requests.back().correlator, cost);
    EXPECT_EQ(calls.size(), seen);
    EXPECT_EQ(Global("got").GetN(), 2u);
}

TEST_F(CommerceClientTest, ClubTreeChecksItsNumbersAndReportsOnce)
{
    EXPECT_NE(Run("Client.ClubTree:ResetServiceTree('1', 2, print, print, print)").find("bad argument"),
              std::string::npos);
    EXPECT_NE(Run("Client.ClubTree:ResetServiceTree(1, nil, print, print, print)").find("bad argument"),
              std::string::npos);
    // The numbers are checked before anything is stored, so a refused call leaves no functions
    // behind.
    EXPECT_EQ(clubTree.GetHandler().CountPending(), 0u);
    // The condition is never true on purpose. This only lets 100 ms of pumping pass, so that a
    // request sent by mistake would have time to arrive.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(backEnd.CountRequests(), 0u);

    TST::LogCapture log;
    // Four zero bytes stand for the version word alone: this call has no result, and its function
    // gets no arguments.
    backEnd.SetAnswer("CLT", 1, BackEndAnswer::Reply(std::string(4, '\0')));
    Define("function boom(...) n = (n or 0) + 1 args = select('#', ...) error('reset') end "
           "function onError() errorCalled = true end");
    EXPECT_EQ(Run("Client.ClubTree:ResetServiceTree(1.5, -2, boom, nil, onError)"), "");
    const std::vector<BackEndRequest> requests = Requests(1);
    ASSERT_TRUE(PumpUntil([&] { return Global("n").IsNumber(); }));
    const auto sent = CommerceRequest<JavaNET::ClubTreeService::ResetServiceTreeRequest>(requests[0]);
    EXPECT_EQ(sent.first, 1);
    EXPECT_EQ(sent.second, -2);
    EXPECT_EQ(Global("args").ToNumber(), 0);
    EXPECT_EQ(log.Count("ResetServiceTree:", "ERROR", "Quarrow.OFW"), 1);
    // The reply ended the request even though its function raised. An error arriving later for the
    // same correlator therefore calls nothing, and each request reports to the script once.
    clubTree.GetHandler().HandleError(requests[0].correlator, 1, 2, "later");
    EXPECT_TRUE(Global("errorCalled").IsNil());
    EXPECT_EQ(Global("n").ToNumber(), 1);

    // The pending functions go with the script references.
    EXPECT_EQ(Run("Client.ClubTree:GetTreeResetCost(boom, boom, boom)"), "");
    // Held functions are references into the Lua state, so they have to be dropped before it
    // closes. Resetting the script references does this even for requests still waiting.
    EXPECT_EQ(clubTree.GetHandler().CountPending(), 1u);
    clubTree.ResetScriptReferences();
    EXPECT_EQ(clubTree.GetHandler().CountPending(), 0u);
}

TEST_F(CommerceClientTest, AccountKeepsTheLastAccountLookedUp)
{
    // Before any lookup the current account id is 0, and that is what both calls show.
    EXPECT_EQ(Run("id0 = Client.Account:GetAccountId() c1 = Client.Account:BuyAvatarSlot(0)"), "");
    EXPECT_EQ(Global("id0").ToNumber(), 0);
    std::vector<BackEndRequest> requests = Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, 6);
    EXPECT_EQ(CommerceRequest<JavaNET::AccountService::BuyAvatarSlotRequest>(requests[0]).accountId, 0);

    // No "getAccountCallback": the id is still taken.
    JavaNET::AccountService::Account found;
    found.accountId = 4242;
    found.maxAvatars = 3;
    found.nationality = "FR";
    found.birthdate = 1099511627776;
    backEnd.SetAnswer("ACC", 2, BackEndAnswer::Reply(CommerceReply(found)));
    EXPECT_EQ(Run("Client.Account:GetAccountByName('ann')"), "");
    // No script function exists for this reply, so the wait has to look at the client's own value.
    ASSERT_TRUE(PumpUntil([&] { return account.GetCurrentAccountId() == 4242; }));
    EXPECT_EQ(FindCall("getAccountCallback"), nullptr);
    // A 0 stands for the current account: the price query goes out with 4242. Another number is
    // used as given, so 17.8 is sent as 17.
    EXPECT_EQ(Run("id1 = Client.Account:GetAccountId() Client.Account:GetMaxAvatarSlotsAndAvatarSlotPrice(0) "
                  "Client.Account:BuyAvatarSlot(17.8)"),
              "");
    EXPECT_EQ(Global("id1").ToNumber(), 4242);
    EXPECT_NE(Run("Client.Account:BuyAvatarSlot('0')").find("bad argument"), std::string::npos);
    // The list now also holds the first BuyAvatarSlot and the lookup by name. The loop below
    // leaves out that earlier purchase by its correlator, or its id 0 could take the place of the
    // 17.
    requests = Requests(4);
    ASSERT_EQ(requests.size(), 4u);
    std::map<int, std::int32_t> sentIds;
    for (const BackEndRequest& request : requests)
        if (request.command == 5)
            sentIds[5] = CommerceRequest<JavaNET::AccountService::GetMaxAvatarSlotsAndAvatarSlotPriceRequest>(request)
                             .accountId;
        else if (request.command == 6 && request.correlator != requests[0].correlator)
            sentIds[6] = CommerceRequest<JavaNET::AccountService::BuyAvatarSlotRequest>(request).accountId;
    EXPECT_EQ(sentIds[5], 4242);
    EXPECT_EQ(sentIds[6], 17);

    TST::LogCapture log;
    Define("a = Client.Account "
           "function a.getAccountCallback(c, t) account = t end "
           "function a.GetMaxAvatarSlotsAndAvatarSlotPriceCB(c, t) slots = t end "
           "function a.isAvatarInPremiumMode(c, p) error('premium') end");
    // With a script function present the reply does both: the id becomes the current one and the
    // table goes to the script.
    found.accountId = 5;
    account.GetHandler().GetAccountByName(1, found);
    EXPECT_EQ(account.GetCurrentAccountId(), 5);
    EXPECT_EQ(Global("account")["nationality"].ToString(), "FR");
    EXPECT_EQ(Global("account")["birthdate"].ToNumber(), 1099511627776.0);
    EXPECT_EQ(Global("account")["maxAvatars"].ToNumber(), 3);
    // The reply is a bare list read by position, the maximum first and the price second. A
    // position that is missing leaves its field nil, and an empty list still gives a table.
    account.GetHandler().GetMaxAvatarSlotsAndAvatarSlotPrice(2, {6});
    EXPECT_EQ(Global("slots")["maxAvatars"].ToNumber(), 6);
    EXPECT_TRUE(Global("slots")["avatarSlotPrice"].IsNil());
    account.GetHandler().GetMaxAvatarSlotsAndAvatarSlotPrice(2, {});
    EXPECT_TRUE(Global("slots")["maxAvatars"].IsNil());
    account.GetHandler().GetMaxAvatarSlotsAndAvatarSlotPrice(2, {6, 250, 9});
    EXPECT_EQ(Global("slots")["avatarSlotPrice"].ToNumber(), 250);
    account.GetHandler().IsAvatarInPremiumMode(3, true);
    // The label starts with a capital, unlike the script function's name, so a search in the log
    // has to use this spelling.
    EXPECT_EQ(log.Count("IsAvatarInPremiumMode:", "ERROR", "Quarrow.OFW"), 1);
    // These two replies reach no script function; they only leave their error line.
    account.GetHandler().GetAccountById(4, found);
    account.GetHandler().GetAccountByPseudo(4, found);
    EXPECT_EQ(log.Count(": GetAccountByIdCallBack is not implemented for now", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count(": GetAccountByPseudoCallback is not implemented for now", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(account.GetCurrentAccountId(), 5);
}

TEST_F(CommerceClientTest, BillingNamesTheSubscription)
{
    Define("function Client.Billing.getSubscriberCallback(c, t) subscription = t end");
    struct Row
    {
        std::int32_t type;
        std::int32_t status;
        std::int64_t expiration;
        const char* typeName;
        const char* statusName;
        double seconds;
    };
    // Types 0 to 2 and statuses 0 and 1 have names; anything else, negative numbers included, is
    // "unknown". Milliseconds are cut toward zero. Here -1 has no special meaning and gives 0,
    // unlike a mail's expiration.
    const Row rows[] = {{0, 0, -1500, "free", "active", -1},     {1, 1, 1999, "promotional", "inactive", 1},
                        {2, 2, 0, "normal", "unknown", 0},       {3, 3, -1, "unknown", "unknown", 0},
                        {-1, -1, 86400000, "unknown", "unknown", 86400}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typeName);
        JavaNET::BillingService::Subscriber subscriber{};
        subscriber.type = static_cast<JavaNET::BillingService::SubscriptionType>(row.type);
        subscriber.status = static_cast<JavaNET::BillingService::SubscriptionStatus>(row.status);
        subscriber.expirationDate = row.expiration;
        // True for one row only, so the check below sees both values of the flag.
        subscriber.isPeriodical = row.type == 1;
        billing.GetHandler().GetSubscriberById(1, subscriber);
        const LuaPlus::LuaObject got = Global("subscription");
        EXPECT_EQ(got["type"].ToString(), row.typeName);
        EXPECT_EQ(got["status"].ToString(), row.statusName);
        EXPECT_EQ(got["expirationDate"].ToNumber(), row.seconds);
        EXPECT_EQ(got["isPeriodical"].GetBoolean(), row.type == 1);
    }
    // The replies above were given to the handler directly, so this is the first request the back
    // end sees.
    EXPECT_EQ(Run("c = Client.Billing:GetSubscriberById(12.9)"), "");
    const std::vector<BackEndRequest> requests = Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].serviceCode, "BIL");
    EXPECT_EQ(CommerceRequest<JavaNET::BillingService::GetSubscriberByIdRequest>(requests[0]).first, 12);
    EXPECT_NE(Run("Client.Billing:GetSubscriberById('x')"), "");
}

TEST_F(CommerceClientTest, AchievementNpcFlagAndIds)
{
    // Only the exact text 'F' sets the flag. Lower case and longer texts give 0 instead of an
    // error. The NPC id -1 in the last call arrives as 4294967295.
    EXPECT_EQ(Run("c1 = Client.Achievement:TalkToNPC(1, 2, 'F') c2 = Client.Achievement:TalkToNPC(1, 2, 'f') "
                  "c3 = Client.Achievement:TalkToNPC(1, 2, 'Fx') c4 = Client.Achievement:TalkToNPC(1, -1, 'F')"),
              "");
    // The avatar id is cut to 32 bits: 4294967297 is 2^32 + 1 and arrives as 1. The ids in the
    // list keep 64 bits, so 2^40 survives; texts are dropped and -3.5 becomes -3.
    EXPECT_EQ(Run("c5 = Client.Achievement:GetAchievementDatasForFXByAvatar(4294967297, 'fx', {}) "
                  "c6 = Client.Achievement:GetAchievementDatasForFXByAvatar(1, 'fx', {'a', 'b'}) "
                  "c7 = Client.Achievement:GetAchievementDatasForFXByAvatar(1, 'fx', {2^40, 'a', -3.5})"),
              "");
    EXPECT_EQ(Run("c8 = Client.Achievement:PlayEmote(3, 4.5) "
                  "c9 = Client.Achievement:GetTranslatedTitleByAvatar(7, 'a', 'b')"),
              "");
    // The three bad calls raise before anything is sent, which is why nine requests are expected
    // below.
    EXPECT_NE(Run("Client.Achievement:TalkToNPC(1, '2', 'F')").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Achievement:GetTranslatedTitleByAvatar(7, 'a', 3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Achievement:GetAchievementDatasForFXByAvatar(1, nil, {})"), "");
    std::map<std::uint32_t, BackEndRequest> byCorrelator;
    for (const BackEndRequest& request : Requests(9))
        byCorrelator[request.correlator] = request;
    ASSERT_EQ(byCorrelator.size(), 9u);
    using Talk = JavaNET::AchievementService::TalkToNPCRequest;
    const std::pair<const char*, std::int32_t> flags[] = {{"c1", 1}, {"c2", 0}, {"c3", 0}, {"c4", 1}};
    for (const auto& [name, flag] : flags)
        EXPECT_EQ(static_cast<std::int32_t>(CommerceRequest<Talk>(byCorrelator[Correlator(name)]).kind), flag) << name;
    EXPECT_EQ(CommerceRequest<Talk>(byCorrelator[Correlator("c1")]).second, 2);
    EXPECT_EQ(CommerceRequest<Talk>(byCorrelator[Correlator("c4")]).second, 4294967295);
    using Datas = JavaNET::AchievementService::GetAchievementDatasForFXByAvatarRequest;
    const Datas empty = CommerceRequest<Datas>(byCorrelator[Correlator("c5")]);
    EXPECT_EQ(empty.avatarId, 1);
    EXPECT_EQ(empty.second, "fx");
    EXPECT_TRUE(empty.third.empty());
    EXPECT_TRUE(CommerceRequest<Datas>(byCorrelator[Correlator("c6")]).third.empty());
    std::vector<std::int64_t> ids = CommerceRequest<Datas>(byCorrelator[Correlator("c7")]).third;
    // Sorted so that the check covers which ids were sent and not their order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{-3, std::int64_t(1) << 40}));
    const auto emote = CommerceRequest<JavaNET::AchievementService::PlayEmoteRequest>(byCorrelator[Correlator("c8")]);
    EXPECT_EQ(emote.first, 3);
    EXPECT_EQ(static_cast<std::int32_t>(emote.emote), 4);
    EXPECT_EQ(CommerceRequest<JavaNET::AchievementService::GetTranslatedTitleByAvatarRequest>(
                  byCorrelator[Correlator("c9")])
                  .third,
              "b");
}

TEST_F(CommerceClientTest, AchievementAnswersReachTheTable)
{
    const std::vector<JavaNET::AchievementService::AchievementForFX> none;
    backEnd.SetAnswer("ACH", 4, BackEndAnswer::Reply(CommerceReply(none)));
    Define("ach = Client.Achievement "
           "function ach.GetAchievementDatasForFXByAvatarCbk(c, l) list = l listCorrelator = c end "
           "function ach.GetTranslatedTitleByAvatarCbk(c, t) title = t end "
           "function ach.AchievementTimeout(c) error('late') end");
    EXPECT_EQ(Run("c = Client.Achievement:GetAchievementDatasForFXByAvatar(1, 'fx', {})"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("list").IsTable(); }));
    EXPECT_EQ(Global("list").GetN(), 0u);
    // The number returned by the request is the one its callback receives.
    EXPECT_EQ(Global("listCorrelator").ToNumber(), Global("c").ToNumber());

    JavaNET::AchievementService::AchievementForFX earned;
    earned.achievementId = 1099511627776;
    earned.iconCode = "icon";
    earned.nbPoints = 20;
    earned.achievementCode = "code";
    earned.achievementText = "text";
    earned.titleCode = "tc";
    earned.titleText = "tt";
    // The same record is sent twice and the second entry is read, which shows that the list is
    // filled beyond its first place.
    achievement.GetHandler().GetAchievementDatasForFXByAvatar(2, {earned, earned});
    ASSERT_EQ(Global("list").GetN(), 2u);
    const LuaPlus::LuaObject entry = Global("list")[2];
    EXPECT_EQ(entry["achievementId"].ToNumber(), 1099511627776.0);
    EXPECT_EQ(entry["nbPoints"].ToNumber(), 20);
    for (const auto& [field, text] : std::vector<std::pair<const char*, const char*>>{
             {"iconCode", "icon"}, {"achievementCode", "code"}, {"achievementText", "text"}, {"titleCode", "tc"},
             {"titleText", "tt"}})
        EXPECT_EQ(entry[field].ToString(), text) << field;
    achievement.GetHandler().GetTranslatedTitleByAvatar(3, "Champion");
    EXPECT_EQ(Global("title").ToString(), "Champion");

    TST::LogCapture log;
    Define("function ach.GetAchievementDatasForFXByAvatarCbk() error('fx') end");
    achievement.GetHandler().GetAchievementDatasForFXByAvatar(4, {});
    achievement.GetHandler().HandleTimeout(4);
    // The label is the call's name without the "Cbk" ending of the script function.
    EXPECT_EQ(log.Count("GetAchievementDatasForFXByAvatar:", "ERROR", "Quarrow.OFW"), 1);
    EXPECT_EQ(log.Count("AchievementTimeout:", "ERROR", "Quarrow.OFW"), 1);
    // These two replies have no effect on the scripts. The two reports counted next belong to the
    // raising functions above, so the number must not grow.
    achievement.GetHandler().PlayEmote(5);
    achievement.GetHandler().TalkToNPC(5);
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 2);
}

} // namespace
