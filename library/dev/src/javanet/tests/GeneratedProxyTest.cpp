// The proxy the generator wrote from the test table: its handler table, its
// call methods and the bodies they write.
#include <set>
#include <string>

#include <ace/Reactor.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"

namespace {

using JAVANETTEST::Hex;
using JavaNET::TestService::TestService;

class GeneratedProxyTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    // The body of the last request the direct transport kept.
    std::string LastBody()
    {
        const auto& queued = static_cast<JavaNET::ClientNewImpl*>(proxy.GetImplementation())->GetQueuedMessages();
        if (queued.empty())
            return "none";
        return Hex(queued.back().GetApplicationLayer().GetMessages()[0].second);
    }
    std::uint8_t LastCommand()
    {
        const auto& queued = static_cast<JavaNET::ClientNewImpl*>(proxy.GetImplementation())->GetQueuedMessages();
        return queued.back().GetApplicationLayer().GetMessages()[0].first;
    }

    NETTEST::ManualTimerClock clock;
    JAVANETTEST::RecordingListener listener;
    TestService proxy{listener, clock.GetReactor()};
};

TEST_F(GeneratedProxyTest, HandlersSitExactlyAtTheCallIdsAndTheErrorId)
{
    const std::set<int> expected = {1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13, 255};
    // The network layer's own handlers sit on every client interface.
    JavaNET::Client bare(nullptr, "NON", clock.GetReactor());
    for (int id = 0; id < 256; ++id) {
        SCOPED_TRACE(id);
        const std::uint8_t type = static_cast<std::uint8_t>(id);
        NET::MessageHandler* const handler = JAVANETTEST::OwnHandler(proxy, type);
        const bool builtIn = JAVANETTEST::OwnHandler(bare, type) != nullptr;
        EXPECT_FALSE(builtIn && expected.count(id));
        EXPECT_EQ(handler != nullptr, expected.count(id) == 1 || builtIn);
        if (handler && !builtIn) {
            EXPECT_FALSE(handler->GetHandleAtOnce());
            EXPECT_EQ(handler->GetQueueFlag(), 0);
        }
    }
    EXPECT_NE(dynamic_cast<JavaNET::ErrorMessageHandler*>(proxy.GetNetworkInterface().GetMessageHandler(255)), nullptr);
    // The other commands fail the call they answer.
    EXPECT_NE(dynamic_cast<JavaNET::UnhandledReplyHandler*>(proxy.GetNetworkInterface().GetMessageHandler(3)), nullptr);
    EXPECT_NE(dynamic_cast<JavaNET::TestService::Echo2Handler*>(proxy.GetNetworkInterface().GetMessageHandler(2)),
              nullptr);
    EXPECT_EQ(TestService::GetCommandIds(), (std::vector<std::uint8_t>{1, 2, 4, 5, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(proxy.GetServiceCode(), "TST");
}

TEST_F(GeneratedProxyTest, OneArgumentFormUsesTheProcessWideReactor)
{
    TestService plain(listener);
    EXPECT_EQ(plain.GetNetworkInterface().GetReactor(), ACE_Reactor::instance());
    EXPECT_EQ(proxy.GetNetworkInterface().GetReactor(), clock.GetReactor());
}

TEST_F(GeneratedProxyTest, CallsWriteTheirBodies)
{
    struct Case
    {
        const char* what;
        std::function<unsigned int()> call;
        std::uint8_t command;
        std::string hex;
    };
    const Case cases[] = {
        {"an empty body has no version word", [&] { return proxy.Ping(); }, 1, ""},
        // The S64 after the S32 at 4 starts at 8; the count after "ab" at the next multiple of 4.
        {"S32, S64, string, sequence", [&] { return proxy.Echo(5, -1, "ab", {1, 2}); }, 2,
         "00 00 00 00 05 00 00 00 ff ff ff ff ff ff ff ff 02 00 00 00 61 62 00 00 02 00 00 00 01 00 00 00 02 00 00 00"},
        // Keys in ascending order; the record's double at the next multiple of 8.
        {"string, map, record", [&] { return proxy.Store("k", {{"b", 2}, {"a", 1}}, {3, 0.5}); }, 4,
         "00 00 00 00 01 00 00 00 6b 00 00 00 02 00 00 00 01 00 00 00 61 00 00 00 01 00 00 00 01 00 00 00 62 00 00 00 "
         "02 00 00 00 03 00 00 00 00 00 00 00 00 00 00 00 00 00 e0 3f"},
        // Version, zero length, zero count, x at 12, y at 16.
        {"an empty map is one count", [&] { return proxy.Store("", {}, {}); }, 4,
         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"one S32", [&] { return proxy.Lookup(-2); }, 7, "00 00 00 00 fe ff ff ff"},
    };
    unsigned int expectedCorrelator = 1;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.call(), expectedCorrelator++);
        EXPECT_EQ(LastCommand(), row.command);
        EXPECT_EQ(LastBody(), row.hex);
    }
}

TEST_F(GeneratedProxyTest, EveryFieldTypeInWireOrder)
{
    using JavaNET::TestService::Mood;
    using JavaNET::TestService::Point;
    proxy.Describe(-1, 0xfe, -2, 0xfffd, -3, 4, -5, 6, 1.0f, -2.0, true, "z", Mood::Angry, {{7, 0.0}}, {9, 8},
                   {{1, 1.0}}, {Mood::Calm, Mood::Angry});
    const std::string expected =
        // version, S8 at 4, U8 at 5, S16 at 6, U16 at 8, pad, S32 at 12, U32 at 16, pad to 24
        "00 00 00 00 ff fe fe ff fd ff 00 00 fd ff ff ff 04 00 00 00 00 00 00 00 "
        // S64 at 24, U64 at 32, float at 40, pad, double at 48
        "fb ff ff ff ff ff ff ff 06 00 00 00 00 00 00 00 00 00 80 3f 00 00 00 00 00 00 00 00 00 00 00 c0 "
        // boolean at 56, pad, string length at 60, "z" at 64, pad, enum at 68
        "01 00 00 00 01 00 00 00 7a 00 00 00 01 00 00 00 "
        // sequence<Point>: count at 72, x at 76, y at 80
        "01 00 00 00 07 00 00 00 00 00 00 00 00 00 00 00 "
        // set: count at 88, ascending 8 then 9
        "02 00 00 00 08 00 00 00 09 00 00 00 "
        // map<S32,double>: count at 100, key at 104, value at 112 (four bytes skipped)
        "01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 f0 3f "
        // sequence<Mood>
        "02 00 00 00 00 00 00 00 01 00 00 00";
    EXPECT_EQ(LastBody(), expected);
    EXPECT_EQ(LastCommand(), 5);
}

} // namespace
