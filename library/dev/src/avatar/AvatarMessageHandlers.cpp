#include "library/dev/src/avatar/AvatarMessageHandlers.h"

#include <exception>
#include <type_traits>

#include "library/dev/src/avatar/AvatarLog.h"
#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/avatar/ReplyCodeName.h"
#include "library/dev/src/avatar/RequestHandler.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/net/Message.h"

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

template <class T>
PendingAnswerHandler<T>::PendingAnswerHandler(NET::NetworkInterface* owner, std::uint8_t type,
                                              ClientAvatarService* service_, const char* errorBefore_,
                                              const char* errorAfter_, const char* arrivalLine_)
    : ServiceMessageHandler(owner, type, service_)
    , errorBefore(errorBefore_)
    , errorAfter(errorAfter_)
    , arrivalLine(arrivalLine_)
{
}

template <class T>
void PendingAnswerHandler<T>::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    if (arrivalLine)
        SYS_LOG_DEBUG(GetLogger(), "AvatarMessageHandler", "%s", arrivalLine);
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    T answer;
    if constexpr (std::is_base_of_v<MESSAGE::RequestMessage, T>) {
        if (ReadPending(*service, message, answer, BodyCorrelator<T>, errorBefore, errorAfter))
            Report(*listener, answer.correlator, answer);
    } else if (ReadPending(*service, message, answer, HeaderCorrelator<T>, errorBefore, errorAfter)) {
        Report(*listener, FlaggedCorrelator(message), answer);
    }
}

template class PendingAnswerHandler<MESSAGE::AvatarCharacteristicsMessage>;
template class PendingAnswerHandler<MESSAGE::AvatarIdListMessage>;
template class PendingAnswerHandler<MESSAGE::ActivityStatisticsMessage>;
template class PendingAnswerHandler<MESSAGE::AvatarListReply>;
template class PendingAnswerHandler<MESSAGE::BlockReply>;
template class PendingAnswerHandler<MESSAGE::UnblockReply>;
template class PendingAnswerHandler<MESSAGE::ActivitiesStatisticsMessage>;

AvatarCharacteristicsMessageHandler::AvatarCharacteristicsMessageHandler(NET::NetworkInterface* owner,
                                                                         ClientAvatarService* service_)
    : PendingAnswerHandler(owner, 70, service_, "Avatar: AvatarCharacteristicsMessage expected, got ")
{
}

void AvatarCharacteristicsMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    if (!IsFromServiceStream(streamId))
        return;
    RequestHandler* const listener = service->GetRequestHandler();
    if (!listener)
        return;
    MESSAGE::AvatarCharacteristicsMessage answer;
    try {
        if (!message.Read(answer))
            return;
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "AvatarMessageHandler", "Avatar: AvatarCharacteristicsMessage expected, got %s",
                          error.what());
        // The body's correlator when it was read before the failure, else the header's.
        const unsigned int correlator = answer.correlator != 0 ? answer.correlator : FlaggedCorrelator(message);
        if (correlator != 0 && service->RemoveRequest(correlator))
            listener->RequestError(correlator, RequestHandler::kUndecodableAnswerCode);
        return;
    }
    if (service->RemoveRequest(answer.correlator))
        Report(*listener, answer.correlator, answer);
}

void AvatarCharacteristicsMessageHandler::Report(RequestHandler& listener, unsigned int,
                                                 const MESSAGE::AvatarCharacteristicsMessage& answer)
{
    listener.ReplyCharacteristics(answer);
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
    : PendingAnswerHandler(owner, 107, service_, "Avatar: AvatarIdListMessage expected, got ", "",
                           "Receive Avatar List")
{
}

void GetAvatarListMessageHandler::Report(RequestHandler& listener, unsigned int,
                                         const MESSAGE::AvatarIdListMessage& answer)
{
    listener.ReplyAvatarList(answer);
}

ActivityStatisticsMessageHandler::ActivityStatisticsMessageHandler(NET::NetworkInterface* owner,
                                                                   ClientAvatarService* service_)
    : PendingAnswerHandler(owner, 121, service_, "Avatar: ActivityStatisticsMessageHandler expected, got ")
{
}

void ActivityStatisticsMessageHandler::Report(RequestHandler& listener, unsigned int,
                                              const MESSAGE::ActivityStatisticsMessage& answer)
{
    listener.ReplyActivityStatistics(answer);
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
        if (MayLogFailure())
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
    : PendingAnswerHandler(owner, 233, service_, "Avatar: BlockedListMessageHandler expected, got ")
{
}

std::string BlockedListMessageHandler::GetDescription() const
{
    return "[AVA] Blocked List";
}

void BlockedListMessageHandler::Report(RequestHandler& listener, unsigned int correlator,
                                       const MESSAGE::AvatarListReply& answer)
{
    listener.ReplyBlocked(correlator, answer.avatarIds);
}

FriendListMessageHandler::FriendListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : PendingAnswerHandler(owner, 235, service_, "Avatar: FriendListMessageHandler expected, got ", "",
                           "FriendListMessageHandler::HandleMessage")
{
}

void FriendListMessageHandler::Report(RequestHandler& listener, unsigned int correlator,
                                      const MESSAGE::AvatarListReply& answer)
{
    listener.ReplyFriend(correlator, answer.avatarIds);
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
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "AvatarUpdatedMessageHandler", "Avatar: AvatarUpdated expected, got %s",
                          error.what());
        return;
    }
    listener->ReplyAvatarUpdated(updated);
}

BlockReplyMessageHandler::BlockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : PendingAnswerHandler(owner, 31, service_, "Exception[", "]")
{
}

std::string BlockReplyMessageHandler::GetDescription() const
{
    return "[AVA] Block Reply";
}

void BlockReplyMessageHandler::Report(RequestHandler& listener, unsigned int correlator,
                                      const MESSAGE::BlockReply& answer)
{
    listener.BlockReply(correlator, answer);
}

UnblockReplyMessageHandler::UnblockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service_)
    : PendingAnswerHandler(owner, 40, service_, "Exception[", "]")
{
}

std::string UnblockReplyMessageHandler::GetDescription() const
{
    return "[AVA] Unblock Reply";
}

void UnblockReplyMessageHandler::Report(RequestHandler& listener, unsigned int correlator,
                                        const MESSAGE::UnblockReply& answer)
{
    listener.UnblockReply(correlator, answer);
}

ActivitiesStatisticsMessageHandler::ActivitiesStatisticsMessageHandler(NET::NetworkInterface* owner,
                                                                       ClientAvatarService* service_)
    : PendingAnswerHandler(owner, 231, service_, "Avatar: ActivityStatisticsMessageHandler expected, got ")
{
}

std::string ActivitiesStatisticsMessageHandler::GetDescription() const
{
    return "[AVA] Activities Statistics";
}

void ActivitiesStatisticsMessageHandler::Report(RequestHandler& listener, unsigned int correlator,
                                                const MESSAGE::ActivitiesStatisticsMessage& answer)
{
    listener.ReplyActivitiesStatistics(correlator, answer);
}

} // namespace Avatar
