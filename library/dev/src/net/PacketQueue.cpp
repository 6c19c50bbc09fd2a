#include "net/PacketQueue.h"

#include <stdexcept>

namespace NET {

PacketQueue::~PacketQueue() = default;

void QuickSortedPacketQueue::Push(std::uint32_t streamId, const RefCountedMessage& message, std::uint8_t)
{
    std::lock_guard<std::mutex> lock(mutex);
    // Equal keys go after the ones held: arrival order.
    entries.emplace(streamId, message);
}

bool QuickSortedPacketQueue::PopMessageOfType(RefCountedMessage& out, std::uint32_t streamId, std::uint8_t type)
{
    std::lock_guard<std::mutex> lock(mutex);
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

bool QuickSortedPacketQueue::Pop(RefCountedMessage& out, std::uint32_t& streamId)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (entries.empty())
        return false;
    const auto first = entries.begin();
    streamId = first->first;
    out = first->second;
    entries.erase(first);
    return true;
}

std::uint32_t QuickSortedPacketQueue::CountMessages(std::uint32_t streamId)
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::uint32_t>(entries.count(streamId));
}

void QuickSortedPacketQueue::RemoveStream(std::uint32_t streamId)
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.erase(streamId);
}

void QuickSortedPacketQueue::Clear()
{
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
}

void QuickSortedPacketQueue::Swap(PacketQueue& other)
{
    auto* const same = dynamic_cast<QuickSortedPacketQueue*>(&other);
    if (!same)
        throw std::invalid_argument("QuickSortedPacketQueue::Swap: a queue of another kind");
    if (same == this)
        return;
    std::scoped_lock lock(mutex, same->mutex);
    entries.swap(same->entries);
}

std::unique_ptr<PacketQueue> QuickSortedPacketQueue::CreateEmpty() const
{
    return std::make_unique<QuickSortedPacketQueue>();
}

} // namespace NET
