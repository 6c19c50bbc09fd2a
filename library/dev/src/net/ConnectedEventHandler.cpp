/*
 * Carries one connected TCP or UDP socket between the ACE reactor and the owning NetworkInterface.
 * Input runs from handle_input through Receive into the inherited buffer, then through CutInput to
 * the parser, whose message handlers may close the stream. Output is queued by SendData or
 * DirectCopyToOutputBuffer, and leaves through WriteOutput or WriteHeldNow, with WRITE events
 * requested while bytes are held. A connect started without waiting ends in CompleteConnect, on
 * the first event the reactor delivers. CloseStream and handle_close share the closing flag, so
 * the socket is torn down once, and after either of them the object may be gone.
 */
#include "library/dev/src/net/ConnectedEventHandler.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <ace/ACE.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/Reactor.h>
#include <ace/SOCK_Connector.h>

#include "library/dev/src/net/CloseOnExec.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/SocketError.h"

namespace NET {

// The output buffer starts at kInitialOutputCapacity whatever maxOutputSize is. outputCapacity and
// outputFree start from the same constant, and the three must agree, because the place of the next
// byte is computed from them.
ConnectedEventHandler::ConnectedEventHandler(NetworkInterface* owner_, std::uint32_t maxInputSize,
                                             std::uint32_t maxOutputSize_, Protocol* protocol_,
                                             bool automaticReconnection_)
    : EventHandler(owner_, maxInputSize, protocol_)
    , maxOutputSize(maxOutputSize_)
    , outputBuffer(kInitialOutputCapacity)
{
    automaticReconnection = automaticReconnection_;
}

// GetSocket() is pure virtual again by the time this runs, and the derived socket member is
// already destroyed. That is why the derived destructors call RemoveFromReactorAndClose
// themselves.
ConnectedEventHandler::~ConnectedEventHandler() = default;

// Can be repeated: the first call leaves an invalid handle, so a later one, such as the one from a
// derived destructor, returns at once.
void ConnectedEventHandler::RemoveFromReactorAndClose()
{
    ACE_SOCK& socket = GetSocket();
    if (socket.get_handle() == ACE_INVALID_HANDLE)
        return;
    // The reactor finds the registration through get_handle(), so this must come before the handle
    // is closed or reset. DONT_CALL keeps it from calling handle_close back.
    if (reactor())
        reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
    writeNotification = false;
    // A handed-in socket belongs to whoever handed it in.
    if (attachedHandle)
        socket.set_handle(ACE_INVALID_HANDLE);
    else
        socket.close();
}

bool ConnectedEventHandler::RegisterInReactor()
{
    SetUpSocket(GetSocket(), GetMaxInputSize(), static_cast<int>(maxOutputSize));
    ACE_Reactor_Mask mask = ACE_Event_Handler::READ_MASK;
    if (HasOutput()) {
        // WRITE is requested just when bytes are held. A writable socket with nothing to send
        // would otherwise wake the reactor again and again.
        mask |= ACE_Event_Handler::WRITE_MASK;
        writeNotification = true;
    }
    if (!reactor() || reactor()->register_handler(this, mask) == -1) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[Start]: Error while registering in ACE_Reactor (%s)",
                      SystemError(errno).c_str());
        writeNotification = false;
        return false;
    }
    return true;
}

void ConnectedEventHandler::AddConnectionHandler(ConnectionHandler* handler)
{
    if (handler && std::find(connectionHandlers.begin(), connectionHandlers.end(), handler) == connectionHandlers.end())
        connectionHandlers.push_back(handler);
}

// The handler learns the present state at once instead of waiting for the next change. One that is
// already listed is not added twice, but it is still notified.
void ConnectedEventHandler::AddConnectionHandlerAndNotify(ConnectionHandler* handler)
{
    if (!handler)
        return;
    AddConnectionHandler(handler);
    owner->NotifyConnectionHandler(handler, connected ? kComplete : kDrop, GetStream());
}

bool ConnectedEventHandler::RemoveConnectionHandler(ConnectionHandler* handler)
{
    const auto found = std::find(connectionHandlers.begin(), connectionHandlers.end(), handler);
    if (found == connectionHandlers.end())
        return false;
    connectionHandlers.erase(found);
    return true;
}

void ConnectedEventHandler::ClearConnectionHandlers()
{
    connectionHandlers.clear();
}

std::uint32_t ConnectedEventHandler::GetStream() const
{
    // The lookup's result is not checked, so the stream id stays 0 unless the lookup sets it.
    std::uint32_t streamId = 0;
    owner->GetFirstStreamOfHandler(const_cast<ConnectedEventHandler*>(this), streamId);
    return streamId;
}

// Grows completely or not at all. With 1024 bytes of capacity, 1000 held and 3000 to add, the room
// goes 24, 1048, 3096, so the capacity becomes 4096. If maxOutputSize were 4000, nothing would
// change and the caller would still see 24 bytes free.
void ConnectedEventHandler::GrowOutputFor(std::uint32_t size)
{
    if (size <= outputFree)
        return;
    // The sums are done in 64 bits so that doubling a large capacity cannot wrap round to a small
    // one.
    const std::uint64_t used = GetOutputHeld();
    std::uint64_t grown = outputCapacity;
    while (grown - used < size)
        grown *= 2;
    if (grown > maxOutputSize)
        return;
    outputBuffer.resize(static_cast<std::size_t>(grown));
    // Uses the old capacity, so it must run before the next assignment. Going from 1024 to 4096
    // with 24 free gives 24 + 3072 = 3096.
    outputFree += static_cast<std::uint32_t>(grown) - outputCapacity;
    outputCapacity = static_cast<std::uint32_t>(grown);
}

// Bytes that fit, after growth if needed, are just queued for a later write. When they do not fit,
// flushWhenFull chooses between sending them in parts from here and refusing the whole block, in
// which case none of it is queued.
void ConnectedEventHandler::SendData(std::uint32_t streamId, const char* bytes, unsigned int size, bool flushWhenFull)
{
    if (!connected) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[Send]: Non-blocking stream %u not yet complete", streamId);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[Send]: (fd=%d) Flagging %u bytes to be sent to streamId %u (%s)",
                  static_cast<int>(get_handle()), size, streamId, HostPort(remoteAddress).c_str());
    GrowOutputFor(size);
    if (size <= outputFree) {
        std::memcpy(outputBuffer.data() + GetOutputHeld(), bytes, size);
        outputFree -= size;
    } else if (flushWhenFull) {
        // Fills the free part, writes, and repeats. With 96 bytes free and 200 to send, 96 are
        // copied and a write is tried; if that makes 104 or more free, the last 104 are copied and
        // stay queued. With nothing free, the first pass copies 0 bytes and just writes. The
        // calling thread may block here for up to a second per pass.
        while (size > 0) {
            const std::uint32_t part = std::min(size, outputFree);
            std::memcpy(outputBuffer.data() + GetOutputHeld(), bytes, part);
            outputFree -= part;
            bytes += part;
            size -= part;
            if (size == 0)
                break;
            // A full socket is given a second to drain before the rest goes.
            int written = WriteOutput();
            if (written == 0) {
                ACE_Time_Value wait(1);
                if (ACE::handle_write_ready(get_handle(), &wait) == 1)
                    written = WriteOutput();
            }
            // Here 0 means the socket is still full after the wait, and -1 means a hard error, on
            // which WriteOutput has already dropped what was held.
            if (written != 1 || outputFree == 0) {
                SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler",
                              "[Send]: StreamId %u, discarding data to send (buffer full)", streamId);
                break;
            }
        }
    } else {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[Send]: StreamId %u, discarding data to send (buffer full)",
                      streamId);
    }
    // The loop above may have emptied a buffer for which WRITE events were requested earlier, so
    // the request is withdrawn as well as made here.
    if (HasOutput())
        RequestWriteNotification();
    else
        CancelWriteNotification();
}

ACE_INET_Addr ConnectedEventHandler::GetRemoteAddress(std::uint32_t)
{
    return remoteAddress;
}

ACE_INET_Addr ConnectedEventHandler::GetLocalAddress()
{
    ACE_INET_Addr address;
    if (GetSocket().get_local_addr(address) == -1)
        return ACE_INET_Addr();
    return address;
}

// Gives up the socket without touching the reactor registration. From then on get_handle() is
// invalid, and RequestWriteNotification and WriteHeldNow return without doing anything.
void ConnectedEventHandler::CloseSocket()
{
    if (attachedHandle)
        GetSocket().set_handle(ACE_INVALID_HANDLE);
    else
        GetSocket().close();
}

// The closing flag is set before the handlers are told, so a handler that calls back in does not
// close or notify a second time. kError goes out just for a connection that never completed and
// whose handlers have not been told yet. The caller must not use the object afterwards.
void ConnectedEventHandler::CloseStream(std::uint32_t streamId, bool notify)
{
    if (!closing) {
        closing = true;
        RemoveFromReactorAndClose();
        if (notify && !connected && !told)
            for (ConnectionHandler* const handler : connectionHandlers)
                owner->NotifyConnectionHandler(handler, kError, streamId);
        told = true;
    }
    if (IsCutting()) {
        // A message handler run by the cut closed the stream: the interface
        // forgets it now, the cut still runs on this object, which goes after.
        StopCutting();
        destroyAfterCut = true;
        owner->ForgetEventHandler(this);
        return;
    }
    owner->DestroyEventHandler(this);
}

// Encodes the packet straight into the free part of the output buffer. A message that does not fit
// or cannot be encoded gets its discard flag set, which is how the caller learns of the loss.
void ConnectedEventHandler::DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message)
{
    if (!connected) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[Send]: Non-blocking stream %u not yet complete", streamId);
        return;
    }
    const unsigned int size = protocol->GetPacketSize(message);
    if (size > owner->GetLargeMessageThreshold()) {
        const auto& messages = message.GetApplicationLayer().GetMessages();
        // The size is widened before the multiplication: 600,000,000 bytes are 4,800,000,000 bits,
        // which no longer fit in 32 bits.
        SYS_LOG_WARN(GetBandwidthLogger(), "ConnectedEventHandler",
                     "Message %s is a bit large: %llubits! Beware of bandwidth issue",
                     messages.empty() ? "" : DescribeMessageType(messages[0].first).c_str(),
                     static_cast<unsigned long long>(size) * 8);
    }
    GrowOutputFor(size);
    if (outputFree < size) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[Send]: StreamId %u, Buffer full (%u bytes discarded)",
                      streamId, size);
        message.SetDiscardFlag(true);
        return;
    }
    // Encoded in place: no copy between the message and the socket.
    if (!protocol->WritePacket(message, outputBuffer.data() + GetOutputHeld(), size)) {
        message.SetDiscardFlag(true);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[Send]: (fd=%d) Flagging %u bytes to be sent to streamId %u (%s)",
                  static_cast<int>(get_handle()), size, streamId, HostPort(remoteAddress).c_str());
    // The space is claimed after the encoding has succeeded. Whatever a failed WritePacket left
    // behind lies in the free part and is overwritten by the next packet.
    outputFree -= size;
    RequestWriteNotification();
}

// writeNotification mirrors the WRITE registration, so the reactor is asked once however many
// packets are queued. If registering fails the flag stays false, and the next call tries again.
void ConnectedEventHandler::RequestWriteNotification()
{
    // A connect in progress is watched for writing already.
    if (writeRequestsHeld || writeNotification || connecting || closing || !reactor()
        || get_handle() == ACE_INVALID_HANDLE)
        return;
    if (reactor()->register_handler(this, ACE_Event_Handler::WRITE_MASK) != -1)
        writeNotification = true;
}

void ConnectedEventHandler::CancelWriteNotification()
{
    if (!writeNotification)
        return;
    writeNotification = false;
    // READ stays registered. Without DONT_CALL the reactor would call handle_close, and that would
    // close the whole stream just because its output had run out.
    reactor()->remove_handler(this, ACE_Event_Handler::WRITE_MASK | ACE_Event_Handler::DONT_CALL);
}

ACE_HANDLE ConnectedEventHandler::get_handle() const
{
    return GetSocket().get_handle();
}

// Passing 0 never grows the buffer in MakeRoomFor, as no unsigned free count is below 0. That call
// can then only empty a buffer that is still full.
bool ConnectedEventHandler::MakeRoom()
{
    ResizeBufferIfNeeded(GetSocket());
    MakeRoomFor(0);
    return true;
}

// Reached from handle_input or handle_output, whichever event comes first, because a finished
// connect can show up as either. SO_ERROR holds the outcome: 0 for success, otherwise an errno
// value such as ECONNREFUSED. Returning -1 makes the reactor call handle_close while connected is
// still false, so the handlers hear of a failed attempt and not of a drop.
int ConnectedEventHandler::CompleteConnect()
{
    int error = 0;
    int length = sizeof error;
    if (ACE_OS::getsockopt(get_handle(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == -1)
        error = errno;
    connecting = false;
    if (error != 0) {
        // The connection events follow from the close the reactor calls next.
        char text[256];
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[in]: CompleteConnection fd [%d %p] errno [%d] msg [%s]",
                      static_cast<int>(get_handle()), static_cast<void*>(this), error,
                      strerror_r(error, text, sizeof text));
        return -1;
    }
    int noDelay = 1;
    GetSocket().set_option(IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    // Must be set before the handlers are notified below: one that sends from its notification
    // would otherwise be refused by SendData.
    connected = true;
    ACE_Reactor_Mask mask = ACE_Event_Handler::READ_MASK;
    writeNotification = HasOutput();
    if (writeNotification)
        mask |= ACE_Event_Handler::WRITE_MASK;
    // SET_MASK replaces the whole mask, so the write interest used to watch the connect ends here
    // unless output is already held.
    reactor()->mask_ops(this, mask, ACE_Reactor::SET_MASK);
    const std::uint32_t streamId = GetStream();
    owner->ConnectionCompleted(streamId, this);
    // Loops over a copy, since a notified handler may add or remove connection handlers and so
    // invalidate iterators of the member vector.
    for (ConnectionHandler* const handler : std::vector<ConnectionHandler*>(connectionHandlers))
        owner->NotifyConnectionHandler(handler, kComplete, streamId);
    return 0;
}

// Returning -1 makes the reactor call handle_close; 0 keeps the registration. Would-block is no
// failure and returns 0.
int ConnectedEventHandler::handle_input(ACE_HANDLE)
{
    if (connecting)
        return CompleteConnect();
    if (!MakeRoom())
        return -1;
    const ssize_t received = Receive(GetFreePart(), GetFree());
    if (received == 0) {
        SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[in]: (fd=%d) connection closed by %s",
                      static_cast<int>(get_handle()), HostPort(remoteAddress).c_str());
        return -1;
    }
    if (received < 0) {
        // Saved first, because the calls that follow may change errno.
        const int error = errno;
        if (WouldBlock(error))
            return 0;
        char text[256];
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "handle_input() fd [%d] host [%s] (%s)",
                      static_cast<int>(get_handle()), HostPort(remoteAddress).c_str(),
                      strerror_r(error, text, sizeof text));
        return -1;
    }
    SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[in]: Data (%zd bytes) received from host %s", received,
                  HostPort(remoteAddress).c_str());
    // A read that filled the free part, say 1000 bytes into 1000, suggests that more is waiting,
    // while 999 would mean the socket was drained. Consume has to come before ReadWaiting, which
    // appends at the new free part.
    if (GetFree() == static_cast<std::size_t>(received) && ReadsOnWhenFull()) {
        Consume(static_cast<std::uint32_t>(received));
        owner->CountReceivedBytes(static_cast<std::uint32_t>(received));
        ReadWaiting();
        // A handler run by the parse may close this stream: nothing follows it.
        ParseInputData(remoteAddress);
        return 0;
    }
    // A handler run by the parse may close this stream: nothing follows it.
    ProcessReceived(static_cast<std::uint32_t>(received));
    return 0;
}

void ConnectedEventHandler::ReadWaiting()
{
    // What the peer sent at once is parsed after one wake-up, not a select
    // and a read for every buffer's worth. Only bytes the socket holds are
    // read: an error or the peer's close comes with the next wake-up.
    for (;;) {
        int waiting = 0;
        if (ACE_OS::ioctl(get_handle(), FIONREAD, &waiting) == -1 || waiting <= 0)
            return;
        // The capacity is tested first because the TCP MakeRoom logs an error at the maximum. Here
        // a full buffer is normal: the bytes already read are parsed next, and the rest stays in
        // the socket for the next wake-up.
        if (GetFree() == 0 && (GetCapacity() >= GetMaxInputSize() || !MakeRoom()))
            return;
        const std::size_t room = std::min<std::size_t>(GetFree(), static_cast<std::size_t>(waiting));
        const ssize_t received = Receive(GetFreePart(), room);
        if (received <= 0)
            return;
        SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[in]: Data (%zd bytes) received from host %s", received,
                      HostPort(remoteAddress).c_str());
        Consume(static_cast<std::uint32_t>(received));
        owner->CountReceivedBytes(static_cast<std::uint32_t>(received));
    }
}

// The growth asked for is capped by what the maximum leaves: with a maximum of 8192, 8000 held and
// 500 waiting, 192 is asked for. ReceiveBytes needs free room after this call, or its loop would
// copy 0 bytes for ever.
void ConnectedEventHandler::MakeRoomFor(std::uint32_t waiting)
{
    if (GetFree() < waiting && GetCapacity() < GetMaxInputSize())
        ResizeBufferFor(std::min(waiting, GetMaxInputSize() - GetHeld()));
    if (GetFree() == 0) {
        // Nothing of a full buffer could be cut: it never will be.
        SYS_LOG_WARN(GetLogger(), "ConnectedEventHandler",
                     "Msg too large for input buffer(%u bytes) ! Discarding input buffer(%s)", GetCapacity(),
                     HostPort(remoteAddress).c_str());
        EmptyInputBuffer();
    }
}

bool ConnectedEventHandler::ProcessReceived(std::uint32_t received)
{
    Consume(received);
    owner->CountReceivedBytes(received);
    return CutInput(remoteAddress);
}

void ConnectedEventHandler::ParseInputData(const ACE_INET_Addr& sender)
{
    CutInput(sender);
}

// Reading destroyAfterCut after the parse is valid because CloseStream, when called during a cut,
// leaves the destruction to this method. After a false return the caller must not touch any
// member.
bool ConnectedEventHandler::CutInput(const ACE_INET_Addr& sender)
{
    EventHandler::ParseInputData(sender);
    if (destroyAfterCut) {
        owner->DestroyEventHandler(this);
        return false;
    }
    if (!HadEndingInput())
        return true;
    // As if the peer had closed: its requests fail now, not at their time-out.
    handle_close(get_handle(), ACE_Event_Handler::READ_MASK);
    return false;
}

// When the maximum limits the room, say 1000 bytes free for 2500, the first pass copies 1000 and
// parses them, which can free space for the other 1500.
void ConnectedEventHandler::ReceiveBytes(const char* bytes, std::uint32_t size)
{
    while (size > 0) {
        MakeRoomFor(size);
        const std::uint32_t part = std::min(size, GetFree());
        std::memcpy(GetFreePart(), bytes, part);
        if (!ProcessReceived(part))
            return;
        bytes += part;
        size -= part;
    }
}

// Unlike WriteOutput, a failed write neither discards the output nor cancels the WRITE request.
// FlushHeld returns nothing to the reactor, so the error is left for handle_output, whose result
// can end the stream.
void ConnectedEventHandler::WriteHeldNow()
{
    if (!connected || connecting || closing || !HasOutput() || get_handle() == ACE_INVALID_HANDLE)
        return;
    const std::uint32_t used = GetOutputHeld();
    const ssize_t sent = Send(outputBuffer.data(), used);
    if (sent <= 0)
        return;
    TakeSent(static_cast<std::uint32_t>(sent), used);
    if (!HasOutput())
        CancelWriteNotification();
}

void ConnectedEventHandler::FlushHeld()
{
    // Cleared first, because RequestWriteNotification does nothing while the flag is set.
    writeRequestsHeld = false;
    WriteHeldNow();
    if (HasOutput())
        RequestWriteNotification();
}

// Keeps the held bytes at the front of the buffer, where the next write starts. If 400 of 1000
// bytes were sent, the other 600 move to offset 0 and outputFree grows by 400. The two ranges may
// overlap, hence memmove.
void ConnectedEventHandler::TakeSent(std::uint32_t done, std::uint32_t used)
{
    if (done < used)
        std::memmove(outputBuffer.data(), outputBuffer.data() + done, used - done);
    outputFree += done;
    SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[out]: (fd=%d) Effectively sending (%u bytes / %u) to %s",
                  static_cast<int>(get_handle()), done, used, HostPort(remoteAddress).c_str());
    owner->CountSentBytes(done);
}

// Makes a single send, so 1 can also mean that a part went out and the rest is still held. Callers
// look at HasOutput() to tell the difference.
int ConnectedEventHandler::WriteOutput()
{
    const std::uint32_t used = GetOutputHeld();
    if (used == 0)
        return 1;
    const ssize_t sent = Send(outputBuffer.data(), used);
    if (sent < 0) {
        const int error = errno;
        // A full socket takes nothing now: every byte waits for the next WRITE event.
        if (WouldBlock(error))
            return 0;
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandler", "[out]: Network error (%s), (%u B discarded)",
                      SystemError(error).c_str(), used);
        // Marking the whole capacity free is what discards the bytes. The WRITE request has to go
        // with them, as there is nothing left to write.
        outputFree = outputCapacity;
        CancelWriteNotification();
        return -1;
    }
    const std::uint32_t done = static_cast<std::uint32_t>(sent);
    TakeSent(done, used);
    return done > 0 ? 1 : 0;
}

int ConnectedEventHandler::handle_output(ACE_HANDLE)
{
    if (connecting)
        return CompleteConnect();
    // After a hard error a TCP stream ends here through handle_close, while a UDP socket loses its
    // queued bytes and carries on.
    if (WriteOutput() == -1 && ClosesOnWriteError())
        return -1;
    if (!HasOutput())
        CancelWriteNotification();
    return 0;
}

// Does nothing if CloseStream or an earlier call has already set closing. Closed() may destroy
// this object, so nothing after it reads a member.
int ConnectedEventHandler::handle_close(ACE_HANDLE, ACE_Reactor_Mask)
{
    if (closing)
        return 0;
    closing = true;
    SYS_LOG_DEBUG(GetLogger(), "ConnectedEventHandler", "[close]: Closing me (fd=%d)", static_cast<int>(get_handle()));
    RemoveFromReactorAndClose();
    Closed();
    return 0;
}

// Ends in one of three ways: immediate destruction when no stream is left, a scheduled drop, or a
// scheduled reconnection that takes over the address, the handlers and the protocol.
void ConnectedEventHandler::Closed()
{
    std::uint32_t streamId = 0;
    if (!owner->GetFirstStreamOfHandler(this, streamId)) {
        // No stream to drop or reconnect: nothing else would ever free it.
        owner->DestroyEventHandler(this);
        return;
    }
    owner->MarkStreamClosed(streamId);
    // A copy, because the notified handlers may change the member list, and the reconnection below
    // still needs the handlers as they were.
    const std::vector<ConnectionHandler*> handlers = connectionHandlers;
    if (!automaticReconnection) {
        // A connection that had completed gets no event at this point; kError is for one that
        // never did.
        if (!connected && !told)
            for (ConnectionHandler* const handler : handlers)
                owner->NotifyConnectionHandler(handler, kError, streamId);
        told = true;
        owner->ScheduleStreamDropOfHandler(this, owner->GetCloseHandler());
        return;
    }
    // kDrop tells of the loss of a working connection, kAttemptFailed of a connect that did not
    // succeed.
    for (ConnectionHandler* const handler : handlers)
        owner->NotifyConnectionHandler(handler, connected ? kDrop : kAttemptFailed, streamId);
    told = true;
    // On refusal the interface has destroyed this handler already.
    if (owner->ScheduleAutomaticReConnection(streamId, remoteAddress, handlers, connectedByConnectTCP, protocol))
        owner->DestroyEventHandler(this);
}

ConnectedEventHandlerTCP::ConnectedEventHandlerTCP(NetworkInterface* owner_, std::uint32_t maxInputSize,
                                                   std::uint32_t outputSize_, Protocol* protocol_,
                                                   bool automaticReconnection_)
    : ConnectedEventHandler(owner_, maxInputSize, outputSize_, protocol_, automaticReconnection_)
{
    keepsFullInput = true;
}

ConnectedEventHandlerTCP::~ConnectedEventHandlerTCP()
{
    RemoveFromReactorAndClose();
}

// There are three outcomes: 0, -1 with would-block and connecting set, or -1 with another errno
// and the socket closed. With a zero time-out even an immediate success sets connecting rather
// than connected, so CompleteConnect still runs and notifies the handlers.
int ConnectedEventHandlerTCP::Connect(const ACE_INET_Addr& address, const ACE_Time_Value& timeout,
                                      const ACE_INET_Addr& local)
{
    remoteAddress = address;
    ACE_SOCK_Connector connector;
    // sap_any leaves the local address to the system. Giving either part is enough to bind: port
    // 5000 with any address still binds to port 5000.
    const ACE_Addr& localAddress = local.get_port_number() == 0 && local.is_any() ? ACE_Addr::sap_any : local;
    // The connector keeps a socket already there: this one is closed on exec
    // from its creation.
    if (socket.get_handle() == ACE_INVALID_HANDLE)
        socket.set_handle(ACE_OS::socket(address.get_type(), SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connector.connect(socket, address, &timeout, localAddress) == 0) {
        SetUpSocket(socket, GetMaxInputSize(), static_cast<int>(maxOutputSize));
        // Without waiting, completion is always reported through the reactor.
        if (timeout == ACE_Time_Value::zero)
            connecting = true;
        else
            connected = true;
        return 0;
    }
    const int error = errno;
    if (timeout == ACE_Time_Value::zero && WouldBlock(error) && socket.get_handle() != ACE_INVALID_HANDLE) {
        connecting = true;
        SetUpSocket(socket, GetMaxInputSize(), static_cast<int>(maxOutputSize));
    } else {
        socket.close();
    }
    // Callers tell a connect in progress from a failure by errno, which the calls above may have
    // overwritten.
    errno = error;
    return -1;
}

int ConnectedEventHandlerTCP::Open(ACE_HANDLE handle)
{
    if (handle == ACE_INVALID_HANDLE)
        return -1;
    // The handle is marked as attached before the peer is looked up, so that if the lookup fails
    // the destructor still leaves the socket open for its maker.
    socket.set_handle(handle);
    attachedHandle = true;
    if (socket.get_remote_addr(remoteAddress) == -1)
        return -1;
    connected = true;
    return 0;
}

ssize_t ConnectedEventHandlerTCP::Receive(char* into, std::size_t room)
{
    return socket.recv(into, room);
}

ssize_t ConnectedEventHandlerTCP::Send(const char* bytes, std::size_t size)
{
    // A peer gone away is an error to report, not a signal that ends the process.
    return socket.send(bytes, size, MSG_NOSIGNAL);
}

// With 3000 bytes full and a maximum of 4096, it asks for min(3000, 1096) = 1096 more, not a full
// doubling. At the maximum it returns false and handle_input closes the stream: dropping bytes, as
// the base version does, would lose the packet boundaries.
bool ConnectedEventHandlerTCP::MakeRoom()
{
    if (GetFree() > 0)
        return true;
    // A stream is read in parts: a full buffer doubles while below the maximum.
    if (GetCapacity() >= GetMaxInputSize()) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandlerTCP",
                      "The Queue is too small ! maxInputQueueSize = %u was reached : inputQueueSize_ = %u",
                      GetMaxInputSize(), GetCapacity());
        return false;
    }
    return ResizeBufferFor(std::min(GetCapacity(), GetMaxInputSize() - GetHeld()));
}

ConnectedEventHandlerUDP::ConnectedEventHandlerUDP(NetworkInterface* owner_, std::uint32_t maxInputSize,
                                                   std::uint32_t outputSize_, Protocol* protocol_)
    : ConnectedEventHandler(owner_, maxInputSize, outputSize_, protocol_, false)
{
}

ConnectedEventHandlerUDP::~ConnectedEventHandlerUDP()
{
    RemoveFromReactorAndClose();
}

// The time-out is unused because connecting a datagram socket just fixes the peer's address and
// exchanges nothing with it. So connected is set at once, and does not mean that anyone is
// listening.
int ConnectedEventHandlerUDP::Connect(const ACE_INET_Addr& address, const ACE_Time_Value&, const ACE_INET_Addr& local)
{
    remoteAddress = address;
    const ACE_Addr& localAddress = local.get_port_number() == 0 && local.is_any() ? ACE_Addr::sap_any : local;
    if (socket.open(address, localAddress, AF_INET) == -1)
        return -1;
    SetCloseOnExec(socket.get_handle());
    connected = true;
    return 0;
}

int ConnectedEventHandlerUDP::Open(ACE_HANDLE handle)
{
    if (handle == ACE_INVALID_HANDLE)
        return -1;
    socket.set_handle(handle);
    // Set before the lookup that can fail, so that the destructor does not close a socket it was
    // only lent.
    attachedHandle = true;
    if (socket.get_remote_addr(remoteAddress) == -1)
        return -1;
    connected = true;
    return 0;
}

ssize_t ConnectedEventHandlerUDP::Receive(char* into, std::size_t room)
{
    const ssize_t received = socket.recv(into, room);
    // An empty datagram is not the end of anything.
    if (received == 0) {
        // handle_input takes 0 as the peer's close and would end the stream, so an empty datagram
        // is reported as nothing to read.
        errno = EWOULDBLOCK;
        return -1;
    }
    return received;
}

ssize_t ConnectedEventHandlerUDP::Send(const char* bytes, std::size_t size)
{
    return socket.send(bytes, size);
}

// Held bytes and the new packet together must stay below kMaxDatagram. With 60000 held and 6000 to
// add, the sum of 66000 is too much, so the held bytes are written first. If the socket takes them
// the packet is queued alone; if it is full, the 60000 remain and the new packet is discarded.
void ConnectedEventHandlerUDP::DirectCopyToOutputBuffer(std::uint32_t streamId, const Message& message)
{
    const unsigned int size = protocol->GetPacketSize(message);
    if (size >= kMaxDatagram) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandlerUDP", "[Send]: Msg too large (>65535 bytes), discarding msg");
        message.SetDiscardFlag(true);
        return;
    }
    // Queued packets leave in one datagram: it must stay within a datagram's size.
    if (GetOutputHeld() + size >= kMaxDatagram)
        WriteOutput();
    if (GetOutputHeld() + size >= kMaxDatagram) {
        SYS_LOG_ERROR(GetLogger(), "ConnectedEventHandlerUDP", "[Send]: StreamId %u, Buffer full (%u bytes discarded)",
                      streamId, size);
        message.SetDiscardFlag(true);
        return;
    }
    ConnectedEventHandler::DirectCopyToOutputBuffer(streamId, message);
}

} // namespace NET
