/*
 * Decodes command 109 and passes its avatar id and text to the listener if the client is enabled
 * and has one; the enabled check follows decoding, so a malformed body is logged even while
 * disabled.
 */
#include "library/dev/src/msg/notify/client/TeleportEventMessageHandler.h"

namespace Notify {
namespace Client {

TeleportEventMessageHandler::TeleportEventMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 109, client, "[NOT] Teleport", "TeleportEvent not comes from server!!!")
{
}

void TeleportEventMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::TeleportEvent>(streamId, message, [](Client& c, Common::TeleportEvent& r) {
        RequestHandler* const l = c.GetListener();
        if (c.IsEnabled() && l)
            l->HandleTeleport(r.avatarId, r.text);
    });
}

} // namespace Client
} // namespace Notify
