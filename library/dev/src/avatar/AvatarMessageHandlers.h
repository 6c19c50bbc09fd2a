#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/MessageHandler.h"

namespace MESSAGE {
class ActivityStatisticsMessage;
class AvatarCharacteristicsMessage;
class AvatarIdListMessage;
class AvatarListReply;
struct ActivitiesStatisticsMessage;
struct BlockReply;
struct UnblockReply;
} // namespace MESSAGE

namespace Avatar {

class AvatarService;
class ClientAvatarService;
class RequestHandler;

// Base of the avatar service's reply handlers: queued for the loop thread,
// with a plain pointer to the client that registered them (which removes
// them before it goes).
class ServiceMessageHandler : public NET::MessageHandler
{
public:
    ServiceMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, ClientAvatarService* service);
    bool IsHandlerOf(const AvatarService* candidate) const;
    ClientAvatarService* GetService() const { return service; }

protected:
    // Peers share the main interface: only the service's stream counts; a
    // WARN for any other.
    bool IsFromServiceStream(unsigned int streamId) const;

    ClientAvatarService* service;
};

// An answer for the listener alone: without a listener nothing is read; the
// answer counts when it decodes and its correlator names a pending request.
// A request record carries it in its body, any other answer in the session
// header (0 without flag 0x40).
template <class T>
class PendingAnswerHandler : public ServiceMessageHandler
{
public:
    // A failure is logged as errorBefore, the exception's text, errorAfter;
    // arrivalLine, when given, is logged at DEBUG for every message.
    PendingAnswerHandler(NET::NetworkInterface* owner, std::uint8_t type, ClientAvatarService* service,
                         const char* errorBefore, const char* errorAfter = "", const char* arrivalLine = nullptr);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    virtual void Report(RequestHandler& listener, unsigned int correlator, const T& answer) = 0;

private:
    const char* errorBefore;
    const char* errorAfter;
    const char* arrivalLine;
};

// 70: characteristics requested.
class AvatarCharacteristicsMessageHandler : public PendingAnswerHandler<MESSAGE::AvatarCharacteristicsMessage>
{
public:
    AvatarCharacteristicsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);

    // An answer that does not decode fails its request at once, with
    // kUndecodableAnswerCode: a login waiting for it would otherwise wait
    // for the request's time-out, each of its retries again.
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

protected:
    void Report(RequestHandler& listener, unsigned int correlator,
                const MESSAGE::AvatarCharacteristicsMessage& answer) override;
};

// 79: the generic reply, with its code.
class ReplyMessageHandler : public ServiceMessageHandler
{
public:
    ReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    std::string GetDescription() const override;
};

// 107: a set of avatar ids.
class GetAvatarListMessageHandler : public PendingAnswerHandler<MESSAGE::AvatarIdListMessage>
{
public:
    GetAvatarListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);

protected:
    void Report(RequestHandler& listener, unsigned int correlator, const MESSAGE::AvatarIdListMessage& answer) override;
};

// 121: one activity's statistics.
class ActivityStatisticsMessageHandler : public PendingAnswerHandler<MESSAGE::ActivityStatisticsMessage>
{
public:
    ActivityStatisticsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);

protected:
    void Report(RequestHandler& listener, unsigned int correlator,
                const MESSAGE::ActivityStatisticsMessage& answer) override;
};

// 254: an avatar's activity, reported whether pending or not.
class ActivityMessageHandler : public ServiceMessageHandler
{
public:
    ActivityMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 67: the created avatar.
class CreateAvatarMessageHandler : public ServiceMessageHandler
{
public:
    CreateAvatarMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 233: the blocked list.
class BlockedListMessageHandler : public PendingAnswerHandler<MESSAGE::AvatarListReply>
{
public:
    BlockedListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    std::string GetDescription() const override;

protected:
    void Report(RequestHandler& listener, unsigned int correlator, const MESSAGE::AvatarListReply& answer) override;
};

// 235: the friend list.
class FriendListMessageHandler : public PendingAnswerHandler<MESSAGE::AvatarListReply>
{
public:
    FriendListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);

protected:
    void Report(RequestHandler& listener, unsigned int correlator, const MESSAGE::AvatarListReply& answer) override;
};

// 80: a learn result, to the service's learn path.
class ExperienceMessageHandler : public ServiceMessageHandler
{
public:
    ExperienceMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 144: a learn failure.
class ExperienceFailedMessageHandler : public ServiceMessageHandler
{
public:
    ExperienceFailedMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 22: the look changed; no body is read.
class ChangeLookMessageHandler : public ServiceMessageHandler
{
public:
    ChangeLookMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 23: the characteristics set; no body is read.
class SetCharacteristicsMessageHandler : public ServiceMessageHandler
{
public:
    SetCharacteristicsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 129: a notification, matched with no request.
class AvatarUpdatedMessageHandler : public ServiceMessageHandler
{
public:
    AvatarUpdatedMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 31: an avatar blocked.
class BlockReplyMessageHandler : public PendingAnswerHandler<MESSAGE::BlockReply>
{
public:
    BlockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    std::string GetDescription() const override;

protected:
    void Report(RequestHandler& listener, unsigned int correlator, const MESSAGE::BlockReply& answer) override;
};

// 40: an avatar unblocked.
class UnblockReplyMessageHandler : public PendingAnswerHandler<MESSAGE::UnblockReply>
{
public:
    UnblockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    std::string GetDescription() const override;

protected:
    void Report(RequestHandler& listener, unsigned int correlator, const MESSAGE::UnblockReply& answer) override;
};

// 231: an avatar's statistics of every activity.
class ActivitiesStatisticsMessageHandler : public PendingAnswerHandler<MESSAGE::ActivitiesStatisticsMessage>
{
public:
    ActivitiesStatisticsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    std::string GetDescription() const override;

protected:
    void Report(RequestHandler& listener, unsigned int correlator,
                const MESSAGE::ActivitiesStatisticsMessage& answer) override;
};

} // namespace Avatar
