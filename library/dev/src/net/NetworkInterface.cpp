/*
 * Keeps the streams of one network interface and carries their messages between the event handlers
 * that own the sockets and the message handlers. ReadPacket filters and acknowledges a received
 * packet, DispatchReadMessages queues its messages, and HandleQueuedMessages later swaps the queue
 * out and runs their handlers. HandleEvents waits on the reactor and then calls Tick, which closes
 * the streams scheduled for dropping. Timers drive the resending of unacknowledged packets and the
 * reconnections. The recursive interface lock guards the stream tables; the incoming queue, the
 * handler table, the timers, the bandwidth figures and the flooded streams have mutexes of their
 * own.
 */
#include "library/dev/src/net/NetworkInterface.h"

#include <ace/Guard_T.h>
#include <ace/INET_Addr.h>
#include <ace/Reactor.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstring>
#include <exception>
#include <new>

#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/EventHandler.h"
#include "library/dev/src/net/MCastEventHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/net/PacketQueue.h"
#include "library/dev/src/net/QueuedEvents.h"
#include "library/dev/src/net/Retransmitter.h"
#include "library/dev/src/net/Timer.h"
#include "library/dev/src/sys/LoopHandler.h"

namespace NET {

namespace {

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;
using FloodGuard = ACE_Guard<ACE_Thread_Mutex>;

// The per-message lines go to the message logger at its level, and only
// when "Quarrow.NET" takes INFO.
#define NET_MESSAGE_LOG(...)                                                                              \
    do {                                                                                                  \
        if (::log4cxx::Logger::isInfoEnabledFor(GetLogger())                                              \
            && GetMessageLogger()->isEnabledFor(messageLevel))                                            \
            ::SYS::Log::LogFormatted(messageLevel,                                                        \
                                     ::log4cxx::spi::LocationInfo("NetworkInterface", "NetworkInterface", \
                                                                  __PRETTY_FUNCTION__, __LINE__),         \
                                     GetMessageLogger(), __VA_ARGS__);                                    \
    } while (0)

} // namespace

// Orders identities by peer key, then handler, then IP address, then port. The handler takes part
// in the order, so an identity used as a key must leave its index before its handler changes and
// be entered again afterwards, as RebindStream and ForgetEventHandler do.
bool NetworkInterface::IdentityLess::operator()(const ClientIdentificationData& a,
                                                const ClientIdentificationData& b) const
{
    if (a.peerKey != b.peerKey)
        return a.peerKey < b.peerKey;
    // std::less gives a total order even for pointers to unrelated objects, which the built-in
    // comparison does not promise.
    if (a.handler != b.handler)
        return std::less<EventHandler*>()(a.handler, b.handler);
    if (a.address.get_ip_address() != b.address.get_ip_address())
        return a.address.get_ip_address() < b.address.get_ip_address();
    return a.address.get_port_number() < b.address.get_port_number();
}

// A null reactor stands for the process-wide ACE singleton. The interface is added to the manager
// here, while constructors of derived classes may still have to run; Register marks it complete as
// a separate step afterwards.
NetworkInterface::NetworkInterface(ACE_Reactor* reactor_, std::uint32_t inputSize, std::uint32_t outputSize)
    : reactor(reactor_ ? reactor_ : ACE_Reactor::instance())
    , inputBufferSize(inputSize)
    , outputBufferSize(outputSize)
    // A line a message: DEBUG by default, so that a session's log keeps
    // what a person reads it for.
    , messageLevel(log4cxx::Level::getDebug())
    , retransmitter(std::make_unique<Retransmitter>(this, nullptr, 1000, 5))
    , requests(std::make_unique<RetransmittableMsgQueue>(this))
    , lastTickDate(GetTime())
    , timerHandler(std::make_unique<TimerHandler>(this))
{
    // The log date starts at construction, so the first bandwidth line comes no sooner than one
    // log period later, and the overall averages count from the same moment.
    lastBandwidthLog = lastTickDate;
    accountingStart = lastTickDate;
    // A timer object apart from the interface, which is itself the Timer that reconnections are
    // scheduled with. Both end in NetworkInterface::HandleScheduledEvent, where the timer id tells
    // them apart.
    class ResendTimer : public Timer
    {
    public:
        explicit ResendTimer(NetworkInterface* owner_)
            : owner(owner_)
        {
            period = 250;
            repeatCount = -1;
        }
        void HandleScheduledEvent(std::uint32_t timerId) override { owner->HandleScheduledEvent(timerId); }

    private:
        NetworkInterface* owner;
    };
    resendTimer = std::make_unique<ResendTimer>(this);
    retransmitter->SetPeriod(500);
    retransmitter->SetRepeatCount(-1);
    NetworkInterfaceManager::GetInstance()->AddInterface(this);
    RegisterDefaultMessageHandlers();
    SetPacketQueue(new QuickSortedPacketQueue());
}

void NetworkInterface::Register()
{
    NetworkInterfaceManager::GetInstance()->MarkComplete(this);
}

// The order matters: the interface leaves the manager first, then its handlers are deleted under
// the lock. The timer handler goes before the retransmitter it was given as a timer, and the
// listener goes after the retransmitter, which was handed a plain pointer to it.
NetworkInterface::~NetworkInterface()
{
    NetworkInterfaceManager::GetInstance()->RemoveInterface(this);
    {
        Guard guard(lock);
        CloseAll();
        Guard timerGuard(timerMutex);
        timerHandler->CancelTimer(retransmitterTimerId);
        retransmitterTimerId = 0;
    }
    timerHandler.reset();
    retransmitter.reset();
    retransmissionListener.reset();
    // Handlers of service clients may outlive the interface.
    std::lock_guard<std::mutex> bound(boundTimerHandlersMutex);
    for (TimerHandler* const handler : boundTimerHandlers)
        handler->ForgetInterface();
    boundTimerHandlers.clear();
}

// The interface keeps plain pointers and does not own these handlers. One that is destroyed while
// still bound would be called through a dangling pointer by the destructor or by
// ReleaseTimerHandlers.
void NetworkInterface::BindTimerHandler(TimerHandler* handler)
{
    std::lock_guard<std::mutex> bound(boundTimerHandlersMutex);
    boundTimerHandlers.insert(handler);
}

void NetworkInterface::UnbindTimerHandler(TimerHandler* handler)
{
    std::lock_guard<std::mutex> bound(boundTimerHandlersMutex);
    boundTimerHandlers.erase(handler);
}

// The mutex is held during the calls and is not recursive, so LeaveReactor must not bind or unbind
// a handler of this interface on the same thread.
void NetworkInterface::ReleaseTimerHandlers(ACE_Reactor* going)
{
    std::lock_guard<std::mutex> bound(boundTimerHandlersMutex);
    for (TimerHandler* const handler : boundTimerHandlers)
        handler->LeaveReactor(going);
}

// Changes the reactor under running timers. The timer handler is built anew once the new reactor
// is in place, and the timers are scheduled again, so timer ids taken before this call no longer
// count. The old reactor is returned, not deleted.
ACE_Reactor* NetworkInterface::SetReactor(ACE_Reactor* newReactor)
{
    Guard guard(lock);
    ACE_Reactor* const old = reactor;
    reactor = newReactor;
    Guard timerGuard(timerMutex);
    // A timer id of 0 stands for a timer that is not running, so only running ones are started
    // again below.
    timerHandler = std::make_unique<TimerHandler>(this);
    // The running timers go on, on the new reactor.
    if (resendTimerId)
        resendTimerId = timerHandler->ScheduleTimer(resendTimer.get(), resendTimer->GetPeriod());
    if (retransmitterTimerId)
        retransmitterTimerId = timerHandler->ScheduleTimer(retransmitter.get(), 0);
    // The records are keyed by timer id and rescheduling gives new ids, so they are moved out
    // first and filed again under the new keys. Each one waits the plain base delay, even if its
    // attempt count had earned it a longer one.
    std::map<std::uint32_t, ReconnectionRecord> pending;
    pending.swap(pendingReconnections);
    for (auto& entry : pending)
        pendingReconnections[timerHandler->ScheduleTimer(this, reconnectionBaseDelay)] = std::move(entry.second);
    return old;
}

// The sizes are read when a UDP, unconnected or multicast handler is created, so a change counts
// for later handlers. CreateTCPHandler takes its sizes from its caller instead.
void NetworkInterface::SetBufferSizes(std::uint32_t input, std::uint32_t output)
{
    Guard guard(lock);
    inputBufferSize = input;
    outputBufferSize = output;
}

// Bounds the resends made by ResentReliableMsg. With a limit of 3 a packet is resent at tries 0, 1
// and 2, and the next pass that finds it due gives it up.
void NetworkInterface::SetReliableResendLimit(std::uint32_t limit)
{
    Guard guard(lock);
    reliableResendLimit = limit;
}

void NetworkInterface::DeleteCloseHandler()
{
    Guard guard(lock);
    delete closeHandler;
    closeHandler = nullptr;
}

// Until UseSyncMessageLogger has set a logger for the per-message lines, they go to the general
// one.
const SYS::LoggerPtr& NetworkInterface::GetMessageLogger() const
{
    return messageLogger ? messageLogger : GetLogger();
}

void NetworkInterface::UseSyncMessageLogger()
{
    messageLogger = GetSyncLogger();
}

void NetworkInterface::SetMessageLogLevel(const log4cxx::LevelPtr& level)
{
    messageLevel = level;
}

// Takes ownership of the queue, which must not be null since it is used at once. The second queue
// is made by the first so that both are of one kind for the swap in HandleQueuedMessages. Messages
// still waiting in the former two queues go with them.
void NetworkInterface::SetPacketQueue(PacketQueue* queue)
{
    Guard guard(queueMutex);
    incoming.reset(queue);
    batch = incoming->CreateEmpty();
}

// Takes ownership of the handler. A change to the table holds both mutexes because its readers
// hold only one: DispatchQueuedMessage looks handlers up under tableMutex, ReadPacket and
// GetMessageHandler under the interface lock.
void NetworkInterface::AddMessageHandler(MessageHandler* handler)
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    MessageHandler*& entry = handlers[handler->GetType()];
    // The default handler may stand in many slots, so taking one of them over must not delete it.
    // Adding the handler that is already there must not delete it either.
    if (entry && entry != handler && entry != defaultHandler) {
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "Warning : Replacing MessageHandler for filter [%s]",
                     DescribeMessageType(handler->GetType()).c_str());
        delete entry;
    }
    entry = handler;
}

// Takes ownership. The former default is removed and deleted first, then the new one fills the
// slots that are empty; types with a handler of their own keep it. A slot emptied later by
// RemoveMessageHandler is not filled again.
void NetworkInterface::SetDefaultMessageHandler(MessageHandler* handler)
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    ClearDefaultMessageHandler();
    defaultHandler = handler;
    for (MessageHandler*& entry : handlers)
        if (!entry)
            entry = handler;
}

void NetworkInterface::ClearDefaultMessageHandler()
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    if (!defaultHandler)
        return;
    // The slots are emptied before the delete, as several of them may hold this one pointer.
    for (MessageHandler*& entry : handlers)
        if (entry == defaultHandler)
            entry = nullptr;
    delete defaultHandler;
    defaultHandler = nullptr;
}

void NetworkInterface::RemoveAllMessageHandlers()
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    // The default handler has to go before the loop: standing in three slots, it would otherwise
    // be deleted three times.
    ClearDefaultMessageHandler();
    for (MessageHandler*& entry : handlers) {
        delete entry;
        entry = nullptr;
    }
}

void NetworkInterface::RemoveMessageHandler(std::uint8_t type)
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    // Only a handler of the type's own is deleted. The default one may still serve other types,
    // and deleting the null of an empty slot does nothing.
    if (handlers[type] != defaultHandler)
        delete handlers[type];
    handlers[type] = nullptr;
}

// The table owns these built-in handlers. Adding another handler for one of their types later
// deletes the built-in one and logs a warning.
void NetworkInterface::RegisterDefaultMessageHandlers()
{
    AddMessageHandler(new AckMessageHandler(this));
    AddMessageHandler(new AddressForwardingHandler(this));
    AddMessageHandler(new LagEstimationMessageHandler(this));
    AddMessageHandler(new LagResponseMessageHandler(this));
    AddMessageHandler(new ServerDiscNotifMessageHandler(this));
}

MessageHandler* NetworkInterface::GetMessageHandler(std::uint8_t type)
{
    Guard guard(lock);
    return handlers[type];
}

// The range is half-open: lower can be given out, upper cannot. Streams already open keep their
// ids, and CreateStreamId moves its next candidate into the new range when it is called.
void NetworkInterface::SetStreamIdRange(std::uint32_t lower, std::uint32_t upper)
{
    Guard guard(lock);
    lowerStreamId = lower;
    upperStreamId = upper;
}

// Gives out ids in rising order and starts again at the lower bound, so a closed stream's id
// normally returns only after a round of the range. The result is 0, which is not used as an id,
// when no id is free. With the range [1, 4) and ids 1, 2 and 3 open, three tries end in that
// refusal.
std::uint32_t NetworkInterface::CreateStreamId(const ClientIdentificationData& identity)
{
    Guard guard(lock);
    if (nextStreamId >= upperStreamId || nextStreamId < lowerStreamId)
        nextStreamId = lowerStreamId;
    // Each id of the range at most once: a full range must not loop for ever.
    const std::uint64_t rangeSize = std::uint64_t(upperStreamId) - lowerStreamId;
    for (std::uint64_t tried = 0; tried < rangeSize; ++tried) {
        const std::uint32_t id = nextStreamId;
        nextStreamId = nextStreamId + 1 >= upperStreamId ? lowerStreamId : nextStreamId + 1;
        if (id == 0 || streams.count(id))
            continue;
        // The record, the index by identity and the index by handler are filled together and have
        // to be kept in step wherever a stream is dropped or gets another handler.
        streams[id] = StreamRecord{identity, GetTime()};
        streamIndex[identity] = id;
        lastIdentity.known = false;
        handlerStreams.emplace(identity.handler, id);
        // This may equal the upper bound; the check at the start of the next call then brings it
        // back to the lower one.
        nextStreamId = id + 1;
        return id;
    }
    SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "[CreateStreamId]: no free stream id in [%u, %u), stream refused",
                  lowerStreamId, upperStreamId);
    return 0;
}

bool NetworkInterface::IsKnownStream(std::uint32_t streamId) const
{
    Guard guard(lock);
    return streams.count(streamId) != 0;
}

std::size_t NetworkInterface::CountStreams() const
{
    Guard guard(lock);
    return streams.size();
}

// Remembers the last match, so that packets arriving in a row from one peer need neither an
// identity object nor a search. Whatever changes the stream index must clear lastIdentity.known,
// or a packet could be put down to a stream that has been forgotten or rebound.
std::uint32_t NetworkInterface::FindOrCreateStreamId(const SessionLayer& session, const ACE_INET_Addr& sender,
                                                     EventHandler* handler)
{
    std::uint32_t peerKey = 0;
    session.GetFirstEntry(peerKey);
    const std::uint32_t ip = sender.get_ip_address();
    const std::uint16_t port = sender.get_port_number();
    Guard guard(lock);
    const LastIdentity& last = lastIdentity;
    if (last.known && last.peerKey == peerKey && last.handler == handler && last.ip == ip && last.port == port)
        return last.streamId;
    const ClientIdentificationData identity(peerKey, handler, sender);
    const auto found = streamIndex.find(identity);
    const std::uint32_t streamId = found != streamIndex.end() ? found->second : CreateStreamId(identity);
    // A refusal is not remembered, so the peer's next packet tries again and may find an id that
    // was freed in the meantime.
    if (streamId != 0)
        lastIdentity = LastIdentity{true, peerKey, handler, ip, port, streamId};
    return streamId;
}

bool NetworkInterface::GetClientIdentificationData(std::uint32_t streamId, ClientIdentificationData& out)
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end()) {
        // An unknown stream resets the output, so that callers which ignore the result, such as
        // Tick and HandlerHostPort, work with a default identity and not with leftovers.
        out = ClientIdentificationData();
        return false;
    }
    out = found->second.identity;
    return true;
}

// Succeeds only when exactly one stream of the handler has the address. With two matches the
// choice would be a guess, so the result is false, and streamId then holds the last match and must
// not be used.
bool NetworkInterface::FindStreamOfHandlerByAddress(EventHandler* handler, const ACE_INET_Addr& address,
                                                    std::uint32_t& streamId)
{
    Guard guard(lock);
    int matches = 0;
    const auto range = handlerStreams.equal_range(handler);
    for (auto entry = range.first; entry != range.second; ++entry) {
        const auto found = streams.find(entry->second);
        if (found != streams.end() && found->second.identity.address == address) {
            streamId = entry->second;
            ++matches;
        }
    }
    return matches == 1;
}

CloseHandler* NetworkInterface::GetCloseHandler()
{
    return closeHandler;
}

// The caller holds the lock. The date stamped is that of the last tick, not the clock's, so it can
// lag by the time between two ticks.
void NetworkInterface::SetReceiveDateOfLastPacketNoLock(std::uint32_t streamId)
{
    const auto found = streams.find(streamId);
    if (found == streams.end()) {
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "[StreamId %u][SetReceiveDateOfLastPacketNoLock] StreamId not found",
                     streamId);
        return;
    }
    found->second.receiveDate = lastTickDate;
}

void NetworkInterface::StoreRemoteAddressForStreamId(std::uint32_t streamId, const ACE_INET_Addr& address)
{
    Guard guard(lock);
    const auto found = remoteAddresses.find(streamId);
    if (found != remoteAddresses.end()) {
        if (found->second == address)
            return;
        // Any datagram could otherwise redirect the stream: the first address holds.
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface",
                      "[StoreRemoteAddressForStreamId] Changing again remote address (%s) for streamId (%u)",
                      HostPort(address).c_str(), streamId);
        return;
    }
    remoteAddresses[streamId] = address;
}

void NetworkInterface::CloseConnection(std::uint32_t streamId, bool notify)
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end()) {
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "[CloseConnection]: Trying to close unknown connection %u",
                      streamId);
        return;
    }
    // A copy, because the overload may erase the record that a reference would point into.
    const ClientIdentificationData identity = found->second.identity;
    CloseConnection(streamId, identity, notify);
}

// Ends a stream in one of two ways. With a peer key, or without a handler, the tables are cleaned
// right here; otherwise the handler is asked to close and the tables are cleaned later.
void NetworkInterface::CloseConnection(std::uint32_t streamId, const ClientIdentificationData& identity, bool notify)
{
    Guard guard(lock);
    EventHandler* const handler = identity.handler;
    if (identity.peerKey != 0) {
        // A relayed or shared-socket peer: the socket serves others still.
        if (handler)
            handler->GetSequenceCounters().erase(streamId);
        ForgetStreamNoLock(streamId);
        return;
    }
    // A stream can be without a handler while it waits for a reconnection. Forgetting it here also
    // cancels that pending attempt.
    if (!handler) {
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "[CloseConnection]: Trying to close unknown connection %u",
                      streamId);
        ForgetStreamNoLock(streamId);
        return;
    }
    // Switched off before the closing, since ForgetEventHandler keeps the streams of a handler
    // that still has automatic reconnection on.
    handler->SetAutomaticReconnection(false);
    handler->GetSequenceCounters().erase(streamId);
    // The rest follows when the handler reports its closing.
    handler->CloseStream(streamId, notify);
}

void NetworkInterface::ForgetStream(std::uint32_t streamId)
{
    Guard guard(lock);
    ForgetStreamNoLock(streamId);
}

// The caller holds the lock; an unknown id does nothing. Whatever is kept under the id has to go,
// because CreateStreamId can give the same id to another peer later: a sequence number left behind
// would make that peer's reliable packet look like a duplicate.
void NetworkInterface::ForgetStreamNoLock(std::uint32_t streamId)
{
    const auto found = streams.find(streamId);
    if (found == streams.end())
        return;
    incoming->EraseStream(streamId);
    batch->EraseStream(streamId);
    {
        // floodedCount mirrors the size of the set so that IsFlooded can do without the mutex
        // while it is zero. It is written inside the mutex to stay in step with the set.
        FloodGuard floodGuard(floodMutex);
        floodedStreams.erase(streamId);
        floodedCount.store(floodedStreams.size(), std::memory_order_release);
    }
    receivedSequenceNumbers.erase(streamId);
    reliableStreams.erase(streamId);
    CleanAcknowledgeMessageQueue(streamId);
    remoteAddresses.erase(streamId);
    streamsToDrop.erase(streamId);
    lags.erase(streamId);
    lagProbeDates.erase(streamId);
    reconnectingStreams.erase(streamId);
    DropPendingReconnection(streamId);
    requests->RemoveStream(streamId);
    streamIndex.erase(found->second.identity);
    lastIdentity.known = false;
    // A handler can have several streams, so only the entry that names this one is erased.
    const auto range = handlerStreams.equal_range(found->second.identity.handler);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (entry->second == streamId) {
            handlerStreams.erase(entry);
            break;
        }
    // Erased last, as the identity in this record is still read for both indexes above.
    streams.erase(found);
}

namespace {

// The read being cut on this thread: its receive date, 0 until a packet asks
// for it, and whether it queued messages for the loop; depth 0 outside any read.
struct ReadState
{
    int depth;
    bool queued;
    std::uint64_t date;
};
thread_local ReadState readState;

} // namespace

// Scopes can nest. Only the outermost one resets the state, and only its end wakes the loop, so a
// read that cuts many packets out of one buffer causes a single wake.
NetworkInterface::ReadScope::ReadScope()
{
    if (readState.depth++ == 0) {
        readState.date = 0;
        readState.queued = false;
    }
}

NetworkInterface::ReadScope::~ReadScope()
{
    if (--readState.depth == 0 && readState.queued)
        SYS::LoopHandler::Instance().Wake();
}

// Inside a read the clock is asked once, at the first need, and that date serves the packets that
// follow in the same read. Outside a read each call asks the clock.
std::uint64_t NetworkInterface::DateOfRead()
{
    if (readState.depth == 0)
        return GetTime();
    if (readState.date == 0)
        readState.date = GetTime();
    return readState.date;
}

// Passes a packet through its gates in order: flooded stream, reliable duplicate, repeated
// request, then the look-up of handlers and the dispatch. False means that the stream is flooded
// and reading it should stop; a discarded duplicate gives true, since the stream itself goes on.
bool NetworkInterface::ReadPacket(std::uint32_t streamId, Message& packet)
{
    if (IsFlooded(streamId))
        return false;
    const SessionLayer& session = packet.GetSessionLayer();
    // Once a packet and before any type is looked up: a resend of a packet
    // holding an unhandled type is still acknowledged and still a duplicate.
    if (session.HasFlag(SessionLayer::kReliableFlag) && !AcknowledgeReliableMessage(streamId, packet))
        return true;
    // The correlator is what tells one request from another, so a request without one is not
    // filtered.
    const bool request = session.HasFlag(SessionLayer::kRequestFlag) && session.HasFlag(SessionLayer::kCorrelatorFlag);
    // Once a packet: filtered message by message, a first-time packet of two
    // messages under one correlator would be refused at its second.
    if (request) {
        Guard guard(lock);
        if (!requests->FilterRequest(streamId, packet))
            return true;
    }
    // The list of the packet's messages keeps its room between the packets a
    // thread reads; a read started by a handler of another has its own.
    using Collected = std::vector<std::pair<MessageHandler*, RefCountedMessage>>;
    thread_local Collected scratch;
    thread_local bool scratchInUse = false;
    Collected own;
    const bool usesScratch = !scratchInUse;
    Collected& collected = usesScratch ? scratch : own;
    // Gives the shared list back on each way out, a thrown exception included. Clearing it also
    // lets go of the message references, which would otherwise be held until the thread reads its
    // next packet.
    struct ScratchRelease
    {
        bool held;
        ~ScratchRelease()
        {
            if (held) {
                scratch.clear();
                scratchInUse = false;
            }
        }
    } release{usesScratch};
    scratchInUse = true;
    const auto& messages = packet.GetApplicationLayer().GetMessages();
    // The handlers of every message, the stream's receive date and the
    // request's acknowledgement under one hold of the lock, not one a message.
    const std::size_t count = messages.size();
    // Packets of up to 256 messages need no allocation for their handlers; one of 257 uses the
    // vector.
    MessageHandler* inPlace[256];
    std::vector<MessageHandler*> larger;
    if (count > 256)
        larger.resize(count);
    MessageHandler** const found = count > 256 ? larger.data() : inPlace;
    {
        Guard guard(lock);
        bool handled = false;
        for (std::size_t i = 0; i < count; ++i) {
            found[i] = handlers[messages[i].first];
            handled = handled || found[i];
        }
        // A packet in which no message has a handler refreshes neither the stream's receive date
        // nor the retransmitter's state.
        if (handled) {
            const auto stream = streams.find(streamId);
            if (stream != streams.end())
                stream->second.receiveDate = DateOfRead();
            if (request)
                retransmitter->AcknowledgeMsgReception(streamId, session.GetCorrelator());
        }
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t type = messages[i].first;
        MessageHandler* const handler = found[i];
        if (!handler) {
            SYS_LOG_INFO(GetLogger(), "NetworkInterface",
                         "[ReadMessage]: Unknown command (%s) from streamId %u, discarding data",
                         DescribeMessageType(type).c_str(), streamId);
            continue;
        }
        // This hook runs during the read and is given the whole packet. The message itself is
        // handled afterwards, at once or from the queue, as DispatchReadMessages decides.
        handler->OnMessageRead(streamId, packet);
        NET_MESSAGE_LOG("[ReadMessage]: Read a command: %s ( %s ) from streamId %u(%s)",
                        DescribeMessageType(type).c_str(), handler->GetDescription().c_str(), streamId,
                        HandlerHostPort(streamId).c_str());
        collected.emplace_back(handler, RefCountedMessage(packet, i));
    }
    // What was collected is handled even when another type had no handler.
    if (!DispatchReadMessages(streamId, collected))
        return false;
    // The stream is only scheduled for closing, so that the messages this same packet has just
    // queued can still be handled; Tick closes it once none is left.
    if (session.HasFlag(SessionLayer::kCloseFlag))
        ScheduleStreamDrop(streamId, closeHandler);
    // An answer settles, by its correlator, the request that PushReliableMessage stored with the
    // retransmitter.
    if (session.HasFlag(SessionLayer::kAnswerFlag) && session.HasFlag(SessionLayer::kCorrelatorFlag)) {
        Guard guard(lock);
        retransmitter->AcknowledgeMsgReception(streamId, session.GetCorrelator());
    }
    return true;
}

// Queues the collected messages, or runs those whose handler wants them at once. The queue's mutex
// is held for the whole loop, so a swap in HandleQueuedMessages on another thread waits until the
// at-once handlers have returned. The result is false for a flooded stream.
bool NetworkInterface::DispatchReadMessages(std::uint32_t streamId,
                                            std::vector<std::pair<MessageHandler*, RefCountedMessage>>& collected)
{
    bool flooded = false;
    {
        Guard guard(queueMutex);
        // Only this function, under the queue's mutex, marks a stream
        // flooded: it is looked up again only after a handler ran.
        bool wasFlooded = IsFlooded(streamId);
        for (auto& entry : collected) {
            if (entry.first->GetHandleAtOnce()) {
                HandleGuarded(entry.first, streamId, entry.second);
                wasFlooded = IsFlooded(streamId);
                continue;
            }
            // The first message that the queue refuses marks the stream as flooded. The packet's
            // later messages then end here without a second warning, though those handled at once
            // still run.
            if (wasFlooded || incoming->Push(streamId, entry.second, entry.first->GetQueueFlag()))
                continue;
            // Dropped as a whole, once: what it queued is still handled, the
            // rest of what it sends is not read.
            {
                FloodGuard floodGuard(floodMutex);
                floodedStreams.insert(streamId);
                floodedCount.store(floodedStreams.size(), std::memory_order_release);
            }
            flooded = wasFlooded = true;
            SYS_LOG_WARN(GetLogger(), "NetworkInterface",
                         "[ReadMessage]: streamId %u holds %d queued messages (%llu bytes), over the limits of %u "
                         "messages and %llu bytes: the stream is dropped",
                         streamId, incoming->Count(streamId),
                         static_cast<unsigned long long>(incoming->CountBytes(streamId)), incoming->GetStreamLimit(),
                         static_cast<unsigned long long>(incoming->GetStreamByteLimit()));
        }
        // The stream was marked by another call, which schedules the drop itself, so nothing
        // remains to be done for it here.
        if (!flooded && wasFlooded)
            return false;
    }
    // A loop idling on a menu handles what came in now, not at its next
    // redraw: woken once the read's packets are all in.
    if (!collected.empty()) {
        if (readState.depth != 0)
            readState.queued = true;
        else
            SYS::LoopHandler::Instance().Wake();
    }
    if (flooded)
        ScheduleStreamDrop(streamId, closeHandler);
    return !flooded;
}

// The answer given without the mutex may be a moment old. DispatchReadMessages therefore asks
// again under the queue's mutex, where streams are marked.
bool NetworkInterface::IsFlooded(std::uint32_t streamId) const
{
    // No stream flooded, the common case: no lock to take.
    if (floodedCount.load(std::memory_order_acquire) == 0)
        return false;
    FloodGuard guard(floodMutex);
    return floodedStreams.count(streamId) != 0;
}

// Keeps an exception within its own message. Let through, it would leave the loop in
// DispatchReadMessages and the packet's remaining messages would be lost.
void NetworkInterface::HandleGuarded(MessageHandler* handler, std::uint32_t streamId, RefCountedMessage& message)
{
    try {
        handler->HandleMessage(streamId, message);
    } catch (const std::exception& error) {
        ReportHandlerFailure(streamId, message, error.what());
    } catch (...) {
        ReportHandlerFailure(streamId, message, "unknown exception");
    }
}

// Handles the waiting messages of one type ahead of the rest, which stay queued. Only the incoming
// queue is searched, not the batch that HandleQueuedMessages is working through. The result tells
// whether a message was handled.
bool NetworkInterface::HandleQueuedMessagesOfType(std::uint8_t type)
{
    Guard guard(lock);
    MessageHandler* const handler = handlers[type];
    if (!handler)
        return false;
    bool ran = false;
    // The ids are a copy, so a handler may open or close streams during the walk.
    for (const std::uint32_t streamId : GetStreamIds()) {
        RefCountedMessage message;
        while (incoming->TakeMessage(message, streamId, type)) {
            ran = true;
            HandleGuarded(handler, streamId, message);
        }
    }
    return ran;
}

// Swaps the filled queue with the batch emptied by the previous call, so that readers wait only
// for the swap and not for the handlers. Messages that arrive while the handlers run wait for the
// next call. The result tells whether a handler ran, one that failed included.
bool NetworkInterface::HandleQueuedMessages()
{
    {
        Guard guard(queueMutex);
        batch->Swap(*incoming);
    }
    Guard guard(tableMutex);
    bool ran = false;
    RefCountedMessage message;
    std::uint32_t streamId = 0;
    while (batch->PopFront(message, streamId)) {
        // One failing handler costs its own message, not the rest of the batch.
        try {
            // The call stands before the || on purpose: the other way round, the first message
            // handled would keep the following ones from being dispatched.
            ran = DispatchQueuedMessage(streamId, message) || ran;
        } catch (const std::exception& error) {
            ReportHandlerFailure(streamId, message, error.what());
            ran = true;
        } catch (...) {
            ReportHandlerFailure(streamId, message, "unknown exception");
            ran = true;
        }
    }
    return ran;
}

// Lets a limited number of failure lines through in each time window and counts the rest. The
// count is handed out and reset with the next line let through. If the limit were 5, eight
// failures in one window would give five lines, and the first line of the next window would report
// 3 more.
bool NetworkInterface::TakeFailureLine(std::uint32_t& suppressed)
{
    ACE_Guard<ACE_Thread_Mutex> guard(failureMutex);
    const std::uint64_t now = GetTime();
    // A count of zero means that no line has gone out yet, so the window begins with this failure
    // whatever its start date holds.
    if (failureLines == 0 || now - failureWindowStart >= kFailureWindow) {
        failureWindowStart = now;
        failureLines = 0;
    }
    if (failureLines >= kFailureLinesPerWindow) {
        ++failuresSuppressed;
        return false;
    }
    ++failureLines;
    suppressed = failuresSuppressed;
    failuresSuppressed = 0;
    return true;
}

// For callers that write their own failure line. True grants them one line, after the number held
// back before has been logged.
bool NetworkInterface::AdmitFailureLine()
{
    std::uint32_t suppressed = 0;
    if (!TakeFailureLine(suppressed))
        return false;
    if (suppressed != 0)
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "%u more handler failures not logged before", suppressed);
    return true;
}

void NetworkInterface::ReportHandlerFailure(std::uint32_t streamId, const RefCountedMessage& message,
                                            const char* what)
{
    std::uint32_t suppressed = 0;
    if (!TakeFailureLine(suppressed))
        return;
    // A message without an entry is reported with the type -1, which stands for no message type.
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (suppressed != 0)
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface",
                      "Handler of message type %d (streamId %u) failed: %s (%u more failures not logged before)",
                      entry ? static_cast<int>(entry->first) : -1, streamId, what, suppressed);
    else
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "Handler of message type %d (streamId %u) failed: %s",
                      entry ? static_cast<int>(entry->first) : -1, streamId, what);
}

// The handler is looked up now, not carried over from the read, because it may have been replaced
// or removed while the message waited. A message whose type has no handler any more is dropped.
bool NetworkInterface::DispatchQueuedMessage(std::uint32_t streamId, RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    if (!entry)
        return false;
    MessageHandler* handler;
    {
        // The table changes only under this mutex too, which the dispatch of
        // the queue holds already: no hold of the interface lock a message.
        Guard guard(tableMutex);
        handler = handlers[entry->first];
    }
    if (!handler)
        return false;
    handler->HandleMessage(streamId, message);
    return true;
}

void NetworkInterface::AcknowledgeReceptionOfMessage(std::uint32_t streamId, std::uint32_t sequenceNumber)
{
    SYS_LOG_DEBUG(GetLogger(), "NetworkInterface", "[AcknowledgeReceptionOfMessage]: streamId=%u sequenceNumber=%u",
                  streamId, sequenceNumber);
    Message ack;
    // The number goes out with its lowest byte first: 0x1234 becomes the bytes 34 12 00 00.
    char body[4] = {char(sequenceNumber), char(sequenceNumber >> 8), char(sequenceNumber >> 16),
                    char(sequenceNumber >> 24)};
    ack.GetApplicationLayer().AddMessage(64, Data(4, body));
    // This flag makes MarkReliableIfNeeded leave the packet alone. Sent as reliable, an
    // acknowledgement would ask for one in turn, and so on without end.
    ack.GetSessionLayer().SetFlag(SessionLayer::kAcknowledgementFlag, true);
    PushMessageToStream(streamId, ack);
}

bool NetworkInterface::AcknowledgeReliableMessage(std::uint32_t streamId, const Message& message)
{
    Guard guard(lock);
    const std::uint16_t q = message.GetSessionLayer().GetSequenceNumber();
    // Acknowledged before the search for duplicates: a repeated packet suggests that the earlier
    // acknowledgement did not arrive, and without another one the peer would go on resending.
    AcknowledgeReceptionOfMessage(streamId, q);
    const auto found = receivedSequenceNumbers.find(streamId);
    if (found != receivedSequenceNumbers.end()
        && std::find(found->second.begin(), found->second.end(), q) != found->second.end()) {
        SYS_LOG_INFO(GetLogger(), "NetworkInterface",
                     "[ReadMessage]: (streamId %u ) Reliable packet already read, discarding whole packet", streamId);
        return false;
    }
    // A peer that sends reliable packets gets them in return: from now on MarkReliableIfNeeded
    // flags what goes to this stream.
    reliableStreams.insert(streamId);
    RecordReceivedSequenceNumbers(streamId, message);
    return true;
}

// A packet takes one number for each of its messages, as NumberOutgoingPacket counts them on the
// sending side. Number 7 with three messages records 7, 8 and 9; a packet without messages still
// takes one.
void NetworkInterface::RecordReceivedSequenceNumbers(std::uint32_t streamId, const Message& message)
{
    Guard guard(lock);
    const std::uint16_t q = message.GetSessionLayer().GetSequenceNumber();
    const std::uint32_t n = std::max<std::uint32_t>(1, message.GetApplicationLayer().GetMessageCount());
    std::vector<std::uint16_t>& numbers = receivedSequenceNumbers[streamId];
    for (std::uint32_t i = 0; i < n; ++i) {
        const auto number = static_cast<std::uint16_t>(q + i);
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(number);
    }
    // The most recent max(10, n) by distance below the newest, across the u16 wrap.
    const auto newest = static_cast<std::uint16_t>(q + n - 1);
    // The 16-bit subtraction measures how far a number lies behind the newest one. With 2 as the
    // newest, 65535 is at distance 3 and counts as recent, where a plain comparison would take it
    // for the highest number.
    std::sort(numbers.begin(), numbers.end(), [newest](std::uint16_t a, std::uint16_t b) {
        return std::uint16_t(newest - a) < std::uint16_t(newest - b);
    });
    // At least n are kept so that the packet's own numbers stay together. The bound also keeps the
    // search for duplicates short on a long-lived stream.
    const std::size_t keep = std::max<std::size_t>(10, n);
    if (numbers.size() > keep)
        numbers.resize(keep);
}

// Waits for at most half the inactivity timeout, so that a loop calling this comes to the timeout
// check in Tick about twice within it. A timeout of 5000 ms gives a wait of 2 s and 500000 us,
// unless maxWait is shorter.
int NetworkInterface::HandleEvents(const ACE_Time_Value& maxWait)
{
    const std::uint64_t half = inactivityTimeout / 2;
    ACE_Time_Value wait(static_cast<time_t>(half / 1000), static_cast<suseconds_t>((half % 1000) * 1000));
    if (maxWait < wait)
        wait = maxWait;
    // The wait is a local copy because ACE may write the remaining time back into the value it is
    // given.
    const int result = reactor->handle_events(&wait);
    // The collector stops threads with a signal, so an interrupted wait is
    // routine, not an error.
    if (result == -1 && errno != EINTR) {
        // Saved at once, since the logging call may change errno.
        const int error = errno;
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "handle_events return -1 : %s (code %d)", strerror(error), error);
    }
    // Runs after a failed or interrupted wait too, so scheduled drops and the tick date do not
    // depend on traffic.
    Tick(GetTime());
    return result;
}

bool NetworkInterface::GetStoredRemoteAddress(std::uint32_t streamId, ACE_INET_Addr& out) const
{
    Guard guard(lock);
    const auto found = remoteAddresses.find(streamId);
    if (found == remoteAddresses.end())
        return false;
    out = found->second;
    return true;
}

// Does nothing here. Tick calls it with the lock held and before lastTickDate moves on, so an
// override still finds the date of the previous tick there.
void NetworkInterface::DetectTimeout(std::uint64_t)
{
}

std::uint64_t NetworkInterface::GetReceiveDateOfLastPacket(std::uint32_t streamId) const
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end()) {
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "[StreamId %u][GetReceiveDateOfLastPacket] StreamId not found",
                     streamId);
        return 0;
    }
    return found->second.receiveDate;
}

std::vector<std::uint32_t> NetworkInterface::GetStreamIds() const
{
    Guard guard(lock);
    std::vector<std::uint32_t> ids;
    for (const auto& stream : streams)
        ids.push_back(stream.first);
    return ids;
}

std::uint32_t NetworkInterface::NextCorrelator()
{
    Guard guard(lock);
    return ++correlatorCounter;
}

// Leaves the closing to Tick, so the caller can go on using the stream and its queued messages
// still reach their handlers. A second call for the same stream replaces the listener; a null
// listener means that nobody is told.
void NetworkInterface::ScheduleStreamDrop(std::uint32_t streamId, CloseHandler* listener)
{
    Guard guard(lock);
    streamsToDrop[streamId] = listener;
}

void NetworkInterface::Tick(std::uint64_t now)
{
    Guard guard(lock);
    for (auto entry = streamsToDrop.begin(); entry != streamsToDrop.end();) {
        const std::uint32_t streamId = entry->first;
        // A stream with messages still in the incoming queue stays scheduled for a later tick.
        if (incoming->Count(streamId) != 0) {
            ++entry;
            continue;
        }
        CloseHandler* const listener = entry->second;
        // Erased before the listener is called, so that a callback leading back here does not find
        // the same entry again.
        streamsToDrop.erase(entry);
        ClientIdentificationData identity;
        // Read before the closing, which may erase the stream's record.
        GetClientIdentificationData(streamId, identity);
        if (listener)
            listener->StreamClosed(streamId, identity);
        CloseConnection(streamId, true);
        // The listener and CloseConnection may both change this map, which leaves no iterator to
        // rely on, so the walk starts over. It still ends, as each round takes its own entry out
        // first.
        entry = streamsToDrop.begin();
    }
    DetectTimeout(now);
    // Until the next tick this date serves as a cheap clock for send dates, bandwidth samples and
    // some receive dates.
    lastTickDate = now;
    LogAverageBandwithUsage();
}

void NetworkInterface::SetInactivityTimeout(std::uint64_t milliseconds)
{
    inactivityTimeout = milliseconds;
    NetworkInterfaceManager::GetInstance()->RecomputePeriod();
}

// Sends nothing here. SendLagProbe expects an implementation that refuses a message to leave its
// discard flag set, and PushReliableMessage expects that the message may come back emptied.
void NetworkInterface::PushMessageToStream(std::uint32_t, Message&)
{
}

// The lag is the whole round trip since the last probe: sent at 10000 and answered at 10080 gives
// 80. A response without a recorded probe is ignored.
void NetworkInterface::LagResponseReceived(std::uint32_t streamId)
{
    Guard guard(lock);
    const auto found = lagProbeDates.find(streamId);
    if (found != lagProbeDates.end())
        lags[streamId] = static_cast<double>(GetTime() - found->second);
}

// -1 means that no lag has been measured, which keeps it apart from a measured 0.
double NetworkInterface::GetLag(std::uint32_t streamId) const
{
    Guard guard(lock);
    const auto found = lags.find(streamId);
    return found == lags.end() ? -1.0 : found->second;
}

bool NetworkInterface::SendLagProbe(std::uint32_t streamId, const std::string& service)
{
    Guard guard(lock);
    Message probe;
    probe.GetApplicationLayer().AddMessage(206, Data());
    if (!service.empty()) {
        // Zeroed first, so that a service name shorter than three characters is padded; a longer
        // one is cut to three.
        char code[3] = {0, 0, 0};
        service.copy(code, 3);
        probe.GetSessionLayer().SetServiceCode(code);
    }
    PushMessageToStream(streamId, probe);
    if (probe.GetDiscardFlag())
        return false;
    // Recorded only for a probe that was not refused. The lock is held since before the push, so a
    // response read on another thread cannot look for the date before it is here.
    lagProbeDates[streamId] = GetTime();
    return true;
}

void NetworkInterface::BuildInactivityResponse(RefCountedMessage& out)
{
    out = RefCountedMessage(Message());
    out.GetApplicationLayer().AddMessage(205, Data());
}

// Runs the event at once on the calling thread. Nothing is queued here, which is why
// ForgetScheduledEvent has nothing to do.
void NetworkInterface::RunScheduledEvent(Timer* timer, std::uint32_t timerId)
{
    timer->HandleScheduledEvent(timerId);
}

void NetworkInterface::ForgetScheduledEvent(std::uint32_t)
{
}

// Covers the two timers that end in this class's HandleScheduledEvent; the retransmitter is not
// counted among them.
bool NetworkInterface::IsInternalTimer(const Timer* timer) const
{
    return timer == static_cast<const Timer*>(this) || timer == resendTimer.get();
}

// The packet gets the number of its first message and the counter moves on by the number of
// messages. With the counter at 6, a packet of three gets 7 and leaves the counter at 9, so the
// next packet gets 10. An empty packet still uses one number, and only the low 16 bits go into the
// session layer.
void NetworkInterface::NumberOutgoingPacket(EventHandler* handler, std::uint32_t streamId, Message& message)
{
    std::uint32_t& counter = handler->GetSequenceCounters()[streamId];
    const std::uint32_t c = counter;
    counter = c + 1;
    message.GetSessionLayer().SetSequenceNumber(static_cast<std::uint16_t>(c + 1));
    const std::uint32_t k = message.GetApplicationLayer().GetMessageCount();
    if (k >= 2)
        counter = c + k;
}

// The packet must have its sequence number already, because it is filed under that number to be
// found again by its acknowledgement.
void NetworkInterface::MarkReliableIfNeeded(std::uint32_t streamId, Message& message)
{
    Guard guard(lock);
    SessionLayer& session = message.GetSessionLayer();
    if (!reliableStreams.count(streamId) || session.HasFlag(SessionLayer::kAcknowledgementFlag))
        return;
    session.SetFlag(SessionLayer::kReliableFlag, true);
    StoreMessageUntilAcknowledge(streamId, message);
}

// The caller holds the lock. One shared entry goes into two indexes: by date, where
// ResentReliableMsg finds what is due, and by stream and number, where an acknowledgement finds
// its packet. Both have to be changed together.
void NetworkInterface::StoreMessageUntilAcknowledge(std::uint32_t streamId, Message& message)
{
    const std::uint64_t now = GetTime();
    SYS_LOG_DEBUG(GetLogger(), "NetworkInterface", "[StreamId %u][StoreMessageUntilAcknowledge]: %llu: schedule timeout to %llu",
                  streamId, static_cast<unsigned long long>(now), static_cast<unsigned long long>(now + 500));
    const std::uint16_t q = message.GetSessionLayer().GetSequenceNumber();
    auto entry = std::make_shared<Unacknowledged>(Unacknowledged{streamId, message, 0, lastTickDate, q});
    unacknowledgedByDate.emplace(entry->sendDate, entry);
    unacknowledgedBySequence.emplace(std::make_pair(streamId, q), entry);
    // One timer serves the packets of all streams; an id other than 0 means that it is running
    // already.
    if (resendTimerId == 0) {
        Guard timerGuard(timerMutex);
        resendTimerId = timerHandler->ScheduleTimer(resendTimer.get(), 500);
    }
}

// Either index can hold several entries under one key, so the right one is found by comparing
// pointers within the key's range. The caller must pass a pointer of its own, not the one stored
// in an index, which the erase destroys.
void NetworkInterface::RemoveUnacknowledged(const UnacknowledgedPtr& entry)
{
    for (auto at = unacknowledgedByDate.lower_bound(entry->sendDate);
         at != unacknowledgedByDate.end() && at->first == entry->sendDate; ++at)
        if (at->second == entry) {
            unacknowledgedByDate.erase(at);
            break;
        }
    const auto key = std::make_pair(entry->streamId, entry->sequenceNumber);
    for (auto at = unacknowledgedBySequence.lower_bound(key);
         at != unacknowledgedBySequence.end() && at->first == key; ++at)
        if (at->second == entry) {
            unacknowledgedBySequence.erase(at);
            break;
        }
}

// Resends the packets that have waited long enough, or gives them up when their tries are used.
// With the clock at 10000 the cutoff is 9500: a packet dated 9499 is due, one dated 9500 is not.
void NetworkInterface::ResentReliableMsg()
{
    std::uint32_t cancel = 0;
    {
        Guard guard(lock);
        const std::uint64_t now = GetTime();
        // Without the test, a clock value below 500 would wrap to a huge cutoff and make each
        // waiting packet due.
        const std::uint64_t cutoff = now >= 500 ? now - 500 : 0;
        // Collected first, since giving a packet up erases it from the index being walked.
        std::vector<UnacknowledgedPtr> due;
        for (const auto& entry : unacknowledgedByDate) {
            if (entry.first >= cutoff)
                break;
            due.push_back(entry.second);
        }
        for (const UnacknowledgedPtr& entry : due) {
            if (entry->tries < reliableResendLimit) {
                // The send date stays: the tries, not the date, bound the resends.
                ResentMessage(entry->streamId, entry->message);
                ++entry->tries;
            } else {
                RemoveUnacknowledged(entry);
                SYS_LOG_INFO(GetLogger(), "NetworkInterface", "Too many retries, bailing out for streamId %u sequenceNumber %u",
                             entry->streamId, entry->sequenceNumber);
                if (unacknowledgedByDate.empty()) {
                    // The id is cleared under the lock, so the next packet stored starts a timer
                    // of its own. The cancelling waits until the lock has been released.
                    cancel = resendTimerId;
                    resendTimerId = 0;
                }
            }
        }
    }
    if (cancel) {
        Guard timerGuard(timerMutex);
        timerHandler->CancelTimer(cancel);
    }
}

// Without a handler, as between two reconnection attempts, nothing is sent, yet ResentReliableMsg
// still counts the try.
void NetworkInterface::ResentMessage(std::uint32_t streamId, Message& message)
{
    ClientIdentificationData identity;
    if (GetClientIdentificationData(streamId, identity) && identity.handler)
        identity.handler->ResendMessage(streamId, message);
}

// Numbers are compared in 16 bits, as the session layer carries them. A resent packet can be
// acknowledged twice; the second acknowledgement finds no entry and ends at the warning.
void NetworkInterface::RemoveMsgFromAcknowledgeQueue(std::uint32_t streamId, std::uint32_t sequenceNumber)
{
    Guard guard(lock);
    const auto found = unacknowledgedBySequence.find(std::make_pair(streamId, std::uint16_t(sequenceNumber)));
    if (found == unacknowledgedBySequence.end()) {
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "RemoveMsgFromAcknowledgeQueue invalid seqNbr");
        return;
    }
    // A copy, because the map node that found points to is erased by the call that takes the
    // pointer by reference.
    const UnacknowledgedPtr entry = found->second;
    RemoveUnacknowledged(entry);
}

// Collects before removing, for the same reason as ResentReliableMsg: the removal changes the
// index being walked.
void NetworkInterface::CleanAcknowledgeMessageQueue(std::uint32_t streamId)
{
    Guard guard(lock);
    std::vector<UnacknowledgedPtr> ofStream;
    for (const auto& entry : unacknowledgedByDate)
        if (entry.second->streamId == streamId)
            ofStream.push_back(entry.second);
    for (const UnacknowledgedPtr& entry : ofStream)
        RemoveUnacknowledged(entry);
}

std::size_t NetworkInterface::CountUnacknowledged() const
{
    Guard guard(lock);
    return unacknowledgedByDate.size();
}

// Receives two kinds of expiry: a reconnection, recognised by its id in pendingReconnections, and
// the resend timer.
void NetworkInterface::HandleScheduledEvent(std::uint32_t timerId)
{
    SYS_LOG_DEBUG(GetLogger(), "NetworkInterface", "[HandleScheduledEvent]: t=%llu timerId=%u",
                  static_cast<unsigned long long>(GetTime()), timerId);
    bool resend = false;
    {
        Guard guard(lock);
        const auto found = pendingReconnections.find(timerId);
        if (found != pendingReconnections.end()) {
            // Copied out and erased before the attempt, because a failed attempt files a new
            // record under a new timer id.
            const ReconnectionRecord record = found->second;
            pendingReconnections.erase(found);
            {
                Guard timerGuard(timerMutex);
                timerHandler->CancelTimer(timerId);
            }
            if (EventHandler* const handler = ReconnectStream(record)) {
                // A handler means that a connect has begun, not that it has succeeded. The stream
                // counts as reconnecting until ConnectionCompleted is called for it.
                RebindStream(record.streamId, handler);
                reconnectingStreams.insert(record.streamId);
            } else if (streams.count(record.streamId)) {
                // A connect refused at once is one more failed attempt.
                for (ConnectionHandler* const connectionHandler : record.connectionHandlers)
                    NotifyConnectionHandler(connectionHandler, kAttemptFailed, record.streamId);
                ScheduleAutomaticReConnection(record.streamId, record.address, record.connectionHandlers,
                                              record.connectedByConnectTCP, record.protocol);
            }
        }
        // The test for 0 is needed because resendTimerId is 0 while no resend timer runs. The
        // resending itself is left until after the lock is released.
        resend = timerId != 0 && timerId == resendTimerId;
    }
    if (resend)
        ResentReliableMsg();
}

// No connection is made here; the null result sends HandleScheduledEvent down its path for a
// failed attempt.
EventHandler* NetworkInterface::ReconnectStream(const ReconnectionRecord&)
{
    return nullptr;
}

// Schedules the next attempt, or gives the stream up and returns false once the attempts are used.
// Giving up tells the connection handlers, then the close handler for a connectTCP stream,
// destroys the event handler and forgets the stream.
bool NetworkInterface::ScheduleAutomaticReConnection(std::uint32_t streamId, const ACE_INET_Addr& address,
                                                     const std::vector<ConnectionHandler*>& connectionHandlers,
                                                     bool connectedByConnectTCP, Protocol* protocol)
{
    Guard guard(lock);
    // Holds the number of attempts scheduled before this one, starting at 0 for a new stream.
    // ConnectionCompleted clears it, so a later loss begins again with the short delay.
    const std::uint32_t attempts = reconnectionAttempts[streamId]++;
    if (attempts < reconnectionAttemptLimit) {
        // The division is in whole numbers, so the delay grows in steps. With a limit of 10 and a
        // base of 1000, attempts 0 to 4 wait 1000 ms and attempts 5 to 9 wait 2000 ms. The divisor
        // is the reason why SetReconnectionAttemptLimit refuses a limit below 2.
        const std::uint64_t delay = reconnectionBaseDelay * (attempts / (reconnectionAttemptLimit / 2) + 1);
        std::uint32_t timerId = 0;
        {
            Guard timerGuard(timerMutex);
            timerId = timerHandler->ScheduleTimer(this, delay);
        }
        SYS_LOG_INFO(GetLogger(), "NetworkInterface", "[AutoReConnection]: Scheduling reconnection to %s in %llums",
                     HostPort(address).c_str(), static_cast<unsigned long long>(delay));
        // The timer may expire before its record is filed, but HandleScheduledEvent has to wait
        // for the lock held here and then finds it.
        ReconnectionRecord& record = pendingReconnections[timerId];
        record.streamId = streamId;
        record.address = address;
        record.connectionHandlers = connectionHandlers;
        record.connectedByConnectTCP = connectedByConnectTCP;
        record.protocol = protocol;
        return true;
    }
    for (ConnectionHandler* const handler : connectionHandlers)
        NotifyConnectionHandler(handler, kError, streamId);
    SYS_LOG_ERROR(GetLogger(), "NetworkInterface",
                  "[AutoReConnection]: (streamId=%u) Too many reconnections to %s, giving up", streamId,
                  HostPort(address).c_str());
    ClientIdentificationData identity;
    // Copied now, because the callback or the handler's destruction may take the record away.
    GetClientIdentificationData(streamId, identity);
    if (connectedByConnectTCP && closeHandler)
        closeHandler->StreamClosed(streamId, identity);
    // Given up either way: a stream left on a dead handler would never go.
    if (identity.handler) {
        identity.handler->SetAutomaticReconnection(false);
        DestroyEventHandler(identity.handler);
    }
    // Needed for a stream that had no handler left; for one already gone it does nothing.
    ForgetStreamNoLock(streamId);
    return false;
}

// Ends the reconnecting state and resets the attempt count. The stream is rebound only if the
// handler is not yet the one that HandleScheduledEvent gave it.
void NetworkInterface::ConnectionCompleted(std::uint32_t streamId, EventHandler* handler)
{
    Guard guard(lock);
    reconnectingStreams.erase(streamId);
    reconnectionAttempts.erase(streamId);
    const auto found = streams.find(streamId);
    if (found != streams.end() && found->second.identity.handler != handler)
        RebindStream(streamId, handler);
}

// Moves a stream to another handler under the same id. The old handler is destroyed, so no pointer
// to it may be used after the call.
void NetworkInterface::RebindStream(std::uint32_t streamId, EventHandler* handler)
{
    Guard guard(lock);
    auto found = streams.find(streamId);
    if (found == streams.end())
        return;
    EventHandler* const old = found->second.identity.handler;
    if (old == handler)
        return;
    if (old) {
        // Its streams stay, without handler, for the new one.
        old->SetAutomaticReconnection(true);
        DestroyEventHandler(old);
        // Looked up again, since destroying the old handler may have changed the stream table.
        found = streams.find(streamId);
        if (found == streams.end())
            return;
    }
    // The handler is part of the index key, so the old key is erased before the handler changes
    // and the new one is entered afterwards.
    streamIndex.erase(found->second.identity);
    lastIdentity.known = false;
    found->second.identity.handler = handler;
    streamIndex[found->second.identity] = streamId;
    handlerStreams.emplace(handler, streamId);
}

// The caller holds the lock. The loop goes on after a match, so several records of the stream
// would all go, each with its timer.
void NetworkInterface::DropPendingReconnection(std::uint32_t streamId)
{
    reconnectionAttempts.erase(streamId);
    for (auto entry = pendingReconnections.begin(); entry != pendingReconnections.end();) {
        if (entry->second.streamId != streamId) {
            ++entry;
            continue;
        }
        {
            Guard timerGuard(timerMutex);
            timerHandler->CancelTimer(entry->first);
        }
        entry = pendingReconnections.erase(entry);
    }
}

// Counts for attempts scheduled from now on. With an attempt limit of 10 these wait 10 s at first
// and 20 s in the second half.
void NetworkInterface::RaiseReconnectionBaseDelay()
{
    Guard guard(lock);
    reconnectionBaseDelay = 10000;
}

std::uint32_t NetworkInterface::GetReconnectionAttempts(std::uint32_t streamId) const
{
    Guard guard(lock);
    const auto found = reconnectionAttempts.find(streamId);
    return found == reconnectionAttempts.end() ? 0 : found->second;
}

std::size_t NetworkInterface::CountPendingReconnections() const
{
    Guard guard(lock);
    return pendingReconnections.size();
}

// Connection handlers live in two places: in the record of a pending reconnection and at the
// stream's event handler. Both are served, so the new one is not lost while the stream waits
// without a handler.
void NetworkInterface::AddConnectionHandler(std::uint32_t streamId, ConnectionHandler* handler)
{
    Guard guard(lock);
    for (auto& entry : pendingReconnections)
        if (entry.second.streamId == streamId)
            entry.second.connectionHandlers.push_back(handler);
    const auto found = streams.find(streamId);
    if (found != streams.end() && found->second.identity.handler)
        found->second.identity.handler->AddConnectionHandlerAndNotify(handler);
}

bool NetworkInterface::RemoveConnectionHandler(std::uint32_t streamId, ConnectionHandler* handler)
{
    Guard guard(lock);
    bool removed = false;
    for (auto& entry : pendingReconnections) {
        auto& list = entry.second.connectionHandlers;
        const auto at = std::find(list.begin(), list.end(), handler);
        if (entry.second.streamId == streamId && at != list.end()) {
            list.erase(at);
            removed = true;
        }
    }
    const auto found = streams.find(streamId);
    // The call stands before the ||, so the event handler's list is cleaned even if a pending
    // record already held the connection handler.
    if (found != streams.end() && found->second.identity.handler)
        removed = found->second.identity.handler->RemoveConnectionHandler(handler) || removed;
    // Its events for the stream still queued for the loop thread go too.
    QueuedEvents::ForgetConnectionEvents(handler, streamId);
    return removed;
}

void NetworkInterface::ClearConnectionHandlers(std::uint32_t streamId)
{
    Guard guard(lock);
    for (auto& entry : pendingReconnections)
        if (entry.second.streamId == streamId)
            entry.second.connectionHandlers.clear();
    const auto found = streams.find(streamId);
    if (found != streams.end() && found->second.identity.handler)
        found->second.identity.handler->ClearConnectionHandlers();
}

// Sends a request that is stored with the retransmitter, and returns the correlator by which its
// answer can be recognised. A correlator the caller has set is kept. The retransmitter's timer is
// started by the first such message.
std::uint32_t NetworkInterface::PushReliableMessage(Message& message, std::uint32_t streamId)
{
    Guard guard(lock);
    if (retransmitterTimerId == 0) {
        Guard timerGuard(timerMutex);
        retransmitterTimerId = timerHandler->ScheduleTimer(retransmitter.get(), 0);
    }
    SessionLayer& session = message.GetSessionLayer();
    if (!session.HasFlag(SessionLayer::kCorrelatorFlag))
        session.SetCorrelator(NextCorrelator());
    session.SetFlag(SessionLayer::kRequestFlag, true);
    // Read before the push, which may leave the message without its session layer.
    const std::uint32_t correlator = session.GetCorrelator();
    retransmitter->StoreMsg(streamId, message.Clone(true));
    // The multi-threaded interface takes the message (and its layers) away.
    PushMessageToStream(streamId, message);
    return correlator;
}

// Goes over to a slower rhythm: the period becomes 2500 in place of the constructor's 500. The
// timer is cancelled and scheduled anew so that it starts with these values.
void NetworkInterface::StartRetransmitter()
{
    Guard guard(lock);
    retransmitter->resendDelay = 5000;
    retransmitter->SetPeriod(2500);
    Guard timerGuard(timerMutex);
    timerHandler->CancelTimer(retransmitterTimerId);
    retransmitterTimerId = timerHandler->ScheduleTimer(retransmitter.get(), 0);
}

void NetworkInterface::RaiseRetransmitterRetryLimit()
{
    Guard guard(lock);
    retransmitter->maxTries = 10;
}

std::uint32_t NetworkInterface::GetRetransmitterResendDelay() const
{
    Guard guard(lock);
    return retransmitter->resendDelay;
}

std::uint32_t NetworkInterface::GetRetransmitterRetryLimit() const
{
    Guard guard(lock);
    return retransmitter->maxTries;
}

// Takes ownership. The retransmitter gets the new pointer before the former listener is deleted,
// so it is not left with a dangling one.
void NetworkInterface::SetRetransmissionListener(RetransmissionListener* listener)
{
    Guard guard(lock);
    retransmitter->SetListener(listener);
    retransmissionListener.reset(listener);
}

// The answer is stored before it is pushed, because the push may take its layers away. The flag
// set here is what ReadPacket looks for at the other end.
void NetworkInterface::PushResponseMessage(Message& message, std::uint32_t streamId)
{
    Guard guard(lock);
    message.GetSessionLayer().SetFlag(SessionLayer::kAnswerFlag, true);
    requests->StoreResponseMsg(streamId, message);
    PushMessageToStream(streamId, message);
}

// Answers without any content: the correlator and the answer flag are enough to settle the
// request.
void NetworkInterface::PushResponseMessage(std::uint32_t streamId, std::uint32_t correlator)
{
    Message answer;
    answer.GetSessionLayer().SetCorrelator(correlator);
    PushResponseMessage(answer, streamId);
}

// Makes outgoing packets of the stream reliable without waiting for the peer to send a reliable
// one first.
void NetworkInterface::MarkStreamReliable(std::uint32_t streamId)
{
    Guard guard(lock);
    reliableStreams.insert(streamId);
}

bool NetworkInterface::IsReliableStream(std::uint32_t streamId) const
{
    Guard guard(lock);
    return reliableStreams.count(streamId) != 0;
}

// With a limit of 1 the divisor limit / 2 in ScheduleAutomaticReConnection would be 0 and the
// delay a division by zero. A refused limit leaves the former one in place.
bool NetworkInterface::SetReconnectionAttemptLimit(std::uint32_t limit)
{
    if (limit < 2) {
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface",
                      "[SetReconnectionAttemptLimit]: a limit of %u is refused, it must be at least 2", limit);
        return false;
    }
    Guard guard(lock);
    reconnectionAttemptLimit = limit;
    return true;
}

// Calls the send hook once for each message but hands it the whole packet, so a packet of three
// messages leads to three calls with the same packet.
void NetworkInterface::ApplyPreSendHook(std::uint32_t streamId, Message& packet)
{
    const SessionLayer& session = packet.GetSessionLayer();
    const auto& messages = packet.GetApplicationLayer().GetMessages();
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const std::uint8_t type = messages[i].first;
        MessageHandler* const handler = GetMessageHandler(type);
        NET_MESSAGE_LOG("[PushMessage]: Sending command %s ( %s ) to streamId %u(%s %s)%s",
                        DescribeMessageType(type).c_str(), MessageDescriptions::GetInstance().Describe(type).c_str(),
                        streamId,
                        session.HasFlag(SessionLayer::kServiceCodeFlag)
                            ? DescribeServiceCode(session.GetServiceCode()).c_str()
                            : "",
                        StreamTableHostPort(streamId).c_str(),
                        session.HasFlag(SessionLayer::kCorrelatorFlag)
                            ? ("( correlator: " + std::to_string(session.GetCorrelator()) + " )").c_str()
                            : "");
        if (handler)
            handler->OnMessageSend(streamId, packet);
    }
}

// Uses the address recorded with the stream, while HandlerHostPort prefers the one its event
// handler reports and falls back to the record.
std::string NetworkInterface::StreamTableHostPort(std::uint32_t streamId)
{
    ClientIdentificationData identity;
    GetClientIdentificationData(streamId, identity);
    return HostPort(identity.address);
}

std::string NetworkInterface::HandlerHostPort(std::uint32_t streamId)
{
    ClientIdentificationData identity;
    GetClientIdentificationData(streamId, identity);
    return HostPort(identity.handler ? identity.handler->GetRemoteAddress(streamId) : identity.address);
}

// Takes a handler out of the tables without deleting it. With automatic reconnection on, its
// streams keep their ids, queued messages and unacknowledged packets and lose only the handler;
// otherwise they are dropped. The result is false for a handler that DestroyEventHandler or
// CloseAll had already taken out of the set.
bool NetworkInterface::ForgetEventHandler(EventHandler* handler)
{
    Guard guard(lock);
    const bool known = eventHandlers.erase(handler) != 0;
    const bool keep = handler->GetAutomaticReconnection();
    const std::vector<std::uint32_t> ids = GetStreamsOfHandler(handler);
    for (const std::uint32_t streamId : ids) {
        remoteAddresses.erase(streamId);
        if (keep)
            continue;
        incoming->EraseStream(streamId);
        batch->EraseStream(streamId);
        CleanAcknowledgeMessageQueue(streamId);
        receivedSequenceNumbers.erase(streamId);
        reliableStreams.erase(streamId);
        reconnectingStreams.erase(streamId);
        DropPendingReconnection(streamId);
        lags.erase(streamId);
        lagProbeDates.erase(streamId);
    }
    for (const std::uint32_t streamId : ids) {
        const auto found = streams.find(streamId);
        if (found == streams.end())
            continue;
        // Removed while the identity still has the old handler, because the handler is part of the
        // key. A kept stream goes back in below under a null handler.
        streamIndex.erase(found->second.identity);
        lastIdentity.known = false;
        if (keep) {
            // The id and its record wait for the reconnection's handler.
            found->second.identity.handler = nullptr;
            streamIndex[found->second.identity] = streamId;
        } else {
            streamsToDrop.erase(streamId);
            requests->RemoveStream(streamId);
            streams.erase(found);
        }
    }
    // Removes the entries of all its streams at once; RebindStream enters a kept stream again for
    // its new handler.
    handlerStreams.erase(handler);
    return known;
}

// The total is always counted. Samples are kept only while logging or a test is on, since
// LogAverageBandwithUsage then has the old ones removed regularly; otherwise the map would grow
// without a reader.
void NetworkInterface::CountReceivedBytes(std::uint32_t bytes)
{
    Guard guard(bandwidthMutex);
    bytesReceived += bytes;
    if (averageLogging || bandwidthTest)
        receivedSamples.emplace(lastTickDate, bytes);
}

void NetworkInterface::CountSentBytes(std::uint32_t bytes)
{
    Guard guard(bandwidthMutex);
    bytesSent += bytes;
    if (averageLogging || bandwidthTest)
        sentSamples.emplace(lastTickDate, bytes);
}

void NetworkInterface::SetAverageLogging(bool on)
{
    Guard guard(bandwidthMutex);
    averageLogging = on;
}

void NetworkInterface::StartBandwidthTest()
{
    Guard guard(bandwidthMutex);
    bandwidthTest = true;
}

void NetworkInterface::SetBandwidthLogPeriod(std::uint32_t milliseconds)
{
    Guard guard(bandwidthMutex);
    bandwidthLogPeriod = milliseconds;
}

void NetworkInterface::SetBandwidthWindow(std::uint64_t milliseconds)
{
    Guard guard(bandwidthMutex);
    // A window of 0 becomes 1, because WindowedRate divides by it.
    bandwidthWindow = milliseconds ? milliseconds : 1;
}

std::uint64_t NetworkInterface::GetBytesReceived() const
{
    Guard guard(bandwidthMutex);
    return bytesReceived;
}

std::uint64_t NetworkInterface::GetBytesSent() const
{
    Guard guard(bandwidthMutex);
    return bytesSent;
}

// Whole bytes per millisecond since construction, rounded down: 10000 bytes in 4000 ms give 2.
// Before the first tick has moved the date on, the result is 0 and not a division by zero.
std::uint64_t NetworkInterface::GetAverageUploadRate() const
{
    Guard guard(bandwidthMutex);
    const std::uint64_t elapsed = lastTickDate > accountingStart ? lastTickDate - accountingStart : 0;
    return elapsed ? bytesSent / elapsed : 0;
}

std::uint64_t NetworkInterface::GetAverageDownloadRate() const
{
    Guard guard(bandwidthMutex);
    const std::uint64_t elapsed = lastTickDate > accountingStart ? lastTickDate - accountingStart : 0;
    return elapsed ? bytesReceived / elapsed : 0;
}

// Bytes per second over the window, after dropping the samples that have left it: 5000 bytes in a
// window of 2000 ms give 2500. With that window, a sample dated 1000 is gone at 3000. The divisor
// is the full window even when the samples cover less of it.
float NetworkInterface::WindowedRate(std::multimap<std::uint64_t, std::uint32_t>& samples)
{
    Guard guard(bandwidthMutex);
    const std::uint64_t now = lastTickDate;
    std::uint64_t sum = 0;
    for (auto sample = samples.begin(); sample != samples.end();) {
        if (sample->first + bandwidthWindow <= now) {
            sample = samples.erase(sample);
            continue;
        }
        sum += sample->second;
        ++sample;
    }
    return static_cast<float>(sum) * 1000.0f / static_cast<float>(bandwidthWindow);
}

float NetworkInterface::GetUploadRate()
{
    return WindowedRate(sentSamples);
}

float NetworkInterface::GetDownloadRate()
{
    return WindowedRate(receivedSamples);
}

// The peaks are in bytes per second and are printed as kilobits of 1024 bits: 128000 becomes 1000.
// They come from LogAverageBandwithUsage, which measures once per log period, so a shorter burst
// shows only as part of its window.
void NetworkInterface::LogBandwidthTestStatistics()
{
    static const SYS::LoggerPtr testLogger = SYS::Log::GetLogger("Quarrow.Test.Out");
    Guard guard(bandwidthMutex);
    SYS_LOG_INFO(testLogger, "NetworkInterface",
                 "Bandwidth peaks : up = %f kb/s (total %llu kb) down = %f kb/s (total %llukb)",
                 static_cast<double>(peakUpload) * 8 / 1024, static_cast<unsigned long long>((bytesSent * 8) >> 10),
                 static_cast<double>(peakDownload) * 8 / 1024,
                 static_cast<unsigned long long>((bytesReceived * 8) >> 10));
}

void NetworkInterface::LogAverageBandwithUsage()
{
    Guard guard(bandwidthMutex);
    if (!averageLogging && !bandwidthTest)
        return;
    if (lastTickDate - lastBandwidthLog < bandwidthLogPeriod)
        return;
    lastBandwidthLog = lastTickDate;
    // Both calls take bandwidthMutex again, which works because it is recursive.
    const float up = GetUploadRate();
    const float down = GetDownloadRate();
    peakUpload = std::max(peakUpload, static_cast<std::uint64_t>(up));
    peakDownload = std::max(peakDownload, static_cast<std::uint64_t>(down));
    // A bandwidth test alone updates the peaks but writes no line here.
    if (!averageLogging)
        return;
    if (up > FLT_EPSILON || down > FLT_EPSILON)
        bandwidthActivity = true;
    if (bandwidthActivity)
        SYS_LOG_INFO(GetBandwidthLogger(), "NetworkInterface",
                     "Bandwidth up = %f kb/s total %llu kb) down = %f kb/s (total %llukb)",
                     static_cast<double>(up) * 8 / 1024, static_cast<unsigned long long>((bytesSent * 8) >> 10),
                     static_cast<double>(down) * 8 / 1024, static_cast<unsigned long long>((bytesReceived * 8) >> 10));
    // An idle interface says so once, then keeps quiet.
    if (up < FLT_EPSILON && down < FLT_EPSILON)
        bandwidthActivity = false;
}

void NetworkInterface::PushMessageToPeer(std::uint32_t, Message&, const ClientIdBase&, bool)
{
}

void NetworkInterface::PushRawMessage(std::uint32_t, const char*, std::uint32_t)
{
}

// With a peer key the socket is shared by several peers, so the address comes from the stored ones
// or else from the identity. Without one the handler is asked for it. An unknown stream, or one
// without a handler, gives a default address and an error line.
ACE_INET_Addr NetworkInterface::GetRemoteAddress(std::uint32_t streamId)
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end()) {
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "[GetRemoteAddress] StreamId[%u] invalid", streamId);
        return ACE_INET_Addr();
    }
    const ClientIdentificationData& identity = found->second.identity;
    if (identity.peerKey != 0) {
        const auto stored = remoteAddresses.find(streamId);
        return stored != remoteAddresses.end() ? stored->second : identity.address;
    }
    if (identity.handler)
        return identity.handler->GetRemoteAddress(streamId);
    SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "[GetRemoteAddress] StreamId[%u] invalid", streamId);
    return ACE_INET_Addr();
}

ACE_INET_Addr NetworkInterface::GetLocalAddress(std::uint32_t streamId)
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end() || !found->second.identity.handler)
        return ACE_INET_Addr();
    return found->second.identity.handler->GetLocalAddress();
}

// A reconnecting stream keeps its id and its record, but it does not count as usable until
// ConnectionCompleted.
bool NetworkInterface::IsStreamUsable(std::uint32_t streamId) const
{
    Guard guard(lock);
    return streams.count(streamId) != 0 && reconnectingStreams.count(streamId) == 0;
}

bool NetworkInterface::IsReconnecting(std::uint32_t streamId) const
{
    Guard guard(lock);
    return reconnectingStreams.count(streamId) != 0;
}

// Returned as a copy, so that callers such as ForgetEventHandler can change the tables while they
// walk the ids.
std::vector<std::uint32_t> NetworkInterface::GetStreamsOfHandler(EventHandler* handler) const
{
    Guard guard(lock);
    std::vector<std::uint32_t> ids;
    const auto range = handlerStreams.equal_range(handler);
    for (auto entry = range.first; entry != range.second; ++entry)
        ids.push_back(entry->second);
    return ids;
}

bool NetworkInterface::GetFirstStreamOfHandler(EventHandler* handler, std::uint32_t& streamId) const
{
    Guard guard(lock);
    const auto found = handlerStreams.find(handler);
    if (found == handlerStreams.end())
        return false;
    streamId = found->second;
    return true;
}

// The index is keyed by handler, so this goes through it entry by entry. A stream waiting for a
// reconnection has no entry and gives null.
EventHandler* NetworkInterface::GetHandlerOfStream(std::uint32_t streamId) const
{
    Guard guard(lock);
    for (const auto& entry : handlerStreams)
        if (entry.second == streamId)
            return entry.first;
    return nullptr;
}

bool NetworkInterface::GetClientIdentificationDataAndStamp(std::uint32_t streamId, ClientIdentificationData& out)
{
    Guard guard(lock);
    if (!GetClientIdentificationData(streamId, out))
        return false;
    // This cannot create a record by accident: the look-up has just succeeded under the same hold
    // of the lock.
    streams[streamId].receiveDate = GetTime();
    return true;
}

// Stamps the date of the last tick, which saves asking the clock but may be older than the one its
// sibling stamps.
bool NetworkInterface::GetClientIdentificationDataAndStampTick(std::uint32_t streamId, ClientIdentificationData& out)
{
    Guard guard(lock);
    if (!GetClientIdentificationData(streamId, out))
        return false;
    streams[streamId].receiveDate = lastTickDate;
    return true;
}

ClientIdBase NetworkInterface::GetClientIdBase(std::uint32_t streamId)
{
    // Without the address: a send needs the handler and the key only.
    Guard guard(lock);
    const auto found = streams.find(streamId);
    return found == streams.end() ? ClientIdBase() : static_cast<const ClientIdBase&>(found->second.identity);
}

void NetworkInterface::SetReceiveDateOfLastPacket(std::uint32_t streamId)
{
    Guard guard(lock);
    SetReceiveDateOfLastPacketNoLock(streamId);
}

bool NetworkInterface::SetReceiveDateOfLastPacket(std::uint32_t streamId, std::uint64_t date)
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end())
        return false;
    found->second.receiveDate = date;
    return true;
}

void NetworkInterface::PushMessageToStreams(const std::vector<std::uint32_t>& streamIds, const Message& message)
{
    Guard guard(lock);
    for (const std::uint32_t streamId : streamIds) {
        // Each stream gets its own clone, since sending numbers a packet per stream and may empty
        // the message.
        Message copy = message.Clone(false);
        PushMessageToStream(streamId, copy);
    }
}

void NetworkInterface::ClearPacketQueue()
{
    Guard guard(lock);
    incoming->Clear();
}

void NetworkInterface::ScheduleStreamDropOfHandler(EventHandler* handler, CloseHandler* listener)
{
    Guard guard(lock);
    for (const std::uint32_t streamId : GetStreamsOfHandler(handler))
        streamsToDrop[streamId] = listener;
}

void NetworkInterface::MarkReconnecting(std::uint32_t streamId)
{
    Guard guard(lock);
    reconnectingStreams.insert(streamId);
}

// Being in this set means being owned by the interface: CloseAll deletes each handler it finds
// there.
void NetworkInterface::EnterEventHandler(EventHandler* handler)
{
    Guard guard(lock);
    eventHandlers.insert(handler);
}

bool NetworkInterface::OwnsEventHandler(EventHandler* handler) const
{
    Guard guard(lock);
    return eventHandlers.count(handler) != 0;
}

std::size_t NetworkInterface::CountEventHandlers() const
{
    Guard guard(lock);
    return eventHandlers.size();
}

ConnectedEventHandlerTCP* NetworkInterface::CreateTCPHandler(bool automaticReconnection, Protocol* protocol,
                                                             std::uint32_t inputSize, std::uint32_t outputSize)
{
    // With nothrow a lack of memory gives null, which is returned to the caller and not entered
    // among the handlers.
    auto* const handler =
        new (std::nothrow) ConnectedEventHandlerTCP(this, inputSize, outputSize, protocol, automaticReconnection);
    if (handler)
        EnterEventHandler(handler);
    return handler;
}

ConnectedEventHandlerUDP* NetworkInterface::CreateUDPHandler(Protocol* protocol)
{
    auto* const handler = new (std::nothrow) ConnectedEventHandlerUDP(this, inputBufferSize, outputBufferSize, protocol);
    if (handler)
        EnterEventHandler(handler);
    return handler;
}

UnconnectedEventHandler* NetworkInterface::CreateUnconnectedHandler(Protocol* protocol, AcceptHandler* acceptHandler)
{
    auto* const handler = new (std::nothrow) UnconnectedEventHandler(inputBufferSize, this, protocol, acceptHandler);
    if (handler)
        EnterEventHandler(handler);
    return handler;
}

MCastEventHandler* NetworkInterface::CreateMulticastHandler(Protocol* protocol, AcceptHandler* acceptHandler,
                                                           std::uint32_t inputSize, std::uint32_t outputSize)
{
    auto* const handler = new (std::nothrow) MCastEventHandler(this, inputSize ? inputSize : inputBufferSize, protocol,
                                                               outputSize ? outputSize : outputBufferSize,
                                                               acceptHandler);
    // When no handler could be created the accept handler is deleted, so the caller must not use
    // it after a null result.
    if (handler)
        EnterEventHandler(handler);
    else
        delete acceptHandler;
    return handler;
}

// Takes the handler over. It gets its stream before it is registered, because input may arrive as
// soon as the reactor knows it. A result of 0 means that the handler has been deleted and must not
// be used again.
std::uint32_t NetworkInterface::AddConnectedEventHandler(ConnectedEventHandler* handler, const ACE_INET_Addr& address)
{
    Guard guard(lock);
    EnterEventHandler(handler);
    const std::uint32_t streamId = CreateStreamId(ClientIdentificationData(0, handler, address));
    if (streamId == 0) {
        DestroyEventHandler(handler);
        return 0;
    }
    if (!handler->RegisterInReactor()) {
        DestroyEventHandler(handler);
        return 0;
    }
    return streamId;
}

void NetworkInterface::RemoveHandlerFromReactor(EventHandler* handler)
{
    if (handler->get_handle() == ACE_INVALID_HANDLE || !handler->reactor())
        return;
    handler->reactor()->cancel_wakeup(handler, ACE_Event_Handler::ALL_EVENTS_MASK);
    // DONT_CALL keeps ACE from calling the handler's handle_close during the removal.
    handler->reactor()->remove_handler(handler, ACE_Event_Handler::ALL_EVENTS_MASK | ACE_Event_Handler::DONT_CALL);
}

// The handler leaves the reactor before it is deleted, or the reactor could still call it. It
// leaves the set as well, so that CloseAll does not delete it a second time. Null is ignored.
void NetworkInterface::DestroyEventHandler(EventHandler* handler)
{
    if (!handler)
        return;
    RemoveHandlerFromReactor(handler);
    Guard guard(lock);
    eventHandlers.erase(handler);
    delete handler;
}

void NetworkInterface::CloseAll()
{
    Guard guard(lock);
    // The first handler is fetched afresh in each round, since deleting one may change the set. It
    // leaves the set before its deletion.
    while (!eventHandlers.empty()) {
        EventHandler* const handler = *eventHandlers.begin();
        RemoveHandlerFromReactor(handler);
        eventHandlers.erase(eventHandlers.begin());
        // Nothing reconnects once everything is closed.
        handler->SetAutomaticReconnection(false);
        delete handler;
    }
    RemoveAllMessageHandlers();
}

// HandleScheduledEvent and ScheduleAutomaticReConnection call this with the interface lock held.
// The lock is recursive, so a callback may call back into the interface on its own thread, but it
// should not wait for another thread that needs the lock. A null handler and an unknown event are
// ignored.
void NetworkInterface::NotifyConnectionHandler(ConnectionHandler* handler, int event, std::uint32_t streamId)
{
    if (!handler)
        return;
    switch (event) {
    case kError:
        handler->ConnectionError(streamId);
        break;
    case kAttemptFailed:
        handler->ConnectionAttemptFailed(streamId);
        break;
    case kDrop:
        handler->ConnectionDrop(streamId);
        break;
    case kComplete:
        handler->ConnectionComplete(streamId);
        break;
    default:
        break;
    }
}

// The value stored beside the handler tells whether its closing has begun, so it starts as false.
void NetworkInterface::AddLiveHandler(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    liveHandlers.emplace(handler, false);
}

void NetworkInterface::RemoveLiveHandler(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    liveHandlers.erase(handler);
}

// True only for the first call on a live handler. A second one, or a call for a handler already
// removed, gets false, so two threads that both want to close it do so once.
bool NetworkInterface::MarkHandlerClosing(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    const auto found = liveHandlers.find(handler);
    if (found == liveHandlers.end() || found->second)
        return false;
    found->second = true;
    return true;
}

// Only looks the pointer up and does not follow it, so it can be asked about a handler that may be
// gone. A handler marked as closing still counts as live until RemoveLiveHandler.
bool NetworkInterface::IsLiveHandler(EventHandler* handler) const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    return liveHandlers.count(handler) != 0;
}

} // namespace NET
