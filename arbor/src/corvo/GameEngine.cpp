/*
 * Sets the hub up once the base engine is initialised, then pumps it ahead of each base frame. In
 * the set-up, connecting comes before the Lua registration and the location handler. The frame
 * only peeks at the hub, so it does not create one.
 */
#include "arbor/src/corvo/GameEngine.h"

#include "arbor/src/corvo/CorvoLog.h"
#include "arbor/src/corvo/LOCAvatarAnimHandler.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace Corvo {

GameEngine::GameEngine(GAF::GameInitializer& initializer, LSD::Parameters& parameters)
    : LSD::GameEngine(initializer, parameters)
{
}

GameEngine::~GameEngine() = default;

OnlineFramework::OnlineClient& GameEngine::Hub()
{
    return *Acquire();
}

void GameEngine::Initialize()
{
    LSD::GameEngine::Initialize();
    InitializeClient();
}

void GameEngine::InitializeClient()
{
    OnlineFramework::OnlineClient& hub = Hub();
    hub.Initialize();
    ConnectClient();
    // A failed connection does not stop the set-up; without a Lua state only this registration is
    // skipped.
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState())
        hub.RegisterLuaObjects(state);
    auto* const animHandler = new LOCAvatarAnimHandler;
    if (OnlineFramework::LocationClientHandler* const location = hub.FindLocationHandler()) {
        // The engine keeps no pointer once the handler is passed on; without a taker it is deleted
        // here.
        location->SetAvatarAnimHandler(animHandler);
    } else {
        delete animHandler;
        SYS_LOG_ERROR(GetLogger(), "GameEngine", "Location Client Handler is NULL");
    }
}

bool GameEngine::ConnectClient()
{
    return Hub().Connect();
}

void GameEngine::ComputeFrame()
{
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance()) {
        hub->EstimateLagIfDue();
        hub->Update();
    }
    LSD::GameEngine::ComputeFrame();
}

} // namespace Corvo
