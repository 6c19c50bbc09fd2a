#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include <ace/Event_Handler.h>
#include <ace/Pipe.h>
#include <ace/Thread_Mutex.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/QueuedEvents.h"
#include "library/dev/src/sys/GarbageCollector.h"

class ACE_Reactor;
class ACE_Reactor_Impl;

namespace NET {

class ConnectedEventHandler;
class ConnectedEventHandlerUDP;
class ConnectionHandler;
class MultiThreadEngine;
class NetworkInterface;
class Timer;

// Provides the implementation of the network thread's reactor.
class ReactorFactory
{
public:
    virtual ~ReactorFactory() = default;
    // Owned by the reactor built over it.
    virtual ACE_Reactor_Impl* CreateReactorImplementation() = 0;
};

// Work for the network thread, pushed from any thread: one wake byte in the
// queue's pipe for any number of pushes made before the network thread takes
// the batch. Refuses pushes once shut.
class MtQueue : public ACE_Event_Handler
{
public:
    explicit MtQueue(ACE_Reactor* reactor);
    ~MtQueue() override;
    MtQueue(const MtQueue&) = delete;
    MtQueue& operator=(const MtQueue&) = delete;

    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;
    // One batch, on the network thread.
    virtual void EmptyQueue() = 0;
    // On the network thread before its reactor goes: later pushes are
    // refused, the queue leaves the reactor and its remaining work is dropped
    // (or, where it must be, carried out).
    void Shut();

    bool IsRegistered() const { return registered; }
    // Wake bytes written and batches taken, for the diagnostics.
    std::uint64_t CountWakeBytes() const { return wakeBytes.load(); }
    std::uint64_t CountBatches() const { return batches.load(); }

protected:
    // The caller holds queueMutex: false once shut, else wakes the network
    // thread when no byte is waiting.
    bool AcceptPush();
    virtual void DropRemaining() = 0;

    ACE_Thread_Mutex queueMutex;
    ACE_Reactor* reactor;

private:
    ACE_Pipe pipe;
    bool notifyNeeded = true;
    bool closed = false;
    bool registered = false;
    std::atomic<std::uint64_t> wakeBytes{0};
    std::atomic<std::uint64_t> batches{0};
};

class MsgQueue : public MtQueue
{
public:
    MsgQueue(ACE_Reactor* reactor, MultiThreadEngine* engine, std::uint32_t reserve);
    ~MsgQueue() override;
    // Takes the caller's handle, leaving it empty; false once shut.
    bool Push(std::uint32_t streamId, Message& message, bool touch);
    void EmptyQueue() override;

protected:
    void DropRemaining() override;

private:
    struct Entry
    {
        Message message;
        std::uint32_t streamId;
        bool touch;
    };
    MultiThreadEngine* engine;
    std::vector<Entry> filling;
    std::vector<Entry> processing;
};

class RawMsgQueue : public MtQueue
{
public:
    RawMsgQueue(ACE_Reactor* reactor, MultiThreadEngine* engine);
    ~RawMsgQueue() override;
    bool Push(std::uint32_t streamId, const char* bytes, std::uint32_t length);
    void EmptyQueue() override;

protected:
    void DropRemaining() override;

private:
    struct Entry
    {
        SYS::PointerFreeVector<char> bytes;
        std::uint32_t streamId;
    };
    MultiThreadEngine* engine;
    std::vector<Entry> entries;
};

class EventHandlerQueue : public MtQueue
{
public:
    explicit EventHandlerQueue(ACE_Reactor* reactor);
    ~EventHandlerQueue() override;
    bool Push(ACE_Event_Handler* handler, bool deleteAfter);
    void EmptyQueue() override;

protected:
    // Carried out: a handler asked to be deleted must not leak.
    void DropRemaining() override;

private:
    struct Entry
    {
        ACE_Event_Handler* handler;
        bool deleteAfter;
    };
    void Process(std::vector<Entry>& batch);
    std::vector<Entry> entries;
};

class ClosingConnectionQueue : public MtQueue
{
public:
    ClosingConnectionQueue(ACE_Reactor* reactor, MultiThreadEngine* engine);
    ~ClosingConnectionQueue() override;
    bool Push(std::uint32_t streamId, const ClientIdentificationData& identity, bool notify);
    void EmptyQueue() override;

protected:
    void DropRemaining() override;

private:
    struct Entry
    {
        std::uint32_t streamId;
        ClientIdentificationData identity;
        bool notify;
    };
    MultiThreadEngine* engine;
    std::vector<Entry> entries;
};

class ConnectionQueue : public MtQueue
{
public:
    ConnectionQueue(ACE_Reactor* reactor, MultiThreadEngine* engine);
    ~ConnectionQueue() override;
    bool Push(ConnectedEventHandler* handler);
    void EmptyQueue() override;

protected:
    void DropRemaining() override;

private:
    MultiThreadEngine* engine;
    std::vector<ConnectedEventHandler*> entries;
};

class UdpConnectionQueue : public MtQueue
{
public:
    UdpConnectionQueue(ACE_Reactor* reactor, MultiThreadEngine* engine);
    ~UdpConnectionQueue() override;
    bool Push(ConnectedEventHandlerUDP* handler, ConnectionHandler* connectionHandler, std::uint32_t streamId);
    void EmptyQueue() override;

protected:
    void DropRemaining() override;

private:
    struct Entry
    {
        ConnectedEventHandlerUDP* handler;
        ConnectionHandler* connectionHandler;
        std::uint32_t streamId;
    };
    MultiThreadEngine* engine;
    std::vector<Entry> entries;
};

// Watches the wake pipe in the network reactor: a byte ends the current
// pass, so that a cleared running flag is seen at once.
class ThreadNotifier : public ACE_Event_Handler
{
public:
    ThreadNotifier(ACE_Pipe& pipe, ACE_Reactor* reactor);
    ~ThreadNotifier() override;
    ACE_HANDLE get_handle() const override;
    int handle_input(ACE_HANDLE) override;

private:
    ACE_Pipe& pipe;
};

// Runs the socket side of one network interface on a thread of its own
// ("Network"), fed by the queues above and answering the loop thread through
// the pending connection and timer events it delivers in
// DispatchPendingEvents. The queues live until the thread is joined.
class MultiThreadEngine : public QueuedEventOwner_ABC
{
public:
    // The factory is not owned; null builds a select reactor on the network thread.
    explicit MultiThreadEngine(ReactorFactory* reactorFactory = nullptr);
    virtual ~MultiThreadEngine();
    MultiThreadEngine(const MultiThreadEngine&) = delete;
    MultiThreadEngine& operator=(const MultiThreadEngine&) = delete;

    // Start, then CreateQueues; throws std::runtime_error when the network
    // thread cannot build its reactor.
    void Initialize(NetworkInterface* networkInterface);
    ACE_Reactor* Start(NetworkInterface* networkInterface, ReactorFactory* factory);
    void CreateQueues(ACE_Reactor* networkReactor);

    virtual void DispatchPendingEvents();
    // The caller's message is left empty, queued or not.
    virtual void PushMessage(std::uint32_t streamId, Message& message, bool touch);
    virtual void PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length);
    virtual void RemoveHandler(ACE_Event_Handler* handler);
    virtual void DeleteHandler(ACE_Event_Handler* handler);
    virtual void RequestCloseConnection(std::uint32_t streamId, const ClientIdentificationData& identity, bool notify);
    virtual void QueueConnectionEvent(ConnectionHandler* handler, std::uint32_t kind, std::uint32_t streamId);
    virtual void SendQueuedMessage(std::uint32_t streamId, Message& message, bool touch) = 0;
    virtual void SendQueuedRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length) = 0;
    // After a queue's batch went to the handlers: its bytes may leave now
    // rather than after another pass of the reactor.
    virtual void EndOfSendBatch() {}
    virtual void CloseQueuedConnection(std::uint32_t streamId, const ClientIdentificationData& identity,
                                       bool notify) = 0;
    virtual void RegisterConnectingHandler(ConnectedEventHandler* handler);
    // Registered for reading on the network thread; the connection handler,
    // when given, then hears ConnectionComplete or ConnectionError.
    bool RegisterUdpHandler(ConnectedEventHandlerUDP* handler, ConnectionHandler* connectionHandler,
                            std::uint32_t streamId);
    void QueueTimerEvent(Timer* timer, std::uint32_t timerId);
    // A connecting handler that can no longer be registered: deleted where it
    // is, its connection handlers told ConnectionError.
    void RefuseConnectingHandler(ConnectedEventHandler* handler);

    // Network thread, first step of the shutdown.
    void Close();
    // Loop thread: ends the network thread and joins it.
    void Stop();

    // This engine's queued expiries of the timer (any timer when null) with
    // that id (every id when 0). Timers and handlers that go reach every
    // engine through QueuedEvents.
    void DropTimerEvents(Timer* timer, std::uint32_t timerId) final;

    bool IsClosed() const { return closed.load(); }
    bool HasQueues() const { return msgQueue != nullptr; }
    ACE_Reactor* GetNetworkReactor() const;
    bool IsNetworkThread() const;
    std::size_t CountPendingConnectionEvents() const;
    std::size_t CountPendingTimerEvents() const;
    MsgQueue* GetMsgQueue() const { return msgQueue.get(); }

private:
    class NetworkThread;
    struct StartRecord;
    struct PendingConnectionEvent
    {
        ConnectionHandler* handler;
        std::uint32_t kind;
        std::uint32_t streamId;
    };
    struct PendingTimerEvent
    {
        Timer* timer;
        std::uint32_t timerId;
    };

    // The network thread's body.
    void Run(StartRecord* record);
    void DropConnectionEvents(ConnectionHandler* handler, std::uint32_t streamId) final;
    bool TakeConnectionEvent(PendingConnectionEvent& out);
    bool TakeTimerEvent(PendingTimerEvent& out);

    ACE_Reactor* reactor = nullptr;
    mutable std::mutex reactorMutex;
    NetworkInterface* networkInterface = nullptr;
    std::unique_ptr<StartRecord> startRecord;
    ReactorFactory* reactorFactory;
    std::atomic<bool> running{true};
    std::atomic<bool> closed{false};
    std::unique_ptr<NetworkThread> threadHandle;
    ACE_Pipe wakePipe;
    std::unique_ptr<MsgQueue> msgQueue;
    std::unique_ptr<RawMsgQueue> rawMsgQueue;
    std::unique_ptr<EventHandlerQueue> eventHandlerQueue;
    std::unique_ptr<ClosingConnectionQueue> closingConnectionQueue;
    std::unique_ptr<ConnectionQueue> connectionQueue;
    std::unique_ptr<UdpConnectionQueue> udpConnectionQueue;
    mutable ACE_Thread_Mutex eventsMutex;
    std::list<PendingConnectionEvent> connectionEvents;
    std::list<PendingTimerEvent> timerEvents;
    // Taken by DispatchPendingEvents and delivered one by one, so that a
    // callback that destroys a later event's target purges it here too.
    std::list<PendingConnectionEvent> dispatchingConnections;
    std::list<PendingTimerEvent> dispatchingTimers;
    std::uint32_t msgQueueReserve = 1024;
};

} // namespace NET
