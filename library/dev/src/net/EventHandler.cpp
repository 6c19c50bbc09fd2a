/*
 * Turns the bytes a socket receives into messages for the NetworkInterface, and outgoing messages
 * into packets, for a handler run by an ACE reactor. The base class keeps the input in one growing
 * buffer whose held bytes lie at the front and whose free part follows; ParseInputData cuts whole
 * packets off the front and keeps the remainder for the next read. The unconnected handler serves
 * many peers through one UDP socket: Listen must come before RegisterInReactor, incoming datagrams
 * pass through ProcessReceived, and outgoing ones wait in outputQueue until handle_output sends
 * them. Port-unreachable answers close the stream concerned.
 */
#include "library/dev/src/net/EventHandler.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <linux/errqueue.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <ace/Guard_T.h>
#include <ace/IPC_SAP.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/CloseOnExec.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/SocketError.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace NET {

namespace {

// The buffer holds raw bytes and no pointers. Its owner must give it back with Free, as
// ResizeBufferFor and the destructor do.
char* AllocateBuffer(std::uint32_t size)
{
    return static_cast<char*>(SYS::GarbageCollector::AllocatePointerFree(size));
}

} // namespace

// The owner must not be null, since its reactor is read before the body runs.
EventHandler::EventHandler(NetworkInterface* owner_, std::uint32_t maxInputSize_, Protocol* protocol_)
    : ACE_Event_Handler(owner_->GetReactor())
    , owner(owner_)
    , protocol(protocol_)
    , buffer(AllocateBuffer(kInitialCapacity))
    , maxInputSize(maxInputSize_)
{
    // The derived part is not built yet, so the owner may keep this pointer but not call
    // overridden methods through it here.
    owner->AddLiveHandler(this);
}

EventHandler::~EventHandler()
{
    SYS::GarbageCollector::Free(buffer);
    // The owner must outlive its handlers: both calls below go through it, and they leave it no
    // pointer to this one.
    owner->ForgetEventHandler(this);
    owner->RemoveLiveHandler(this);
    sequenceCounters.clear();
}

// Falls back to the byte form, dropping the identity. A subclass whose byte form calls this one
// must override both, or the two would call each other without end.
void EventHandler::SendData(std::uint32_t streamId, ClientIdentificationData&, Data& packet, bool flag)
{
    SendData(streamId, packet.GetBytes(), packet.GetSize(), flag);
}

void EventHandler::AddConnectionHandler(ConnectionHandler*)
{
}

void EventHandler::AddConnectionHandlerAndNotify(ConnectionHandler*)
{
}

// Answers true although nothing was ever kept here, in line with the empty methods that add and
// clear.
bool EventHandler::RemoveConnectionHandler(ConnectionHandler*)
{
    return true;
}

void EventHandler::ClearConnectionHandlers()
{
}

bool EventHandler::CanSend(const Message&)
{
    return true;
}

// When an override answers false, SendMessage leaves the stream's last-packet date alone even if
// its caller asked for a refresh.
bool EventHandler::SendCountsAsActivity()
{
    return true;
}

bool EventHandler::ResizeBufferIfNeeded(const ACE_IPC_SAP& socket)
{
    int waiting = 0;
    if (ACE_OS::ioctl(socket.get_handle(), FIONREAD, &waiting) == -1) {
        SYS_LOG_ERROR(GetLogger(), "EventHandler", "ioctl error [%s]", strerror(errno));
        return false;
    }
    // For a UDP socket FIONREAD gives the size of the next datagram, not of the whole queue, so
    // the free part is made to fit one whole datagram.
    return ResizeBufferFor(static_cast<std::uint32_t>(waiting));
}

// Doubles the capacity until `waiting` bytes fit behind the held ones. With capacity 4096, 3000
// held and 5000 waiting, 1096 free bytes are too few; 8192 leaves 5192, which is enough. On false
// the buffer and its contents are unchanged.
bool EventHandler::ResizeBufferFor(std::uint32_t waiting)
{
    if (free >= waiting)
        return true;
    const std::uint32_t held = GetHeld();
    // 64 bits wide, so that doubling a large 32-bit capacity cannot wrap to a small number.
    std::uint64_t grown = capacity;
    while (grown - held < waiting && grown < maxInputSize)
        grown *= 2;
    // The last doubling may overshoot the limit: from 8192 with a limit of 10000 it gives 16384,
    // which is refused rather than cut down to 10000.
    if (grown > maxInputSize || grown - held < waiting) {
        SYS_LOG_ERROR(GetLogger(), "EventHandler", "Max buffer size reached (%llu)",
                      static_cast<unsigned long long>(grown));
        return false;
    }
    char* const larger = AllocateBuffer(static_cast<std::uint32_t>(grown));
    std::memcpy(larger, buffer, held);
    SYS::GarbageCollector::Free(buffer);
    buffer = larger;
    // Must come before capacity is overwritten, as the gain is the difference between the new and
    // the old capacity.
    free += static_cast<std::uint32_t>(grown) - capacity;
    capacity = static_cast<std::uint32_t>(grown);
    return true;
}

// Does not grow the buffer: the caller makes room first, or gets false with nothing copied.
bool EventHandler::AppendInput(const char* bytes, std::uint32_t size)
{
    if (size > free)
        return false;
    std::memcpy(GetFreePart(), bytes, size);
    free -= size;
    return true;
}

void EventHandler::EndOnBadInput(std::uint32_t read, std::uint32_t held, const ACE_INET_Addr& sender)
{
    SYS_LOG_WARN(GetLogger(), "EventHandler", "Bad data ! Closing the stream (read %u/used %u/size %u bytes)(%s)", read,
                 held, capacity, HostPort(sender).c_str());
    EmptyInputBuffer();
    // Only a mark: the stream is not closed here, and the emptied buffer leaves nothing for a
    // further parse.
    endingInput = true;
}

// Hands each complete packet at the front of the buffer to the owner, then moves the rest down.
// With 100 bytes held and two packets of 40, read ends at 80, the last 20 bytes move to the front
// and 80 bytes become free.
void EventHandler::ParseInputData(const ACE_INET_Addr& sender)
{
    const TransportProtocol& transport = protocol->GetTransportProtocol();
    const std::uint32_t held = GetHeld();
    if (held == 0)
        return;
    // The transport judges the whole input before anything is cut, so on a failure no message of
    // this buffer reaches the owner and the count read is 0.
    if (!transport.IsValid(buffer, held)) {
        if (transport.EndsStreamOnBadInput()) {
            EndOnBadInput(0, held, sender);
            return;
        }
        SYS_LOG_WARN(GetLogger(), "EventHandler",
                     "Buffer corrupted (reported by upper layer)! Discarding input buffer (%u used / %u bytes)(%s)",
                     held, capacity, HostPort(sender).c_str());
        EmptyInputBuffer();
        return;
    }
    std::uint32_t read = 0;
    bool bad = false;
    {
        // Cleared however the cut ends, a handler's exception included.
        struct CutEnd
        {
            bool& cutting;
            ~CutEnd() { cutting = false; }
        } cutEnd{cutting};
        cutting = true;
        const NetworkInterface::ReadScope readScope;
        while (read < held && !cutStopped) {
            // A new message for each packet, so no layer content carries over from the one before.
            Message message;
            // Each packet within its own 4 + L bytes, its layers ending there.
            const int size = protocol->ReadPacket(buffer + read, held - read, message);
            if (size < 0) {
                bad = true;
                break;
            }
            // The packet is not complete yet; its bytes stay for the next read to extend.
            if (size == 0)
                break;
            const std::uint32_t streamId = owner->FindOrCreateStreamId(message.GetSessionLayer(), sender, this);
            // A packet without a stream, or one the owner does not take, ends the cut before read
            // is advanced, so it stays at the front of the buffer.
            if (streamId == 0 || !owner->ReadPacket(streamId, message))
                break;
            read += static_cast<std::uint32_t>(size);
        }
    }
    // A handler run by the cut closed the stream: the rest of the input is nobody's.
    if (cutStopped)
        return;
    if (bad && transport.EndsStreamOnBadInput()) {
        EndOnBadInput(read, held, sender);
        return;
    }
    if (bad) {
        SYS_LOG_WARN(GetLogger(), "EventHandler",
                     "Bad data ! Discarding input buffer (read %u/used %u/size %u bytes)(%s)", read, held, capacity,
                     HostPort(sender).c_str());
        // Packet boundaries are lost after a bad packet, so the bytes behind it go as well. The
        // packets cut before it have already been delivered.
        EmptyInputBuffer();
        return;
    }
    // A full buffer at its limit with no packet cut could never take the bytes that would complete
    // one, so it is emptied unless keepsFullInput asks otherwise.
    if (free == 0 && capacity >= maxInputSize && read == 0 && !keepsFullInput) {
        SYS_LOG_WARN(GetLogger(), "EventHandler",
                     "Msg too large for input buffer(%u bytes) ! Discarding input buffer(%s)", capacity,
                     HostPort(sender).c_str());
        EmptyInputBuffer();
        return;
    }
    if (read > 0) {
        // The ranges can overlap when more than half of the held bytes remain, hence memmove and
        // not memcpy.
        std::memmove(buffer, buffer + read, held - read);
        free += read;
    }
}

// Called when a datagram could not be taken in. If the held start of a packet stayed, the next
// datagram would be joined to it as though nothing were missing between them.
void EventHandler::DropPacketBrokenByLostDatagram(const char* handlerName)
{
    if (GetHeld() == 0)
        return;
    SYS_LOG_WARN(GetLogger(), handlerName, "A datagram was dropped: the %u bytes of the packet begun before it go too",
                 GetHeld());
    EmptyInputBuffer();
}

// The steps change the message in turn, so the copy to the output must come last: whatever is set
// after it would not be in the packet.
void EventHandler::SendMessage(std::uint32_t streamId, Message& message, std::uint32_t peerKey, bool refreshActivity)
{
    SessionLayer& session = message.GetSessionLayer();
    // A session layer that already has an entry is left as it is, and a key of 0 means there is
    // none to add.
    if (peerKey != 0 && session.GetEntryCount() == 0)
        session.AddEntry(peerKey);
    owner->NumberOutgoingPacket(this, streamId, message);
    owner->MarkReliableIfNeeded(streamId, message);
    owner->ApplyPreSendHook(streamId, message);
    if (refreshActivity && SendCountsAsActivity())
        owner->SetReceiveDateOfLastPacketNoLock(streamId);
    DirectCopyToOutputBuffer(streamId, message);
}

// Unlike SendMessage, this neither numbers the packet nor marks it reliable again, and it does not
// refresh the stream's activity date.
void EventHandler::ResendMessage(std::uint32_t streamId, Message& message)
{
    for (const ApplicationLayer::Entry& entry : message.GetApplicationLayer().GetMessages()) {
        MessageHandler* handler = nullptr;
        {
            // The lock covers the lookup only. It is released before the handler's callbacks run,
            // so they do not hold up other threads that need it.
            ACE_Guard<ACE_Recursive_Thread_Mutex> guard(owner->GetLock());
            handler = owner->GetMessageHandler(entry.first);
        }
        if (handler) {
            handler->OnMessageSend(streamId, message);
            handler->OnMessageResent(streamId, message);
        }
    }
    ClientIdentificationData identity;
    if (owner->GetClientIdentificationData(streamId, identity) && identity.peerKey != 0)
        message.GetSessionLayer().AddEntry(identity.peerKey);
    DirectCopyToOutputBuffer(streamId, message);
}

// Makes the socket non-blocking and raises its kernel buffers where they are smaller than asked;
// larger ones are never reduced. A failed setsockopt is ignored, and the socket then works with
// the buffer it has.
void EventHandler::SetUpSocket(ACE_IPC_SAP& socket, std::uint32_t maxInputSize, int sendBufferSize)
{
    socket.enable(ACE_NONBLOCK);
    const ACE_HANDLE handle = socket.get_handle();
    int current = 0;
    int length = sizeof current;
    if (ACE_OS::getsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&current), &length) == 0
        && current < static_cast<int>(maxInputSize)) {
        int wanted = static_cast<int>(maxInputSize);
        ACE_OS::setsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&wanted), sizeof wanted);
    }
    // getsockopt writes the length back, so it is set again before the second call.
    length = sizeof current;
    if (ACE_OS::getsockopt(handle, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&current), &length) == 0
        && current < sendBufferSize)
        ACE_OS::setsockopt(handle, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBufferSize),
                           sizeof sendBufferSize);
}

UnconnectedEventHandler::UnconnectedEventHandler(std::uint32_t maxInputSize, NetworkInterface* owner_,
                                                 Protocol* protocol_, AcceptHandler* acceptHandler_)
    : EventHandler(owner_, maxInputSize, protocol_)
    , acceptHandler(acceptHandler_)
{
}

UnconnectedEventHandler::~UnconnectedEventHandler()
{
    if (socket.get_handle() != ACE_INVALID_HANDLE) {
        // Unregistering comes before the close, because the reactor finds the handler by its
        // socket handle. DONT_CALL keeps it from calling handle_close on an object being
        // destroyed.
        if (reactor())
            reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        socket.close();
    }
}

// Binds the socket and writes the bound port back into `address`: a caller passing port 0 learns
// there which port the system chose.
bool UnconnectedEventHandler::Listen(ACE_INET_Addr& address)
{
    if (socket.open(address, AF_INET, 0, 0) == -1) {
        SYS_LOG_ERROR(GetLogger(), "UnconnectedEventHandler", "[Start]: Error while opening listening socket (%s)",
                      SystemError(errno).c_str());
        return false;
    }
    SetCloseOnExec(socket.get_handle());
    ACE_INET_Addr bound;
    socket.get_local_addr(bound);
    address.set_port_number(bound.get_port_number());
    SYS_LOG_INFO(GetLogger(), "UnconnectedEventHandler",
                 "[Start]: (fd=%d) Listening in UDP on address %s (UnconnectedEventHandler=%p)",
                 static_cast<int>(socket.get_handle()), HostPort(address).c_str(), static_cast<void*>(this));
    return true;
}

// Needs the socket opened by Listen, as the reactor takes the handle from get_handle. WRITE_MASK
// is not asked for here; Queue adds it when there is something to send.
bool UnconnectedEventHandler::RegisterInReactor()
{
    SetUpSocket(socket, GetMaxInputSize(), kSendBufferSize);
    // Port-unreachable answers reach an unconnected socket only this way.
    const int on = 1;
    ACE_OS::setsockopt(socket.get_handle(), IPPROTO_IP, IP_RECVERR, reinterpret_cast<const char*>(&on), sizeof on);
    if (reactor()->register_handler(this, ACE_Event_Handler::READ_MASK | ACE_Event_Handler::ACCEPT_MASK) == -1) {
        SYS_LOG_ERROR(GetLogger(), "UnconnectedEventHandler", "[Start]: Error while registering in ACE_Reactor (%s)",
                      SystemError(errno).c_str());
        return false;
    }
    return true;
}

// Only queues: the datagram leaves later, from handle_output. The identity's address alone decides
// where it goes.
void UnconnectedEventHandler::SendData(std::uint32_t, ClientIdentificationData& identity, Data& packet, bool)
{
    SYS_LOG_DEBUG(GetLogger(), "UnconnectedEventHandler", "[Send]: (fd=%d) Flagging %u bytes to be sent to %s",
                  static_cast<int>(socket.get_handle()), packet.GetSize(), HostPort(identity.address).c_str());
    Queue(identity.address, packet);
}

void UnconnectedEventHandler::SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flag)
{
    ClientIdentificationData identity;
    if (!owner->GetClientIdentificationData(streamId, identity)) {
        SYS_LOG_WARN(GetLogger(), "UnconnectedEventHandler", "[Send]: unknown streamId %u, %u bytes dropped",
                     streamId, size);
        return;
    }
    // The caller's bytes may not outlive the call.
    Data copy(size, bytes);
    SendData(streamId, identity, copy, flag);
}

// The queue shares the packet's bytes by reference count, so a body must not be changed after it
// is queued.
void UnconnectedEventHandler::Queue(const ACE_INET_Addr& address, const Data& packet)
{
    outputQueue.emplace_back(address, packet);
    // The flag keeps write events to one registration however many packets are queued;
    // handle_output clears it once the queue is empty.
    if (!writeNotification && reactor() && socket.get_handle() != ACE_INVALID_HANDLE) {
        writeNotification = true;
        reactor()->register_handler(this, ACE_Event_Handler::WRITE_MASK);
    }
}

// The handle is invalid afterwards, so Queue asks for no write events and the destructor skips its
// cleanup.
void UnconnectedEventHandler::CloseSocket()
{
    socket.close();
}

ACE_INET_Addr UnconnectedEventHandler::GetRemoteAddress(std::uint32_t streamId)
{
    ClientIdentificationData identity;
    // The result is not checked: for an unknown stream the address is that of a
    // default-constructed identity.
    owner->GetClientIdentificationData(streamId, identity);
    return identity.address;
}

ACE_INET_Addr UnconnectedEventHandler::GetLocalAddress()
{
    ACE_INET_Addr address;
    if (socket.get_local_addr(address) == -1)
        return ACE_INET_Addr();
    return address;
}

// The socket serves other streams too, so it stays open and only the owner's record of this stream
// goes.
void UnconnectedEventHandler::CloseStream(std::uint32_t streamId, bool)
{
    owner->ForgetStream(streamId);
}

void UnconnectedEventHandler::DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message)
{
    ClientIdentificationData identity;
    if (!owner->GetClientIdentificationData(streamId, identity)) {
        SYS_LOG_WARN(GetLogger(), "UnconnectedEventHandler", "[Send]: unknown streamId %u, message dropped", streamId);
        return;
    }
    const unsigned int size = protocol->GetPacketSize(message);
    // Only a warning: the message is still sent. The size is widened before it is multiplied, so
    // 2000 bytes are logged as 16000 bits without a 32-bit overflow.
    if (size > owner->GetLargeMessageThreshold()) {
        const auto& messages = message.GetApplicationLayer().GetMessages();
        SYS_LOG_WARN(GetBandwidthLogger(), "UnconnectedEventHandler",
                     "Message %s is a bit large: %llubits! Beware of bandwidth issue",
                     messages.empty() ? "" : DescribeMessageType(messages[0].first).c_str(),
                     static_cast<unsigned long long>(size) * 8);
    }
    // The size computed above must be exactly what WritePacket is given, as the body starts
    // uninitialised. If writing fails, the body is released on return and nothing is queued.
    Data packet = Data::Allocate(size);
    if (!protocol->WritePacket(message, packet.GetWritableBytes(), size))
        return;
    SYS_LOG_DEBUG(GetLogger(), "UnconnectedEventHandler", "[Send]: (fd=%d) Flagging %u bytes to be sent to %s",
                  static_cast<int>(socket.get_handle()), size, HostPort(identity.address).c_str());
    Queue(identity.address, packet);
}

ACE_HANDLE UnconnectedEventHandler::get_handle() const
{
    return socket.get_handle();
}

// Takes a datagram already read by someone else and puts it where handle_input would have received
// it, so both ways share ProcessReceived.
void UnconnectedEventHandler::ReceiveDatagram(const char* bytes, std::uint32_t size, const ACE_INET_Addr& sender)
{
    if (!ResizeBufferFor(size)) {
        DropPacketBrokenByLostDatagram("UnconnectedEventHandler");
        return;
    }
    std::memcpy(GetFreePart(), bytes, size);
    ProcessReceived(size, sender);
}

// Expects the datagram's bytes in the free part but not yet counted as held. A refused sender's
// bytes therefore need no removal: the next datagram overwrites them.
void UnconnectedEventHandler::ProcessReceived(std::uint32_t received, const ACE_INET_Addr& sender)
{
    if (acceptHandler && !acceptHandler->Accept(sender)) {
        SYS_LOG_WARN(GetLogger(), "UnconnectedEventHandler", "AcceptHandler refusing incomming connection from %s",
                     HostPort(sender).c_str());
        return;
    }
    if (GetHeld() > 0 && sender != leftoverSender) {
        // Never complete one peer's packet with another's bytes.
        SYS_LOG_WARN(GetLogger(), "UnconnectedEventHandler",
                     "Dropping %u bytes left by %s: the next datagram comes from %s", GetHeld(),
                     HostPort(leftoverSender).c_str(), HostPort(sender).c_str());
        // The move must precede the emptying, since the free part's start depends on the bytes
        // held. With 30 old bytes and 50 new ones, the new ones move from offset 30 to 0, and
        // Consume then counts 50.
        std::memmove(const_cast<char*>(GetInputBuffer()), GetFreePart(), received);
        EmptyInputBuffer();
    }
    Consume(received);
    owner->CountReceivedBytes(received);
    SYS_LOG_DEBUG(GetLogger(), "UnconnectedEventHandler", "[in]: Receiving UDP packet from host %s",
                 HostPort(sender).c_str());
    ParseInputData(sender);
    leftoverSender = sender;
}

// Takes at most one entry from the socket's error queue, without waiting. True means an entry was
// taken, whether or not it was a refused port; false means none could be read.
bool UnconnectedEventHandler::ReadErrorQueue()
{
    sockaddr_in destination{};
    char control[512];
    char data[1];
    iovec vector{data, sizeof data};
    msghdr header{};
    header.msg_name = &destination;
    header.msg_namelen = sizeof destination;
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    if (recvmsg(socket.get_handle(), &header, MSG_ERRQUEUE | MSG_DONTWAIT) < 0)
        return false;
    for (cmsghdr* message = CMSG_FIRSTHDR(&header); message; message = CMSG_NXTHDR(&header, message)) {
        if (message->cmsg_level != IPPROTO_IP || message->cmsg_type != IP_RECVERR)
            continue;
        const auto* const error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(message));
        if (error->ee_errno == ECONNREFUSED) {
            // For an error queue entry the name filled in by recvmsg is the destination of the
            // datagram that failed, which leads to the stream.
            PortUnreachable(ACE_INET_Addr(&destination, sizeof destination));
            return true;
        }
    }
    return true;
}

void UnconnectedEventHandler::PortUnreachable(const ACE_INET_Addr& destination)
{
    std::uint32_t streamId = 0;
    // No stream may be left for that address, as the answer can arrive after the stream was
    // closed; it is then ignored.
    if (!owner->FindStreamOfHandlerByAddress(this, destination, streamId))
        return;
    SYS_LOG_ERROR(GetLogger(), "UnconnectedEventHandler", "[in]: ICMP Error port unreachable%u", streamId);
    // The listener is optional, and is told before the owner closes the connection.
    if (CloseHandler* const closeHandler = owner->GetCloseHandler())
        closeHandler->StreamClosed(streamId);
    owner->CloseConnection(streamId, true);
}

// Returns 0 even after errors: on -1 the reactor would remove the handler and call handle_close,
// closing the socket for all its peers.
int UnconnectedEventHandler::handle_input(ACE_HANDLE)
{
    if (ReadErrorQueue())
        return 0;
    if (!ResizeBufferIfNeeded(socket)) {
        // Left in the socket it would be reported readable for ever.
        char discard[1];
        ACE_INET_Addr sender;
        // One byte of room is enough: receiving from a datagram socket discards whatever part of
        // the datagram does not fit.
        socket.recv(discard, sizeof discard, sender);
        DropPacketBrokenByLostDatagram("UnconnectedEventHandler");
        return 0;
    }
    ACE_INET_Addr sender;
    const ssize_t received = socket.recv(GetFreePart(), GetFree(), sender);
    if (received < 0) {
        // A pending socket error can make recv itself fail, and its entry may have been queued
        // since the check above.
        ReadErrorQueue();
        return 0;
    }
    ProcessReceived(static_cast<std::uint32_t>(received), sender);
    return 0;
}

ssize_t UnconnectedEventHandler::SendDatagram(const char* bytes, std::size_t size, const ACE_INET_Addr& to)
{
    return socket.send(bytes, size, to);
}

// Sends queued packets in order until the queue is done or a send fails, then erases the handled
// ones in one go.
int UnconnectedEventHandler::handle_output(ACE_HANDLE)
{
    std::size_t done = 0;
    for (; done < outputQueue.size(); ++done) {
        const auto& entry = outputQueue[done];
        const ssize_t sent = SendDatagram(entry.second.GetBytes(), entry.second.GetSize(), entry.first);
        if (sent < 0) {
            // Saved at once, because the logging calls may change errno.
            const int error = errno;
            if (error != EWOULDBLOCK && error != EAGAIN)
                SYS_LOG_ERROR(GetLogger(), "UnconnectedEventHandler",
                              "[out]: Network error (%s) fd %d %s size %u", SystemError(error).c_str(),
                              static_cast<int>(socket.get_handle()), HostPort(entry.first).c_str(),
                              entry.second.GetSize());
            // The failed packet counts as handled too. If the third of five fails, done goes from
            // 2 to 3, three entries are erased and two wait for the next write event.
            ++done;
            break;
        }
        owner->CountSentBytes(static_cast<std::uint32_t>(sent));
        SYS_LOG_DEBUG(GetLogger(), "UnconnectedEventHandler", "[out]: (fd=%d) Effectively sending (%zd bytes / %u) to %s",
                      static_cast<int>(socket.get_handle()), sent, entry.second.GetSize(),
                      HostPort(entry.first).c_str());
    }
    outputQueue.erase(outputQueue.begin(), outputQueue.begin() + static_cast<std::ptrdiff_t>(done));
    if (outputQueue.empty() && writeNotification) {
        writeNotification = false;
        // An idle UDP socket is nearly always writable, so staying registered would wake the loop
        // for nothing. Without DONT_CALL the reactor would call handle_close, which closes the
        // socket.
        reactor()->remove_handler(this, ACE_Event_Handler::WRITE_MASK | ACE_Event_Handler::DONT_CALL);
    }
    return 0;
}

// Closes the socket but does not delete the handler; the destructor later finds the handle invalid
// and skips its own cleanup.
int UnconnectedEventHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask)
{
    SYS_LOG_DEBUG(GetLogger(), "UnconnectedEventHandler", "[close]: Closing me (fd=%d)",
                  static_cast<int>(socket.get_handle()));
    socket.close();
    return 0;
}

} // namespace NET
