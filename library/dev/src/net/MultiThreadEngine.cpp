/*
 * Runs an interface's reactor on a thread of its own and carries work between that thread and the
 * others. Requests go in through six queues, each with a pipe the reactor watches: a push writes a
 * wake byte, and the network thread then takes the whole batch and works on it without the mutex.
 * Connection and timer events come back through lists under eventsMutex, which
 * DispatchPendingEvents empties by calling the handlers. Start returns only once reactor and
 * queues exist. At the end the queues are shut before the reactor is deleted, and Stop joins the
 * thread.
 */
#include "library/dev/src/net/MultiThreadEngine.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <stdexcept>
#include <utility>

#include <libintl.h>

#include <ace/Guard_T.h>
#include <ace/Reactor.h>

#include "library/dev/src/net/CloseOnExec.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/SelectReactor.h"
#include "library/dev/src/net/SelectReactorInThread.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Thread.h"

namespace NET {

namespace {

using QueueGuard = ACE_Guard<ACE_Thread_Mutex>;

const int kEnginePipeSize = 65535;

// Only the pipe becoming readable matters, the byte's value is ignored. A pipe that never opened
// has an invalid handle and is left alone.
void WriteWakeByte(ACE_Pipe& pipe)
{
    const char zero = 0;
    if (pipe.write_handle() != ACE_INVALID_HANDLE)
        pipe.send(&zero, 1);
}

// A packet's layers belong to one thread at a time (the network thread
// numbers the session of what it sends): one still shared with other handles
// here crosses as a copy of its own, its bodies shared.
bool SharesLayers(const Message& message)
{
    return message.GetRefCount() > 1;
}

// Never registered: a handler refused after close is deleted where it was
// pushed, away from the network reactor.
void DeleteUnregistered(EventHandler* handler)
{
    // With a reactor still set, ACE's base destructor would call into it to purge pending
    // notifications, from a thread that does not run it.
    handler->reactor(nullptr);
    handler->SetAutomaticReconnection(false);
    delete handler;
}

} // namespace

MtQueue::MtQueue(ACE_Reactor* reactor_)
    : reactor(reactor_)
{
    // The pipe has to be open before register_handler, which asks get_handle for the descriptor to
    // watch. The registered flag tells Shut whether there is anything to take out of the reactor.
    if (pipe.open(kEnginePipeSize) == -1)
        SYS_LOG_ERROR(GetLogger(), "MtQueue", "Unable to open MtQueue pipe (%s)", std::strerror(errno));
    SetCloseOnExec(pipe.read_handle());
    SetCloseOnExec(pipe.write_handle());
    if (reactor->register_handler(this, ACE_Event_Handler::READ_MASK) == -1)
        SYS_LOG_ERROR(GetLogger(), "MtQueue", "Unable to register MtQueue in reactor %p", static_cast<void*>(reactor));
    else
        registered = true;
}

MtQueue::~MtQueue()
{
    // A registered queue must have been through Shut by now, or the reactor would go on watching a
    // closed descriptor.
    pipe.close();
}

ACE_HANDLE MtQueue::get_handle() const
{
    return pipe.read_handle();
}

// The caller holds queueMutex and adds its entry only on true. One wake byte serves a whole batch:
// of three pushes made before the reactor wakes, the first writes it and the other two find
// notifyNeeded false. Writing the byte ahead of the entry does no harm, because handle_input needs
// the same mutex and so waits until the entry is in.
bool MtQueue::AcceptPush()
{
    if (closed)
        return false;
    if (notifyNeeded) {
        WriteWakeByte(pipe);
        ++wakeBytes;
        notifyNeeded = false;
    }
    return true;
}

int MtQueue::handle_input(ACE_HANDLE)
{
    {
        // Reading the byte and setting notifyNeeded again happen in one locked step, before the
        // batch is taken. If the flag were set after EmptyQueue, a push arriving in between would
        // write no byte and its entry would lie there until some later push. The block ends before
        // EmptyQueue because that locks the same mutex, which is not recursive.
        QueueGuard guard(queueMutex);
        char byte = 0;
        pipe.recv(&byte, 1);
        notifyNeeded = true;
    }
    ++batches;
    EmptyQueue();
    // Zero keeps the queue registered; -1 would make the reactor remove it.
    return 0;
}

void MtQueue::Shut()
{
    {
        // Closing under the mutex comes first, so no entry can slip in after DropRemaining has
        // taken the last ones.
        QueueGuard guard(queueMutex);
        closed = true;
    }
    if (registered) {
        reactor->cancel_wakeup(this, ACE_Event_Handler::ALL_EVENTS_MASK);
        // DONT_CALL stops the reactor from calling handle_close on the queue being removed.
        reactor->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        registered = false;
    }
    // This is virtual and needs the derived queue's entries, so Shut must run while the whole
    // object is alive; from ~MtQueue the call would no longer reach the derived version.
    DropRemaining();
}

MsgQueue::MsgQueue(ACE_Reactor* reactor_, MultiThreadEngine* engine_, std::uint32_t reserve)
    : MtQueue(reactor_)
    , engine(engine_)
{
    // Both vectors are reserved because they trade places at each batch; swap and clear keep their
    // storage, so it is used again.
    filling.reserve(reserve);
    processing.reserve(reserve);
}

MsgQueue::~MsgQueue() = default;

// Takes the caller's handle in either case: message is empty on return, whether the entry was
// queued or refused.
bool MsgQueue::Push(std::uint32_t streamId, Message& message, bool touch)
{
    if (SharesLayers(message))
        message = message.Clone(false);
    QueueGuard guard(queueMutex);
    // The handle is given up under the mutex: the network thread may take
    // the entry as soon as it is released, and the count is no atomic.
    if (!AcceptPush()) {
        message = Message();
        return false;
    }
    filling.push_back(Entry{Message(), streamId, touch});
    filling.back().message = message;
    message = Message();
    return true;
}

// The processing vector is used by the network thread alone, so it is walked without the mutex.
// Messages pushed meanwhile go to filling and write a new wake byte, so they form the next batch.
// The clear must come before the next swap, or entries already sent would return to filling and go
// out twice.
void MsgQueue::EmptyQueue()
{
    {
        QueueGuard guard(queueMutex);
        filling.swap(processing);
    }
    for (Entry& entry : processing)
        engine->SendQueuedMessage(entry.streamId, entry.message, entry.touch);
    processing.clear();
    engine->EndOfSendBatch();
}

void MsgQueue::DropRemaining()
{
    // Outlives the locked block, so the messages are released after the mutex is free.
    std::vector<Entry> dropped;
    {
        QueueGuard guard(queueMutex);
        dropped.swap(filling);
    }
}

RawMsgQueue::RawMsgQueue(ACE_Reactor* reactor_, MultiThreadEngine* engine_)
    : MtQueue(reactor_)
    , engine(engine_)
{
}

RawMsgQueue::~RawMsgQueue() = default;

bool RawMsgQueue::Push(std::uint32_t streamId, const char* bytes, std::uint32_t length)
{
    // The bytes are copied before locking, so a long copy holds up no other thread, and the caller
    // may reuse its buffer as soon as Push returns.
    Entry entry{SYS::PointerFreeVector<char>(bytes, bytes + length), streamId};
    QueueGuard guard(queueMutex);
    if (!AcceptPush())
        return false;
    entries.push_back(std::move(entry));
    return true;
}

void RawMsgQueue::EmptyQueue()
{
    std::vector<Entry> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    for (const Entry& entry : batch)
        engine->SendQueuedRawMessage(entry.streamId, entry.bytes.data(),
                                     static_cast<std::uint32_t>(entry.bytes.size()));
    engine->EndOfSendBatch();
}

void RawMsgQueue::DropRemaining()
{
    // Declared before the guard and therefore destroyed after it: the buffers are freed with the
    // mutex released.
    std::vector<Entry> dropped;
    QueueGuard guard(queueMutex);
    dropped.swap(entries);
}

EventHandlerQueue::EventHandlerQueue(ACE_Reactor* reactor_)
    : MtQueue(reactor_)
{
}

EventHandlerQueue::~EventHandlerQueue()
{
    // Only left when the queue was never shut; the reactor may be gone.
    for (const Entry& entry : entries)
        if (entry.deleteAfter)
            delete entry.handler;
}

// With deleteAfter set, the handler belongs to the queue once this returns true; on false it stays
// with the caller.
bool EventHandlerQueue::Push(ACE_Event_Handler* handler, bool deleteAfter)
{
    QueueGuard guard(queueMutex);
    if (!AcceptPush())
        return false;
    entries.push_back(Entry{handler, deleteAfter});
    return true;
}

void EventHandlerQueue::Process(std::vector<Entry>& batch)
{
    for (const Entry& entry : batch) {
        if (!entry.handler)
            continue;
        // The handler leaves the reactor before it is deleted, otherwise the reactor would keep a
        // dangling pointer. DONT_CALL keeps handle_close from running on a handler that is only
        // being taken out.
        reactor->cancel_wakeup(entry.handler, ACE_Event_Handler::ALL_EVENTS_MASK);
        reactor->remove_handler(entry.handler, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
        if (entry.deleteAfter)
            delete entry.handler;
    }
}

void EventHandlerQueue::EmptyQueue()
{
    std::vector<Entry> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    Process(batch);
}

// Unlike the other queues this one still carries out what is left: the handlers may be registered,
// and Shut is the last moment when the reactor is sure to exist for taking them out.
void EventHandlerQueue::DropRemaining()
{
    EmptyQueue();
}

ClosingConnectionQueue::ClosingConnectionQueue(ACE_Reactor* reactor_, MultiThreadEngine* engine_)
    : MtQueue(reactor_)
    , engine(engine_)
{
}

ClosingConnectionQueue::~ClosingConnectionQueue() = default;

bool ClosingConnectionQueue::Push(std::uint32_t streamId, const ClientIdentificationData& identity, bool notify)
{
    QueueGuard guard(queueMutex);
    if (!AcceptPush())
        return false;
    entries.push_back(Entry{streamId, identity, notify});
    return true;
}

void ClosingConnectionQueue::EmptyQueue()
{
    std::vector<Entry> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    for (const Entry& entry : batch)
        engine->CloseQueuedConnection(entry.streamId, entry.identity, entry.notify);
}

// Close requests still waiting are forgotten, not carried out; Run calls CloseAll on the interface
// right after shutting the queues.
void ClosingConnectionQueue::DropRemaining()
{
    QueueGuard guard(queueMutex);
    entries.clear();
}

ConnectionQueue::ConnectionQueue(ACE_Reactor* reactor_, MultiThreadEngine* engine_)
    : MtQueue(reactor_)
    , engine(engine_)
{
}

ConnectionQueue::~ConnectionQueue()
{
    for (ConnectedEventHandler* const handler : entries)
        DeleteUnregistered(handler);
}

// On false the handler still belongs to the caller, which has to dispose of it as
// RegisterConnectingHandler does.
bool ConnectionQueue::Push(ConnectedEventHandler* handler)
{
    QueueGuard guard(queueMutex);
    if (!AcceptPush())
        return false;
    entries.push_back(handler);
    return true;
}

void ConnectionQueue::EmptyQueue()
{
    std::vector<ConnectedEventHandler*> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    for (ConnectedEventHandler* const handler : batch) {
        if (reactor->register_handler(handler, ACE_Event_Handler::CONNECT_MASK) != -1)
            continue;
        // Saved at once, since the logging calls may overwrite errno.
        const int error = errno;
        SYS_LOG_ERROR(GetLogger(), "ConnectionQueue",
                      "[NonBlocking Connection]: Error while registering ConnectedEventHandler %p (fd %d) in Reactor "
                      "[%s]",
                      static_cast<void*>(handler), static_cast<int>(handler->get_handle()), std::strerror(error));
        // The failed connect's own path: attempt failed and a reconnection,
        // or an error; the handler is freed by it.
        handler->handle_close(handler->get_handle(), ACE_Event_Handler::ALL_EVENTS_MASK);
    }
}

void ConnectionQueue::DropRemaining()
{
    std::vector<ConnectedEventHandler*> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    // Done after the mutex is released, because refusing a handler locks eventsMutex and wakes the
    // loop; the two mutexes are never held together here.
    for (ConnectedEventHandler* const handler : batch)
        engine->RefuseConnectingHandler(handler);
}

UdpConnectionQueue::UdpConnectionQueue(ACE_Reactor* reactor_, MultiThreadEngine* engine_)
    : MtQueue(reactor_)
    , engine(engine_)
{
}

UdpConnectionQueue::~UdpConnectionQueue()
{
    for (const Entry& entry : entries)
        DeleteUnregistered(entry.handler);
}

bool UdpConnectionQueue::Push(ConnectedEventHandlerUDP* handler, ConnectionHandler* connectionHandler,
                              std::uint32_t streamId)
{
    QueueGuard guard(queueMutex);
    if (!AcceptPush())
        return false;
    entries.push_back(Entry{handler, connectionHandler, streamId});
    return true;
}

// UDP has no handshake to wait for, so the result of registering is already the result of the
// connection: kComplete, or kError after the handler has been deleted. The ConnectionHandler is a
// separate object that only receives the event; when it is null, nobody is told.
void UdpConnectionQueue::EmptyQueue()
{
    std::vector<Entry> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    for (const Entry& entry : batch) {
        const bool registeredNow = entry.handler->RegisterInReactor();
        if (!registeredNow)
            DeleteUnregistered(entry.handler);
        if (entry.connectionHandler)
            engine->QueueConnectionEvent(entry.connectionHandler, registeredNow ? kComplete : kError,
                                         entry.streamId);
    }
}

void UdpConnectionQueue::DropRemaining()
{
    std::vector<Entry> batch;
    {
        QueueGuard guard(queueMutex);
        batch.swap(entries);
    }
    for (const Entry& entry : batch) {
        DeleteUnregistered(entry.handler);
        if (entry.connectionHandler)
            engine->QueueConnectionEvent(entry.connectionHandler, kError, entry.streamId);
    }
}

// Makes the network thread's wait interruptible. The pipe belongs to the engine and is only
// borrowed here, so that it can outlive this object.
ThreadNotifier::ThreadNotifier(ACE_Pipe& pipe_, ACE_Reactor* reactor_)
    : ACE_Event_Handler(reactor_)
    , pipe(pipe_)
{
    if (pipe.open(kEnginePipeSize) == -1)
        SYS_LOG_ERROR(GetLogger(), "ThreadNotifier", "Unable to open ThreadNotifier pipe (%s)", std::strerror(errno));
    SetCloseOnExec(pipe.read_handle());
    SetCloseOnExec(pipe.write_handle());
    if (reactor()->register_handler(this, ACE_Event_Handler::READ_MASK) == -1)
        SYS_LOG_ERROR(GetLogger(), "ThreadNotifier", "Unable to register ThreadNotifier in reactor %p",
                      static_cast<void*>(reactor()));
}

ThreadNotifier::~ThreadNotifier()
{
    // The pipe stays open: Stop may still write its byte. The engine closes it.
    reactor()->cancel_wakeup(this, ACE_Event_Handler::ALL_EVENTS_MASK);
    reactor()->remove_handler(this, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
}

ACE_HANDLE ThreadNotifier::get_handle() const
{
    return pipe.read_handle();
}

// Taking the byte is all there is to do: the wake-up makes handle_events return, and the loop in
// Run then looks at the running flag again.
int ThreadNotifier::handle_input(ACE_HANDLE)
{
    char byte = 0;
    pipe.recv(&byte, 1);
    return 0;
}

// Carries the start from the calling thread to the network thread and the outcome back. The mutex
// guards reactor and state, and condition signals a change of state. Run goes on reading running
// and longestWait after Start has returned, so the record must live as long as the thread.
struct MultiThreadEngine::StartRecord
{
    std::atomic<bool>* running = nullptr;
    NetworkInterface* networkInterface = nullptr;
    std::mutex mutex;
    std::condition_variable condition;
    ReactorFactory* reactorFactory = nullptr;
    // Upper limit of one wait in the loop of Run, in seconds and microseconds.
    ACE_Time_Value longestWait{10000, 0};
    ACE_Reactor* reactor = nullptr;
    ACE_Pipe* wakePipe = nullptr;
    // 0 pending, 1 ready, 2 failed.
    std::uint32_t state = 0;
};

class MultiThreadEngine::NetworkThread : public SYS::Thread
{
public:
    NetworkThread(MultiThreadEngine& engine_, StartRecord* record_)
        : SYS::Thread("Network")
        , engine(engine_)
        , record(record_)
    {
    }

protected:
    void MainLoop() override { engine.Run(record); }

private:
    MultiThreadEngine& engine;
    StartRecord* record;
};

MultiThreadEngine::MultiThreadEngine(ReactorFactory* reactorFactory_)
    : reactorFactory(reactorFactory_)
{
    QueuedEvents::Register(*this);
}

MultiThreadEngine::~MultiThreadEngine()
{
    QueuedEvents::Unregister(*this);
    // Must come before the pipe is closed, as it writes the wake byte there, and before the queues
    // are destroyed with the engine, as the network thread uses them until it is joined.
    Stop();
    wakePipe.close();
}

void MultiThreadEngine::Initialize(NetworkInterface* networkInterface_)
{
    Start(networkInterface_, reactorFactory);
}

// Starts the network thread and blocks until Run has reported success or failure. On success the
// returned reactor is running and the queues take pushes. On failure the thread has already left
// Run, so it is joined and discarded before the exception is thrown.
ACE_Reactor* MultiThreadEngine::Start(NetworkInterface* networkInterface_, ReactorFactory* factory)
{
    networkInterface = networkInterface_;
    startRecord = std::make_unique<StartRecord>();
    startRecord->running = &running;
    startRecord->networkInterface = networkInterface_;
    startRecord->reactorFactory = factory;
    startRecord->wakePipe = &wakePipe;
    threadHandle = std::make_unique<NetworkThread>(*this, startRecord.get());
    threadHandle->Start();
    std::uint32_t state = 0;
    {
        std::unique_lock<std::mutex> lock(startRecord->mutex);
        // The condition is tested before sleeping, so a thread that reported before this point is
        // not missed, and a spurious wake-up just waits again.
        startRecord->condition.wait(lock, [this] { return startRecord->state != 0; });
        state = startRecord->state;
    }
    if (state == 2) {
        threadHandle->Join();
        threadHandle.reset();
        throw std::runtime_error(
            gettext("Unable to initialize Network, please check your firewall or interface configuration"));
    }
    return startRecord->reactor;
}

// Called on the network thread with the finished reactor, since each constructor registers its
// queue there at once.
void MultiThreadEngine::CreateQueues(ACE_Reactor* networkReactor)
{
    msgQueue = std::make_unique<MsgQueue>(networkReactor, this, msgQueueReserve);
    rawMsgQueue = std::make_unique<RawMsgQueue>(networkReactor, this);
    eventHandlerQueue = std::make_unique<EventHandlerQueue>(networkReactor);
    closingConnectionQueue = std::make_unique<ClosingConnectionQueue>(networkReactor, this);
    connectionQueue = std::make_unique<ConnectionQueue>(networkReactor, this);
    udpConnectionQueue = std::make_unique<UdpConnectionQueue>(networkReactor, this);
}

void MultiThreadEngine::Run(StartRecord* record)
{
    NetworkInterface* const driven = record->networkInterface;
    NetworkInterfaceManager::GetInstance()->RemoveInterface(driven);
    ACE_Reactor* built = nullptr;
    try {
        // A plain select reactor made here belongs to this thread, which runs
        // its passes itself.
        const NewDescriptorsCloseOnExec notificationPipe;
        ACE_Reactor_Impl* const implementation =
            record->reactorFactory ? record->reactorFactory->CreateReactorImplementation() : new SelectReactor;
        built = CreateReactor(0, implementation);
    } catch (const std::exception&) {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->state = 2;
        record->condition.notify_all();
        return;
    }
    // The earlier reactor is remembered so that the interface can be given back to it before this
    // one is deleted.
    ACE_Reactor* const previous = driven->SetReactor(built);
    auto notifier = std::make_unique<ThreadNotifier>(*record->wakePipe, built);
    // Made here before the start is reported: no push can meet a queue half made.
    CreateQueues(built);
    {
        std::lock_guard<std::mutex> guard(reactorMutex);
        reactor = built;
    }
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->reactor = built;
        record->state = 1;
        record->condition.notify_all();
    }
    while (record->running->load()) {
        // Waits at most half the inactivity timeout, so Tick runs at least about twice within it.
        // The timeout is in milliseconds: 5000 gives a half of 2500, hence 2 seconds and 500000
        // microseconds. A timeout of 0 or 1 gives a zero wait, which only polls. The value is
        // built anew in each pass because handle_events reduces it by the time spent.
        const std::uint64_t half = driven->GetInactivityTimeout() / 2;
        ACE_Time_Value wait(static_cast<time_t>(half / 1000), static_cast<suseconds_t>((half % 1000) * 1000));
        if (record->longestWait < wait)
            wait = record->longestWait;
        built->handle_events(&wait);
        driven->Tick(GetTime());
    }
    // Its destructor calls into the reactor, so it has to go while that still exists.
    notifier.reset();
    // Closed first: the queued handlers go with their queues, before the
    // interface deletes the handlers it still holds.
    Close();
    driven->CloseAll();
    // The interface's timers leave the reactor before it goes; timer
    // handlers of others bound to it forget it.
    driven->SetReactor(previous);
    driven->ReleaseTimerHandlers(built);
    {
        // RemoveHandler holds this mutex for as long as it uses the reactor directly. Clearing the
        // pointer under it therefore waits for such a call to finish, and later ones find null,
        // before the reactor is deleted below.
        std::lock_guard<std::mutex> guard(reactorMutex);
        reactor = nullptr;
    }
    delete built;
}

// The exchange lets only the first caller through, even if two threads arrive together. The queues
// are shut but not destroyed, so a late push is refused by a live object. Queues that were never
// created are skipped.
void MultiThreadEngine::Close()
{
    if (closed.exchange(true))
        return;
    for (MtQueue* const queue : std::initializer_list<MtQueue*>{msgQueue.get(), rawMsgQueue.get(),
                                                                eventHandlerQueue.get(), closingConnectionQueue.get(),
                                                                connectionQueue.get(), udpConnectionQueue.get()})
        if (queue)
            queue->Shut();
}

// Must be called from another thread, since it joins the network thread. The flag is cleared
// before the byte is written; the other way round, the loop could use up the byte, still see
// running set and go back to a long wait. A second call finds no thread and returns.
void MultiThreadEngine::Stop()
{
    running = false;
    if (!threadHandle)
        return;
    WriteWakeByte(wakePipe);
    threadHandle->Join();
    threadHandle.reset();
}

// Null until the start has succeeded and again once the loop has ended.
ACE_Reactor* MultiThreadEngine::GetNetworkReactor() const
{
    std::lock_guard<std::mutex> guard(reactorMutex);
    return reactor;
}

bool MultiThreadEngine::IsNetworkThread() const
{
    return threadHandle && threadHandle->IsCurrentThread();
}

void MultiThreadEngine::PushMessage(std::uint32_t streamId, Message& message, bool touch)
{
    if (!msgQueue || !msgQueue->Push(streamId, message, touch)) {
        // Push has emptied the handle if it refused, but with no queue it never ran, so the
        // message is given up here for both cases.
        message = Message();
        SYS_LOG_WARN(GetLogger(), "MultiThreadEngine", "PushMessage: MultiThreadEngine already closed, discarding msg!");
    }
}

void MultiThreadEngine::PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length)
{
    if (!rawMsgQueue || !rawMsgQueue->Push(streamId, bytes, length))
        SYS_LOG_WARN(GetLogger(), "MultiThreadEngine",
                     "PushRawMessage: MultiThreadEngine already closed, discarding msg!");
}

// Normally the removal is done later on the network thread, so the caller must keep the handler
// alive until then. When the queue takes nothing more, the handler is removed right here, under
// the mutex that keeps Run from deleting the reactor meanwhile.
void MultiThreadEngine::RemoveHandler(ACE_Event_Handler* handler)
{
    if (!handler)
        return;
    if (!closed && eventHandlerQueue && eventHandlerQueue->Push(handler, false))
        return;
    std::lock_guard<std::mutex> guard(reactorMutex);
    if (!reactor)
        return;
    reactor->cancel_wakeup(handler, ACE_Event_Handler::ALL_EVENTS_MASK);
    reactor->remove_handler(handler, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
}

// An accepted handler is removed and then deleted on the network thread, so the caller must not
// touch it afterwards.
void MultiThreadEngine::DeleteHandler(ACE_Event_Handler* handler)
{
    if (!closed && eventHandlerQueue)
        eventHandlerQueue->Push(handler, true);
}

void MultiThreadEngine::RequestCloseConnection(std::uint32_t streamId, const ClientIdentificationData& identity,
                                               bool notify)
{
    if (!closed && closingConnectionQueue)
        closingConnectionQueue->Push(streamId, identity, notify);
}

// Takes over the handler either way: the network thread registers it, or it is refused and deleted
// at once.
void MultiThreadEngine::RegisterConnectingHandler(ConnectedEventHandler* handler)
{
    if (!connectionQueue || !connectionQueue->Push(handler))
        RefuseConnectingHandler(handler);
}

// The stream id and the list of ConnectionHandlers are fetched first, because both depend on the
// handler that is then deleted. Each listed one gets a kError event, with stream 0 if no lookup
// set another.
void MultiThreadEngine::RefuseConnectingHandler(ConnectedEventHandler* handler)
{
    std::uint32_t streamId = 0;
    if (networkInterface)
        networkInterface->GetFirstStreamOfHandler(handler, streamId);
    const std::vector<ConnectionHandler*> told = handler->GetConnectionHandlers();
    DeleteUnregistered(handler);
    for (ConnectionHandler* const connectionHandler : told)
        QueueConnectionEvent(connectionHandler, kError, streamId);
}

// True means only that the handler was handed over; whether it could be registered arrives later
// as an event. On false it is already deleted and the error event queued, so the caller has
// nothing to clean up.
bool MultiThreadEngine::RegisterUdpHandler(ConnectedEventHandlerUDP* handler, ConnectionHandler* connectionHandler,
                                           std::uint32_t streamId)
{
    if (udpConnectionQueue && udpConnectionQueue->Push(handler, connectionHandler, streamId))
        return true;
    DeleteUnregistered(handler);
    if (connectionHandler)
        QueueConnectionEvent(connectionHandler, kError, streamId);
    return false;
}

void MultiThreadEngine::QueueConnectionEvent(ConnectionHandler* handler, std::uint32_t kind, std::uint32_t streamId)
{
    if (!handler)
        return;
    {
        QueueGuard guard(eventsMutex);
        connectionEvents.push_back(PendingConnectionEvent{handler, kind, streamId});
    }
    // An idling loop takes the event at once, not at its next redraw.
    SYS::LoopHandler::Instance().Wake();
}

void MultiThreadEngine::QueueTimerEvent(Timer* timer, std::uint32_t timerId)
{
    if (!timer)
        return;
    {
        QueueGuard guard(eventsMutex);
        timerEvents.push_back(PendingTimerEvent{timer, timerId});
    }
    SYS::LoopHandler::Instance().Wake();
}

// Hands out one event per lock, so callbacks run without the mutex and may queue or drop events
// themselves.
bool MultiThreadEngine::TakeConnectionEvent(PendingConnectionEvent& out)
{
    QueueGuard guard(eventsMutex);
    if (dispatchingConnections.empty())
        return false;
    out = dispatchingConnections.front();
    dispatchingConnections.pop_front();
    return true;
}

bool MultiThreadEngine::TakeTimerEvent(PendingTimerEvent& out)
{
    QueueGuard guard(eventsMutex);
    if (dispatchingTimers.empty())
        return false;
    out = dispatchingTimers.front();
    dispatchingTimers.pop_front();
    return true;
}

void MultiThreadEngine::DispatchPendingEvents()
{
    {
        QueueGuard guard(eventsMutex);
        // New events are appended behind those an earlier pass may have left, which keeps their
        // order. What callbacks queue goes to the other lists and waits for the next call, so a
        // handler that queues an event each time cannot keep this loop going forever.
        dispatchingConnections.splice(dispatchingConnections.end(), connectionEvents);
        dispatchingTimers.splice(dispatchingTimers.end(), timerEvents);
    }
    PendingConnectionEvent connection{};
    while (TakeConnectionEvent(connection)) {
        switch (connection.kind) {
        case kError:
            connection.handler->ConnectionError(connection.streamId);
            break;
        case kAttemptFailed:
            connection.handler->ConnectionAttemptFailed(connection.streamId);
            break;
        case kDrop:
            connection.handler->ConnectionDrop(connection.streamId);
            break;
        case kComplete:
            connection.handler->ConnectionComplete(connection.streamId);
            break;
        default:
            break;
        }
    }
    PendingTimerEvent timer{};
    while (TakeTimerEvent(timer))
        timer.timer->HandleScheduledEvent(timer.timerId);
}

// Counts queued events and those moved for dispatch; one whose callback is running has left both
// lists.
std::size_t MultiThreadEngine::CountPendingConnectionEvents() const
{
    QueueGuard guard(eventsMutex);
    return connectionEvents.size() + dispatchingConnections.size();
}

std::size_t MultiThreadEngine::CountPendingTimerEvents() const
{
    QueueGuard guard(eventsMutex);
    return timerEvents.size() + dispatchingTimers.size();
}

// A null timer matches every timer and id 0 every id: (t, 0) drops all events of t, (nullptr, 7)
// those with id 7 of any timer. Both lists are searched because an event may already have been
// moved for dispatch. Events hold plain pointers, so a timer's events must be dropped before it is
// deleted.
void MultiThreadEngine::DropTimerEvents(Timer* timer, std::uint32_t timerId)
{
    const auto matches = [timer, timerId](const PendingTimerEvent& event) {
        return (timer == nullptr || event.timer == timer) && (timerId == 0 || event.timerId == timerId);
    };
    QueueGuard guard(eventsMutex);
    timerEvents.remove_if(matches);
    dispatchingTimers.remove_if(matches);
}

// Stream 0 stands for all streams of the handler, but here a null handler is no wildcard: it
// matches nothing, as QueueConnectionEvent never stores one. An event already taken for its
// callback is out of reach.
void MultiThreadEngine::DropConnectionEvents(ConnectionHandler* handler, std::uint32_t streamId)
{
    const auto matches = [handler, streamId](const PendingConnectionEvent& event) {
        return event.handler == handler && (streamId == 0 || event.streamId == streamId);
    };
    QueueGuard guard(eventsMutex);
    connectionEvents.remove_if(matches);
    dispatchingConnections.remove_if(matches);
}

} // namespace NET
