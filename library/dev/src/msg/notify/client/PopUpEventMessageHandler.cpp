/*
 * Decodes command 60 into a map of texts by language and hands it to the listener, if one is set;
 * the enabled state is not consulted, so a pop-up still arrives while the client is disabled.
 */
#include "library/dev/src/msg/notify/client/PopUpEventMessageHandler.h"

namespace Notify {
namespace Client {

PopUpEventMessageHandler::PopUpEventMessageHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 60, client, "[NOT] GM Pop-Up", "PopUpEvent not comes from server!!!")
{
}

void PopUpEventMessageHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::PopUp>(streamId, message, [](Client& c, Common::PopUp& r) {
        RequestHandler* const l = c.GetListener();
        if (l)
            l->HandlePopUpEvent(r);
    });
}

} // namespace Client
} // namespace Notify
