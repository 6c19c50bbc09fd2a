// The back-end client over its direct transport: settings, implementations,
// request numbering, the request manager's settling and time-outs, and the
// reply-handler frame of the generated test service.
#include <stdexcept>
#include <string>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientBaseImpl.h"
#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using JAVANETTEST::Body;
using JAVANETTEST::QueueReply;

// A transport with only the defaults; tells when it is deleted.
class BareTransport : public JavaNET::ClientBaseImpl
{
public:
    explicit BareTransport(bool* deleted_ = nullptr)
        : deleted(deleted_)
    {
    }
    ~BareTransport() override
    {
        if (deleted)
            *deleted = true;
    }
    void Connect() override {}

private:
    bool* deleted;
};

NET::Data EchoResult(std::int32_t value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return body;
}

class ClientTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    JavaNET::ClientNewImpl& Direct() { return *static_cast<JavaNET::ClientNewImpl*>(proxy.GetImplementation()); }
    void Sent(unsigned int correlator) { JAVANETTEST::RecordAsSent(proxy, correlator); }

    NETTEST::ManualTimerClock clock;
    TST::LogCapture capture;
    JAVANETTEST::RecordingListener listener;
    JavaNET::TestService::TestService proxy{listener, clock.GetReactor()};
};

TEST_F(ClientTest, RequestTimeoutDefaultsAndRefusesZero)
{
    EXPECT_EQ(proxy.GetRequestTimeout(), 45000u);
    proxy.SetRequestTimeout(0);
    EXPECT_EQ(proxy.GetRequestTimeout(), 45000u);
    EXPECT_TRUE(capture.Contains("Invalid Request Timeout of 0ms! Resetting to default: 45000ms", "ERROR",
                                 "Quarrow.JavaNET"));
    proxy.SetRequestTimeout(1);
    EXPECT_EQ(proxy.GetRequestTimeout(), 1u);
}

TEST_F(ClientTest, SetImplementationIgnoresNullAndSameAndNeverDeletesWhatItDoesNotOwn)
{
    JavaNET::ClientBaseImpl* const own = proxy.GetImplementation();
    ASSERT_NE(dynamic_cast<JavaNET::ClientNewImpl*>(own), nullptr);
    EXPECT_TRUE(proxy.OwnsImplementation());
    proxy.SetImplementation(nullptr);
    proxy.SetImplementation(own);
    EXPECT_EQ(proxy.GetImplementation(), own);
    EXPECT_TRUE(proxy.OwnsImplementation());
    EXPECT_TRUE(capture.Contains("Can not set NULL implementation", "ERROR"));
    EXPECT_TRUE(capture.Contains("SetImplementation : trying to set same implementation, ignoring.. ", "ERROR"));

    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        BareTransport first(&firstDeleted);
        BareTransport second(&secondDeleted);
        proxy.SetImplementation(&first);
        EXPECT_FALSE(proxy.OwnsImplementation());
        // Leaving a shared transport leaves it alive.
        proxy.SetImplementation(&second);
        EXPECT_FALSE(firstDeleted);
        EXPECT_EQ(proxy.GetImplementation(), &second);
        JavaNET::ClientToProxy shared;
        proxy.SetImplementation(&shared);
        EXPECT_FALSE(secondDeleted);
    }
}

TEST_F(ClientTest, EmptyMessageHasNoBytesAndRequestsGetTheirOwnCorrelators)
{
    const unsigned int first = proxy.QueueEmptyMessage(5);
    const unsigned int second = proxy.Ping();
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    ASSERT_EQ(Direct().GetQueuedMessages().size(), 2u);
    const NET::Message message = Direct().GetQueuedMessages()[0];
    ASSERT_EQ(message.GetApplicationLayer().GetMessageCount(), 1u);
    EXPECT_EQ(message.GetApplicationLayer().GetMessages()[0].first, 5);
    EXPECT_EQ(message.GetApplicationLayer().GetMessages()[0].second.GetSize(), 0u);
    EXPECT_EQ(std::string(message.GetSessionLayer().GetServiceCode()), "TST");
    EXPECT_EQ(message.GetSessionLayer().GetCorrelator(), 1u);
    EXPECT_TRUE(message.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag));
    EXPECT_EQ(Direct().GetQueuedMessages()[1].GetApplicationLayer().GetMessages()[0].first, 1);

    // Each reply reaches the handler of its own command; one under another
    // command than its request's fails that call once.
    const unsigned int echo = proxy.Echo(1, 2, "x", {});
    QueueReply(proxy, 2, echo, EchoResult(9));
    QueueReply(proxy, 1, second, NET::Data());
    QueueReply(proxy, 1, first, NET::Data());
    QueueReply(proxy, 1, first, NET::Data());
    proxy.Update();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"Echo 3 9", "Ping 2",
                                                        "HandleError 1 0 2 Reply of command 1 to a request of command 5"}));
}

// A command the service has no handler for: a reply to a request in flight
// fails it once; a second one, or one to nothing asked, is dropped.
TEST_F(ClientTest, AReplyUnderACommandWithoutAHandlerFailsItsCallOnce)
{
    const unsigned int asked = proxy.QueueEmptyMessage(77);
    Sent(asked);
    const unsigned int other = proxy.Ping();
    Sent(other);
    QueueReply(proxy, 77, asked, NET::Data());
    QueueReply(proxy, 77, asked, NET::Data());
    QueueReply(proxy, 200, other, NET::Data());
    QueueReply(proxy, 78, 4242, NET::Data());
    proxy.Update();
    EXPECT_EQ(listener.calls,
              (std::vector<std::string>{"HandleError 1 0 2 Reply of command 77, which the service does not handle",
                                        "HandleError 2 0 2 Reply of command 200, which the service does not handle"}));
    EXPECT_EQ(proxy.GetRequestManager().CountRequests(), 0u);
    EXPECT_EQ(proxy.GetRequestManager().CountTimers(), 0u);
    EXPECT_TRUE(capture.Contains("response received to unregistered correlator: 1 (command 77, dropped; 0 more not logged)",
                                 "ERROR"));
    EXPECT_TRUE(capture.Contains("response received to unregistered correlator: 4242 (command 78, dropped; 0 more not "
                                 "logged)",
                                 "ERROR"));
    // Settled: its time-out never comes.
    clock.RunFor(46000, 1000);
    EXPECT_EQ(listener.calls.size(), 2u);
}

TEST_F(ClientTest, ConnectionParametersReachTheTransportInItsOrder)
{
    const ACE_INET_Addr proxyAddress(static_cast<u_short>(3128), "127.0.0.1");
    proxy.SetJavaConnectionParameters("127.0.0.1", 8080, "/base/net/perform", 3, true, proxyAddress, true);
    EXPECT_EQ(Direct().GetHost(), "127.0.0.1");
    EXPECT_EQ(Direct().GetPort(), 8080);
    EXPECT_EQ(Direct().GetRequestPath(), "/base/net/perform");
    EXPECT_TRUE(Direct().GetUseProxy());
    EXPECT_EQ(Direct().GetProxyAddress(), proxyAddress);
    EXPECT_EQ(Direct().GetServerAddress().get_port_number(), 8080);
    EXPECT_EQ(Direct().GetConnectionCount(), 3u);
    EXPECT_TRUE(Direct().GetAutoRetry());
    EXPECT_TRUE(Direct().IsConnectCalled());

    // A name the resolver refuses without asking any server.
    EXPECT_THROW(proxy.SetJavaConnectionParameters("bad host!", 80, "/", 3, false, ACE_INET_Addr(), false),
                 std::runtime_error);
}

TEST_F(ClientTest, TransportDefaultsLogTheMisuse)
{
    BareTransport bare;
    EXPECT_EQ(bare.QueueMessage(1, NET::Data(), "TST", 0), 0u);
    EXPECT_TRUE(bare.ResendRequest(3));
    bare.HandleTimeout(17);
    bare.ReleaseConnection(4);
    bare.RemoveRequestByCorrelator(4);
    EXPECT_EQ(capture.Count("Using not implemented method", "ERROR", "Quarrow.JavaNET"), 1);
    EXPECT_TRUE(capture.Contains("HandleTimeout from streamId17", "ERROR"));
}

TEST_F(ClientTest, ASentRequestTimesOutOnceAndALateReplyIsDropped)
{
    proxy.SetRequestTimeout(50);
    const unsigned int c = proxy.Ping();
    Sent(c);
    clock.RunFor(49);
    EXPECT_TRUE(listener.calls.empty());
    clock.RunFor(5);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"HandleTimeout 1"}));
    EXPECT_TRUE(capture.Contains("Request timeout  [TST] Correlator [1] Stream[0]", "WARN"));
    EXPECT_TRUE(capture.Contains("Request timeout for correlator 1, closing stream #0", "WARN"));
    EXPECT_FALSE(proxy.GetRequestManager().IsRegistered(c));

    // Answered by its time-out: nobody waits for a reply any more.
    QueueReply(proxy, 1, c, NET::Data());
    proxy.Update();
    EXPECT_TRUE(capture.Contains("response received to unregistered correlator: 1 (command 1, dropped; 0 more not logged)",
                                 "ERROR"));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"HandleTimeout 1"}));
}

TEST_F(ClientTest, ARegisteredReplySettlesItsRequest)
{
    const unsigned int c = proxy.Echo(1, 2, "x", {});
    Sent(c);
    EXPECT_EQ(proxy.GetRequestManager().CountTimers(), 1u);
    QueueReply(proxy, 2, c, EchoResult(-4));
    proxy.Update();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"Echo 1 -4"}));
    EXPECT_EQ(proxy.GetRequestManager().CountTimers(), 0u);
    EXPECT_EQ(proxy.GetRequestManager().CountRequests(), 0u);
    EXPECT_NE(capture.Dump().find("STAT Service [TST] Correlator [1] Request time ["), std::string::npos);
    clock.RunFor(46000, 1000);
    EXPECT_EQ(listener.calls.size(), 1u);
}

// What replies may answer: a bounded set, the oldest going first, each
// correlator leaving it once answered.
TEST_F(ClientTest, TheIssuedCorrelatorsAreABoundedSetOfTheNewest)
{
    JavaNET::RequestManager& requests = proxy.GetRequestManager();
    const std::uint32_t limit = static_cast<std::uint32_t>(JavaNET::RequestManager::kIssuedLimit);
    for (std::uint32_t i = 1; i <= limit + 5; ++i)
        requests.Issue(1000 + i, 1);
    EXPECT_EQ(requests.CountIssued(), JavaNET::RequestManager::kIssuedLimit);
    EXPECT_FALSE(requests.IsIssued(1005));
    EXPECT_TRUE(requests.IsIssued(1006));
    EXPECT_TRUE(requests.IsIssued(1000 + limit + 5));
    EXPECT_EQ(requests.CheckReply(1006, 1), JavaNET::RequestManager::ReplyCheck::Expected);
    EXPECT_EQ(requests.CheckReply(1006, 255), JavaNET::RequestManager::ReplyCheck::Expected);
    EXPECT_EQ(requests.CheckReply(1006, 2), JavaNET::RequestManager::ReplyCheck::WrongCommand);
    EXPECT_EQ(requests.CheckReply(1005, 1), JavaNET::RequestManager::ReplyCheck::Unasked);
    requests.RegisterResponse(1006);
    EXPECT_FALSE(requests.IsIssued(1006));
    EXPECT_EQ(requests.CountIssued(), JavaNET::RequestManager::kIssuedLimit - 1);
}

TEST_F(ClientTest, RequestWithoutTimeoutArmsNothing)
{
    JavaNET::RequestManager& requests = proxy.GetRequestManager();
    requests.RegisterRequest(40, 3, 0);
    requests.RegisterRequest(41, 3, 100);
    EXPECT_EQ(requests.CountRequests(), 2u);
    EXPECT_EQ(requests.CountTimers(), 1u);
    std::vector<std::uint32_t> pending;
    requests.GetPendingCorrelators(3, pending);
    EXPECT_EQ(pending, std::vector<std::uint32_t>{41});
    requests.ForgetStream(3);
    EXPECT_EQ(requests.CountRequests(), 1u);
    EXPECT_TRUE(requests.IsRegistered(40));
    requests.HandleScheduledEvent(999);
    EXPECT_TRUE(capture.Contains("request timeout on unknown schedule id!? : 999", "ERROR"));
}

// The reply-handler frame: settle first, then decode; failures become HandleError(c, 0, 2, text).
TEST_F(ClientTest, ReplyHandlersDecodeOrReportTheFailure)
{
    struct Case
    {
        std::uint8_t command;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {2, std::string("\0\0\0\0\x2a\0\0\0", 8), "Echo 1 42"},
        {2, std::string("\0\0\0\0", 4), "HandleError 1 0 2 Read Failed: S32"},
        {2, "", "HandleError 1 0 2 Read Failed: Version not found"},
        // A blank result reads nothing, whatever the body holds.
        {4, "garbage", "Store 1"},
        {4, "", "Store 1"},
        // Point: S32 at 4, then the double at 8.
        {5, std::string("\0\0\0\0\x03\0\0\0", 8) + std::string("\0\0\0\0\0\0\xe0\x3f", 8), "Describe 1 3 0.5"},
        {7, std::string("\0\0\0\0\x01\0\0\0\x01\0\0\0k\0\0\0\x01\0\0\0v", 21), "Lookup 1 k=v"},
        {7, std::string("\0\0\0\0\x01\0\0\0\x09\0\0\0k", 13), "HandleError 1 0 2 Read Failed: std::string (wrong size)"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.expected);
        listener.calls.clear();
        proxy.GetRequestManager().Issue(1, row.command);
        QueueReply(proxy, row.command, 1, Body(row.body));
        proxy.Update();
        EXPECT_EQ(listener.calls, std::vector<std::string>{row.expected});
    }
    listener.throwFromEcho = true;
    listener.calls.clear();
    proxy.GetRequestManager().Issue(1, 2);
    QueueReply(proxy, 2, 1, EchoResult(1));
    proxy.Update();
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"Echo 1 1", "HandleError 1 0 2 listener failed"}));
}

TEST_F(ClientTest, AnUnreadableReplyStillSettlesItsRequest)
{
    proxy.SetRequestTimeout(50);
    const unsigned int c = proxy.Echo(1, 2, "", {});
    Sent(c);
    QueueReply(proxy, 2, c, Body(std::string("\0\0\0\0", 4)));
    proxy.Update();
    clock.RunFor(100);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError 1 0 2 Read Failed: S32"});
}

TEST_F(ClientTest, ErrorRepliesReachHandleErrorAndACutOneCallsNothing)
{
    proxy.SetRequestTimeout(50);
    const unsigned int c = proxy.Ping();
    Sent(c);
    JavaNET::ErrorReply error;
    error.category = 7;
    error.code = 12;
    error.message = "short";
    NET::Data body;
    NET::Serializer::ToData(error, body);
    QueueReply(proxy, 255, c, body);
    proxy.Update();
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleError 1 7 12 short"});
    EXPECT_EQ(proxy.GetRequestManager().CountTimers(), 0u);

    listener.calls.clear();
    const unsigned int d = proxy.Ping();
    Sent(d);
    QueueReply(proxy, 255, d, Body(std::string("\0\0\0\0", 4)));
    proxy.Update();
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_TRUE(capture.Contains("Read Failed: S32", "ERROR", "Quarrow.JavaNET"));
    EXPECT_TRUE(proxy.GetRequestManager().IsRegistered(d));
    // The request ends by its time-out.
    clock.RunFor(60);
    EXPECT_EQ(listener.calls, std::vector<std::string>{"HandleTimeout 2"});
}

} // namespace
