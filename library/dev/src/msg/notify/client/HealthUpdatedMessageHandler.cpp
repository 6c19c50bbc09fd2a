/*
 * Reads a health record from its message and passes it to the client's listener.
 */
#include "library/dev/src/msg/notify/client/HealthUpdatedMessageHandler.h"

namespace Notify {
namespace Client {

HealthUpdatedMessageHandler::HealthUpdatedMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 116, client, "[NOT] Health Updated Notify")
{
}

void HealthUpdatedMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::HealthUpdate>(streamId, message, [](Client& c, Common::HealthUpdate& r) {
        RequestHandler* const l = c.GetListener();
        // Not tied to IsEnabled: health updates reach the listener even while the client is
        // disabled.
        if (l)
            l->HandleHealthUpdate(r);
    });
}

} // namespace Client
} // namespace Notify
