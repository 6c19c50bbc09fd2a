#pragma once

#include <cstdint>

#include "library/dev/src/net/ConnectionHandler.h"

namespace OnlineFramework {

class LoginClient;
class OnlineClient;

// Events of the main connection: the hub's connection-up flag, the login
// deferred until the connection exists, and drops told to the login client
// and to the player.
class ConnectionHandler : public NET::ConnectionHandler
{
public:
    ConnectionHandler(OnlineClient& hub, LoginClient& loginClient) : hub(hub), loginClient(loginClient) {}

    void ConnectionError(std::uint32_t streamId) override;
    void ConnectionAttemptFailed(std::uint32_t streamId) override;
    void ConnectionDrop(std::uint32_t streamId) override;
    void ConnectionComplete(std::uint32_t streamId) override;

    void SetConnectionId(std::uint32_t id) { connectionId = id; }
    std::uint32_t GetConnectionId() const { return connectionId; }
    LoginClient& GetLoginClient() const { return loginClient; }

private:
    // A deferred login that can no longer run ends with 7.
    void FailDeferredLogin();

    OnlineClient& hub;
    LoginClient& loginClient;
    std::uint32_t connectionId = 0;
};

} // namespace OnlineFramework
