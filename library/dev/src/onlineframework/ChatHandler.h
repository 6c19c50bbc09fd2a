#pragma once

#include "msg/chat/Client.h"

namespace OnlineFramework {

// The hub's chat listener: the base's logging defaults for the GM events;
// messages and errors go nowhere until the script side arrives.
class ChatHandler : public Chat::Handler
{
public:
    void HandleMessage(const Chat::Message& message, bool isLocal) override;
    void HandleError(const Chat::Message& message) override;
};

} // namespace OnlineFramework
