#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 59: A game master's banner.
class BannerEventMessageHandler : public NotifyMessageHandler
{
public:
    BannerEventMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
