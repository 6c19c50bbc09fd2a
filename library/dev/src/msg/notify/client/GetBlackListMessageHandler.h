#pragma once

#include "library/dev/src/msg/notify/client/NotifyMessageHandler.h"

namespace Notify {
namespace Client {

// 32: One page of the black list.
class GetBlackListMessageHandler : public NotifyMessageHandler
{
public:
    GetBlackListMessageHandler(NET::NetworkInterface* owner, Client* client);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

} // namespace Client
} // namespace Notify
