/*
 * Decodes command 125 and lends the record to the listener, if one is set, enabled or not; the
 * record lives on Handle's stack, so a listener that wants to keep it must copy it.
 */
#include "library/dev/src/msg/notify/client/WorldRecordMessageHandler.h"

namespace Notify {
namespace Client {

WorldRecordMessageHandler::WorldRecordMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 125, client, "[NOT] World Record", "World Record not comes from server!!!")
{
}

void WorldRecordMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::WorldRecord>(streamId, message, [](Client& c, Common::WorldRecord& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandleWorldRecord(r);
    });
}

} // namespace Client
} // namespace Notify
