/*
 * Sends a service's requests over one network stream and watches them for timeouts. Messages sent
 * before Initialize supplies an interface wait in a queue, which ConnectionComplete flushes and
 * ConnectionError discards. Each watched request is a timer id mapped to its correlator; an
 * expired timer is reported to the request handler. The free functions at the end let reply
 * handlers check that the client still exists and that a reply came in on its own stream.
 */
#include "library/dev/src/msg/BaseClient.h"

#include <cerrno>
#include <cstring>

#include "library/dev/src/msg/ErrorMessage.h"
#include "library/dev/src/msg/MsgLog.h"
#include "library/dev/src/net/ClientNetworkInterface.h"

namespace MESSAGE {

BaseRequestHandler::~BaseRequestHandler() = default;

// The self pointer owns nothing, as its deleter is empty; weak handles made from it can tell
// whether the client still lives. Timers start on a handler without an interface until Initialize
// replaces it.
BaseClient::BaseClient(const std::string& serviceCode_, std::uint8_t errorMessageType_, BaseRequestHandler* handler)
    : requestHandler(handler)
    , timerHandler(std::make_unique<NET::TimerHandler>())
    , serviceCode(serviceCode_)
    , errorMessageType(errorMessageType_)
    , self(this, [](BaseClient*) {})
    , logger(GetLogger())
{
}

BaseClient::~BaseClient()
{
    // Handlers still installed on the interface see an empty handle from now on.
    self.reset();
}

void BaseClient::Initialize(NET::ClientNetworkInterface* networkInterface_, unsigned int streamId_)
{
    networkInterface = networkInterface_;
    streamId = streamId_;
    if (errorMessageType != 0 && networkInterface) {
        networkInterface->AddMessageHandler(new ErrorMessageHandler(networkInterface, errorMessageType, this,
                                                                    requestHandler));
        // Requests sent before binding keep being watched, now on the interface.
        const std::map<std::uint32_t, std::uint32_t> watched = std::move(requestTimers);
        // A moved-from map has unspecified contents, so it is emptied explicitly before
        // AddRequestTimer fills it with ids from the new handler.
        requestTimers.clear();
        timerHandler = std::make_unique<NET::TimerHandler>(networkInterface);
        // Each request gets a full requestTimeout again, however long it had already waited.
        for (const auto& entry : watched)
            AddRequestTimer(entry.second, requestTimeout);
    }
    AfterConnect(networkInterface_, streamId_);
}

void BaseClient::AfterConnect(NET::ClientNetworkInterface*, unsigned int)
{
}

// With an interface set the message is pushed at once, without waiting for ConnectionComplete. A
// null code is sent as an empty one, and "ABCD" is cut to "ABC".
void BaseClient::SendBody(std::uint8_t command, const NET::Data& body, const char* code)
{
    NET::Message message;
    message.Create();
    message.GetApplicationLayer().AddMessage(command, body);
    // Three characters at most, never read past a shorter code's end.
    char field[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3 && code && code[i] != 0; ++i)
        field[i] = code[i];
    message.GetSessionLayer().SetServiceCode(field);
    if (networkInterface) {
        networkInterface->PushMessageToStream(streamId, message);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), "BaseClient", "No interface found for the Service, Message pending");
    pending.emplace_back(message);
}

void BaseClient::AddRequestTimer(unsigned int correlator, std::uint64_t delayMs)
{
    const std::uint32_t timerId = timerHandler->ScheduleTimer(this, delayMs);
    SYS_LOG_DEBUG(GetLogger(), "BaseClient", "AddRequestTimer %u, %llu sid[%u]", correlator,
                  static_cast<unsigned long long>(delayMs), timerId);
    requestTimers[timerId] = correlator;
}

// The map is keyed by timer id, so this searches by value and stops at the first match. The id is
// copied out because erase invalidates the iterator.
void BaseClient::RemoveRequestTimer(unsigned int correlator)
{
    for (auto it = requestTimers.begin(); it != requestTimers.end(); ++it) {
        if (it->second == correlator) {
            const std::uint32_t timerId = it->first;
            requestTimers.erase(it);
            timerHandler->CancelTimer(timerId);
            return;
        }
    }
}

void BaseClient::RemoveAllRequestTimers()
{
    while (!requestTimers.empty()) {
        const std::uint32_t timerId = requestTimers.begin()->first;
        requestTimers.erase(requestTimers.begin());
        timerHandler->CancelTimer(timerId);
    }
}

void BaseClient::HandleScheduledEvent(std::uint32_t timerId)
{
    SYS_LOG_DEBUG(GetLogger(), "BaseClient", "Timer sid[%u]", timerId);
    const auto it = requestTimers.find(timerId);
    if (it == requestTimers.end()) {
        SYS_LOG_DEBUG(GetLogger(), "BaseClient", "Timer not found sid[%u]", timerId);
        return;
    }
    const std::uint32_t correlator = it->second;
    // Erased before the callback, so the request handler can add or remove timers without leaving
    // a stale iterator in use here.
    requestTimers.erase(it);
    SYS_LOG_INFO(GetLogger(), "BaseClient", "A request has timed out (id is [%u])", correlator);
    if (requestHandler)
        requestHandler->RequestTimeout(correlator);
}

void BaseClient::ConnectionComplete()
{
    if (!networkInterface) {
        SYS_LOG_ERROR(GetLogger(), "BaseClient", "ConnectionComplete() called but I have no network interface");
        return;
    }
    std::vector<NET::RefCountedMessage> held;
    // Taking the queue out first leaves pending empty, so a repeated call sends nothing twice.
    held.swap(pending);
    for (NET::RefCountedMessage& message : held)
        networkInterface->PushMessageToStream(streamId, message);
}

void BaseClient::ConnectionError()
{
    // Read first, because later calls, logging included, may overwrite errno.
    const int error = errno;
    SYS_LOG_ERROR(GetLogger(), "BaseClient", "Connection failed to Inventory server [%s]", std::strerror(error));
    pending.clear();
}

// The local shared_ptr ends on return and never owned the client, so the result is valid only
// while the client itself lives. Use it at once and do not store it.
BaseClient* LockClient(const std::weak_ptr<BaseClient>& handle, const std::string& catalogueName)
{
    const std::shared_ptr<BaseClient> client = handle.lock();
    if (!client)
        SYS_LOG_DEBUG(GetLogger(), "BaseClient", "Dropping %s: its client is gone", catalogueName.c_str());
    return client.get();
}

bool IsFromServiceStream(const BaseClient& client, unsigned int streamId, const std::string& catalogueName)
{
    if (streamId == client.GetStreamId())
        return true;
    SYS_LOG_WARN(client.GetClientLogger(), "BaseClient", "Refusing %s from streamId %u: not the service stream",
                 catalogueName.c_str(), streamId);
    return false;
}

// Null tells the caller to drop the reply. The existence check has to come first, because the
// stream check dereferences the client.
BaseClient* AdmitReply(const std::weak_ptr<BaseClient>& handle, unsigned int streamId,
                       const std::string& catalogueName)
{
    BaseClient* const client = LockClient(handle, catalogueName);
    if (!client || !IsFromServiceStream(*client, streamId, catalogueName))
        return nullptr;
    return client;
}

} // namespace MESSAGE
