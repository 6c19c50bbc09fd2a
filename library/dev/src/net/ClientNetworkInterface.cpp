#include "library/dev/src/net/ClientNetworkInterface.h"

#include <cerrno>
#include <string>

#include <netinet/in.h>

#include <ace/Guard_T.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/SocketError.h"

namespace NET {

namespace {

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

Protocol* OrDefault(Protocol* protocol)
{
    return protocol ? protocol : ProtocolRepository::GetInstance()->GetDefaultProtocol();
}

bool Resolve(const std::string& host, std::uint16_t port, ACE_INET_Addr& out)
{
    if (out.set(port, host.c_str(), 1, AF_INET) == -1) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "[Connect]: cannot resolve %s:%u", host.c_str(),
                      unsigned(port));
        return false;
    }
    return true;
}

} // namespace

ClientNetworkInterface::ClientNetworkInterface(ACE_Reactor* reactor)
    : NetworkInterface(reactor, 0x20000, 0x20000)
{
    Construct(new QuickSortedPacketQueue());
    SetBufferSizes(0x20000, 0x20000);
}

ClientNetworkInterface::ClientNetworkInterface(ACE_Reactor* reactor, PacketQueue* queue, std::uint32_t inputSize,
                                               std::uint32_t outputSize)
    : NetworkInterface(reactor, inputSize, outputSize)
{
    Construct(queue);
    SetBufferSizes(inputSize, outputSize);
}

ClientNetworkInterface::~ClientNetworkInterface() = default;

void ClientNetworkInterface::Construct(PacketQueue* queue)
{
    lastTimeoutCheck = GetTime();
    if (!GetMessageHandler(204))
        AddMessageHandler(new InactivityProbeMessageHandler(this));
    SetPacketQueue(queue);
}

std::uint32_t ClientNetworkInterface::ConnectTCP(const ACE_INET_Addr& address, bool automaticReconnection,
                                                 ConnectionHandler* connectionHandler, std::uint64_t timeout,
                                                 Protocol* protocol)
{
    if (automaticReconnection && !connectionHandler) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface",
                      "You must define a ConnectionHandler if you use automatic reconnection !");
        return 0;
    }
    if (!automaticReconnection && connectionHandler) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface",
                      "You can't provide a ConnectionHandler if you don't use Non-Blocking connection !");
        return 0;
    }
    ConnectedEventHandlerTCP* const handler =
        CreateTCPHandler(automaticReconnection, OrDefault(protocol), GetInputBufferSize(), GetOutputBufferSize());
    if (!handler)
        return 0;
    // Half the time-out, and without holding the interface lock.
    const std::uint64_t micros = timeout * 500;
    const ACE_Time_Value wait(static_cast<time_t>(micros / 1000000), static_cast<suseconds_t>(micros % 1000000));
    if (handler->Connect(address, wait) != 0) {
        DestroyEventHandler(handler);
        return 0;
    }
    if (connectionHandler)
        handler->AddConnectionHandler(connectionHandler);
    if (!handler->RegisterInReactor()) {
        DestroyEventHandler(handler);
        return 0;
    }
    handler->SetConnectedByConnectTCP(true);
    Guard guard(GetLock());
    const std::uint32_t streamId = CreateStreamId(ClientIdentificationData(0, handler, address));
    if (streamId == 0)
        DestroyEventHandler(handler);
    return streamId;
}

std::uint32_t ClientNetworkInterface::ConnectTCP(const std::string& host, std::uint16_t port,
                                                 bool automaticReconnection, ConnectionHandler* connectionHandler,
                                                 std::uint64_t timeout, Protocol* protocol)
{
    ACE_INET_Addr address;
    if (!Resolve(host, port, address))
        return 0;
    return ConnectTCP(address, automaticReconnection, connectionHandler, timeout, protocol);
}

std::uint32_t ClientNetworkInterface::ConnectNonBlocking(const ACE_INET_Addr& address, std::uint32_t inputSize,
                                                         std::uint32_t outputSize,
                                                         ConnectionHandler* connectionHandler,
                                                         bool automaticReconnection, Protocol* protocol)
{
    ConnectedEventHandlerTCP* handler = nullptr;
    std::uint32_t streamId = 0;
    {
        Guard guard(GetLock());
        handler = CreateTCPHandler(automaticReconnection, OrDefault(protocol), inputSize, outputSize);
        if (!handler)
            return 0;
        if (handler->Connect(address, ACE_Time_Value::zero) != 0 && !WouldBlock(errno)) {
            DestroyEventHandler(handler);
            return 0;
        }
        if (connectionHandler)
            handler->AddConnectionHandler(connectionHandler);
        streamId = CreateStreamId(ClientIdentificationData(0, handler, address));
        if (streamId == 0) {
            DestroyEventHandler(handler);
            return 0;
        }
        MarkReconnecting(streamId);
    }
    if (!RegisterNonBlockingHandlerInReactor(handler))
        return 0;
    return streamId;
}

std::uint32_t ClientNetworkInterface::ConnectNonBlocking(const std::string& host, std::uint16_t port,
                                                         ConnectionHandler* connectionHandler,
                                                         bool automaticReconnection, Protocol* protocol)
{
    ACE_INET_Addr address;
    if (!Resolve(host, port, address))
        return 0;
    Guard guard(GetLock());
    return ConnectNonBlocking(address, GetInputBufferSize(), GetOutputBufferSize(), connectionHandler,
                              automaticReconnection, protocol);
}

EventHandler* ClientNetworkInterface::ReconnectStream(const ReconnectionRecord& record)
{
    Guard guard(GetLock());
    ConnectedEventHandlerTCP* const handler =
        CreateTCPHandler(true, OrDefault(record.protocol), GetInputBufferSize(), GetOutputBufferSize());
    if (!handler)
        return nullptr;
    if (handler->Connect(record.address, ACE_Time_Value::zero) != 0 && !WouldBlock(errno)) {
        DestroyEventHandler(handler);
        return nullptr;
    }
    for (ConnectionHandler* const connectionHandler : record.connectionHandlers)
        handler->AddConnectionHandler(connectionHandler);
    handler->SetConnectedByConnectTCP(record.connectedByConnectTCP);
    if (!RegisterNonBlockingHandlerInReactor(handler)) {
        DestroyEventHandler(handler);
        return nullptr;
    }
    return handler;
}

std::uint32_t ClientNetworkInterface::ConnectUDP(const ACE_INET_Addr& address, Protocol* protocol,
                                                 ConnectionHandler* connectionHandler)
{
    ConnectedEventHandlerUDP* const handler = CreateUDPHandler(OrDefault(protocol));
    if (!handler)
        return 0;
    if (handler->Connect(address) != 0) {
        DestroyEventHandler(handler);
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "ConnectUDP connect %u:%u", address.get_ip_address(),
                      unsigned(address.get_port_number()));
        return 0;
    }
    const std::uint32_t streamId = CreateStreamId(ClientIdentificationData(0, handler, address));
    if (streamId == 0) {
        DestroyEventHandler(handler);
        return 0;
    }
    if (!RegisterUDPHandlerInReactor(handler, connectionHandler, streamId)) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "ConnectUDP register in reactor failed %u:%u",
                      address.get_ip_address(), unsigned(address.get_port_number()));
        ForgetStream(streamId);
        return 0;
    }
    return streamId;
}

std::uint32_t ClientNetworkInterface::ConnectUDP(const std::string& host, std::uint16_t port, Protocol* protocol,
                                                 ConnectionHandler* connectionHandler)
{
    ACE_INET_Addr address;
    if (!Resolve(host, port, address))
        return 0;
    return ConnectUDP(address, protocol, connectionHandler);
}

std::uint32_t ClientNetworkInterface::ConnectUDP(ACE_HANDLE handle, Protocol* protocol)
{
    ConnectedEventHandlerUDP* const handler = CreateUDPHandler(OrDefault(protocol));
    if (!handler)
        return 0;
    if (handler->Open(handle) != 0 || !handler->RegisterInReactor()) {
        DestroyEventHandler(handler);
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "ConnectUDP register in reactor failed");
        return 0;
    }
    const std::uint32_t streamId = CreateStreamId(ClientIdentificationData(0, handler, handler->GetRemoteAddress(0)));
    if (streamId == 0)
        DestroyEventHandler(handler);
    return streamId;
}

std::uint32_t ClientNetworkInterface::ConnectReliableUDP(const ACE_INET_Addr& address)
{
    const std::uint32_t streamId = ConnectUDP(address);
    if (streamId)
        MarkStreamReliable(streamId);
    return streamId;
}

std::uint32_t ClientNetworkInterface::ConnectUDPWithMulticastInterface(const ACE_INET_Addr& address,
                                                                       const std::string& interfaceHost)
{
    ACE_INET_Addr local;
    if (local.set(static_cast<u_short>(0), interfaceHost.c_str(), 1, AF_INET) == -1)
        return 0;
    const std::uint32_t streamId = ConnectUDP(address);
    ClientIdentificationData identity;
    if (streamId && GetClientIdentificationData(streamId, identity) && identity.handler) {
        in_addr chosen{};
        chosen.s_addr = htonl(local.get_ip_address());
        ACE_OS::setsockopt(identity.handler->get_handle(), IPPROTO_IP, IP_MULTICAST_IF,
                           reinterpret_cast<const char*>(&chosen), sizeof chosen);
    }
    return streamId;
}

std::uint32_t ClientNetworkInterface::ConnectUnconnectedUDP(const ACE_INET_Addr& peer, std::uint32_t peerKey)
{
    UnconnectedEventHandler* const handler = CreateUnconnectedHandler(OrDefault(nullptr));
    if (!handler)
        return 0;
    ACE_INET_Addr any(static_cast<u_short>(0));
    if (!handler->Listen(any) || !handler->RegisterInReactor()) {
        DestroyEventHandler(handler);
        return 0;
    }
    const std::uint32_t streamId = CreateStreamId(ClientIdentificationData(peerKey, handler, peer));
    if (streamId == 0)
        DestroyEventHandler(handler);
    return streamId;
}

ConnectedEventHandler* ClientNetworkInterface::RegisterNonBlockingHandlerInReactor(ConnectedEventHandler* handler)
{
    if (GetReactor()->register_handler(handler, ACE_Event_Handler::CONNECT_MASK) == -1) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface",
                      "[NonBlocking Connection]: Error while registering ConnectedEventHandler %p in Reactor",
                      static_cast<void*>(handler));
        return nullptr;
    }
    SYS_LOG_DEBUG(GetLogger(), "ClientNetworkInterface",
                  "[NonBlocking Connection]: Registering ConnectedEventHandler %p in Reactor",
                  static_cast<void*>(handler));
    return handler;
}

bool ClientNetworkInterface::RegisterUDPHandlerInReactor(ConnectedEventHandlerUDP* handler,
                                                         ConnectionHandler* connectionHandler, std::uint32_t streamId)
{
    if (!handler->RegisterInReactor()) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "ConnectUDP register in reactor failed %p %u",
                      static_cast<void*>(handler), streamId);
        DestroyEventHandler(handler);
        return false;
    }
    if (connectionHandler)
        SYS_LOG_WARN(GetLogger(), "ClientNetworkInterface",
                     "Connecting UDP with a connection handler! This feature is available on multi-threaded interface");
    return true;
}

void ClientNetworkInterface::ForwardPushMessageToPeer(std::uint32_t streamId, Message& message,
                                                      const ClientIdBase& id, bool countAsActivity)
{
    PushMessageToPeer(streamId, message, id, countAsActivity);
}

std::uint32_t ClientNetworkInterface::PushMessage(std::uint32_t streamId, Message& message)
{
    Guard guard(GetLock());
    SessionLayer& session = message.GetSessionLayer();
    if (!session.HasFlag(SessionLayer::kCorrelatorFlag))
        session.SetCorrelator(NextCorrelator());
    const std::uint32_t correlator = session.GetCorrelator();
    PushMessageToStream(streamId, message);
    return correlator;
}

void ClientNetworkInterface::PushMessageToStream(std::uint32_t streamId, Message& message)
{
    Guard guard(GetLock());
    PushMessageNoLock(streamId, message, GetClientIdBase(streamId), true);
}

void ClientNetworkInterface::PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                               bool countAsActivity)
{
    Guard guard(GetLock());
    PushMessageNoLock(streamId, message, id, countAsActivity);
}

void ClientNetworkInterface::PushMessageToPeer(std::uint32_t streamId, Message& message, bool countAsActivity)
{
    Guard guard(GetLock());
    PushMessageNoLock(streamId, message, GetClientIdBase(streamId), countAsActivity);
}

void ClientNetworkInterface::PushMessageNoLock(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                               bool countAsActivity)
{
    if (!id.handler) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface",
                      "[PushMessage] Trying to send something to NULL EventHandler %u", streamId);
        return;
    }
    if (id.handler->CanSend(message))
        id.handler->SendMessage(streamId, message, id.peerKey, countAsActivity);
}

void ClientNetworkInterface::PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size)
{
    Guard guard(GetLock());
    ClientIdentificationData identity;
    GetClientIdentificationData(streamId, identity);
    if (!identity.handler) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "[PushRawMessage] Trying to send something to NULL EventHandler");
        return;
    }
    identity.handler->SendData(streamId, bytes, size, true);
}

void ClientNetworkInterface::ResentMessage(std::uint32_t streamId, Message& message)
{
    Guard guard(GetLock());
    ClientIdentificationData identity;
    GetClientIdentificationData(streamId, identity);
    if (!identity.handler) {
        SYS_LOG_ERROR(GetLogger(), "ClientNetworkInterface", "[PushMessage] Trying to send something to NULL EventHandler");
        return;
    }
    identity.handler->ResendMessage(streamId, message);
}

void ClientNetworkInterface::DetectTimeout(std::uint64_t now)
{
    Guard guard(GetLock());
    const std::uint64_t timeout = GetInactivityTimeout();
    if (now - lastTimeoutCheck < timeout)
        return;
    lastTimeoutCheck = now;
    for (const std::uint32_t streamId : GetStreamIds()) {
        ClientIdentificationData identity;
        if (!GetClientIdentificationData(streamId, identity))
            continue;
        const std::uint64_t received = GetReceiveDateOfLastPacket(streamId);
        if (received > now || now - received <= timeout)
            continue;
        const char* const host = identity.address.get_host_addr();
        SYS_LOG_INFO(GetLogger(), "ClientNetworkInterface", "[DetectTimeout]: Detecting timeout on stream %u(%s:%u)",
                     streamId, host ? host : "", unsigned(identity.address.get_port_number()));
        if (CloseHandler* const closeHandler = GetCloseHandler())
            closeHandler->StreamTimedOut(streamId);
        CloseConnection(streamId, true);
    }
}

} // namespace NET
