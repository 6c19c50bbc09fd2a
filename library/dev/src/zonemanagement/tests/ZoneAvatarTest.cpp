/*
 * Drives an avatar through its life in a zone: spawn, acknowledgement, actions, zone or instance
 * change, and exit. Requests leave through a recording connection, answers are fed in with Receive
 * or Acknowledge, and the tests compare the packets, the listener calls and the log. An avatar
 * counts as spawned from the acknowledgement until it changes zone or instance, or exits, and its
 * actions are sent in that period alone. Time moves when a test runs the clock, so time-outs are
 * exact.
 */
#include "library/dev/src/zonemanagement/Avatar.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace {

using ZONETEST::Decode;
using ZONETEST::ZoneWorld;
using Sent = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

// The world supplies the client, the avatar, the network and the clock. The preferences stay empty
// unless a test fills them.
class ZoneAvatarTest : public ::testing::Test
{
protected:
    // Reads the first four bytes of a record in host byte order. The body must hold at least four
    // bytes; memcpy avoids an unaligned read.
    std::uint32_t VersionOf(const std::string& body)
    {
        std::uint32_t version = 0;
        std::memcpy(&version, body.data(), 4);
        return version;
    }

    ZoneWorld world;
    TST::LogCapture capture;
    ZoneManagement::InstanceSelectionPreferences preferences;
};

// Follows one spawn from the request to the buffered peer record. The request goes out under the
// zone code, because the instance code is known only once the answer arrives.
TEST_F(ZoneAvatarTest, ASpawnAtZeroIsSentUnderTheZoneCodeAndTheAcknowledgementSpawnsTheAvatar)
{
    world.Attach();
    ZoneManagement::Avatar& avatar = world.avatar;
    preferences.friendsPopulation = {8, 9};
    // A zero position is logged as suspicious but still sent. Zone 256 is 0x0100, written low byte
    // first, so the code is Z, 0, 1; the explicit length 3 keeps the embedded zero byte.
    avatar.Spawn(256, SPM::V3d(0, 0, 0), SPM::V3d(0, 0, 1), preferences, 17);
    EXPECT_TRUE(capture.Contains("Your position is zero, it seems fishy, you should double check that", "WARN"));
    const std::vector<NETTEST::SentPacket> spawns = world.SentOfType(ZoneMessages::kSpawn);
    ASSERT_EQ(spawns.size(), 1u);
    EXPECT_EQ(spawns[0].streamId, ZoneWorld::kMain);
    EXPECT_EQ(spawns[0].serviceCode, std::string("Z\0\1", 3));
    const auto request = Decode<ZoneMessages::SpawnMessage>(spawns[0].messages[0].second);
    EXPECT_EQ(request.partition, 17u);
    EXPECT_EQ(request.preferences.friendsPopulation, (std::vector<std::uint32_t>{8, 9}));
    EXPECT_NE(avatar.GetPendingTimeOutId(), 0u);
    EXPECT_FALSE(avatar.HasSpawned());

    // Avatar 3 is known before the answer, yet the listener hears just the acknowledgement and no
    // exit for it.
    world.client.AddAvatarPosition(3, SPM::V3d(1, 1, 1));
    world.Acknowledge();
    EXPECT_EQ(avatar.GetZoneId(), 3);
    EXPECT_EQ(avatar.GetInstanceId(), 11u);
    EXPECT_EQ(avatar.GetSpawnAckValue(), 42u);
    EXPECT_EQ(world.client.GetServiceCode(), "ABC");
    EXPECT_EQ(world.client.GetZoneCode(), std::string("Z\3\0", 3));
    // The list id derives from the instance code: 65 * 65535 + 66 * 255 + 67 = 4276672 for "ABC".
    EXPECT_EQ(world.client.GetZoneDiffusionListId(), 4276672u);
    EXPECT_TRUE(world.client.GetP2pClient()->HasDiffusionList("ABC", 4276672u));
    EXPECT_TRUE(avatar.HasSpawned());
    EXPECT_EQ(avatar.GetPendingTimeOutId(), 0u);
    EXPECT_EQ(world.listener.calls, (std::vector<std::string>{"ack ABC"}));

    // The own spawn record waits for the broadcast server.
    const auto& buffered = world.client.GetP2pClient()->GetTCPBuffered();
    ASSERT_EQ(buffered.size(), 1u);
    const auto& entry = buffered.front().GetApplicationLayer().GetMessages().front();
    EXPECT_EQ(entry.first, ZoneMessages::kSpawn);
    const std::string body = ZONETEST::BytesOf(entry.second);
    EXPECT_EQ(VersionOf(body), 13u);
    const auto record = Decode<ZoneMessages::AvatarSpawnMessage>(body);
    EXPECT_EQ(record.avatarId, ZoneWorld::kLocal);
    EXPECT_EQ(record.instanceCode, "ABC");
    EXPECT_EQ(record.spawnAckValue, 42u);
    EXPECT_EQ(buffered.front().GetSessionLayer().GetCorrelator(), 0u);

    // Running well past the time-out proves that the acknowledgement cancelled it: no error joins
    // the single call.
    world.clock.RunFor(20000, 1000);
    EXPECT_EQ(world.listener.calls.size(), 1u);
}

// The time-out falls between 9000 and 10500 on the clock and fires once per unanswered request.
TEST_F(ZoneAvatarTest, AnUnansweredSpawnFailsOnceAndASecondSpawnReplacesTheTimeOut)
{
    world.Attach();
    world.avatar.Spawn(3, SPM::V3d(1, 0, 0), SPM::V3d(), preferences, 0);
    world.clock.RunFor(9000, 500);
    EXPECT_TRUE(world.listener.calls.empty());
    world.clock.RunFor(1500, 500);
    EXPECT_EQ(world.listener.calls, (std::vector<std::string>{"error"}));
    world.clock.RunFor(30000, 1000);
    EXPECT_EQ(world.listener.calls.size(), 1u);

    world.listener.calls.clear();
    world.avatar.Spawn(3, SPM::V3d(1, 0, 0), SPM::V3d(), preferences, 0);
    world.clock.RunFor(5000, 500);
    world.avatar.Spawn(3, SPM::V3d(1, 0, 0), SPM::V3d(), preferences, 0);
    // The clock is now 11000 past the first request, beyond its time-out, but just 6000 past the
    // second, which is still waiting.
    world.clock.RunFor(6000, 500);
    // The first spawn's time-out went with the second request.
    EXPECT_TRUE(world.listener.calls.empty());
    world.Acknowledge();
    world.clock.RunFor(20000, 1000);
    EXPECT_EQ(world.listener.calls, (std::vector<std::string>{"ack ABC"}));
}

// Covers calls made too early. Moves, emotes and data changes are dropped without a packet, and
// the move does not even alter the stored position, while club membership is recorded locally.
TEST_F(ZoneAvatarTest, NothingIsSentBeforeTheSpawnAndTheClubIsStillKept)
{
    world.Attach();
    ZoneManagement::Avatar& avatar = world.avatar;
    avatar.Move(SPM::V3d(4, 4, 4), SPM::V3d(), 1, true);
    avatar.Emote(true, 3);
    avatar.ChangeData(1, 2);
    avatar.Exit();
    EXPECT_EQ(world.net.CountSent(), 0u);
    EXPECT_EQ(avatar.GetPosition().x, 0.0f);
    EXPECT_TRUE(capture.Contains("Avatar::Exit Call when hasSpawned is false", "WARN"));

    ZoneManagement::StringData club;
    club.id = 4;
    avatar.JoinClub(club);
    // Leaving a club other than the saved one is logged and ignored, so club 4 stays until it is
    // named itself.
    avatar.LeaveClub(9);
    EXPECT_TRUE(capture.Contains("avatarId[5] Leave club id[9]different than saved id[ 4]", "WARN"));
    EXPECT_EQ(avatar.GetClub().id, 4u);
    avatar.LeaveClub(4);
    EXPECT_EQ(avatar.GetClub().id, 0u);

    avatar.SetInstanceId(3);
    avatar.ChangeInstance(3);
    EXPECT_TRUE(capture.Contains("Trying to change instance to same instance (3)!", "WARN"));
    // This avatar was never attached to a client. Its calls must still return: the repeated
    // instance is logged a second time, and EatInPlane yields 0 for nothing sent.
    ZoneManagement::Avatar unattached(6);
    unattached.SetInstanceId(3);
    unattached.ChangeInstance(3);
    EXPECT_EQ(capture.Count("Trying to change instance to same instance (3)!", "WARN"), 2);
    EXPECT_EQ(unattached.EatInPlane(), 0u);
    EXPECT_EQ(world.net.CountSent(), 0u);
}

// Checks who receives each action. Moves and item changes go to the server on stream 1 and then to
// the peer on stream 30; the club, emote, text and machine actions go to the peer alone, and
// EatInPlane to the server alone.
TEST_F(ZoneAvatarTest, SpawnedActionsGoToTheServerAndToThePeersInOneNumbering)
{
    world.SpawnAndAcknowledge();
    world.AddPeer(30, 77);
    ZoneManagement::Avatar& avatar = world.avatar;
    avatar.Move(SPM::V3d(4, 5, 6), SPM::V3d(1, 0, 0), 3, true);
    ZoneManagement::StringData club;
    club.id = 4;
    club.texts.shapeColor = "blue";
    avatar.JoinClub(club);
    avatar.Emote(true, 8);
    avatar.ChangeItem(12, true);
    avatar.ChangeStringData(2, "x");
    avatar.EnterMachine("a", "b");
    avatar.ExitMachine();
    avatar.LeaveClub(4);
    // Nine broadcasts, the spawn record and eight actions, used 0 to 8 and left the counter at 9.
    // A command raises the counter before using it, so it gets 10.
    EXPECT_EQ(avatar.EatInPlane(), 10u);
    EXPECT_EQ(world.SentTypes(), (Sent{{1, 237}, {30, 237}, {30, 28}, {30, 238}, {1, 251}, {30, 251}, {30, 222},
                                       {30, 248}, {30, 249}, {30, 29}, {1, 82}}));
    const std::vector<NETTEST::SentPacket> items = world.SentOfType(ZoneMessages::kChangeItem);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].serviceCode, "ABC") << "to the zone under the instance code";
    EXPECT_EQ(Decode<ZoneMessages::ChangeItemMessage>(items[0].messages[0].second).item, 12u);
    const std::vector<NETTEST::SentPacket> moves = world.SentOfType(ZoneMessages::kMove);
    EXPECT_EQ(moves[0].serviceCode, "ABC");
    EXPECT_EQ(Decode<ZoneMessages::ServerMoveMessage>(moves[0].messages[0].second).position.z, 6.0f);
    // The peer's copy of a move has another layout than the server's: it carries the avatar id,
    // since a peer has to know who moved.
    const auto peerMove = Decode<ZoneMessages::MoveMessage>(moves[1].messages[0].second);
    EXPECT_EQ(peerMove.avatarId, ZoneWorld::kLocal);
    EXPECT_EQ(peerMove.moveFlags, 3);
    // The spawn record took 0.
    std::vector<std::uint32_t> numbers;
    // Only the peer's packets are collected. Their numbers run without a gap, so the server copies
    // of the move and the item change take none from this sequence.
    for (const NETTEST::SentPacket& packet : world.net.GetSent())
        if (packet.streamId == 30)
            numbers.push_back(packet.correlator);
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    const auto join = Decode<ZoneMessages::JoinClubMessage>(world.SentOfType(28)[0].messages[0].second);
    EXPECT_EQ(join.club.texts.shapeColor, "blue");
    EXPECT_FALSE(avatar.IsEmoteLooping());
    EXPECT_EQ(avatar.GetPosition().x, 4.0f);
}

// The first zone change has no earlier instance to notify. After its acknowledgement there is one,
// so the second change and the exit send an extended exit too.
TEST_F(ZoneAvatarTest, OnlyALaterZoneChangeTellsTheLastInstanceAndExitTellsBoth)
{
    world.SpawnAndAcknowledge();
    world.client.AddAvatarPosition(7, SPM::V3d(1, 1, 1));
    ZoneManagement::Avatar& avatar = world.avatar;
    // The request carries the current instance 11 and the target zone 4, but travels under the
    // code of zone 3, which the avatar is leaving. No visibility perimeter is set, so avatar 7 is
    // not kept and the listener gets its exit.
    avatar.ChangeZone(4, SPM::V3d(2, 2, 2), SPM::V3d(), preferences);
    EXPECT_EQ(world.SentTypes(), (Sent{{1, 234}}));
    const NETTEST::SentPacket change = world.SentOfType(ZoneMessages::kChangeZone)[0];
    EXPECT_EQ(change.serviceCode, std::string("Z\3\0", 3));
    const auto request = Decode<ZoneMessages::ChangeZoneMessage>(change.messages[0].second);
    EXPECT_EQ(request.instanceId, 11u);
    EXPECT_EQ(request.zoneId, 4);
    EXPECT_TRUE(request.kept.empty());
    EXPECT_EQ(world.listener.calls, (std::vector<std::string>{"exit 7"}));
    EXPECT_FALSE(avatar.HasSpawned());

    // The answer names the new instance: "ABC" becomes the last one.
    ZoneMessages::SpawnAckMessage ack;
    ack.instanceId = 12;
    ack.instanceCode = "DEF";
    ack.zoneId = 4;
    world.Receive(ZoneWorld::kMain, ZoneMessages::kSpawnAck, ack);
    EXPECT_EQ(world.client.GetLastInstanceCode(), "ABC");
    world.net.ClearSent();
    avatar.ChangeZone(5, SPM::V3d(3, 3, 3), SPM::V3d(), preferences);
    EXPECT_TRUE(capture.Contains("Send Exit to Last Zone Instance", "DEBUG"));
    const NETTEST::SentPacket exitExtended = world.SentOfType(ZoneMessages::kExitExtendedZone).at(0);
    EXPECT_EQ(exitExtended.serviceCode, "ABC");
    const auto exit = Decode<ZoneMessages::ExitMessage>(exitExtended.messages[0].second);
    // The extended exit to "ABC" describes the destination: zone 5 and the new position, not the
    // place being left.
    EXPECT_EQ(exit.zoneId, 5u);
    EXPECT_EQ(exit.position.x, 3.0f);

    // The same answer arrives again, so "DEF" is now both the current and the last instance. That
    // is why both exits below carry the same code.
    world.Receive(ZoneWorld::kMain, ZoneMessages::kSpawnAck, ack);
    world.net.ClearSent();
    avatar.Exit();
    Sent types = world.SentTypes();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], (std::pair<std::uint32_t, std::uint8_t>{1, 47}));
    EXPECT_EQ(world.SentOfType(ZoneMessages::kExit).at(0).serviceCode, "DEF");
    EXPECT_EQ(world.SentOfType(ZoneMessages::kExitExtendedZone).at(0).serviceCode, "DEF");
    EXPECT_FALSE(avatar.HasSpawned());
    EXPECT_EQ(world.client.GetZoneDiffusionListId(), 0u);
}

// Right after a first spawn there is no last instance. The extended exit is skipped with a log
// line, and the normal exit still goes out.
TEST_F(ZoneAvatarTest, AnExitWithoutLastInstanceSendsOnlyTheCurrentOne)
{
    world.SpawnAndAcknowledge();
    world.avatar.Exit();
    EXPECT_TRUE(capture.Contains("Last destination not found", "INFO"));
    EXPECT_EQ(world.SentOfType(ZoneMessages::kExitExtendedZone).size(), 0u);
    const std::vector<NETTEST::SentPacket> exits = world.SentOfType(ZoneMessages::kExit);
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_EQ(exits[0].serviceCode, "ABC");
    EXPECT_EQ(exits[0].messages[0].second.size(), 40u);
}

// An instance change keeps the zone, so the request uses the zone code and names both instances,
// 11 and 12. The peers' sequence numbers are dropped, and the avatar is unspawned until the
// answer.
TEST_F(ZoneAvatarTest, AnInstanceChangeLeavesTheListsAndWaitsForItsAnswer)
{
    world.SpawnAndAcknowledge();
    world.client.SetSequenceNumber(7, 4);
    world.avatar.ChangeInstance(12);
    const NETTEST::SentPacket change = world.SentOfType(ZoneMessages::kChangeInstance).at(0);
    EXPECT_EQ(change.serviceCode, std::string("Z\3\0", 3));
    const auto request = Decode<ZoneMessages::ChangeInstanceMessage>(change.messages[0].second);
    EXPECT_EQ(request.instanceId, 11u);
    EXPECT_EQ(request.targetInstanceId, 12u);
    EXPECT_FALSE(world.client.HasSequenceNumber(7));
    EXPECT_FALSE(world.avatar.HasSpawned());
    // No answer is given, and by 5500 the listener has been told of the failure, sooner than for a
    // spawn.
    world.clock.RunFor(5500, 500);
    EXPECT_EQ(world.listener.calls, (std::vector<std::string>{"error"}));
}

// Sends two spawn records, without and with a world element, and compares them. Both stay in the
// peer client's buffer, where they can be decoded.
TEST_F(ZoneAvatarTest, TheSpawnRecordTakesTheWorldElementOrZeros)
{
    world.Attach();
    world.client.SetServiceCode("ABC");
    // Given as 30, 10 but read back as a sorted set, so the order of the equipment does not matter
    // to the record.
    world.avatar.GetEquipment() = ZoneManagement::MakeEquipmentTable(std::vector<std::uint32_t>{30, 10});
    world.avatar.SendP2PSpawn(5);
    ZONETEST::FakeNetworkable element;
    element.position = SPM::V3d(7, 8, 9);
    element.direction = SPM::V3d(0, 1, 0);
    element.flags = 6;
    world.avatar.SetNetworkable(&element);
    world.avatar.SetPeerSpawn(false);
    world.avatar.SendP2PSpawn(5);
    const auto& buffered = world.client.GetP2pClient()->GetTCPBuffered();
    ASSERT_EQ(buffered.size(), 2u);
    std::vector<ZoneMessages::AvatarSpawnMessage> records;
    for (const auto& message : buffered)
        records.push_back(Decode<ZoneMessages::AvatarSpawnMessage>(
            ZONETEST::BytesOf(message.GetApplicationLayer().GetMessages().front().second)));
    EXPECT_EQ(records[0].position.x, 0.0f);
    EXPECT_EQ(records[0].direction.y, 0.0f);
    EXPECT_EQ(records[0].moveFlags, 0);
    EXPECT_TRUE(records[0].peerSpawn);
    EXPECT_EQ(records[0].items, (std::set<std::uint32_t>{10, 30}));
    EXPECT_EQ(records[1].position.z, 9.0f);
    EXPECT_EQ(records[1].direction.y, 1.0f);
    EXPECT_EQ(records[1].moveFlags, 6);
    EXPECT_FALSE(records[1].peerSpawn);
    // Building the record also copies the element's position into the avatar.
    EXPECT_EQ(world.avatar.GetPosition().x, 7.0f);
    // The element is a local and dies before the fixture's world, so the avatar must let go of its
    // pointer first.
    world.avatar.SetNetworkable(nullptr);
}

} // namespace
