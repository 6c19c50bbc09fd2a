#include "net/NetworkInterface.h"

#include <ace/INET_Addr.h>
#include <ace/Guard_T.h>
#include <ace/Reactor.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <ace/Guard_T.h>

#include "net/AddressUtils.h"
#include "net/ClockSource.h"
#include "net/ConnectionHandler.h"
#include "net/EventHandler.h"
#include "net/Message.h"
#include "net/MessageHandler.h"
#include "net/NetLog.h"
#include "net/PacketQueue.h"
#include "net/Retransmitter.h"
#include "net/NetworkInterfaceManager.h"
#include "net/Timer.h"

namespace NET {

namespace {

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

} // namespace

bool NetworkInterface::IdentityLess::operator()(const ClientIdentificationData& a,
                                                const ClientIdentificationData& b) const
{
    if (a.peerKey != b.peerKey)
        return a.peerKey < b.peerKey;
    if (a.handler != b.handler)
        return std::less<EventHandler*>()(a.handler, b.handler);
    if (a.address.get_ip_address() != b.address.get_ip_address())
        return a.address.get_ip_address() < b.address.get_ip_address();
    return a.address.get_port_number() < b.address.get_port_number();
}

NetworkInterface::NetworkInterface()
    : reactor(ACE_Reactor::instance())
    , retransmitter(std::make_unique<Retransmitter>(this, nullptr, 1000, 5))
    , requests(std::make_unique<RetransmittableMsgQueue>(this))
    , lastTickDate(GetTime())
    , timerHandler(std::make_unique<TimerHandler>(this, ACE_Reactor::instance()))
{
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
    retransmitter->period = 500;
    retransmitter->repeatCount = -1;
    NetworkInterfaceManager::GetInstance()->AddInterface(this);
    RegisterDefaultMessageHandlers();
    SetPacketQueue(new QuickSortedPacketQueue());
}

NetworkInterface::~NetworkInterface()
{
    timerHandler.reset();
    NetworkInterfaceManager::GetInstance()->RemoveInterface(this);
    for (MessageHandler*& handler : handlers) {
        delete handler;
        handler = nullptr;
    }
}

void NetworkInterface::SetPacketQueue(PacketQueue* queue)
{
    Guard guard(queueMutex);
    incoming.reset(queue);
    batch = incoming->CreateEmpty();
}

void NetworkInterface::AddMessageHandler(MessageHandler* handler)
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    MessageHandler*& entry = handlers[handler->GetType()];
    if (entry && entry != handler) {
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "Warning : Replacing MessageHandler for filter [%s]",
                     DescribeMessageType(handler->GetType()).c_str());
        delete entry;
    }
    entry = handler;
}

void NetworkInterface::RemoveMessageHandler(std::uint8_t type)
{
    Guard guard(tableMutex);
    Guard lockGuard(lock);
    delete handlers[type];
    handlers[type] = nullptr;
}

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

void NetworkInterface::SetStreamIdRange(std::uint32_t lower, std::uint32_t upper)
{
    Guard guard(lock);
    lowerStreamId = lower;
    upperStreamId = upper;
}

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
        streams[id] = StreamRecord{identity, GetTime()};
        streamIndex[identity] = id;
        handlerStreams.emplace(identity.handler, id);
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

std::uint32_t NetworkInterface::FindOrCreateStreamId(const SessionLayer& session, const ACE_INET_Addr& sender,
                                                     EventHandler* handler)
{
    std::uint32_t peerKey = 0;
    session.GetFirstEntry(peerKey);
    const ClientIdentificationData identity(peerKey, handler, sender);
    Guard guard(lock);
    const auto found = streamIndex.find(identity);
    if (found != streamIndex.end())
        return found->second;
    return CreateStreamId(identity);
}

bool NetworkInterface::GetClientIdentificationData(std::uint32_t streamId, ClientIdentificationData& out)
{
    Guard guard(lock);
    const auto found = streams.find(streamId);
    if (found == streams.end()) {
        out = ClientIdentificationData();
        return false;
    }
    out = found->second.identity;
    return true;
}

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
    if (found == streams.end())
        return;
    EventHandler* const handler = found->second.identity.handler;
    if (handler) {
        handler->GetSequenceCounters().erase(streamId);
        if (found->second.identity.peerKey == 0) {
            handler->CloseStream(streamId, notify);
            return;
        }
    }
    ForgetStreamNoLock(streamId);
}

void NetworkInterface::ForgetStream(std::uint32_t streamId)
{
    Guard guard(lock);
    ForgetStreamNoLock(streamId);
}

void NetworkInterface::ForgetStreamNoLock(std::uint32_t streamId)
{
    const auto found = streams.find(streamId);
    if (found == streams.end())
        return;
    incoming->RemoveStream(streamId);
    batch->RemoveStream(streamId);
    receivedSequenceNumbers.erase(streamId);
    reliableStreams.erase(streamId);
    CleanAcknowledgeMessageQueue(streamId);
    remoteAddresses.erase(streamId);
    streamsToDrop.erase(streamId);
    lags.erase(streamId);
    lagProbeDates.erase(streamId);
    requests->ForgetStream(streamId);
    streamIndex.erase(found->second.identity);
    const auto range = handlerStreams.equal_range(found->second.identity.handler);
    for (auto entry = range.first; entry != range.second; ++entry)
        if (entry->second == streamId) {
            handlerStreams.erase(entry);
            break;
        }
    streams.erase(found);
}

bool NetworkInterface::ReadPacket(std::uint32_t streamId, Message& packet)
{
    const SessionLayer& session = packet.GetSessionLayer();
    // Once a packet and before any type is looked up: a resend of a packet
    // holding an unhandled type is still acknowledged and still a duplicate.
    if (session.HasFlag(SessionLayer::kReliableFlag) && !AcknowledgeReliableMessage(streamId, packet))
        return true;
    const bool request = session.HasFlag(SessionLayer::kRequestFlag) && session.HasFlag(SessionLayer::kCorrelatorFlag);
    if (request && !requests->FilterRequest(streamId, packet))
        return true;
    std::vector<std::pair<MessageHandler*, RefCountedMessage>> collected;
    const auto& messages = packet.GetApplicationLayer().GetMessages();
    for (std::uint32_t i = 0; i < messages.size(); ++i) {
        const std::uint8_t type = messages[i].first;
        MessageHandler* const handler = GetMessageHandler(type);
        if (!handler) {
            SYS_LOG_INFO(GetLogger(), "NetworkInterface",
                         "[ReadMessage]: Unknown command (%s) from streamId %u, discarding data",
                         DescribeMessageType(type).c_str(), streamId);
            continue;
        }
        handler->OnMessageRead(streamId, packet);
        {
            Guard guard(lock);
            const auto found = streams.find(streamId);
            if (found != streams.end())
                found->second.receiveDate = GetTime();
            if (request)
                retransmitter->AcknowledgeMsgReception(session.GetCorrelator());
        }
        collected.emplace_back(handler, RefCountedMessage(packet, i));
    }
    // What was collected is handled even when another type had no handler.
    DispatchReadMessages(streamId, collected);
    if (session.HasFlag(SessionLayer::kCloseFlag))
        ScheduleStreamDrop(streamId, closeHandler);
    if (session.HasFlag(SessionLayer::kAnswerFlag) && session.HasFlag(SessionLayer::kCorrelatorFlag))
        retransmitter->AcknowledgeMsgReception(session.GetCorrelator());
    return true;
}

void NetworkInterface::DispatchReadMessages(std::uint32_t streamId,
                                            std::vector<std::pair<MessageHandler*, RefCountedMessage>>& collected)
{
    Guard guard(queueMutex);
    for (auto& entry : collected) {
        if (entry.first->IsImmediate())
            entry.first->HandleMessage(streamId, entry.second);
        else
            incoming->Push(streamId, entry.second, entry.first->GetQueueTag());
    }
}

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
    while (batch->Pop(message, streamId))
        ran = DispatchQueuedMessage(streamId, message) || ran;
    return ran;
}

bool NetworkInterface::DispatchQueuedMessage(std::uint32_t streamId, RefCountedMessage& message)
{
    const ApplicationLayer::Entry* const entry = message.GetEntry();
    MessageHandler* const handler = entry ? GetMessageHandler(entry->first) : nullptr;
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
    char body[4] = {char(sequenceNumber), char(sequenceNumber >> 8), char(sequenceNumber >> 16),
                    char(sequenceNumber >> 24)};
    ack.GetApplicationLayer().AddMessage(64, Data(4, body));
    ack.GetSessionLayer().SetFlag(SessionLayer::kAcknowledgementFlag, true);
    PushMessageToStream(streamId, ack);
}

bool NetworkInterface::AcknowledgeReliableMessage(std::uint32_t streamId, const Message& message)
{
    Guard guard(lock);
    const std::uint16_t q = message.GetSessionLayer().GetSequenceNumber();
    AcknowledgeReceptionOfMessage(streamId, q);
    const auto found = receivedSequenceNumbers.find(streamId);
    if (found != receivedSequenceNumbers.end()
        && std::find(found->second.begin(), found->second.end(), q) != found->second.end()) {
        SYS_LOG_INFO(GetLogger(), "NetworkInterface",
                     "[ReadMessage]: (streamId %u ) Reliable packet already read, discarding whole packet", streamId);
        return false;
    }
    reliableStreams.insert(streamId);
    RecordReceivedSequenceNumbers(streamId, message);
    return true;
}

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
    std::sort(numbers.begin(), numbers.end(), [newest](std::uint16_t a, std::uint16_t b) {
        return std::uint16_t(newest - a) < std::uint16_t(newest - b);
    });
    const std::size_t keep = std::max<std::size_t>(10, n);
    if (numbers.size() > keep)
        numbers.resize(keep);
}

int NetworkInterface::HandleEvents(const ACE_Time_Value& maxWait)
{
    const std::uint64_t half = inactivityTimeout / 2;
    ACE_Time_Value wait(static_cast<time_t>(half / 1000), static_cast<suseconds_t>((half % 1000) * 1000));
    if (maxWait < wait)
        wait = maxWait;
    const int result = reactor->handle_events(&wait);
    if (result == -1) {
        const int error = errno;
        SYS_LOG_ERROR(GetLogger(), "NetworkInterface", "handle_events return -1 : %s (code %d)", strerror(error), error);
    }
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
        if (incoming->CountMessages(streamId) != 0) {
            ++entry;
            continue;
        }
        CloseHandler* const listener = entry->second;
        streamsToDrop.erase(entry);
        ClientIdentificationData identity;
        GetClientIdentificationData(streamId, identity);
        if (listener)
            listener->StreamClosed(streamId, identity);
        CloseConnection(streamId, true);
        entry = streamsToDrop.begin();
    }
    DetectTimeout(now);
    lastTickDate = now;
}

void NetworkInterface::SetInactivityTimeout(std::uint64_t milliseconds)
{
    inactivityTimeout = milliseconds;
    NetworkInterfaceManager::GetInstance()->RecomputePeriod();
}


void NetworkInterface::PushMessageToStream(std::uint32_t, Message&)
{
}




void NetworkInterface::LagResponseReceived(std::uint32_t streamId)
{
    Guard guard(lock);
    const auto found = lagProbeDates.find(streamId);
    if (found != lagProbeDates.end())
        lags[streamId] = static_cast<double>(GetTime() - found->second);
}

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
        char code[3] = {0, 0, 0};
        service.copy(code, 3);
        probe.GetSessionLayer().SetServiceCode(code);
    }
    PushMessageToStream(streamId, probe);
    if (probe.GetDiscardFlag())
        return false;
    lagProbeDates[streamId] = GetTime();
    return true;
}

void NetworkInterface::BuildInactivityResponse(RefCountedMessage& out)
{
    out = RefCountedMessage(Message());
    out.GetApplicationLayer().AddMessage(205, Data());
}

void NetworkInterface::RunScheduledEvent(Timer* timer, std::uint32_t timerId)
{
    timer->HandleScheduledEvent(timerId);
}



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

void NetworkInterface::MarkReliableIfNeeded(std::uint32_t streamId, Message& message)
{
    Guard guard(lock);
    SessionLayer& session = message.GetSessionLayer();
    if (!reliableStreams.count(streamId) || session.HasFlag(SessionLayer::kAcknowledgementFlag))
        return;
    session.SetFlag(SessionLayer::kReliableFlag, true);
    StoreMessageUntilAcknowledge(streamId, message);
}

void NetworkInterface::StoreMessageUntilAcknowledge(std::uint32_t streamId, Message& message)
{
    const std::uint64_t now = GetTime();
    SYS_LOG_DEBUG(GetLogger(), "NetworkInterface", "[StreamId %u][StoreMessageUntilAcknowledge]: %llu: schedule timeout to %llu",
                  streamId, static_cast<unsigned long long>(now), static_cast<unsigned long long>(now + 500));
    const std::uint16_t q = message.GetSessionLayer().GetSequenceNumber();
    auto entry = std::make_shared<Unacknowledged>(Unacknowledged{streamId, message, 0, lastTickDate, q});
    unacknowledgedByDate.emplace(entry->sendDate, entry);
    unacknowledgedBySequence.emplace(std::make_pair(streamId, q), entry);
    if (resendTimerId == 0) {
        Guard timerGuard(timerMutex);
        resendTimerId = timerHandler->ScheduleTimer(resendTimer.get(), 500);
    }
}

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

void NetworkInterface::ResentReliableMsg()
{
    std::uint32_t cancel = 0;
    {
        Guard guard(lock);
        const std::uint64_t now = GetTime();
        const std::uint64_t cutoff = now >= 500 ? now - 500 : 0;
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

void NetworkInterface::ResentMessage(std::uint32_t streamId, Message& message)
{
    ClientIdentificationData identity;
    if (GetClientIdentificationData(streamId, identity) && identity.handler)
        identity.handler->ResendMessage(streamId, message);
}

void NetworkInterface::RemoveMsgFromAcknowledgeQueue(std::uint32_t streamId, std::uint32_t sequenceNumber)
{
    Guard guard(lock);
    const auto found = unacknowledgedBySequence.find(std::make_pair(streamId, std::uint16_t(sequenceNumber)));
    if (found == unacknowledgedBySequence.end()) {
        SYS_LOG_WARN(GetLogger(), "NetworkInterface", "RemoveMsgFromAcknowledgeQueue invalid seqNbr");
        return;
    }
    const UnacknowledgedPtr entry = found->second;
    RemoveUnacknowledged(entry);
}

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

void NetworkInterface::HandleScheduledEvent(std::uint32_t timerId)
{
    SYS_LOG_DEBUG(GetLogger(), "NetworkInterface", "[HandleScheduledEvent]: t=%llu timerId=%u",
                  static_cast<unsigned long long>(GetTime()), timerId);
    bool resend = false;
    {
        Guard guard(lock);
        resend = timerId != 0 && timerId == resendTimerId;
    }
    if (resend)
        ResentReliableMsg();
}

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
    retransmitter->StoreMsg(streamId, message.Clone(true));
    PushMessageToStream(streamId, message);
    return session.GetCorrelator();
}

void NetworkInterface::StartRetransmitter()
{
    Guard guard(lock);
    retransmitter->resendDelay = 5000;
    retransmitter->period = 2500;
    Guard timerGuard(timerMutex);
    timerHandler->CancelTimer(retransmitterTimerId);
    retransmitterTimerId = timerHandler->ScheduleTimer(retransmitter.get(), 0);
}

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

void NetworkInterface::ApplyPreSendHook(std::uint32_t, Message&)
{
}







void NetworkInterface::ForgetEventHandler(EventHandler*)
{
}

void NetworkInterface::CountReceivedBytes(std::uint32_t)
{
}

void NetworkInterface::CountSentBytes(std::uint32_t)
{
}


void NetworkInterface::AddLiveHandler(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    liveHandlers.insert(handler);
}

void NetworkInterface::RemoveLiveHandler(EventHandler* handler)
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    liveHandlers.erase(handler);
}

bool NetworkInterface::IsLiveHandler(EventHandler* handler) const
{
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock);
    return liveHandlers.count(handler) != 0;
}

} // namespace NET
