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
    std::deque<RefCountedMessage>& stream = entries[streamId];
    if (stream.size() >= streamLimit) {
        const std::uint64_t now = GetTime();
        const auto warned = limitWarnings.find(streamId);
        if (warned == limitWarnings.end() || now - warned->second >= kLimitWarningInterval) {
            limitWarnings[streamId] = now;
            SYS_LOG_WARN(GetLogger(), "PacketQueue",
                         "[PacketQueue]: streamId %u holds %u queued messages, dropping what it sends until they are "
                         "handled",
                         streamId, streamLimit);
        }
        if (stream.empty())
            entries.erase(streamId);
        return false;
    }
    stream.push_back(message);
    return true;
}

bool QuickSortedPacketQueue::TakeMessage(RefCountedMessage& out, unsigned int streamId, std::uint8_t type)
{
    PlainGuard guard(mutex);
    const auto found = entries.find(streamId);
    if (found == entries.end())
        return false;
    std::deque<RefCountedMessage>& stream = found->second;
    for (auto entry = stream.begin(); entry != stream.end(); ++entry) {
        const ApplicationLayer::Entry* const message = entry->GetEntry();
        if (message && message->first == type) {
            out = std::move(*entry);
            stream.erase(entry);
            if (stream.empty())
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
    out = std::move(first->second.front());
    first->second.pop_front();
    if (first->second.empty())
        entries.erase(first);
    return true;
}

int QuickSortedPacketQueue::Count(unsigned int streamId)
{
    PlainGuard guard(mutex);
    const auto found = entries.find(streamId);
    return found == entries.end() ? 0 : static_cast<int>(found->second.size());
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
