#pragma once

#include <cstdint>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/SOCK_CODgram.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace NET {

class ConnectionHandler;

// One connected socket and the one stream it carries (plus the peers a
// server relays on it). Its connection handlers hear how the connection goes.
class ConnectedEventHandler : public EventHandler
{
public:
    static const std::uint32_t kInitialOutputCapacity = 1024;

    ConnectedEventHandler(NetworkInterface* owner, std::uint32_t maxInputSize, std::uint32_t maxOutputSize,
                          Protocol* protocol, bool automaticReconnection);
    // The concrete handlers close their sockets (unless attached).
    ~ConnectedEventHandler() override;

    // 0 or -1. A zero time-out starts the connect without waiting: -1 with
    // errno EWOULDBLOCK then means it is in progress.
    virtual int Connect(const ACE_INET_Addr& address, const ACE_Time_Value& timeout,
                        const ACE_INET_Addr& local = ACE_INET_Addr()) = 0;
    // On a socket made elsewhere, which stays its maker's to close; 0 or -1.
    virtual int Open(ACE_HANDLE handle) = 0;
    int AttachHandle(ACE_HANDLE handle) { return Open(handle); }
    bool IsAttachedHandle() const { return attachedHandle; }
    // For input (and output when some is waiting).
    bool RegisterInReactor() override;

    void AddConnectionHandler(ConnectionHandler* handler) override;
    void AddConnectionHandlerAndNotify(ConnectionHandler* handler) override;
    bool RemoveConnectionHandler(ConnectionHandler* handler) override;
    void ClearConnectionHandlers() override;
    const std::vector<ConnectionHandler*>& GetConnectionHandlers() const { return connectionHandlers; }

    // Bytes as if they had just been read from the socket, in as many
    // reads as the buffer needs.
    void ReceiveBytes(const char* bytes, std::uint32_t size);

    bool IsConnected() const { return connected; }
    std::uint32_t GetOutputCapacity() const { return outputCapacity; }
    std::uint32_t GetOutputFree() const { return outputFree; }
    std::uint32_t GetOutputHeld() const { return outputCapacity - outputFree; }
    std::uint32_t GetMaxOutputSize() const { return maxOutputSize; }
    const char* GetOutputBuffer() const { return outputBuffer.data(); }
    // Whether the reactor is asked for WRITE events.
    bool IsWaitingToWrite() const { return writeNotification; }
    bool IsConnecting() const { return connecting; }
    bool GetConnectedByConnectTCP() const { return connectedByConnectTCP; }
    void SetConnectedByConnectTCP(bool on) { connectedByConnectTCP = on; }

    using EventHandler::SendData;
    void SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flag) override;
    ACE_INET_Addr GetRemoteAddress(std::uint32_t streamId) override;
    ACE_INET_Addr GetLocalAddress() override;
    void CloseSocket() override;
    // The whole socket goes, and with it the handler; closed by a message
    // handler while its input is cut, the handler goes once the cut returns.
    void CloseStream(std::uint32_t streamId, bool notify) override;
    // The handler may be deleted by the time it returns (see CloseStream).
    void ParseInputData(const ACE_INET_Addr& sender) override;
    void DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message) override;

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    int handle_output(ACE_HANDLE) override;
    int handle_close(ACE_HANDLE, ACE_Reactor_Mask) override;

protected:
    virtual ACE_SOCK& GetSocket() = 0;
    const ACE_SOCK& GetSocket() const { return const_cast<ConnectedEventHandler*>(this)->GetSocket(); }
    // One read into the input buffer: >0 bytes, 0 the peer closed, -1 errno.
    virtual ssize_t Receive(char* into, std::size_t room) = 0;
    // One write of the front of the output buffer: bytes sent or -1 with errno.
    virtual ssize_t Send(const char* bytes, std::size_t size) = 0;
    // Room in the input buffer for the next read; false stops reading.
    virtual bool MakeRoom();
    // After a write error other than would-block: whether the stream ends.
    virtual bool ClosesOnWriteError() const = 0;
    // A byte stream: a read that fills the buffer is followed by more reads
    // (the buffer growing) before the bytes are parsed. Datagrams are not.
    virtual bool ReadsOnWhenFull() const { return false; }
    bool HasOutput() const { return outputFree != outputCapacity; }
    // Grows the output buffer, doubling, until `size` bytes fit or it
    // would pass the maximum.
    void GrowOutputFor(std::uint32_t size);
    // Writes what the socket takes: 1 progress or nothing held, 0 would
    // block, -1 a hard error (the output is then gone).
    int WriteOutput();
    // One write of what is held when the socket is usable; a write refused
    // or failed changes nothing, the write event meets it as before.
    void WriteHeldNow();
    // Writes what is held, then asks for write events when some is left;
    // requests held since HoldWriteRequests end here.
    void FlushHeld();

    // Room for `waiting` more bytes, growing while below the maximum; a
    // full buffer nothing could be cut from is emptied.
    void MakeRoomFor(std::uint32_t waiting);
    // Received bytes are in the free part of the buffer; false when the
    // stream was closed by a handler of what they held: the handler is gone.
    bool ProcessReceived(std::uint32_t received);
    // Cuts the input; false when the handler was deleted by the close of its
    // stream during the cut.
    bool CutInput(const ACE_INET_Addr& sender);
    // Reads what the socket holds beyond a full buffer, growing it.
    void ReadWaiting();
    // The connect finished: the socket's pending error says how.
    int CompleteConnect();
    void RequestWriteNotification();
    void CancelWriteNotification();
    std::uint32_t GetStream() const;
    void RemoveFromReactorAndClose();

    std::uint32_t maxOutputSize;
    ACE_INET_Addr remoteAddress;
    bool connected = false;
    bool connecting = false;
    bool attachedHandle = false;
    // A batch is being queued and will be flushed: no write events asked for meanwhile.
    bool writeRequestsHeld = false;

private:
    // The socket is gone: reconnection, or the streams dropped at the next tick.
    void Closed();
    // `done` of the `used` bytes held were written.
    void TakeSent(std::uint32_t done, std::uint32_t used);

    SYS::PointerFreeVector<char> outputBuffer;
    std::uint32_t outputCapacity = kInitialOutputCapacity;
    std::uint32_t outputFree = kInitialOutputCapacity;
    std::vector<ConnectionHandler*> connectionHandlers;
    bool connectedByConnectTCP = false;
    bool closing = false;
    bool told = false;
    bool writeNotification = false;
    bool destroyAfterCut = false;
};

// A TCP stream; its bytes are framed packets end to end.
class ConnectedEventHandlerTCP : public ConnectedEventHandler
{
public:
    ConnectedEventHandlerTCP(NetworkInterface* owner, std::uint32_t maxInputSize, std::uint32_t outputSize,
                             Protocol* protocol, bool automaticReconnection);
    ~ConnectedEventHandlerTCP() override;

    int Connect(const ACE_INET_Addr& address, const ACE_Time_Value& timeout,
                const ACE_INET_Addr& local = ACE_INET_Addr()) override;
    int Open(ACE_HANDLE handle) override;
    std::size_t CountQueuedBytes() const { return GetOutputHeld(); }
    // A byte stream: the packets' framing does not depend on where writes cut.
    void FlushOutput() override { FlushHeld(); }
    void HoldWriteRequests() override { writeRequestsHeld = true; }
    // An acceptor accepts into it; the socket stays the handler's to close.
    ACE_SOCK_Stream& GetSocketStream() { return socket; }
    // The acceptor filled the socket: the stream is usable.
    void AcceptedFrom(const ACE_INET_Addr& remote)
    {
        remoteAddress = remote;
        connected = true;
    }

protected:
    ACE_SOCK& GetSocket() override { return socket; }
    ssize_t Receive(char* into, std::size_t room) override;
    ssize_t Send(const char* bytes, std::size_t size) override;
    bool MakeRoom() override;
    // The peer's framing is lost with the discarded bytes.
    bool ClosesOnWriteError() const override { return true; }
    bool ReadsOnWhenFull() const override { return true; }

private:
    ACE_SOCK_Stream socket;
};

// A UDP socket connected to one peer.
class ConnectedEventHandlerUDP : public ConnectedEventHandler
{
public:
    // Datagrams of this size or more are refused.
    static const std::uint32_t kMaxDatagram = 65508;

    ConnectedEventHandlerUDP(NetworkInterface* owner, std::uint32_t maxInputSize, std::uint32_t outputSize,
                             Protocol* protocol);
    ~ConnectedEventHandlerUDP() override;

    int Connect(const ACE_INET_Addr& address, const ACE_Time_Value& timeout = ACE_Time_Value::zero,
                const ACE_INET_Addr& local = ACE_INET_Addr()) override;
    int Open(ACE_HANDLE handle) override;
    using ConnectedEventHandler::DirectCopyToOutputBuffer;
    void DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message) override;

protected:
    ACE_SOCK& GetSocket() override { return socket; }
    ssize_t Receive(char* into, std::size_t room) override;
    ssize_t Send(const char* bytes, std::size_t size) override;
    bool ClosesOnWriteError() const override { return false; }

private:
    ACE_SOCK_CODgram socket;
};

} // namespace NET
