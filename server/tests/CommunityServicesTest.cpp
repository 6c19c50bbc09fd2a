// The NPC mission and group answers of the stand-in, served without sockets.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/groupclient/GroupMessages.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/npc/common/NPCMessages.h"
#include "server/CommunityServices.h"
#include "server/Session.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using BriskServer::Reply;
using BriskServer::Request;

// Calls the NPC and group services directly with hand-built requests and checks what comes back:
// reply types, decoded bodies, target streams and log lines. Each test starts from the same two
// sessions with a selected avatar and asks as session 1, so session 2 serves as the other player.
// Ask encodes a record into a request body and Read decodes a reply body, so both directions pass
// through the real serializer. The services return their replies as a list, which is why no socket
// is needed.
class CommunityServicesTest : public ::testing::Test
{
protected:
    // Two players in the city: sessions 1 (avatar 1001) and 2 (avatar 1002).
    void SetUp() override
    {
        Select(1, 1001);
        Select(2, 1002);
    }

    // Open hands back a reference, so these writes change the table's own entry, the one that
    // sessions.Find(1) yields later in the tests.
    BriskServer::Session& Select(std::uint32_t id, std::uint32_t avatar)
    {
        BriskServer::Session& session = sessions.Open(id);
        session.state = BriskServer::SessionState::AvatarSelected;
        session.avatar = avatar;
        return session;
    }

    // A headerCorrelator of 0 means that the request has none in its header; a record with its own
    // correlator field carries that in the body instead.
    template <class T>
    static Request Ask(std::uint8_t type, const T& body, std::uint32_t headerCorrelator = 0)
    {
        Request request;
        request.type = type;
        request.hasCorrelator = headerCorrelator != 0;
        request.correlator = headerCorrelator;
        NET::Serializer::ToData(body, request.body);
        return request;
    }

    template <class T>
    static T Read(const Reply& reply)
    {
        T value{};
        NET::Serializer::FromData(reply.body, value);
        return value;
    }

    static npc::common::IdentifyData Entry(std::uint32_t correlator, std::uint32_t avatar)
    {
        npc::common::IdentifyData entry;
        entry.correlator = correlator;
        entry.avatarId = avatar;
        return entry;
    }

    TST::LogCapture log;
    BriskServer::SessionTable sessions;
    BriskServer::NPCService npc;
    // Must stay declared after sessions: members are built in declaration order, and this one is
    // constructed from the table.
    BriskServer::GroupService group{sessions};
};

TEST_F(CommunityServicesTest, TheMissionEntryOfTheSessionsAvatarSucceedsAndAnotherAvatarsIsRefused)
{
    struct Case
    {
        std::uint32_t avatar;
        std::uint32_t code;
    };
    // Both entries come from session 1, whose avatar is 1001. Avatar 1002 is selected too, but in
    // session 2, so being in play is not enough: the entry must name the sender's own avatar.
    for (const Case& c : {Case{1001, BriskServer::NPCService::kSucceeded},
                          Case{1002, BriskServer::NPCService::kAvatarIdInvalid}}) {
        const auto replies = npc.Handle(*sessions.Find(1), Ask(73, Entry(41, c.avatar)));
        // The assertion leaves the test on a wrong count, which keeps the indexing of replies[0]
        // below within bounds.
        ASSERT_EQ(replies.size(), 1u) << c.avatar;
        EXPECT_EQ(replies[0].type, 91);
        const auto reply = Read<npc::common::ReplyData>(replies[0]);
        // Holds for both cases: a refusal repeats the request's correlator just as a success does.
        EXPECT_EQ(reply.correlator, 41u);
        EXPECT_EQ(reply.code, c.code) << c.avatar;
    }
    EXPECT_TRUE(log.Contains("avatar 1001 entered the missions", "INFO"));
    EXPECT_TRUE(log.Contains("mission entry of avatar 1002 refused for avatar 1001", "WARN"));
}

TEST_F(CommunityServicesTest, MissionAndNPCStatesAreEmptyAndOtherCommandsFailAtOnce)
{
    MESSAGE::RequestMessage numbered;
    // Set in the body only, as Ask is called without a header correlator; the 9 expected in the
    // answers must therefore be read from the body.
    numbered.correlator = 9;
    const auto missions = npc.Handle(*sessions.Find(1), Ask(83, numbered));
    ASSERT_EQ(missions.size(), 1u);
    EXPECT_EQ(missions[0].type, 92);
    const auto missionStates = Read<npc::common::MissionStatesData>(missions[0]);
    EXPECT_EQ(missionStates.correlator, 9u);
    EXPECT_TRUE(missionStates.missions.empty());

    const auto npcs = npc.Handle(*sessions.Find(1), Ask(65, numbered));
    ASSERT_EQ(npcs.size(), 1u);
    EXPECT_EQ(npcs[0].type, 201);
    EXPECT_TRUE(Read<npc::common::NPCStates>(npcs[0]).states.empty());

    // A command that is not served still gets one reply, with the failure code and the correlator,
    // instead of silence.
    const auto other = npc.Handle(*sessions.Find(1), Ask(77, numbered));
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].type, 91);
    EXPECT_EQ(Read<npc::common::ReplyData>(other[0]).correlator, 9u);
    EXPECT_EQ(Read<npc::common::ReplyData>(other[0]).code, BriskServer::NPCService::kFailed);
    EXPECT_TRUE(log.Contains("not served: NPC command 77", "INFO"));
}

TEST_F(CommunityServicesTest, AnEntryTooShortToDecodeRaisesForTheRouterToLog)
{
    // The body stays empty, so the mission entry has nothing to decode, and the exception must
    // leave Handle rather than turn into a reply.
    Request request;
    request.type = 73;
    EXPECT_THROW(npc.Handle(*sessions.Find(1), request), NET::Serializer::Exception);
}

TEST_F(CommunityServicesTest, NoAvatarHasClubsOrAGroup)
{
    Group::CorrelatedIdRequest asked;
    asked.correlator = 5;
    // Asked by avatar 1001 about avatar 1002: the answer must repeat the id asked for, not the
    // asker's.
    asked.id = 1002;
    const auto clubs = group.Handle(*sessions.Find(1), Ask(71, asked));
    ASSERT_EQ(clubs.size(), 1u);
    EXPECT_EQ(clubs[0].type, 243);
    const auto list = Read<Group::ClubsMessage>(clubs[0]);
    EXPECT_EQ(list.correlator, 5u);
    EXPECT_EQ(list.avatarId, 1002u);
    EXPECT_TRUE(list.clubs.empty());

    const auto members = group.Handle(*sessions.Find(1), Ask(55, Group::U32Request{}));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].type, 246);
    EXPECT_TRUE(Read<Group::GroupListMessage>(members[0]).memberIds.empty());
}

TEST_F(CommunityServicesTest, AnInvitationReachesThePlayedAvatarOnlyAndItsAnswerSaysSo)
{
    struct Case
    {
        std::uint32_t invitee;
        std::uint32_t code;
        bool relayed;
    };
    // 1002 is played in session 2 and gets the invitation; 1001 is the inviter itself and counts
    // as absent, as does 4242, which no session plays.
    for (const Case& c : {Case{1002, BriskServer::GroupService::kInvitationSent, true},
                          Case{1001, BriskServer::GroupService::kInviteeAbsent, false},
                          Case{4242, BriskServer::GroupService::kInviteeAbsent, false}}) {
        Group::TGInvitation invitation;
        invitation.avatarId = c.invitee;
        invitation.name = "a set?";
        invitation.timeout = 60000;
        const auto replies = group.Handle(*sessions.Find(1), Ask(97, invitation, 12));
        ASSERT_EQ(replies.size(), c.relayed ? 2u : 1u) << c.invitee;
        EXPECT_EQ(replies[0].type, 242);
        // Stream 0 stands for the requester's own stream, while the relayed event below names the
        // invitee's session, 2.
        EXPECT_EQ(replies[0].streamId, 0u);
        const auto answer = Read<Group::ReplyMessage>(replies[0]);
        EXPECT_EQ(answer.correlator, 12u);
        EXPECT_EQ(answer.code, c.code) << c.invitee;
        if (c.relayed) {
            EXPECT_EQ(replies[1].type, 84);
            EXPECT_EQ(replies[1].streamId, 2u);
            const auto event = Read<Group::TGInvitation>(replies[1]);
            // The id is swapped on the way: the request names the invitee (1002), the event names
            // the inviter (1001). Name and timeout pass through unchanged.
            EXPECT_EQ(event.avatarId, 1001u);
            EXPECT_EQ(event.name, "a set?");
            EXPECT_EQ(event.timeout, 60000u);
        }
    }
    EXPECT_TRUE(log.Contains("invitation from 1001 to 1002 answered 0", "INFO"));
    EXPECT_TRUE(log.Contains("invitation from 1001 to 4242 answered 1", "INFO"));
}

} // namespace
