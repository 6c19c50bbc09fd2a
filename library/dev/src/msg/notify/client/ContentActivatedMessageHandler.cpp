/*
 * Reads a content activation record from its message and passes it to the client's listener, for
 * switching on and off alike.
 */
#include "library/dev/src/msg/notify/client/ContentActivatedMessageHandler.h"

namespace Notify {
namespace Client {

ContentActivatedMessageHandler::ContentActivatedMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 117, client, "[NOT] Content Activated Notify")
{
}

void ContentActivatedMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::ContentActivatedEvent>(streamId, message, [](Client& c, Common::ContentActivatedEvent& r) {
        RequestHandler* const l = c.GetListener();
        // The client may have been built without a listener; the event is then dropped.
        if (l)
            l->HandleContentActivated(r);
    });
}

} // namespace Client
} // namespace Notify
