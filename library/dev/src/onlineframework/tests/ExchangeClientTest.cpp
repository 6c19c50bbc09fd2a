/*
 * Tests the trade interface from both ends: Lua calls on `X` are checked through the packets a
 * recording connection kept, and packets injected into that connection are checked through the Lua
 * functions they reach. Deliver builds, injects and dispatches one packet, the script functions
 * append a line to `got`, and Got reads those lines and empties the table. A manual clock drives
 * the time-outs, so no test waits in real time. The stream number has to be the same in Initialize
 * and Deliver.
 */
#include "library/dev/src/onlineframework/ExchangeClient.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/onlineframework/tests/support/WireReply.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// The network layer takes the process-wide reactor as it starts: before the clock does.
struct ExchangeNetworkFirst
{
    ExchangeNetworkFirst() { OFWTEST::StartNetwork(); }
};

// The script side of a trade: "Client"."Exchange" as X, each event appended
// to `got` as one line of its name and arguments (item tables by their keys).
class ExchangeClientTest : public ::testing::Test, private ExchangeNetworkFirst
{
protected:
    static constexpr std::uint32_t kStream = 6;

    ExchangeClientTest() : state(LuaPlus::LuaState::Create(true))
    {
        exchange.Initialize(&connection, kStream);
        // The table must exist before the registration, which puts `Exchange` into it.
        OFWTEST::RunProtected(state, "Client = {}");
        LuaPlus::LuaObject client = state->GetGlobal("Client");
        exchange.RegisterLua(client);
        // `X` keeps hold of the registered table even after a test replaces `Client.Exchange`.
        // Each handler closes over its own `name`, as Lua makes a new loop variable per round. The
        // ipairs loop stops at the first nil, so arguments after one would not show in the line.
        OFWTEST::RunProtected(
            state, "got = {}\n"
                   "local function line(name, ...)\n"
                   "  local parts = {name}\n"
                   "  for _, v in ipairs({...}) do\n"
                   "    if type(v) == 'table' then\n"
                   "      parts[#parts + 1] = string.format('{id=%d typeId=%d quality=%d quantity=%d posX=%d posY=%d}',\n"
                   "        v.id, v.typeId, v.quality, v.quantity, v.posX, v.posY)\n"
                   "    else parts[#parts + 1] = tostring(v) end\n"
                   "  end\n"
                   "  got[#got + 1] = table.concat(parts, ' ')\n"
                   "end\n"
                   "X = Client.Exchange\n"
                   "for _, name in ipairs({'HandleTimeout', 'HandleExchange', 'HandleAck', 'HandleFailed',\n"
                   "    'HandleMoney', 'HandleAccept', 'HandleSucceeded', 'HandleFinished', 'HandleAddItem',\n"
                   "    'HandleRemoveItem', 'HandleSetItem', 'HandleCancel'}) do\n"
                   "  X[name] = function(...) line(name, ...) end\n"
                   "end");
    }
    ~ExchangeClientTest() override
    {
        // The exchange is a member and still exists after this body, so it has to drop its
        // references while the state is alive.
        exchange.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
        LUA::ResetMetatableCaches();
    }

    std::string Run(const std::string& code) { return OFWTEST::RunProtected(state, code); }
    // Reads up to the first entry that is not a string, then starts a new table, so each call
    // returns only the events since the previous one.
    std::vector<std::string> Got()
    {
        std::vector<std::string> lines;
        const LuaPlus::LuaObject got = state->GetGlobal("got");
        for (int i = 1; got.GetByIndex(i).IsString(); ++i)
            lines.push_back(got.GetByIndex(i).GetString());
        Run("got = {}");
        return lines;
    }
    // With correlator 0 the packet gets none set. The queue is handled before returning, so the
    // script functions have already run when the caller looks at `got`.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t correlator = 0)
    {
        NET::Message packet;
        if (correlator != 0)
            packet.GetSessionLayer().SetCorrelator(correlator);
        packet.GetApplicationLayer().AddMessage(type, NET::Data(static_cast<unsigned int>(body.size()), body.data()));
        ASSERT_TRUE(connection.Inject(kStream, NETTEST::LoopbackAddress(7406), packet));
        connection.HandleQueuedMessages();
    }
    // The first four item fields are fixed at 1, 2, 3 and 4, and the expected lines rely on that.
    static std::string Item(std::uint32_t other, std::uint16_t posX, std::uint16_t posY)
    {
        Exchange::ItemMsg item;
        item.otherAvatarId = other;
        item.id = 1;
        item.typeId = 2;
        item.quality = 3;
        item.quantity = 4;
        item.posX = posX;
        item.posY = posY;
        NET::Data body;
        NET::Serializer::ToData(item, body);
        // The size is passed along because the binary body can contain zero bytes, at which a
        // plain C string would end.
        return std::string(body.GetBytes(), body.GetSize());
    }

    // The order matters: the connection takes the clock's reactor, and the exchange, which holds
    // the connection's address, is destroyed before both.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    OnlineFramework::ExchangeClient exchange;
    LuaPlus::LuaState* state;
    TST::LogCapture log;
};

TEST_F(ExchangeClientTest, TypedMethodsCheckAndCutTheirArguments)
{
    EXPECT_EQ(state->GetGlobal("X").GetByName("__object").GetLightUserData(), &exchange.GetClient());
    // Called as a function the positions count the table; Lua's own text for
    // a method call counts from the first argument after it.
    const std::string error = Run("X.Start(X, 'x', 'hi')");
    EXPECT_NE(error.find("bad argument #2 to 'Start'"), std::string::npos) << error;
    EXPECT_NE(Run("X:Start('x', 'hi')").find("bad argument #1 to 'Start'"), std::string::npos);
    // A number is refused as the text, although Lua itself would convert it to a string.
    EXPECT_NE(Run("X.Start(X, 4, 5)").find("bad argument #3"), std::string::npos);
    // The table is position 1 and the five numbers are 2 to 6, so the missing sixth value is
    // reported as #7.
    EXPECT_NE(Run("X.AddItem(X, 1, 2, 3, 4, 5)").find("bad argument #7"), std::string::npos);
    // Numbers beyond their field are refused, not cut to its width.
    EXPECT_NE(Run("X:SetMoney(2^32 + 500)").find("number out of range"), std::string::npos);
    EXPECT_NE(Run("X:AddItem(1, 2, 3, 4, 70000, 6.7)").find("number out of range"), std::string::npos);
    // A refused call must not leave a packet behind, and the indexes into the sent packets below
    // count on that.
    EXPECT_EQ(connection.CountSent(), 0u);

    ASSERT_EQ(Run("first = X:Start(40, 'trade?') accepted = X:Accept()"), "");
    EXPECT_EQ(state->GetGlobal("first").GetNumber(), 1);
    EXPECT_EQ(state->GetGlobal("accepted").GetNumber(), 2);
    // 65535 is the largest position that fits, and the fraction of 6.7 is dropped, so 6 is sent.
    ASSERT_EQ(Run("X:Ack(7, 40) X:SetMoney(500) X:AddItem(1, 2, 3, 4, 65535, 6.7) X:RemoveItem(1, 2, 3, 4, 5, 6)"
                  " X:SetItem(1, 2, 3, 4, 5, 6) X:Cancel(40)"),
              "");
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    std::vector<int> types;
    for (const NETTEST::SentPacket& packet : sent) {
        types.push_back(packet.messages.at(0).first);
        EXPECT_EQ(packet.serviceCode, "EXC");
    }
    // In the order of the calls: Start, Accept, Ack, SetMoney, AddItem, RemoveItem, SetItem,
    // Cancel. Hence index 3 below is the money and index 4 the added item.
    EXPECT_EQ(types, (std::vector<int>{97, 100, 98, 99, 101, 102, 104, 103}));
    Exchange::MoneyMsg money;
    const std::string& moneyBody = sent[3].messages[0].second;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(moneyBody.size()), moneyBody.data()), money);
    EXPECT_EQ(money.money, 500u);
    Exchange::ItemMsg item;
    const std::string& itemBody = sent[4].messages[0].second;
    NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(itemBody.size()), itemBody.data()), item);
    EXPECT_EQ(item.posX, 65535);
    EXPECT_EQ(item.posY, 6);
}

// Where an event has a correlator, it comes first among the arguments, before the fields read from
// the body.
TEST_F(ExchangeClientTest, EveryEventReachesItsFunction)
{
    Exchange::ExchangeMsg offer;
    offer.otherAvatarId = 50;
    offer.text = "hello";
    NET::Data offerBody;
    NET::Serializer::ToData(offer, offerBody);
    Deliver(78, std::string(offerBody.GetBytes(), offerBody.GetSize()), 77);
    Deliver(81, OFWTEST::WireReply().U32(41), 3);
    // Read as a signed number: -2 must reach the script as -2 and not as a large positive value.
    Deliver(76, OFWTEST::WireReply().I32(-2), 4);
    Deliver(82, OFWTEST::WireReply().U32(9).U32(500));
    Deliver(100, "");
    Deliver(108, "", 5);
    // Incoming and outgoing types are numbered separately: 101 arrives as HandleFinished but is
    // sent for AddItem.
    Deliver(101, "");
    Deliver(94, Item(9, 65535, 1));
    Deliver(133, Item(9, 2, 3));
    Deliver(47, Item(9, 4, 5));
    Deliver(55, OFWTEST::WireReply().U32(9));
    EXPECT_EQ(Got(), (std::vector<std::string>{
                         "HandleExchange 77 50 hello", "HandleAck 3 41", "HandleFailed 4 -2", "HandleMoney 9 500",
                         "HandleAccept", "HandleSucceeded 5", "HandleFinished",
                         "HandleAddItem 9 {id=1 typeId=2 quality=3 quantity=4 posX=65535 posY=1}",
                         "HandleRemoveItem 9 {id=1 typeId=2 quality=3 quantity=4 posX=2 posY=3}",
                         "HandleSetItem 9 {id=1 typeId=2 quality=3 quantity=4 posX=4 posY=5}", "HandleCancel 9"}));
}

// An event finds its function by way of the global `Client`, then `Exchange`, then the name, so
// whatever the script has put there at that moment is used.
TEST_F(ExchangeClientTest, FunctionsAreLookedUpAtEachEvent)
{
    ASSERT_EQ(Run("X.HandleAck = function(c, o) got[#got + 1] = 'new ' .. c .. ' ' .. o end"), "");
    Deliver(81, OFWTEST::WireReply().U32(41), 3);
    // A table put in its place after the registration is the one called.
    ASSERT_EQ(Run("Client.Exchange = {HandleAccept = function() got[#got + 1] = 'other table' end}"), "");
    Deliver(100, "");
    // With a number in place of the table, and then with no `Client` at all, the event is dropped
    // without an error, so only the first of the three accepts leaves a line.
    ASSERT_EQ(Run("Client.Exchange = 5"), "");
    Deliver(100, "");
    ASSERT_EQ(Run("Client = nil"), "");
    Deliver(100, "");
    EXPECT_EQ(Got(), (std::vector<std::string>{"new 3 41", "other table"}));

    // After the release nothing is called.
    ASSERT_EQ(Run("Client = {Exchange = X}"), "");
    exchange.ResetScriptReferences();
    Deliver(100, "");
    EXPECT_TRUE(Got().empty());
}

TEST_F(ExchangeClientTest, AnswersAfterTheTimeOutStillArrive)
{
    ASSERT_EQ(Run("first = X:Start(40, 'a') second = X:Start(41, 'b')"), "");
    // Runs the clock far enough for both starts to expire.
    clock.RunFor(11000, 1000);
    EXPECT_EQ(Got(), (std::vector<std::string>{"HandleTimeout 1", "HandleTimeout 2"}));
    // Neither start is pending any more, yet the replies below still reach the script with
    // correlators 1 and 2, so delivery does not depend on a pending entry.
    EXPECT_EQ(exchange.GetClient().CountPendingStarts(), 0u);
    Deliver(81, OFWTEST::WireReply().U32(40), 1);
    Deliver(76, OFWTEST::WireReply().I32(3), 2);
    EXPECT_EQ(Got(), (std::vector<std::string>{"HandleAck 1 40", "HandleFailed 2 3"}));
}

TEST_F(ExchangeClientTest, ScriptErrorsAreLoggedWithTheirLabel)
{
    // The replacements raise an error instead of adding a line, so these two events show up only
    // in the log.
    ASSERT_EQ(Run("X.HandleMoney = function() error('boom') end X.HandleAddItem = function() error('bang') end"), "");
    Deliver(82, OFWTEST::WireReply().U32(9).U32(500));
    Deliver(94, Item(9, 1, 1));
    // An event after the two errors must still be delivered.
    Deliver(100, "");
    EXPECT_EQ(log.Count("HandleMoney:", "ERROR", "Quarrow.OFW"), 1) << log.Dump();
    EXPECT_EQ(log.Count("HandleAddItem:", "ERROR", "Quarrow.OFW"), 1);
    // One trace for each failing function.
    EXPECT_EQ(log.Count("Exception stack trace:", "ERROR"), 2);
    EXPECT_EQ(Got(), (std::vector<std::string>{"HandleAccept"}));
}

} // namespace
