/*
 * Drives a service client against a recording connection and a clock moved by hand, so that
 * sending, holding and time-outs can be checked without a network or real waiting.
 * ProbeClient::Ask() numbers a request, sends it and starts its time-out. Before Initialize() and
 * ConnectionComplete() the command is held; afterwards it goes straight to the connection, which
 * keeps it for inspection. Answers and time-outs come back through RecordingListener, once the
 * test moves the clock or runs the queued handlers.
 */
#include "library/dev/src/msg/BaseClient.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// A minimal request: the base class writes the correlator first and the value follows, so after
// the version word the body has the layout that Body() builds.
struct Ping : MESSAGE::RequestMessage
{
    explicit Ping(std::uint32_t correlator_ = 0, std::uint32_t value_ = 0)
        : MESSAGE::RequestMessage(correlator_), value(value_)
    {
    }
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        MESSAGE::RequestMessage::serialize(ar, version);
        ar & value;
    }
    std::uint32_t value;
};

// Keeps each report in order of arrival, so tests can check both its content and that it came just
// once.
class RecordingListener : public MESSAGE::BaseRequestHandler
{
public:
    void RequestError(unsigned int correlator, unsigned int code) override { errors.emplace_back(correlator, code); }
    void RequestTimeout(unsigned int correlator) override { timeouts.push_back(correlator); }

    std::vector<std::pair<unsigned int, unsigned int>> errors;
    std::vector<unsigned int> timeouts;
};

// A service client issuing requests the way every subclass does.
class ProbeClient : public MESSAGE::BaseClient
{
public:
    ProbeClient(const std::string& code, std::uint8_t errorType, MESSAGE::BaseRequestHandler* handler)
        : MESSAGE::BaseClient(code, errorType, handler)
    {
    }
    // Returns the correlator so that a test can match a later error or time-out to it. The timer
    // starts whether the command was sent or merely held.
    unsigned int Ask(std::uint32_t value, const char* code = "INV")
    {
        const Ping ping(NextCorrelator(), value);
        SendCommand(12, ping, code);
        AddRequestTimer(ping.correlator, GetRequestTimeout());
        return ping.correlator;
    }
};

// Three words in the machine's own byte order: version, correlator, value. It serves both as the
// expected bytes of a Ping and as the body of an error reply, where the third word is the error
// code.
std::string Body(std::uint32_t version, std::uint32_t correlator, std::uint32_t value)
{
    std::string bytes(12, '\0');
    std::memcpy(&bytes[0], &version, 4);
    std::memcpy(&bytes[4], &correlator, 4);
    std::memcpy(&bytes[8], &value, 4);
    return bytes;
}

class BaseClientTest : public ::testing::Test
{
protected:
    // Has to be declared before the connection, whose initializer takes the reactor from it.
    // Clients are locals of the tests and so are destroyed before both.
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    RecordingListener listener;
    TST::LogCapture capture;
    const ACE_INET_Addr server = NETTEST::LoopbackAddress(4000);
};

// Held commands go out in the order they were asked for, one message to a packet, on the stream
// given to Initialize().
TEST_F(BaseClientTest, RequestsAreNumberedFromOneAndHeldUntilTheConnectionCompletes)
{
    ProbeClient client("INV", 74, &listener);
    EXPECT_EQ(client.Ask(100), 1u);
    EXPECT_EQ(client.Ask(200), 2u);
    EXPECT_EQ(capture.Count("No interface found for the Service, Message pending", "DEBUG", "Quarrow.NET"), 2);
    EXPECT_EQ(client.CountPendingMessages(), 2u);

    client.Initialize(&connection, 7);
    // Binding alone does not flush.
    EXPECT_EQ(connection.CountSent(), 0u);
    client.ConnectionComplete();
    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    ASSERT_EQ(sent.size(), 2u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].streamId, 7u);
        EXPECT_EQ(sent[i].serviceCode, "INV");
        // The correlator travels inside the body, so the session header must not announce one.
        EXPECT_EQ(sent[i].flags & NET::SessionLayer::kCorrelatorFlag, 0);
        ASSERT_EQ(sent[i].messages.size(), 1u);
        EXPECT_EQ(sent[i].messages[0].first, 12);
        EXPECT_EQ(sent[i].messages[0].second, Body(0, static_cast<std::uint32_t>(i + 1), (i + 1) * 100));
    }
    EXPECT_EQ(client.CountPendingMessages(), 0u);

    // Bound: straight to the stream.
    client.Ask(300);
    EXPECT_EQ(connection.CountSent(), 3u);
}

TEST_F(BaseClientTest, ConnectionErrorDropsTheHeldCommandsAndFlushWithoutInterfaceKeepsThem)
{
    ProbeClient client("INV", 0, &listener);
    client.Ask(1);
    // With no interface there is nowhere to send to. The call logs an error and must keep the held
    // command rather than lose it.
    client.ConnectionComplete();
    EXPECT_TRUE(capture.Contains("ConnectionComplete() called but I have no network interface", "ERROR"));
    EXPECT_EQ(client.CountPendingMessages(), 1u);

    // ConnectionError() puts the text for errno into its log line, so errno is set directly before
    // the call, where nothing else can change it.
    errno = ECONNREFUSED;
    client.ConnectionError();
    EXPECT_TRUE(capture.Contains(std::string("Connection failed to Inventory server [") + std::strerror(ECONNREFUSED) +
                                     "]",
                                 "ERROR", "Quarrow.NET"));
    EXPECT_EQ(client.CountPendingMessages(), 0u);
    // Binding and completing now proves that the held command was really dropped and not just
    // hidden from the count.
    client.Initialize(&connection, 7);
    client.ConnectionComplete();
    EXPECT_EQ(connection.CountSent(), 0u);
    // The request already sent stays watched.
    EXPECT_EQ(client.CountRequestTimers(), 1u);
}

// The header field is four bytes wide, with at most three letters and zeros after them: "LISX"
// becomes LIS and a zero, "AB" gets two zeros. The code comes from the command, not from the
// client, which is "LIS" throughout.
TEST_F(BaseClientTest, TheServiceCodeIsCutToThreeLettersOrPaddedWithZeros)
{
    ProbeClient client("LIS", 0, &listener);
    client.Initialize(&connection, 1);
    const std::vector<std::pair<const char*, std::string>> rows = {
        {"LISX", std::string("LIS\0", 4)},
        {"AB", std::string("AB\0\0", 4)},
        {"", std::string("\0\0\0\0", 4)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        connection.ClearSent();
        client.Ask(0, row.first);
        const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_NE(sent[0].flags & NET::SessionLayer::kServiceCodeFlag, 0);
        EXPECT_EQ(std::string(sent[0].packet.GetSessionLayer().GetServiceCode(), 4), row.second);
    }
}

// The time-out is 60000 ms. The clock first stops at 59999, where nothing may be reported, and one
// more millisecond makes the first request due. The second was removed as if answered and stays
// silent.
TEST_F(BaseClientTest, AnAnsweredRequestNeverTimesOutAndAnUnansweredOneTimesOutOnce)
{
    ProbeClient client("INV", 74, &listener);
    client.Initialize(&connection, 1);
    const unsigned int first = client.Ask(1);
    const unsigned int second = client.Ask(2);
    client.RemoveRequestTimer(second);
    // Not watched: nothing changes.
    client.RemoveRequestTimer(99);
    EXPECT_EQ(client.CountRequestTimers(), 1u);

    clock.RunFor(59000, 1000);
    clock.Advance(999);
    clock.RunPass();
    EXPECT_TRUE(listener.timeouts.empty());
    clock.Advance(1);
    clock.RunPass();
    EXPECT_EQ(listener.timeouts, std::vector<unsigned int>{first});
    EXPECT_EQ(capture.Count("A request has timed out (id is [1])", "INFO", "Quarrow.NET"), 1);
    EXPECT_FALSE(capture.Contains("A request has timed out (id is [2])"));
    // Two more full periods pass, to show that a reported request is no longer watched.
    clock.RunFor(120000, 10000);
    EXPECT_EQ(listener.timeouts.size(), 1u);
    EXPECT_TRUE(listener.errors.empty());
}

// The timer is requested while the client has no connection yet. The clock stands still until
// Initialize(), so 60000 ms is one full period counted from either call.
TEST_F(BaseClientTest, ARequestSentBeforeBindingIsStillWatchedAfterwards)
{
    ProbeClient client("INV", 74, &listener);
    client.Ask(1);
    client.Initialize(&connection, 1);
    clock.RunFor(60000, 10000);
    EXPECT_EQ(listener.timeouts, std::vector<unsigned int>{1});
}

// Dropping the timers is silent: the listener hears of neither an error nor a time-out, even after
// the clock has passed the 60000 ms limit.
TEST_F(BaseClientTest, RemoveAllRequestTimersReportsNothing)
{
    ProbeClient client("INV", 74, &listener);
    client.Initialize(&connection, 1);
    client.Ask(1);
    client.Ask(2);
    client.RemoveAllRequestTimers();
    EXPECT_EQ(client.CountRequestTimers(), 0u);
    clock.RunFor(70000, 10000);
    EXPECT_TRUE(listener.timeouts.empty());
}

// Error type 0 means that no handler is installed, so the first client is checked against all 256
// message types. The inner block destroys it before the second client binds to the same
// connection.
TEST_F(BaseClientTest, OnlyAClientWithAnErrorTypeInstallsTheErrorHandler)
{
    const ACE_INET_Addr from = server;
    {
        ProbeClient client("LIS", 0, &listener);
        client.Initialize(&connection, 1);
        for (int type = 0; type < 256; ++type) {
            EXPECT_EQ(dynamic_cast<MESSAGE::ErrorMessageHandler*>(
                          connection.GetMessageHandler(static_cast<std::uint8_t>(type))),
                      nullptr);
        }
    }
    ProbeClient client("INV", 74, &listener);
    client.Initialize(&connection, 1);
    auto* const handler = dynamic_cast<MESSAGE::ErrorMessageHandler*>(connection.GetMessageHandler(74));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetClient(), &client);
    EXPECT_EQ(handler->GetRequestHandler(), &listener);
    // The handler is queued, which is why an injected reply has no effect until
    // HandleQueuedMessages() runs.
    EXPECT_FALSE(handler->GetHandleAtOnce());
    EXPECT_EQ(handler->GetQueueFlag(), 0);

    const unsigned int correlator = client.Ask(5);
    // The reply uses stream 1, the one the client was bound to. It passes code 9 to the listener
    // and also ends the watch on the request.
    ASSERT_TRUE(connection.Inject(1, from, 74, Body(1, correlator, 9)));
    connection.HandleQueuedMessages();
    EXPECT_EQ(listener.errors, (std::vector<std::pair<unsigned int, unsigned int>>{{correlator, 9}}));
    EXPECT_EQ(client.CountRequestTimers(), 0u);
}

} // namespace
