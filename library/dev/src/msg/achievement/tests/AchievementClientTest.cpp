/*
 * Drives the achievement client through a recording connection: a body is encoded, injected as
 * message 93 on a chosen stream and dispatched from the queue. The tests then look at what the
 * listener recorded and at the captured log lines.
 */
#include "library/dev/src/msg/achievement/AchievementClient.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

class RecordingAchievementListener : public Achievement::RequestHandler
{
public:
    void HandleAchievementEvent(const Achievement::AchievementData& data) override { events.push_back(data); }
    std::vector<Achievement::AchievementData> events;
};

template <class T>
std::string EncodedBody(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return std::string(body.GetBytes(), body.GetSize());
}

class AchievementClientTest : public ::testing::Test
{
protected:
    // The client is bound to stream 3, which is also the default stream of Deliver, so a test
    // names a stream only to play a foreign sender.
    void SetUp() override
    {
        client->SetNetworkInterface(&connection);
        client->SetStreamId(3);
        client->SetListener(&listener);
        client->RegisterHandlers();
    }
    void Deliver(const std::string& body, std::uint32_t streamId = 3)
    {
        // Each stream gets its own loopback port, such as 7103 for stream 3.
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7100 + streamId)),
                                      93, body));
        // The handler is a queued one, so the injected message reaches it only when the queue is
        // run.
        connection.HandleQueuedMessages();
    }

    NETTEST::RecordingClientInterface connection;
    RecordingAchievementListener listener;
    // Held by pointer so that a test can destroy the client while the connection and its handler
    // live on.
    std::unique_ptr<Achievement::Client> client = std::make_unique<Achievement::Client>();
    TST::LogCapture capture;
};

TEST_F(AchievementClientTest, AnEventReachesTheListenerWithTheAvatarAndItsSet)
{
    Achievement::AchievementData sent;
    sent.avatarId = 77;
    sent.achievements = {3, 1, 2};
    Deliver(EncodedBody(sent));
    ASSERT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].avatarId, 77u);
    EXPECT_EQ(listener.events[0].achievements, (std::set<std::uint32_t>{1, 2, 3}));
}

TEST_F(AchievementClientTest, BadBodiesForeignStreamsAndAGoneReceiverReachNoListener)
{
    // The body ends after the avatar id, so decoding fails at the set and the listener is not
    // called.
    Deliver(EncodedBody(std::uint32_t{77}));
    EXPECT_EQ(capture.Count("Exception [Read Failed: std::set]", "ERROR", "Quarrow.ACH"), 1);

    Achievement::AchievementData forged;
    forged.avatarId = 5;
    // This body is well formed; stream 8 alone is the reason for its refusal.
    Deliver(EncodedBody(forged), 8);
    EXPECT_EQ(capture.Count("Refusing [ACH] Achievement from streamId 8: not the service stream", "WARN"), 1);

    // The handler is still registered, and the next delivery meets its expired handle.
    client.reset();
    Deliver(EncodedBody(forged));
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(AchievementClientTest, WithoutAListenerAnEventIsDropped)
{
    // Registration has already happened, which shows that the listener is looked up per event.
    client->SetListener(nullptr);
    Deliver(EncodedBody(Achievement::AchievementData{}));
    EXPECT_TRUE(listener.events.empty());
}

} // namespace
