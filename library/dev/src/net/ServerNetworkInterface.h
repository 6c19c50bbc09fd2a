#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <ace/Event_Handler.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>

#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace NET {

class AcceptHandler;
class ClientIdBase;
class ClientIdentificationData;
class Data;
class EventHandler;
class Message;
class PacketQueue;
class Protocol;
class ServerNetworkInterface;

// One listening TCP port: each accepted connection the accept handler keeps
// becomes a stream of the owner.
class IncomingConnectionHandler : public ACE_Event_Handler
{
public:
    // The accept handler is owned; buffer sizes of 0 take the owner's.
    IncomingConnectionHandler(ServerNetworkInterface* owner, Protocol* protocol, AcceptHandler* acceptHandler,
                              std::uint32_t inputBufferSize = 0, std::uint32_t outputBufferSize = 0);
    ~IncomingConnectionHandler() override;
    IncomingConnectionHandler(const IncomingConnectionHandler&) = delete;
    IncomingConnectionHandler& operator=(const IncomingConnectionHandler&) = delete;

    // Port 0 asks the system: the bound port is written back.
    bool Listen(ACE_INET_Addr& address, int backlog = 0x7FFFFFFF);
    bool RegisterInReactor();
    std::uint16_t GetPort() const { return port; }
    ServerNetworkInterface* GetOwner() const { return owner; }

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    // The reactor gave the listener up: the owner forgets and deletes it.
    int handle_close(ACE_HANDLE handle, ACE_Reactor_Mask mask) override;

private:
    ServerNetworkInterface* owner;
    ACE_SOCK_Acceptor acceptor;
    Protocol* protocol;
    std::unique_ptr<AcceptHandler> acceptHandler;
    std::uint16_t port = 0;
    std::uint32_t inputBufferSize;
    std::uint32_t outputBufferSize;
};

// 205: the answer to an inactivity probe. Its arrival refreshed the stream's
// receive date already; nothing is left to do.
class InactivityResponseMessageHandler : public MessageHandler
{
public:
    explicit InactivityResponseMessageHandler(NetworkInterface* owner);
    void HandleMessage(unsigned int streamId, const RefCountedMessage& message) override;
};

// The listening side: TCP and UDP listeners, multicast groups, sends to one,
// several or all streams, and the probing and closing of silent streams.
class ServerNetworkInterface : public virtual NetworkInterface
{
public:
    // Without a reactor, the process-wide one.
    explicit ServerNetworkInterface(ACE_Reactor* reactor = nullptr);
    // The queue is owned.
    ServerNetworkInterface(ACE_Reactor* reactor, PacketQueue* queue, std::uint32_t inputSize,
                           std::uint32_t outputSize);
    ~ServerNetworkInterface() override;

    // Port 0 asks the system; false when the port cannot be listened on or
    // is listened on already.
    bool ListenTCP(std::uint16_t port, int backlog, Protocol* protocol, AcceptHandler* acceptHandler);
    bool ListenTCP(ACE_INET_Addr& address, int backlog, Protocol* protocol, AcceptHandler* acceptHandler);
    bool ListenUDP(std::uint16_t port, Protocol* protocol);
    bool ListenUDP(std::uint16_t port, Protocol* protocol, int option);
    bool ListenUDP(ACE_INET_Addr& address, Protocol* protocol, int option);
    // Whether no socket holds the UDP port now, on the loopback address or on
    // all: a search for a free port passes over a taken one without the
    // listen's error line.
    static bool IsUdpPortFree(std::uint16_t port, bool loopbackOnly);
    // The group's stream id, 0 on failure. The accept handler is owned.
    std::uint32_t JoinMultiCastGroup(const ACE_INET_Addr& group, std::uint32_t inputSize, std::uint32_t outputSize,
                                     const char* localInterface, Protocol* protocol, AcceptHandler* acceptHandler);
    std::uint32_t JoinMultiCastGroup(const ACE_INET_Addr& group, const char* localInterface, Protocol* protocol,
                                     AcceptHandler* acceptHandler);
    void StopListeningTCP(std::uint16_t port);
    void StopListeningUDP(std::uint16_t port);
    std::vector<std::uint16_t> GetTCPListeningPorts() const;
    std::vector<std::uint16_t> GetUDPListeningPorts() const;
    IncomingConnectionHandler* GetTCPListener(std::uint16_t port) const;

    virtual void PushMessage(std::uint32_t streamId, Message& message, const ClientIdBase& id, bool touch);
    virtual void PushMessage(const std::vector<std::uint32_t>& streamIds, Message& message, bool touch);
    virtual void PushMessage(std::uint32_t streamId, Message& message, bool touch);
    virtual void PushRawMessage(std::uint32_t streamId, ClientIdentificationData& identity, Data& body);
    virtual void BroadcastMessage(const Message& message);
    virtual void BroadcastRawMessage(const char* bytes, std::uint32_t size);
    virtual void BroadcastMessageExcept(const Message& message, std::uint32_t excluded);
    virtual void BroadcastRawMessageExcept(const char* bytes, std::uint32_t size, std::uint32_t excluded);
    virtual void CreateInactivityProbe(RefCountedMessage& out);

    // The caller holds the interface lock.
    void PushMessageNoLock(std::uint32_t streamId, Message& message, const ClientIdBase& id, bool touch);

    void PushMessageToStream(std::uint32_t streamId, Message& message) override;
    void PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                           bool countAsActivity) override;
    void PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size) override;
    void ResentMessage(std::uint32_t streamId, Message& message) override;
    void CloseAll() override;
    // Silent streams get a probe after a quarter of the time-out, and are
    // closed after all of it.
    void DetectTimeout(std::uint64_t now) override;

    // The listener closed by its reactor.
    void ListenerClosed(IncomingConnectionHandler* listener);

private:
    void Construct(PacketQueue* queue, std::uint32_t inputSize, std::uint32_t outputSize);
    bool IsForwarding();
    void Broadcast(const Message& message, const std::uint32_t* excluded);
    void BroadcastRaw(const char* bytes, std::uint32_t size, const std::uint32_t* excluded);
    void DeleteListener(IncomingConnectionHandler* listener);

    std::map<std::uint16_t, IncomingConnectionHandler*> tcpListeners;
    std::map<std::uint16_t, EventHandler*> udpListeners;
    std::uint64_t lastTimeoutCheck = 0;
    bool forwardingKnown = false;
    bool forwardingMode = false;
};

} // namespace NET
