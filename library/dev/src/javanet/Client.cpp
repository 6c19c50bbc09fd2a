/*
 * Ties one back-end service's request bookkeeping to an exchangeable transport. A request goes to
 * the current transport, which returns a correlator, and the request manager is then told of it.
 * Replies wait in the network interface until Update hands them out, so a client that is not
 * updated regularly delivers nothing. The request manager reports answers and timeouts back here,
 * and they are passed to the transport as a stream to release or a request to repeat.
 */
#include "library/dev/src/javanet/Client.h"

#include <stdexcept>

#include "library/dev/src/javanet/ClientBaseImpl.h"
#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/ErrorMessageHandler.h"
#include "library/dev/src/javanet/JavaNETLog.h"

namespace JavaNET {

ClientInterface::~ClientInterface() = default;

// The network interface is declared first in the class, so it already exists when the request
// manager takes it. The transport is created last because it receives the whole client.
Client::Client(ResponseHandler* listener_, const std::string& serviceCode_, ACE_Reactor* reactor)
    : networkInterface(reactor)
    , requestManager(listener_, this, networkInterface)
    , serviceCode(serviceCode_)
    , listener(listener_)
{
    // The service's own handlers take their commands over from it.
    networkInterface.SetDefaultMessageHandler(new UnhandledReplyHandler(&networkInterface, listener, &requestManager));
    implementation = new ClientNewImpl(*this);
}

Client::~Client()
{
    // A shared transport belongs to someone else and must outlive this client, so only the
    // client's own one is deleted.
    if (ownsImplementation)
        delete implementation;
    implementation = nullptr;
    networkInterface.CloseAll();
    // The interface keeps its close handler to its end, but never deletes it.
    networkInterface.DeleteCloseHandler();
}

void Client::Connect()
{
    // Registration comes first, so the transport knows this client before it starts connecting.
    implementation->RegisterClient(*this);
    implementation->Connect();
}

void Client::SetJavaConnectionParameters(const std::string& host, unsigned short port, const std::string& requestPath,
                                         unsigned int connectionCount, bool useProxy,
                                         const ACE_INET_Addr& proxyAddress, bool enableAutoRetry)
{
    ACE_INET_Addr serverAddress;
    // ACE returns 0 on success; on failure the throw comes before the transport has been given
    // anything.
    if (serverAddress.set(port, host.c_str()) != 0)
        throw std::runtime_error("Can not resolve back-end host [" + host + "]");
    // The transport takes them in an order of its own.
    implementation->SetJavaConnectionParameters(host, port, requestPath, useProxy, proxyAddress, serverAddress,
                                                connectionCount, enableAutoRetry);
    implementation->Connect();
}

void Client::SetImplementation(ClientBaseImpl* next)
{
    if (!next) {
        SYS_LOG_ERROR(GetLogger(), "Client", "Can not set NULL implementation");
        return;
    }
    // Going on with the same pointer would delete an owned transport and then keep using it.
    if (next == implementation) {
        SYS_LOG_ERROR(GetLogger(), "Client", "SetImplementation : trying to set same implementation, ignoring.. ");
        return;
    }
    if (ownsImplementation)
        delete implementation;
    // Only the pointer changes here; the client is registered with the new transport when Connect
    // is called.
    implementation = next;
    // Only the client's own direct transport is ever owned.
    ownsImplementation = false;
}

void Client::HandleEvents(ACE_Time_Value maxWait)
{
    // Network events run first, so replies that arrive during the wait can be handed out by the
    // Update that follows.
    networkInterface.HandleEvents(maxWait);
    Update();
}

void Client::Update()
{
    networkInterface.HandleQueuedMessages();
}

void Client::SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress)
{
    implementation->SetProxyUsage(useProxy, proxyAddress);
}

void Client::SetRequestTimeout(const std::uint64_t milliseconds)
{
    // For example, 0 logs an error and stores 45000, while 1 is accepted as it is.
    if (milliseconds == 0) {
        SYS_LOG_ERROR(GetLogger(), "Client", "Invalid Request Timeout of 0ms! Resetting to default: %llums",
                      static_cast<unsigned long long>(kDefaultRequestTimeout));
        requestTimeout = kDefaultRequestTimeout;
        return;
    }
    requestTimeout = milliseconds;
}

void Client::SetMaxBufferSizes(unsigned int input, unsigned int output)
{
    // The interface takes its own lock.
    networkInterface.SetBufferSizes(input, output);
}

void Client::RemoveRequestByCorrelator(const unsigned int correlator)
{
    implementation->RemoveRequestByCorrelator(correlator);
}

unsigned int Client::QueueMessage(char commandId, const NET::Data& body)
{
    // The transport assigns the correlator, so the request can be issued to the request manager
    // only after it is queued. The cast keeps command ids above 127 positive where char is signed:
    // -1 becomes 255.
    const unsigned int correlator = implementation->QueueMessage(commandId, body, serviceCode, 0);
    requestManager.Issue(correlator, static_cast<std::uint8_t>(commandId));
    return correlator;
}

unsigned int Client::QueueEmptyMessage(char commandId)
{
    return QueueMessage(commandId, NET::Data());
}

// Unlike the overload above, this one tells the request manager nothing and returns no correlator.
void Client::QueueMessage(NET::Message& message)
{
    implementation->QueueMessage(message);
}

void Client::FlushQueue()
{
    implementation->FlushQueue();
}

void Client::SetPoolIncreaseThreshold(unsigned int threshold)
{
    implementation->SetPoolIncreaseThreshold(threshold);
}

void Client::SetPoolIncreaseAmount(unsigned int amount)
{
    implementation->SetPoolIncreaseAmount(amount);
}

void Client::SetMaxTotalConnectionCount(unsigned int count)
{
    implementation->SetMaxTotalConnectionCount(count);
}

void Client::AcknowledgeResponse(unsigned int streamId, unsigned int correlator)
{
    SYS_LOG_TRACE(GetLogger(), "Client", "Received response to correlator %u on stream #%u", correlator, streamId);
    // The answer has arrived, so the transport may use the stream's connection again.
    implementation->ReleaseConnection(streamId);
}

bool Client::HandleRequestTimeout(unsigned int streamId, unsigned int correlator)
{
    SYS_LOG_WARN(GetLogger(), "Client", "Request timeout for correlator %u, closing stream #%u", correlator,
                 streamId);
    // The timed-out stream is dealt with before the resend, so that the repeated request does not
    // depend on it. The transport's answer is returned unchanged, and true leads to the listener
    // being told.
    implementation->HandleTimeout(streamId);
    return implementation->ResendRequest(correlator);
}

} // namespace JavaNET
