#include "library/dev/src/msg/notify/client/BannerEventMessageHandler.h"

namespace Notify {
namespace Client {

BannerEventMessageHandler::BannerEventMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 59, client, "[NOT] Add GM Banner", "BannerEvent not comes from server!!!")
{
}

void BannerEventMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::BannerEvent>(streamId, message, [](Client& c, Common::BannerEvent& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandleBannerEvent(r);
    });
}

} // namespace Client
} // namespace Notify
