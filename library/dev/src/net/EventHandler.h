#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <ace/Event_Handler.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Dgram.h>

#include "library/dev/src/net/Data.h"

class ACE_IPC_SAP;

namespace NET {

class AcceptHandler;
class ClientIdentificationData;
class ConnectionHandler;
class Message;
class NetworkInterface;
class Protocol;

// One socket of an interface: reads bytes into its input buffer, cuts them
// into packets for the interface and frames outgoing messages.
class EventHandler : public ACE_Event_Handler
{
public:
    static const std::uint32_t kInitialCapacity = 4096;

    // Enters the interface's live handlers; the protocol is the caller's.
    EventHandler(NetworkInterface* owner, std::uint32_t maxInputSize, Protocol* protocol);
    // Asks the interface to forget the handler and its streams.
    ~EventHandler() override;
    EventHandler(const EventHandler&) = delete;
    EventHandler& operator=(const EventHandler&) = delete;

    // Queues an encoded packet for a peer; the base hands on its bytes.
    virtual void SendData(std::uint32_t streamId, ClientIdentificationData& identity, Data& packet, bool flag);
    // Queues a copy of the bytes for a stream.
    virtual void SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flag) = 0;
    virtual void CloseSocket() = 0;
    virtual ACE_INET_Addr GetRemoteAddress(std::uint32_t streamId) = 0;
    virtual ACE_INET_Addr GetLocalAddress() = 0;
    virtual void CloseStream(std::uint32_t streamId, bool notify) = 0;
    // Kept by connected handlers only.
    virtual void AddConnectionHandler(ConnectionHandler* handler);
    // Tells it the state at once.
    virtual void AddConnectionHandlerAndNotify(ConnectionHandler* handler);
    virtual bool RemoveConnectionHandler(ConnectionHandler* handler);
    virtual void ClearConnectionHandlers();
    // Cuts the input buffer into packets from that sender.
    virtual void ParseInputData(const ACE_INET_Addr& sender);
    virtual void DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message) = 0;
    // Whether the message may be sent on this handler at all.
    virtual bool CanSend(const Message& message);
    // Whether sending refreshes the stream's receive date.
    virtual bool SendCountsAsActivity();
    virtual bool RegisterInReactor() = 0;
    // Writes what is buffered now instead of at the next write event, for a
    // sender that has just queued a batch; nothing for most handlers.
    virtual void FlushOutput() {}
    // Said by such a sender before the batch: until its FlushOutput the
    // handler need not ask the reactor for write events, the flush asks
    // when something is left. Nothing for handlers that do not flush.
    virtual void HoldWriteRequests() {}

    // Read by the interface when the handler closes, the destructor included.
    bool GetAutomaticReconnection() const { return automaticReconnection; }
    void SetAutomaticReconnection(bool on) { automaticReconnection = on; }

    // Room for the bytes waiting on the socket; false when the buffer may not grow.
    bool ResizeBufferIfNeeded(const ACE_IPC_SAP& socket);
    // Room for `waiting` more bytes.
    bool ResizeBufferFor(std::uint32_t waiting);

    // Sends a message of a stream: peer key as first entry, numbering,
    // reliability, hooks, then encoding.
    void SendMessage(std::uint32_t streamId, Message& message, std::uint32_t peerKey, bool refreshActivity);
    // Sends again, keeping the sequence number and flags.
    void ResendMessage(std::uint32_t streamId, Message& message);

    NetworkInterface* GetOwner() const { return owner; }
    Protocol* GetProtocol() const { return protocol; }
    std::uint32_t GetCapacity() const { return capacity; }
    std::uint32_t GetFree() const { return free; }
    std::uint32_t GetHeld() const { return capacity - free; }
    std::uint32_t GetMaxInputSize() const { return maxInputSize; }
    const char* GetInputBuffer() const { return buffer; }
    // Appends to the held bytes; false without room.
    bool AppendInput(const char* bytes, std::uint32_t size);
    void EmptyInputBuffer() { free = capacity; }
    std::map<std::uint32_t, std::uint32_t>& GetSequenceCounters() { return sequenceCounters; }

protected:
    // Non-blocking; receive and send buffers raised to the maximum input
    // size and the given size; failures are not reported.
    static void SetUpSocket(ACE_IPC_SAP& socket, std::uint32_t maxInputSize, int sendBufferSize);
    char* GetFreePart() { return buffer + (capacity - free); }
    void Consume(std::uint32_t bytes) { free -= bytes; }
    // While the input is cut into packets, whose messages may run handlers at once.
    bool IsCutting() const { return cutting; }
    // The stream ended while a packet was handed on: nothing after it is cut.
    void StopCutting() { cutStopped = true; }
    // One WARN, the input dropped, and the stream marked to end.
    void EndOnBadInput(std::uint32_t read, std::uint32_t held, const ACE_INET_Addr& sender);
    // A datagram was dropped: the packet begun before it can only be
    // completed by bytes that never followed it, so it goes too (one WARN).
    void DropPacketBrokenByLostDatagram(const char* handlerName);
    // The last parse met bytes that end the stream (see EndsStreamOnBadInput).
    bool HadEndingInput() const { return endingInput; }

    NetworkInterface* owner;
    Protocol* protocol;
    bool automaticReconnection = false;
    // A stream's full buffer is not emptied by the parse: the next read ends the stream.
    bool keepsFullInput = false;

private:
    char* buffer;
    std::uint32_t maxInputSize;
    std::uint32_t capacity = kInitialCapacity;
    std::uint32_t free = kInitialCapacity;
    std::map<std::uint32_t, std::uint32_t> sequenceCounters;
    bool cutting = false;
    bool cutStopped = false;
    bool endingInput = false;
};

// One UDP socket shared by every peer that sends to it.
class UnconnectedEventHandler : public EventHandler
{
public:
    static const int kSendBufferSize = 0x20000;

    // The accept handler is owned; it may be null.
    UnconnectedEventHandler(std::uint32_t maxInputSize, NetworkInterface* owner, Protocol* protocol,
                            AcceptHandler* acceptHandler = nullptr);
    ~UnconnectedEventHandler() override;

    // Binds the socket; port 0 asks the system, the bound port is written back.
    bool Listen(ACE_INET_Addr& address);
    bool RegisterInReactor() override;

    using EventHandler::SendData;
    void SendData(std::uint32_t streamId, ClientIdentificationData& identity, Data& packet, bool flag) override;
    void SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flag) override;
    void CloseSocket() override;
    ACE_INET_Addr GetRemoteAddress(std::uint32_t streamId) override;
    ACE_INET_Addr GetLocalAddress() override;
    void CloseStream(std::uint32_t streamId, bool notify) override;
    void DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message) override;

    // A datagram as if it had just been read from the socket.
    void ReceiveDatagram(const char* bytes, std::uint32_t size, const ACE_INET_Addr& sender);

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override;

    std::size_t CountQueued() const { return outputQueue.size(); }
    const Data& GetQueuedPacket(std::size_t index) const { return outputQueue.at(index).second; }

protected:
    // One datagram out; -1 with errno on failure.
    virtual ssize_t SendDatagram(const char* bytes, std::size_t size, const ACE_INET_Addr& to);

private:
    // Received bytes are in the free part of the buffer.
    void ProcessReceived(std::uint32_t received, const ACE_INET_Addr& sender);
    // A port-unreachable report from the error queue; false when none.
    bool ReadErrorQueue();
    void PortUnreachable(const ACE_INET_Addr& destination);
    void Queue(const ACE_INET_Addr& address, const Data& packet);

    ACE_SOCK_Dgram socket;
    std::unique_ptr<AcceptHandler> acceptHandler;
    std::vector<std::pair<ACE_INET_Addr, Data>> outputQueue;
    // Who sent the bytes still held: they are only ever completed by the same peer.
    ACE_INET_Addr leftoverSender;
    bool writeNotification = false;
};

} // namespace NET
