#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include <ace/Reactor.h>

#include "library/dev/src/net/ConnectionHandler.h"
#include "library/dev/src/net/ServerNetworkInterface.h"
#include "server/BackEnd.h"
#include "server/CannedData.h"
#include "server/GameHost.h"
#include "server/HttpBackEnd.h"
#include "server/LaunchSite.h"
#include "server/LoginKey.h"
#include "server/Randomness.h"
#include "server/RequestRouter.h"
#include "server/ServerOptions.h"
#include "server/ServerLog.h"
#include "server/Session.h"
#include "server/ZoneServices.h"

namespace BriskServer {

// What the services share: the canned data, the randomness, the sessions
// (a second login ends the first) and the login key.
struct ServiceContext
{
    const CannedData& data;
    Randomness& randomness;
    SessionTable& sessions;
    const LoginKey& key;
    World& world;
    // The back end of the proxy service "JPX"; none: not served.
    BackEndDispatcher* backEnd = nullptr;
    // The lobbies and match host; none: not served.
    GameHost* games = nullptr;
};

// Every service of the stand-in into the router, as the server serves them
// (the session fuzz target routes through the same).
void AddServices(RequestRouter& router, const ServiceContext& context);

// The main listener's interface: every accepted stream opens a session.
// A stream whose output buffer cannot take a message (its peer reads
// nothing) is dropped with one line, not discarded message by message.
class MainInterface : public NET::ServerNetworkInterface
{
public:
    MainInterface(ACE_Reactor* reactor, SessionTable& sessions);
    std::uint32_t AddConnectedEventHandler(NET::ConnectedEventHandler* handler, const ACE_INET_Addr& address) override;
    void PushMessageToStream(std::uint32_t streamId, NET::Message& message) override;
    // Closes the streams found full since the last call; `listener` hears of each.
    void DropOverflowingStreams(NET::CloseHandler* listener);

private:
    SessionTable& sessions;
    std::set<std::uint32_t> overflowing;
};

class ProxyService;

// The stand-in on one reactor of its own: the main TCP listener with its
// sessions and services, and the clock server on UDP, both on 127.0.0.1.
class Server : private NET::CloseHandler
{
public:
    Server(const ServerOptions& options, const CannedData& data);
    ~Server() override;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Reads the data folder's "backend.replies" when there is one, binds
    // both ports (port 0: chosen by the system, retried until the UDP one is
    // free too) and the back end's HTTP port; false and the reason when a
    // row is bad or a port cannot be bound.
    bool Listen(std::string& reason);
    // key.pb and offline.cfg into the client folder, then the ready file,
    // when named.
    bool WriteClientFiles(std::string& reason) const;
    std::string GetReadyLine() const;
    // The client's [Server] BaseUrl: the HTTP listener and the base path.
    std::string GetBaseUrl() const;

    // The thread that calls RunOnce from now on: the reactor serves only
    // its owner thread.
    void ServeFromThisThread();
    // One pass: network events for at most `maxWaitMs`, the interfaces' ticks,
    // then the queued requests.
    void RunOnce(std::uint32_t maxWaitMs);
    // Closes every stream and session and stops listening.
    void Stop();

    std::uint16_t GetPort() const { return port; }
    std::uint16_t GetClockPort() const { return port; }
    SessionTable& GetSessions() { return sessions; }
    GameHost& GetGameHost() { return games; }
    RequestRouter& GetRouter() { return router; }
    Randomness& GetRandomness() { return randomness; }
    const CannedData& GetData() const { return data; }
    const LoginKey& GetLoginKey() const { return key; }
    std::uint16_t GetHttpPort() const { return http->GetPort(); }
    const LaunchSite& GetLaunchSite() const { return site; }
    // Rows added before Listen come first.
    BackEndDispatcher& GetBackEnd() { return *backEnd; }

private:
    void StreamClosed(std::uint32_t streamId) override;
    void StreamTimedOut(std::uint32_t streamId) override;
    bool ListenOn(std::uint16_t wanted);
    // At accept: true when the stream may open a session, giving it the
    // place of a stream overdue for its login when needed.
    bool AdmitStream();
    // Closes the stream at accept; a flood of them writes one line a second.
    bool RefuseStream();

    ServerOptions options;
    CannedData data;
    Randomness randomness;
    LoginKey key;
    SessionTable sessions;
    World world;
    GameHost games;
    RequestRouter router;
    ACE_Reactor reactor;
    std::unique_ptr<MainInterface> main;
    std::unique_ptr<NET::ServerNetworkInterface> clock;
    std::unique_ptr<InterfaceReplySender> sender;
    std::unique_ptr<RequestDispatcher> dispatcher;
    std::unique_ptr<BackEndDispatcher> backEnd;
    std::unique_ptr<HttpBackEnd> http;
    ProxyService* proxy = nullptr;
    LaunchSite site;
    WarningLimit refusals;
    std::uint16_t port = 0;
    bool stopped = false;
};

} // namespace BriskServer
