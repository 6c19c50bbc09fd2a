#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 36: An avatar left the black list.
class RemoveAvatarFromBlackListMessageHandler : public NotifyMessageHandler
{
public:
    RemoveAvatarFromBlackListMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
