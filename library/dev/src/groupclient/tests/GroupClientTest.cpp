/*
 * Drives a Group::Client over a recording network interface, with a hand-driven clock and a
 * listener that notes each call as a string. Outgoing requests are checked by the bytes and
 * session flags of the recorded packets. Incoming bodies are serialized at a chosen version,
 * injected, and checked through the listener, the pending requests and the captured log.
 * Correlators count up from 1 in each fresh client, so expected strings with fixed numbers depend
 * on the order of requests within a test.
 */
#include "library/dev/src/groupclient/Client.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/groupclient/tests/support/GroupFixtures.h"

namespace {

using Calls = std::vector<std::string>;
using GROUPTEST::BodyAtVersion;
using GROUPTEST::BoundGroup;

// The message types the client is expected to register a handler for. The elements are single
// bytes, so sizeof gives their count. The fuzz target has its own copy of this list, which should
// change along with it.
const std::uint8_t kIncoming[] = {241, 242, 240, 243, 245, 244, 246, 247, 224, 226, 253, 84, 87, 86,
                                  190, 43,  44,  45,  140, 89,  61,  218, 193, 138, 112, 131, 142, 143};

// Copies the bytes out, since the offset need not be aligned for a U32. The string must hold at
// least offset + 4 bytes, and the value is read in the host's byte order.
std::uint32_t U32At(const std::string& bytes, std::size_t offset)
{
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

class GroupClientTest : public ::testing::Test
{
protected:
    // The copy keeps the returned reference independent of the list of sent packets, but the next
    // call overwrites it. At least one packet must have been sent, as back() on an empty list is
    // undefined.
    const NETTEST::SentPacket& Last() const
    {
        last = group.net.GetSent().back();
        return last;
    }
    // A message is a pair of type and body; this takes the body of the packet's first one.
    std::string LastBody() const { return Last().messages.at(0).second; }

    BoundGroup group;
    TST::LogCapture capture;
    mutable NETTEST::SentPacket last;
};

// Uses its own interface and client, because the one in the fixture is already initialized.
TEST_F(GroupClientTest, NothingGoesOutBeforeInitializeAndTheCounterStartsAtOne)
{
    // Declared before the client, so it is destroyed after it and still exists when the client's
    // destructor takes its handlers back.
    NETTEST::RecordingClientInterface net{group.clock.GetReactor()};
    Group::Client client;
    EXPECT_EQ(client.GroupLeave(), 0u);
    EXPECT_EQ(client.SendInvitation(3, "x", 1), 0u);
    EXPECT_EQ(client.ClubNotifyInfoChanged('A'), 0u);
    client.GroupGet();
    client.SendBusy(4);
    EXPECT_EQ(client.GetCorrelatorCounter(), 0u);
    EXPECT_EQ(client.CountPending(), 0u);

    // Stream 0 counts as not connected: the request still returns 0 and uses up no correlator.
    client.Initialize(&net, 0);
    EXPECT_EQ(client.JoinClub(2), 0u);
    client.Initialize(&net, 5);
    client.GroupGet();
    client.SendBusy(4);
    // GroupGet and SendBusy go out without a correlator, so the counter stays at 0 and GroupKick
    // below gets 1.
    EXPECT_EQ(client.GetCorrelatorCounter(), 0u);
    EXPECT_EQ(client.GroupKick(9), 1u);
    EXPECT_EQ(client.TGNotify(1, 2), 2u);
    EXPECT_EQ(client.CountPending(), 2u);
    // GroupGet, SendBusy, GroupKick and TGNotify; nothing from before the second Initialize was
    // queued for later. Only the last two wait for an answer.
    EXPECT_EQ(net.CountSent(), 4u);
    for (const NETTEST::SentPacket& packet : net.GetSent()) {
        EXPECT_EQ(packet.streamId, 5u);
        EXPECT_EQ(packet.serviceCode, std::string("GRP"));
    }
}

TEST_F(GroupClientTest, ASecondInitializeReplacesEveryHandlerAndTheDestructorTakesThemBack)
{
    // These pointers are kept for comparison and must not be dereferenced after the second
    // Initialize, which replaces the handlers.
    std::vector<NET::MessageHandler*> first;
    for (const std::uint8_t type : kIncoming) {
        first.push_back(group.net.GetMessageHandler(type));
        ASSERT_NE(first.back(), nullptr) << int(type);
    }
    group.client.Initialize(&group.net, BoundGroup::kMain);
    for (std::size_t i = 0; i < sizeof kIncoming; ++i) {
        EXPECT_NE(group.net.GetMessageHandler(kIncoming[i]), nullptr);
        EXPECT_NE(group.net.GetMessageHandler(kIncoming[i]), first[i]);
    }

    // A second client takes over the same slots. Its destruction leaves them empty and does not
    // bring back the handlers of the first client.
    auto other = std::make_unique<Group::Client>();
    other->Initialize(&group.net, BoundGroup::kMain);
    other.reset();
    for (const std::uint8_t type : kIncoming)
        EXPECT_EQ(group.net.GetMessageHandler(type), nullptr) << int(type);
}

TEST_F(GroupClientTest, BodiesCarryVersionZeroAndTheirCorrelatorWhereTheRequestPutsIt)
{
    Group::Client& client = group.client;
    const std::uint32_t leave = client.GroupLeave();
    // 4 bytes of version and 4 of correlator.
    EXPECT_EQ(LastBody().size(), 8u);
    EXPECT_EQ(U32At(LastBody(), 0), 0u);
    EXPECT_EQ(U32At(LastBody(), 4), leave);
    // A leave request has its correlator in the body, so the session header must not carry one;
    // the invitation below is the reverse case.
    EXPECT_EQ(Last().flags & NET::SessionLayer::kCorrelatorFlag, 0);
    EXPECT_NE(Last().flags & NET::SessionLayer::kServiceCodeFlag, 0);
    EXPECT_EQ(Last().messages[0].first, 52);

    const std::uint32_t invitation = client.SendInvitation(42, "Bob", 60000);
    EXPECT_EQ(Last().messages[0].first, 97);
    EXPECT_NE(Last().flags & NET::SessionLayer::kCorrelatorFlag, 0);
    EXPECT_EQ(Last().correlator, invitation);
    // The length is given because the text contains zero bytes. It reads as version 0, avatar 0x2a
    // = 42, length 3, "Bob", one skipped byte and 0xea60 = 60000 milliseconds: 4 + 4 + 4 + 3 + 1 +
    // 4 = 20.
    std::string expected("\0\0\0\0\x2a\0\0\0\3\0\0\0Bob\0\x60\xea\0\0", 20);
    EXPECT_EQ(LastBody(), expected);

    client.GroupGet();
    EXPECT_EQ(LastBody(), std::string(8, '\0'));
    EXPECT_EQ(Last().messages[0].first, 55);

    Group::TGGameInvitation game;
    // A sender set by the caller must not go out: the U32 behind the version is expected to be 0.
    game.senderId = 77;
    game.gameMap = "dock";
    client.TGInviteForGame(game);
    EXPECT_EQ(U32At(LastBody(), 4), 0u);
    EXPECT_EQ(Last().messages[0].first, 138);

    const std::uint32_t create = client.ClubCreate("Owls", "We hoot");
    std::string club("\0\0\0\0", 4);
    club += std::string(reinterpret_cast<const char*>(&create), 4);
    // Two lengths and two texts, 4 + 4 + 4 + 7 = 19 bytes, with nothing added after the last one.
    club += std::string("\4\0\0\0Owls\7\0\0\0We hoot", 19);
    EXPECT_EQ(LastBody(), club);

    client.ClubNotifyInfoChanged('A');
    // A U8 follows the version directly and is not filled up, so the body has 5 bytes.
    EXPECT_EQ(LastBody(), std::string("\0\0\0\0A", 5));
    client.SendBusy(9);
    EXPECT_EQ(LastBody(), std::string("\0\0\0\0\x09\0\0\0", 8));
    EXPECT_EQ(Last().flags & NET::SessionLayer::kCorrelatorFlag, 0);
}

TEST_F(GroupClientTest, CancellingRepliesEndTheirTimeOutAndLateOnesStillArrive)
{
    Group::Client& client = group.client;
    // The first request of this client, hence correlator 1 in the expected calls.
    const std::uint32_t c = client.JoinClub(4);
    Group::IdMessage id;
    id.correlator = c;
    id.id = 7;
    group.Receive(241, id);
    EXPECT_FALSE(client.IsPending(c));
    // The request is no longer pending, yet the repeated message is still delivered.
    group.Receive(241, id);
    // Runs past the time-out; the answered request must not add a "timeout 1" to the calls.
    group.clock.RunFor(61000, 1000);
    EXPECT_EQ(group.listener.calls, (Calls{"id 1 7", "id 1 7"}));

    group.listener.calls.clear();
    const std::uint32_t late = client.GroupDisband();
    // This time nothing answers, so request 2 times out before its reply is injected.
    group.clock.RunFor(61000, 1000);
    Group::ReplyMessage reply;
    reply.correlator = late;
    reply.code = 3;
    group.Receive(242, reply);
    EXPECT_EQ(group.listener.calls, (Calls{"timeout 2", "reply 2 3"}));

    // An invitation event does not answer the request.
    group.listener.calls.clear();
    const std::uint32_t invitation = client.SendInvitation(42, "Bob", 60000);
    Group::TGInvitation back;
    back.avatarId = 42;
    back.name = "Bob";
    // The body holds no correlator that could tie it to the request, so the event is delivered and
    // request 3 still times out.
    group.Receive(84, back);
    group.clock.RunFor(61000, 1000);
    EXPECT_EQ(group.listener.calls, (Calls{"invitation 42 Bob", "timeout " + std::to_string(invitation)}));

    // 218 cancels too.
    const std::uint32_t info = client.GetTGClubInfo(9);
    Group::TGClubInfoMessage clubInfo;
    clubInfo.correlator = info;
    clubInfo.clubId = 9;
    clubInfo.clubName = "Owls";
    group.Receive(218, clubInfo);
    EXPECT_FALSE(client.IsPending(info));
    // The fourth request of this test, after JoinClub, GroupDisband and SendInvitation.
    EXPECT_TRUE(capture.Contains("HandleTGClubInfo [Correlator 4][ClubId 9][ClubName Owls]", "DEBUG"));
}

TEST_F(GroupClientTest, WithoutListenerMessagesAreStillDecodedAndCancelled)
{
    // Having no listener is a valid state: decoding, cancelling and logging go on without one.
    group.client.SetListener(nullptr);
    const std::uint32_t c = group.client.GetClubCreationInfos();
    Group::ClubInfoMessage info;
    info.correlator = c;
    group.Receive(240, info);
    EXPECT_FALSE(group.client.IsPending(c));
    Group::TGInvitation invitation;
    invitation.avatarId = 42;
    invitation.name = "Bob";
    group.Receive(84, invitation);
    EXPECT_TRUE(capture.Contains("HandleInvitation From [Bob][42]", "DEBUG"));
    // Long enough for a time-out to show if the reply had not cancelled the request.
    group.clock.RunFor(61000, 1000);
    EXPECT_TRUE(group.listener.calls.empty());
}

TEST_F(GroupClientTest, ClubRecordsFollowTheVersionOfTheirList)
{
    ZoneManagement::StringData owls;
    owls.id = 9;
    owls.name = "Owls";
    owls.texts.shapeColor = "grey";
    owls.points = 12;
    owls.presidentId = 3;
    Group::ClubsMessage clubs;
    clubs.correlator = 5;
    clubs.avatarId = 8;
    // Two equal records, so that checking the second also shows that the first one used up exactly
    // its own bytes.
    clubs.clubs = {owls, owls};
    struct Case
    {
        std::uint32_t version;
        std::uint32_t avatarId;
        std::int32_t points;
        std::uint32_t president;
    };
    // Version 0 gives neither avatar, points nor president; 1 adds the avatar, 4 has the points
    // and 5 the president. Version 9 stands for a later one and must read like 5.
    for (const Case& one : {Case{0, 0, 0, 0}, Case{1, 8, 0, 0}, Case{4, 8, 12, 0}, Case{5, 8, 12, 3}, Case{9, 8, 12, 3}}) {
        SCOPED_TRACE(one.version);
        group.listener.calls.clear();
        group.Receive(243, clubs, one.version);
        // No request with correlator 5 was made, yet the list is still delivered.
        ASSERT_EQ(group.listener.calls, (Calls{"clubs 5 " + std::to_string(one.avatarId)}));
        ASSERT_EQ(group.listener.clubs.size(), 2u);
        EXPECT_EQ(group.listener.clubs[1].texts.shapeColor, "grey");
        EXPECT_EQ(group.listener.clubs[1].points, one.points);
        EXPECT_EQ(group.listener.clubs[1].presidentId, one.president);
    }
    // The listener still holds two clubs from the loop, so finding none afterwards shows that the
    // empty list was delivered.
    clubs.clubs.clear();
    group.Receive(243, clubs, 5);
    EXPECT_TRUE(group.listener.clubs.empty());
}

TEST_F(GroupClientTest, OlderJoinGameBodiesAreLoggedAndDelivered)
{
    Group::JoinGame game;
    game.avatarId = 4;
    game.official = true;
    game.stake = 7;
    game.stakeInRealMoney = 2;
    // Version 2 has official but neither stake, so the listener sees 1 0 0 after the avatar
    // although the struct holds 7 and 2.
    group.Receive(253, game, 2);
    EXPECT_TRUE(capture.Contains(
        "JoinGame Deserialization version is 2. Should be at least 4 to correctly handle stakeInRealMoney attributes!",
        "ERROR", "Quarrow.NET"));
    group.Receive(253, game, 0);
    group.Receive(253, game, 3);
    // One line for each old body, and none for version 4 below.
    EXPECT_EQ(capture.Count("JoinGame Deserialization version is 3. Should be at least 4 to correctly handle "
                            "stakeInRealMoney attributes!"),
              1);
    group.Receive(253, game, 4);
    EXPECT_EQ(capture.Count("JoinGame Deserialization version is 4. Should be at least 4 to correctly handle "
                            "stakeInRealMoney attributes!"),
              0);
    // After the avatar come official, stake and stakeInRealMoney, for versions 2, 0, 3 and 4 in
    // the order they were received.
    EXPECT_EQ(group.listener.calls,
              (Calls{"join game 4 1 0 0", "join game 4 0 0 0", "join game 4 1 7 0", "join game 4 1 7 2"}));
    EXPECT_TRUE(capture.Contains("HandleEventJoinGame: avatarId:4 activity:0 gameId:0 official:1 stake:7", "DEBUG"));
}

TEST_F(GroupClientTest, NamedEventsLogTheirValues)
{
    group.Receive(BoundGroup::kMain, 45, BodyAtVersion(std::uint32_t{7}, 0));
    // The U8 is logged as a character, so the byte 65 has to appear as A.
    group.Receive(BoundGroup::kMain, 61, std::string("\0\0\0\0A", 5));
    Group::ClubServicePointsUpdatedMessage points;
    points.clubId = -3;
    points.servicePointsDelta = 5;
    points.servicePointsFinal = 12;
    group.Receive(140, points);
    group.Receive(BoundGroup::kMain, 131, BodyAtVersion(std::uint32_t{6}, 0));
    EXPECT_TRUE(capture.Contains("HandleClubNotifyAvatarStatusChanged  [avatarId 7]", "DEBUG"));
    EXPECT_TRUE(capture.Contains("HandleClubNotifyInfoChanged [infoType A]", "DEBUG"));
    EXPECT_TRUE(capture.Contains("HandleClubServicePointsUpdated [ClubId -3][ServicePointsDelta 5][servicePointsFinal 12]",
                                 "DEBUG"));
    EXPECT_TRUE(capture.Contains("HandleBusy [SenderId 6]", "DEBUG"));
    // Of the four messages, only the last shows in the recorded calls; the other three are checked
    // by their log lines.
    EXPECT_EQ(group.listener.calls, (Calls{"busy 6"}));
}

TEST_F(GroupClientTest, ForwardedEventsPassTheirFields)
{
    Group::Search search;
    search.first = 1;
    search.second = 2;
    search.third = 3;
    search.fourth = 4;
    search.fifth = 5;
    const std::string body = BodyAtVersion(search, 0);
    // One skipped byte after the U8.
    EXPECT_EQ(body.size(), 18u);
    group.Receive(BoundGroup::kMain, 224, body);
    Group::GroupDisbandMessage disband;
    // This value must not show up: the expected call is a bare "disband".
    disband.value = 99;
    group.Receive(247, disband);
    // Version 0 and a count of 0, which is an empty member list.
    group.Receive(BoundGroup::kMain, 246, std::string(8, '\0'));
    Group::TGGameInvitation game;
    // On receipt the sender is kept, whereas sending replaces it with 0.
    game.senderId = 12;
    game.gameMap = "dock";
    group.Receive(138, game);
    EXPECT_EQ(group.listener.calls, (Calls{"search 1 2 3 4 5", "disband", "list 0", "game invitation 12 dock"}));
}

TEST_F(GroupClientTest, CutBodiesAndPeerStreamsChangeNothing)
{
    const std::uint32_t c = group.client.GroupLeave();
    Group::IdMessage id;
    id.correlator = c;
    // The full body has 12 bytes. Cut to 10, it still holds the whole correlator but only half of
    // the id, so the request must stay pending: nothing is cancelled until the body has been read
    // completely.
    group.Receive(BoundGroup::kMain, 241, BodyAtVersion(id, 0).substr(0, 10));
    EXPECT_TRUE(capture.Contains("Exception [Read Failed: U32]", "ERROR"));
    EXPECT_TRUE(group.client.IsPending(c));

    // The body is complete and names a pending request, so the stream alone is the reason for
    // refusing it.
    group.Receive(BoundGroup::kPeer, 241, BodyAtVersion(id, 0));
    EXPECT_TRUE(capture.Contains("Refusing [Group] Id from streamId 20: not the service stream", "WARN"));
    EXPECT_TRUE(group.client.IsPending(c));
    EXPECT_TRUE(group.listener.calls.empty());
}

} // namespace
