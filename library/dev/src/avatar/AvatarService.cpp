/*
 * Ties avatar requests to one network interface and stream, tracks them until they are answered or
 * time out, and hands learn results to Lua. A timed request leaves through SendMessage, which
 * files its correlator under a timer id in pendingRequests. The entry goes when RemoveRequest ends
 * it, when its timer fires or when Detach fails whatever is left; the last two report to the
 * RequestHandler. Stream id 0 means that there is no stream. Bind or Connect has to come before
 * any sending.
 */
#include "library/dev/src/avatar/AvatarService.h"

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>
#include <ace/Time_Value.h>

#include "library/dev/src/avatar/AvatarLog.h"
#include "library/dev/src/avatar/AvatarMessageHandlers.h"
#include "library/dev/src/avatar/AvatarMessages.h"
#include "library/dev/src/avatar/LearnResultToLua.h"
#include "library/dev/src/avatar/RequestHandler.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/ProtocolRepository.h"

namespace Avatar {
namespace {

// Entries with a text key and a number value; the fraction is cut.
MESSAGE::ExperienceMessage::Table ReadLearnTable(const LuaPlus::LuaObject& table)
{
    MESSAGE::ExperienceMessage::Table entries;
    // Anything but a table gives an empty result instead of an error. Entries of other types are
    // skipped: {a = 3.7, b = true} yields just a = 3.
    if (!table.IsTable())
        return entries;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        const LuaPlus::LuaObject& key = it.GetKey();
        const LuaPlus::LuaObject& value = it.GetValue();
        if (key.IsString() && value.IsNumber())
            entries[std::string(key.GetString(), key.StrLen())] = LuaPlus::NumberTo<std::int32_t>(value.GetNumber());
    }
    return entries;
}

} // namespace

ConnectionHandler::ConnectionHandler(AvatarService* service_)
    : service(service_)
{
}

ConnectionHandler::~ConnectionHandler() = default;

// Stream id 0 stops SendRequest and Learn from sending. Requests already pending keep their
// entries and timers, because the interface stays bound.
void ConnectionHandler::ConnectionError(std::uint32_t id)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarService", "ConnectionError on stream Id : %u", id);
    service->SetStreamId(0);
}

void ConnectionHandler::ConnectionAttemptFailed(std::uint32_t id)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarService", "ConnectionAttemptFailed on stream Id : %u", id);
    service->SetStreamId(0);
}

void ConnectionHandler::ConnectionDrop(std::uint32_t id)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarService", "ConnectionDrop on stream Id : %u", id);
    service->SetStreamId(0);
}

void ConnectionHandler::ConnectionComplete(std::uint32_t id)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarService", "ConnectionComplete on stream Id : %u", id);
    service->SetStreamId(id);
}

AvatarService::AvatarService(RequestHandler* requestHandler_)
    : requestHandler(requestHandler_)
{
}

// Pending requests are dropped without a RequestTimeout call, unlike in Detach. The timers go
// before the owned interface they were bound to.
AvatarService::~AvatarService()
{
    learnCallback.Reset();
    pendingRequests.clear();
    requestTimers.reset();
    ownedInterface.reset();
}

void AvatarService::HandleScheduledEvent(std::uint32_t timerId)
{
    const auto it = pendingRequests.find(timerId);
    if (it == pendingRequests.end())
        return;
    const std::uint32_t correlator = it->second;
    // Erased before the handler is called, so the handler finds the request gone and may send new
    // ones.
    pendingRequests.erase(it);
    SYS_LOG_DEBUG(GetLogger(), "AvatarService", "Request timed out [Correlator %u]", correlator);
    if (requestHandler)
        requestHandler->RequestTimeout(correlator);
}

void AvatarService::RegisterLuaMethods(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = parent.GetByName("Avatar");
    if (table.IsNil())
        table = parent.CreateTable("Avatar");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("Learn", this, &AvatarService::Learn);
}

void AvatarService::Attach(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    Bind(networkInterface_, streamId_);
}

// A change of interface, to null included, fails the pending requests first; the same interface
// keeps them. The counter restarts either way, so the next request gets correlator 1.
void AvatarService::Bind(NET::NetworkInterface* networkInterface_, std::uint32_t streamId_)
{
    if (networkInterface_ != networkInterface)
        Detach();
    networkInterface = networkInterface_;
    streamId = streamId_;
    correlatorCounter = 0;
    if (!networkInterface)
        return;
    // Kept on a rebinding to the same interface: its timers still run.
    if (!requestTimers)
        requestTimers = std::make_unique<NET::TimerHandler>(networkInterface);
    networkInterface->StartRetransmitter();
    networkInterface->RaiseRetransmitterRetryLimit();
}

// The order matters: RemoveOwnHandler needs networkInterface still set, and the timers must be
// gone before an owned interface is destroyed. Only the five types listed here are taken off.
void AvatarService::Detach()
{
    if (networkInterface) {
        for (const std::uint8_t type : {79, 107, 70, 80, 144})
            RemoveOwnHandler(type);
    }
    // Their timers go with the handler bound to the old interface.
    FailPendingRequests();
    requestTimers.reset();
    ownedInterface.reset();
    networkInterface = nullptr;
}

void AvatarService::FailPendingRequests()
{
    // Takes the first entry afresh each round, since RequestTimeout may change the map and
    // invalidate a kept iterator. Entries added meanwhile are failed too.
    while (!pendingRequests.empty()) {
        const std::uint32_t correlator = pendingRequests.begin()->second;
        pendingRequests.erase(pendingRequests.begin());
        if (requestHandler)
            requestHandler->RequestTimeout(correlator);
    }
}

void AvatarService::RemoveOwnHandler(std::uint8_t type)
{
    if (!networkInterface)
        return;
    // The cast gives null for an empty slot or another kind of handler, and IsHandlerOf rules out
    // other services, so foreign handlers stay.
    const auto* const handler = dynamic_cast<const ServiceMessageHandler*>(networkInterface->GetMessageHandler(type));
    if (handler && handler->IsHandlerOf(this))
        networkInterface->RemoveMessageHandler(type);
}

void AvatarService::Connect(const ACE_INET_Addr& address)
{
    Detach();
    ownedInterface = std::make_unique<NET::ClientNetworkInterface>(ACE_Reactor::instance());
    networkInterface = ownedInterface.get();
    requestTimers = std::make_unique<NET::TimerHandler>(networkInterface);
    // With a service user only the interface and its timers are set up: no connection is opened
    // here and streamId keeps its value.
    if (serviceUser) {
        SYS_LOG_DEBUG(GetLogger(), "AvatarService", "Connect with ServiceUser");
    } else {
        SYS_LOG_DEBUG(GetLogger(), "AvatarService", "Connect without ServiceUser");
        connectionHandler = std::make_unique<ConnectionHandler>(this);
        NET::Protocol* const protocol = NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
        // Does not wait for the connection to stand. The stream events later overwrite this id
        // through connectionHandler, with 0 when the attempt fails.
        streamId = ownedInterface->ConnectNonBlocking(address, ownedInterface->GetInputBufferSize(),
                                                      ownedInterface->GetOutputBufferSize(), connectionHandler.get(),
                                                      false, protocol);
    }
    correlatorCounter = 0;
}

void AvatarService::HandleEvents(const ACE_Time_Value& maxWait)
{
    if (!networkInterface)
        return;
    networkInterface->HandleEvents(maxWait);
    networkInterface->HandleQueuedMessages();
}

void AvatarService::DispatchMessages()
{
    if (networkInterface)
        networkInterface->HandleQueuedMessages();
}

// Callers must have checked networkInterface; requestTimers exists whenever it does. BeforePush
// files the entry before the message leaves, AfterPush once the push has returned, and None leaves
// the request untracked, so no time-out is reported for it.
void AvatarService::SendMessage(std::uint8_t command, const NET::Data& body, unsigned int correlator, Timeout timeout,
                                Push push)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    NET::SessionLayer& session = message.GetSessionLayer();
    session.SetCorrelator(correlator);
    session.SetServiceCode("AVA");
    if (timeout == Timeout::BeforePush)
        AddRequestTimer(correlator);
    if (push == Push::Reliable)
        networkInterface->PushReliableMessage(message, streamId);
    else
        networkInterface->PushMessageToStream(streamId, message);
    if (timeout == Timeout::AfterPush)
        AddRequestTimer(correlator);
}

void AvatarService::AddRequestTimer(unsigned int correlator)
{
    const std::uint32_t timerId = requestTimers->ScheduleTimer(this, requestTimeout);
    // 0: the reactor refused it (logged); no entry could ever time out.
    if (timerId != 0)
        pendingRequests[timerId] = correlator;
}

// Searches by value, in rising timer id. Correlators can repeat, as Bind restarts the counter
// while old entries may stay: with timers 5 and 9 both holding correlator 1, a call for 1 ends
// timer 5 and leaves 9.
bool AvatarService::RemoveRequest(unsigned int correlator)
{
    for (auto it = pendingRequests.begin(); it != pendingRequests.end(); ++it) {
        if (it->second != correlator)
            continue;
        const std::uint32_t timerId = it->first;
        pendingRequests.erase(it);
        if (requestTimers)
            requestTimers->CancelTimer(timerId);
        return true;
    }
    return false;
}

void AvatarService::Learn(double value, const std::string& name, LuaPlus::LuaObject first,
                          LuaPlus::LuaObject second, LuaPlus::LuaObject callback)
{
    // Stored before any check, so even a call that sends nothing replaces the callback. There is
    // one slot: an answer to an earlier Learn goes to the latest callback.
    learnCallback = callback;
    MESSAGE::ExperienceMessage message;
    try {
        message.firstTable = ReadLearnTable(first);
        message.secondTable = ReadLearnTable(second);
    } catch (const LuaPlus::LuaException& error) {
        LUA::ReportException(error);
        return;
    }
    // The cast keeps the low 32 bits: 4294967297 becomes 1 and -1 becomes 4294967295.
    message.value = static_cast<std::uint32_t>(LuaPlus::TruncateToInt64(value));
    message.name = name;
    if (!networkInterface)
        return;
    // A reliable push to stream 0 would be retried for nothing.
    if (streamId == 0) {
        SYS_LOG_WARN(GetLogger(), "AvatarService", "Learn[%s] not connected", name.c_str());
        return;
    }
    // One correlator in the body and in the session header.
    message.correlator = ++correlatorCounter;
    NET::Data body;
    NET::Serializer::ToData(message, body);
    SendMessage(80, body, message.correlator, Timeout::BeforePush, Push::Reliable);
}

// The observer, when set, is called even without a Lua callback, without a bimap or after a
// reported Lua error. Filling the Lua table needs the bimap, so without one the callback is
// skipped.
void AvatarService::OnLearnSuccess(const MESSAGE::LearnResultMessage& result)
{
    SYS_LOG_DEBUG(GetLogger(), "AvatarService", "Learn success[%u] !", result.id);
    if (learnCallback.IsFunction()) {
        if (const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap()) {
            // A copy: the callback may call "Learn" and replace the stored one.
            const LuaPlus::LuaObject callback = learnCallback;
            LuaPlus::LuaState* const state = callback.GetState();
            LuaPlus::LuaStackTopRestore restore(state->GetCState());
            try {
                LuaPlus::LuaObject table;
                table.AssignNewTable(state);
                LearnResultToLua(table, result, *bimap);
                const LuaPlus::LuaFunction<void> function(callback);
                function(table);
            } catch (const LuaPlus::LuaException& error) {
                LUA::ReportException(error);
            }
        } else {
            SYS_LOG_DEBUG(GetLogger(), "AvatarService", "No avatar bimap found");
        }
    }
    if (learnSuccessObserver)
        learnSuccessObserver(result);
}

// A failure reaches only the log and the observer: the Lua callback is not called and stays
// stored.
void AvatarService::OnLearnFailed(const MESSAGE::ExperienceFailedMessage& failure)
{
    SYS_LOG_ERROR(GetLogger(), "AvatarService", "Learn failed[%u] !", failure.id);
    if (learnFailedObserver)
        learnFailedObserver(failure);
}

} // namespace Avatar
