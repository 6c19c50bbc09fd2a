/*
 * Declares the handler for health messages, which Client::Initialize registers.
 */
#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 116: The avatar's health.
class HealthUpdatedMessageHandler : public NotifyMessageHandler
{
public:
    // The client must not be null: the base constructor calls GetHandle on it.
    HealthUpdatedMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
