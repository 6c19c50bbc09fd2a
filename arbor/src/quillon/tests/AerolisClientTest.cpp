// The flight messages on an interface without sockets, handed to the cabin
// scripts of the global state.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "arbor/src/quillon/AerolisClient.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Writes a version, then a 32-bit, a 64-bit and a 32-bit value. The order must match what the
// client reads for code 9.
std::string FlightInfoBody(std::uint32_t first, std::uint64_t second, std::uint32_t third)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    NET::Serializer::WriteU32(first, ar);
    NET::Serializer::WriteU64(second, ar);
    NET::Serializer::WriteU32(third, ar);
    const NET::Data data = NET::Serializer::GetData(ar);
    return std::string(data.GetBytes(), data.GetSize());
}

// Gives each test a Lua state whose Cabin functions record their calls. An entry of calls holds
// the function's short name at [1], the argument count at [2] and the arguments from [3] on; a
// stop entry holds only the first two.
class AerolisClientTest : public ::testing::Test
{
protected:
    AerolisClientTest()
    {
        lua = LUA::CreateGlobalState();
        lua->DoString("calls = {}\n"
                      "Cabin = {}\n"
                      "function Cabin.Server_OnFlightInfo(...) calls[#calls + 1] = {'info', select('#', ...), ...} end\n"
                      "function Cabin.Server_OnStartFlight(...) calls[#calls + 1] = {'start', select('#', ...), ...} end\n"
                      "function Cabin.Server_OnStopFlight(...) calls[#calls + 1] = {'stop', select('#', ...)} end\n");
    }
    // Runs before the members are destroyed, so the client and the network briefly outlive the Lua
    // state.
    ~AerolisClientTest() override { LUA::DestroyGlobalState(); }

    void Receive(std::uint8_t code, const std::string& body)
    {
        // Injecting only queues the message; the next call delivers it, so calls is up to date
        // when Receive returns. A failed ASSERT leaves this helper but not the test that called
        // it.
        ASSERT_TRUE(network.Inject(2, NETTEST::LoopbackAddress(4000), code, body));
        network.HandleQueuedMessages();
    }
    int CallCount() { return lua->GetGlobal("calls").GetN(); }
    bool Check(const std::string& condition)
    {
        // The result passes through the Lua global ok, so the condition has to yield a boolean, as
        // a chain of comparisons does.
        lua->DoString(("ok = " + condition).c_str());
        return lua->GetGlobal("ok").GetBoolean();
    }

    TST::LogCapture capture;
    LuaPlus::LuaState* lua = nullptr;
    NETTEST::RecordingClientInterface network;
    // Declared after the network it is given, so it is built later and destroyed earlier. It is
    // also built before the constructor's body creates the Lua state.
    Quillon::AerolisClient client{&network};
};

TEST_F(AerolisClientTest, FlightInfoPassesALargeValueBetweenTheTwoSmallOnes)
{
    Receive(9, FlightInfoBody(7, 0x123456789ull, 4000000000u));
    ASSERT_EQ(CallCount(), 1);
    // 0x123456789 is 4886718345, which needs more than 32 bits, and 4000000000 is above the signed
    // 32-bit range; a narrowing on the way to Lua would change either.
    EXPECT_TRUE(Check("calls[1][2] == 3 and calls[1][3] == 7 and calls[1][4] == 4886718345 and calls[1][5] == 4000000000"));
}

TEST_F(AerolisClientTest, StartAndStopReachTheirFunctionsAndStopIgnoresItsBody)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(0, ar);
    // This is 2 * 4294967296 + 1 = 8589934593; if the upper half were lost, Lua would see 1.
    NET::Serializer::WriteU64(0x200000001ull, ar);
    const NET::Data start = NET::Serializer::GetData(ar);
    Receive(11, std::string(start.GetBytes(), start.GetSize()));
    // An empty body, a single byte and a complete flight-info body must each give one call without
    // arguments. With the start message that makes four calls.
    for (const std::string& body : {std::string(), std::string("\x01"), FlightInfoBody(1, 2, 3)})
        Receive(14, body);
    ASSERT_EQ(CallCount(), 4);
    EXPECT_TRUE(Check("calls[1][1] == 'start' and calls[1][2] == 1 and calls[1][3] == 8589934593"));
    EXPECT_TRUE(Check("calls[2][1] == 'stop' and calls[2][2] == 0 and calls[3][2] == 0 and calls[4][2] == 0"));
}

TEST_F(AerolisClientTest, AShortBodyIsLoggedAndCallsNothing)
{
    const std::string full = FlightInfoBody(1, 2, 3);
    for (const std::size_t size : {0u, 2u, 7u, 12u, 19u}) {
        SCOPED_TRACE(size);
        capture.Clear();
        Receive(9, full.substr(0, size));
        // Code 11 carries only a version and a 64-bit value, so its body is held to 11 bytes at
        // most: sizes 12 and 19 both become 11, while 0, 2 and 7 stay as they are.
        Receive(11, full.substr(0, size < 12 ? size : 11));
        int exceptions = 0;
        for (const auto& entry : capture.Entries())
            if (entry.level == "ERROR" && entry.message.rfind("Exception [Read Failed: ", 0) == 0)
                ++exceptions;
        // One read failure for each of the two messages. The capture is cleared for every size, so
        // the counts do not add up.
        EXPECT_EQ(exceptions, 2) << capture.Dump();
    }
    EXPECT_EQ(CallCount(), 0);
}

TEST_F(AerolisClientTest, WithoutCabinOrItsFunctionTheMessageIsDroppedSilently)
{
    // First only the function is missing, then the whole Cabin table, so both lookups are tried.
    lua->DoString("Cabin.Server_OnStopFlight = nil");
    Receive(14, "");
    lua->DoString("Cabin = nil");
    Receive(9, FlightInfoBody(1, 2, 3));
    Receive(11, FlightInfoBody(1, 2, 3));
    EXPECT_EQ(CallCount(), 0);
    for (const auto& entry : capture.Entries())
        EXPECT_NE(entry.level, "ERROR") << entry.message;
}

TEST_F(AerolisClientTest, ALuaErrorIsReportedAndTheNextMessageIsHandled)
{
    lua->DoString("function Cabin.Server_OnStopFlight() error('scene') end");
    Receive(14, "");
    Receive(9, FlightInfoBody(1, 2, 3));
    // The one call is the flight info that follows the error; the replaced stop function records
    // nothing.
    EXPECT_EQ(CallCount(), 1);
    bool reported = false;
    for (const auto& entry : capture.Entries())
        reported = reported || (entry.logger == "Quarrow.LUA.Exception" && entry.message.find("scene") != std::string::npos);
    EXPECT_TRUE(reported) << capture.Dump();
}

TEST_F(AerolisClientTest, TheClientRemovesOnlyItsOwnHandlers)
{
    NETTEST::RecordingClientInterface other;
    {
        Quillon::AerolisClient first(&other);
        EXPECT_NE(other.GetMessageHandler(9), nullptr);
    }
    for (const std::uint8_t code : {9, 11, 14})
        EXPECT_EQ(other.GetMessageHandler(code), nullptr);
    auto older = std::make_unique<Quillon::AerolisClient>(&other);
    // Takes over the same three codes on the same interface while the older client still exists.
    // Destroying the older one must then leave these handlers in place.
    Quillon::AerolisClient newer(&other);
    older.reset();
    for (const std::uint8_t code : {9, 11, 14})
        EXPECT_NE(other.GetMessageHandler(code), nullptr);
}

} // namespace
