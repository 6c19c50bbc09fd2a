#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 168: The avatar behind a name: settles the look-up's time-out.
class GetAvatarIdMessageHandler : public NotifyMessageHandler
{
public:
    GetAvatarIdMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
