/*
 * Decodes command 36 as one bare 32-bit avatar id and reports it to the listener, if any, even
 * while the client is disabled; without a text of its own, a foreign stream gets the service
 * stream rule's line.
 */
#include "library/dev/src/msg/notify/client/RemoveAvatarFromBlackListMessageHandler.h"

namespace Notify {
namespace Client {

RemoveAvatarFromBlackListMessageHandler::RemoveAvatarFromBlackListMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 36, client, "[NOT] RemoveAvatarFromBlackList")
{
}

void RemoveAvatarFromBlackListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<std::uint32_t>(streamId, message, [](Client& c, std::uint32_t& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandleRemoveAvatarFromBlackList(r);
    });
}

} // namespace Client
} // namespace Notify
