#pragma once

#include <cstdint>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/MultiThreadEngine.h"
#include "library/dev/src/net/ServerNetworkInterface.h"

class ACE_Reactor;
class ACE_Time_Value;

namespace NET {

// Client and server sides over one shared interface, all of it on the thread
// that pumps its reactor.
class ClientServerNetworkInterface : public ServerNetworkInterface, public ClientNetworkInterface
{
public:
    // Without a reactor, the process-wide one.
    explicit ClientServerNetworkInterface(ACE_Reactor* reactor = nullptr);
    ~ClientServerNetworkInterface() override;

    using ClientNetworkInterface::PushMessage;
    using ServerNetworkInterface::PushMessage;
    using ServerNetworkInterface::PushRawMessage;
    using ClientNetworkInterface::PushMessageToPeer;

    // A correlator, and the retransmitter keeps the request until answered.
    virtual std::uint32_t PushReliableMessage(std::uint32_t streamId, Message& message);

    // Both sides send alike: the server side's forms are taken.
    void PushMessageToStream(std::uint32_t streamId, Message& message) override;
    void PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                           bool countAsActivity) override;
    void PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size) override;
    void ResentMessage(std::uint32_t streamId, Message& message) override;
    void DetectTimeout(std::uint64_t now) override;
};

// The main connection: sockets, timers and time-out detection on the
// engine's network thread; sends, connection events and timer callbacks of
// the loop thread through the engine's queues. Usable once constructed.
class MtClientServerNetworkInterface : public ClientServerNetworkInterface, public MultiThreadEngine
{
public:
    // Throws std::runtime_error when the network thread cannot build its
    // reactor. The factory is not owned; null takes the default reactor.
    explicit MtClientServerNetworkInterface(ReactorFactory* reactorFactory = nullptr);
    // Returns once the network thread has ended.
    ~MtClientServerNetworkInterface() override;

    using ClientServerNetworkInterface::PushMessage;
    using NetworkInterface::CloseConnection;

    // The pending connection events, then the timer callbacks; the wait is ignored.
    int HandleEvents(const ACE_Time_Value& maxWait) override;
    void PushMessageToStream(std::uint32_t streamId, Message& message) override;
    // Queued for the network thread, for the interface and the engine alike.
    void PushMessage(std::uint32_t streamId, Message& message, bool touch) override;
    void PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length) override;
    void CloseConnection(std::uint32_t streamId, bool notify) override;
    void RemoveHandlerFromReactor(EventHandler* handler) override;
    // Once per handler; the network thread deletes it.
    void DestroyEventHandler(EventHandler* handler) override;
    void CloseAll() override;
    void NotifyConnectionHandler(ConnectionHandler* handler, int event, std::uint32_t streamId) override;
    // Other timers' callbacks go to the loop thread.
    void RunScheduledEvent(Timer* timer, std::uint32_t timerId) override;
    void ForgetScheduledEvent(std::uint32_t timerId) override;
    ConnectedEventHandler* RegisterNonBlockingHandlerInReactor(ConnectedEventHandler* handler) override;
    bool RegisterUDPHandlerInReactor(ConnectedEventHandlerUDP* handler, ConnectionHandler* connectionHandler,
                                     std::uint32_t streamId) override;

    void SendQueuedMessage(std::uint32_t streamId, Message& message, bool touch) override;
    void SendQueuedRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t length) override;
    // The handlers the batch wrote to write their bytes now.
    void EndOfSendBatch() override;
    void CloseQueuedConnection(std::uint32_t streamId, const ClientIdentificationData& identity,
                               bool notify) override;

private:
    void NoteBatchHandler(EventHandler* handler);

    // Network thread only.
    std::vector<EventHandler*> batchHandlers;
};

} // namespace NET
