#include "javanet/ClientNewImpl.h"

#include <cstdio>
#include <memory>

#include "javanet/Client.h"
#include "javanet/JavaNETLog.h"
#include "javanet/JavaNetProtocol.h"
#include "net/ProtocolRepository.h"

namespace JavaNET {

ClientNewImpl::ClientNewImpl(Client& client_)
    : client(client_)
{
    SYS_LOG_INFO(GetLogger(), "ClientNewImpl", "JavaNETClient using MERGED code WITHOUT idle timeout (client behavior)");
}

std::string ClientNewImpl::Prefix() const
{
    char text[64];
    std::snprintf(text, sizeof text, ":%p] ", static_cast<const void*>(this));
    return "[" + client.GetServiceCode() + text;
}

ClientNewImpl::~ClientNewImpl() = default;

void ClientNewImpl::Connect()
{
    connectCalled = true;
}

unsigned int ClientNewImpl::QueueMessage(char commandId, const NET::Data& body, const std::string& serviceCode,
                                         const unsigned int oldCorrelator)
{
    // 0 is never a correlator of this transport.
    const unsigned int correlator = oldCorrelator != 0 ? oldCorrelator : ++counter;
    NET::Message message;
    message.Create();
    char code[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < serviceCode.size(); ++i)
        code[i] = serviceCode[i];
    message.GetSessionLayer().SetServiceCode(code);
    message.GetSessionLayer().SetCorrelator(correlator);
    message.GetApplicationLayer().AddMessage(static_cast<unsigned char>(commandId), body);
    queued.push_back(message);
    // Nothing sends them yet: the oldest go, so a standalone client cannot grow without end.
    while (queued.size() > kQueueLimit)
        queued.pop_front();
    client.GetRequestManager().RegisterRequest(correlator, 0, client.GetRequestTimeout());
    SYS_LOG_DEBUG(GetLogger(), "ClientNewImpl", "%squeued message with correlator %u and old correlator %u",
                  Prefix().c_str(), correlator, oldCorrelator);
    return correlator;
}

bool ClientNewImpl::ResendRequest(unsigned int)
{
    return true;
}

void ClientNewImpl::SetJavaConnectionParameters(const std::string& host_, unsigned short port_,
                                                const std::string& path, bool useProxy_,
                                                const ACE_INET_Addr& proxyAddress_,
                                                const ACE_INET_Addr& serverAddress_, unsigned int connectionCount_,
                                                const bool enableAutoRetry)
{
    host = host_;
    port = port_;
    requestPath = path;
    serverAddress = serverAddress_;
    connectionCount = connectionCount_;
    autoRetry = enableAutoRetry;
    char dotted[64] = "";
    serverAddress.get_host_addr(dotted, sizeof dotted);
    SYS_LOG_INFO(GetLogger(), "ClientNewImpl",
                 "%sJavaService: Connection parameters %s:%u (%s)connectionCount : %uenableAutoRetry : %d",
                 Prefix().c_str(), host.c_str(), static_cast<unsigned>(port), dotted, connectionCount,
                 autoRetry ? 1 : 0);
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
    if (requestPath.empty())
        SYS_LOG_ERROR(GetLogger(), "ClientNewImpl", "JavaNet initialization error: No request path specified!");
    repository->AddProtocol(NET::JavaNetProtocol::kName,
                            std::make_unique<NET::JavaNetProtocol>(host, port, useProxy, requestPath));
    return repository->GetProtocol(NET::JavaNetProtocol::kName);
}

} // namespace JavaNET
