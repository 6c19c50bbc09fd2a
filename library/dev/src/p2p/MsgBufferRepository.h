#pragma once

#include <cstdint>
#include <list>
#include <map>

#include "library/dev/src/net/Timer.h"
#include "library/dev/src/p2p/MessagesBuffer.h"

namespace P2P {

// The message buffers of one destination: each collects the broadcasts of
// its diffusion lists for recipients assigned to it by serverStreamId; a
// timer destroys the buffers older than maxAge. Buffers are owned here.
class MsgBufferRepository : public NET::Timer
{
public:
    static constexpr std::uint64_t kDefaultMaxAge = 15000;
    static constexpr std::uint64_t kCheckPeriod = 15000;

    // Schedules the age check on a timer handler of the process-wide reactor.
    MsgBufferRepository();
    // Cancels the timer and deletes the buffers still held.
    ~MsgBufferRepository() override;
    MsgBufferRepository(const MsgBufferRepository&) = delete;
    MsgBufferRepository& operator=(const MsgBufferRepository&) = delete;

    void HandleScheduledEvent(std::uint32_t timerId) override;

    MessagesBuffer* CreateMessageBuffer(const std::list<std::uint32_t>& diffusionListIds);
    MessagesBuffer* CreateMessageBuffer(std::uint32_t diffusionListId);
    void AssignDiffListToMsgBuffer(std::uint32_t diffusionListId, MessagesBuffer* buffer);
    // Each buffer at most once a call.
    void StoreMessage(const std::list<std::uint32_t>& diffusionListIds, const NET::Message& message);
    void StoreMessage(std::uint32_t diffusionListId, const NET::Message& message);
    // The list's first buffer; a recipient that has one keeps it.
    void AssignClientToDiffList(std::uint32_t serverStreamId, std::uint32_t diffusionListId);
    bool HasClient(std::uint32_t serverStreamId) const;
    // An empty list, with a WARN, when no buffer is assigned.
    const MessagesBuffer::Messages& GetBufferizedMessagesFor(std::uint32_t serverStreamId) const;
    // With the last recipient of the repository the buffer goes too.
    void RemoveClient(std::uint32_t serverStreamId);
    void DeleteMsgBuffer(std::uint32_t diffusionListId);
    void DestroyOldMsgBuffer();
    void DebugMsgBuffer() const;

    std::uint64_t GetMaxAge() const { return maxAge; }
    void SetMaxAge(std::uint64_t milliseconds) { maxAge = milliseconds; }

    std::size_t CountBuffers() const { return creationTimes.size(); }
    // The list's first buffer, or null.
    MessagesBuffer* GetBufferOfDiffList(std::uint32_t diffusionListId) const;
    MessagesBuffer* GetBufferOfClient(std::uint32_t serverStreamId) const;

private:
    // Every entry of the buffer goes, then the buffer.
    void DestroyBuffer(MessagesBuffer* buffer);
    void ForgetEntriesOf(MessagesBuffer* buffer);

    std::map<std::uint32_t, MessagesBuffer*> clientBuffers;
    std::multimap<std::uint32_t, MessagesBuffer*> listBuffers;
    std::multimap<std::uint64_t, MessagesBuffer*> creationTimes;
    std::uint64_t maxAge = kDefaultMaxAge;
    const MessagesBuffer::Messages emptyMessages;
    NET::TimerHandler timerHandler;
};

} // namespace P2P
