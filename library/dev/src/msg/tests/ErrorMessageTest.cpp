/*
 * Follows an error reply from the connection to the client's time-outs and its listener. The
 * fixture binds a WatchingClient to one stream, Deliver() injects a body of type 74 and runs the
 * queued handlers, and the tests then look at the listener, the remaining timers and the log.
 * Watch() has to come before Deliver() when a reply is meant to stop a timer.
 */
#include "library/dev/src/msg/ErrorMessage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Errors = std::vector<std::pair<unsigned int, unsigned int>>;

class ErrorListener : public MESSAGE::BaseRequestHandler
{
public:
    void RequestError(unsigned int correlator, unsigned int code) override { errors.emplace_back(correlator, code); }
    void RequestTimeout(unsigned int correlator) override { timeouts.push_back(correlator); }

    Errors errors;
    std::vector<unsigned int> timeouts;
};

// Starts timers without sending anything, since these tests need just the correlators that a reply
// can refer to.
class WatchingClient : public MESSAGE::BaseClient
{
public:
    explicit WatchingClient(MESSAGE::BaseRequestHandler* handler)
        : MESSAGE::BaseClient("INV", 74, handler)
    {
    }
    // Watches correlators 1 .. count as sent requests would be.
    void Watch(unsigned int count)
    {
        for (unsigned int i = 0; i < count; ++i)
            AddRequestTimer(NextCorrelator(), GetRequestTimeout());
    }
};

// Joins the words in the machine's own byte order. An error body is version, correlator and code,
// so {1, 7, 3} reports code 3 for request 7.
std::string Words(std::initializer_list<std::uint32_t> words)
{
    std::string bytes;
    for (const std::uint32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    return bytes;
}

class ErrorMessageTest : public ::testing::Test
{
protected:
    void SetUp() override { client.Initialize(&connection, kServiceStream); }

    // Inject() only queues the message; the handler runs in the second call. The sender's port
    // follows the stream id, so stream 3 comes from port 4003.
    void Deliver(std::uint32_t streamId, const std::string& body)
    {
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(4000 + streamId)),
                                      74, body));
        connection.HandleQueuedMessages();
    }

    static constexpr std::uint32_t kServiceStream = 3;
    NETTEST::ManualTimerClock clock{true};
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
    ErrorListener listener;
    // Declared after the clock, the connection and the listener, so it is destroyed before the
    // objects it works with.
    WatchingClient client{&listener};
    TST::LogCapture capture;
};

TEST_F(ErrorMessageTest, AnErrorReplyStopsItsTimeOutAndIsReportedOnce)
{
    client.Watch(7);
    Deliver(kServiceStream, Words({1, 7, 3}));
    EXPECT_EQ(listener.errors, (Errors{{7, 3}}));
    EXPECT_EQ(client.CountRequestTimers(), 6u);
    clock.RunFor(60000, 10000);
    // All six requests fall due together, so the test sorts them instead of relying on the order
    // in which they are reported.
    std::sort(listener.timeouts.begin(), listener.timeouts.end());
    EXPECT_EQ(listener.timeouts, (std::vector<unsigned int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(listener.errors.size(), 1u);
}

// The bodies end one byte before the end of the code, right before the code, and inside the
// version word. An unreadable reply cannot be matched to a request, so all seven timers stay.
TEST_F(ErrorMessageTest, AShortBodyIsLoggedAndDroppedWithItsTimeOutKept)
{
    client.Watch(7);
    const std::vector<std::pair<std::string, std::string>> rows = {
        {Words({1, 7, 3}).substr(0, 11), "Error during message deserialization: Read Failed: U32"},
        {Words({1, 7}), "Error during message deserialization: Read Failed: U32"},
        {std::string("\x01\x00\x00", 3), "Error during message deserialization: Read Failed: Version not found"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second + " " + std::to_string(row.first.size()));
        // The first two rows expect the same text, so an old entry would spoil the count of one.
        capture.Clear();
        Deliver(kServiceStream, row.first);
        EXPECT_EQ(capture.Count(row.second, "ERROR", "Quarrow.NET"), 1) << capture.Dump();
    }
    EXPECT_TRUE(listener.errors.empty());
    EXPECT_EQ(client.CountRequestTimers(), 7u);
}

// Neither 0 nor 44 was handed out by Watch(2). The listener still gets both errors in order, and
// the two running timers are untouched.
TEST_F(ErrorMessageTest, AReplyForAnUnwatchedCorrelatorStillReachesTheListener)
{
    client.Watch(2);
    Deliver(kServiceStream, Words({1, 0, 5}));
    Deliver(kServiceStream, Words({1, 44, 6}));
    EXPECT_EQ(listener.errors, (Errors{{0, 5}, {44, 6}}));
    EXPECT_EQ(client.CountRequestTimers(), 2u);
}

// Correlator 7 is being watched and the body is valid, so the wrong stream is the sole reason for
// the refusal. The timer stays because the real answer may still come.
TEST_F(ErrorMessageTest, AReplyFromAnotherStreamIsRefused)
{
    client.Watch(7);
    Deliver(9, Words({1, 7, 3}));
    EXPECT_TRUE(listener.errors.empty());
    EXPECT_EQ(client.CountRequestTimers(), 7u);
    EXPECT_EQ(capture.Count("Refusing [Inventory] InventoryError from streamId 9: not the service stream", "WARN",
                            "Quarrow.NET"),
              1)
        << capture.Dump();
}

TEST_F(ErrorMessageTest, WithoutListenerTheTimeOutIsStillStopped)
{
    WatchingClient silent(nullptr);
    // A second connection is needed because the fixture's client already has its handler for type
    // 74 on the first one.
    NETTEST::RecordingClientInterface other{clock.GetReactor()};
    silent.Initialize(&other, 1);
    silent.Watch(1);
    ASSERT_TRUE(other.Inject(1, NETTEST::LoopbackAddress(4001), 74, Words({1, 1, 2})));
    other.HandleQueuedMessages();
    EXPECT_EQ(silent.CountRequestTimers(), 0u);
}

// The connection keeps the handler after the inner block has destroyed the client. A late reply
// must then be dropped without reaching for the client; the listener is still alive, so its empty
// list shows that nothing was passed on.
TEST_F(ErrorMessageTest, AHandlerWhoseClientIsGoneDropsTheReply)
{
    NETTEST::RecordingClientInterface other{clock.GetReactor()};
    {
        WatchingClient shortLived(&listener);
        shortLived.Initialize(&other, 1);
        shortLived.Watch(1);
    }
    ASSERT_TRUE(other.Inject(1, NETTEST::LoopbackAddress(4001), 74, Words({1, 1, 2})));
    other.HandleQueuedMessages();
    EXPECT_TRUE(listener.errors.empty());
    EXPECT_TRUE(capture.Contains("Dropping [Inventory] InventoryError: its client is gone", "DEBUG"));
}

} // namespace
