#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include <ace/INET_Addr.h>

#include "javanet/ClientBaseImpl.h"
#include "net/Message.h"

namespace NET {
class Protocol;
}

namespace JavaNET {

class Client;

// The direct transport of one client. This form opens no stream yet: it
// keeps its connection parameters and the request messages it built, each
// recorded in the client's request manager when queued, so an unsent
// request ends by time-out.
class ClientNewImpl : public ClientBaseImpl
{
public:
    // Request messages kept at most.
    static constexpr std::size_t kQueueLimit = 1024;

    explicit ClientNewImpl(Client& client);
    ~ClientNewImpl() override;

    void Connect() override;
    unsigned int QueueMessage(char commandId, const NET::Data& body, const std::string& serviceCode,
                              const unsigned int oldCorrelator) override;
    bool ResendRequest(unsigned int correlator) override;
    void SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress) override;
    void SetJavaConnectionParameters(const std::string& host, unsigned short port, const std::string& path,
                                     bool useProxy, const ACE_INET_Addr& proxyAddress,
                                     const ACE_INET_Addr& serverAddress, unsigned int connectionCount,
                                     const bool enableAutoRetry) override;

    // The "JavaNET" stack: the process's first one, whatever host it was built for.
    NET::Protocol* GetJavaNetProtocol();

    // The request messages in the order they were queued.
    const std::deque<NET::Message>& GetQueuedMessages() const { return queued; }
    bool IsConnectCalled() const { return connectCalled; }
    const std::string& GetHost() const { return host; }
    unsigned short GetPort() const { return port; }
    const std::string& GetRequestPath() const { return requestPath; }
    bool GetUseProxy() const { return useProxy; }
    const ACE_INET_Addr& GetProxyAddress() const { return proxyAddress; }
    const ACE_INET_Addr& GetServerAddress() const { return serverAddress; }
    unsigned int GetConnectionCount() const { return connectionCount; }
    bool GetAutoRetry() const { return autoRetry; }

private:
    // "[<code>:<this>] ", the start of most lines.
    std::string Prefix() const;

    Client& client;
    std::uint32_t counter = 0;
    bool connectCalled = false;
    std::deque<NET::Message> queued;
    std::string host;
    unsigned short port = 0;
    std::string requestPath = "/net/perform";
    bool useProxy = false;
    ACE_INET_Addr proxyAddress;
    ACE_INET_Addr serverAddress;
    unsigned int connectionCount = 0;
    bool autoRetry = false;
};

} // namespace JavaNET
