#include "avatar/AvatarMessageHandlers.h"

#include <exception>

#include "avatar/AvatarLog.h"
#include "avatar/AvatarMessages.h"
#include "avatar/ClientAvatarService.h"
#include "avatar/ReplyCodeName.h"
#include "avatar/RequestHandler.h"
#include "msg/AvatarCharacteristicsMessage.h"
#include "msg/ErrorMessage.h"
#include "net/Message.h"

namespace Avatar {
namespace {

// The session header's correlator, 0 without flag 0x40.
unsigned int FlaggedCorrelator(const NET::RefCountedMessage& message)
{
    const NET::SessionLayer& session = message.GetSessionLayer();
    return session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
}

void LogReadError(const char* text, const std::exception& error)
{
    SYS_LOG_ERROR(GetLogger(), "AvatarMessageHandler", "%s%s", text, error.what());
}

} // namespace

ServiceMessageHandler::ServiceMessageHandler(NET::NetworkInterface* owner, std::uint8_t type,
                                             ClientAvatarService* service_)
    : NET::MessageHandler(owner, type, 0, false)
    , service(service_)
{
}

bool ServiceMessageHandler::IsHandlerOf(const AvatarService* candidate) const
{
    return static_cast<const AvatarService*>(service) == candidate;
}

bool ServiceMessageHandler::IsFromServiceStream(unsigned int streamId) const
{
    if (streamId == service->GetStreamId())
        return true;
    SYS_LOG_WARN(GetLogger(), "AvatarMessageHandler", "Refusing %s from streamId %u: not the service stream",
                 GetDescription().c_str(), streamId);
    return false;
}

AvatarCharacteristicsMessageHandler::AvatarCharacteristicsMessageHandler(NET::NetworkInterface* owner,
                                                                         ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 70, service_)
{
}

void AvatarCharacteristicsMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    try {
        MESSAGE::AvatarCharacteristicsMessage characteristics;
        if (message.Read(characteristics) && service->RemoveRequest(characteristics.correlator))
            listener->ReplyCharacteristics(characteristics);
    } catch (const std::exception& error) {
        LogReadError("Avatar: AvatarCharacteristicsMessage expected, got ", error);
    }
}

ReplyMessageHandler::ReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 79, service_)
{
}

std::string ReplyMessageHandler::GetDescription() const
{
    return "[AVA] Reply";
}

void ReplyMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    MESSAGE::ErrorMessage reply;
    try {
        if (!message.Read(reply))
            return;
    } catch (const std::exception& error) {
        LogReadError("Avatar: ReplyMessage expected, got ", error);
        return;
    }
    if (!service->RemoveRequest(reply.correlator))
        return;
    if (reply.errorCode == 0)
        SYS_LOG_DEBUG(GetLogger(), "ReplyMessageHandler", "AvatarReply: [ReplyCode 0][Reply Successful][Correlator %u]",
                      reply.correlator);
    else
        SYS_LOG_WARN(GetLogger(), "ReplyMessageHandler", "AvatarError: [ReplyCode %u][Reply %s][Correlator %u]",
                     reply.errorCode, ReplyCodeName(reply.errorCode), reply.correlator);
    service->SetLastReplyCode(reply.errorCode);
    if (RequestHandler* const listener = service->GetRequestHandler())
        listener->RequestError(reply.correlator, reply.errorCode);
    else
        SYS_LOG_ERROR(GetLogger(), "ReplyMessageHandler", "ReplyMessageHandler: RequestHandler Not defined");
}

GetAvatarListMessageHandler::GetAvatarListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 107, service_)
{
}

void GetAvatarListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "GetAvatarListMessageHandler", "Receive Avatar List");
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    try {
        MESSAGE::AvatarIdListMessage list;
        if (message.Read(list) && service->RemoveRequest(list.correlator))
            listener->ReplyAvatarList(list);
    } catch (const std::exception& error) {
        LogReadError("Avatar: AvatarIdListMessage expected, got ", error);
    }
}

ActivityStatisticsMessageHandler::ActivityStatisticsMessageHandler(NET::NetworkInterface* owner,
                                                                   ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 121, service_)
{
}

void ActivityStatisticsMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    try {
        MESSAGE::ActivityStatisticsMessage statistics;
        if (message.Read(statistics) && service->RemoveRequest(statistics.correlator))
            listener->ReplyActivityStatistics(statistics);
    } catch (const std::exception& error) {
        LogReadError("Avatar: ActivityStatisticsMessageHandler expected, got ", error);
    }
}

ActivityMessageHandler::ActivityMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 254, service_)
{
}

void ActivityMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "ActivityMessageHandler", "ActivityMessageHandler");
    MESSAGE::ActivityMessage activity;
    try {
        if (!message.Read(activity))
            return;
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), "ActivityMessageHandler", "ActivityMessageHandler Exception[%s]", error.what());
        return;
    }
    service->RemoveRequest(activity.correlator);
    if (RequestHandler* const listener = service->GetRequestHandler())
        listener->ReplyActivity(activity.correlator, activity.avatarId, activity.activity);
}

CreateAvatarMessageHandler::CreateAvatarMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 67, service_)
{
}

void CreateAvatarMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    MESSAGE::AvatarCharacteristicsMessage created;
    try {
        if (!message.Read(created))
            return;
    } catch (const std::exception& error) {
        LogReadError("Avatar: AvatarCharacteristicsMessage expected, got ", error);
        return;
    }
    if (!service->RemoveRequest(created.correlator))
        return;
    service->SetCreatedAvatar(created.avatarId, created.inventoryId);
    if (RequestHandler* const listener = service->GetRequestHandler()) {
        listener->ReplyCharacteristics(created);
        listener->ReplyCreateAvatar(created.correlator, created.avatarId, created.inventoryId);
    }
}

BlockedListMessageHandler::BlockedListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 233, service_)
{
}

std::string BlockedListMessageHandler::GetDescription() const
{
    return "[AVA] Blocked List";
}

void BlockedListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    try {
        MESSAGE::AvatarListReply list;
        if (message.Read(list) && service->RemoveRequest(list.correlator))
            listener->ReplyBlocked(list.correlator, list.avatarIds);
    } catch (const std::exception& error) {
        LogReadError("Avatar: BlockedListMessageHandler expected, got ", error);
    }
}

FriendListMessageHandler::FriendListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 235, service_)
{
}

void FriendListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "FriendListMessageHandler", "FriendListMessageHandler::HandleMessage");
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    try {
        MESSAGE::AvatarListReply list;
        if (message.Read(list) && service->RemoveRequest(list.correlator))
            listener->ReplyFriend(list.correlator, list.avatarIds);
    } catch (const std::exception& error) {
        LogReadError("Avatar: FriendListMessageHandler expected, got ", error);
    }
}

ExperienceMessageHandler::ExperienceMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 80, service_)
{
}

void ExperienceMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "ExperienceMessageHandler", "LearnSuccess");
    // What was read before a failure is reported all the same.
    MESSAGE::LearnResultMessage result;
    try {
        message.Read(result);
    } catch (const std::exception& error) {
        SYS_LOG_WARN(GetLogger(), "ExperienceMessageHandler", "ExperienceMessageHandler[%s]", error.what());
    }
    if (message.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag))
        service->RemoveRequest(message.GetSessionLayer().GetCorrelator());
    service->OnLearnSuccess(result);
}

ExperienceFailedMessageHandler::ExperienceFailedMessageHandler(NET::NetworkInterface* owner,
                                                               ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 144, service_)
{
}

void ExperienceFailedMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    SYS_LOG_DEBUG(GetLogger(), "ExperienceFailedMessageHandler", "LearnFailed");
    MESSAGE::ExperienceFailedMessage failure;
    try {
        message.Read(failure);
    } catch (const std::exception& error) {
        SYS_LOG_WARN(GetLogger(), "ExperienceFailedMessageHandler", "ExperienceMessageHandler[%s]", error.what());
    }
    if (message.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag))
        service->RemoveRequest(message.GetSessionLayer().GetCorrelator());
    service->OnLearnFailed(failure);
}

ChangeLookMessageHandler::ChangeLookMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 22, service_)
{
}

void ChangeLookMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    const unsigned int correlator = message.GetSessionLayer().GetCorrelator();
    if (!service->RemoveRequest(correlator))
        return;
    if (RequestHandler* const listener = service->GetRequestHandler())
        listener->ReplyChangeLook(correlator);
}

SetCharacteristicsMessageHandler::SetCharacteristicsMessageHandler(NET::NetworkInterface* owner,
                                                                   ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 23, service_)
{
}

void SetCharacteristicsMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    const unsigned int correlator = message.GetSessionLayer().GetCorrelator();
    if (!service->RemoveRequest(correlator))
        return;
    if (RequestHandler* const listener = service->GetRequestHandler())
        listener->ReplySetCharacteristics(correlator);
}

AvatarUpdatedMessageHandler::AvatarUpdatedMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 129, service_)
{
}

void AvatarUpdatedMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener) {
        SYS_LOG_DEBUG(GetLogger(), "AvatarUpdatedMessageHandler", "No available request handler");
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "AvatarUpdatedMessageHandler", "Receive Avatar Updated Notification");
    try {
        MESSAGE::AvatarCharacteristicsMessage updated;
        if (!message.Read(updated)) {
            SYS_LOG_DEBUG(GetLogger(), "AvatarUpdatedMessageHandler", "Failed deserializing data");
            return;
        }
        listener->ReplyAvatarUpdated(updated);
    } catch (const std::exception& error) {
        LogReadError("Avatar: AvatarUpdated expected, got ", error);
    }
}

BlockReplyMessageHandler::BlockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 31, service_)
{
}

std::string BlockReplyMessageHandler::GetDescription() const
{
    return "[AVA] Block Reply";
}

void BlockReplyMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    const unsigned int correlator = FlaggedCorrelator(message);
    try {
        MESSAGE::BlockReply reply;
        if (message.Read(reply) && service->RemoveRequest(correlator))
            listener->BlockReply(correlator, reply);
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), "BlockReplyMessageHandler", "Exception[%s]", error.what());
    }
}

UnblockReplyMessageHandler::UnblockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 40, service_)
{
}

std::string UnblockReplyMessageHandler::GetDescription() const
{
    return "[AVA] Unblock Reply";
}

void UnblockReplyMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    const unsigned int correlator = FlaggedCorrelator(message);
    try {
        MESSAGE::UnblockReply reply;
        if (message.Read(reply) && service->RemoveRequest(correlator))
            listener->UnblockReply(correlator, reply);
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), "UnblockReplyMessageHandler", "Exception[%s]", error.what());
    }
}

ActivitiesStatisticsMessageHandler::ActivitiesStatisticsMessageHandler(NET::NetworkInterface* owner,
                                                                       ClientAvatarService* service_)
    : ServiceMessageHandler(owner, 231, service_)
{
}

std::string ActivitiesStatisticsMessageHandler::GetDescription() const
{
    return "[AVA] Activities Statistics";
}

void ActivitiesStatisticsMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    const unsigned int correlator = FlaggedCorrelator(message);
    try {
        MESSAGE::ActivitiesStatisticsMessage statistics;
        if (message.Read(statistics) && service->RemoveRequest(correlator))
            listener->ReplyActivitiesStatistics(correlator, statistics);
    } catch (const std::exception& error) {
        LogReadError("Avatar: ActivityStatisticsMessageHandler expected, got ", error);
    }
}

} // namespace Avatar
