#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

#include "library/dev/src/javanet/ClientBaseImpl.h"
#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Timer.h"

namespace NET {
class ClientNetworkInterface;
class Protocol;
} // namespace NET

namespace JavaNET {

class Client;
class ClientNewImpl;

namespace ClientNewImpl_Private {

// The interface's listener of ended streams, reporting to the transport
// until the transport goes (it is owned by the interface, which outlives it).
class CloseHandler : public NET::CloseHandler
{
public:
    CloseHandler(NET::ClientNetworkInterface& networkInterface, ClientNewImpl* transport);
    void StreamClosed(std::uint32_t streamId) override;
    void StreamTimedOut(std::uint32_t streamId) override;
    void ForgetTransport() { transport = nullptr; }

private:
    NET::ClientNetworkInterface& networkInterface;
    ClientNewImpl* transport;
};

} // namespace ClientNewImpl_Private

// The direct transport of one client: every request is an HTTP POST on a
// stream of the client's own interface, one request a stream, the stream
// closed once its reply arrived. Keeps a pool of streams (pending, ready,
// used), a queue of requests waiting for one, and copies of sent requests
// for resend when auto-retry is on. Runs on the loop thread only.
class ClientNewImpl : public ClientBaseImpl
{
public:
    // The IPv4 addresses of a host with the port; empty when it does not resolve.
    using Resolver = std::function<std::vector<ACE_INET_Addr>(const std::string& host, unsigned short port)>;

    struct QueuedMessage
    {
        NET::RefCountedMessage message;
        std::uint64_t enqueueTime;
    };

    struct SavedRequest
    {
        std::uint32_t sendCount;
        NET::RefCountedMessage message;
    };

    explicit ClientNewImpl(Client& client);
    ~ClientNewImpl() override;
    ClientNewImpl(const ClientNewImpl&) = delete;
    ClientNewImpl& operator=(const ClientNewImpl&) = delete;

    void ConnectionError(std::uint32_t streamId) override;
    void ConnectionAttemptFailed(std::uint32_t streamId) override;
    void ConnectionDrop(std::uint32_t streamId) override;
    void ConnectionComplete(std::uint32_t streamId) override;
    void Connect() override;
    void ReleaseConnection(unsigned int streamId) override;
    void QueueMessage(NET::Message& message) override;
    unsigned int QueueMessage(char commandId, const NET::Data& body, const std::string& serviceCode,
                              const unsigned int oldCorrelator) override;
    void FlushQueue() override;
    void RemoveRequestByCorrelator(const unsigned int correlator) override;
    bool ResendRequest(unsigned int correlator) override;
    void HandleEndOfConnection(unsigned int streamId) override;
    void HandleTimeout(unsigned int streamId) override;
    void SetPoolIncreaseThreshold(unsigned int threshold) override { poolIncreaseThreshold = threshold; }
    void SetPoolIncreaseAmount(unsigned int amount) override { poolIncreaseAmount = amount; }
    void SetMaxTotalConnectionCount(unsigned int count) override { maxTotalConnectionCount = count; }
    void SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress) override;
    void SetJavaConnectionParameters(const std::string& host, unsigned short port, const std::string& path,
                                     bool useProxy, const ACE_INET_Addr& proxyAddress,
                                     const ACE_INET_Addr& serverAddress, unsigned int connectionCount,
                                     const bool enableAutoRetry) override;

    // The lowest ready stream, now used; 0 when none is ready.
    virtual unsigned int AcquireConnection();
    virtual void UpdatePools();
    virtual unsigned int GetTotalConnectionCount() const;
    virtual unsigned int GetMaxSendCount() const { return maxSendCount; }
    virtual void SetMaxSendCount(unsigned int count) { maxSendCount = count; }
    virtual bool IsStreamUsed(unsigned int streamId) const;
    virtual bool IsStreamReady(unsigned int streamId) const;

    void SaveOrUpdateRequest(unsigned int correlator, const NET::Message& message);

    // The "JavaNET" stack: the process's first one, whatever host it was built for.
    NET::Protocol* GetJavaNetProtocol();
    // Tests give names addresses of their own.
    void SetResolver(Resolver next) { resolver = std::move(next); }

    // Copies of the waiting request messages, oldest first.
    std::vector<NET::Message> GetQueuedMessages() const;
    std::size_t GetQueueLength() const { return queue.size(); }
    const std::map<std::uint32_t, SavedRequest>& GetSavedRequests() const { return savedRequests; }
    unsigned int GetPendingCount() const { return pendingCount; }
    bool IsStable() const { return stable; }
    bool IsConnectCalled() const { return connected; }
    unsigned int GetPoolIncreaseThreshold() const { return poolIncreaseThreshold; }
    unsigned int GetPoolIncreaseAmount() const { return poolIncreaseAmount; }
    const std::string& GetHost() const { return host; }
    unsigned short GetPort() const { return port; }
    const std::string& GetRequestPath() const { return path; }
    bool GetUseProxy() const { return useProxy; }
    const ACE_INET_Addr& GetProxyAddress() const { return proxyAddress; }
    const ACE_INET_Addr& GetServerAddress() const { return serverAddress; }
    unsigned int GetConnectionCount() const { return connectionCount; }
    bool GetAutoRetry() const { return enableAutoRetry; }

private:
    // Runs the queue when nothing else would: at the oldest request's stale
    // deadline, and at the end of the pause between two pool growths.
    class FlushTimer : public NET::Timer
    {
    public:
        explicit FlushTimer(ClientNewImpl& owner_)
            : owner(owner_)
        {
        }
        void HandleScheduledEvent(std::uint32_t timerId) override;

    private:
        ClientNewImpl& owner;
    };

    // "[<code>:<this>] ", the start of most lines.
    std::string Prefix() const;
    // " (N used, N ready, N pending, Nms req timeout, no pooling, stable|starting)".
    std::string Status() const;
    void ForgetStream(unsigned int streamId);
    void ArmTimers();
    void CancelTimers();
    void TimerFired(std::uint32_t timerId);

    Client& client;
    bool connected = false;
    bool stable = false;
    bool enableAutoRetry = false;
    std::uint32_t pendingCount = 0;
    // The streams counted in pendingCount, closed by the destructor.
    std::set<std::uint32_t> pendingStreams;
    std::list<std::uint32_t> usedStreams;
    std::set<std::uint32_t> readyStreams;
    std::deque<QueuedMessage> queue;
    std::uint32_t poolIncreaseThreshold = 10;
    std::uint32_t poolIncreaseAmount = 20;
    std::uint32_t maxTotalConnectionCount = 10000;
    std::uint32_t correlatorCounter = 0;
    std::uint64_t lastOpenTime = 0;
    std::uint64_t openInterval = 1000;
    std::map<std::uint32_t, SavedRequest> savedRequests;
    std::uint32_t maxSendCount = 5;
    ACE_INET_Addr serverAddress;
    unsigned short port = 0;
    std::string host;
    std::string path = "/net/perform";
    std::uint32_t connectionCount = 0;
    bool useProxy = false;
    ACE_INET_Addr proxyAddress;

    Resolver resolver;
    ClientNewImpl_Private::CloseHandler* closeHandler;
    bool everOpened = false;
    // The last pool update was refused by the pause alone.
    bool heldByInterval = false;
    FlushTimer flushTimer{*this};
    std::unique_ptr<NET::TimerHandler> timers;
    std::uint32_t staleTimerId = 0;
    std::uint32_t intervalTimerId = 0;
};

} // namespace JavaNET
