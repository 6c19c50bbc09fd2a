/*
 * Reads a buff record from its message and passes it to the client's listener.
 */
#include "library/dev/src/msg/notify/client/NotifBuffHandler.h"

namespace Notify {
namespace Client {

NotifBuffHandler::NotifBuffHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 66, client, "[NOT] Buff Notification")
{
}

void NotifBuffHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::Buff>(streamId, message, [](Client& c, Common::Buff& r) {
        RequestHandler* const l = c.GetListener();
        // Only the listener is checked, so buffs still arrive while the client is disabled.
        if (l)
            l->HandleBuff(r);
    });
}

} // namespace Client
} // namespace Notify
