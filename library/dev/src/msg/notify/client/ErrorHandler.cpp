/*
 * Passes a request's error to the listener after cancelling its time-out.
 */
#include "library/dev/src/msg/notify/client/ErrorHandler.h"

namespace Notify {
namespace Client {

ErrorHandler::ErrorHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 215, client, "[NOT] Reply")
{
}

void ErrorHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::Error>(streamId, message, [](Client& c, Common::Error& r) {
        RequestHandler* const l = c.GetListener();
        // Done first, so the request is no longer pending when HandleError runs, and done even
        // without a listener.
        c.CancelRequest(r.correlator);
        if (l)
            l->HandleError(r);
    });
}

} // namespace Client
} // namespace Notify
