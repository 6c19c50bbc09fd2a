#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include <ace/Thread_Mutex.h>

#include "net/Message.h"

namespace NET {

// Received messages waiting for the loop thread, by stream. Every operation
// takes the queue's own mutex for its whole duration.
class PacketQueue
{
public:
    PacketQueue() = default;
    virtual ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // After the stream's other entries. The flag is the handler's queueFlag,
    // unused by the sorted queue. False when the stream is at its limit.
    virtual bool Push(unsigned int streamId, const RefCountedMessage& message, std::uint8_t queueFlag) = 0;
    // Removes the stream's first entry whose current message has that type.
    virtual bool TakeMessage(RefCountedMessage& out, unsigned int streamId, std::uint8_t type) = 0;
    // Removes the first entry: lowest stream id, oldest of that stream.
    virtual bool PopFront(RefCountedMessage& out, unsigned int& streamId) = 0;
    virtual int Count(unsigned int streamId) = 0;
    virtual void EraseStream(unsigned int streamId) = 0;
    virtual void Clear() = 0;
    // Exchanges the entries with a queue of the same kind.
    virtual void Swap(PacketQueue& other) = 0;
    virtual std::unique_ptr<PacketQueue> CreateEmpty() const = 0;

    // A peer flooding one stream must not grow the queue without end.
    static const std::uint32_t kDefaultStreamLimit = 16384;
    void SetStreamLimit(std::uint32_t entries);
    std::uint32_t GetStreamLimit() const;

protected:
    mutable ACE_Thread_Mutex mutex;
    std::uint32_t streamLimit = kDefaultStreamLimit;
};

// Ordered by stream id, equal ids in arrival order.
class QuickSortedPacketQueue : public PacketQueue
{
public:
    ~QuickSortedPacketQueue() override;

    bool Push(unsigned int streamId, const RefCountedMessage& message, std::uint8_t queueFlag) override;
    bool TakeMessage(RefCountedMessage& out, unsigned int streamId, std::uint8_t type) override;
    bool PopFront(RefCountedMessage& out, unsigned int& streamId) override;
    int Count(unsigned int streamId) override;
    void EraseStream(unsigned int streamId) override;
    void Clear() override;
    // Another kind of queue is refused with an ERROR.
    void Swap(PacketQueue& other) override;
    std::unique_ptr<PacketQueue> CreateEmpty() const override;

private:
    // A stream's FIFO: its length is known without walking it, and a push
    // or a pop costs no node of its own. Empty streams are erased.
    std::map<unsigned int, std::deque<RefCountedMessage>> entries;
    // When each stream last warned of its limit, network-clock ms.
    std::map<unsigned int, std::uint64_t> limitWarnings;
};

} // namespace NET
