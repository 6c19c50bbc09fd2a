#pragma once

#include <cstdint>
#include <string>
#include <vector>


#include "library/dev/src/net/NetworkInterface.h"

namespace NET {

class ClientIdBase;
class ConnectedEventHandler;
class ConnectedEventHandlerUDP;
class ConnectionHandler;
class PacketQueue;
class Protocol;

// The interface of a client: opens streams towards servers and peers, sends
// on them and closes the silent ones.
class ClientNetworkInterface : public virtual NetworkInterface
{
public:
    // Answers the servers' keep-alive probes unless a handler for them exists.
    // Without a reactor, the process-wide one.
    explicit ClientNetworkInterface(ACE_Reactor* reactor = nullptr);
    // The queue is owned.
    ClientNetworkInterface(ACE_Reactor* reactor, PacketQueue* queue, std::uint32_t inputSize,
                           std::uint32_t outputSize);
    ~ClientNetworkInterface() override;

    // Every connect gives the new stream id, 0 on failure. A null protocol
    // is the default one.
    // Waits at most half the time-out for the socket; with automatic
    // reconnection a connection handler is required, without it refused.
    std::uint32_t ConnectTCP(const ACE_INET_Addr& address, bool automaticReconnection,
                             ConnectionHandler* connectionHandler, std::uint64_t timeout, Protocol* protocol = nullptr);
    std::uint32_t ConnectTCP(const std::string& host, std::uint16_t port, bool automaticReconnection,
                             ConnectionHandler* connectionHandler, std::uint64_t timeout, Protocol* protocol = nullptr);
    // The stream exists from the start and is marked reconnecting until its
    // connection completes.
    std::uint32_t ConnectNonBlocking(const ACE_INET_Addr& address, std::uint32_t inputSize, std::uint32_t outputSize,
                                     ConnectionHandler* connectionHandler, bool automaticReconnection,
                                     Protocol* protocol = nullptr);
    std::uint32_t ConnectNonBlocking(const std::string& host, std::uint16_t port,
                                     ConnectionHandler* connectionHandler, bool automaticReconnection,
                                     Protocol* protocol = nullptr);
    // The connection handler hears of the registration on the multi-threaded
    // interface only.
    std::uint32_t ConnectUDP(const ACE_INET_Addr& address, Protocol* protocol = nullptr,
                             ConnectionHandler* connectionHandler = nullptr);
    std::uint32_t ConnectUDP(const std::string& host, std::uint16_t port, Protocol* protocol = nullptr,
                             ConnectionHandler* connectionHandler = nullptr);
    // On a socket made elsewhere.
    std::uint32_t ConnectUDP(ACE_HANDLE handle, Protocol* protocol = nullptr);
    // Its packets acknowledged and resent.
    std::uint32_t ConnectReliableUDP(const ACE_INET_Addr& address);
    // Outgoing multicast through the interface of that host's address; 0 when it does not resolve.
    std::uint32_t ConnectUDPWithMulticastInterface(const ACE_INET_Addr& address, const std::string& interfaceHost);
    // A stream to a peer on a new shared UDP handler.
    std::uint32_t ConnectUnconnectedUDP(const ACE_INET_Addr& peer, std::uint32_t peerKey = 0);

    virtual void ForwardPushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                          bool countAsActivity);
    // The message's correlator, a new one from the interface's counter when
    // it has none.
    virtual std::uint32_t PushMessage(std::uint32_t streamId, Message& message);
    // Registers for the connect event; the handler, or null.
    virtual ConnectedEventHandler* RegisterNonBlockingHandlerInReactor(ConnectedEventHandler* handler);
    // Deletes the handler when it cannot be registered.
    virtual bool RegisterUDPHandlerInReactor(ConnectedEventHandlerUDP* handler, ConnectionHandler* connectionHandler,
                                             std::uint32_t streamId);

    void PushMessageToStream(std::uint32_t streamId, Message& message) override;
    void PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                           bool countAsActivity) override;
    // Looks the peer up and sends with the given activity flag.
    void PushMessageToPeer(std::uint32_t streamId, Message& message, bool countAsActivity);
    void PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size) override;
    void ResentMessage(std::uint32_t streamId, Message& message) override;
    void DetectTimeout(std::uint64_t now) override;

protected:
    EventHandler* ReconnectStream(const ReconnectionRecord& record) override;

private:
    void Construct(PacketQueue* queue);
    void PushMessageNoLock(std::uint32_t streamId, Message& message, const ClientIdBase& id, bool countAsActivity);

    std::uint64_t lastTimeoutCheck;
};

} // namespace NET
