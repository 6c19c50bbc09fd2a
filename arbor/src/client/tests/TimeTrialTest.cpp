// The time-trial messages of a sport client: the two requests from Lua, the
// server's Start Trial and Trial Is Over reaching GameEngine.Network, and the
// handlers' failures kept to one message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "arbor/src/client/TimeTrialActionHandler.h"
#include "arbor/src/client/TimeTrialClient.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "arbor/src/client/tests/support/SportClientFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Wires a time-trial client and its action handler to the fixture's sport client. Requests go from
// Lua to the recording connection, and injected server messages come back through the handler to
// the callbacks, which write to heard.
class TimeTrialTest : public ArborTest::SportClientFixture
{
protected:
    TimeTrialTest()
        : handler(client.get())
        , timeTrial(client.get(), &handler)
    {
        // The avatar that both requests are expected to carry.
        client->SetAvatarId(77);
        LuaPlus::LuaObject network = client->GetLuaNetworkTable();
        timeTrial.RegisterLuaMethods(network);
        timeTrial.RegisterMessageHandlers();
        // Avatar 13 makes OnTrialStart raise an error before it writes anything, which lets a test
        // provoke a failing callback. The date is printed with %.0f so that a large value appears
        // in full, without an exponent.
        Run("local n = GameEngine.Network\n"
            "function n.OnTrialStart(self, t)\n"
            "  if t.avatarId == 13 then error('boom') end\n"
            "  heard = heard .. string.format('start %d %.0f;', t.avatarId, t.startDateInMs)\n"
            "end\n"
            "function n.OnTrialOver(self, id) heard = heard .. string.format('over %d;', id) end");
    }

    // A Start Trial or Trial Is Over from the server, handled.
    void Receive(std::uint8_t code, const NFWTEST::BodyBuilder& body)
    {
        // Injecting only queues the message. ProcessNetwork runs its handler, so the callback's
        // text is in heard when Receive returns.
        ASSERT_TRUE(client->recording.Inject(1, NETTEST::LoopbackAddress(9), code, body.Bytes()));
        client->ProcessNetwork();
    }

    // Declared before timeTrial, which is given its address: members are destroyed in reverse
    // order, so the handler outlives its user.
    Arbor::Client::TimeTrialActionHandler handler;
    Arbor::Client::TimeTrialClient timeTrial;
};

TEST_F(TimeTrialTest, TheRequestsCarryVersionZeroAndTheOwnAvatar)
{
    Run("GameEngine.Network.TimeTrial:SendReadyForTrial()\n"
        "GameEngine.Network.TimeTrial:SendTrialOver()");
    const std::vector<NETTEST::SentPacket> sent = client->recording.GetSent();
    ASSERT_EQ(sent.size(), 2u);
    // Version 0 first, then the own avatar 77. Both requests share this body and differ only in
    // their message type, 17 and 25.
    const std::string body = NFWTEST::BodyBuilder().U32(0).U32(77).Bytes();
    EXPECT_EQ(sent[0].messages, (std::vector<std::pair<std::uint8_t, std::string>>{{17, body}}));
    EXPECT_EQ(sent[1].messages, (std::vector<std::pair<std::uint8_t, std::string>>{{25, body}}));
}

TEST_F(TimeTrialTest, WithoutAnInterfaceNothingIsSentOrRegistered)
{
    // This client was never bound to a connection, so registering, unregistering and both Lua
    // calls have to return quietly.
    Arbor::Client::SportClient unbound("Ski");
    Arbor::Client::TimeTrialActionHandler unboundHandler(&unbound);
    Arbor::Client::TimeTrialClient unboundTrial(&unbound, &unboundHandler);
    unboundTrial.RegisterMessageHandlers();
    unboundTrial.UnregisterMessageHandlers();
    Run("Other = {}");
    LuaPlus::LuaObject other = state->GetGlobals().GetByName("Other");
    unboundTrial.RegisterLuaMethods(other);
    Run("Other.TimeTrial:SendReadyForTrial()\nOther.TimeTrial:SendTrialOver()");
    // The fixture's own connection is counted, to show that the unbound client did not send
    // through it either.
    EXPECT_EQ(client->recording.CountSent(), 0u);
}

TEST_F(TimeTrialTest, StartTrialsReachLuaUnchangedWhateverTheVersionAndAvatar)
{
    // Lua numbers here are doubles, which hold every whole number up to 2 to the 53rd,
    // 9007199254740992. The date at that limit must still arrive digit for digit.
    const std::uint64_t exact = (std::uint64_t(1) << 53);
    Receive(24, NFWTEST::BodyBuilder().U32(0).U32(77).U64(123456));
    // Another avatar's run and a later version: passed on as they are.
    Receive(24, NFWTEST::BodyBuilder().U32(7).U32(8).U64(exact));
    Receive(25, NFWTEST::BodyBuilder().U32(3).U32(8));
    EXPECT_EQ(Heard(), "start 77 123456;start 8 9007199254740992;over 8;");
}

TEST_F(TimeTrialTest, AFailingMessageLeavesTheNextOneHandled)
{
    TST::LogCapture capture;
    // A Lua error in the callback is reported.
    Receive(24, NFWTEST::BodyBuilder().U32(0).U32(13).U64(5));
    Receive(24, NFWTEST::BodyBuilder().U32(0).U32(14).U64(6));
    // The callback for 13 failed before appending, so only the message after it is heard.
    EXPECT_EQ(Heard(), "start 14 6;");

    // Cut bodies: one line each, nothing reaches Lua.
    const std::string start = NFWTEST::BodyBuilder().U32(0).U32(14).U64(6).Bytes();
    // A full start body has 16 bytes, so 0, 3, 8 and 15 are all too short.
    for (const std::size_t size : {std::size_t(0), std::size_t(3), std::size_t(8), start.size() - 1}) {
        ASSERT_TRUE(client->recording.Inject(1, NETTEST::LoopbackAddress(9), 24, start.substr(0, size)));
        // A Trial Is Over needs just 8 bytes, so the two larger sizes are replaced by 6; otherwise
        // its body would be complete and reach Lua.
        ASSERT_TRUE(client->recording.Inject(1, NETTEST::LoopbackAddress(9), 25, start.substr(0, size < 8 ? size : 6)));
    }
    // All eight cut messages are handled in one pass, so each failure has to be caught on its own
    // for the rest to be reported.
    client->ProcessNetwork();
    Receive(25, NFWTEST::BodyBuilder().U32(0).U32(9));
    EXPECT_EQ(Heard(), "over 9;");

    int exceptions = 0;
    bool reported = false;
    for (const auto& line : capture.Entries()) {
        // rfind from position 0 matches only at the start of the line, so the Lua error is not
        // counted here.
        exceptions += line.level == "ERROR" && line.message.rfind("Exception [Read Failed: ", 0) == 0;
        reported = reported || line.message.find("boom") != std::string::npos;
    }
    // Four sizes for each of two message types.
    EXPECT_EQ(exceptions, 8);
    EXPECT_TRUE(reported);
}

TEST_F(TimeTrialTest, TheHandlersLeaveWithTheTimeTrialClient)
{
    NET::NetworkInterface& connection = client->recording;
    {
        Arbor::Client::TimeTrialClient second(client.get(), &handler);
        // A message type has one handler at a time, so this takes over 24 and 25 from the
        // fixture's timeTrial. Leaving the scope destroys second, which puts the default handler
        // back and not the one it replaced.
        second.RegisterMessageHandlers();
    }
    // The second one replaced the first one's handlers and took them away.
    EXPECT_EQ(connection.GetMessageHandler(24), connection.GetDefaultMessageHandler());
    EXPECT_EQ(connection.GetMessageHandler(25), connection.GetDefaultMessageHandler());

    // Registering again works after the handlers were taken away, and sets up the check that an
    // idle client's destructor removes nothing.
    timeTrial.RegisterMessageHandlers();
    ASSERT_NE(connection.GetMessageHandler(24), connection.GetDefaultMessageHandler());
    {
        // Never registered: leaves the others' handlers alone.
        Arbor::Client::TimeTrialClient idle(client.get(), &handler);
    }
    EXPECT_NE(connection.GetMessageHandler(24), connection.GetDefaultMessageHandler());
    // The explicit call does what the destructor did for second: the default handler is back.
    timeTrial.UnregisterMessageHandlers();
    EXPECT_EQ(connection.GetMessageHandler(25), connection.GetDefaultMessageHandler());
}

} // namespace
