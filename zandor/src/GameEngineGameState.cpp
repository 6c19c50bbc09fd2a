#include "src/GameEngineGameState.h"

#include "gui/Widget.h"
#include "lsd/LevelEngine.h"
#include "lua/ErrorReport.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaFunction.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "src/GameEngine.h"
#include "sys/Window.h"

namespace Zandor {

GameEngineGameState::~GameEngineGameState()
{
    ingameInterface = nullptr;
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
    if (ingameInterface)
        ingameInterface->Hide();
    if (engine)
        engine->ReleaseArrowPools();
}

void GameEngineGameState::OnGlobalDataLoaded()
{
    // Detaching alone would leak the previous interface: deleting takes it
    // out of its parent and its root.
    GUI::Widget* const previous = ingameInterface;
    ingameInterface = nullptr;
    delete previous;
    if (GUI::Widget* const widget = GetLevelEngine().LoadInterfaceElement("IngameInterface")) {
        ingameInterface = widget;
        widget->Hide();
    }
}

void GameEngineGameState::OnFocusChanged()
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!engine || !state)
        return;
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    const LuaPlus::LuaObject sport = state->GetGlobal(engine->GetGameName());
    if (!sport.IsTable())
        return;
    SYS::Window* const window = SYS::Window::GetGameWindow();
    const bool active = window && window->IsActive();
    const LuaPlus::LuaObject callback =
        sport.GetByName(active ? "OnWindowFocusActivated" : "OnWindowFocusDeactivated");
    if (!callback.IsFunction())
        return;
    try {
        LuaPlus::LuaFunction<void>{callback}(sport);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

} // namespace Zandor
