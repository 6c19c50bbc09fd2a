/*
 * Ties the in-game state to the window's focus signal, the in-game widget and the sport's Lua
 * table. Start opens the focus connection; Stop closes it, hides the widget and has the engine
 * release its arrow pools. The engine pointer may still be null, so Stop and the focus handler
 * test it first.
 */
#include "zandor/src/GameEngineGameState.h"

#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "zandor/src/GameEngine.h"
#include "library/dev/src/sys/Window.h"

namespace Zandor {

// The connection's slot captures this, and a plain boost connection does not disconnect itself
// when destroyed, so it is cut here. The widget is only forgotten, not deleted.
GameEngineGameState::~GameEngineGameState()
{
    ingameInterface = nullptr;
    focusConnection.disconnect();
}

void GameEngineGameState::Start()
{
    LSD::GameEngineGameState::Start();
    // Drops an earlier connection, so a second Start without a Stop does not run the handler twice
    // per change.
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
    // A missing window counts as not active and leads to the deactivated callback.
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
