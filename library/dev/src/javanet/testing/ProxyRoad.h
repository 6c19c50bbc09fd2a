#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <ace/Reactor.h>

#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/javanet/testing/FakeProxyService.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/ConnectionHandler.h"

namespace JavaNET {
class Client;
}

namespace JAVANETTEST {

// The proxy road on one reactor: a fake proxy service on 127.0.0.1, a main
// connection to it and the proxy transport bound to that connection. Start
// the network layer first.
class ProxyRoad : private NET::ConnectionHandler
{
public:
    ProxyRoad();
    ~ProxyRoad() override;
    ProxyRoad(const ProxyRoad&) = delete;
    ProxyRoad& operator=(const ProxyRoad&) = delete;

    // Listens, connects and binds the transport; false when the connection
    // could not be made within five seconds.
    bool Open();
    // The client switches to the transport; Pump updates it.
    void Attach(JavaNET::Client& client);
    // Runs the reactor, the service's and the connection's handlers and the
    // attached clients' updates until done, at most that long.
    bool PumpUntil(const std::function<bool()>& done, std::uint64_t milliseconds = 10000, long waitMicroseconds = 2000);

    ACE_Reactor& GetReactor() { return reactor; }
    FakeProxyService& GetService() { return service; }
    NET::ClientNetworkInterface& GetConnection() { return connection; }
    JavaNET::ClientToProxy& GetTransport() { return transport; }
    std::uint32_t GetStreamId() const { return streamId; }

private:
    void ConnectionError(std::uint32_t) override { failed = true; }
    void ConnectionAttemptFailed(std::uint32_t) override {}
    void ConnectionDrop(std::uint32_t) override { failed = true; }
    void ConnectionComplete(std::uint32_t) override { complete = true; }

    ACE_Reactor reactor;
    FakeProxyService service;
    NET::ClientNetworkInterface connection;
    JavaNET::ClientToProxy transport;
    std::vector<JavaNET::Client*> clients;
    std::uint32_t streamId = 0;
    bool complete = false;
    bool failed = false;
};

} // namespace JAVANETTEST
