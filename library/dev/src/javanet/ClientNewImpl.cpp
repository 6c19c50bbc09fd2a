#include "library/dev/src/javanet/ClientNewImpl.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/javanet/JavaNETLog.h"
#include "library/dev/src/javanet/JavaNetProtocol.h"
#include "library/dev/src/javanet/RequestManager.h"
#include "library/dev/src/javanet/ResponseHandler.h"
#include "library/dev/src/net/AddressUtils.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ProtocolRepository.h"

namespace JavaNET {

namespace ClientNewImpl_Private {

CloseHandler::CloseHandler(NET::ClientNetworkInterface& networkInterface_, ClientNewImpl* transport_)
    : networkInterface(networkInterface_)
    , transport(transport_)
{
}

void CloseHandler::StreamClosed(std::uint32_t streamId)
{
    if (transport)
        transport->HandleEndOfConnection(streamId);
}

void CloseHandler::StreamTimedOut(std::uint32_t streamId)
{
    if (transport)
        transport->HandleTimeout(streamId);
}

} // namespace ClientNewImpl_Private

namespace {

// Stream buffers: replies of up to 128 KiB arrive in one piece.
constexpr std::uint32_t kStreamBufferSize = 131072;

} // namespace

ClientNewImpl::ClientNewImpl(Client& client_)
    : client(client_)
    , resolver(NET::ResolveHostAddresses)
    , timers(std::make_unique<NET::TimerHandler>(&client_.GetNetworkInterface()))
{
    NET::ClientNetworkInterface& networkInterface = client.GetNetworkInterface();
    closeHandler = new ClientNewImpl_Private::CloseHandler(networkInterface, this);
    // One close handler an interface: a replaced one goes.
    networkInterface.DeleteCloseHandler();
    networkInterface.SetCloseHandler(closeHandler);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "JavaNETClient using MERGED code WITHOUT idle timeout (client behavior)");
}

ClientNewImpl::~ClientNewImpl()
{
    CancelTimers();
    NET::ClientNetworkInterface& networkInterface = client.GetNetworkInterface();
    // The handler stays with the interface; it must not reach this object.
    if (networkInterface.GetCloseHandler() == closeHandler)
        closeHandler->ForgetTransport();
    std::vector<std::uint32_t> streams(pendingStreams.begin(), pendingStreams.end());
    streams.insert(streams.end(), readyStreams.begin(), readyStreams.end());
    streams.insert(streams.end(), usedStreams.begin(), usedStreams.end());
    pendingStreams.clear();
    readyStreams.clear();
    usedStreams.clear();
    for (const std::uint32_t streamId : streams)
        if (networkInterface.IsKnownStream(streamId))
            networkInterface.CloseConnection(streamId, false);
}

std::string ClientNewImpl::Prefix() const
{
    char text[64];
    std::snprintf(text, sizeof text, ":%p] ", static_cast<const void*>(this));
    return "[" + client.GetServiceCode() + text;
}

std::string ClientNewImpl::Status() const
{
    char text[160];
    std::snprintf(text, sizeof text, " (%zu used, %zu ready, %u pending, %llums req timeout, no pooling, %s)",
                  usedStreams.size(), readyStreams.size(), pendingCount,
                  static_cast<unsigned long long>(client.GetRequestTimeout()), stable ? "stable" : "starting");
    return text;
}

void ClientNewImpl::Connect()
{
    connected = true;
    if (connectionCount < 5) {
        poolIncreaseThreshold = 1;
        poolIncreaseAmount = 1;
        SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl",
                     "%s%u streams requested : connecting as a CLIENT with NO permanent streams", Prefix().c_str(),
                     connectionCount);
    } else {
        poolIncreaseThreshold = 10;
        poolIncreaseAmount = 20;
        SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%s%u streams requested : connecting as a SERVICE with %upermanent streams",
                     Prefix().c_str(), connectionCount, poolIncreaseAmount);
    }
    UpdatePools();
}

void ClientNewImpl::QueueMessage(NET::Message& message)
{
    const std::uint32_t correlator = message.GetSessionLayer().GetCorrelator();
    queue.push_back(QueuedMessage{NET::RefCountedMessage(message), NET::GetTime()});
    if (enableAutoRetry)
        SaveOrUpdateRequest(correlator, message);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%squeued message with correlator %u", Prefix().c_str(), correlator);
    FlushQueue();
}

unsigned int ClientNewImpl::QueueMessage(char commandId, const NET::Data& body, const std::string& serviceCode,
                                         const unsigned int oldCorrelator)
{
    unsigned int correlator = oldCorrelator;
    if (correlator == 0) {
        // 0 is never a correlator of this transport, not even after a wrap.
        if (++correlatorCounter == 0)
            ++correlatorCounter;
        correlator = correlatorCounter;
    }
    NET::Message message;
    message.Create();
    char code[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < serviceCode.size(); ++i)
        code[i] = serviceCode[i];
    message.GetSessionLayer().SetServiceCode(code);
    message.GetSessionLayer().SetCorrelator(correlator);
    message.GetApplicationLayer().AddMessage(static_cast<unsigned char>(commandId), body);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%squeued message with correlator %u and old correlator %u",
                  Prefix().c_str(), correlator, oldCorrelator);
    QueueMessage(message);
    return correlator;
}

void ClientNewImpl::FlushQueue()
{
    if (!queue.empty())
        SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%s%zu messages in queue%s", Prefix().c_str(), queue.size(),
                      Status().c_str());
    const std::uint64_t timeout = client.GetRequestTimeout();
    unsigned int discarded = 0;
    while (!queue.empty()) {
        const std::uint64_t now = NET::GetTime();
        const std::uint64_t age = now - queue.front().enqueueTime;
        if (age <= timeout)
            break;
        const std::uint32_t correlator = queue.front().message.GetSessionLayer().GetCorrelator();
        queue.pop_front();
        ++discarded;
        SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sDiscarded stale message with correlator %u (%llums old)",
                      Prefix().c_str(), correlator, static_cast<unsigned long long>(age));
        // A final outcome: its copy would otherwise stay for ever.
        RemoveRequestByCorrelator(correlator);
        client.GetRequestManager().Retire(correlator);
        if (ResponseHandler* const listener = client.GetListener())
            listener->HandleError(correlator, 255, 1, "Connection Lost!");
    }
    if (discarded != 0)
        SYS_LOG_INFO(GetLogger(), "ClientNewImpl", "%sDiscarded %u stale messages", Prefix().c_str(), discarded);
    while (!queue.empty()) {
        const unsigned int streamId = AcquireConnection();
        if (streamId == 0)
            break;
        QueuedMessage entry = queue.front();
        queue.pop_front();
        const std::uint32_t correlator = entry.message.GetSessionLayer().GetCorrelator();
        client.GetNetworkInterface().PushMessage(streamId, entry.message);
        const std::uint64_t now = NET::GetTime();
        const std::uint64_t deadline = entry.enqueueTime + timeout;
        // What is left of its time-out; never "no timer", or a lost reply
        // would never be reported.
        const std::uint64_t left = deadline > now ? deadline - now : 1;
        const auto& messages = entry.message.GetApplicationLayer().GetMessages();
        const int command = messages.empty() ? RequestManager::kAnyCommand : messages[0].first;
        client.GetRequestManager().RegisterRequest(correlator, streamId, left, command);
        SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sSent msg with correlator %u through stream #%u",
                      Prefix().c_str(), correlator, streamId);
        UpdatePools();
    }
    UpdatePools();
}

unsigned int ClientNewImpl::AcquireConnection()
{
    if (readyStreams.empty()) {
        SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%sno streams available%s", Prefix().c_str(), Status().c_str());
        return 0;
    }
    const std::uint32_t streamId = *readyStreams.begin();
    readyStreams.erase(readyStreams.begin());
    usedStreams.push_back(streamId);
    SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%sacquired stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    return streamId;
}

void ClientNewImpl::ReleaseConnection(unsigned int streamId)
{
    usedStreams.remove(streamId);
    // Out of the tables first: its end, if reported, fails nothing.
    client.GetNetworkInterface().CloseConnection(streamId, false);
    SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%sreleased stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    if (!stable) {
        stable = true;
        SYS_LOG_INFO(GetLogger(), "ClientNewImpl",
                     "%sconnection to java platform operational. switching to performance mode%s", Prefix().c_str(),
                     Status().c_str());
    }
    FlushQueue();
    UpdatePools();
}

unsigned int ClientNewImpl::GetTotalConnectionCount() const
{
    return static_cast<unsigned int>(usedStreams.size() + readyStreams.size()) + pendingCount;
}

bool ClientNewImpl::IsStreamUsed(unsigned int streamId) const
{
    return std::find(usedStreams.begin(), usedStreams.end(), streamId) != usedStreams.end();
}

bool ClientNewImpl::IsStreamReady(unsigned int streamId) const
{
    return readyStreams.count(streamId) != 0;
}

void ClientNewImpl::UpdatePools()
{
    heldByInterval = false;
    const std::uint64_t now = NET::GetTime();
    if (!connected || pendingCount != 0 || readyStreams.size() >= poolIncreaseThreshold ||
        GetTotalConnectionCount() >= maxTotalConnectionCount) {
        ArmTimers();
        return;
    }
    // The pause runs from the last opening; before the first there is none,
    // whatever the clock read at start-up.
    if (!stable && everOpened && now - lastOpenTime < openInterval) {
        heldByInterval = !queue.empty() || poolIncreaseThreshold != 1;
        ArmTimers();
        return;
    }
    if (queue.empty() && poolIncreaseThreshold == 1) {
        ArmTimers();
        return;
    }
    std::uint32_t count = stable ? poolIncreaseAmount : 1;
    const std::vector<ACE_INET_Addr> addresses = resolver ? resolver(host, port) : std::vector<ACE_INET_Addr>();
    if (addresses.size() > count)
        count = static_cast<std::uint32_t>(addresses.size());
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sAdding %u streams to pool %s", Prefix().c_str(), count,
                  Status().c_str());
    NET::Protocol* const protocol = GetJavaNetProtocol();
    for (std::uint32_t i = 0; i < count; ++i) {
        const ACE_INET_Addr& target = addresses.empty() ? serverAddress : addresses[i % addresses.size()];
        const std::uint32_t streamId = client.GetNetworkInterface().ConnectNonBlocking(
            target, kStreamBufferSize, kStreamBufferSize, this, false, protocol);
        if (streamId == 0) {
            SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "%snetwork interface unable to open more connections!%s",
                          Prefix().c_str(), Status().c_str());
            continue;
        }
        ++pendingCount;
        pendingStreams.insert(streamId);
        lastOpenTime = NET::GetTime();
        everOpened = true;
        SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%sadded pending stream #%u%s", Prefix().c_str(), streamId,
                      Status().c_str());
    }
    ArmTimers();
}

void ClientNewImpl::ConnectionComplete(std::uint32_t streamId)
{
    if (pendingCount > 0)
        --pendingCount;
    pendingStreams.erase(streamId);
    readyStreams.insert(streamId);
    SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%sconnected stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    FlushQueue();
    UpdatePools();
}

void ClientNewImpl::ConnectionError(std::uint32_t streamId)
{
    if (pendingCount > 0)
        --pendingCount;
    pendingStreams.erase(streamId);
    SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "%serror connecting stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    stable = false;
    SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "%sfalling back to unstable mode%s", Prefix().c_str(),
                  Status().c_str());
    if (GetTotalConnectionCount() != 0)
        return;
    std::vector<std::uint32_t> again;
    std::deque<QueuedMessage> waiting;
    waiting.swap(queue);
    for (const QueuedMessage& entry : waiting) {
        const std::uint32_t correlator = entry.message.GetSessionLayer().GetCorrelator();
        const auto saved = savedRequests.find(correlator);
        if (saved != savedRequests.end() && saved->second.sendCount < maxSendCount) {
            again.push_back(correlator);
            continue;
        }
        RemoveRequestByCorrelator(correlator);
        client.GetRequestManager().Retire(correlator);
        if (ResponseHandler* const listener = client.GetListener())
            listener->HandleError(correlator, 255, 1, "Connection Error. Please Retry...");
    }
    if (enableAutoRetry)
        for (const std::uint32_t correlator : again)
            ResendRequest(correlator);
    ArmTimers();
}

void ClientNewImpl::ConnectionAttemptFailed(std::uint32_t streamId)
{
    ForgetStream(streamId);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sauto-reconnection failed on stream #%u%s", Prefix().c_str(),
                  streamId, Status().c_str());
}

void ClientNewImpl::ConnectionDrop(std::uint32_t streamId)
{
    ForgetStream(streamId);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sdropped stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    UpdatePools();
}

void ClientNewImpl::ForgetStream(unsigned int streamId)
{
    usedStreams.remove(streamId);
    readyStreams.erase(streamId);
}

void ClientNewImpl::HandleEndOfConnection(unsigned int streamId)
{
    if (!IsStreamUsed(streamId) && !IsStreamReady(streamId)) {
        // One this transport closed itself (after its reply or time-out): its
        // request is settled already.
        SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%send of connection on stream #%u, not in the pool",
                      Prefix().c_str(), streamId);
        return;
    }
    ForgetStream(streamId);
    RequestManager& requests = client.GetRequestManager();
    std::vector<std::uint32_t> pending;
    requests.GetPendingCorrelators(streamId, pending);
    if (!pending.empty())
        SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "%sConnection closed but %zu responses not received, on stream #%u",
                      Prefix().c_str(), pending.size(), streamId);
    requests.ForgetStream(streamId);
    for (const std::uint32_t correlator : pending) {
        RemoveRequestByCorrelator(correlator);
        client.GetRequestManager().Retire(correlator);
        if (ResponseHandler* const listener = client.GetListener())
            listener->HandleError(correlator, 255, 1, "Connection closed by peer");
    }
    SYS_LOG_TRACE(GetLogger(), "ClientNewImpl", "%send of connection on stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    UpdatePools();
}

void ClientNewImpl::HandleTimeout(unsigned int streamId)
{
    // Out of the tables before the close, so a report of its end fails nothing.
    ForgetStream(streamId);
    NET::ClientNetworkInterface& networkInterface = client.GetNetworkInterface();
    if (networkInterface.IsKnownStream(streamId))
        networkInterface.CloseConnection(streamId, false);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sclient timeout on stream #%u%s", Prefix().c_str(), streamId,
                  Status().c_str());
    UpdatePools();
}

void ClientNewImpl::SaveOrUpdateRequest(unsigned int correlator, const NET::Message& message)
{
    const auto found = savedRequests.find(correlator);
    if (found == savedRequests.end()) {
        SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sSaveRequest correlator %u", Prefix().c_str(), correlator);
        savedRequests.emplace(correlator, SavedRequest{0, NET::RefCountedMessage(message)});
        return;
    }
    ++found->second.sendCount;
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sUpdateRequest correlator %u with count %u", Prefix().c_str(),
                  correlator, found->second.sendCount);
}

void ClientNewImpl::RemoveRequestByCorrelator(const unsigned int correlator)
{
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sRemoveRequestByCorrelator correlator %u", Prefix().c_str(),
                  correlator);
    savedRequests.erase(correlator);
}

bool ClientNewImpl::ResendRequest(unsigned int correlator)
{
    if (!enableAutoRetry)
        return true;
    const auto found = savedRequests.find(correlator);
    if (found == savedRequests.end())
        return true;
    if (found->second.sendCount >= maxSendCount) {
        // Refused for good: the copy goes with it.
        savedRequests.erase(found);
        return true;
    }
    const auto& messages = found->second.message.GetApplicationLayer().GetMessages();
    if (messages.empty()) {
        savedRequests.erase(found);
        return true;
    }
    const char commandId = static_cast<char>(messages[0].first);
    const NET::Data body = messages[0].second;
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%sResendRequest correlator %u command: %c", Prefix().c_str(),
                  correlator, commandId);
    QueueMessage(commandId, body, client.GetServiceCode(), correlator);
    return false;
}

std::vector<NET::Message> ClientNewImpl::GetQueuedMessages() const
{
    std::vector<NET::Message> messages;
    messages.reserve(queue.size());
    for (const QueuedMessage& entry : queue)
        messages.push_back(entry.message);
    return messages;
}

void ClientNewImpl::FlushTimer::HandleScheduledEvent(std::uint32_t timerId)
{
    owner.TimerFired(timerId);
}

void ClientNewImpl::TimerFired(std::uint32_t timerId)
{
    if (timerId == staleTimerId)
        staleTimerId = 0;
    else if (timerId == intervalTimerId)
        intervalTimerId = 0;
    else
        return;
    FlushQueue();
}

void ClientNewImpl::CancelTimers()
{
    if (staleTimerId != 0)
        timers->CancelTimer(staleTimerId);
    if (intervalTimerId != 0)
        timers->CancelTimer(intervalTimerId);
    staleTimerId = 0;
    intervalTimerId = 0;
}

void ClientNewImpl::ArmTimers()
{
    CancelTimers();
    if (queue.empty())
        return;
    const std::uint64_t now = NET::GetTime();
    // Stale once older than the time-out: one millisecond past it.
    const std::uint64_t staleAt = queue.front().enqueueTime + client.GetRequestTimeout() + 1;
    staleTimerId = timers->ScheduleTimer(&flushTimer, staleAt > now ? staleAt - now : 0);
    if (heldByInterval) {
        const std::uint64_t openAt = lastOpenTime + openInterval;
        intervalTimerId = timers->ScheduleTimer(&flushTimer, openAt > now ? openAt - now : 0);
    }
}

void ClientNewImpl::SetJavaConnectionParameters(const std::string& host_, unsigned short port_,
                                                const std::string& path_, bool useProxy_,
                                                const ACE_INET_Addr& proxyAddress_,
                                                const ACE_INET_Addr& serverAddress_, unsigned int connectionCount_,
                                                const bool enableAutoRetry_)
{
    host = host_;
    port = port_;
    path = path_;
    serverAddress = serverAddress_;
    connectionCount = connectionCount_;
    enableAutoRetry = enableAutoRetry_;
    char dotted[64] = "";
    serverAddress.get_host_addr(dotted, sizeof dotted);
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl",
                 "%sJavaService: Connection parameters %s:%u (%s)connectionCount : %uenableAutoRetry : %d",
                 Prefix().c_str(), host.c_str(), static_cast<unsigned>(port), dotted, connectionCount,
                 enableAutoRetry ? 1 : 0);
    SetProxyUsage(useProxy_, proxyAddress_);
}

void ClientNewImpl::SetProxyUsage(bool useProxy_, const ACE_INET_Addr& proxyAddress_)
{
    useProxy = useProxy_;
    proxyAddress = proxyAddress_;
    if (useProxy) {
        char dotted[64] = "";
        proxyAddress.get_host_addr(dotted, sizeof dotted);
        SYS_LOG_INFO(GetLogger(), "ClientNewImpl", "%sJavaService: Using proxy %s:%u", Prefix().c_str(), dotted,
                     static_cast<unsigned>(proxyAddress.get_port_number()));
    }
}

NET::Protocol* ClientNewImpl::GetJavaNetProtocol()
{
    NET::ProtocolRepository* const repository = NET::ProtocolRepository::GetInstance();
    if (NET::Protocol* const registered = repository->GetProtocol(NET::JavaNetProtocol::kName))
        return registered;
    if (host.empty())
        SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "JavaNet initialization error: Empty URL!");
    if (port == 0)
        SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "JavaNet initialization error: No port specified!");
    if (path.empty())
        SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "JavaNet initialization error: No request path specified!");
    repository->AddProtocol(NET::JavaNetProtocol::kName,
                            std::make_unique<NET::JavaNetProtocol>(host, port, useProxy, path));
    return repository->GetProtocol(NET::JavaNetProtocol::kName);
}

} // namespace JavaNET
