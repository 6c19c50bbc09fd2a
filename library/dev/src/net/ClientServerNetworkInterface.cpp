/*
 * Joins the client and server sides over one shared NetworkInterface base, then adds a variant
 * whose sockets live on an engine's network thread. In the plain class a send goes straight to the
 * server side's form. In the threaded class a send only enters the engine's queue; the network
 * thread later takes it to SendQueuedMessage() or SendQueuedRawMessage(), and EndOfSendBatch()
 * writes out what the batch gathered. Connection events and timer callbacks travel the other way
 * and run when the loop thread calls HandleEvents().
 */
#include "library/dev/src/net/ClientServerNetworkInterface.h"

#include <algorithm>

#include <ace/Guard_T.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/NetLog.h"

namespace NET {

namespace {

using InterfaceGuard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

// 131072, used for both the input and the output size by both classes.
const std::uint32_t kClientServerBufferSize = 0x20000;

} // namespace

// NetworkInterface is a virtual base, so the most derived class builds it: the sizes given here
// count, not those the two sides would pass.
ClientServerNetworkInterface::ClientServerNetworkInterface(ACE_Reactor* reactor)
    : NetworkInterface(reactor, kClientServerBufferSize, kClientServerBufferSize)
    , ServerNetworkInterface(reactor)
    , ClientNetworkInterface(reactor)
{
}

ClientServerNetworkInterface::~ClientServerNetworkInterface() = default;

std::uint32_t ClientServerNetworkInterface::PushReliableMessage(std::uint32_t streamId, Message& message)
{
    return NetworkInterface::PushReliableMessage(message, streamId);
}

void ClientServerNetworkInterface::PushMessageToStream(std::uint32_t streamId, Message& message)
{
    // The qualified name matters: an unqualified call would dispatch back to this override and
    // recurse without end.
    ServerNetworkInterface::PushMessageToStream(streamId, message);
}

void ClientServerNetworkInterface::PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                                     bool countAsActivity)
{
    // The threaded class does not override this one, so its queued messages end here as direct
    // sends.
    ServerNetworkInterface::PushMessageToPeer(streamId, message, id, countAsActivity);
}

void ClientServerNetworkInterface::PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size)
{
    ServerNetworkInterface::PushRawMessage(streamId, bytes, size);
}

void ClientServerNetworkInterface::ResentMessage(std::uint32_t streamId, Message& message)
{
    ServerNetworkInterface::ResentMessage(streamId, message);
}

void ClientServerNetworkInterface::DetectTimeout(std::uint64_t now)
{
    ServerNetworkInterface::DetectTimeout(now);
}

MtClientServerNetworkInterface::MtClientServerNetworkInterface(ReactorFactory* reactorFactory)
    : NetworkInterface(nullptr, kClientServerBufferSize, kClientServerBufferSize)
    , ClientServerNetworkInterface(nullptr)
    , MultiThreadEngine(reactorFactory)
{
    // Left to the constructor body, when the bases and batchHandlers exist, since the engine calls
    // back into this object. If it throws, this class's destructor does not run.
    Initialize(this);
}

MtClientServerNetworkInterface::~MtClientServerNetworkInterface()
{
    // Must happen in this body: once it is left, batchHandlers is destroyed and virtual calls no
    // longer reach this class's overrides.
    Stop();
}

int MtClientServerNetworkInterface::HandleEvents(const ACE_Time_Value&)
{
    // The result is 0 however many events were delivered.
    DispatchPendingEvents();
    return 0;
}

void MtClientServerNetworkInterface::PushMessageToStream(std::uint32_t streamId, Message& message)
{
    // The flag comes back in SendQueuedMessage() as countAsActivity, so a plain send counts as
    // activity on the stream.
    MultiThreadEngine::PushMessage(streamId, message, true);
}

void MtClientServerNetworkInterface::PushMessage(std::uint32_t streamId, Message& message, bool touch)
{
    MultiThreadEngine::PushMessage(streamId, message, touch);
}

void MtClientServerNetworkInterface::PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length)
{
    MultiThreadEngine::PushRawMessage(streamId, bytes, length);
}

void MtClientServerNetworkInterface::CloseConnection(std::uint32_t streamId, bool notify)
{
    ClientIdentificationData identity;
    {
        // The identity is taken now because the stream's entry may be gone when the network thread
        // gets to the request. The block releases the lock before the engine is called.
        InterfaceGuard guard(GetLock());
        if (!GetClientIdentificationData(streamId, identity)) {
            SYS_LOG_ERROR(GetLogger(), "MtClientServerNetworkInterface",
                          "[CloseConnection]: Trying to close unknown connection %u", streamId);
            return;
        }
    }
    RequestCloseConnection(streamId, identity, notify);
}

void MtClientServerNetworkInterface::RemoveHandlerFromReactor(EventHandler* handler)
{
    RemoveHandler(handler);
}

void MtClientServerNetworkInterface::DestroyEventHandler(EventHandler* handler)
{
    // Only the first request for a handler gets past the mark, so asking twice does not queue two
    // deletions.
    if (handler && MarkHandlerClosing(handler))
        DeleteHandler(handler);
}

void MtClientServerNetworkInterface::CloseAll()
{
    Close();
    ClientServerNetworkInterface::CloseAll();
}

void MtClientServerNetworkInterface::NotifyConnectionHandler(ConnectionHandler* handler, int event,
                                                             std::uint32_t streamId)
{
    QueueConnectionEvent(handler, static_cast<std::uint32_t>(event), streamId);
}

void MtClientServerNetworkInterface::RunScheduledEvent(Timer* timer, std::uint32_t timerId)
{
    // The interface's own timer reconnects streams and resends unacknowledged
    // packets into their handlers' buffers: socket work, kept on the network
    // thread that owns those buffers. Its connection events still go to the
    // loop thread.
    if (IsInternalTimer(timer)) {
        timer->HandleScheduledEvent(timerId);
        return;
    }
    QueueTimerEvent(timer, timerId);
}

void MtClientServerNetworkInterface::ForgetScheduledEvent(std::uint32_t timerId)
{
    // Only the id is known here, hence the null timer. A callback still waiting in the queue must
    // not run once its event is forgotten.
    DropTimerEvents(nullptr, timerId);
}

ConnectedEventHandler* MtClientServerNetworkInterface::RegisterNonBlockingHandlerInReactor(
    ConnectedEventHandler* handler)
{
    if (IsClosed()) {
        RefuseConnectingHandler(handler);
        return nullptr;
    }
    RegisterConnectingHandler(handler);
    return handler;
}

bool MtClientServerNetworkInterface::RegisterUDPHandlerInReactor(ConnectedEventHandlerUDP* handler,
                                                                 ConnectionHandler* connectionHandler,
                                                                 std::uint32_t streamId)
{
    // Registered on the network thread, which owns the reactor.
    return RegisterUdpHandler(handler, connectionHandler, streamId);
}

void MtClientServerNetworkInterface::SendQueuedMessage(std::uint32_t streamId, Message& message, bool touch)
{
    // Looked up at sending, not at queuing, so the message follows the handler the stream has now.
    // The handler is noted before the push because its write requests must be held before bytes
    // reach it.
    const ClientIdBase identity = GetClientIdBase(streamId);
    NoteBatchHandler(identity.handler);
    PushMessageToPeer(streamId, message, identity, touch);
}

void MtClientServerNetworkInterface::NoteBatchHandler(EventHandler* handler)
{
    // The list serves as a set: three messages to one handler and one to another leave two entries
    // and cause two flushes.
    if (!handler || std::find(batchHandlers.begin(), batchHandlers.end(), handler) != batchHandlers.end())
        return;
    InterfaceGuard guard(GetLock());
    // The batch's end flushes it: what the batch queues is written then, not
    // announced to the reactor first and withdrawn right after.
    if (OwnsEventHandler(handler))
        handler->HoldWriteRequests();
    batchHandlers.push_back(handler);
}

void MtClientServerNetworkInterface::EndOfSendBatch()
{
    // Held across the whole loop so that a handler cannot go away between the ownership test and
    // its flush.
    InterfaceGuard guard(GetLock());
    // A handler closed during the batch is no longer the interface's.
    for (EventHandler* const handler : batchHandlers)
        if (OwnsEventHandler(handler))
            handler->FlushOutput();
    // Handlers left in the list would pass for already noted in the next batch and would not be
    // held.
    batchHandlers.clear();
}

void MtClientServerNetworkInterface::SendQueuedRawMessage(std::uint32_t streamId, const char* bytes,
                                                          std::uint32_t length)
{
    // NoteBatchHandler() takes this lock again further down, which works because the mutex is
    // recursive.
    InterfaceGuard guard(GetLock());
    ClientIdentificationData identity;
    GetClientIdentificationData(streamId, identity);
    if (!identity.handler) {
        SYS_LOG_ERROR(GetLogger(), "MtClientServerNetworkInterface",
                      "[PushRawMessage] Trying to send something to NULL EventHandler StreamId[%u]", streamId);
        return;
    }
    NoteBatchHandler(identity.handler);
    identity.handler->SendData(streamId, bytes, length, false);
}

void MtClientServerNetworkInterface::CloseQueuedConnection(std::uint32_t streamId,
                                                           const ClientIdentificationData& identity, bool notify)
{
    // A successful lookup replaces the queued identity with the stream's present one. If the
    // stream is unknown, the queued handler is kept only while it is still live; otherwise the
    // close goes on with a null handler.
    InterfaceGuard guard(GetLock());
    // The handler named when the close was asked for may be gone since.
    ClientIdentificationData current = identity;
    if (!GetClientIdentificationData(streamId, current) && !IsLiveHandler(identity.handler))
        current.handler = nullptr;
    NetworkInterface::CloseConnection(streamId, current, notify);
}

} // namespace NET
