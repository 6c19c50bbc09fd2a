/*
 * Tests the client that stands between an avatar, the server connection and the peer client. It
 * binds message handlers, numbers outgoing messages, filters incoming sequence numbers, derives
 * codes and list ids, and remembers where other avatars are. That last store decides who stays
 * visible over a zone change; avatars that are dropped are reported to the listener and lose their
 * sequence number too. Initialize must come first, and the fixture's world has already called it.
 */
#include "library/dev/src/zonemanagement/Client.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace {

using ZONETEST::ZoneWorld;

// Tests that need a second or unbound client build it themselves on the world's reactor, so it
// shares the same clock.
class ZoneClientTest : public ::testing::Test
{
protected:
    ZoneWorld world;
    TST::LogCapture capture;
};

// The first binding wins: a later call with another interface, stream and listener returns true
// but changes none of them, and registers nothing on the other interface.
TEST_F(ZoneClientTest, ASecondInitializeKeepsTheFirstBindingAndRenewsThePeerClient)
{
    ZoneManagement::Client& client = world.client;
    EXPECT_TRUE(client.IsInitialized());
    EXPECT_TRUE(client.GetExtendedVisibility());
    for (const std::uint8_t type : {236, 237, 238, 251, 221, 222, 28, 29, 250, 248, 249, 88, 225, 232, 172, 209})
        EXPECT_NE(world.net.GetMessageHandler(type), nullptr) << int(type);
    NET::MessageHandler* const ack = world.net.GetMessageHandler(236);
    EXPECT_EQ(ack->GetDescription(), "[ZM] Spawn Ack Command");
    EXPECT_EQ(world.net.GetMessageHandler(209)->GetDescription(), "[ZM] Plane Reply Command");
    ASSERT_NE(client.GetP2pClient(), nullptr);

    ZONETEST::RecordingListener other;
    NETTEST::RecordingClientServerInterface otherNet{world.clock.GetReactor()};
    EXPECT_TRUE(client.Initialize(&otherNet, 9, &other, nullptr));
    EXPECT_EQ(world.net.GetMessageHandler(236), ack);
    EXPECT_EQ(otherNet.GetMessageHandler(236), nullptr);
    EXPECT_EQ(client.GetStreamId(), ZoneWorld::kMain);
    EXPECT_EQ(client.GetListener(), &world.listener);
    EXPECT_EQ(client.GetP2pClient()->GetMainStreamId(), ZoneWorld::kMain);

    // Stream 0: bound, handlers registered, no peer client.
    ZoneManagement::Client unbound;
    NETTEST::RecordingClientServerInterface spare{world.clock.GetReactor()};
    // The result reports on the peer client, not on the binding: it is false here although the
    // client counts as initialized.
    EXPECT_FALSE(unbound.Initialize(&spare, 0, &other, nullptr));
    EXPECT_TRUE(unbound.IsInitialized());
    EXPECT_EQ(unbound.GetP2pClient(), nullptr);
    EXPECT_NE(spare.GetMessageHandler(225), nullptr);
}

// Numbers are remembered per sender, and one passes when it is higher than the last. After 5,
// another 5 and a 4 are dropped and 6 passes.
TEST_F(ZoneClientTest, SequenceNumbersDropRepeatsAndOlderOnesAndZeroAlwaysPasses)
{
    world.Attach();
    ZoneManagement::Client& client = world.client;
    EXPECT_TRUE(client.SetSequenceNumber(42, 5));
    EXPECT_FALSE(client.SetSequenceNumber(42, 5));
    EXPECT_FALSE(client.SetSequenceNumber(42, 4));
    EXPECT_TRUE(client.SetSequenceNumber(42, 6));
    EXPECT_EQ(capture.Count("Avatar[5] receive old sequence number 5 from avatar[42], dropping message", "DEBUG"), 1);
    EXPECT_TRUE(capture.Contains("Avatar[5] receive sequence number 6 from avatar[42]", "DEBUG"));
    // Zero also restarts the sequence: 1 is accepted afterwards although 6 had been reached.
    EXPECT_TRUE(client.SetSequenceNumber(42, 0));
    EXPECT_TRUE(client.SetSequenceNumber(42, 0));
    EXPECT_TRUE(client.SetSequenceNumber(42, 1));
}

// Commands to the server and broadcasts to peers draw on one counter, but at different moments: a
// command raises it first and a broadcast afterwards.
TEST_F(ZoneClientTest, EmptyCommandsAndBroadcastsShareOneCounter)
{
    ZoneManagement::Client& client = world.client;
    client.SetServiceCode(std::string("Z\0\1", 3));
    EXPECT_EQ(client.SendEmptyCommand(82), 1u);
    const std::vector<NETTEST::SentPacket> sent = world.SentOfType(82);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].streamId, ZoneWorld::kMain);
    EXPECT_EQ(sent[0].serviceCode, std::string("Z\0\1", 3));
    EXPECT_EQ(sent[0].correlator, 1u);
    EXPECT_TRUE(sent[0].messages[0].second.empty());

    ZoneManagement::Client fresh;
    NETTEST::RecordingClientServerInterface net{world.clock.GetReactor()};
    fresh.Initialize(&net, 3, &world.listener, nullptr);
    fresh.Broadcast(221, ZoneMessages::Write(ZoneMessages::ChangeDataMessage()));
    // The first broadcast carried 0.
    EXPECT_EQ(fresh.GetSendCounter(), 1u);
    // The broadcast left the counter at 1, so the command raises it to 2 and the number 1 is never
    // sent.
    EXPECT_EQ(fresh.SendEmptyCommand(83), 2u);
}

// The id weighs the three bytes by 65535, 255 and 1. An extended list adds its number to that sum,
// so list 10 of "ABC" is 4276672 + 10.
TEST_F(ZoneClientTest, ListIdsAreTheCodesSignedByteSum)
{
    EXPECT_EQ(ZoneManagement::Client::ZoneDiffusionListId("ABC"), 4276672u);
    EXPECT_EQ(ZoneManagement::Client::ExtendedDiffusionListId("ABC", 10), 4276682u);
    // Signed bytes: 'Z', 0x00, 0xFF counts -1.
    EXPECT_EQ(ZoneManagement::Client::ZoneDiffusionListId(std::string("Z\0\xff", 3)), 90u * 65535u - 1u);
    world.client.SetZoneCode(256);
    EXPECT_EQ(world.client.GetZoneCode(), std::string("Z\0\1", 3));
}

// Without SetVisibilityPerimeterSize the perimeter is zero and nobody is near enough to keep. The
// result lists the kept ids, so it is empty, and each dropped avatar causes one exit call.
TEST_F(ZoneClientTest, APerimeterOfZeroDropsEveryAvatarAtAZoneChange)
{
    world.Attach();
    ZoneManagement::Client& client = world.client;
    EXPECT_TRUE(client.AddAvatarPosition(7, SPM::V3d(1, 0, 0)));
    // A known avatar is not added twice; the second call returns false.
    EXPECT_FALSE(client.AddAvatarPosition(7, SPM::V3d(9, 9, 9)));
    EXPECT_TRUE(client.AddAvatarPosition(8, SPM::V3d(2, 0, 0)));
    client.SetSequenceNumber(7, 3);
    EXPECT_TRUE(client.ExtendedVisibilityChangeZone().empty());
    EXPECT_EQ(world.listener.calls, (std::vector<std::string>{"exit 7", "exit 8"}));
    EXPECT_EQ(client.CountAvatarPositions(), 0u);
    EXPECT_FALSE(client.HasSequenceNumber(7));

    // Updating never adds: after the zone change avatar 7 is unknown, so this fails with a
    // warning.
    EXPECT_FALSE(client.SetAvatarPosition(7, SPM::V3d()));
    EXPECT_TRUE(capture.Contains("SetAvatarPosition: Avatar[7] not found", "WARN"));
}

// The own avatar stands at the origin, so an x coordinate is the distance: with a perimeter of
// 100, 50 is inside and 500 outside.
TEST_F(ZoneClientTest, ThePerimeterKeepsNearAvatarsAndNeverTheZeroOrNonFiniteOnes)
{
    world.Attach();
    ZoneManagement::Client& client = world.client;
    client.SetVisibilityPerimeterSize(100);
    // Zero counts as an unknown position, so avatar 1 is outside even though its distance would be
    // 0.
    client.AddAvatarPosition(1, SPM::V3d(0, 0, 0));
    client.AddAvatarPosition(2, SPM::V3d(50, 0, 0));
    client.AddAvatarPosition(3, SPM::V3d(500, 0, 0));
    client.AddAvatarPosition(4, SPM::V3d(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    client.AddAvatarPosition(6, SPM::V3d(std::numeric_limits<float>::infinity(), 0, 0));
    // These coordinates are finite, but squaring 3e38 exceeds the range of a float. The distance
    // must not wrap round to a small number and pass as near.
    client.AddAvatarPosition(9, SPM::V3d(3e38f, 3e38f, 0));
    client.AddAvatarPosition(10, SPM::V3d(1e10f, 0, 0));
    EXPECT_FALSE(client.IsAvatarInVisibilityPerimeter(1));
    EXPECT_TRUE(client.IsAvatarInVisibilityPerimeter(2));
    EXPECT_FALSE(client.IsAvatarInVisibilityPerimeter(3));
    EXPECT_FALSE(client.IsAvatarInVisibilityPerimeter(4));
    EXPECT_FALSE(client.IsAvatarInVisibilityPerimeter(6));
    EXPECT_FALSE(client.IsAvatarInVisibilityPerimeter(9));
    EXPECT_FALSE(client.IsAvatarInVisibilityPerimeter(10));
    // A distance of 1e10 does not fit in 32 unsigned bits and is logged as the largest value that
    // does.
    EXPECT_TRUE(capture.Contains("[EV] Distance between me ( avatarId[5] ) and avatarId[10] = 4294967295", "INFO"));
    EXPECT_TRUE(capture.Contains("[EV] Distance between me ( avatarId[5] ) and avatarId[3] = 500", "INFO"));

    EXPECT_EQ(client.ExtendedVisibilityChangeZone(), (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(client.HasAvatarPosition(2));
    EXPECT_FALSE(client.HasAvatarPosition(3));

    // Off: everyone exits.
    client.SetExtendedVisibility(false);
    EXPECT_TRUE(client.ExtendedVisibilityChangeZone().empty());
    EXPECT_EQ(client.CountAvatarPositions(), 0u);

    // An agent manager answers for positions.
    ZONETEST::FakeAgentManager agents;
    agents.positions[2] = SPM::V3d(10, 0, 0);
    ZoneManagement::Client withAgents;
    NETTEST::RecordingClientServerInterface net{world.clock.GetReactor()};
    withAgents.Initialize(&net, 3, &world.listener, &agents);
    // The manager's position takes precedence over the stored one: 10 comes back, not 700. Avatar
    // 3, known to neither, reads as zero.
    withAgents.AddAvatarPosition(2, SPM::V3d(700, 0, 0));
    EXPECT_EQ(withAgents.GetAvatarPosition(2).x, 10.0f);
    EXPECT_EQ(withAgents.GetAvatarPosition(3).x, 0.0f);
}

// Reset undoes a spawn on all sides at once: the avatar's state, the remembered positions and
// sequence numbers, and the list joined in the peer client.
TEST_F(ZoneClientTest, ResetForgetsTheZoneAndUnspawnsTheAvatar)
{
    world.SpawnAndAcknowledge();
    ZoneManagement::Client& client = world.client;
    EXPECT_TRUE(world.avatar.HasSpawned());
    EXPECT_EQ(client.GetZoneDiffusionListId(), 4276672u);
    client.AddAvatarPosition(7, SPM::V3d(1, 1, 1));
    client.SetSequenceNumber(7, 2);
    client.Reset();
    EXPECT_FALSE(world.avatar.HasSpawned());
    EXPECT_EQ(client.GetZoneDiffusionListId(), 0u);
    EXPECT_EQ(client.CountAvatarPositions(), 0u);
    EXPECT_FALSE(client.HasSequenceNumber(7));
    EXPECT_FALSE(client.GetP2pClient()->HasDiffusionList("ABC", 4276672u));
}

TEST_F(ZoneClientTest, CreatingAPeerClientReplacesTheOldOne)
{
    world.Attach();
    // The list id belongs to the old peer client's membership. The new client has joined no list,
    // so the id has to return to 0.
    world.client.SetZoneDiffusionListId(12);
    world.client.CreateP2pClient();
    ASSERT_NE(world.client.GetP2pClient(), nullptr);
    EXPECT_EQ(world.client.GetP2pClient()->GetAvatarId(), ZoneWorld::kLocal);
    EXPECT_EQ(world.client.GetZoneDiffusionListId(), 0u);
    // A changed stream must reach the existing peer client too, not just the client's own field.
    world.client.SetStreamId(4);
    EXPECT_EQ(world.client.GetP2pClient()->GetMainStreamId(), 4u);
}

} // namespace
