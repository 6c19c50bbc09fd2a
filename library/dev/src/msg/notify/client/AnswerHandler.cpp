#include "library/dev/src/msg/notify/client/AnswerHandler.h"

namespace Notify {
namespace Client {

AnswerHandler::AnswerHandler(NET::NetworkInterface* owner, Client* client)
    : NotifyMessageHandler(owner, 214, client, "[NOT] Answer")
{
}

void AnswerHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Handle<Common::Answer>(streamId, message, [](Client& c, Common::Answer& r) {
        RequestHandler* const l = c.GetListener();
        c.CancelRequest(r.questionId);
        if (c.IsEnabled() && l)
            l->HandleAnswer(r);
    });
}

} // namespace Client
} // namespace Notify
