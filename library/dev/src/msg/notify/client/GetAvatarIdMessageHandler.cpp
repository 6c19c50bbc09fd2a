/*
 * Passes the answer of an avatar look-up to the listener, after cancelling the timer that
 * Client::GetAvatarId started.
 */
#include "library/dev/src/msg/notify/client/GetAvatarIdMessageHandler.h"

namespace Notify {
namespace Client {

GetAvatarIdMessageHandler::GetAvatarIdMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 168, client, "[NOT] GetAvatarId")
{
}

void GetAvatarIdMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // The record holds only the avatar's id and name, so the request's number must come from the
    // session layer.
    const unsigned int correlator = CorrelatorOf(message);
    Handle<Common::AvatarIdentity>(streamId, message, [&](Client& c, Common::AvatarIdentity& r) {
        RequestHandler* const l = c.GetListener();
        c.CancelRequest(correlator);
        if (l)
            l->HandleGetAvatarId(correlator, r);
    });
}

} // namespace Client
} // namespace Notify
