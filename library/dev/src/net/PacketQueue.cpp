#include "net/PacketQueue.h"

#include <ace/Guard_T.h>

#include "net/ClockSource.h"
#include "net/NetLog.h"

namespace NET {

namespace {

using PlainGuard = ACE_Guard<ACE_Thread_Mutex>;

const std::uint64_t kLimitWarningInterval = 1000;

} // namespace

PacketQueue::~PacketQueue() = default;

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

QuickSortedPacketQueue::~QuickSortedPacketQueue() = default;

bool QuickSortedPacketQueue::Push(unsigned int streamId, const RefCountedMessage& message, std::uint8_t)
{
    PlainGuard guard(mutex);
    const auto range = entries.equal_range(streamId);
    if (static_cast<std::uint64_t>(std::distance(range.first, range.second)) >= streamLimit) {
        const std::uint64_t now = GetTime();
        const auto warned = limitWarnings.find(streamId);
        if (warned == limitWarnings.end() || now - warned->second >= kLimitWarningInterval) {
            limitWarnings[streamId] = now;
            SYS_LOG_WARN(GetLogger(), "PacketQueue",
                         "[PacketQueue]: streamId %u holds %u queued messages, dropping what it sends until they are "
                         "handled",
                         streamId, streamLimit);
        }
        return false;
    }
    // Before the first entry of the next stream: after this stream's others.
    entries.emplace_hint(range.second, streamId, message);
    return true;
}

bool QuickSortedPacketQueue::TakeMessage(RefCountedMessage& out, unsigned int streamId, std::uint8_t type)
{
    PlainGuard guard(mutex);
    const auto range = entries.equal_range(streamId);
    for (auto entry = range.first; entry != range.second; ++entry) {
        const ApplicationLayer::Entry* const message = entry->second.GetEntry();
        if (message && message->first == type) {
            out = entry->second;
            entries.erase(entry);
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
    out = first->second;
    entries.erase(first);
    return true;
}

int QuickSortedPacketQueue::Count(unsigned int streamId)
{
    PlainGuard guard(mutex);
    return static_cast<int>(entries.count(streamId));
}

void QuickSortedPacketQueue::EraseStream(unsigned int streamId)
{
    PlainGuard guard(mutex);
    entries.erase(streamId);
    limitWarnings.erase(streamId);
}

void QuickSortedPacketQueue::Clear()
{
    PlainGuard guard(mutex);
    entries.clear();
    limitWarnings.clear();
}

void QuickSortedPacketQueue::Swap(PacketQueue& other)
{
    auto* const same = dynamic_cast<QuickSortedPacketQueue*>(&other);
    if (!same) {
        SYS_LOG_ERROR(GetLogger(), "PacketQueue", "[PacketQueue]: cannot swap with a queue of another kind");
        return;
    }
    if (same == this)
        return;
    // Both locks, in address order: the other queue may be pushed meanwhile.
    QuickSortedPacketQueue* const first = this < same ? this : same;
    QuickSortedPacketQueue* const second = this < same ? same : this;
    PlainGuard firstGuard(first->mutex);
    PlainGuard secondGuard(second->mutex);
    entries.swap(same->entries);
    limitWarnings.swap(same->limitWarnings);
}

std::unique_ptr<PacketQueue> QuickSortedPacketQueue::CreateEmpty() const
{
    auto queue = std::make_unique<QuickSortedPacketQueue>();
    queue->SetStreamLimit(GetStreamLimit());
    return queue;
}

} // namespace NET
