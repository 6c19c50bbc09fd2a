/*
 * Tests the location client against a recording connection, together with the zone codes and the
 * versioned position record it relies on. The fixture binds a client to stream 6. Outgoing tests
 * compare the recorded packets with bodies serialised in the test, while incoming tests inject
 * bytes and look at the strings the listener has collected. Captured log lines show why a request
 * or reply was dropped.
 */
#include "library/dev/src/msg/location/LocationClient.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/msg/RequestMessage.h"
#include "library/dev/src/msg/ZoneCode.h"
#include "library/dev/src/msg/location/LocationMessages.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Turns each answer into one string, so a test can check the calls, their order and their values
// with a single comparison.
class RecordingLocationListener : public LocationService::EndClient::RequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override {}
    void RequestTimeout(unsigned int) override {}
    void HandleLocationGetResponse(unsigned int streamId, std::uint16_t zone, std::uint64_t instanceId) override
    {
        calls.push_back("location " + std::to_string(streamId) + " " + std::to_string(zone) + " " +
                        std::to_string(instanceId));
    }
    void HandleInstanceServiceIdResponse(const std::string& serviceId) override { calls.push_back("service " + serviceId); }
    // Keeps only x, z and the orientation's y, cut to whole numbers. The other three components
    // are not checked by these tests.
    void HandleAvatarPositionResponse(const SPM::V3d& p, const SPM::V3d& o) override
    {
        calls.push_back("position " + std::to_string(static_cast<int>(p.x)) + " " +
                        std::to_string(static_cast<int>(p.z)) + " " + std::to_string(static_cast<int>(o.y)));
    }
    std::vector<std::string> calls;
};

// Uses the serialiser that the client uses, so expected bodies carry the same version data as sent
// ones.
template <class T>
std::string RecordBytes(const T& value)
{
    NET::Data body;
    NET::Serializer::ToData(value, body);
    return std::string(body.GetBytes(), body.GetSize());
}

constexpr std::uint32_t kLocationStream = 6;

// Members are destroyed in reverse order, so the client goes before the listener and the
// connection it points to. The capture is created after the client and does not see the
// constructor's log line.
class LocationClientTest : public ::testing::Test
{
protected:
    void SetUp() override { client->Initialize(kLocationStream, &connection, &listener); }
    // Injecting only queues the message, and HandleQueuedMessages then runs the handlers before
    // Deliver returns. The port is derived from the stream, so stream 6 gives 7206 and stream 11
    // gives 7211.
    void Deliver(std::uint8_t type, const std::string& body, std::uint32_t streamId = kLocationStream)
    {
        ASSERT_TRUE(connection.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(7200 + streamId)),
                                      type, body));
        connection.HandleQueuedMessages();
    }

    NETTEST::RecordingClientInterface connection;
    RecordingLocationListener listener;
    std::unique_ptr<LocationService::EndClient::Client> client =
        std::make_unique<LocationService::EndClient::Client>();
    TST::LogCapture capture;
};

// 513 is 2 * 256 + 1, so the low byte 1 comes before the high byte 2. The explicit length of 4 is
// needed because the codes contain zero bytes, which would end a plain C string early.
TEST(ZoneCodeTest, IsZThenTheLowAndHighByteOfTheZone)
{
    EXPECT_EQ(std::string(MESSAGE::ZoneCodeFromZoneId(513).data(), 4), std::string("Z\x01\x02\0", 4));
    EXPECT_EQ(std::string(MESSAGE::ZoneCodeFromZoneId(256).data(), 4), std::string("Z\x00\x01\0", 4));
    EXPECT_EQ(std::string(MESSAGE::ZoneCodeFromZoneId(7).data(), 4), std::string("Z\x07\0\0", 4));
}

// Runs the three steps of a teleport and then the one-avatar form. The third call takes its ids,
// 10 and 20, from the first.
TEST_F(LocationClientTest, TheTeleportRequestsGoToTheirServicesWithTheirBodies)
{
    client->GetAvatarLocation(10, 20);
    client->GetInstanceServiceId(256, 0x1122334455ull);
    // One character too long on purpose: the expected service code below is "I42".
    client->GetAvatarPositionFromServiceId("I42x");
    client->GetAvatarPositionFromServiceId("Q", 30);

    ZoneMessages::GetAvatarPositionMessage both;
    both.teleportingAvatarId = 10;
    both.destinationAvatarId = 20;
    ZoneMessages::GetAvatarPositionMessage single;
    // The teleporting id stays 0, although the client still holds 10 from the first call.
    single.destinationAvatarId = 30;
    LocationServiceMessages::LocationGetMessage where;
    where.avatarId = 20;
    ZoneMessages::GetInstanceServiceIdMessage instance;
    instance.instanceId = 0x1122334455ull;

    const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
    // Has to stop the test on a mismatch, because the loop below indexes arrays of four entries by
    // the number of packets.
    ASSERT_EQ(sent.size(), 4u);
    const std::uint8_t commands[] = {72, 185, 186, 186};
    // Codes are compared as three bytes. Those with zeros need a length, or "Q\0\0" would shrink
    // to "Q".
    const std::string codes[] = {"LOC", std::string("Z\0\x01", 3), "I42", std::string("Q\0\0", 3)};
    const std::string bodies[] = {RecordBytes(where), RecordBytes(instance), RecordBytes(both), RecordBytes(single)};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].streamId, kLocationStream);
        EXPECT_EQ(sent[i].serviceCode, codes[i]);
        // The location client sets no correlator, and the recorder shows that as 0.
        EXPECT_EQ(sent[i].correlator, 0u);
        ASSERT_EQ(sent[i].messages.size(), 1u);
        EXPECT_EQ(sent[i].messages[0].first, commands[i]);
        EXPECT_EQ(sent[i].messages[0].second, bodies[i]);
    }
    // The position request is written at version 2, with the teleporting id.
    EXPECT_EQ(bodies[2].substr(0, 1), std::string("\x02", 1));
}

// The one-argument call stores only the destination, so the teleporting id is still 0 and the
// two-id form must send nothing.
TEST_F(LocationClientTest, ThePositionRequestNeedsBothStoredIds)
{
    client->GetAvatarLocation(20);
    client->GetAvatarPositionFromServiceId("I42");
    // The two spaces after "and" are real: one piece of the logged text ends with a space and the
    // next begins with one.
    EXPECT_EQ(capture.Count("GetAvatarPosition command called and  _teleportingAvatarId or _destinationAvatarId is null",
                            "ERROR", "Quarrow.LOC"),
              1);
    EXPECT_EQ(connection.CountSent(), 1u) << "only the location request";
    client->GetAvatarPositionFromServiceId("I42", 20);
    EXPECT_EQ(connection.CountSent(), 2u) << "the one-avatar form needs no stored ids";
}

TEST(LocationRecordsTest, APositionRequestBelowVersionTwoHasNoTeleportingAvatar)
{
    ZoneMessages::GetAvatarPositionMessage old;
    old.teleportingAvatarId = 10;
    old.destinationAvatarId = 20;
    const NET::Data v1 = MESSAGE::ToDataAtVersion(old, 1);
    ZoneMessages::GetAvatarPositionMessage read;
    // A value other than 0 beforehand proves that reading version 1 clears the field and does not
    // merely skip it.
    read.teleportingAvatarId = 99;
    NET::Serializer::FromData(v1, read);
    EXPECT_EQ(read.teleportingAvatarId, 0u);
    EXPECT_EQ(read.destinationAvatarId, 20u);
    EXPECT_TRUE(read.teleportingAvatarIdAbsent);

    // Reads into the same record again, which shows that the absent flag goes back to false.
    NET::Serializer::FromData(MESSAGE::ToDataAtVersion(old, 2), read);
    EXPECT_EQ(read.teleportingAvatarId, 10u);
    EXPECT_FALSE(read.teleportingAvatarIdAbsent);
}

// Sends one reply of each kind. Zone 513 and instance 9 on stream 6 must arrive as "location 6 513
// 9", and the position as "position 1 3 5".
TEST_F(LocationClientTest, RepliesReachTheListener)
{
    LocationServiceMessages::LocationGetResponseMessage where;
    where.zone = 513;
    where.instanceId = 9;
    Deliver(72, RecordBytes(where));
    ZoneMessages::GetInstanceServiceIdResponseMessage service;
    service.serviceId = "I42";
    Deliver(185, RecordBytes(service));
    ZoneMessages::GetAvatarPositionResponseMessage position;
    position.positionX = 1;
    position.positionZ = 3;
    position.orientationY = 5;
    Deliver(186, RecordBytes(position));
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"location 6 513 9", "service I42", "position 1 3 5"}));
    EXPECT_EQ(capture.Count("LocGetResponseMessage", "DEBUG"), 1);
}

// Goes through the reasons for dropping a reply: an unreadable body, a stream other than 6, and a
// client that no longer exists. The listener must stay empty through all of them.
TEST_F(LocationClientTest, BadBodiesAndForeignStreamsReachNoListener)
{
    // A single 32-bit number is too short for six floats, so the read throws and the handler logs
    // it.
    Deliver(186, RecordBytes(std::uint32_t{0}));
    Deliver(185, RecordBytes(std::uint32_t{50}));
    EXPECT_EQ(capture.Count("Exception [Read Failed: float]", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Exception [Read Failed: std::string (wrong size)]", "ERROR"), 1);

    Deliver(186, RecordBytes(ZoneMessages::GetAvatarPositionResponseMessage{}), 11);
    EXPECT_EQ(capture.Count("Refusing [ZoneManagement] Instance's Avatar Position request from streamId 11: not the "
                            "service stream",
                            "WARN", "Quarrow.LOC"),
              1);
    // The handlers stay registered on the connection. Only their expired weak handle keeps this
    // last reply from the listener.
    client.reset();
    Deliver(72, RecordBytes(LocationServiceMessages::LocationGetResponseMessage{}));
    EXPECT_TRUE(listener.calls.empty());
}

} // namespace
