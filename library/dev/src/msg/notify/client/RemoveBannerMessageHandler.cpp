/*
 * Decodes command 171 as one bare 32-bit banner id and gives it to the listener, which takes a
 * non-const reference and so can change no more than the local record that Handle drops
 * afterwards.
 */
#include "library/dev/src/msg/notify/client/RemoveBannerMessageHandler.h"

namespace Notify {
namespace Client {

RemoveBannerMessageHandler::RemoveBannerMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 171, client, "[NOT] Remove GM Banner", "RemoveBannerEvent not comes from server!!!")
{
}

void RemoveBannerMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<std::uint32_t>(streamId, message, [](Client& c, std::uint32_t& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandleRemoveBanner(r);
    });
}

} // namespace Client
} // namespace Notify
