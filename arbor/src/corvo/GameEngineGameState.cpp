/*
 * Listens for focus changes of the game window between Start and Stop. On a loss it first lets the
 * scripts reset their avatar commands, then resets the movement of the player agent itself,
 * provided that agent has a zone avatar.
 */
#include "arbor/src/corvo/GameEngineGameState.h"

#include "arbor/src/corvo/Agent.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/sys/Window.h"

namespace Corvo {

GameEngineGameState::~GameEngineGameState()
{
    // The slot captures this, so it must not outlive the state.
    focusConnection.disconnect();
}

void GameEngineGameState::Start()
{
    LSD::GameEngineGameState::Start();
    // A repeated Start would otherwise leave two subscriptions.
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
    // With no game window the check falls through and counts as a focus loss.
    if (!level || (window && window->IsActive()))
        return;
    static const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    const double* const type = level->FindAttribute(levelType);
    // Only levels whose LevelType is exactly 1.0 go on; a missing attribute ends here too.
    if (!type || *type != 1.0)
        return;
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
        const LuaPlus::LuaObject reset = state->GetGlobal("ResetAvatarCommands");
        if (reset.IsFunction()) {
            try {
                LuaPlus::LuaFunction<void>{reset}();
            } catch (const LuaPlus::LuaException& exception) {
                // Reporting instead of rethrowing lets the agent's reset below still run.
                LUA::ReportException(exception);
            }
        }
    }
    auto* const agent = dynamic_cast<Agent*>(Agent::FindPlayerAgent());
    if (agent && agent->GetZoneAvatar())
        agent->ResetMove();
}

} // namespace Corvo
