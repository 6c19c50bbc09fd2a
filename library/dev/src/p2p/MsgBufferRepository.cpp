/*
 * Three indexes point at the same heap buffers: by diffusion list, by recipient and by creation
 * time. CreateMessageBuffer enters a buffer under its lists and its time, StoreMessage fans a
 * broadcast out through the list index, and AssignClientToDiffList binds a recipient so that
 * GetBufferizedMessagesFor can later find what was kept for it. Deletion follows the time index,
 * where a created buffer stands once; the other two must drop a buffer before it is deleted. The
 * inherited timer drives the expiry.
 */
#include "library/dev/src/p2p/MsgBufferRepository.h"

#include <set>
#include <sstream>
#include <string>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/p2p/P2pLog.h"

namespace P2P {

MsgBufferRepository::MsgBufferRepository()
{
    SetPeriod(kCheckPeriod);
    timerHandler.ScheduleTimer(this, kCheckPeriod);
}

MsgBufferRepository::~MsgBufferRepository()
{
    // Cancelled first, so that no expiry is left pointing at a repository that is going away.
    timerHandler.CancelTimer(GetTimerId());
    clientBuffers.clear();
    listBuffers.clear();
    // Deleting through the time index frees a buffer once; the list index may name the same buffer
    // under several lists and would free it repeatedly.
    for (const auto& entry : creationTimes)
        delete entry.second;
    creationTimes.clear();
}

void MsgBufferRepository::HandleScheduledEvent(std::uint32_t)
{
    DestroyOldMsgBuffer();
}

// The buffer goes under each id given. With an empty list no broadcast can reach it and it just
// waits for its expiry. The caller gets a pointer it must not delete, and which dangles once the
// buffer expires or is destroyed.
MessagesBuffer* MsgBufferRepository::CreateMessageBuffer(const std::list<std::uint32_t>& diffusionListIds)
{
    MessagesBuffer* const buffer = new MessagesBuffer;
    for (const std::uint32_t id : diffusionListIds)
        AssignDiffListToMsgBuffer(id, buffer);
    if (GetLogger()->isDebugEnabled()) {
        std::ostringstream ids;
        for (const std::uint32_t id : diffusionListIds)
            ids << id << ' ';
        SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", "Creating msgBuffer[%p] for diffusionListIds ( %s)",
                      static_cast<const void*>(buffer), ids.str().c_str());
    }
    // A multimap, because two buffers made in the same millisecond need an entry each; a plain map
    // would refuse the second and nothing would ever delete it.
    creationTimes.emplace(NET::GetTime(), buffer);
    return buffer;
}

MessagesBuffer* MsgBufferRepository::CreateMessageBuffer(std::uint32_t diffusionListId)
{
    return CreateMessageBuffer(std::list<std::uint32_t>(1, diffusionListId));
}

// Adds to what the list already has, so one list can feed several buffers and StoreMessage reaches
// them all.
void MsgBufferRepository::AssignDiffListToMsgBuffer(std::uint32_t diffusionListId, MessagesBuffer* buffer)
{
    listBuffers.emplace(diffusionListId, buffer);
    SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", "Added MsgBuffer[%p] for diffusionListId[%u]",
                  static_cast<const void*>(buffer), diffusionListId);
}

void MsgBufferRepository::StoreMessage(const std::list<std::uint32_t>& diffusionListIds,
                                       const NET::Message& message)
{
    // Lists sharing a buffer must not store twice: if lists 7 and 9 both lead to one buffer, a
    // message for {7, 9} is stored at 7 and skipped at 9, where the insert reports the pointer as
    // present.
    std::set<MessagesBuffer*> served;
    for (const std::uint32_t id : diffusionListIds) {
        const auto range = listBuffers.equal_range(id);
        for (auto entry = range.first; entry != range.second; ++entry) {
            SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository",
                          "MsgBufferRepository::StoreMessage for diffListId[%u] into msgBuffer[%p]", id,
                          static_cast<const void*>(entry->second));
            if (served.insert(entry->second).second)
                entry->second->StoreMessage(message);
        }
    }
}

void MsgBufferRepository::StoreMessage(std::uint32_t diffusionListId, const NET::Message& message)
{
    StoreMessage(std::list<std::uint32_t>(1, diffusionListId), message);
}

// Needs a buffer already created for the list; otherwise no binding is recorded and the recipient
// later gets the empty message list.
void MsgBufferRepository::AssignClientToDiffList(std::uint32_t serverStreamId, std::uint32_t diffusionListId)
{
    MessagesBuffer* const buffer = GetBufferOfDiffList(diffusionListId);
    if (!buffer) {
        SYS_LOG_WARN(GetLogger(), "MsgBufferRepository", "Diffusion list %u not affected to a msgBuffer",
                     diffusionListId);
        return;
    }
    clientBuffers.emplace(serverStreamId, buffer);
    SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", "Assigning serverStreamId(%u) to msgBuffer(%p)",
                  serverStreamId, static_cast<const void*>(buffer));
}

bool MsgBufferRepository::HasClient(std::uint32_t serverStreamId) const
{
    return clientBuffers.count(serverStreamId) != 0;
}

// The reference leads into the live buffer: it grows with later stores and dies with the buffer,
// so a caller that needs a stable list has to copy it.
const MessagesBuffer::Messages& MsgBufferRepository::GetBufferizedMessagesFor(std::uint32_t serverStreamId) const
{
    const MessagesBuffer* const buffer = GetBufferOfClient(serverStreamId);
    if (!buffer) {
        SYS_LOG_WARN(GetLogger(), "MsgBufferRepository", "serverStreamId %u not affected to a msgBuffer",
                     serverStreamId);
        return emptyMessages;
    }
    return buffer->GetMessages();
}

void MsgBufferRepository::RemoveClient(std::uint32_t serverStreamId)
{
    const auto found = clientBuffers.find(serverStreamId);
    if (found == clientBuffers.end()) {
        SYS_LOG_WARN(GetLogger(), "MsgBufferRepository", "serverStreamId %u not affected to a msgBuffer",
                     serverStreamId);
        return;
    }
    // Read before the erase, which invalidates the iterator.
    MessagesBuffer* const buffer = found->second;
    clientBuffers.erase(found);
    if (!clientBuffers.empty())
        return;
    SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", "Deleting MsgBuffer[%p] for client serverStreamId(%u)",
                  static_cast<const void*>(buffer), serverStreamId);
    DestroyBuffer(buffer);
}

void MsgBufferRepository::DeleteMsgBuffer(std::uint32_t diffusionListId)
{
    MessagesBuffer* const buffer = GetBufferOfDiffList(diffusionListId);
    if (!buffer) {
        SYS_LOG_WARN(GetLogger(), "MsgBufferRepository", "diffusionListId %u not affected to a msgBuffer",
                     diffusionListId);
        return;
    }
    DestroyBuffer(buffer);
}

void MsgBufferRepository::DestroyOldMsgBuffer()
{
    const std::uint64_t now = NET::GetTime();
    for (auto entry = creationTimes.begin(); entry != creationTimes.end();) {
        const std::uint64_t age = now - entry->first;
        // An age equal to maxAge still passes. With both values at 15000, a buffer made just after
        // one check is slightly too young at the next and goes at the one after, so it can live
        // for almost 30 s.
        if (age <= maxAge) {
            ++entry;
            continue;
        }
        SYS_LOG_WARN(GetLogger(), "MsgBufferRepository", "Destroying old MsgBuffer (age=%llu ms)",
                     static_cast<unsigned long long>(age));
        MessagesBuffer* const buffer = entry->second;
        // DestroyBuffer would also erase from creationTimes and invalidate this loop's iterator,
        // so the steps are done here one by one.
        ForgetEntriesOf(buffer);
        delete buffer;
        entry = creationTimes.erase(entry);
    }
}

void MsgBufferRepository::DebugMsgBuffer() const
{
    SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", "== MsgBufferRepository Buffer state == ");
    for (const auto& entry : listBuffers)
        SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", " DiffListId[%u] MessageBuffer[%p](%zu)", entry.first,
                      static_cast<const void*>(entry.second), entry.second->CountMessages());
    SYS_LOG_DEBUG(GetLogger(), "MsgBufferRepository", "======================================= ");
}

MessagesBuffer* MsgBufferRepository::GetBufferOfDiffList(std::uint32_t diffusionListId) const
{
    const auto found = listBuffers.find(diffusionListId);
    return found == listBuffers.end() ? nullptr : found->second;
}

MessagesBuffer* MsgBufferRepository::GetBufferOfClient(std::uint32_t serverStreamId) const
{
    const auto found = clientBuffers.find(serverStreamId);
    return found == clientBuffers.end() ? nullptr : found->second;
}

void MsgBufferRepository::DestroyBuffer(MessagesBuffer* buffer)
{
    ForgetEntriesOf(buffer);
    // This index is keyed by time, so finding a buffer takes a scan of the whole map.
    for (auto entry = creationTimes.begin(); entry != creationTimes.end();) {
        if (entry->second == buffer)
            entry = creationTimes.erase(entry);
        else
            ++entry;
    }
    delete buffer;
}

// Leaves creationTimes to the caller. Both callers delete the buffer right after, so an entry
// missed here would dangle.
void MsgBufferRepository::ForgetEntriesOf(MessagesBuffer* buffer)
{
    for (auto entry = listBuffers.begin(); entry != listBuffers.end();) {
        if (entry->second == buffer)
            entry = listBuffers.erase(entry);
        else
            ++entry;
    }
    for (auto entry = clientBuffers.begin(); entry != clientBuffers.end();) {
        if (entry->second == buffer)
            entry = clientBuffers.erase(entry);
        else
            ++entry;
    }
}

} // namespace P2P
