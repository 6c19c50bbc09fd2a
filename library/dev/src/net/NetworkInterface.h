#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <ace/INET_Addr.h>

#include <ace/Recursive_Thread_Mutex.h>

#include "library/dev/src/net/ClientIdentification.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/sys/Log.h"

class ACE_INET_Addr;
class ACE_Reactor;
class ACE_Time_Value;

namespace NET {

class AcceptHandler;
class MCastEventHandler;
class ClientIdentificationData;
class CloseHandler;
class ConnectedEventHandler;
class ConnectedEventHandlerTCP;
class ConnectedEventHandlerUDP;
class ConnectionHandler;
class EventHandler;
class Protocol;
class RetransmissionListener;
class UnconnectedEventHandler;
class Message;
class MessageHandler;
class RefCountedMessage;
class PacketQueue;
class Retransmitter;
class RetransmittableMsgQueue;
class SessionLayer;
class Timer;

// The event NotifyConnectionHandler passes on.
enum ConnectionEvent { kError = 0, kAttemptFailed = 1, kDrop = 2, kComplete = 3 };

// An endpoint of the network layer: owns its socket handlers, gives every
// peer connection a stream id, reads packets into its handler table, stamps
// and resends outgoing ones and reconnects dropped TCP streams. The interface
// manager ticks it after every pass; its inactivity time-out bounds the wait.
class NetworkInterface : public Timer
{
public:
    // Whether a handler may log the failure it caught itself: such lines share
    // the window of the interface's own failure lines, and the first one
    // admitted after a full window is preceded by a count of those not logged.
    bool AdmitFailureLine();
    // Without a reactor, the process-wide one; the buffer sizes are those of
    // the socket handlers it creates.
    explicit NetworkInterface(ACE_Reactor* reactor = nullptr, std::uint32_t inputSize = 0x20000,
                              std::uint32_t outputSize = 0x20000);
    virtual ~NetworkInterface();
    // The manager ticks an interface only once it is whole: one made on the
    // loop's thread from the next pump on, one made on another thread once
    // its creator calls this after construction.
    void Register();
    NetworkInterface(const NetworkInterface&) = delete;
    NetworkInterface& operator=(const NetworkInterface&) = delete;

    // Milliseconds; 1800000 by default.
    std::uint64_t GetInactivityTimeout() const { return inactivityTimeout; }
    // The manager recomputes its period.
    void SetInactivityTimeout(std::uint64_t milliseconds);

    // Once a frame, after the reactor's pass; `now` from NET::GetTime.
    virtual void Tick(std::uint64_t now);

    ACE_Reactor* GetReactor() const { return reactor; }
    // The old reactor; the timers move to a new timer handler on the new one.
    ACE_Reactor* SetReactor(ACE_Reactor* newReactor);
    void SetBufferSizes(std::uint32_t input, std::uint32_t output);
    std::uint32_t GetInputBufferSize() const { return inputBufferSize; }
    std::uint32_t GetOutputBufferSize() const { return outputBufferSize; }
    void SetReliableResendLimit(std::uint32_t limit);

    // The incoming queue (owned); the batch is made by it. Replaces both.
    void SetPacketQueue(PacketQueue* queue);
    PacketQueue* GetPacketQueue() const { return incoming.get(); }

    // Message handlers, owned. Replacing one logs a warning and deletes it.
    void AddMessageHandler(MessageHandler* handler);
    void RemoveMessageHandler(std::uint8_t type);
    void RegisterDefaultMessageHandlers();
    // Fills every empty entry; owned.
    void SetDefaultMessageHandler(MessageHandler* handler);
    MessageHandler* GetDefaultMessageHandler() const { return defaultHandler; }
    void ClearDefaultMessageHandler();
    void RemoveAllMessageHandlers();

    // Where the per-message lines go ("Quarrow.NET" unless switched) and at
    // which level (INFO by default).
    const SYS::LoggerPtr& GetMessageLogger() const;
    void UseSyncMessageLogger();
    void SetMessageLogLevel(const log4cxx::LevelPtr& level);

    // Stream ids handed out lie in [lower, upper); 0 is never used.
    void SetStreamIdRange(std::uint32_t lower, std::uint32_t upper);
    // A new stream for the identity; 0 and an ERROR when the range is full.
    std::uint32_t CreateStreamId(const ClientIdentificationData& identity);
    bool IsKnownStream(std::uint32_t streamId) const;
    std::size_t CountStreams() const;

    void SetCloseHandler(CloseHandler* handler) { closeHandler = handler; }
    void DeleteCloseHandler();

    // The peer's address: the forwarded one for an unconnected peer, else
    // the one its handler reports; empty and an ERROR for an unknown stream.
    ACE_INET_Addr GetRemoteAddress(std::uint32_t streamId);
    ACE_INET_Addr GetLocalAddress(std::uint32_t streamId);
    // Known and not waiting for its connection.
    bool IsStreamUsable(std::uint32_t streamId) const;
    bool IsReconnecting(std::uint32_t streamId) const;
    // Its socket is gone: unusable until reconnected or dropped.
    void MarkStreamClosed(std::uint32_t streamId) { MarkReconnecting(streamId); }
    std::vector<std::uint32_t> GetStreamsOfHandler(EventHandler* handler) const;
    bool GetFirstStreamOfHandler(EventHandler* handler, std::uint32_t& streamId) const;
    // The socket handler a stream is attached to; null when none.
    EventHandler* GetHandlerOfStream(std::uint32_t streamId) const;
    // Identity variants stamping the receive date with now or the last tick.
    bool GetClientIdentificationDataAndStamp(std::uint32_t streamId, ClientIdentificationData& out);
    bool GetClientIdentificationDataAndStampTick(std::uint32_t streamId, ClientIdentificationData& out);
    ClientIdBase GetClientIdBase(std::uint32_t streamId);
    void SetReceiveDateOfLastPacket(std::uint32_t streamId);
    // False for an unknown stream.
    bool SetReceiveDateOfLastPacket(std::uint32_t streamId, std::uint64_t date);
    // A copy of the message (bodies shared) to each stream.
    void PushMessageToStreams(const std::vector<std::uint32_t>& streamIds, const Message& message);
    void ClearPacketQueue();
    void ScheduleStreamDropOfHandler(EventHandler* handler, CloseHandler* listener);
    void CloseConnection(std::uint32_t streamId, const ClientIdentificationData& identity, bool notify);

    // Socket handlers with the interface's buffer sizes, entered in its
    // handler set; null when they cannot be made.
    virtual ConnectedEventHandlerTCP* CreateTCPHandler(bool automaticReconnection, Protocol* protocol,
                                                       std::uint32_t inputSize, std::uint32_t outputSize);
    ConnectedEventHandlerUDP* CreateUDPHandler(Protocol* protocol);
    UnconnectedEventHandler* CreateUnconnectedHandler(Protocol* protocol, AcceptHandler* acceptHandler = nullptr);
    // Sizes of 0 take the interface's.
    MCastEventHandler* CreateMulticastHandler(Protocol* protocol, AcceptHandler* acceptHandler,
                                              std::uint32_t inputSize = 0, std::uint32_t outputSize = 0);
    // An accepted or connected socket: a stream for it, then the reactor;
    // 0 and the handler deleted when it cannot be registered.
    virtual std::uint32_t AddConnectedEventHandler(ConnectedEventHandler* handler, const ACE_INET_Addr& address);
    bool OwnsEventHandler(EventHandler* handler) const;
    std::size_t CountEventHandlers() const;
    virtual void RemoveHandlerFromReactor(EventHandler* handler);
    virtual void DestroyEventHandler(EventHandler* handler);
    // Destroys every handler and removes every message handler.
    virtual void CloseAll();
    // Event 0 ConnectionError, 1 ConnectionAttemptFailed, 2 ConnectionDrop, 3 ConnectionComplete.
    virtual void NotifyConnectionHandler(ConnectionHandler* handler, int event, std::uint32_t streamId);

    // Bandwidth accounting.
    void SetAverageLogging(bool on);
    void StartBandwidthTest();
    void SetBandwidthLogPeriod(std::uint32_t milliseconds);
    void SetBandwidthWindow(std::uint64_t milliseconds);
    bool IsAverageLogging() const { return averageLogging; }
    std::uint32_t GetBandwidthLogPeriod() const { return bandwidthLogPeriod; }
    std::uint64_t GetBandwidthWindow() const { return bandwidthWindow; }
    std::uint64_t GetBytesReceived() const;
    std::uint64_t GetBytesSent() const;
    // Bytes a millisecond since the accounting started.
    std::uint64_t GetAverageUploadRate() const;
    std::uint64_t GetAverageDownloadRate() const;
    // Bytes a second over the averaging window.
    float GetUploadRate();
    float GetDownloadRate();
    void LogBandwidthTestStatistics();
    void LogAverageBandwithUsage();

    // One pass of the reactor, waiting at most min(maxWait, half the
    // inactivity time-out), then Tick; the reactor's result.
    virtual int HandleEvents(const ACE_Time_Value& maxWait);
    // Closes silent streams; nothing here, the client interface does it.
    virtual void DetectTimeout(std::uint64_t now);
    // 0 and a warning for an unknown stream.
    std::uint64_t GetReceiveDateOfLastPacket(std::uint32_t streamId) const;
    std::vector<std::uint32_t> GetStreamIds() const;
    std::uint32_t NextCorrelator();

    // Milliseconds; -1 until an answer to a probe arrived.
    double GetLag(std::uint32_t streamId) const;
    // A type-206 probe, with the service code when one is given; false when
    // it could not be framed.
    bool SendLagProbe(std::uint32_t streamId, const std::string& service = std::string());
    // The address a server forwarded for the stream; false when none.
    bool GetStoredRemoteAddress(std::uint32_t streamId, ACE_INET_Addr& out) const;

    // Main-thread dispatch of the queued messages; true when a handler ran.
    virtual bool HandleQueuedMessages();
    // The queued messages of one type, now; true when a handler ran.
    virtual bool HandleQueuedMessagesOfType(std::uint8_t type);
    virtual bool DispatchQueuedMessage(std::uint32_t streamId, RefCountedMessage& message);
    // False for a duplicate; acknowledged in both cases.
    virtual bool AcknowledgeReliableMessage(std::uint32_t streamId, const Message& message);
    void AcknowledgeReceptionOfMessage(std::uint32_t streamId, std::uint32_t sequenceNumber);
    // The stream is closed by Tick once nothing of it is queued.
    void ScheduleStreamDrop(std::uint32_t streamId, CloseHandler* listener);
    std::uint64_t GetDateOfLastTick() const { return lastTickDate; }

    // Reconnections and reliable resends.
    void HandleScheduledEvent(std::uint32_t timerId) override;
    TimerHandler* GetTimerHandler() const { return timerHandler.get(); }
    // Every timer handler bound to this interface, its own included, is known
    // here, to be told when the reactor it arms timers in or the interface goes.
    void BindTimerHandler(TimerHandler* handler);
    void UnbindTimerHandler(TimerHandler* handler);
    // Before `going` is deleted: the bound handlers arming timers there
    // disarm them and call it no more.
    void ReleaseTimerHandlers(ACE_Reactor* going);
    // Sends a stored packet again as it is; the base gives it to the stream's handler.
    virtual void ResentMessage(std::uint32_t streamId, Message& message);
    // Keeps a reliable packet until the peer acknowledges it (lock held).
    void StoreMessageUntilAcknowledge(std::uint32_t streamId, Message& message);
    void ResentReliableMsg();
    void CleanAcknowledgeMessageQueue(std::uint32_t streamId);
    std::size_t CountUnacknowledged() const;
    std::uint32_t GetResendTimerId() const { return resendTimerId; }
    // Sends a request kept by the retransmitter until answered; its correlator.
    std::uint32_t PushReliableMessage(Message& message, std::uint32_t streamId);
    void StartRetransmitter();
    void RaiseRetransmitterRetryLimit();
    std::uint32_t GetRetransmitterResendDelay() const;
    std::uint32_t GetRetransmitterRetryLimit() const;
    // Owned.
    void SetRetransmissionListener(RetransmissionListener* listener);
    // The answer to a correlated request, kept for its repetitions.
    void PushResponseMessage(Message& message, std::uint32_t streamId);
    // An empty answer carrying the correlator.
    void PushResponseMessage(std::uint32_t streamId, std::uint32_t correlator);
    void MarkStreamReliable(std::uint32_t streamId);
    // Whether the stream runs in acknowledged mode.
    bool IsReliableStream(std::uint32_t streamId) const;

    // Automatic reconnection of dropped TCP streams.
    struct ReconnectionRecord
    {
        std::uint32_t streamId = 0;
        ACE_INET_Addr address;
        std::vector<ConnectionHandler*> connectionHandlers;
        bool connectedByConnectTCP = false;
        Protocol* protocol = nullptr;
    };
    virtual bool ScheduleAutomaticReConnection(std::uint32_t streamId, const ACE_INET_Addr& address,
                                               const std::vector<ConnectionHandler*>& connectionHandlers,
                                               bool connectedByConnectTCP, Protocol* protocol);
    virtual void ConnectionCompleted(std::uint32_t streamId, EventHandler* handler);
    // Moves the stream onto a new handler under the same id; the old one is destroyed.
    void RebindStream(std::uint32_t streamId, EventHandler* handler);
    std::uint64_t GetReconnectionBaseDelay() const { return reconnectionBaseDelay; }
    void RaiseReconnectionBaseDelay();
    std::uint32_t GetReconnectionAttempts(std::uint32_t streamId) const;
    std::size_t CountPendingReconnections() const;
    void AddConnectionHandler(std::uint32_t streamId, ConnectionHandler* handler);
    bool RemoveConnectionHandler(std::uint32_t streamId, ConnectionHandler* handler);
    void ClearConnectionHandlers(std::uint32_t streamId);
    std::uint32_t GetReconnectionAttemptLimit() const { return reconnectionAttemptLimit; }
    // Below 2 is refused: the delay divides by half the limit.
    bool SetReconnectionAttemptLimit(std::uint32_t limit);
    Retransmitter* GetRetransmitter() const { return retransmitter.get(); }

    // Sends a packet on a stream; the interfaces with streams do it.
    virtual void PushMessageToStream(std::uint32_t streamId, Message& message);
    virtual void PushMessageToPeer(std::uint32_t streamId, Message& message, const ClientIdBase& id,
                                   bool countAsActivity);
    virtual void PushRawMessage(std::uint32_t streamId, const char* bytes, std::uint32_t size);
    // The peer acknowledged sequence number q.
    virtual void RemoveMsgFromAcknowledgeQueue(std::uint32_t streamId, std::uint32_t sequenceNumber);
    // The sequence numbers of a received reliable packet join the stream's set.
    virtual void RecordReceivedSequenceNumbers(std::uint32_t streamId, const Message& message);
    // The address of an unconnected peer, sent by its server.
    virtual void StoreRemoteAddressForStreamId(std::uint32_t streamId, const ACE_INET_Addr& address);
    // An answer to a lag probe arrived on the stream.
    virtual void LagResponseReceived(std::uint32_t streamId);
    // A packet holding one empty message of type 205.
    virtual void BuildInactivityResponse(RefCountedMessage& out);
    // Runs a timer's callback; the threaded interfaces move it elsewhere.
    virtual void RunScheduledEvent(Timer* timer, std::uint32_t timerId);
    // A cancelled timer id: what RunScheduledEvent moved elsewhere is dropped.
    virtual void ForgetScheduledEvent(std::uint32_t timerId);
    // The interface's own timers: reconnections and reliable resends.
    bool IsInternalTimer(const Timer* timer) const;

    // What the socket handlers ask of their interface.
    // The stream of a received packet's session header and sender; 0 refuses it.
    virtual std::uint32_t FindOrCreateStreamId(const SessionLayer& session, const ACE_INET_Addr& sender,
                                               EventHandler* handler);
    // A received packet for the stream; false leaves the packets after it
    // in the handler's buffer.
    virtual bool ReadPacket(std::uint32_t streamId, Message& message);
    // Held by a socket handler while it cuts the input of one read into
    // packets: they all arrived at once, so the receive date they give their
    // stream is read from the clock once, for the first, and the loop is
    // woken once, as the outermost scope ends, when they queued messages.
    class ReadScope
    {
    public:
        ReadScope();
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;
    };
    // The receive date of the read in progress on this thread; the clock's
    // time outside any.
    static std::uint64_t DateOfRead();
    virtual void NumberOutgoingPacket(EventHandler* handler, std::uint32_t streamId, Message& message);
    virtual void MarkReliableIfNeeded(std::uint32_t streamId, Message& message);
    virtual void ApplyPreSendHook(std::uint32_t streamId, Message& message);
    virtual void SetReceiveDateOfLastPacketNoLock(std::uint32_t streamId);
    virtual bool GetClientIdentificationData(std::uint32_t streamId, ClientIdentificationData& out);
    // The one stream of the handler with that remote address.
    virtual bool FindStreamOfHandlerByAddress(EventHandler* handler, const ACE_INET_Addr& address,
                                              std::uint32_t& streamId);
    virtual CloseHandler* GetCloseHandler();
    virtual void CloseConnection(std::uint32_t streamId, bool notify);
    // Everything kept for one stream.
    virtual void ForgetStream(std::uint32_t streamId);
    // A closing handler and its streams; false when it was not in the set.
    // With automatic reconnection its streams stay, without handler.
    virtual bool ForgetEventHandler(EventHandler* handler);
    virtual void CountReceivedBytes(std::uint32_t bytes);
    virtual void CountSentBytes(std::uint32_t bytes);
    // The handler registered for the type, or null.
    virtual MessageHandler* GetMessageHandler(std::uint8_t type);
    std::uint32_t GetLargeMessageThreshold() const { return largeMessageThreshold; }
    void SetLargeMessageThreshold(std::uint32_t bytes) { largeMessageThreshold = bytes; }

    // The interface lock; recursive, as handlers run under it add and remove
    // handlers.
    ACE_Recursive_Thread_Mutex& GetLock() const { return lock; }
    void AddLiveHandler(EventHandler* handler);
    void RemoveLiveHandler(EventHandler* handler);
    bool IsLiveHandler(EventHandler* handler) const;
    // Sets the handler's closing flag once: false when it is set already or
    // the handler is not live.
    bool MarkHandlerClosing(EventHandler* handler);

protected:
    // A new handler for a pending reconnection; none here, the client interface connects.
    virtual EventHandler* ReconnectStream(const ReconnectionRecord& record);
    void EnterEventHandler(EventHandler* handler);
    // Until its connection completes.
    void MarkReconnecting(std::uint32_t streamId);

private:
    // Takes a line of the window: false when it is full (the line is counted);
    // `suppressed` is the count of lines not logged since the last one admitted.
    bool TakeFailureLine(std::uint32_t& suppressed);
    // A handler that threw: logged at ERROR, the dispatch goes on. A peer
    // sending nothing but undecodable bodies gets a bounded log: at most
    // kFailureLinesPerWindow lines a window, the rest counted and named in
    // the window's first line after.
    static const std::uint32_t kFailureLinesPerWindow = 10;
    static const std::uint64_t kFailureWindow = 1000;
    void ReportHandlerFailure(std::uint32_t streamId, const RefCountedMessage& message, const char* what);

    struct StreamRecord
    {
        ClientIdentificationData identity;
        std::uint64_t receiveDate;
    };
    struct IdentityLess
    {
        bool operator()(const ClientIdentificationData& a, const ClientIdentificationData& b) const;
    };

    void ForgetStreamNoLock(std::uint32_t streamId);
    void DropPendingReconnection(std::uint32_t streamId);
    // Host and port for the message lines, only built when they are logged.
    std::string StreamTableHostPort(std::uint32_t streamId);
    std::string HandlerHostPort(std::uint32_t streamId);
    float WindowedRate(std::multimap<std::uint64_t, std::uint32_t>& samples);
    // False when the stream went over its queue's limits: it is then dropped
    // once its queued messages have been handled, and nothing more of it is read.
    bool DispatchReadMessages(std::uint32_t streamId,
                              std::vector<std::pair<MessageHandler*, RefCountedMessage>>& collected);
    // A body that does not decode costs its own message, not the read or the dispatch.
    void HandleGuarded(MessageHandler* handler, std::uint32_t streamId, RefCountedMessage& message);
    bool IsFlooded(std::uint32_t streamId) const;

    ACE_Reactor* reactor;
    std::uint64_t inactivityTimeout = 1800000;
    std::unique_ptr<PacketQueue> incoming;
    std::unique_ptr<PacketQueue> batch;
    // Streams over their queue's limits, waiting for their drop. Its mutex
    // is taken last, with nothing else taken under it.
    mutable ACE_Thread_Mutex floodMutex;
    std::set<std::uint32_t> floodedStreams;
    // Its size, read without the mutex.
    std::atomic<std::size_t> floodedCount{0};
    ACE_Thread_Mutex failureMutex;
    std::uint64_t failureWindowStart = 0;
    std::uint32_t failureLines = 0;
    std::uint32_t failuresSuppressed = 0;
    mutable ACE_Recursive_Thread_Mutex queueMutex;
    mutable ACE_Recursive_Thread_Mutex tableMutex;
    std::unordered_map<std::uint32_t, StreamRecord> streams;
    std::map<ClientIdentificationData, std::uint32_t, IdentityLess> streamIndex;
    // The identity a handler's packets came from last, and its stream: a
    // connected socket's packets all find the same one. Dropped whenever
    // the index changes.
    struct LastIdentity
    {
        bool known = false;
        std::uint32_t peerKey = 0;
        EventHandler* handler = nullptr;
        std::uint32_t ip = 0;
        std::uint16_t port = 0;
        std::uint32_t streamId = 0;
    } lastIdentity;
    std::multimap<EventHandler*, std::uint32_t> handlerStreams;
    std::uint32_t nextStreamId = 1;
    std::uint32_t upperStreamId = 0xFFFFFFFF;
    std::uint32_t lowerStreamId = 0;
    std::set<std::uint32_t> reliableStreams;
    // Per stream, the recent sequence numbers read.
    std::map<std::uint32_t, std::vector<std::uint16_t>> receivedSequenceNumbers;
    MessageHandler* handlers[256] = {};
    MessageHandler* defaultHandler = nullptr;
    std::set<EventHandler*> eventHandlers;
    std::set<std::uint32_t> reconnectingStreams;
    std::uint64_t reconnectionBaseDelay = 5000;
    std::map<std::uint32_t, ReconnectionRecord> pendingReconnections;
    std::map<std::uint32_t, std::uint32_t> reconnectionAttempts;
    std::uint32_t inputBufferSize;
    std::uint32_t outputBufferSize;
    SYS::LoggerPtr messageLogger;
    log4cxx::LevelPtr messageLevel;

    mutable ACE_Recursive_Thread_Mutex bandwidthMutex;
    std::uint64_t bytesReceived = 0;
    std::uint64_t bytesSent = 0;
    bool averageLogging = false;
    bool bandwidthTest = false;
    std::uint64_t peakUpload = 0;
    std::uint64_t peakDownload = 0;
    std::uint64_t lastBandwidthLog = 0;
    std::multimap<std::uint64_t, std::uint32_t> receivedSamples;
    std::multimap<std::uint64_t, std::uint32_t> sentSamples;
    std::uint64_t bandwidthWindow = 10000;
    std::uint32_t bandwidthLogPeriod = 10000;
    std::uint64_t accountingStart = 0;
    bool bandwidthActivity = true;
    CloseHandler* closeHandler = nullptr;
    std::map<std::uint32_t, CloseHandler*> streamsToDrop;
    std::map<std::uint32_t, ACE_INET_Addr> remoteAddresses;
    std::unique_ptr<RetransmissionListener> retransmissionListener;
    std::unique_ptr<Retransmitter> retransmitter;
    std::unique_ptr<RetransmittableMsgQueue> requests;
    std::uint64_t lastTickDate = 0;
    std::map<std::uint32_t, double> lags;
    std::map<std::uint32_t, std::uint64_t> lagProbeDates;

    struct Unacknowledged
    {
        std::uint32_t streamId;
        Message message;
        std::uint8_t tries;
        std::uint64_t sendDate;
        std::uint16_t sequenceNumber;
    };
    using UnacknowledgedPtr = std::shared_ptr<Unacknowledged>;
    void RemoveUnacknowledged(const UnacknowledgedPtr& entry);

    // Made before the interface's own timer handler, which binds itself.
    std::mutex boundTimerHandlersMutex;
    std::set<TimerHandler*> boundTimerHandlers;
    std::unique_ptr<TimerHandler> timerHandler;
    mutable ACE_Recursive_Thread_Mutex timerMutex;
    // Resends repeat on a timer of their own, apart from reconnection one-shots.
    std::unique_ptr<Timer> resendTimer;
    std::uint32_t resendTimerId = 0;
    std::uint32_t reliableResendLimit = 5;
    std::multimap<std::uint64_t, UnacknowledgedPtr> unacknowledgedByDate;
    std::multimap<std::pair<std::uint32_t, std::uint16_t>, UnacknowledgedPtr> unacknowledgedBySequence;
    std::uint32_t retransmitterTimerId = 0;
    std::uint32_t correlatorCounter = 0;
    std::uint32_t reconnectionAttemptLimit = 30;
    std::uint32_t largeMessageThreshold = 81920;
    mutable ACE_Recursive_Thread_Mutex lock;
    // Each live handler with its closing flag.
    std::map<EventHandler*, bool> liveHandlers;
};

} // namespace NET
