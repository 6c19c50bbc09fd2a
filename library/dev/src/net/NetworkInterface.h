#pragma once

#include <cstdint>
#include <set>

#include <ace/Recursive_Thread_Mutex.h>

class ACE_INET_Addr;
class ACE_Reactor;

namespace NET {

class ClientIdentificationData;
class CloseHandler;
class EventHandler;
class Message;
class MessageHandler;
class RefCountedMessage;
class SessionLayer;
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

    // What the socket handlers ask of their interface.
    // The stream of a received packet's session header and sender; 0 refuses it.
    virtual std::uint32_t FindOrCreateStreamId(const SessionLayer& session, const ACE_INET_Addr& sender,
                                               EventHandler* handler);
    // A received packet for the stream; false leaves the packets after it
    // in the handler's buffer.
    virtual bool ReadPacket(std::uint32_t streamId, Message& message);
    virtual void NumberOutgoingPacket(EventHandler* handler, std::uint32_t streamId, Message& message);
    virtual void MarkReliableIfNeeded(std::uint32_t streamId, Message& message);
    virtual void ApplyPreSendHook(std::uint32_t streamId, Message& message);
    virtual void SetReceiveDateOfLastPacketNoLock(std::uint32_t streamId);
    virtual bool GetClientIdentificationData(std::uint32_t streamId, ClientIdentificationData& out);
    // The one stream of the handler with that remote address.
    virtual bool FindStreamOfHandlerByAddress(EventHandler* handler, const ACE_INET_Addr& address,
                                              std::uint32_t& streamId);
    virtual CloseHandler* GetCloseHandler();
    virtual void CloseConnection(std::uint32_t streamId, bool notify);
    // Everything kept for one stream.
    virtual void ForgetStream(std::uint32_t streamId);
    // A closing handler and its streams.
    virtual void ForgetEventHandler(EventHandler* handler);
    virtual void CountReceivedBytes(std::uint32_t bytes);
    virtual void CountSentBytes(std::uint32_t bytes);
    // The handler registered for the type, or null.
    virtual MessageHandler* GetMessageHandler(std::uint8_t type);
    std::uint32_t GetLargeMessageThreshold() const { return largeMessageThreshold; }
    void SetLargeMessageThreshold(std::uint32_t bytes) { largeMessageThreshold = bytes; }

    // The interface lock; recursive, as handlers run under it add and remove
    // handlers.
    ACE_Recursive_Thread_Mutex& GetLock() const { return lock; }
    void AddLiveHandler(EventHandler* handler);
    void RemoveLiveHandler(EventHandler* handler);
    bool IsLiveHandler(EventHandler* handler) const;

private:
    std::uint64_t inactivityTimeout = 1800000;
    ACE_Reactor* reactor;
    std::uint32_t largeMessageThreshold = 81920;
    mutable ACE_Recursive_Thread_Mutex lock;
    std::set<EventHandler*> liveHandlers;
};

} // namespace NET
