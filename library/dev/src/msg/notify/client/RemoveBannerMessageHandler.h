#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 171: A banner is withdrawn.
class RemoveBannerMessageHandler : public NotifyMessageHandler
{
public:
    RemoveBannerMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
