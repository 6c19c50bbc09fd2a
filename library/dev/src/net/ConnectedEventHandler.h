#pragma once

#include <cstdint>
#include <vector>

#include <ace/INET_Addr.h>
#include <ace/SOCK_CODgram.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include "net/Data.h"
#include "net/EventHandler.h"
#include "sys/GarbageCollector.h"

namespace NET {

class ConnectionHandler;

// One connected socket and the one stream it carries (plus the peers a
// server relays on it). Its connection handlers hear how the connection goes.
class ConnectedEventHandler : public EventHandler
{
public:
    ConnectedEventHandler(NetworkInterface* owner, std::uint32_t maxInputSize, std::uint32_t outputSize,
                          Protocol* protocol, bool automaticReconnection);
    // The concrete handlers close their sockets.
    ~ConnectedEventHandler() override;

    // 0 or -1. A zero time-out starts the connect without waiting: -1 with
    // errno EWOULDBLOCK then means it is in progress.
    virtual int Connect(const ACE_INET_Addr& address, const ACE_Time_Value& timeout,
                        const ACE_INET_Addr& local = ACE_INET_Addr()) = 0;
    // On a socket made elsewhere; 0 or -1.
    virtual int Open(ACE_HANDLE handle) = 0;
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
    bool IsConnecting() const { return connecting; }
    bool GetConnectedByConnectTCP() const { return connectedByConnectTCP; }
    void SetConnectedByConnectTCP(bool on) { connectedByConnectTCP = on; }

    using EventHandler::SendData;
    void SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flag) override;
    ACE_INET_Addr GetRemoteAddress(std::uint32_t streamId) override;
    ACE_INET_Addr GetLocalAddress() override;
    void CloseSocket() override;
    // The whole socket goes, and with it the handler.
    void CloseStream(std::uint32_t streamId, bool notify) override;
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
    // An encoded packet for the socket; false when refused.
    virtual bool QueuePacket(const Data& packet) = 0;
    virtual bool HasOutput() const = 0;
    // Writes what it can; -1 on a socket error.
    virtual int SendQueued() = 0;
    // Room in the input buffer for what waits on the socket.
    virtual void MakeRoom();

    // Room for `waiting` more bytes, growing while below the maximum; a
    // full buffer nothing could be cut from is emptied.
    void MakeRoomFor(std::uint32_t waiting);
    // Received bytes are in the free part of the buffer.
    void ProcessReceived(std::uint32_t received);
    // The connect finished: the socket's pending error says how.
    int CompleteConnect();
    void RequestWriteNotification();
    void CancelWriteNotification();
    std::uint32_t GetStream() const;
    void RemoveFromReactorAndClose();

    std::uint32_t outputSize;
    ACE_INET_Addr remoteAddress;
    bool connected = false;
    bool connecting = false;

private:
    // The socket is gone: reconnection, or the streams dropped at the next tick.
    void Closed();

    std::vector<ConnectionHandler*> connectionHandlers;
    bool connectedByConnectTCP = false;
    bool closing = false;
    bool told = false;
    bool writeNotification = false;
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
    std::size_t CountQueuedBytes() const { return output.size(); }

protected:
    ACE_SOCK& GetSocket() override { return socket; }
    ssize_t Receive(char* into, std::size_t room) override;
    bool QueuePacket(const Data& packet) override;
    bool HasOutput() const override { return !output.empty(); }
    int SendQueued() override;
    void MakeRoom() override;

private:
    ACE_SOCK_Stream socket;
    SYS::PointerFreeVector<char> output;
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
    std::size_t CountQueued() const { return output.size(); }

protected:
    ACE_SOCK& GetSocket() override { return socket; }
    ssize_t Receive(char* into, std::size_t room) override;
    bool QueuePacket(const Data& packet) override;
    bool HasOutput() const override { return !output.empty(); }
    int SendQueued() override;

private:
    ACE_SOCK_CODgram socket;
    std::vector<Data> output;
};

} // namespace NET
