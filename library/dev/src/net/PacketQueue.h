#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include <ace/Thread_Mutex.h>

#include "library/dev/src/net/Message.h"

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
    // unused by the sorted queue. False when the stream is at one of its
    // limits (entries or bytes); a stream's first entry is always taken.
    virtual bool Push(unsigned int streamId, const RefCountedMessage& message, std::uint8_t queueFlag) = 0;
    // Removes the stream's first entry whose current message has that type.
    virtual bool TakeMessage(RefCountedMessage& out, unsigned int streamId, std::uint8_t type) = 0;
    // Removes the first entry: lowest stream id, oldest of that stream.
    virtual bool PopFront(RefCountedMessage& out, unsigned int& streamId) = 0;
    virtual int Count(unsigned int streamId) = 0;
    // The bytes the stream's entries hold, as counted against its byte limit.
    virtual std::uint64_t CountBytes(unsigned int streamId) = 0;
    virtual void EraseStream(unsigned int streamId) = 0;
    virtual void Clear() = 0;
    // Exchanges the entries with a queue of the same kind.
    virtual void Swap(PacketQueue& other) = 0;
    virtual std::unique_ptr<PacketQueue> CreateEmpty() const = 0;

    // A peer flooding one stream must not grow the queue without end: it is
    // held to a count of entries and to a count of bytes, whichever comes
    // first (16384 bodies of 60 KB would be a gigabyte).
    static const std::uint32_t kDefaultStreamLimit = 16384;
    static const std::uint64_t kDefaultStreamByteLimit = 8u << 20;
    // What an entry costs beyond its body: its handle and its queue slot.
    static const std::uint32_t kEntryOverhead = 64;
    void SetStreamLimit(std::uint32_t entries);
    std::uint32_t GetStreamLimit() const;
    void SetStreamByteLimit(std::uint64_t bytes);
    std::uint64_t GetStreamByteLimit() const;
    // The bytes an entry counts for: its body and the overhead.
    static std::uint64_t CostOf(const RefCountedMessage& message);

protected:
    mutable ACE_Thread_Mutex mutex;
    std::uint32_t streamLimit = kDefaultStreamLimit;
    std::uint64_t streamByteLimit = kDefaultStreamByteLimit;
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
    std::uint64_t CountBytes(unsigned int streamId) override;
    void EraseStream(unsigned int streamId) override;
    void Clear() override;
    // Another kind of queue is refused with an ERROR.
    void Swap(PacketQueue& other) override;
    std::unique_ptr<PacketQueue> CreateEmpty() const override;

private:
    // A stream's FIFO: its length is known without walking it, and a push
    // or a pop costs no node of its own. Empty streams are erased, so their
    // storage goes back once a flood has been handled.
    struct Stream
    {
        std::deque<RefCountedMessage> messages;
        std::uint64_t bytes = 0;
    };
    std::map<unsigned int, Stream> entries;
};

} // namespace NET
