/*
 * Reads a single notification and passes it to the listener if the client is enabled.
 */
#include "library/dev/src/msg/notify/client/NotificationHandler.h"

namespace Notify {
namespace Client {

NotificationHandler::NotificationHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 213, client, "[NOT] Notification")
{
}

void NotificationHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::Notification>(streamId, message, [](Client& c, Common::Notification& r) {
        RequestHandler* const l = c.GetListener();
        // A notification that comes while disabled is dropped, not stored, so Enable does not
        // bring it back.
        if (c.IsEnabled() && l)
            l->HandleNotification(r);
    });
}

} // namespace Client
} // namespace Notify
