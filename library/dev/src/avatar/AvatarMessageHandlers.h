#pragma once

#include <cstdint>
#include <string>

#include "net/MessageHandler.h"

namespace Avatar {

class AvatarService;
class ClientAvatarService;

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

// 70: characteristics requested.
class AvatarCharacteristicsMessageHandler : public ServiceMessageHandler
{
public:
    AvatarCharacteristicsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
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
class GetAvatarListMessageHandler : public ServiceMessageHandler
{
public:
    GetAvatarListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 121: one activity's statistics.
class ActivityStatisticsMessageHandler : public ServiceMessageHandler
{
public:
    ActivityStatisticsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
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
class BlockedListMessageHandler : public ServiceMessageHandler
{
public:
    BlockedListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    std::string GetDescription() const override;
};

// 235: the friend list.
class FriendListMessageHandler : public ServiceMessageHandler
{
public:
    FriendListMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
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
class BlockReplyMessageHandler : public ServiceMessageHandler
{
public:
    BlockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    std::string GetDescription() const override;
};

// 40: an avatar unblocked.
class UnblockReplyMessageHandler : public ServiceMessageHandler
{
public:
    UnblockReplyMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    std::string GetDescription() const override;
};

// 231: an avatar's statistics of every activity.
class ActivitiesStatisticsMessageHandler : public ServiceMessageHandler
{
public:
    ActivitiesStatisticsMessageHandler(NET::NetworkInterface* owner, ClientAvatarService* service);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    std::string GetDescription() const override;
};

} // namespace Avatar
