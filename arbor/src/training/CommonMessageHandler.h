#pragma once

#include <cstdint>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"

namespace training {
namespace common {

// Base of the training service's handlers: queued, handled on the loop
// thread. A failure escaping HandleData is logged
// "Exception [<code>, <text>]" and the message dropped.
class CommonMessageHandler : public NET::MessageHandler
{
public:
    CommonMessageHandler(NET::NetworkInterface* owner, std::uint8_t code, const void* tag);

    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
    virtual void HandleData(unsigned int streamId, NET::Data& body, NET::Message& message) = 0;

    // The client that installed the handler, so that it removes only its own.
    const void* GetTag() const { return tag; }

private:
    const void* tag;
};

} // namespace common
} // namespace training
