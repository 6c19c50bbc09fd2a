#include "corvo/GameEngineGameState.h"

#include "corvo/Agent.h"
#include "lsd/Level.h"
#include "lsd/LevelEngine.h"
#include "luaplus/LuaFunction.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "lua/ErrorReport.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaException.h"
#include "sys/Symbol.h"
#include "sys/Window.h"

namespace Corvo {

GameEngineGameState::~GameEngineGameState()
{
    focusConnection.disconnect();
}

void GameEngineGameState::Start()
{
    LSD::GameEngineGameState::Start();
    focusConnection.disconnect();
    if (SYS::Window* const window = SYS::Window::GetGameWindow())
        focusConnection = window->ConnectFocusChanged([this] { OnFocusChanged(); });
}

void GameEngineGameState::Stop()
{
    LSD::GameEngineGameState::Stop();
    focusConnection.disconnect();
}

void GameEngineGameState::OnFocusChanged()
{
    LSD::Level* const level = GetLevelEngine().GetCurrentLevel();
    SYS::Window* const window = SYS::Window::GetGameWindow();
    if (!level || (window && window->IsActive()))
        return;
    static const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    const double* const type = level->FindAttribute(levelType);
    if (!type || *type != 1.0)
        return;
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
        const LuaPlus::LuaObject reset = state->GetGlobal("ResetAvatarCommands");
        if (reset.IsFunction()) {
            try {
                LuaPlus::LuaFunction<void>{reset}();
            } catch (const LuaPlus::LuaException& exception) {
                LUA::ReportException(exception);
            }
        }
    }
    auto* const agent = dynamic_cast<Agent*>(Agent::FindPlayerAgent());
    if (agent && agent->GetZoneAvatar())
        agent->ResetMove();
}

} // namespace Corvo
