#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include <ace/Time_Value.h>

#include "library/dev/src/msg/login/LoginClient.h"

namespace NET {
class ClientNetworkInterface;
}

namespace OnlineFramework {

// The account, password and avatar of a login without the login screen.
struct LoginInfo
{
    std::string account;
    std::string password;
    std::uint32_t avatar = 0;
};

// Logs an account in, selects its avatar and registers the login with the
// services, waiting for each answer itself: it drives the network while it
// waits, so it blocks the loop thread.
class LoginStandAlone : public LoginService::RequestHandler
{
public:
    static constexpr std::uint64_t kRequestTimeout = 10000;
    // Every wait ends by then, even when no time-out comes.
    static constexpr std::uint64_t kWaitLimit = 20000;
    static constexpr int kCodeTimeout = 5;
    static constexpr int kCodeNotConnected = 7;

    // Told the selected avatar (the hub's SetAvatarId).
    using AvatarSink = std::function<void(std::uint32_t avatarId)>;
    // One pass of the network, waiting at most the bound.
    using Pump = std::function<void(const ACE_Time_Value& bound)>;

    explicit LoginStandAlone(AvatarSink avatarSink = nullptr);
    ~LoginStandAlone() override;

    // Binds the login client once, to a stream other than 0.
    void Connect(NET::ClientNetworkInterface* networkInterface, std::uint32_t streamId);
    bool Authenticate(const LoginInfo& info);

    void RequestError(unsigned int correlator, unsigned int code) override;
    void RequestTimeout(unsigned int correlator) override;
    void HandleLoginInfos(unsigned int correlator, const MESSAGE::LoginService::LoginInfos& infos) override;

    bool IsConnected() const { return connected; }
    LoginService::LoginClient& GetLoginClient() { return loginClient; }
    const std::map<unsigned int, int>& GetResults() const { return results; }
    const std::map<std::uint32_t, MESSAGE::LoginService::AvatarInformations>& GetAvatars() const { return avatars; }
    // Null: the network manager's pass.
    void SetPump(Pump value) { pump = std::move(value); }
    void SetWaitLimit(std::uint64_t milliseconds) { waitLimit = milliseconds; }
    void SetAvatarSink(AvatarSink sink) { avatarSink = std::move(sink); }

private:
    // The code recorded for the correlator, once it is there.
    int WaitForAnswer(unsigned int correlator);
    void Record(unsigned int correlator, int code);
    void PumpOnce(const ACE_Time_Value& bound);

    NET::ClientNetworkInterface* networkInterface = nullptr;
    LoginService::LoginClient loginClient;
    bool connected = false;
    std::map<unsigned int, int> results;
    std::map<std::uint32_t, MESSAGE::LoginService::AvatarInformations> avatars;
    AvatarSink avatarSink;
    Pump pump;
    std::uint64_t waitLimit = kWaitLimit;
};

} // namespace OnlineFramework
