/*
 * Drives the real online client against a running server process from inside a test. The
 * constructor writes the configuration into the server's client folder, makes that folder current,
 * loads the options with offline.cfg laid over them, and then sets up the Lua state and the hub.
 * Connect and UpdateUntil work on the caller's thread, so the hub advances only while a test is
 * waiting.
 */
#include "server/testing/HubHarness.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "gaf/ServerConfigComponent.h"
#include "javanet/ClientToProxy.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaState.h"
#include "net/Network.h"
#include "onlineframework/OnlineClient.h"
#include "server/testing/ServerProcess.h"
#include "testsupport/TempDir.h"

namespace BriskServer {

const char* const HubHarness::kDefaultConfiguration = "[General]\nTitle = Brisk\nProduct = Brisk\n";

HubHarness::HubHarness(const ServerProcess& server, const std::string& configuration)
{
    NET::Initialize();
    const std::string folder = server.GetClientDir();
    // The unnamed stream closes at the end of this statement, so the file is complete before Load
    // reads it.
    std::ofstream(folder + "/brisk.cfg") << configuration;
    inClientDir = std::make_unique<TST::ScopedCurrentDir>(folder);
    // The chain stops at the first failure and the result stays in configured; the hub is set up
    // either way.
    configured = initializer.GetOptions().Load(folder + "/brisk.cfg")
                 && initializer.GetOptions().Override(folder + "/offline.cfg")
                 && initializer.GetServerConfig().Initialize(initializer);
    luaState = LUA::CreateGlobalState();
    hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&initializer);
    hub->Initialize();
    hub->RegisterLuaObjects(luaState);
}

HubHarness::~HubHarness()
{
    // The hub registered its objects in the Lua state, so it is released before that state is
    // destroyed.
    OnlineFramework::OnlineClient::ReleaseInstance();
    JavaNET::ClientToProxy::ReleaseInstance();
    LUA::DestroyGlobalState();
}

bool HubHarness::Connect()
{
    return hub->Connect();
}

bool HubHarness::UpdateUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the clock, so one that already holds succeeds even with 0
    // milliseconds, and the last update is still looked at.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        hub->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace BriskServer
