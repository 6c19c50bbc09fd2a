#include "corvo/GameEngine.h"

#include "corvo/CorvoLog.h"
#include "corvo/LOCAvatarAnimHandler.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaState.h"
#include "onlineframework/LocationClientHandler.h"
#include "onlineframework/OnlineClient.h"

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
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState())
        hub.RegisterLuaObjects(state);
    auto* const animHandler = new LOCAvatarAnimHandler;
    if (OnlineFramework::LocationClientHandler* const location = hub.FindLocationHandler()) {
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
