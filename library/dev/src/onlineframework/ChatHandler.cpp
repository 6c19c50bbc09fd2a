#include "onlineframework/ChatHandler.h"

namespace OnlineFramework {

void ChatHandler::HandleMessage(const Chat::Message&, bool)
{
}

void ChatHandler::HandleError(const Chat::Message&)
{
}

} // namespace OnlineFramework
