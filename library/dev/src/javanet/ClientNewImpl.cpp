#include "javanet/ClientNewImpl.h"

#include "javanet/Client.h"

namespace JavaNET {

ClientNewImpl::ClientNewImpl(Client& client_)
    : client(client_)
{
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
    useProxy = useProxy_;
    proxyAddress = proxyAddress_;
    serverAddress = serverAddress_;
    connectionCount = connectionCount_;
    autoRetry = enableAutoRetry;
}

} // namespace JavaNET
