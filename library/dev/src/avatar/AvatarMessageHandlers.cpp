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

// The body's own correlator.
template <class T>
unsigned int BodyCorrelator(const NET::RefCountedMessage&, const T& record)
{
    return record.correlator;
}

template <class T>
unsigned int HeaderCorrelator(const NET::RefCountedMessage& message, const T&)
{
    return FlaggedCorrelator(message);
}

// Reads the message into `record`; true when it was read and answers a
// pending request, which then ends. A body that does not decode is logged
// (the exception's text between the two parts) and its request stays.
template <class T, class CorrelatorOf>
bool ReadPending(ClientAvatarService& service, const NET::RefCountedMessage& message, T& record,
                 CorrelatorOf correlatorOf, const char* before, const char* after = "")
{
    try {
        if (!message.Read(record))
            return false;
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), "AvatarMessageHandler", "%s%s%s", before, error.what(), after);
        return false;
    }
    return service.RemoveRequest(correlatorOf(message, record));
}

// A learn answer: what was read before a failure counts all the same, and
// with the session correlator its request ends whatever the answer.
template <class T>
T ReadLearnAnswer(ClientAvatarService& service, const NET::RefCountedMessage& message)
{
    T answer;
    try {
        message.Read(answer);
    } catch (const std::exception& error) {
        SYS_LOG_WARN(GetLogger(), "ExperienceMessageHandler", "ExperienceMessageHandler[%s]", error.what());
    }
    if (message.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag))
        service.RemoveRequest(message.GetSessionLayer().GetCorrelator());
    return answer;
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
    MESSAGE::AvatarCharacteristicsMessage characteristics;
    if (ReadPending(*service, message, characteristics, BodyCorrelator<MESSAGE::AvatarCharacteristicsMessage>,
                    "Avatar: AvatarCharacteristicsMessage expected, got "))
        listener->ReplyCharacteristics(characteristics);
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
    if (!ReadPending(*service, message, reply, BodyCorrelator<MESSAGE::ErrorMessage>,
                     "Avatar: ReplyMessage expected, got "))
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
    MESSAGE::AvatarIdListMessage list;
    if (ReadPending(*service, message, list, BodyCorrelator<MESSAGE::AvatarIdListMessage>,
                    "Avatar: AvatarIdListMessage expected, got "))
        listener->ReplyAvatarList(list);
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
    MESSAGE::ActivityStatisticsMessage statistics;
    if (ReadPending(*service, message, statistics, BodyCorrelator<MESSAGE::ActivityStatisticsMessage>,
                    "Avatar: ActivityStatisticsMessageHandler expected, got "))
        listener->ReplyActivityStatistics(statistics);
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
    if (!ReadPending(*service, message, created, BodyCorrelator<MESSAGE::AvatarCharacteristicsMessage>,
                     "Avatar: AvatarCharacteristicsMessage expected, got "))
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
    MESSAGE::AvatarListReply list;
    if (ReadPending(*service, message, list, BodyCorrelator<MESSAGE::AvatarListReply>,
                    "Avatar: BlockedListMessageHandler expected, got "))
        listener->ReplyBlocked(list.correlator, list.avatarIds);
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
    MESSAGE::AvatarListReply list;
    if (ReadPending(*service, message, list, BodyCorrelator<MESSAGE::AvatarListReply>,
                    "Avatar: FriendListMessageHandler expected, got "))
        listener->ReplyFriend(list.correlator, list.avatarIds);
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
    service->OnLearnSuccess(ReadLearnAnswer<MESSAGE::LearnResultMessage>(*service, message));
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
    service->OnLearnFailed(ReadLearnAnswer<MESSAGE::ExperienceFailedMessage>(*service, message));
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
    MESSAGE::AvatarCharacteristicsMessage updated;
    try {
        if (!message.Read(updated)) {
            SYS_LOG_DEBUG(GetLogger(), "AvatarUpdatedMessageHandler", "Failed deserializing data");
            return;
        }
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), "AvatarUpdatedMessageHandler", "Avatar: AvatarUpdated expected, got %s", error.what());
        return;
    }
    listener->ReplyAvatarUpdated(updated);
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
    MESSAGE::BlockReply reply;
    if (ReadPending(*service, message, reply, HeaderCorrelator<MESSAGE::BlockReply>, "Exception[", "]"))
        listener->BlockReply(FlaggedCorrelator(message), reply);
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
    MESSAGE::UnblockReply reply;
    if (ReadPending(*service, message, reply, HeaderCorrelator<MESSAGE::UnblockReply>, "Exception[", "]"))
        listener->UnblockReply(FlaggedCorrelator(message), reply);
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
    MESSAGE::ActivitiesStatisticsMessage statistics;
    if (ReadPending(*service, message, statistics, HeaderCorrelator<MESSAGE::ActivitiesStatisticsMessage>,
                    "Avatar: ActivityStatisticsMessageHandler expected, got "))
        listener->ReplyActivitiesStatistics(FlaggedCorrelator(message), statistics);
}

} // namespace Avatar
