/*
 * Answers the commands of three services, each through a Handle that switches on the request type,
 * reads the body and returns the replies; an empty list means no reply. Characteristics and
 * friends come from the canned data, found through session.account, while the other replies hold
 * fixed values. Replies that carry a correlator take it from the request.
 */
#include "server/CommunityServices.h"

#include <algorithm>
#include <vector>

#include "avatar/AvatarMessages.h"
#include "msg/AvatarCharacteristicsMessage.h"
#include "msg/ErrorMessage.h"
#include "msg/friend/FriendClient.h"
#include "msg/notify/client/Common.h"
#include "net/Serializer.h"
#include "server/CannedData.h"
#include "server/ServerLog.h"
#include "server/Session.h"

namespace BriskServer {

namespace {

// A body too short for T makes the Serializer throw; the Handle methods do not catch that, so it
// goes on to their caller.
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
        // An unknown avatar and one of another account get the same refusal: a log line and no
        // reply.
        const CannedAvatar* const avatar = data.FindAvatar(asked.avatarId);
        if (!avatar || !OwnsAvatar(session, asked.avatarId)) {
            SYS_LOG_WARN(GetLogger(), "AvatarService", "characteristics of avatar %u refused for account %s",
                         asked.avatarId, session.account.c_str());
            return {};
        }
        // A copy, because the canned record is constant and shared while the correlator belongs to
        // this request.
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
        // Fixed at 0: what a command 65 reported earlier is acknowledged but not stored.
        activity.activity = 0;
        return {MakeReply(254, activity)};
    }
    default:
        SYS_LOG_INFO(GetLogger(), "AvatarService", "not served: AVA command %u", unsigned(request.type));
        // The body's layout is unknown here, so only its leading number is read, and a body too
        // short still gets this reply, with correlator 0.
        return {AvatarReply(BodyCorrelator(request), kUnknownCommand)};
    }
}

Replies FriendService::Handle(Session& session, const Request& request)
{
    switch (request.type) {
    case 26: {
        Friend::FriendListBody list;
        // An account that is not found still gets a reply, with the list left as constructed.
        if (const Account* const account = data.FindAccount(session.account))
            list.ids = account->friends;
        return {MakeReply(26, list)};
    }
    case 30:
    case 31:
    case 66:
        // The value is not used; reading it makes a body too short for it throw before any reply
        // is made.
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
    // One page is announced, with nothing else filled in.
    page.pageCount = 1;
    return {MakeReply(32, page)};
}

} // namespace BriskServer
