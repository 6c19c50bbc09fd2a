/*
 * Drives the Lua-facing service clients from script call to script callback against a fake back
 * end on the loopback address. A test scripts answers by service code and command, runs a Lua call
 * that sends a request, then pumps the clients until a callback has stored its arguments in Lua
 * globals. Replies that come over the network are delivered while the pump runs, so checks on them
 * follow a PumpUntil. Some tests skip the round trip and feed a client or its handler directly.
 * The byte-string helpers build the bodies that both sides are compared with.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/ClubsClient.h"
#include "library/dev/src/onlineframework/ExperienceClient.h"
#include "library/dev/src/onlineframework/GoodPackClient.h"
#include "library/dev/src/onlineframework/MoneyClient.h"
#include "library/dev/src/onlineframework/RankingClient.h"
#include "library/dev/src/onlineframework/ResourceClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::FakeBackEnd;

// Builds a body as four zero bytes followed by each value as four bytes in the host's byte order.
// Words({100, 7}) is therefore 12 bytes long, and Words({}) is the leading word alone, which the
// tests use as a reply with nothing to decode.
std::string Words(std::initializer_list<std::int32_t> values)
{
    std::string bytes(4, '\0');  // version word
    for (const std::int32_t value : values) {
        char word[4];
        std::memcpy(word, &value, 4);
        bytes.append(word, 4);
    }
    return bytes;
}

// A base class rather than a call in the fixture's constructor body: bases are constructed before
// data members, so the network is started before the fake back end and the clients come into
// being.
struct ServiceNetworkStarted
{
    ServiceNetworkStarted() { OFWTEST::StartNetwork(); }
};

// Both money clients straight on the fake back end, their tables in a fresh
// state's "Client"; the scripts' results are read back from globals.
class ServiceClientTest : public ::testing::Test, private ServiceNetworkStarted
{
protected:
    // Registration runs before the connection parameters are set, and both are finished before a
    // test body can send. The back end is a member declared ahead of the state, so its port and
    // path can already be read here.
    ServiceClientTest() : state(LuaPlus::LuaState::Create(true))
    {
        SetUpTables();
        // The casts give the braced list a single element type. Pointers to seven different
        // classes would not deduce to one initializer list.
        for (JavaNET::ClientInterface* client :
             {static_cast<JavaNET::ClientInterface*>(&money), static_cast<JavaNET::ClientInterface*>(&money2),
              static_cast<JavaNET::ClientInterface*>(&resource), static_cast<JavaNET::ClientInterface*>(&goodPack),
              static_cast<JavaNET::ClientInterface*>(&experience), static_cast<JavaNET::ClientInterface*>(&ranking),
              static_cast<JavaNET::ClientInterface*>(&clubs)})
            client->SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), backEnd.GetPath(), 1, false,
                                                ACE_INET_Addr(), false);
        // The observer captures this fixture and records each reported call as place and name
        // joined by a dot, for instance "Client.Money.moneyError". It is held outside the fixture,
        // which is why the destructor has to remove it.
        OnlineFramework::SetLuaCallObserver(
            [this](const std::string& place, const std::string& name, const std::vector<LuaPlus::LuaObject>&) {
                calls.push_back(place + "." + name);
            });
    }
    // The order matters. The observer goes first because it points into this object, then each
    // client drops its Lua references, and the state is destroyed last. The client members are
    // destructed after this body, when the state no longer exists, so they must not hold Lua
    // objects by then.
    ~ServiceClientTest() override
    {
        OnlineFramework::SetLuaCallObserver(nullptr);
        money.ResetScriptReferences();
        money2.ResetScriptReferences();
        resource.ResetScriptReferences();
        goodPack.ResetScriptReferences();
        experience.ResetScriptReferences();
        ranking.ResetScriptReferences();
        clubs.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    // Runs from the constructor, where a virtual call resolves to this class's version even when a
    // derived fixture overrides it. All clients share one "Client" table.
    virtual void SetUpTables()
    {
        LuaPlus::LuaObject client = state->GetGlobals().CreateTable("Client");
        money.RegisterLua(client);
        money2.RegisterLua(client);
        resource.RegisterLua(client);
        goodPack.RegisterLua(client);
        experience.RegisterLua(client);
        ranking.RegisterLua(client);
        clubs.RegisterLua(client);
    }
    // The tests read an empty result as success and search a non-empty one for the Lua error
    // message, so a raised error shows up as text in a failed comparison.
    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    // Each round updates the clients, handles network events and only then asks the predicate, so
    // at least one round runs before success. The limit counts 5 ms sleeps, not elapsed time: 5000
    // means up to 1000 rounds, which may last longer than five seconds. A predicate that stays
    // false turns the call into a fixed wait, for example 20 rounds for 100, used to show that
    // nothing more arrives.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
    {
        for (int waited = 0; waited < milliseconds; waited += 5) {
            money.Update();
            money2.Update();
            resource.Update();
            goodPack.Update();
            experience.Update();
            ranking.Update();
            clubs.Update();
            NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
            if (done())
                return true;
            ACE_OS::sleep(ACE_Time_Value(0, 5000));
        }
        return false;
    }

    // Declared before the clients, so it is constructed ahead of them and destroyed after them.
    FakeBackEnd backEnd;
    LuaPlus::LuaState* state;
    OnlineFramework::MoneyClient money;
    OnlineFramework::Money2Client money2;
    OnlineFramework::ResourceClient resource;
    OnlineFramework::GoodPackClient goodPack;
    OnlineFramework::ExperienceClient experience;
    OnlineFramework::RankingClient ranking;
    OnlineFramework::ClubsClient clubs;
    std::vector<std::string> calls;
};

TEST_F(ServiceClientTest, DebitSendsOnlyOneMoney)
{
    TST::LogCapture log;
    const char* const kRefusal = "Debit of the two moneys simultaneously not allowed, one money parameter must be 0";
    // Both amounts are non-zero, so the call returns nil to the script and logs one error instead
    // of raising a Lua error; Run still reports success.
    EXPECT_EQ(Run("refused = Client.Money:DebitAvatarMoney(1, 10, 5) == nil"), "");
    EXPECT_TRUE(Global("refused").GetBoolean());
    EXPECT_EQ(log.Count(kRefusal, "ERROR", "Quarrow.OFW"), 1);

    struct Row
    {
        const char* arguments;
        std::string body;
    };
    // Numbers are cut toward zero before the rule about two amounts applies: 0.5 with 3 becomes 0
    // and 3 and is accepted, and -3.7 goes out as -3. Two zero amounts are also allowed.
    const Row rows[] = {{"1, 0.5, 3", Words({1, 0, 3})}, {"1, 0, 0", Words({1, 0, 0})}, {"4, 10, 0", Words({4, 10, 0})},
                        {"-3.7, 0, 12.9", Words({-3, 0, 12})}};
    for (const Row& row : rows)
        EXPECT_EQ(Run(std::string("c = Client.Money:DebitAvatarMoney(") + row.arguments + ")"), "") << row.arguments;
    // The refused debit must not be among the four requests; if it were sent, the bodies below
    // would no longer line up with the rows.
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 4u; }));
    // Sent order is needed because request i is compared with row i.
    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequestsInSentOrder();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].serviceCode, "MNY");
        EXPECT_EQ(requests[i].command, 3);
        EXPECT_EQ(requests[i].body, rows[i].body) << rows[i].arguments;
    }
    EXPECT_EQ(log.Count(kRefusal), 1);
}

TEST_F(ServiceClientTest, RepliesReachTheTablesFunctions)
{
    backEnd.SetAnswer("MNY", 1, BackEndAnswer::Reply(Words({100, 7})));
    backEnd.SetAnswer("MND", 1, BackEndAnswer::Reply(Words({100, 7})));
    backEnd.SetAnswer("MNY", 3, BackEndAnswer::Error(0, 12, "Not enough money"));
    // A global with the same name as the table's function is defined on purpose. It must stay
    // uncalled, which shows that the money client looks in its own table.
    ASSERT_EQ(state->DoString("function getAvatarMoneyCallback() globalCalled = true end "
                              "function Client.Money.getAvatarMoneyCallback(c, a, b) got = {c, a, b} end "
                              "function Client.Money.moneyError(c, t, k, d) failed = {c, t, k, d} end "
                              "function Client.Money2.PayForServiceCbk(c, a, b) paid = {c, a, b} end"),
              0);
    EXPECT_EQ(Run("c1 = Client.Money:GetAvatarMoney(42) c2 = Client.Money2:PayForService(5, 'x') "
                  "c3 = Client.Money:DebitAvatarMoney(42, 10, 0)"),
              "");
    ASSERT_TRUE(PumpUntil([&] { return Global("got").IsTable() && Global("paid").IsTable() && Global("failed").IsTable(); }));
    // The first callback argument is the correlator, equal to the number the script got back from
    // its call. Scripts can use it to match an answer to a request.
    EXPECT_EQ(Global("got")[1].ToNumber(), Global("c1").ToNumber());
    EXPECT_EQ(Global("got")[2].ToNumber(), 100);
    EXPECT_EQ(Global("got")[3].ToNumber(), 7);
    EXPECT_TRUE(Global("globalCalled").IsNil());
    EXPECT_EQ(Global("paid")[1].ToNumber(), Global("c2").ToNumber());
    // Both services were given the same body, 100 then 7, but this callback receives the two words
    // in swapped order: 7 first, then 100.
    EXPECT_EQ(Global("paid")[2].ToNumber(), 7);
    EXPECT_EQ(Global("paid")[3].ToNumber(), 100);
    EXPECT_EQ(Global("failed")[1].ToNumber(), Global("c3").ToNumber());
    EXPECT_EQ(Global("failed")[3].ToNumber(), 12);
    EXPECT_EQ(std::string(Global("failed")[4].ToString()), "Not enough money");
    EXPECT_EQ(calls.size(), 3u);
    for (const char* name : {"Client.Money.getAvatarMoneyCallback", "Client.Money2.PayForServiceCbk",
                             "Client.Money.moneyError"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), name), calls.end()) << name;
}

TEST_F(ServiceClientTest, BadArgumentsSendNothing)
{
    // Lua would normally coerce the string '5' to a number, but the binding checks types strictly,
    // and a numeric second argument is refused in the same way where a string is wanted.
    EXPECT_NE(Run("Client.Money2:PayForService('5', 'x')").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Money2:PayForService(5, 5)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Money2:GetAmountForService(3)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("Client.Money:GetAvatarMoney('x')"), "");
    EXPECT_NE(Run("Client.Money:DebitAvatarMoney(1, 2)"), "");
    // With a dot the first argument takes the place of self. A number and a table without __object
    // each get their own message, so a script author can tell the two mistakes apart.
    EXPECT_NE(Run("Client.Money.GetAvatarMoney(5)").find("MoneyClient expected, got number)"), std::string::npos);
    EXPECT_NE(Run("Client.Money.GetAvatarMoney({})").find("MoneyClient expected, got table without __object)"),
              std::string::npos);
    // A dot for a colon hands another object (or a userdata) as self: refused, not cast.
    EXPECT_NE(Run("Client.Money.GetAvatarMoney(Client, 42)").find("bad argument #1 to 'GetAvatarMoney'"),
              std::string::npos);
    EXPECT_NE(Run("Client.Money.GetAvatarMoney(io.stdout, 42)").find("MoneyClient expected, got userdata)"),
              std::string::npos);
    // The one valid call acts as a marker. Once it has arrived, a further 100 ms of pumping gives
    // wrongly sent requests time to show up, and the count must still be 1.
    EXPECT_EQ(Run("Client.Money2:GetTransactionMaximumGolds()"), "");
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 1u; }));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(backEnd.CountRequests(), 1u);
    EXPECT_EQ(backEnd.GetRequests()[0].command, 3);
}

TEST_F(ServiceClientTest, FailingAndUndecodableRepliesGoOn)
{
    TST::LogCapture log;
    // The reply cannot be decoded, so it takes the error path: moneyError is called with the
    // request's own correlator, then 0, 2 and a text, and the script is not left waiting.
    backEnd.SetAnswer("MNY", 1, BackEndAnswer::Reply(Words({100})));  // one word short
    backEnd.SetAnswer("MNY", 3, BackEndAnswer::Reply(Words({})));
    // The counter is raised before the error, so n reaching 2 proves that the first failing
    // callback did not keep the second reply from being delivered.
    ASSERT_EQ(state->DoString("function Client.Money.moneyError(c, t, k, d) failed = {c, t, k, d} end "
                              "function Client.Money.debitMoneyCallback(c) n = (n or 0) + 1 error('boom') end"),
              0);
    EXPECT_EQ(Run("c1 = Client.Money:GetAvatarMoney(42)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("failed").IsTable(); }));
    EXPECT_EQ(Global("failed")[1].ToNumber(), Global("c1").ToNumber());
    EXPECT_EQ(Global("failed")[2].ToNumber(), 0);
    EXPECT_EQ(Global("failed")[3].ToNumber(), 2);
    EXPECT_TRUE(Global("failed")[4].IsString());

    EXPECT_EQ(Run("Client.Money:DebitAvatarMoney(1, 1, 0) Client.Money:DebitAvatarMoney(1, 2, 0)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("n").ToNumber() == 2; }));
    EXPECT_EQ(log.Count("DebitAvatarMoneyCallback:", "ERROR", "Quarrow.OFW"), 2);

    // A read whose callback raises is logged once; the next read arrives.
    backEnd.SetAnswer("MNY", 1, BackEndAnswer::Reply(Words({5, 6})));
    // The first call raises before it can set second, so a number in second can only come from the
    // later read. Its value 5 is the first word of the body {5, 6}.
    ASSERT_EQ(state->DoString("function Client.Money.getAvatarMoneyCallback(c, a) "
                              "  reads = (reads or 0) + 1 if reads == 1 then error('first') end second = a end"),
              0);
    EXPECT_EQ(Run("Client.Money:GetAvatarMoney(1)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("reads").ToNumber() == 1; }));
    EXPECT_EQ(Run("Client.Money:GetAvatarMoney(1)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("second").IsNumber(); }));
    EXPECT_EQ(Global("second").ToNumber(), 5);
    EXPECT_EQ(log.Count("GetAvatarMoneyCallback:", "ERROR", "Quarrow.OFW"), 1);
}

// Correlators are unsigned 32-bit values, while a Lua number is a double and can hold them
// exactly. Passed through a signed integer, 0x80000000 would arrive as -2147483648 and 0xffffffff
// as -1, so the expected values 2147483648 and 4294967295 catch such a conversion on both the
// success and the error path.
TEST_F(ServiceClientTest, CorrelatorsAboveTheSignedRangeReachLuaUnsigned)
{
    ASSERT_EQ(state->DoString("function Client.Money.getAvatarMoneyCallback(c, a, b) got = {c, a, b} end "
                              "function Client.Money.moneyError(c) failed = c end"),
              0);
    const std::uint32_t high = 0x80000000u;
    // The correlator is planted by hand, since reaching it through ordinary calls would take far
    // too many requests. It is recorded as sent before its reply is queued.
    JAVANETTEST::RecordAsSent(money, high);
    JAVANETTEST::QueueReply(money, 1, high, JAVANETTEST::Body(Words({100, 7})));
    ASSERT_TRUE(PumpUntil([&] { return Global("got").IsTable(); }));
    EXPECT_EQ(Global("got")[1].GetNumber(), 2147483648.0);
    EXPECT_EQ(Global("got")[2].GetNumber(), 100);

    JAVANETTEST::RecordAsSent(money, 0xffffffffu);
    JAVANETTEST::QueueReply(money, 1, 0xffffffffu, JAVANETTEST::Body(Words({})));  // undecodable
    ASSERT_TRUE(PumpUntil([&] { return Global("failed").IsNumber(); }));
    EXPECT_EQ(Global("failed").GetNumber(), 4294967295.0);
}

TEST_F(ServiceClientTest, ReplacedTableKeepsTheRegisteredCallbacks)
{
    backEnd.SetAnswer("MNY", 1, BackEndAnswer::Reply(Words({1, 2})));
    // The local keeps the registered table reachable just long enough to add a callback. After
    // that the script's Client.Money is a different table, and the answer must still go to the one
    // the client holds from registration.
    ASSERT_EQ(state->DoString("local old = Client.Money "
                              "function old.getAvatarMoneyCallback(c) viaOld = c end "
                              "Client.Money = {getAvatarMoneyCallback = function() viaNew = true end}"),
              0);
    EXPECT_EQ(Run("c = Client.Money.GetAvatarMoney ~= nil"), "");
    ASSERT_EQ(state->DoString("Client.Money = nil"), 0);
    // Client.Money is nil at this point, so no script can reach the method through it and the test
    // calls the C++ client directly.
    money.GetAvatarMoney(9);
    ASSERT_TRUE(PumpUntil([&] { return Global("viaOld").IsNumber(); }));
    EXPECT_TRUE(Global("viaNew").IsNil());

    // Released: the reply calls nothing.
    money.ResetScriptReferences();
    ASSERT_EQ(state->DoString("viaOld = nil"), 0);
    money.GetAvatarMoney(9);
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 2u; }));
    // The request count is met when the back end has the request, possibly before its reply is
    // back. The extra 200 ms lets that reply arrive, so that a nil viaOld means something.
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(Global("viaOld").IsNil());
}


// Registration adds to a table that already exists instead of replacing it: mark and moneyTimeout
// survive beside the new methods. The __object field holds the client's address as light userdata,
// which is where a method called on the table finds its C++ object.
TEST_F(ServiceClientTest, TableMadeBeforeRegistrationKeepsItsFields)
{
    LuaPlus::LuaState* other = LuaPlus::LuaState::Create(true);
    ASSERT_EQ(other->DoString("Client = {Money = {mark = 5, moneyTimeout = function() end}}"), 0);
    LuaPlus::LuaObject client = other->GetGlobal("Client");
    OnlineFramework::MoneyClient early;
    early.RegisterLua(client);
    const LuaPlus::LuaObject table = other->GetGlobal("Client")["Money"];
    EXPECT_EQ(table["mark"].ToNumber(), 5);
    EXPECT_TRUE(table["moneyTimeout"].IsFunction());
    EXPECT_TRUE(table["GetAvatarMoney"].IsFunction());
    EXPECT_EQ(table["__object"].GetLightUserData(), &early);
    // The client outlives the second state by a few lines, so its Lua references have to go before
    // that state is destroyed.
    early.ResetScriptReferences();
    LuaPlus::LuaState::Destroy(other);
}

// Lays out a leading word, a 32-bit count and the 64-bit ids. The first two fill 8 bytes, so the
// ids begin on an 8-byte boundary without padding; two ids give 24 bytes.
std::string ResourceIds(std::initializer_list<std::int64_t> ids)
{
    std::string bytes(4, '\0');
    const std::uint32_t count = static_cast<std::uint32_t>(ids.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const std::int64_t id : ids)
        bytes.append(reinterpret_cast<const char*>(&id), 8);
    return bytes;
}

// Unlike the money clients, the resource client answers through global functions. A ResourceError
// placed in Client.Resource is a decoy that must not run.
TEST_F(ServiceClientTest, ResourceAnswersGoToTheGlobals)
{
    TST::LogCapture log;
    backEnd.SetAnswer("RSC", 3, BackEndAnswer::Reply(ResourceIds({7, 12})));
    backEnd.SetAnswer("RSC", 1, BackEndAnswer::Error(1, 5, "no"));
    // The answer table is keyed by resource id (ids[7] is 7), not by position, hence the count
    // with pairs. The callback raises only when it counted exactly two entries, so the single
    // logged error also confirms the size.
    ASSERT_EQ(state->DoString("function GetAllAccessibleResourceIdByType(c, t) ids = t n = 0 "
                              "  for k, v in pairs(t) do n = n + 1 end if n == 2 then error('raised') end end "
                              "function Client.Resource.ResourceError() inTable = true end "
                              "function ResourceError(c, t, k, d) failed = k end"),
              0);
    EXPECT_EQ(Run("Client.Resource:GetAllAccessibleResourceIdByType(1, 2) Client.Resource:CheckResourceAccess(1, 2, 3.9)"),
              "");
    ASSERT_TRUE(PumpUntil([&] { return Global("ids").IsTable() && Global("failed").IsNumber(); }));
    EXPECT_EQ(Global("ids")[7].ToNumber(), 7);
    EXPECT_EQ(Global("ids")[12].ToNumber(), 12);
    EXPECT_EQ(Global("failed").ToNumber(), 5);
    EXPECT_TRUE(Global("inTable").IsNil());
    EXPECT_EQ(log.Count("GetAllAccessibleResourceIdByType:", "ERROR", "Quarrow.OFW"), 1);
    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The two requests may be listed in either order, so the access check is picked by its
    // command, 1.
    const JavaNET::Testing::BackEndRequest& access = requests[0].command == 1 ? requests[0] : requests[1];
    // The leading word, 1 and 2 take 12 bytes, and the zero word pads them to 16, where the 64-bit
    // value starts. The script's 3.9 is sent as 3.
    std::string expected = Words({1, 2, 0});  // the 64-bit value aligned to 8
    const std::int64_t third = 3;
    expected.append(reinterpret_cast<const char*>(&third), 8);
    EXPECT_EQ(access.body, expected);
    EXPECT_NE(Run("Client.Resource:GetResourceIdByDescription(1)"), "");
}

TEST_F(ServiceClientTest, GoodPackListsTheChangedGoods)
{
    backEnd.SetAnswer("GPK", 1, BackEndAnswer::Reply(Words({0})));  // no element
    ASSERT_EQ(state->DoString("function Client.GoodPack.useGoodPackCallback(c, t) got = t calls = (calls or 0) + 1 end"), 0);
    // Lua numbers a colon call's arguments without the table: position 3 shows as #2 there.
    EXPECT_NE(Run("Client.GoodPack.UseGoodPack(Client.GoodPack, 1, '123')").find("bad argument #3"), std::string::npos);
    EXPECT_NE(Run("Client.GoodPack:UseGoodPack(1, '123')").find("bad argument #2"), std::string::npos);
    EXPECT_NE(Run("Client.GoodPack:UseGoodPack('1', 2)").find("bad argument #1"), std::string::npos);
    EXPECT_EQ(Run("c = Client.GoodPack:UseGoodPack(1, 2.7)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("got").IsTable(); }));
    EXPECT_EQ(Global("got").GetN(), 0u);
    const std::vector<JavaNET::Testing::BackEndRequest> requests = backEnd.GetRequests();
    ASSERT_EQ(requests.size(), 1u);
    // Here the leading word and the first argument already fill 8 bytes, so the 64-bit value
    // follows without padding. The 2.7 from the script becomes 2.
    std::string expected = Words({1});
    const std::int64_t good = 2;
    expected.append(reinterpret_cast<const char*>(&good), 8);
    EXPECT_EQ(requests[0].body, expected);

    JavaNET::GoodPackService::GoodWithDelta changed;
    changed.good.id = 40;
    changed.good.typeId = 41;
    changed.good.quality = 3;
    changed.delta = -2;
    // Calls the handler directly to cover a non-empty list. The Lua callback runs inside this
    // call, so the results are read without pumping. The signed delta, -2, appears in Lua as
    // quantity.
    goodPack.GetHandler().UseGoodPack(9, {changed});
    const LuaPlus::LuaObject entry = Global("got")[1];
    EXPECT_EQ(entry["id"].ToNumber(), 40);
    EXPECT_EQ(entry["typeId"].ToNumber(), 41);
    EXPECT_EQ(entry["quantity"].ToNumber(), -2);
    EXPECT_EQ(entry["quality"].ToNumber(), 3);
    EXPECT_EQ(Global("calls").ToNumber(), 2);
}

TEST_F(ServiceClientTest, ExperienceProgressionTable)
{
    backEnd.SetAnswer("EXP", 3, BackEndAnswer::Reply(Words({4, 9, 2, 50, 700, 30})));
    EXPECT_NE(Run("Client.Experience:GetAvatarProgressionByActivity('1', 2)").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run("c = Client.Experience:GetAvatarProgressionByActivity(9.8, 4)"), "");
    ASSERT_TRUE(PumpUntil([&] { return backEnd.CountRequests() == 1u; }));
    EXPECT_EQ(backEnd.GetRequests()[0].body, Words({9, 4}));
    PumpUntil([] { return false; }, 200);  // no callback yet: dropped silently
    // The function is added after registration and after the first reply has gone by, and the
    // second reply finds it. Callbacks are therefore looked up at delivery, not fixed when the
    // table is registered.
    ASSERT_EQ(state->DoString("function Client.Experience.getAvatarProgressionCallback(c, t) got = t end"), 0);
    EXPECT_EQ(Run("c = Client.Experience:GetAvatarProgressionByActivity(9, 4)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("got").IsTable(); }));
    const LuaPlus::LuaObject got = Global("got");
    // Listed in the order of the reply's words: 4 is domainId, 9 is avatarId, 2 is level, and so
    // on. Swapping two fields in the decoder would fail here, because all six values differ.
    const std::pair<const char*, double> fields[] = {{"domainId", 4},      {"avatarId", 9},         {"level", 2},
                                                     {"progression", 50}, {"experiencePoints", 700}, {"remainingPoints", 30}};
    for (const auto& [name, value] : fields)
        EXPECT_EQ(got[name].ToNumber(), value) << name;
}

// Lays out a leading word, a 32-bit length and the characters, with no terminator or padding;
// "gold" gives 12 bytes.
std::string GradeReply(const std::string& grade)
{
    std::string bytes(4, '\0');
    const std::uint32_t length = static_cast<std::uint32_t>(grade.size());
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    return bytes + grade;
}

// The reply carries a grade but no avatar, so the avatar id comes from an entry the handler keeps
// per correlator. Two requests for avatar 5 must give two separate entries, and both must be gone
// once answered.
TEST_F(ServiceClientTest, RankingGradesReachTheirAvatars)
{
    backEnd.SetAnswer("RKG", 3, BackEndAnswer::Reply(GradeReply("gold")));
    ASSERT_EQ(state->DoString("got = {} function GetAvatarGradeCallback(a, g, c) got[#got + 1] = a .. ':' .. g .. ':' .. c end "
                              "function RankingError(c) unknownError = c end"),
              0);
    EXPECT_EQ(Run("c1 = Client.Ranking:GetAvatarGrade(5) c2 = Client.Ranking:GetAvatarGrade(5.9)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("got").GetN() == 2u; }));
    PumpUntil([] { return false; }, 100);
    // Converted to an integer first because std::to_string on a double would append decimals and
    // not match the text that Lua builds.
    const std::string c1 = std::to_string(static_cast<unsigned int>(Global("c1").ToNumber()));
    const std::string c2 = std::to_string(static_cast<unsigned int>(Global("c2").ToNumber()));
    EXPECT_NE(c1, c2);
    std::vector<std::string> got = {Global("got")[1].ToString(), Global("got")[2].ToString()};
    // The two answers may come in either order, so both lists are sorted before they are compared.
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = {"5:gold:" + c1, "5:gold:" + c2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ranking.GetHandler().CountPendingGrades(), 0u);

    // A late answer (its request timed out) finds no entry; an unknown error still calls.
    ranking.GetHandler().AddPendingGrade(77, 8);
    ranking.GetHandler().HandleTimeout(77);
    ranking.GetHandler().GetAvatarGrade(77, "late");
    EXPECT_EQ(Global("got").GetN(), 2u);
    ranking.GetHandler().HandleError(4000, 1, 2, "x");
    EXPECT_EQ(Global("unknownError").ToNumber(), 4000);
}

TEST_F(ServiceClientTest, ClubPresidentsReachTheGlobals)
{
    backEnd.SetAnswer("CLB", 6, BackEndAnswer::Reply(Words({31})));
    std::string president = Words({8});
    // GradeReply is reused for its length-prefixed string only. Its own leading word is cut off,
    // since president already starts with one; the result is 4 + 4 + 4 + 3 = 15 bytes.
    president += GradeReply("Ann").substr(4);
    backEnd.SetAnswer("CLB", 7, BackEndAnswer::Reply(president));
    ASSERT_EQ(state->DoString("function GetPresidentIdByClubId(c, id) presidentId = id idCorrelator = c end "
                              "function GetPresidentByClubId(c, id, name) presidentName = id .. name end"),
              0);
    EXPECT_EQ(Run("c = Client.Clubs:GetPresidentIdByClubId(3.5) Client.Clubs:GetPresidentByClubId(4)"), "");
    ASSERT_TRUE(PumpUntil([&] { return Global("presidentId").IsNumber() && Global("presidentName").IsString(); }));
    EXPECT_EQ(Global("presidentId").ToNumber(), 31);
    EXPECT_EQ(Global("idCorrelator").ToNumber(), Global("c").ToNumber());
    EXPECT_EQ(std::string(Global("presidentName").ToString()), "8Ann");
    // The methods are in Client.Clubs although the answers go to global functions of the same
    // names.
    EXPECT_TRUE(Global("Client")["Clubs"]["GetPresidentIdByClubId"].IsFunction());
    EXPECT_NE(Run("Client.Clubs:GetPresidentByClubId('x')"), "");
}

} // namespace
