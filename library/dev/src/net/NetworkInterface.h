#pragma once

#include <cstdint>

class ACE_INET_Addr;
class ACE_Reactor;

namespace NET {

class Message;
class RefCountedMessage;
class Timer;

// An endpoint of the network layer, as the interface manager sees it: it
// registers for its whole life, its inactivity time-out bounds the pump's
// wait, and it is ticked after every pass.
class NetworkInterface
{
public:
    // Serves the process-wide reactor.
    NetworkInterface();
    virtual ~NetworkInterface();
    NetworkInterface(const NetworkInterface&) = delete;
    NetworkInterface& operator=(const NetworkInterface&) = delete;

    // Milliseconds; 1800000 by default.
    std::uint64_t GetInactivityTimeout() const { return inactivityTimeout; }
    // The manager recomputes its period.
    void SetInactivityTimeout(std::uint64_t milliseconds);

    // Once a frame, after the reactor's pass; `now` from NET::GetTime.
    virtual void Tick(std::uint64_t now);

    ACE_Reactor* GetReactor() const { return reactor; }

    // Sends a packet on a stream; the interfaces with streams do it.
    virtual void PushMessageToStream(std::uint32_t streamId, Message& message);
    // The peer acknowledged sequence number q.
    virtual void RemoveMsgFromAcknowledgeQueue(std::uint32_t streamId, std::uint32_t sequenceNumber);
    // The sequence numbers of a received reliable packet join the stream's set.
    virtual void RecordReceivedSequenceNumbers(std::uint32_t streamId, const Message& message);
    // The address of an unconnected peer, sent by its server.
    virtual void StoreRemoteAddressForStreamId(std::uint32_t streamId, const ACE_INET_Addr& address);
    // An answer to a lag probe arrived on the stream.
    virtual void LagResponseReceived(std::uint32_t streamId);
    // A packet holding one empty message of type 205.
    virtual void BuildInactivityResponse(RefCountedMessage& out);
    // Runs a timer's callback; the threaded interfaces move it elsewhere.
    virtual void RunScheduledEvent(Timer* timer, std::uint32_t timerId);

private:
    std::uint64_t inactivityTimeout = 1800000;
    ACE_Reactor* reactor;
};

} // namespace NET
