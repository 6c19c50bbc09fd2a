#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "library/dev/src/javanet/ClientBaseImpl.h"
#include "library/dev/src/javanet/ProxyMessages.h"
#include "library/dev/src/msg/BaseClient.h"
#include "library/dev/src/net/MessageHandler.h"

namespace NET {
class ClientNetworkInterface;
}

namespace JavaNET {

class Client;
class ClientToProxy;

// The proxy service's own request errors and time-outs: logged only.
class RequestHandler : public MESSAGE::BaseRequestHandler
{
public:
    void RequestError(unsigned int reqId, unsigned int errorCode) override;
    void RequestTimeout(unsigned int reqId) override;
};

// A handler of the proxy service's messages on the main connection: queued
// (with the handed-on flag 1), counted only from the service stream, its
// body read and routed to the transport.
class ProxyMessageHandler : public NET::MessageHandler
{
public:
    ProxyMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, ClientToProxy& transport,
                        const char* catalogueName, const char* className);

protected:
    template <class Envelope>
    void Route(unsigned int streamId, const NET::RefCountedMessage& message,
               void (ClientToProxy::*handle)(unsigned int, const Envelope&));

    ClientToProxy& transport;

private:
    bool Admit(unsigned int streamId) const;
    void LogFailure(const std::exception& error) const;

    const char* catalogueName;
    const char* className;
};

// 96 on the main connection: a reply to route to its service's client.
class ProxyResponseHandler : public ProxyMessageHandler
{
public:
    static constexpr std::uint8_t kType = 96;

    ProxyResponseHandler(NET::NetworkInterface* owner, ClientToProxy& transport);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// 141 on the main connection: the proxy refused a request.
class ProxyErrorHandler : public ProxyMessageHandler
{
public:
    static constexpr std::uint8_t kType = 141;

    ProxyErrorHandler(NET::NetworkInterface* owner, ClientToProxy& transport);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;
};

// The one transport of every back-end client in connected mode: requests go
// as type 80 to "JPX" on the main connection, under one correlator counter
// for all services; each reply is rebuilt as the message the service's own
// handlers expect and queued on that service client's interface.
class ClientToProxy : public ClientBaseImpl, public MESSAGE::BaseClient
{
public:
    static constexpr std::uint8_t kToProxyType = 80;
    // Correlators kept for late replies after their time-out, at most.
    static constexpr std::size_t kPendingLimit = 10000;

    static ClientToProxy* Instance();
    // Removes the two handlers from the main connection first.
    static void ReleaseInstance();

    ClientToProxy();
    ~ClientToProxy() override;

    void SetConnectionParameters(NET::ClientNetworkInterface& mainInterface, unsigned int serverStreamId);
    void Connect() override;
    void RegisterClient(Client& client) override;
    // oldCorrelator is not used: the transport numbers every request itself.
    unsigned int QueueMessage(char commandId, const NET::Data& body, const std::string& destination,
                              const unsigned int oldCorrelator) override;
    using ClientBaseImpl::QueueMessage;
    void AfterConnect(NET::ClientNetworkInterface* networkInterface, unsigned int streamId) override;

    void HandleReply(unsigned int streamId, const MESSAGE::JavaNET::FromProxyMessage& reply);
    void HandleError(unsigned int streamId, const MESSAGE::JavaNET::FromProxyErrorMessage& error);

    bool IsConnectCalled() const { return connectCalled; }
    std::uint32_t GetCorrelatorCounter() const { return counter; }
    NET::ClientNetworkInterface* GetMainInterface() const { return mainInterface; }
    unsigned int GetServerStreamId() const { return serverStreamId; }
    bool IsPending(std::uint32_t correlator) const { return pending.count(correlator) != 0; }
    std::size_t CountPending() const { return pending.size(); }
    Client* GetRegisteredClient(const std::string& code) const;

private:
    void RemoveHandlers();

    std::uint32_t counter = 0;
    bool connectCalled = false;
    NET::ClientNetworkInterface* mainInterface = nullptr;
    unsigned int serverStreamId = 0;
    std::map<std::string, Client*> clients;
    std::map<std::uint32_t, std::string> pending;
    RequestHandler requestHandler;
    ProxyResponseHandler* replyHandler = nullptr;
    ProxyErrorHandler* errorHandler = nullptr;
};

template <class Envelope>
void ProxyMessageHandler::Route(unsigned int streamId, const NET::RefCountedMessage& message,
                                void (ClientToProxy::*handle)(unsigned int, const Envelope&))
{
    if (!Admit(streamId))
        return;
    try {
        Envelope envelope;
        if (message.Read(envelope))
            (transport.*handle)(streamId, envelope);
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

} // namespace JavaNET
