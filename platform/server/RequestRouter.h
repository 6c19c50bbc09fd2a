#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "net/MessageHandler.h"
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
    Service* FindService(const std::string& code) const;
    // The replies to send; none for a refused, unserved or undecodable request.
    Replies Route(std::uint32_t streamId, Session& session, const Request& request) const;

private:
    std::map<std::string, std::unique_ptr<Service>> services;
};

// Where replies go: the network interface, or a recorder in the tests.
class ReplySender
{
public:
    virtual ~ReplySender() = default;
    // A request that carried a correlator is answered under it.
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

// The replies through the interface: correlated ones as answers it keeps for
// a resent request (the duplicate filter answers repeats with them).
class InterfaceReplySender : public ReplySender
{
public:
    explicit InterfaceReplySender(NET::NetworkInterface& owner) : owner(owner) {}
    void Send(std::uint32_t streamId, const Request& request, const Replies& replies) override;

private:
    NET::NetworkInterface& owner;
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
