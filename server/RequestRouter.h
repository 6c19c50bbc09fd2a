#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/MessageHandler.h"
#include "server/Service.h"

namespace BriskServer {

class SessionTable;

// Hands a session's request to the service its code names, under the
// stand-in's rules: nothing but the login's service before the login, and
// nothing at all for an unserved code.
class RequestRouter
{
public:
    // The last service of a code wins.
    void AddService(std::unique_ptr<Service> service);
    // Command 1 under any code: the partition registration, which this
    // service (the login's) takes.
    void SetPartitionRegistrar(const std::string& code) { registrarCode = code; }
    // The service of the code, else the first that takes it besides its own.
    Service* FindService(const std::string& code) const;
    // The replies to send; none for a refused, unserved or undecodable request.
    Replies Route(std::uint32_t streamId, Session& session, const Request& request) const;

private:
    std::map<std::string, std::unique_ptr<Service>> services;
    std::string registrarCode;
};

// Where replies go: the network interface, or a recorder in the tests.
class ReplySender
{
public:
    virtual ~ReplySender() = default;
    // A request that carried a correlator is answered under it; replies to
    // another stream go without one.
    virtual void Send(std::uint32_t streamId, const Request& request, const Replies& replies) = 0;
};

// Packets of a stream to the router and the replies to the sender.
class RequestDispatcher
{
public:
    RequestDispatcher(SessionTable& sessions, const RequestRouter& router, ReplySender& sender);
    void Dispatch(std::uint32_t streamId, const NET::Message& packet, std::uint32_t index);

private:
    SessionTable& sessions;
    const RequestRouter& router;
    ReplySender& sender;
};

// The replies through the interface: those to a retransmitting peer's
// correlated requests as answers it keeps (the duplicate filter answers
// repeats with them).
class InterfaceReplySender : public ReplySender
{
public:
    // Streams to close are dropped `closeDelayMs` after their last message
    // was pushed, so that it reaches the peer first; `closeHandler` hears
    // of the drop.
    InterfaceReplySender(NET::NetworkInterface& owner, NET::CloseHandler* closeHandler = nullptr,
                         std::uint64_t closeDelayMs = 100)
        : owner(owner)
        , closeHandler(closeHandler)
        , closeDelayMs(closeDelayMs)
    {
    }
    void Send(std::uint32_t streamId, const Request& request, const Replies& replies) override;
    // Drops the streams whose delay is over.
    void CloseDueStreams(std::uint64_t now);

private:
    NET::NetworkInterface& owner;
    NET::CloseHandler* closeHandler;
    std::uint64_t closeDelayMs;
    // Stream id to the date it is dropped at.
    std::map<std::uint32_t, std::uint64_t> closing;
};

// One served message type: its messages go to the dispatcher.
class ServiceMessageHandler : public NET::MessageHandler
{
public:
    ServiceMessageHandler(NET::NetworkInterface* owner, std::uint8_t type, RequestDispatcher& dispatcher);
    void HandleMessage(unsigned int streamId, const NET::RefCountedMessage& message) override;

private:
    RequestDispatcher& dispatcher;
};

// A dispatch handler for every type the interface's table leaves empty.
void InstallServiceHandlers(NET::NetworkInterface& owner, RequestDispatcher& dispatcher);

} // namespace BriskServer
