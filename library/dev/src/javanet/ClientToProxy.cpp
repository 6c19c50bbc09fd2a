#include "library/dev/src/javanet/ClientToProxy.h"

#include <exception>

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/javanet/JavaNETLog.h"
#include "library/dev/src/javanet/RequestManager.h"
#include "library/dev/src/javanet/ResponseHandler.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/PacketQueue.h"

namespace JavaNET {

namespace {

ClientToProxy* sharedTransport = nullptr;

const char* const kReplyName = "[JavaNet] JavaNETProxy reply";
const char* const kRefusalName = "[JavaNet] JavaNETProxy error";
const char* const kRefusalText = "refused by proxy : too many pending requests";

} // namespace

void RequestHandler::RequestError(unsigned int reqId, unsigned int errorCode)
{
    SYS_LOG_ERROR(GetLogger(), "ClientToProxy", "Request Error reqId[%u] errorCode[%u]", reqId, errorCode);
}

void RequestHandler::RequestTimeout(unsigned int reqId)
{
    SYS_LOG_ERROR(GetLogger(), "ClientToProxy", "RequestTimeout reqId[%u]", reqId);
}

ProxyMessageHandler::ProxyMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, ClientToProxy& transport_,
                                         const char* catalogueName_, const char* className_)
    : NET::MessageHandler(owner, type, 1, false)
    , transport(transport_)
    , catalogueName(catalogueName_)
    , className(className_)
{
}

bool ProxyMessageHandler::Admit(unsigned int streamId) const
{
    // Peers share the main interface: only the service stream's messages count.
    return MESSAGE::AdmitReply(transport.GetHandle(), streamId, catalogueName) != nullptr;
}

void ProxyMessageHandler::LogFailure(const std::exception& error) const
{
    SYS_LOG_ERROR(GetLogger(), "ClientToProxy", "%s Exception[%s]", className, error.what());
}

ProxyResponseHandler::ProxyResponseHandler(NET::NetworkInterface* owner, ClientToProxy& transport_)
    : ProxyMessageHandler(owner, kType, transport_, kReplyName, "ProxyResponseHandler")
{
}

void ProxyResponseHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Route(streamId, message, &ClientToProxy::HandleReply);
}

ProxyErrorHandler::ProxyErrorHandler(NET::NetworkInterface* owner, ClientToProxy& transport_)
    : ProxyMessageHandler(owner, kType, transport_, kRefusalName, "ProxyErrorHandler")
{
}

void ProxyErrorHandler::HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message)
{
    Route(streamId, message, &ClientToProxy::HandleError);
}

ClientToProxy* ClientToProxy::Instance()
{
    if (!sharedTransport)
        sharedTransport = new ClientToProxy();
    return sharedTransport;
}

void ClientToProxy::ReleaseInstance()
{
    if (!sharedTransport)
        return;
    ClientToProxy* const going = sharedTransport;
    sharedTransport = nullptr;
    delete going;
}

ClientToProxy::ClientToProxy()
    : MESSAGE::BaseClient("JPX", 0, &requestHandler)
{
    SetClientLogger(GetLogger());
}

ClientToProxy::~ClientToProxy()
{
    // The handlers on the main connection point back here.
    RemoveHandlers();
    clients.clear();
    pending.clear();
}

void ClientToProxy::RemoveHandlers()
{
    if (mainInterface && replyHandler) {
        if (mainInterface->GetMessageHandler(ProxyResponseHandler::kType) == replyHandler)
            mainInterface->RemoveMessageHandler(ProxyResponseHandler::kType);
        if (mainInterface->GetMessageHandler(ProxyErrorHandler::kType) == errorHandler)
            mainInterface->RemoveMessageHandler(ProxyErrorHandler::kType);
    }
    replyHandler = nullptr;
    errorHandler = nullptr;
}

void ClientToProxy::SetConnectionParameters(NET::ClientNetworkInterface& main, unsigned int streamId)
{
    SYS_LOG_DEBUG(GetLogger(), "ClientToProxy", "SetConnectionParameters serverStreamId[%u] _connectCalled[%d]",
                  streamId, connectCalled ? 1 : 0);
    if (connectCalled) {
        SYS_LOG_ERROR(GetLogger(), "ClientToProxy",
                      "Can not change Connection Parameters after Connect has been called");
        return;
    }
    mainInterface = &main;
    serverStreamId = streamId;
}

void ClientToProxy::Connect()
{
    if (connectCalled)
        return;
    // Before anything else: a Connect without parameters is final.
    connectCalled = true;
    if (!mainInterface) {
        SYS_LOG_ERROR(GetLogger(), "ClientToProxy", "No NetworkInterface defined , can not connect !");
        return;
    }
    Initialize(mainInterface, serverStreamId);
}

void ClientToProxy::AfterConnect(NET::ClientNetworkInterface*, unsigned int)
{
    if (replyHandler || !mainInterface)
        return;
    replyHandler = new ProxyResponseHandler(mainInterface, *this);
    errorHandler = new ProxyErrorHandler(mainInterface, *this);
    mainInterface->AddMessageHandler(replyHandler);
    mainInterface->AddMessageHandler(errorHandler);
}

void ClientToProxy::RegisterClient(Client& client)
{
    const std::string code = client.GetServiceCode();
    SYS_LOG_DEBUG(GetLogger(), "ClientToProxy", "RegisterClient : serviceId[%s]", code.c_str());
    if (clients.count(code) != 0)
        SYS_LOG_WARN(GetLogger(), "ClientToProxy", "RegisterClient : serviceId[%s] already registered, erasing ...",
                     code.c_str());
    clients[code] = &client;
}

Client* ClientToProxy::GetRegisteredClient(const std::string& code) const
{
    const auto found = clients.find(code);
    return found == clients.end() ? nullptr : found->second;
}

unsigned int ClientToProxy::QueueMessage(char commandId, const NET::Data& body, const std::string& destination,
                                         const unsigned int)
{
    const std::uint32_t correlator = counter++;
    SYS_LOG_DEBUG(GetLogger(), "ClientToProxy", "QueueMessage for dest[%s] with correlator[%u]", destination.c_str(),
                  correlator);
    Client* const client = GetRegisteredClient(destination);
    if (!client) {
        // Nothing will ever answer it: no entry is kept.
        SYS_LOG_WARN(GetLogger(), "ClientToProxy", "Unregistered destination [%s] message will not be sent",
                     destination.c_str());
        return correlator;
    }
    pending[correlator] = destination;
    // Timed-out requests stay for their late replies; correlators only grow,
    // so the first entry is the oldest.
    while (pending.size() > kPendingLimit) {
        SYS_LOG_WARN(GetLogger(), "ClientToProxy", "Dropping pending request correlator[%u] of [%s]: %u pending",
                     pending.begin()->first, pending.begin()->second.c_str(), static_cast<unsigned>(pending.size()));
        pending.erase(pending.begin());
    }
    client->GetRequestManager().RegisterRequest(correlator, serverStreamId, client->GetRequestTimeout(),
                                                static_cast<std::uint8_t>(commandId));
    // The message layer would park it in a queue nothing flushes: it ends by time-out.
    if (!GetNetworkInterface()) {
        SYS_LOG_DEBUG(GetLogger(), "ClientToProxy", "No main connection: correlator[%u] not sent", correlator);
        return correlator;
    }
    MESSAGE::JavaNET::ToProxyMessage message;
    message.body = body;
    message.command = commandId;
    message.destination = destination;
    message.correlator = correlator;
    SendCommand(static_cast<char>(kToProxyType), message, "JPX");
    return correlator;
}

void ClientToProxy::HandleReply(unsigned int streamId, const MESSAGE::JavaNET::FromProxyMessage& reply)
{
    const auto found = pending.find(reply.correlator);
    if (found == pending.end()) {
        SYS_LOG_ERROR(GetLogger(), "ClientToProxy", " Received response with unknown correlator[%u], command[%u]",
                      reply.correlator, static_cast<unsigned>(static_cast<std::uint8_t>(reply.command)));
        return;
    }
    const std::string destination = found->second;
    SYS_LOG_DEBUG(GetLogger(), "ClientToProxy", "HandleReply : correlator[%u] dest[%s] command[%u]",
                  reply.correlator, destination.c_str(),
                  static_cast<unsigned>(static_cast<std::uint8_t>(reply.command)));
    pending.erase(found);
    Client* const client = GetRegisteredClient(destination);
    if (!client)
        return;
    NET::Message rebuilt;
    rebuilt.Create();
    rebuilt.GetApplicationLayer().AddMessage(static_cast<unsigned char>(reply.command), reply.body);
    rebuilt.GetSessionLayer().SetCorrelator(reply.correlator);
    // The client's next Update hands it to the handler of its command.
    if (client->GetNetworkInterface().GetPacketQueue()->Push(streamId, NET::RefCountedMessage(rebuilt, 0), 0))
        return;
    // Its client holds more replies than it may: this one fails, it is not lost.
    SYS_LOG_ERROR(GetLogger(), "ClientToProxy", "Reply correlator[%u] of [%s] refused: too many replies waiting",
                  reply.correlator, destination.c_str());
    client->GetRequestManager().RegisterResponse(reply.correlator);
    if (ResponseHandler* const listener = client->GetListener())
        listener->HandleError(reply.correlator, 255, 1, "Too many replies waiting");
}

void ClientToProxy::HandleError(unsigned int, const MESSAGE::JavaNET::FromProxyErrorMessage& error)
{
    SYS_LOG_ERROR(GetLogger(), "ClientToProxy",
                  "HandleError : request with correlator[%u] refused by proxy : too many pending requests",
                  error.correlator);
    const auto found = pending.find(error.correlator);
    if (found == pending.end())
        return;
    Client* const client = GetRegisteredClient(found->second);
    pending.erase(found);
    if (!client)
        return;
    client->GetRequestManager().RegisterResponse(error.correlator);
    // Told once, so that whoever waits on the request is not left waiting.
    if (ResponseHandler* const listener = client->GetListener())
        listener->HandleError(error.correlator, 255, 1, kRefusalText);
}

} // namespace JavaNET
