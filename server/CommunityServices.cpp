/*
 * Answers the avatar, friend, notification, NPC and group commands from the canned data, mostly
 * with fixed or empty records. A Handle method switches on the command number, reads the body into
 * its record and returns the replies, which carry the request's number back where the reply record
 * has a place for it. Only the group service looks beyond the asking session, to pass an
 * invitation on to another stream. Neither the sessions nor the canned data are changed here.
 */
#include "server/CommunityServices.h"

#include <algorithm>
#include <vector>

#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/groupclient/GroupMessages.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/msg/friend/FriendClient.h"
#include "library/dev/src/msg/notify/client/Common.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/npc/common/NPCMessages.h"
#include "server/CannedData.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace BriskServer {

namespace {

// T must be the record the client wrote for this command. A body too short for it throws
// NET::Serializer::Exception, which the Handle methods let through to their caller.
template <class T>
T ReadBody(const Request& request)
{
    T record;
    NET::Serializer::FromData(request.body, record);
    return record;
}

// The request number at the front of a request body: 0 when the body is
// too short to hold one.
std::uint32_t BodyCorrelator(const Request& request)
{
    MESSAGE::RequestMessage numbered;
    try {
        NET::Serializer::FromData(request.body, numbered);
    } catch (const NET::Serializer::Exception&) {
        // The default cases come here with commands whose layout is unknown, so a short body must
        // still lead to a reply, numbered 0, and not to an exception.
        return 0;
    }
    return numbered.correlator;
}

Reply AvatarReply(std::uint32_t correlator, std::uint32_t code)
{
    MESSAGE::ErrorMessage reply;
    reply.correlator = correlator;
    reply.errorCode = code;
    return MakeReply(79, reply);
}

} // namespace

// An account missing from the canned data owns no avatar, so the result is false.
bool AvatarService::OwnsAvatar(const Session& session, std::uint32_t avatarId) const
{
    const Account* const account = data.FindAccount(session.account);
    return account && std::find(account->avatars.begin(), account->avatars.end(), avatarId) != account->avatars.end();
}

Replies AvatarService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case 70: {
        const auto asked = ReadBody<MESSAGE::CharacteristicsRequestMessage>(request);
        const CannedAvatar* const avatar = data.FindAvatar(asked.avatarId);
        // An avatar that does not exist and one of another account are treated alike: the client
        // gets no reply in either case.
        if (!avatar || !OwnsAvatar(session, asked.avatarId)) {
            SYS_LOG_WARN(GetLogger(), "AvatarService", "characteristics of avatar %u refused for account %s",
                         asked.avatarId, session.account.c_str());
            return {};
        }
        // Copied because the canned record serves all requests; only this answer may carry the
        // asker's number.
        MESSAGE::AvatarCharacteristicsMessage record = avatar->characteristics;
        record.correlator = asked.correlator;
        return {MakeReply(70, record, 13)};
    }
    case 233:
    case 235: {
        MESSAGE::AvatarListReply list;
        list.correlator = ReadBody<MESSAGE::AvatarListMessage>(request).correlator;
        return {MakeReply(request.type, list)};
    }
    case 65:
        return {AvatarReply(ReadBody<MESSAGE::ActivityMessage>(request).correlator, 0)};
    case 121: {
        MESSAGE::ActivityStatisticsMessage statistics;
        statistics.correlator = ReadBody<MESSAGE::ActivityMessage>(request).correlator;
        statistics.level = 1;
        return {MakeReply(121, statistics)};
    }
    case 254: {
        const auto asked = ReadBody<MESSAGE::GetActivityMessage>(request);
        MESSAGE::ActivityMessage activity;
        activity.correlator = asked.correlator;
        activity.avatarId = asked.avatarId;
        activity.activity = 0;
        return {MakeReply(254, activity)};
    }
    default:
        SYS_LOG_INFO(GetLogger(), "AvatarService", "not served: AVA command %u", unsigned(request.type));
        return {AvatarReply(BodyCorrelator(request), kUnknownCommand)};
    }
}

Replies FriendService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case 26: {
        // An unknown account still gets its answer, with an empty list.
        Friend::FriendListBody list;
        if (const Account* const account = data.FindAccount(session.account))
            list.ids = account->friends;
        return {MakeReply(26, list)};
    }
    case 30:
    case 31:
    case 66:
        // The value is not used, but reading it makes a body too short to hold it throw before
        // success is reported.
        ReadBody<std::uint32_t>(request);
        return {MakeReply(37, std::uint32_t(0))};
    default:
        SYS_LOG_INFO(GetLogger(), "FriendService", "not served: FRI command %u", unsigned(request.type));
        return {};
    }
}

Replies NotificationService::Handle(Session&, const Request& request)
{
    if (request.type != 32) {
        SYS_LOG_INFO(GetLogger(), "NotificationService", "not served: NOT command %u", unsigned(request.type));
        return {};
    }
    ReadBody<std::uint32_t>(request);
    Notify::Common::BlackList page;
    page.pageCount = 1;
    return {MakeReply(32, page)};
}

namespace {

Reply NPCReply(std::uint32_t correlator, std::uint32_t code)
{
    npc::common::ReplyData reply;
    reply.correlator = correlator;
    reply.code = code;
    return MakeReply(91, reply);
}

} // namespace

Replies NPCService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case 73: {
        const auto entry = ReadBody<npc::common::IdentifyData>(request);
        // Checked against the avatar selected in this session, so another avatar of the same
        // account is refused as well.
        if (entry.avatarId != session.avatar) {
            SYS_LOG_WARN(GetLogger(), "NPCService", "mission entry of avatar %u refused for avatar %u",
                         entry.avatarId, session.avatar);
            return {NPCReply(entry.correlator, kAvatarIdInvalid)};
        }
        SYS_LOG_INFO(GetLogger(), "NPCService", "avatar %u entered the missions", entry.avatarId);
        return {NPCReply(entry.correlator, kSucceeded)};
    }
    case 83: {
        npc::common::MissionStatesData states;
        states.correlator = ReadBody<MESSAGE::RequestMessage>(request).correlator;
        return {MakeReply(92, states, 1)};
    }
    case 65: {
        npc::common::NPCStates states;
        states.correlator = ReadBody<MESSAGE::RequestMessage>(request).correlator;
        return {MakeReply(201, states)};
    }
    default:
        SYS_LOG_INFO(GetLogger(), "NPCService", "not served: NPC command %u", unsigned(request.type));
        return {NPCReply(BodyCorrelator(request), kFailed)};
    }
}

Replies GroupService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case 71: {
        const auto asked = ReadBody<Group::CorrelatedIdRequest>(request);
        Group::ClubsMessage clubs;
        clubs.correlator = asked.correlator;
        clubs.avatarId = asked.id;
        return {MakeReply(243, clubs, 1)};
    }
    case 55:
        ReadBody<Group::U32Request>(request);
        return {MakeReply(246, Group::GroupListMessage{})};
    case 97: {
        const auto invitation = ReadBody<Group::TGInvitation>(request);
        Group::ReplyMessage answer;
        // The number comes from the request itself here, not from a field of its body as in case
        // 71.
        answer.correlator = request.correlator;
        answer.code = kInviteeAbsent;
        Replies replies;
        for (const std::uint32_t id : sessions.Ids()) {
            const Session* const other = sessions.Find(id);
            // A session without a selected avatar is passed over before its avatar is compared, so
            // the value it holds until then can never match an invitation.
            if (id == session.id || !other || !other->HasSelectedAvatar() || other->avatar != invitation.avatarId)
                continue;
            Group::TGInvitation event;
            // The field changes its meaning on the way: the request names the invited avatar, the
            // event names the one who invites.
            event.avatarId = session.avatar;
            event.name = invitation.name;
            event.timeout = invitation.timeout;
            Reply relayed = MakeReply(84, event);
            // The explicit stream sends this reply to the invited player instead of the asker.
            relayed.streamId = id;
            replies.push_back(relayed);
            answer.code = kInvitationSent;
            // The first session found playing the avatar is the only one told.
            break;
        }
        SYS_LOG_INFO(GetLogger(), "GroupService", "invitation from %u to %u answered %u", session.avatar,
                     invitation.avatarId, unsigned(answer.code));
        // The inviter's answer is built last, when the loop has settled its code, but goes out
        // ahead of the relayed event.
        replies.insert(replies.begin(), MakeReply(242, answer));
        return replies;
    }
    default:
        SYS_LOG_INFO(GetLogger(), "GroupService", "not served: GRP command %u", unsigned(request.type));
        return {};
    }
}

} // namespace BriskServer
