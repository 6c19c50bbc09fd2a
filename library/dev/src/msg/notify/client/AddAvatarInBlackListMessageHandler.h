#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 34: An avatar joined the black list.
class AddAvatarInBlackListMessageHandler : public NotifyMessageHandler
{
public:
    AddAvatarInBlackListMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
