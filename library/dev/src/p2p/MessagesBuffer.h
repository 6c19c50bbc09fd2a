#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "library/dev/src/net/Message.h"

namespace P2P {

// Broadcast messages kept for recipients that become known later, oldest
// first; stored messages share the caller's packet.
class MessagesBuffer
{
public:
    using Messages = std::list<NET::RefCountedMessage>;

    // Broadcasts arrive several a frame for up to 30 s: past this many the
    // oldest goes.
    static constexpr std::size_t kMaxMessages = 4096;

    MessagesBuffer() = default;
    virtual ~MessagesBuffer() = default;
    MessagesBuffer(const MessagesBuffer&) = delete;
    MessagesBuffer& operator=(const MessagesBuffer&) = delete;

    void StoreMessage(const NET::Message& message);
    const Messages& GetMessages() const { return messages; }
    std::size_t CountMessages() const { return messages.size(); }

private:
    void DropOldest();

    Messages messages;
    // Network-clock time of the last overflow warning; one a second at most.
    std::uint64_t lastOverflowWarning = 0;
    bool warnedOverflow = false;
};

} // namespace P2P
