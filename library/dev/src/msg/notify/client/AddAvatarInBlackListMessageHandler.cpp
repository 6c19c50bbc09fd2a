#include "library/dev/src/msg/notify/client/AddAvatarInBlackListMessageHandler.h"

namespace Notify {
namespace Client {

AddAvatarInBlackListMessageHandler::AddAvatarInBlackListMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 34, client, "[NOT] AddAvatarInBlackList")
{
}

void AddAvatarInBlackListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<std::uint32_t>(streamId, message, [](Client& c, std::uint32_t& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandleAddAvatarInBlackList(r);
    });
}

} // namespace Client
} // namespace Notify
