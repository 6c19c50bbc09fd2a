/*
 * Turns a banner list message into a HandleBannerList call on the client's listener, giving it the
 * correlator that ties the list to its request.
 */
#include "library/dev/src/msg/notify/client/BannerListMessageHandler.h"

#include <vector>

namespace Notify {
namespace Client {

BannerListMessageHandler::BannerListMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 189, client, "[NOT] GM Banner List", "BannerList not comes from server!!!")
{
}

void BannerListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // Read from the session layer because the banner vector holds no correlator; 0 if the message
    // has none.
    const unsigned int correlator = CorrelatorOf(message);
    Handle<std::vector<Common::BannerEvent>>(streamId, message, [&](Client& c, std::vector<Common::BannerEvent>& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandleBannerList(correlator, r);
    });
}

} // namespace Client
} // namespace Notify
