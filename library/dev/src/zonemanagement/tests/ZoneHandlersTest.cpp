/*
 * Feeds whole packets to a zone client, on its main stream or on a peer stream, and checks what
 * comes out: the calls kept by a recording listener, the log lines and the client's avatar
 * positions. Small builders make the message bodies, and the fixture's ZoneWorld packs, injects
 * and dispatches them, so a result can be checked right after each call. SpawnAndAcknowledge
 * brings the local avatar into the zone and empties the listener's calls, so expected lists start
 * after it. Two rules run through the cases: a sender's sequence numbers decide whether its state
 * changes still count, and answers of the service are refused from a peer stream.
 */
#include "library/dev/src/zonemanagement/ZoneMessageHandlers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/zonemanagement/tests/support/ZoneFixtures.h"

namespace {

using ZONETEST::ZoneWorld;
using Calls = std::vector<std::string>;

// The name and the two items are fixed so that a test can find them again in the listener. An
// emoteId other than 0 makes the announcement carry an emote call as well.
ZoneMessages::AvatarSpawnMessage Record(std::uint32_t id, std::uint32_t emoteId = 0)
{
    ZoneMessages::AvatarSpawnMessage record;
    record.avatarId = id;
    record.position = SPM::V3d(10, 0, 0);
    record.characteristics.name = "Bea";
    record.emoteId = emoteId;
    record.items = {4, 2};
    return record;
}

ZoneMessages::MoveMessage MoveOf(std::uint32_t id, float x)
{
    ZoneMessages::MoveMessage move;
    move.avatarId = id;
    move.position = SPM::V3d(x, 0, 0);
    return move;
}

ZoneMessages::ExitMessage ExitOf(std::uint32_t id)
{
    ZoneMessages::ExitMessage exit;
    exit.avatarId = id;
    return exit;
}

// Each test gets a fresh world and a fresh capture, so sequence numbers, positions and log lines
// do not carry over between tests.
class ZoneHandlersTest : public ::testing::Test
{
protected:
    // Built before the capture and destroyed after it, so what the world logs while it is being
    // set up or torn down is not among the captured lines.
    ZoneWorld world;
    TST::LogCapture capture;
};

TEST_F(ZoneHandlersTest, ASpawnReplyAnnouncesAnAvatarOnceWithItsEmoteAndEquipment)
{
    world.Attach();
    // The avatar is attached but has not spawned, so the reply must not reach the listener. The
    // same record counts once the spawn is acknowledged.
    world.Receive(ZoneWorld::kMain, ZoneMessages::kSpawnReply, Record(7, 3));
    EXPECT_TRUE(world.listener.calls.empty());

    world.SpawnAndAcknowledge();
    world.Receive(ZoneWorld::kMain, ZoneMessages::kSpawnReply, Record(7, 3));
    // One record gives two calls in this order: the entry, then its emote 3 with value 0, as the
    // record carries an emote id but no value.
    EXPECT_EQ(world.listener.calls, (Calls{"entry 7 reply", "emote 7 3 0"}));
    EXPECT_EQ(world.listener.lastName, "Bea");
    // The items {4, 2} arrive as a table keyed by item id. The size is asserted first, then entry
    // 4 must hold 4 both as its id and as its typeId.
    ASSERT_EQ(world.listener.lastEquipment.size(), 2u);
    EXPECT_EQ(world.listener.lastEquipment.at(4).id, 4);
    EXPECT_EQ(world.listener.lastEquipment.at(4).typeId, 4u);
    EXPECT_TRUE(capture.Contains("SpawnReply from avatarId[7] emoteId[3]", "DEBUG"));

    // The same record again adds only a log line: the call count stays at the two from the first
    // reply.
    world.Receive(ZoneWorld::kMain, ZoneMessages::kSpawnReply, Record(7, 3));
    EXPECT_TRUE(capture.Contains("Spawn Reply Avatar[7] already Seen", "INFO"));
    EXPECT_EQ(world.listener.calls.size(), 2u);
}

// The zone's reply naming the local avatar tells the scripts where the zone
// put it, every time, and never makes it a peer to follow.
TEST_F(ZoneHandlersTest, ASpawnReplyOfTheLocalAvatarPlacesItWithoutMakingItAPeer)
{
    world.SpawnAndAcknowledge();
    for (int i = 0; i < 2; ++i)
        world.Receive(ZoneWorld::kMain, ZoneMessages::kSpawnReply, Record(ZoneWorld::kLocal));
    EXPECT_EQ(world.listener.calls, (Calls{"entry 5 reply", "entry 5 reply"}));
    // The entry calls must leave no position behind. A stored one would make the second reply look
    // already seen, and the scripts would miss it.
    EXPECT_FALSE(world.client.HasAvatarPosition(ZoneWorld::kLocal));
    EXPECT_EQ(world.client.CountAvatarPositions(), 0u);
    EXPECT_FALSE(capture.Contains("already Seen", "INFO"));
}

// Covers which peer records are announced and where the sequence numbering of an announced avatar
// begins.
TEST_F(ZoneHandlersTest, PeerSpawnRecordsAnnounceOthersButNeverTheLocalAvatar)
{
    world.SpawnAndAcknowledge();
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kSpawn, Record(8), 4);
    // Neither the local id nor id 0 may be announced from a peer stream, so the list below holds
    // avatar 8 alone.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kSpawn, Record(ZoneWorld::kLocal), 1);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kSpawn, Record(0), 1);
    EXPECT_EQ(world.listener.calls, (Calls{"entry 8 peer"}));
    EXPECT_TRUE(capture.Contains("5 : Spawn received from 8", "DEBUG"));
    EXPECT_FALSE(world.client.HasAvatarPosition(ZoneWorld::kLocal));

    // Its sequence numbering started at the record.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kMove, MoveOf(8, 3), 4);
    // The record came with number 4, so the move numbered 4 is not newer and its x of 3 is
    // dropped. Number 5 is newer, and both the listener and the client's table end at x = 4.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kMove, MoveOf(8, 4), 5);
    EXPECT_EQ(world.listener.calls, (Calls{"entry 8 peer", "move 8"}));
    EXPECT_EQ(world.listener.lastPosition.x, 4.0f);
    EXPECT_EQ(world.client.GetAvatarPosition(8).x, 4.0f);
}

TEST_F(ZoneHandlersTest, MovesNeedAnAnnouncedAvatarAndOthersMayNotSpeakForTheLocalOne)
{
    world.SpawnAndAcknowledge();
    // No record of avatar 9 has arrived, so its move has no position to update: it ends in a
    // warning and not in a listener call.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kMove, MoveOf(9, 1), 1);
    EXPECT_TRUE(world.listener.calls.empty());
    EXPECT_TRUE(capture.Contains("SetAvatarPosition: Avatar[9] not found", "WARN"));

    // Three messages that name the local avatar, one of them on the main stream, must all be
    // ignored. The move must not even start a sequence for the local id, which the last check of
    // the test looks at.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kMove, MoveOf(ZoneWorld::kLocal, 1), 1);
    ZoneMessages::ChangeDataMessage data;
    data.avatarId = ZoneWorld::kLocal;
    world.Receive(ZoneWorld::kPeer, ZoneMessages::kChangeData, data);
    ZoneMessages::LeaveClubMessage leave;
    leave.avatarId = ZoneWorld::kLocal;
    world.Receive(ZoneWorld::kMain, ZoneMessages::kLeaveClub, leave);
    EXPECT_TRUE(world.listener.calls.empty());
    EXPECT_FALSE(world.client.HasSequenceNumber(ZoneWorld::kLocal));
}

// Avatar 7 has no spawn record here: unlike moves, these changes reach the listener without one.
// Fields get differing values so that a swapped pair would show in the recorded line.
TEST_F(ZoneHandlersTest, StateChangesReachTheListenerInTheirSenderOrder)
{
    world.SpawnAndAcknowledge();
    ZoneMessages::EmoteMessage emote;
    emote.avatarId = 7;
    emote.emoteId = 2;
    emote.emoteValue = 9;
    ZoneMessages::ChangeItemMessage item;
    item.avatarId = 7;
    item.item = 31;
    item.flag = true;
    ZoneMessages::ChangeDataMessage data;
    data.avatarId = 7;
    data.key = 1;
    data.value = 2;
    ZoneMessages::ChangeStringDataMessage text;
    text.avatarId = 7;
    text.key = 3;
    text.value = "hi";
    ZoneMessages::JoinClubMessage join;
    join.avatarId = 7;
    join.club.id = 4;
    join.club.texts.shapeColor = "red";
    ZoneMessages::LeaveClubMessage leave;
    leave.avatarId = 7;
    leave.clubId = 4;
    ZoneMessages::EnterMachineMessage enter;
    enter.avatarId = 7;
    enter.first = "bench";
    enter.second = "press";
    ZoneMessages::ExitMachineMessage quit;
    quit.avatarId = 7;
    // Numbers 1 to 8 share one sequence per avatar across all message types, not one per type.
    // That is why the emote repeated with number 1 after number 8 is dropped although no other
    // emote came between.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kEmote, emote, 1);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kChangeItem, item, 2);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kChangeData, data, 3);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kChangeStringData, text, 4);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kJoinClub, join, 5);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kLeaveClub, leave, 6);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kEnterMachine, enter, 7);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kExitMachine, quit, 8);
    // A late copy of the emote.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kEmote, emote, 1);
    EXPECT_EQ(world.listener.calls, (Calls{"emote 7 2 9", "item 7 31 1", "data 7 1 2", "string 7 3 hi",
                                           "join 7 4 red", "leave 7 4", "enter 7 bench press", "quit 7"}));
}

// Checks that an exit clears the sequence number as well as the position.
TEST_F(ZoneHandlersTest, AnExitForgetsTheAvatarSoItsNextRecordIsAnnouncedAfresh)
{
    world.SpawnAndAcknowledge();
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kSpawn, Record(8), 9);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kMove, MoveOf(8, 3), 10);
    // Sent on the main stream, since an exit from a peer stream is refused.
    world.Receive(ZoneWorld::kMain, ZoneMessages::kExit, ExitOf(8));
    EXPECT_TRUE(capture.Contains("5 : Exit received from 8", "DEBUG"));
    // The sequence had reached 10 before the exit. Had that number survived, the record with 1 and
    // the move with 2 would be dropped as old, and the last two calls would be missing.
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kSpawn, Record(8), 1);
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kMove, MoveOf(8, 5), 2);
    EXPECT_EQ(world.listener.calls, (Calls{"entry 8 peer", "move 8", "exit 8", "entry 8 peer", "move 8"}));

    // An exit naming the local avatar is only warned about, so the count stays at the five calls
    // above.
    world.Receive(ZoneWorld::kMain, ZoneMessages::kExit, ExitOf(ZoneWorld::kLocal));
    EXPECT_TRUE(capture.Contains("Avatar 5 got an exit of himself", "WARN"));
    EXPECT_EQ(world.listener.calls.size(), 5u);
}

// Both answers leave the avatar marked as spawned although no acknowledgement came, with no
// time-out pending.
TEST_F(ZoneHandlersTest, AFullOrForbiddenAnswerEndsTheWaitWithoutError)
{
    world.Attach();
    ZoneManagement::InstanceSelectionPreferences preferences;
    world.avatar.Spawn(3, SPM::V3d(1, 0, 0), SPM::V3d(), preferences, 0);
    world.Receive(ZoneWorld::kMain, ZONETEST::Packet(ZoneMessages::kInstanceFull, ""));
    EXPECT_TRUE(world.avatar.HasSpawned());
    EXPECT_EQ(world.avatar.GetPendingTimeOutId(), 0u);
    // Clears the mark left by the first answer, so that the second Spawn starts a new wait.
    world.avatar.SetHasSpawned(false);
    world.avatar.Spawn(3, SPM::V3d(1, 0, 0), SPM::V3d(), preferences, 0);
    world.Receive(ZoneWorld::kMain, ZONETEST::Packet(ZoneMessages::kSpawnForbidden, ""));
    EXPECT_TRUE(world.avatar.HasSpawned());
    // Lets the manual clock run on. A time-out still armed from either spawn could fire here, and
    // an error call would then show up in the list.
    world.clock.RunFor(20000, 1000);
    EXPECT_EQ(world.listener.calls, (Calls{"full", "forbidden"}));
}

// Plane replies skip the sequence check that state changes go through: number 2 is delivered after
// 4. A reply without a number is reported as 0. Attaching the avatar is enough, no spawn is
// needed.
TEST_F(ZoneHandlersTest, PlaneRepliesAreDeliveredWithTheirNumberWhateverItsOrder)
{
    world.Attach();
    ZoneMessages::PlaneReplyMessage reply;
    reply.result = -3;
    world.ReceiveNumbered(ZoneWorld::kMain, ZoneMessages::kPlaneReply, reply, 4);
    world.ReceiveNumbered(ZoneWorld::kMain, ZoneMessages::kPlaneReply, reply, 2);
    world.Receive(ZoneWorld::kMain, ZoneMessages::kPlaneReply, reply);
    EXPECT_EQ(world.listener.calls, (Calls{"plane 4 -3", "plane 2 -3", "plane 0 -3"}));
}

TEST_F(ZoneHandlersTest, ServerAnswersFromAPeerStreamAreRefused)
{
    world.Attach();
    ZoneManagement::InstanceSelectionPreferences preferences;
    world.avatar.Spawn(3, SPM::V3d(1, 0, 0), SPM::V3d(), preferences, 0);
    // The acknowledgement is well formed and a spawn is waiting for it; only the stream is wrong.
    // It must change nothing in the avatar or the client, and the instance-full and plane answers
    // below must not get through either.
    world.Acknowledge(ZoneWorld::kPeer);
    EXPECT_TRUE(capture.Contains(
        "Refusing [ZoneManagement] ZoneServer Spawn ACK from streamId 20: not the service stream", "WARN"));
    EXPECT_FALSE(world.avatar.HasSpawned());
    EXPECT_EQ(world.client.GetServiceCode(), "");
    EXPECT_EQ(world.client.GetZoneDiffusionListId(), 0u);
    world.Receive(ZoneWorld::kPeer, ZONETEST::Packet(ZoneMessages::kInstanceFull, ""));
    world.Receive(ZoneWorld::kPeer, ZoneMessages::kPlaneReply, ZoneMessages::PlaneReplyMessage());
    EXPECT_TRUE(world.listener.calls.empty());

    // Now the same acknowledgement on the main stream is taken. The peer may announce avatar 8,
    // but its exit for 8 and its spawn reply for 9 are refused, so 8 keeps its position and 9 is
    // not announced.
    world.Acknowledge();
    world.ReceiveNumbered(ZoneWorld::kPeer, ZoneMessages::kSpawn, Record(8), 1);
    world.Receive(ZoneWorld::kPeer, ZoneMessages::kExit, ExitOf(8));
    world.Receive(ZoneWorld::kPeer, ZoneMessages::kSpawnReply, Record(9));
    EXPECT_EQ(world.listener.calls, (Calls{"ack ABC", "entry 8 peer"}));
    EXPECT_TRUE(world.client.HasAvatarPosition(8));
}

TEST_F(ZoneHandlersTest, ACutBodyIsLoggedAndSkipped)
{
    world.SpawnAndAcknowledge();
    const std::string body = ZONETEST::BodyOf(MoveOf(7, 1));
    // Six bytes hold the four-byte version and two bytes of the next value, so reading that U32
    // fails. The error is logged and does not leave the dispatch.
    world.Receive(ZoneWorld::kPeer, ZONETEST::Packet(ZoneMessages::kMove, body.substr(0, 6)));
    EXPECT_TRUE(capture.Contains("Exception [Read Failed: U32]", "ERROR"));
    const std::string record = ZONETEST::BodyOf(Record(7));
    // Only the last three bytes are missing, so nearly the whole record can be read. Still nothing
    // is announced or stored: a record counts only once it has been read to its end.
    world.Receive(ZoneWorld::kPeer, ZONETEST::Packet(ZoneMessages::kSpawn, record.substr(0, record.size() - 3)));
    EXPECT_TRUE(world.listener.calls.empty());
    EXPECT_FALSE(world.client.HasAvatarPosition(7));
}

} // namespace
