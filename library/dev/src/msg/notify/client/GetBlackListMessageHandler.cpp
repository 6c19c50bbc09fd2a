/*
 * Feeds each black list page to the client, which asks for the next one or reports the whole list.
 */
#include "library/dev/src/msg/notify/client/GetBlackListMessageHandler.h"

namespace Notify {
namespace Client {

GetBlackListMessageHandler::GetBlackListMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 32, client, "[NOT] GetBlackList")
{
}

void GetBlackListMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::BlackList>(streamId, message, [](Client& c, Common::BlackList& r) {
        // No listener check here: the client makes its own, and paging goes on without one.
        c.HandleBlackList(r);
    });
}

} // namespace Client
} // namespace Notify
