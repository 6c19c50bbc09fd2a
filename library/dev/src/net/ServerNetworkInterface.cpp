/*
 * Runs the server end of the network layer: it opens TCP listeners, UDP sockets and multicast
 * groups, sends messages to the resulting streams, and drops streams that fall silent. A TCP
 * listener is registered in the reactor, which calls it for each pending connection; it accepts
 * into a handler made by its owner and hands that handler back to the owner. Listeners and UDP
 * handlers sit in two maps keyed by local port, guarded by the interface's lock. That lock is
 * recursive, and public methods here call one another while holding it. A listener must be out of
 * its map and out of the reactor before it is deleted.
 */
#include "library/dev/src/net/ServerNetworkInterface.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ace/Guard_T.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/CloseOnExec.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/MCastEventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"

namespace NET {

namespace {

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

// 128 KiB, used for input and output alike when the caller names no sizes.
const std::uint32_t kServerBufferSize = 131072;

// Lets callers pass null for the protocol: the repository's default takes its place.
Protocol* OrDefault(Protocol* protocol)
{
    return protocol ? protocol : ProtocolRepository::GetInstance()->GetDefaultProtocol();
}

} // namespace

// Only stores the settings and borrows the owner's reactor. Listen must follow, then
// RegisterInReactor, before a connection can arrive. A buffer size of 0 means that the owner's
// sizes are looked up at each accept.
IncomingConnectionHandler::IncomingConnectionHandler(ServerNetworkInterface* owner_, Protocol* protocol_,
                                                     AcceptHandler* acceptHandler_, std::uint32_t inputBufferSize_,
                                                     std::uint32_t outputBufferSize_)
    : owner(owner_)
    , protocol(OrDefault(protocol_))
    , acceptHandler(acceptHandler_)
    , inputBufferSize(inputBufferSize_)
    , outputBufferSize(outputBufferSize_)
{
    reactor(owner->GetReactor());
}

// Closes the socket but does not leave the reactor, so the listener must have been removed from
// there first; DeleteListener does both in that order.
IncomingConnectionHandler::~IncomingConnectionHandler()
{
    acceptor.close();
}

// Opens the listening socket unless one is open already. The address is also an output: asked for
// port 0, the system picks a free port and the caller finds it in the address afterwards.
bool IncomingConnectionHandler::Listen(ACE_INET_Addr& address, int backlog)
{
    if (acceptor.get_handle() == ACE_INVALID_HANDLE
        && acceptor.open(address, 1, address.get_type(), backlog) == -1) {
        SYS_LOG_ERROR(GetLogger(), "IncomingConnectionHandler", "[Start]: Error while opening listening socket : %s",
                      std::strerror(errno));
        return false;
    }
    SetCloseOnExec(acceptor.get_handle());
    // With port 0 the real number is known only to the socket. It has to be fetched here because
    // the owner uses it as the key of its listener map.
    if (address.get_port_number() == 0) {
        ACE_INET_Addr bound;
        acceptor.get_local_addr(bound);
        address.set_port_number(bound.get_port_number());
    }
    port = address.get_port_number();
    // Readiness may be gone by the time of the accept: it must not block the reactor.
    acceptor.enable(ACE_NONBLOCK);
    SYS_LOG_DEBUG(GetLogger(), "IncomingConnectionHandler",
                  "[Start]: Listening in TCP on address %s ( IncomingConnectionHandler=%p)", HostPort(address).c_str(),
                  static_cast<void*>(this));
    return true;
}

bool IncomingConnectionHandler::RegisterInReactor()
{
    // The reactor asks get_handle for the descriptor to watch, so the socket must already be open
    // at this point.
    if (!reactor() || reactor()->register_handler(this, ACE_Event_Handler::ACCEPT_MASK) == -1) {
        SYS_LOG_ERROR(GetLogger(), "IncomingConnectionHandler", "[Start]: Error while registering in ACE_Reactor");
        return false;
    }
    return true;
}

ACE_HANDLE IncomingConnectionHandler::get_handle() const
{
    return acceptor.get_handle();
}

// Takes one pending connection per call. Failures also return 0: a return of -1 would make the
// reactor call handle_close, and one bad connection would then shut down the whole listener.
int IncomingConnectionHandler::handle_input(ACE_HANDLE)
{
    std::uint32_t input = inputBufferSize, output = outputBufferSize;
    // One missing size replaces both: a listener made with 65536 and 0 uses the owner's two sizes,
    // not 65536 and the owner's output size.
    if (input == 0 || output == 0) {
        input = owner->GetInputBufferSize();
        output = owner->GetOutputBufferSize();
    }
    // The handler is made before the accept because the accepted socket goes straight into its
    // stream. Every later exit without a usable connection must therefore destroy it.
    ConnectedEventHandlerTCP* const handler = owner->CreateTCPHandler(false, protocol, input, output);
    if (!handler)
        return 0;
    ACE_INET_Addr remote;
    if (acceptor.accept(handler->GetSocketStream(), &remote, nullptr, 1, 0) == -1) {
        // Saved at once, since logging and cleaning up may overwrite errno.
        const int error = errno;
        SYS_LOG_ERROR(GetLogger(), "IncomingConnectionHandler", ": Error while accepting incoming connection (%s (code %d))",
                      std::strerror(error), error);
        owner->DestroyEventHandler(handler);
        return 0;
    }
    // Close-on-exec is not inherited from the listening socket, so each accepted descriptor needs
    // it set again.
    SetCloseOnExec(handler->GetSocketStream().get_handle());
    // The remote address is known only after the accept, so a refused peer sees its connection
    // established and then dropped. Without an AcceptHandler every peer is let in.
    if (acceptHandler && !acceptHandler->Accept(remote)) {
        SYS_LOG_WARN(GetLogger(), "IncomingConnectionHandler", "AcceptHandler refusing incomming connection from %s",
                     HostPort(remote).c_str());
        owner->DestroyEventHandler(handler);
        return 0;
    }
    handler->AcceptedFrom(remote);
    SYS_LOG_INFO(GetLogger(), "IncomingConnectionHandler", "[in]: (fd=%d) Accepting connection at port %u from %s",
                 static_cast<int>(handler->get_handle()), unsigned(port), HostPort(remote).c_str());
    owner->AddConnectedEventHandler(handler, remote);
    return 0;
}

// Shuts the listener down and ends with its deletion. The check for an invalid handle makes a call
// on an already closed listener do nothing.
int IncomingConnectionHandler::handle_close(ACE_HANDLE handle, ACE_Reactor_Mask)
{
    if (handle == ACE_INVALID_HANDLE || acceptor.get_handle() == ACE_INVALID_HANDLE)
        return 0;
    SYS_LOG_INFO(GetLogger(), "IncomingConnectionHandler", "[close]: Closing listening socket (%d)",
                 static_cast<int>(acceptor.get_handle()));
    // This must come before the close: the reactor finds the entry through get_handle, which has
    // no valid descriptor afterwards. DONT_CALL keeps the removal from entering handle_close
    // again.
    if (reactor())
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    // Closing also invalidates the handle, which tells DeleteListener that the reactor removal is
    // already done.
    acceptor.close();
    // Nothing of this object may be touched after this.
    owner->ListenerClosed(this);
    return 0;
}

// Gives message type 205 a registered handler, although its content calls for no action.
InactivityResponseMessageHandler::InactivityResponseMessageHandler(NetworkInterface* owner_)
    : MessageHandler(owner_, 205, false)
{
}

void InactivityResponseMessageHandler::HandleMessage(unsigned int, const RefCountedMessage&)
{
}

ServerNetworkInterface::ServerNetworkInterface(ACE_Reactor* reactor)
    : NetworkInterface(reactor, kServerBufferSize, kServerBufferSize)
{
    Construct(new QuickSortedPacketQueue(), kServerBufferSize, kServerBufferSize);
}

ServerNetworkInterface::ServerNetworkInterface(ACE_Reactor* reactor, PacketQueue* queue, std::uint32_t inputSize,
                                               std::uint32_t outputSize)
    : NetworkInterface(reactor, inputSize, outputSize)
{
    Construct(queue, inputSize, outputSize);
}

// The listeners point back to this object and use it on accept, so they are closed while it is
// still whole.
ServerNetworkInterface::~ServerNetworkInterface()
{
    CloseAll();
    tcpListeners.clear();
    udpListeners.clear();
}

// Common part of both constructors. Types 204 and 205 get a handler only where none is registered
// yet, so an existing one is kept. Starting lastTimeoutCheck at the current time puts the first
// timeout sweep a quarter of the timeout later.
void ServerNetworkInterface::Construct(PacketQueue* queue, std::uint32_t inputSize, std::uint32_t outputSize)
{
    lastTimeoutCheck = GetTime();
    if (!GetMessageHandler(205))
        AddMessageHandler(new InactivityResponseMessageHandler(this));
    if (!GetMessageHandler(204))
        AddMessageHandler(new InactivityProbeMessageHandler(this));
    SetPacketQueue(queue);
    SetBufferSizes(inputSize, outputSize);
}

// The address is local to this call, so a port picked by the system for port 0 is not reported
// back; GetTCPListeningPorts shows it, or the overload taking an address.
bool ServerNetworkInterface::ListenTCP(std::uint16_t port, int backlog, Protocol* protocol,
                                       AcceptHandler* acceptHandler)
{
    ACE_INET_Addr address(port);
    return ListenTCP(address, backlog, protocol, acceptHandler);
}

// Returns true only once the listener is open, registered and in the map. The buffer sizes are
// copied now, so later changes to the interface's sizes reach this listener only if a copied size
// is 0.
bool ServerNetworkInterface::ListenTCP(ACE_INET_Addr& address, int backlog, Protocol* protocol,
                                       AcceptHandler* acceptHandler)
{
    Guard guard(GetLock());
    auto* const listener = new IncomingConnectionHandler(this, protocol, acceptHandler, GetInputBufferSize(),
                                                         GetOutputBufferSize());
    // The order matters: GetPort is final only after Listen, and the duplicate check must precede
    // registration. Two local addresses may both bind port 5000, but the map has one place per
    // port, so the second listener is refused.
    if (!listener->Listen(address, backlog) || tcpListeners.count(listener->GetPort())
        || !listener->RegisterInReactor()) {
        // Nobody else would ever close its socket.
        DeleteListener(listener);
        return false;
    }
    tcpListeners[listener->GetPort()] = listener;
    return true;
}

bool ServerNetworkInterface::ListenUDP(std::uint16_t port, Protocol* protocol)
{
    return ListenUDP(port, protocol, 0);
}

bool ServerNetworkInterface::ListenUDP(std::uint16_t port, Protocol* protocol, int option)
{
    ACE_INET_Addr address(port);
    return ListenUDP(address, protocol, option);
}

// Finds out by binding a temporary socket and closing it again. The answer holds only for that
// moment, and another process may take the port before the real listen. Any bind failure counts as
// taken, including a lack of permission for a low port. With loopbackOnly, a socket bound solely
// to another interface does not count.
bool ServerNetworkInterface::IsUdpPortFree(std::uint16_t port, bool loopbackOnly)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // the listen itself says why
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// Opens, checks, stores and then registers, all under the lock; each failure destroys the handler,
// so nothing is left behind when false is returned.
bool ServerNetworkInterface::ListenUDP(ACE_INET_Addr& address, Protocol* protocol, int)
{
    Guard guard(GetLock());
    UnconnectedEventHandler* const handler = CreateUnconnectedHandler(OrDefault(protocol));
    if (!handler)
        return false;
    if (!handler->Listen(address)) {
        DestroyEventHandler(handler);
        return false;
    }
    // Read only after Listen, from the same address object that Listen was given. A port still 0
    // cannot serve as a key, and a port already in the map would replace another handler's entry.
    const std::uint16_t port = address.get_port_number();
    if (port == 0 || udpListeners.count(port)) {
        DestroyEventHandler(handler);
        return false;
    }
    udpListeners[port] = handler;
    if (!handler->RegisterInReactor()) {
        // The entry goes before the handler does, so the map does not keep a dangling pointer.
        udpListeners.erase(port);
        DestroyEventHandler(handler);
        return false;
    }
    return true;
}

// Returns the id of a stream that stands for the whole group, or 0 on failure. No accept takes
// place for a group, so the stream is created here, right after the handler is registered.
std::uint32_t ServerNetworkInterface::JoinMultiCastGroup(const ACE_INET_Addr& group, std::uint32_t inputSize,
                                                         std::uint32_t outputSize, const char* localInterface,
                                                         Protocol* protocol, AcceptHandler* acceptHandler)
{
    Guard guard(GetLock());
    MCastEventHandler* const handler =
        CreateMulticastHandler(OrDefault(protocol), acceptHandler, inputSize, outputSize);
    if (!handler)
        return 0;
    handler->SetMCastAddr(group, localInterface);
    if (!handler->RegisterInReactor()) {
        DestroyEventHandler(handler);
        return 0;
    }
    // Groups share the map with plain UDP listeners, so StopListeningUDP with the group's port
    // ends the membership's handler too.
    udpListeners[group.get_port_number()] = handler;
    const std::uint32_t streamId = CreateStreamId(ClientIdentificationData(0, handler, group));
    // Never silent long enough to be dropped.
    if (!SetReceiveDateOfLastPacket(streamId, std::numeric_limits<std::uint64_t>::max()))
        SYS_LOG_WARN(GetLogger(), "ServerNetworkInterface", "[StreamId %u][JoinMultiCastGroup] StreamId not found",
                     streamId);
    return streamId;
}

std::uint32_t ServerNetworkInterface::JoinMultiCastGroup(const ACE_INET_Addr& group, const char* localInterface,
                                                         Protocol* protocol, AcceptHandler* acceptHandler)
{
    return JoinMultiCastGroup(group, GetInputBufferSize(), GetOutputBufferSize(), localInterface, protocol,
                              acceptHandler);
}

// Stops new connections only; those already accepted have handlers of their own and are not
// touched here. An unknown port is ignored.
void ServerNetworkInterface::StopListeningTCP(std::uint16_t port)
{
    Guard guard(GetLock());
    const auto found = tcpListeners.find(port);
    if (found == tcpListeners.end())
        return;
    IncomingConnectionHandler* const listener = found->second;
    tcpListeners.erase(found);
    DeleteListener(listener);
}

void ServerNetworkInterface::StopListeningUDP(std::uint16_t port)
{
    Guard guard(GetLock());
    const auto found = udpListeners.find(port);
    if (found == udpListeners.end())
        return;
    EventHandler* const handler = found->second;
    udpListeners.erase(found);
    DestroyEventHandler(handler);
}

// A snapshot in ascending port order; listeners may come and go once the lock is released.
std::vector<std::uint16_t> ServerNetworkInterface::GetTCPListeningPorts() const
{
    Guard guard(GetLock());
    std::vector<std::uint16_t> ports;
    for (const auto& entry : tcpListeners)
        ports.push_back(entry.first);
    return ports;
}

std::vector<std::uint16_t> ServerNetworkInterface::GetUDPListeningPorts() const
{
    Guard guard(GetLock());
    std::vector<std::uint16_t> ports;
    for (const auto& entry : udpListeners)
        ports.push_back(entry.first);
    return ports;
}

// The interface keeps ownership. The lock ends with this call, so the pointer is good only until
// the listener is stopped or closed.
IncomingConnectionHandler* ServerNetworkInterface::GetTCPListener(std::uint16_t port) const
{
    Guard guard(GetLock());
    const auto found = tcpListeners.find(port);
    return found == tcpListeners.end() ? nullptr : found->second;
}

// Expects the listener to be out of the map already, or never to have entered it. A listener
// coming from handle_close has an invalid handle by now, so the reactor step is skipped.
void ServerNetworkInterface::DeleteListener(IncomingConnectionHandler* listener)
{
    // Removal must not call back into handle_close, which would delete it again.
    if (listener->reactor() && listener->get_handle() != ACE_INVALID_HANDLE)
        listener->reactor()->remove_handler(listener,
                                            ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    delete listener;
}

// Last step of a listener's own handle_close. It searches by pointer rather than by port, so it
// cannot remove a different listener that holds the same port.
void ServerNetworkInterface::ListenerClosed(IncomingConnectionHandler* listener)
{
    Guard guard(GetLock());
    for (auto entry = tcpListeners.begin(); entry != tcpListeners.end(); ++entry)
        if (entry->second == listener) {
            // Erasing invalidates the iterator, so the loop has to end here.
            tcpListeners.erase(entry);
            break;
        }
    DeleteListener(listener);
}

void ServerNetworkInterface::PushMessage(std::uint32_t streamId, Message& message, const ClientIdBase& id, bool touch)
{
    Guard guard(GetLock());
    PushMessageNoLock(streamId, message, id, touch);
}

// Holds the lock across the whole batch. A stream without a handler is logged and passed over, and
// the remaining ones are still served.
void ServerNetworkInterface::PushMessage(const std::vector<std::uint32_t>& streamIds, Message& message, bool touch)
{
    Guard guard(GetLock());
    for (const std::uint32_t streamId : streamIds)
        PushMessageNoLock(streamId, message, GetClientIdBase(streamId), touch);
}

void ServerNetworkInterface::PushMessage(std::uint32_t streamId, Message& message, bool touch)
{
    Guard guard(GetLock());
    PushMessageNoLock(streamId, message, GetClientIdBase(streamId), touch);
}

// The caller must hold the lock. The caller gets no result: a missing handler is logged, while a
// message that CanSend turns down is dropped without a trace.
void ServerNetworkInterface::PushMessageNoLock(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                               bool touch)
{
    if (!id.handler) {
        SYS_LOG_ERROR(GetLogger(), "ServerNetworkInterface",
                      "[PushMessage] Trying to send something to NULL EventHandler StreamId[%u]", streamId);
        return;
    }
    if (id.handler->CanSend(message))
        id.handler->SendMessage(streamId, message, id.peerKey, touch);
}

void ServerNetworkInterface::PushMessageToStream(std::uint32_t streamId, Message& message)
{
    PushMessage(streamId, message, true);
}

void ServerNetworkInterface::PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                               bool countAsActivity)
{
    PushMessage(streamId, message, id, countAsActivity);
}

// Sends a ready-made body to the identity supplied by the caller, without looking the stream up
// and without asking CanSend.
void ServerNetworkInterface::PushRawMessage(std::uint32_t streamId, ClientIdentificationData& identity, Data& body)
{
    Guard guard(GetLock());
    if (!identity.handler) {
        SYS_LOG_ERROR(GetLogger(), "ServerNetworkInterface",
                      "[PushRawMessage] Trying to send something to NULL EventHandler StreamId[%u]", streamId);
        return;
    }
    identity.handler->SendData(streamId, identity, body, false);
}

void ServerNetworkInterface::PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size)
{
    Guard guard(GetLock());
    const ClientIdBase id = GetClientIdBase(streamId);
    if (!id.handler) {
        SYS_LOG_ERROR(GetLogger(), "ServerNetworkInterface",
                      "[PushRawMessage] Trying to send something to NULL EventHandler StreamId[%u]", streamId);
        return;
    }
    id.handler->SendData(streamId, bytes, size, false);
}

// Goes through the handler's ResendMessage, so neither CanSend nor the touch flag plays a part.
void ServerNetworkInterface::ResentMessage(std::uint32_t streamId, Message& message)
{
    Guard guard(GetLock());
    const ClientIdBase id = GetClientIdBase(streamId);
    if (!id.handler) {
        SYS_LOG_ERROR(GetLogger(), "ServerNetworkInterface",
                      "[PushMessage] Trying to send something to NULL EventHandler StreamId[%u]", streamId);
        return;
    }
    id.handler->ResendMessage(streamId, message);
}

// Forwarding mode means that at least one stream has a nonzero peerKey. The scan runs on the first
// call and its answer is kept while forwardingKnown stays set. Callers hold the lock.
bool ServerNetworkInterface::IsForwarding()
{
    if (!forwardingKnown) {
        forwardingKnown = true;
        for (const std::uint32_t streamId : GetStreamIds())
            if (GetClientIdBase(streamId).peerKey != 0) {
                forwardingMode = true;
                break;
            }
    }
    return forwardingMode;
}

// A null excluded pointer means that no stream is left out. In forwarding mode, streams whose
// peerKey is 0 receive nothing.
void ServerNetworkInterface::Broadcast(const Message& message, const std::uint32_t* excluded)
{
    Guard guard(GetLock());
    const bool forwarding = IsForwarding();
    for (const std::uint32_t streamId : GetStreamIds()) {
        if (excluded && streamId == *excluded)
            continue;
        // Each stream needs its own copy because forwarding adds a session entry to it. With one
        // shared message and the keys 7 and 9, the second stream would get both entries instead of
        // just 9.
        Message copy = message.Clone(false);
        if (forwarding) {
            const std::uint32_t forwardId = GetClientIdBase(streamId).peerKey;
            if (forwardId == 0)
                continue;
            copy.GetSessionLayer().AddEntry(forwardId);
        }
        // Takes the lock a second time, which works only because the mutex is recursive.
        PushMessage(streamId, copy, true);
    }
}

// Does nothing outside forwarding mode. Within it, the bytes go out unchanged and without a
// session entry, also to streams whose peerKey is 0.
void ServerNetworkInterface::BroadcastRaw(const char* bytes, std::uint32_t size, const std::uint32_t* excluded)
{
    Guard guard(GetLock());
    if (!IsForwarding())
        return;
    for (const std::uint32_t streamId : GetStreamIds())
        if (!excluded || streamId != *excluded)
            PushRawMessage(streamId, bytes, size);
}

void ServerNetworkInterface::BroadcastMessage(const Message& message)
{
    Broadcast(message, nullptr);
}

void ServerNetworkInterface::BroadcastMessageExcept(const Message& message, std::uint32_t excluded)
{
    Broadcast(message, &excluded);
}

void ServerNetworkInterface::BroadcastRawMessage(const char* bytes, std::uint32_t size)
{
    BroadcastRaw(bytes, size, nullptr);
}

void ServerNetworkInterface::BroadcastRawMessageExcept(const char* bytes, std::uint32_t size, std::uint32_t excluded)
{
    BroadcastRaw(bytes, size, &excluded);
}

// Overwrites whatever the caller's message held, leaving a single message of type 204 with an
// empty body.
void ServerNetworkInterface::CreateInactivityProbe(RefCountedMessage& out)
{
    out = RefCountedMessage();
    out.GetApplicationLayer().AddMessage(204, Data());
}

// Listeners and UDP handlers go first, under the lock; the base class closes the rest after the
// lock is released.
void ServerNetworkInterface::CloseAll()
{
    {
        Guard guard(GetLock());
        std::map<std::uint16_t, IncomingConnectionHandler*> listeners;
        // The maps are emptied before anything is destroyed, so a call that comes back to them
        // during the teardown finds no half-deleted entry and cannot upset the loop.
        listeners.swap(tcpListeners);
        for (const auto& entry : listeners)
            DeleteListener(entry.second);
        std::map<std::uint16_t, EventHandler*> handlers;
        handlers.swap(udpListeners);
        for (const auto& entry : handlers)
            DestroyEventHandler(entry.second);
    }
    NetworkInterface::CloseAll();
}

// Probes quiet streams and closes dead ones. With a timeout of 60000, sweeps run at least 15000
// apart; a stream silent for 15000 is left alone, one silent for 15001 to 60000 is probed on each
// sweep, and one silent for 60001 is closed.
void ServerNetworkInterface::DetectTimeout(std::uint64_t now)
{
    Guard guard(GetLock());
    const std::uint64_t timeout = GetInactivityTimeout();
    // The first test also covers a clock reading older than the last sweep, where the unsigned
    // subtraction would wrap to a huge interval.
    if (now < lastTimeoutCheck || now - lastTimeoutCheck < timeout / 4)
        return;
    lastTimeoutCheck = now;
    for (const std::uint32_t streamId : GetStreamIds()) {
        const ClientIdentificationData identity = [&] {
            ClientIdentificationData out;
            GetClientIdentificationData(streamId, out);
            return out;
        }();
        const std::uint64_t received = GetReceiveDateOfLastPacket(streamId);
        // Streams with a peerKey are not timed here. A receive date beyond now is skipped before
        // the subtraction below can wrap, which is also how the maximum date set for multicast
        // streams exempts them.
        if (identity.peerKey != 0 || received > now)
            continue;
        const std::uint64_t silence = now - received;
        if (silence <= timeout / 4)
            continue;
        if (silence <= timeout) {
            RefCountedMessage probe;
            CreateInactivityProbe(probe);
            // Sent with touch false, so that the server's own probe is not counted as activity on
            // the stream.
            PushMessage(streamId, probe, false);
            continue;
        }
        SYS_LOG_INFO(GetLogger(), "ServerNetworkInterface",
                     "[DetectTimeout]: Detecting timeout [StreamId %u][Host %s][Timeout %llu]", streamId,
                     HostPort(GetRemoteAddress(streamId)).c_str(), static_cast<unsigned long long>(timeout));
        // Told before the connection is closed, and with the lock held: the handler may call back
        // into this interface on the same thread, but other threads wait until it returns.
        if (CloseHandler* const closeHandler = GetCloseHandler())
            closeHandler->StreamTimedOut(streamId);
        CloseConnection(streamId, true);
    }
}

} // namespace NET
