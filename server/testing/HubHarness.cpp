/*
 * Sets up the online hub in a server's client folder with a global Lua state, then logs in through
 * the same Lua objects the client's scripts use. The constructor writes and reads the
 * configuration before it hands it to the hub, and registers the hub's objects in Lua last. LogIn
 * then starts requests from script and pumps the hub until the script callbacks have left their
 * answers in a global table, which C++ reads back.
 */
#include "server/testing/HubHarness.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "server/testing/ServerProcess.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace BriskServer {

namespace {
// The script table the login road keeps its answers in.
const char* const kLoginRoad = "HubHarnessLogin";
} // namespace

const char* const HubHarness::kDefaultConfiguration = "[General]\nTitle = Brisk\nProduct = Brisk\n";

HubHarness::HubHarness(const ServerProcess& server, const std::string& configuration)
{
    NET::Initialize();
    const std::string folder = server.GetClientDir();
    std::ofstream(folder + "/brisk.cfg") << configuration;
    inClientDir = std::make_unique<TST::ScopedCurrentDir>(folder);
    // The chain stops at the first failure, yet the hub is still built below, so callers need to
    // check IsConfigured. The order counts: offline.cfg is laid over brisk.cfg before the server
    // component reads the result.
    configured = initializer.GetOptions().Load(folder + "/brisk.cfg")
                 && initializer.GetOptions().Override(folder + "/offline.cfg")
                 && initializer.GetServerConfig().Initialize(initializer);
    luaState = LUA::CreateGlobalState();
    hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&initializer);
    hub->Initialize();
    hub->RegisterLuaObjects(luaState);
}

// The hub goes before the Lua state its objects were registered in. The members follow this body
// in reverse order, so inClientDir, declared first, is the last to go.
HubHarness::~HubHarness()
{
    OnlineFramework::OnlineClient::ReleaseInstance();
    JavaNET::ClientToProxy::ReleaseInstance();
    LUA::DestroyGlobalState();
}

bool HubHarness::Connect()
{
    return hub->Connect();
}

// Each of the two waits gets the full time: with 30000 a call can take about 60 seconds.
std::string HubHarness::LogIn(const std::string& login, const std::string& password, std::uint32_t avatarId,
                              int milliseconds)
{
    // A fresh table per call keeps an earlier result from passing for this one. The callbacks hold
    // it as a local, so a late answer to an older call lands in the older table.
    LuaPlus::LuaObject road = luaState->GetGlobals().CreateTable(kLoginRoad);
    road.SetString("login", login.c_str());
    // The password goes in as a value, never as script text.
    road.SetString("password", password.c_str());
    road.SetNumber("avatar", avatarId);
    const int failed = luaState->DoString("local road = HubHarnessLogin\n"
                                          "Client.Login:RegisterLoginCallback(function(t) road.result = t end)\n"
                                          "Client.Login.ReplySelectAvatar = function(c) road.selected = c end\n"
                                          "Client.Login.ReplySelectAvatarError = function(c, code) road.refused = code end\n"
                                          "Client.Login:Authentication(road.login, road.password, '')",
                                          "HubHarness");
    // Cleared before the failure check, so that the password leaves the global table on either
    // path.
    road.SetNil("password");
    if (failed != 0)
        return "the login script failed";
    if (!UpdateUntil([&] { return !road.GetByName("result").IsNil(); }, milliseconds))
        return "no login result";
    const int status = road.GetByName("result").GetByName("status").GetInteger();
    if (status != 0)
        return "login status " + std::to_string(status);
    if (avatarId == 0)
        return std::string();
    if (luaState->DoString("Client:SelectAvatar(HubHarnessLogin.avatar)", "HubHarness") != 0)
        return "the selection script failed";
    if (!UpdateUntil([&] { return !road.GetByName("selected").IsNil() || !road.GetByName("refused").IsNil(); },
                     milliseconds))
        return "no selection answer";
    if (!road.GetByName("refused").IsNil())
        return "selection refused with code " + std::to_string(road.GetByName("refused").GetInteger());
    return std::string();
}

LuaPlus::LuaObject HubHarness::GetLoginResult()
{
    LuaPlus::LuaObject road = luaState->GetGlobal(kLoginRoad);
    return road.IsTable() ? road.GetByName("result") : LuaPlus::LuaObject();
}

// The condition is tested before the clock, so one that already holds succeeds even with 0
// milliseconds and without an Update.
bool HubHarness::UpdateUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        hub->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace BriskServer
