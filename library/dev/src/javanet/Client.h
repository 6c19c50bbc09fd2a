#pragma once

#include <cstdint>
#include <string>

#include <ace/INET_Addr.h>
#include <ace/Time_Value.h>

#include "library/dev/src/javanet/RequestManager.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Data.h"

class ACE_Reactor;

namespace NET {
class Message;
}

namespace JavaNET {

class ClientBaseImpl;
class ResponseHandler;

// What the online framework drives on every back-end client.
class ClientInterface
{
public:
    virtual ~ClientInterface();
    virtual void Connect() = 0;
    virtual void SetJavaConnectionParameters(const std::string& host, unsigned short port,
                                             const std::string& requestPath, unsigned int connectionCount,
                                             bool useProxy, const ACE_INET_Addr& proxyAddress,
                                             bool enableAutoRetry) = 0;
    virtual void SetImplementation(ClientBaseImpl* implementation) = 0;
    virtual void HandleEvents(ACE_Time_Value maxWait) = 0;
    virtual void Update() = 0;
    virtual void SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress) = 0;
    virtual void SetRequestTimeout(const std::uint64_t milliseconds) = 0;
    virtual void SetMaxBufferSizes(unsigned int input, unsigned int output) = 0;
};

// The client of one back-end service: its code, its own network interface
// where the service's reply handlers live, the request manager that times
// its requests out, and the transport that carries them (its own direct one,
// or the shared proxy transport it was switched to). It never touches the wire.
class Client : public ClientInterface
{
public:
    static constexpr std::uint64_t kDefaultRequestTimeout = 45000;

    // The listener may be null; the reactor is the network interface's.
    Client(ResponseHandler* listener, const std::string& serviceCode, ACE_Reactor* reactor);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Connect() override;
    // Throws std::runtime_error when the host does not resolve.
    void SetJavaConnectionParameters(const std::string& host, unsigned short port, const std::string& requestPath,
                                     unsigned int connectionCount, bool useProxy, const ACE_INET_Addr& proxyAddress,
                                     bool enableAutoRetry) override;
    void SetImplementation(ClientBaseImpl* implementation) override;
    void HandleEvents(ACE_Time_Value maxWait) override;
    // Hands the replies the interface holds to their handlers.
    void Update() override;
    void SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress) override;
    // 0 is refused: the default comes back.
    void SetRequestTimeout(const std::uint64_t milliseconds) override;
    void SetMaxBufferSizes(unsigned int input, unsigned int output) override;
    virtual void RemoveRequestByCorrelator(const unsigned int correlator);

    // The correlator of the new request.
    unsigned int QueueMessage(char commandId, const NET::Data& body);
    // A body of zero bytes, not even a version word.
    unsigned int QueueEmptyMessage(char commandId);
    void QueueMessage(NET::Message& message);
    void FlushQueue();
    void SetPoolIncreaseThreshold(unsigned int threshold);
    void SetPoolIncreaseAmount(unsigned int amount);
    void SetMaxTotalConnectionCount(unsigned int count);

    std::string GetServiceCode() const { return serviceCode; }
    RequestManager& GetRequestManager() { return requestManager; }
    NET::ClientNetworkInterface& GetNetworkInterface() { return networkInterface; }
    std::uint64_t GetRequestTimeout() const { return requestTimeout; }
    ResponseHandler* GetListener() const { return listener; }
    ClientBaseImpl* GetImplementation() const { return implementation; }
    bool OwnsImplementation() const { return ownsImplementation; }

    // From the request manager.
    void AcknowledgeResponse(unsigned int streamId, unsigned int correlator);
    // True when the request was not sent again and the listener is to be told.
    bool HandleRequestTimeout(unsigned int streamId, unsigned int correlator);

private:
    NET::ClientNetworkInterface networkInterface;
    RequestManager requestManager;
    ClientBaseImpl* implementation = nullptr;
    std::string serviceCode;
    std::uint64_t requestTimeout = kDefaultRequestTimeout;
    ResponseHandler* listener;
    bool ownsImplementation = true;
};

} // namespace JavaNET
