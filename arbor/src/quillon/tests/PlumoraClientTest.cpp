// The loyalty client's Lua table and its chain of requests, over a transport
// that keeps the requests.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/QueuedTransport.h"
#include "arbor/src/quillon/PlumoraClient.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Transport = OnlineFramework::Testing::QueuedTransport;

// Requests stop in the transport, and most tests play the server by calling the client's response
// handler directly. NetworkStarted is the first base, so it is constructed before the members and
// destroyed after them.
class PlumoraClientTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    PlumoraClientTest()
    {
        client.SetImplementation(&transport);
        // PopulateLuaTable fills an existing table, so Client has to be created first. It adds the
        // Plumora table that the scripts use.
        lua->DoString("Client = {}\ncalls = {}");
        client.PopulateLuaTable(lua->GetGlobal("Client"));
        // Every callback becomes a recorder that appends its name to calls and overwrites args.
        // The loop variable is new in each round, so each function keeps its own name. No self is
        // passed: args[1] is the first real value.
        lua->DoString("local p = Client.Plumora\n"
                      "for _, name in ipairs({'onPlumoraNumberNotValid', 'onPlumoraNumberNotAvailable',\n"
                      "    'onUpdateSuccessfull', 'onTransactionSuccessfull', 'onHasPlumoraNumberAnswer',\n"
                      "    'plumoraError', 'plumoraTimeout'}) do\n"
                      "  p[name] = function(...) calls[#calls + 1] = name; args = {...} end\n"
                      "end");
    }
    ~PlumoraClientTest() override
    {
        // Only a test that took the OnlineClient instance sets hub, so the others release nothing.
        if (hub)
            OnlineFramework::OnlineClient::ReleaseInstance();
        LuaPlus::LuaState::Destroy(lua);
    }

    // Gives the callbacks' names in the order they ran, joined by commas, or an empty string if
    // none ran.
    std::string Calls()
    {
        lua->DoString("joined = table.concat(calls, ',')");
        return lua->GetGlobal("joined").GetString();
    }
    // Needs at least one kept request, as back() on an empty list is undefined. The tests assert
    // the list's size first.
    const Transport::Request& Last() { return transport.GetRequests().back(); }
    JavaNET::PlumoraService::PlumoraServiceResponseHandler& Answers() { return *client.GetServiceListener(); }

    // Declared first so that it already listens when the client is constructed and its table
    // populated.
    TST::LogCapture capture;
    NETTEST::ManualTimerClock clock;
    // The first request gets the id 10 and the next ones count up from there, which is where the
    // 10, 11 and 12 in the tests come from.
    Transport transport{10};
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true);
    // Takes the reactor of clock, so clock must stay declared above it.
    Quillon::PlumoraClient client{clock.GetReactor()};
    OnlineFramework::OnlineClient* hub = nullptr;
};

TEST_F(PlumoraClientTest, TheTableIsPopulatedAndANumberIsRecordedThroughTheChain)
{
    EXPECT_TRUE(capture.Contains("Plumora : Populate Table", "DEBUG"));
    hub = OnlineFramework::OnlineClient::GetInstance();
    // 42 is 0x2a, the value looked for at the end of the recording request's body.
    hub->SetAvatarId(42);

    lua->DoString("Client.Plumora.Plumora_number = 'AB12'\n"
                  "c = Client.Plumora:ProcessPlumoraTransaction('AB12')");
    EXPECT_EQ(lua->GetGlobal("c").GetInteger(), 10);
    ASSERT_EQ(transport.GetRequests().size(), 1u);
    EXPECT_EQ(Last().serviceCode, "LOY");
    EXPECT_EQ(Last().command, 1);

    // A positive answer to command 1 sends command 2 by itself, and a positive answer to that
    // sends command 3. No script runs a step in between.
    Answers().ValidatePlumoraNumber(10, true);
    ASSERT_EQ(transport.GetRequests().size(), 2u);
    EXPECT_EQ(Last().command, 2);
    // The scripts changed the number meanwhile: the new one is recorded.
    lua->DoString("Client.Plumora.Plumora_number = 'CD34'");
    Answers().IsPlumoraNumberAvailable(11, true);
    ASSERT_EQ(transport.GetRequests().size(), 3u);
    EXPECT_EQ(Last().command, 3);
    EXPECT_NE(Last().body.find("CD34"), std::string::npos);
    // The avatar id closes the body as four bytes, lowest first. The length is given because a
    // string built from the literal alone would end at its first zero byte.
    EXPECT_EQ(Last().body.substr(Last().body.size() - 4), std::string("\x2a\0\0\0", 4));
    Answers().UpdatePlumoraNumberAccount(12);
    // The two positive answers before this one called nothing in Lua; only the end of the chain
    // does.
    EXPECT_EQ(Calls(), "onUpdateSuccessfull");
    for (const auto& entry : capture.Entries())
        EXPECT_EQ(entry.message.find("Plumora_number"), std::string::npos) << entry.message;
}

TEST_F(PlumoraClientTest, ANegativeAnswerCallsOnlyItsCallbackAndSendsNothingMore)
{
    lua->DoString("Client.Plumora.Plumora_number = 'AB12'");
    // No request was sent with the ids 1 and 2. The handler acts on the answer alone when it is
    // called directly.
    Answers().ValidatePlumoraNumber(1, false);
    Answers().IsPlumoraNumberAvailable(2, false);
    EXPECT_EQ(Calls(), "onPlumoraNumberNotValid,onPlumoraNumberNotAvailable");
    EXPECT_TRUE(transport.GetRequests().empty());
    // Valid, but no number in the table: nothing is sent either.
    lua->DoString("Client.Plumora.Plumora_number = 5");
    // The field now holds the Lua number 5 and not a string, so the chain ends here even though
    // the answer is positive.
    Answers().ValidatePlumoraNumber(3, true);
    EXPECT_TRUE(transport.GetRequests().empty());
}

TEST_F(PlumoraClientTest, BuyingAndAskingGoThroughTheServiceAndTheirAnswersReachLua)
{
    // Fractions are cut towards zero: 7.9 is sent as 7 and -3.5 as -3, where rounding down would
    // give -4.
    lua->DoString("Client.Plumora:BuyItem('Jacket', 7.9)\nClient.Plumora:HasPlumoraNumber(-3.5)");
    ASSERT_EQ(transport.GetRequests().size(), 2u);
    EXPECT_EQ(transport.GetRequests()[0].command, 4);
    EXPECT_EQ(transport.GetRequests()[0].body.substr(transport.GetRequests()[0].body.size() - 4),
              std::string("\x07\0\0\0", 4));
    EXPECT_EQ(Last().command, 5);
    // The last four bytes are -3 in two's complement, lowest byte first.
    EXPECT_EQ(Last().body, std::string("\0\0\0\0\xfd\xff\xff\xff", 8));
    Answers().BuyItem(10);
    Answers().HasPlumoraNumber(11, true);
    EXPECT_EQ(Calls(), "onTransactionSuccessfull,onHasPlumoraNumberAnswer");
    // args holds the values of the latest callback only, here the true given to HasPlumoraNumber.
    EXPECT_TRUE(lua->GetGlobal("args").GetByIndex(1).GetBoolean());
}

TEST_F(PlumoraClientTest, AWrongArgumentRaisesBadArgumentAndSendsNothing)
{
    // The calls cover a text that is no number, a number in place of the item's name, a missing
    // second argument and a table in place of a string.
    for (const char* call : {"Client.Plumora:HasPlumoraNumber('x')", "Client.Plumora:BuyItem(1, 2)",
                             "Client.Plumora:BuyItem('a')", "Client.Plumora:ProcessPlumoraTransaction({})"}) {
        SCOPED_TRACE(call);
        // pcall keeps the error inside Lua, so DoString succeeds and the outcome can be read from
        // ok and message.
        lua->DoString((std::string("ok, message = pcall(function() ") + call + " end)").c_str());
        EXPECT_FALSE(lua->GetGlobal("ok").GetBoolean());
        EXPECT_NE(std::string(lua->GetGlobal("message").ToString()).find("bad argument"), std::string::npos);
    }
    EXPECT_TRUE(transport.GetRequests().empty());
}

TEST_F(PlumoraClientTest, ErrorsAndTimeoutsReachLuaAndEveryCallbackErrorIsCaught)
{
    Answers().HandleError(4, 7, 12, "refused");
    // Read before HandleTimeout below, whose callback overwrites args.
    lua->DoString("ok = args[1] == 4 and args[2] == 7 and args[3] == 12 and args[4] == 'refused'");
    EXPECT_TRUE(lua->GetGlobal("ok").GetBoolean());
    Answers().HandleTimeout(5);
    EXPECT_EQ(Calls(), "plumoraError,plumoraTimeout");

    // Replaces four recorders with functions that raise. The handler calls below must still return
    // normally to the test.
    lua->DoString("local p = Client.Plumora\n"
                  "for _, name in ipairs({'onPlumoraNumberNotValid', 'onUpdateSuccessfull', 'plumoraError', 'plumoraTimeout'}) do\n"
                  "  p[name] = function() error('cb ' .. name) end\n"
                  "end");
    Answers().ValidatePlumoraNumber(1, false);
    Answers().UpdatePlumoraNumberAccount(2);
    Answers().HandleError(3, 0, 0, "");
    Answers().HandleTimeout(4);
    bool errorLogged = false;
    bool timeoutLogged = false;
    int reported = 0;
    for (const auto& entry : capture.Entries()) {
        // rfind with position 0 matches only at the start of the message, so this is a test for
        // the prefix.
        errorLogged = errorLogged || entry.message.rfind("PlumoraError: ", 0) == 0;
        timeoutLogged = timeoutLogged || entry.message.rfind("PlumoraTimeout: ", 0) == 0;
        // "cb on" matches the errors of onPlumoraNumberNotValid and onUpdateSuccessfull, but not
        // those of plumoraError and plumoraTimeout, whose names do not begin with "on". That makes
        // at least two records.
        if (entry.logger == "Quarrow.LUA.Exception" && entry.message.find("cb on") != std::string::npos)
            ++reported;
    }
    EXPECT_TRUE(errorLogged);
    EXPECT_TRUE(timeoutLogged);
    EXPECT_GE(reported, 2) << capture.Dump();
}

TEST_F(PlumoraClientTest, ARepliedAnswerIsDecodedAtTheNextUpdate)
{
    // Asked first: only a reply to a request in flight is decoded.
    lua->DoString("Client.Plumora.Plumora_number = 'AB12'\n"
                  "c = Client.Plumora:ProcessPlumoraTransaction('AB12')");
    ASSERT_EQ(lua->GetGlobal("c").GetInteger(), 10);
    // Answers command 1 under the id 10 that the request got. The five zero bytes decode to a
    // negative answer.
    Transport::Deliver(client, 1, 10, std::string("\0\0\0\0\0", 5));
    // The delivered reply reaches the handler, and through it the Lua callback, during this call.
    client.Update();
    EXPECT_EQ(Calls(), "onPlumoraNumberNotValid");
}

} // namespace
