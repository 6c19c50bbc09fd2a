/*
 * Carries out trades between avatars by sending commands to the "EXC" service and passing its
 * messages on to a listener. Requests go out through Send on the bound stream; incoming commands
 * reach typed handler objects, which check the stream, decode the body and call the matching
 * Handle method. Start also records a pending entry with a timer, which ends with an answer, a
 * cancel or a time-out. Initialize must come first, since Send drops everything until an interface
 * and a non-zero stream are set.
 */
#include "library/dev/src/msg/exchange/ExchangeClient.h"

#include "library/dev/src/msg/exchange/ExcLog.h"
#include "library/dev/src/net/NetworkInterface.h"

namespace Exchange {

RequestHandler::~RequestHandler() = default;

// The shared pointer to this object has a deleter that does nothing: it owns nothing and exists so
// that handlers can hold a weak handle which expires with the client.
Client::Client(RequestHandler* listener_)
    : listener(listener_)
    , self(this, [](Client*) {})
{
}

Client::~Client()
{
    // Reset first, so that a handler still registered on the interface finds its handle expired
    // and drops the message.
    self.reset();
    for (const auto& entry : pendingStarts)
        timerHandler.CancelTimer(entry.second.first);
    pendingStarts.clear();
}

// With a null interface the client stays unbound: no handlers are registered and Send does
// nothing.
void Client::Initialize(NET::NetworkInterface* networkInterface_, unsigned int streamId_)
{
    networkInterface = networkInterface_;
    streamId = streamId_;
    if (!networkInterface)
        return;
    NET::NetworkInterface* const owner = networkInterface;
    // Each registration passes exactly one method pointer: the fifth argument for methods without
    // a correlator, the sixth for those with one. These are incoming command numbers, and a number
    // can mean something else when sent: 101 arrives as "Finished" but leaves as AddItem.
    owner->AddMessageHandler(
        new MessageHandler<ExchangeMsg>(owner, 78, this, "[EXC] Exchange", nullptr, &Client::HandleExchange));
    owner->AddMessageHandler(
        new MessageHandler<FailedMsg>(owner, 76, this, "[EXC] Exchange Failed", nullptr, &Client::HandleFailed));
    owner->AddMessageHandler(new MessageHandler<AckMsg>(owner, 81, this, "[EXC] Ack", nullptr, &Client::HandleAck));
    owner->AddMessageHandler(
        new MessageHandler<MoneyMsg>(owner, 82, this, "[EXC] Set Money", &Client::HandleMoney, nullptr));
    owner->AddMessageHandler(
        new MessageHandler<NET::Empty>(owner, 100, this, "[EXC] Accept", &Client::HandleAccept, nullptr));
    owner->AddMessageHandler(new MessageHandler<NET::Empty>(owner, 108, this, "[EXC] Request Succeeded", nullptr,
                                                            &Client::HandleSucceeded));
    owner->AddMessageHandler(
        new MessageHandler<NET::Empty>(owner, 101, this, "[EXC] Finished", &Client::HandleFinished, nullptr));
    owner->AddMessageHandler(
        new MessageHandler<ItemMsg>(owner, 94, this, "[EXC] Add Items", &Client::HandleAddItem, nullptr));
    owner->AddMessageHandler(
        new MessageHandler<ItemMsg>(owner, 133, this, "[EXC] Remove Items", &Client::HandleRemoveItem, nullptr));
    owner->AddMessageHandler(
        new MessageHandler<CancelMsg>(owner, 55, this, "[EXC] Cancel", &Client::HandleCancel, nullptr));
    owner->AddMessageHandler(
        new MessageHandler<ItemMsg>(owner, 47, this, "[EXC] Set Item", &Client::HandleSetItem, nullptr));
}

template <class T>
void Client::Send(std::uint8_t command, const T& record, unsigned int correlator)
{
    // Dropped without an error, so callers get no sign that nothing was sent.
    if (!networkInterface || streamId == 0)
        return;
    NET::Data body;
    NET::Serializer::ToData(record, body);
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    // Zero means the message has no correlator; the receiving side reads a missing one back as 0.
    if (correlator != 0)
        message.GetSessionLayer().SetCorrelator(correlator);
    message.GetSessionLayer().SetServiceCode("EXC");
    networkInterface->PushMessageToStream(streamId, message);
}

// Returns the correlator under which the outcome is reported to the listener. The pending entry is
// made before sending, so a request that Send drops still has its timer running.
unsigned int Client::Start(unsigned int otherAvatarId, const std::string& text)
{
    const std::uint32_t correlator = ++correlatorCounter;
    const std::uint32_t scheduleId = timerHandler.ScheduleTimer(this, startTimeout);
    // The pair holds the timer's id first and the other avatar's id second. The time-out searches
    // by the first, an incoming cancel by the second.
    pendingStarts[correlator] = std::make_pair(scheduleId, otherAvatarId);
    SYS_LOG_DEBUG(GetLogger(), "ExchangeClient", "Start Correlator[%u] ScheduleId[%u] Timeout[%llu]", correlator,
                  scheduleId, static_cast<unsigned long long>(startTimeout));
    ExchangeMsg request;
    request.otherAvatarId = otherAvatarId;
    request.text = text;
    Send(97, request, correlator);
    return correlator;
}

// The correlator is supplied by the caller, not drawn from the counter, so the reply can carry
// that of the exchange being acknowledged.
void Client::Ack(unsigned int correlator, unsigned int otherAvatarId)
{
    AckMsg answer;
    answer.otherAvatarId = otherAvatarId;
    Send(98, answer, correlator);
}

// Sent without a correlator and not tracked, so no reply or time-out is tied to it.
void Client::SetMoney(unsigned int money)
{
    MoneyMsg offer;
    offer.money = money;
    Send(99, offer, 0);
}

// Shared body of AddItem, RemoveItem and SetItem, which differ only in the command number: 101,
// 102 and 104.
void Client::SendItem(std::uint8_t command, unsigned int id, unsigned int typeId, unsigned int quality,
                      unsigned int quantity, std::uint16_t posX, std::uint16_t posY)
{
    ItemMsg item;
    item.id = id;
    item.typeId = typeId;
    item.quality = quality;
    item.quantity = quantity;
    item.posX = posX;
    item.posY = posY;
    Send(command, item, 0);
}

void Client::AddItem(unsigned int id, unsigned int typeId, unsigned int quality, unsigned int quantity,
                     std::uint16_t posX, std::uint16_t posY)
{
    SendItem(101, id, typeId, quality, quantity, posX, posY);
}

void Client::RemoveItem(unsigned int id, unsigned int typeId, unsigned int quality, unsigned int quantity,
                        std::uint16_t posX, std::uint16_t posY)
{
    SendItem(102, id, typeId, quality, quantity, posX, posY);
}

void Client::SetItem(unsigned int id, unsigned int typeId, unsigned int quality, unsigned int quantity,
                     std::uint16_t posX, std::uint16_t posY)
{
    SendItem(104, id, typeId, quality, quantity, posX, posY);
}

// Draws from the same counter as Start, so the two do not share correlators, but makes no pending
// entry: an unanswered accept brings no HandleTimeout.
unsigned int Client::Accept()
{
    const std::uint32_t correlator = ++correlatorCounter;
    Send(100, NET::Empty(), correlator);
    return correlator;
}

// Only sends. A pending start stays in the map until an incoming message or its timer removes it.
void Client::Cancel(unsigned int avatarId)
{
    CancelMsg cancel;
    cancel.avatarId = avatarId;
    Send(103, cancel, 0);
}

// Entries are keyed by correlator, so the timer id has to be searched for. If correlator 3 is
// stored with timer 7, an event for 7 calls HandleTimeout(3) and removes entry 3. An id with no
// entry is logged and otherwise ignored.
void Client::HandleScheduledEvent(std::uint32_t timerId)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "Timeout ScheduleId[%u]", timerId);
    for (auto it = pendingStarts.begin(); it != pendingStarts.end(); ++it) {
        if (it->second.first != timerId)
            continue;
        const std::uint32_t correlator = it->first;
        if (listener)
            listener->HandleTimeout(correlator);
        // Erased by key, using the copy taken before the callback, so this stays valid even if the
        // listener changed the map. The loop must end here, because the iterator may no longer be
        // usable.
        pendingStarts.erase(correlator);
        return;
    }
}

// Ends the wait for a start once it has been answered. An unknown correlator, such as one from
// Accept, a repeated answer or 0 for none, changes nothing.
void Client::ForgetStart(unsigned int correlator)
{
    const auto it = pendingStarts.find(correlator);
    if (it == pendingStarts.end())
        return;
    timerHandler.CancelTimer(it->second.first);
    pendingStarts.erase(it);
}

void Client::HandleExchange(unsigned int correlator, const ExchangeMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleExchange Correlator[%u] OtherAvatarId[%u]", correlator,
                 message.otherAvatarId);
    // The timer is cancelled before the listener is told, so an answered start is not reported as
    // timed out later. The failure, acknowledgement and success handlers keep the same order.
    ForgetStart(correlator);
    if (listener)
        listener->HandleExchange(correlator, message);
}

void Client::HandleFailed(unsigned int correlator, const FailedMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleFailed Correlator[%u] ReplyCode[%d]", correlator,
                 message.replyCode);
    ForgetStart(correlator);
    if (listener)
        listener->HandleFailed(correlator, message);
}

void Client::HandleAck(unsigned int correlator, const AckMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleAck Correlator[%u] OtherAvatarId[%u]", correlator,
                 message.otherAvatarId);
    ForgetStart(correlator);
    if (listener)
        listener->HandleAck(correlator, message);
}

// Can carry a correlator from Accept, which has no pending entry; the listener is told either way.
void Client::HandleSucceeded(unsigned int correlator, const NET::Empty&)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleSucceeded Correlator[%u]", correlator);
    ForgetStart(correlator);
    if (listener)
        listener->HandleSucceeded(correlator);
}

// This and the other methods without a correlator leave the pending starts alone, apart from
// HandleCancel.
void Client::HandleMoney(const MoneyMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleMoney OtherAvatarId[%u] Money[%u]", message.otherAvatarId,
                 message.money);
    if (listener)
        listener->HandleMoney(message);
}

void Client::HandleAccept(const NET::Empty&)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleAccept");
    if (listener)
        listener->HandleAccept();
}

void Client::HandleFinished(const NET::Empty&)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleFinished");
    if (listener)
        listener->HandleFinished();
}

void Client::HandleAddItem(const ItemMsg& message)
{
    // The number logged as Item is the type id, not the id of the single item. The remove and set
    // handlers log it the same way.
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleAddItem OtherAvatarId[%u] Item[%u] Quantity[%u]",
                 message.otherAvatarId, message.typeId, message.quantity);
    if (listener)
        listener->HandleAddItem(message);
}

void Client::HandleRemoveItem(const ItemMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleRemoveItem OtherAvatarId[%u] Item[%u] Quantity[%u]",
                 message.otherAvatarId, message.typeId, message.quantity);
    if (listener)
        listener->HandleRemoveItem(message);
}

void Client::HandleSetItem(const ItemMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleSetItem OtherAvatarId[%u] Item[%u] Quantity[%u]",
                 message.otherAvatarId, message.typeId, message.quantity);
    if (listener)
        listener->HandleSetItem(message);
}

// A cancel carries no correlator, so the pending start is found by avatar id: a cancel from avatar
// 50 ends the first entry whose pair holds 50. The listener is told even when no entry matches.
void Client::HandleCancel(const CancelMsg& message)
{
    SYS_LOG_INFO(GetLogger(), "ExchangeClient", "HandleCancel AvatarId[%u]", message.avatarId);
    for (auto it = pendingStarts.begin(); it != pendingStarts.end(); ++it) {
        if (it->second.second == message.avatarId) {
            timerHandler.CancelTimer(it->second.first);
            pendingStarts.erase(it);
            // Needed because erasing invalidates the iterator; at most one entry is removed for
            // each cancel.
            break;
        }
    }
    if (listener)
        listener->HandleCancel(message);
}

// Keeps a weak handle instead of the client pointer, since the handler is registered on the
// interface and can outlast the client.
template <class T>
Client::MessageHandler<T>::MessageHandler(NET::NetworkInterface* owner, std::uint8_t type, Client* client_,
                                          const char* catalogueName_, PlainMethod plain, CorrelatedMethod correlated)
    : NET::MessageHandler(owner, type, 0, false)
    , client(client_->GetHandle())
    , catalogueName(catalogueName_)
    , plainMethod(plain)
    , correlatedMethod(correlated)
{
}

template <class T>
void Client::MessageHandler<T>::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    // Locking gives null once the client's destructor has reset its own pointer.
    Client* const target = client.lock().get();
    if (!target) {
        SYS_LOG_DEBUG(GetLogger(), "ExchangeClient", "Dropping %s: its client is gone", catalogueName.c_str());
        return;
    }
    // Other streams, such as peers, can share the interface. Only the stream given to Initialize
    // may drive an exchange, whatever command number a message carries.
    if (streamId != target->GetStreamId()) {
        SYS_LOG_WARN(GetLogger(), "ExchangeClient", "Refusing %s from streamId %u: not the service stream",
                     catalogueName.c_str(), streamId);
        return;
    }
    // Covers the listener's callbacks as well as decoding, so a standard exception thrown by
    // either ends here and does not reach the network code.
    try {
        T record;
        // A body that cannot be read as this record is dropped, and the client's method is not
        // called.
        if (!message.Read(record))
            return;
        if (plainMethod) {
            (target->*plainMethod)(record);
        } else if (correlatedMethod) {
            const NET::SessionLayer& session = message.GetSessionLayer();
            // The flag is checked first, so a message without a correlator is passed on as 0,
            // which Send does not put on the wire.
            const unsigned int correlator =
                session.HasFlag(NET::SessionLayer::kCorrelatorFlag) ? session.GetCorrelator() : 0;
            (target->*correlatedMethod)(correlator, record);
        } else {
            SYS_LOG_ERROR(GetLogger(), "ExchangeClient", "MessageHandler defined without");
        }
    } catch (const std::exception& error) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "ExchangeClient", "Exception [%s]", error.what());
    }
}

// The template's member bodies are in this source file, so these instantiations provide them for
// other translation units that use the same record types.
template class Client::MessageHandler<ExchangeMsg>;
template class Client::MessageHandler<FailedMsg>;
template class Client::MessageHandler<AckMsg>;
template class Client::MessageHandler<MoneyMsg>;
template class Client::MessageHandler<NET::Empty>;
template class Client::MessageHandler<ItemMsg>;
template class Client::MessageHandler<CancelMsg>;

} // namespace Exchange
