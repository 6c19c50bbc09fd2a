// The proxy road over real sockets on 127.0.0.1: stub, main connection, the
// fake proxy service, and back to the service's handler.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "javanet/TestService.h"
#include "library/dev/src/javanet/testing/FakeProxyService.h"
#include "library/dev/src/javanet/testing/ProxyRoad.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JAVANETTEST::FakeProxyService;
using JAVANETTEST::Hex;

class ProxyLoopbackTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(road.Open());
        road.Attach(tst);
    }
    bool PumpUntil(const std::function<bool()>& condition) { return road.PumpUntil(condition); }

    TST::LogCapture capture;
    JAVANETTEST::ProxyRoad road;
    FakeProxyService& service = road.GetService();
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService tst{listener, &road.GetReactor()};
};

TEST_F(ProxyLoopbackTest, ACallGoesThroughTheProxyAndItsReplyReachesTheHandler)
{
    NET::Data result;
    NET::Serializer::ToData(std::int32_t(42), result);
    service.Script("TST", 2, FakeProxyService::Reply(result));
    const unsigned int c = tst.Echo(3, 4, "ab", {5});
    ASSERT_TRUE(PumpUntil([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"Echo 0 42"});
    ASSERT_EQ(service.GetRequests().size(), 1u);
    const FakeProxyService::Request& request = service.GetRequests()[0];
    EXPECT_EQ(request.serviceCode, "JPX");
    EXPECT_EQ(request.destination, "TST");
    EXPECT_EQ(request.command, 2);
    EXPECT_EQ(request.correlator, c);
    EXPECT_EQ(Hex(request.body),
              "00 00 00 00 03 00 00 00 04 00 00 00 00 00 00 00 02 00 00 00 61 62 00 00 01 00 00 00 05 00 00 00");
    EXPECT_EQ(tst.GetRequestManager().CountRequests(), 0u);
}

TEST_F(ProxyLoopbackTest, ErrorsAndRefusalsReachTheListener)
{
    service.Script("TST", 1, FakeProxyService::ErrorReply(3, 9, "no such avatar"));
    service.Script("TST", 7, FakeProxyService::Refuse());
    tst.Ping();
    tst.Lookup(1);
    ASSERT_TRUE(PumpUntil([&] { return listener.calls.size() == 2; }));
    // A refusal is told at once, a reply at the service's next Update.
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"HandleError 1 255 1 refused by proxy : too many pending requests",
                                                        "HandleError 0 3 9 no such avatar"}));
}

TEST_F(ProxyLoopbackTest, SilentProxyTimesOutAndALateReplyIsDropped)
{
    service.SetDefaultAnswer(FakeProxyService::Silent());
    tst.SetRequestTimeout(50);
    const unsigned int c = tst.Ping();
    ASSERT_TRUE(PumpUntil([&] { return !listener.calls.empty(); }));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 0"});
    const std::string warning = "Request timeout  [TST] Correlator [0] Stream[" + std::to_string(road.GetStreamId()) + "]";
    EXPECT_TRUE(capture.Contains(warning, "WARN"));

    ASSERT_EQ(service.GetRequests().size(), 1u);
    // Answered by its time-out: the reply has nobody waiting.
    service.SendReply(service.GetRequests()[0].streamId, c, 1, NET::Data());
    const std::string dropped = "response received to unregistered correlator: 0 (command 1, dropped; 0 more not logged)";
    ASSERT_TRUE(PumpUntil([&] { return capture.Contains(dropped, "ERROR"); }));
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 0"});
}

} // namespace
