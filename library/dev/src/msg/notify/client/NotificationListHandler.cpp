/*
 * Reads a list of notifications and passes it to the listener if the client is enabled.
 */
#include "library/dev/src/msg/notify/client/NotificationListHandler.h"

namespace Notify {
namespace Client {

NotificationListHandler::NotificationListHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 216, client, "[NOT] NotificationList")
{
}

void NotificationListHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::NotificationList>(streamId, message, [](Client& c, Common::NotificationList& r) {
        RequestHandler* const l = c.GetListener();
        // A list that comes while disabled is dropped whole; after Enable it has to be asked for
        // again.
        if (c.IsEnabled() && l)
            l->HandleNotificationList(r);
    });
}

} // namespace Client
} // namespace Notify
