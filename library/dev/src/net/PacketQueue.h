#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "net/Message.h"

namespace NET {

// Received messages waiting for the loop thread, by stream. Every operation
// takes the queue's own mutex.
class PacketQueue
{
public:
    virtual ~PacketQueue();

    // The tag is not used by the plain queues.
    virtual void Push(std::uint32_t streamId, const RefCountedMessage& message, std::uint8_t tag) = 0;
    // The first entry of the stream whose message has that type.
    virtual bool PopMessageOfType(RefCountedMessage& out, std::uint32_t streamId, std::uint8_t type) = 0;
    // The first entry, lowest stream id first.
    virtual bool Pop(RefCountedMessage& out, std::uint32_t& streamId) = 0;
    virtual std::uint32_t CountMessages(std::uint32_t streamId) = 0;
    virtual void RemoveStream(std::uint32_t streamId) = 0;
    virtual void Clear() = 0;
    // Exchanges the contents with a queue of the same kind.
    virtual void Swap(PacketQueue& other) = 0;
    // A new empty queue of the same kind.
    virtual std::unique_ptr<PacketQueue> CreateEmpty() const = 0;
};

// Ordered by stream id, equal ids in arrival order.
class QuickSortedPacketQueue : public PacketQueue
{
public:
    void Push(std::uint32_t streamId, const RefCountedMessage& message, std::uint8_t tag) override;
    bool PopMessageOfType(RefCountedMessage& out, std::uint32_t streamId, std::uint8_t type) override;
    bool Pop(RefCountedMessage& out, std::uint32_t& streamId) override;
    std::uint32_t CountMessages(std::uint32_t streamId) override;
    void RemoveStream(std::uint32_t streamId) override;
    void Clear() override;
    void Swap(PacketQueue& other) override;
    std::unique_ptr<PacketQueue> CreateEmpty() const override;

private:
    std::mutex mutex;
    std::multimap<std::uint32_t, RefCountedMessage> entries;
};

} // namespace NET
