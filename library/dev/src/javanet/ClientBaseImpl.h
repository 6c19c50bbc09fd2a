#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/ConnectionHandler.h"

class ACE_INET_Addr;

namespace NET {
class Data;
class Message;
} // namespace NET

namespace JavaNET {

class Client;

// A transport of back-end requests. Every operation has a default, so a
// transport overrides only what it uses; the defaults report the misuse.
class ClientBaseImpl : public NET::ConnectionHandler
{
public:
    ~ClientBaseImpl() override;

    void ConnectionError(std::uint32_t streamId) override;
    void ConnectionAttemptFailed(std::uint32_t streamId) override;
    void ConnectionDrop(std::uint32_t streamId) override;
    void ConnectionComplete(std::uint32_t streamId) override;
    virtual void Connect() = 0;
    // The reply on this stream arrived; nothing by default.
    virtual void ReleaseConnection(unsigned int streamId);
    virtual void QueueMessage(NET::Message& message);
    // The correlator used: oldCorrelator, or a new one when it is 0; 0 by default.
    virtual unsigned int QueueMessage(char commandId, const NET::Data& body, const std::string& serviceCode,
                                      const unsigned int oldCorrelator);
    virtual void FlushQueue();
    // Nothing by default.
    virtual void RemoveRequestByCorrelator(const unsigned int correlator);
    // False when the request was sent again; true (not resent) by default.
    virtual bool ResendRequest(unsigned int correlator);
    virtual void RegisterClient(Client& client);
    virtual void HandleEndOfConnection(unsigned int streamId);
    virtual void HandleTimeout(unsigned int streamId);
    virtual void SetPoolIncreaseThreshold(unsigned int threshold);
    virtual void SetPoolIncreaseAmount(unsigned int amount);
    virtual void SetMaxTotalConnectionCount(unsigned int count);
    virtual void SetJavaConnectionParameters(const std::string& host, unsigned short port, const std::string& path,
                                             bool useProxy, const ACE_INET_Addr& proxyAddress,
                                             const ACE_INET_Addr& serverAddress, unsigned int connectionCount,
                                             const bool enableAutoRetry);
    virtual void SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress);
};

} // namespace JavaNET
