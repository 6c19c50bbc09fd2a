/*
 * Keeps messages in first-in, first-out order per stream, each stream bounded by a number of
 * entries and a byte cost. Push charges a message's cost to its stream, and TakeMessage and
 * PopFront give the same cost back. A stream exists only while it holds a message: the call that
 * takes the last one erases it. Queue contents and limits are read and changed under `mutex`.
 */
#include "library/dev/src/net/PacketQueue.h"

#include <ace/Guard_T.h>

#include "library/dev/src/net/NetLog.h"

namespace NET {

namespace {

using PlainGuard = ACE_Guard<ACE_Thread_Mutex>;

} // namespace

PacketQueue::~PacketQueue() = default;

// Applies to later pushes; messages already queued beyond a lowered limit stay.
void PacketQueue::SetStreamLimit(std::uint32_t entries)
{
    PlainGuard guard(mutex);
    streamLimit = entries;
}

std::uint32_t PacketQueue::GetStreamLimit() const
{
    PlainGuard guard(mutex);
    return streamLimit;
}

void PacketQueue::SetStreamByteLimit(std::uint64_t bytes)
{
    PlainGuard guard(mutex);
    streamByteLimit = bytes;
}

std::uint64_t PacketQueue::GetStreamByteLimit() const
{
    PlainGuard guard(mutex);
    return streamByteLimit;
}

// A message without an entry still costs the overhead, so even empty messages use up the byte
// limit.
std::uint64_t PacketQueue::CostOf(const RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    return kEntryOverhead + (entry ? entry->second.GetSize() : 0);
}

QuickSortedPacketQueue::~QuickSortedPacketQueue() = default;

// Returns false, with the queue unchanged, when a limit is reached. The last argument is ignored.
bool QuickSortedPacketQueue::Push(unsigned int streamId, const RefCountedMessage& message, std::uint8_t)
{
    const std::uint64_t cost = CostOf(message);
    PlainGuard guard(mutex);
    const auto found = entries.find(streamId);
    if (found != entries.end()) {
        Stream& stream = found->second;
        // The byte limit is inclusive: with 900 bytes held and a limit of 1000, a cost of 100 is
        // accepted and 101 refused.
        if (stream.messages.size() >= streamLimit || stream.bytes + cost > streamByteLimit)
            return false;
        stream.messages.push_back(message);
        stream.bytes += cost;
        return true;
    }
    // Checked before operator[] creates the stream, which would otherwise stay empty. The byte
    // limit is not applied here, so a first message larger than it is still accepted.
    if (streamLimit == 0)
        return false;
    Stream& stream = entries[streamId];
    stream.messages.push_back(message);
    stream.bytes = cost;
    return true;
}

// Takes the oldest message of that type, passing over others and those without an entry; the rest
// keep their order.
bool QuickSortedPacketQueue::TakeMessage(RefCountedMessage& out, unsigned int streamId, std::uint8_t type)
{
    PlainGuard guard(mutex);
    const auto found = entries.find(streamId);
    if (found == entries.end())
        return false;
    Stream& stream = found->second;
    for (auto entry = stream.messages.begin(); entry != stream.messages.end(); ++entry) {
        const ApplicationLayer::Entry* const message = entry->GetEntry();
        if (message && message->first == type) {
            // The cost is computed before the move, as it depends on the entry the message still
            // holds.
            stream.bytes -= CostOf(*entry);
            out = std::move(*entry);
            stream.messages.erase(entry);
            if (stream.messages.empty())
                entries.erase(found);
            return true;
        }
    }
    return false;
}

bool QuickSortedPacketQueue::PopFront(RefCountedMessage& out, unsigned int& streamId)
{
    PlainGuard guard(mutex);
    if (entries.empty())
        return false;
    const auto first = entries.begin();
    streamId = first->first;
    Stream& stream = first->second;
    // front() needs no check, since a stream in the map holds at least one message.
    stream.bytes -= CostOf(stream.messages.front());
    out = std::move(stream.messages.front());
    stream.messages.pop_front();
    if (stream.messages.empty())
        entries.erase(first);
    return true;
}

int QuickSortedPacketQueue::Count(unsigned int streamId)
{
    PlainGuard guard(mutex);
    const auto found = entries.find(streamId);
    return found == entries.end() ? 0 : static_cast<int>(found->second.messages.size());
}

// Includes the overhead of each message, so it exceeds the sum of their sizes.
std::uint64_t QuickSortedPacketQueue::CountBytes(unsigned int streamId)
{
    PlainGuard guard(mutex);
    const auto found = entries.find(streamId);
    return found == entries.end() ? 0 : found->second.bytes;
}

void QuickSortedPacketQueue::EraseStream(unsigned int streamId)
{
    PlainGuard guard(mutex);
    entries.erase(streamId);
}

// The limits stay as set.
void QuickSortedPacketQueue::Clear()
{
    PlainGuard guard(mutex);
    entries.clear();
}

void QuickSortedPacketQueue::Swap(PacketQueue& other)
{
    auto* const same = dynamic_cast<QuickSortedPacketQueue*>(&other);
    if (!same) {
        SYS_LOG_ERROR(GetLogger(), "PacketQueue", "[PacketQueue]: cannot swap with a queue of another kind");
        return;
    }
    // Locking the same non-recursive mutex twice below would deadlock.
    if (same == this)
        return;
    // Both locks, in address order: the other queue may be pushed meanwhile.
    QuickSortedPacketQueue* const first = this < same ? this : same;
    QuickSortedPacketQueue* const second = this < same ? same : this;
    PlainGuard firstGuard(first->mutex);
    PlainGuard secondGuard(second->mutex);
    // Only the streams change places; each queue keeps its own limits, so it may now hold more
    // than it would accept by Push.
    entries.swap(same->entries);
}

// The getters lock `mutex` themselves, so it must not be held here. The limits are read under two
// separate locks, so a change in between can show in one only.
std::unique_ptr<PacketQueue> QuickSortedPacketQueue::CreateEmpty() const
{
    auto queue = std::make_unique<QuickSortedPacketQueue>();
    queue->SetStreamLimit(GetStreamLimit());
    queue->SetStreamByteLimit(GetStreamByteLimit());
    return queue;
}

} // namespace NET
