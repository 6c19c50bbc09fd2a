#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/dev/src/gaf/GameInitializer.h"
#include "platform/luaplus/LuaObject.h"

namespace LuaPlus {
class LuaState;
}
namespace OnlineFramework {
class OnlineClient;
}
namespace TST {
class ScopedCurrentDir;
}

namespace BriskServer {

class ServerProcess;

// The client's online hub against a running stand-in, as the client meets
// it: the working directory is the stand-in's client folder (whose files the
// hub's clients read), the configuration a brisk.cfg there with the
// stand-in's offline.cfg laid over it, and the client's global Lua state
// (standard libraries open). The hub and the state go with the harness.
class HubHarness
{
public:
    static const char* const kDefaultConfiguration;

    // `configuration` is the text of the brisk.cfg written into the folder.
    explicit HubHarness(const ServerProcess& server, const std::string& configuration = kDefaultConfiguration);
    ~HubHarness();
    HubHarness(const HubHarness&) = delete;
    HubHarness& operator=(const HubHarness&) = delete;

    // Both files were read.
    bool IsConfigured() const { return configured; }
    OnlineFramework::OnlineClient& GetHub() { return *hub; }
    LuaPlus::LuaState& GetLuaState() { return *luaState; }
    GAF::GameInitializer& GetConfiguration() { return initializer; }

    bool Connect();
    // The login screen's road through "Client"."Login": "Authentication",
    // the login function's table, then "SelectAvatar" of `avatarId` until
    // "ReplySelectAvatar" (0: no selection). Empty when each step came back
    // well, else what went wrong. The script's "Login" fields it sets stay.
    std::string LogIn(const std::string& login, const std::string& password, std::uint32_t avatarId,
                      int milliseconds = 30000);
    // The table the login function got last (nil before any).
    LuaPlus::LuaObject GetLoginResult();
    // The hub's Update every 10 ms until `done` holds; false when the time
    // runs out first.
    bool UpdateUntil(const std::function<bool()>& done, int milliseconds = 30000);

private:
    // Holds a configuration and its [Server] component, as the hub reads them.
    class Configuration : public GAF::GameInitializer
    {
    public:
        GAF::GameEngine* CreateGameEngine() override { return nullptr; }
    };

    std::unique_ptr<TST::ScopedCurrentDir> inClientDir;
    Configuration initializer;
    bool configured = false;
    LuaPlus::LuaState* luaState = nullptr;
    OnlineFramework::OnlineClient* hub = nullptr;
};

} // namespace BriskServer
