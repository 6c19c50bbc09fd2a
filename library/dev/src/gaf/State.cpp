/*
 * Carries the game's modes through starting, stopping, timing, drawing and their Lua handlers. At
 * a switch each state is handed the other one: EnterFrom stops the previous state and LeaveFor
 * starts the next, so a class that overrides them decides what happens to its neighbour. A modal
 * state forwards to the state it shows and, for drawing, first to the one beneath it. A menu state
 * runs its Lua handlers around a menu set it only points to. Engine requests go through the
 * current engine and are dropped when there is none.
 */
#include "library/dev/src/gaf/State.h"

#include <cmath>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/Menus.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Timer.h"

namespace GAF {

State::State() = default;
State::~State() = default;

void State::Start()
{
    CallLuaHandler("OnStart");
}

void State::Stop()
{
    CallLuaHandler("OnStop");
}

// Stops the other state, not this one; this one is started by the previous state's LeaveFor.
// PauseState empties both, which is why the game below a pause is neither stopped nor started
// again.
void State::EnterFrom(State& previous)
{
    previous.Stop();
}

void State::LeaveFor(State& next)
{
    next.Start();
}

void State::Restart()
{
    // Both calls are virtual, so a menu state pops its menu and opens the first one again.
    Stop();
    Start();
}

uint32_t State::GetDeltaTime()
{
    // The exact comparison works because the marker is only ever assigned, never computed.
    if (fixedDeltaTime == kUnsetDeltaTime)
        return static_cast<uint32_t>(SYS::Timer::Instance().GetScaledFrameDuration());
    // Goes through int64_t because converting a negative float straight to unsigned is undefined.
    // Fractions are dropped: 16.7 gives 16.
    return static_cast<uint32_t>(static_cast<int64_t>(fixedDeltaTime));
}

void State::Render()
{
    if (GameEngine* const engine = GameEngine::GetCurrent())
        engine->Render();
}

void State::RenderScene(int, int) {}

void State::RenderInterface(int, int) {}

namespace {

int CanShowPopupLua(lua_State* L)
{
    State* const state = LuaPlus::ToObject<State>(L, 1);
    // A first argument that yields no State answers false instead of failing.
    lua_pushboolean(L, state && state->CanShowPopup());
    return 1;
}

} // namespace

void State::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    table.Register("CanShowPopup", &CanShowPopupLua);
}

void State::CreateLuaTable(LuaPlus::LuaState* state)
{
    // Puts the Lua stack back to its old height on return, whatever the registration leaves there.
    LuaPlus::LuaStackTopRestore restore(state->GetCState());
    luaTable.AssignNewTable(state);
    // Virtual, so a derived state adds its own methods to the same table. The table must exist
    // first.
    RegisterLuaMethods(luaTable);
}

void State::SwitchBugReport()
{
    // Opens the report as a modal over the current state. The same call then reaches QALGameState
    // through the modal's inner state and closes it, which makes this a toggle.
    if (GameEngine* const engine = GameEngine::GetCurrent())
        engine->PushModalState(engine->GetQALState());
}

void State::CallLuaHandler(const char* name)
{
    // A state whose table was never created has no handlers, which is normal and not logged.
    if (luaTable.IsNil() || !luaTable.IsTable())
        return;
    const LuaPlus::LuaObject handler = luaTable[name];
    if (!handler.IsFunction())
        return;
    try {
        const LuaPlus::LuaFunction<void> call(handler);
        call(luaTable);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

void QALGameState::SwitchBugReport()
{
    // The current state is the modal wrapper, not this object; its CloseModal knows which state to
    // return to.
    if (GameEngine* const engine = GameEngine::GetCurrent())
        engine->GetCurrentState().CloseModal();
}

void ModalGameState::Reset()
{
    if (inner)
        inner->Reset();
}

void ModalGameState::Start()
{
    inner->Start();
}

void ModalGameState::Stop()
{
    inner->Stop();
}

void ModalGameState::EnterFrom(State& previous)
{
    inner->EnterFrom(previous);
}

void ModalGameState::LeaveFor(State& next)
{
    inner->LeaveFor(next);
}

void ModalGameState::CloseModal()
{
    // Only asks for the switch; the inner state is stopped later through the usual EnterFrom and
    // LeaveFor calls.
    if (GameEngine* const engine = GameEngine::GetCurrent())
        engine->SetNextState(*underlying);
}

uint32_t ModalGameState::GetDeltaTime()
{
    return inner->GetDeltaTime();
}

void ModalGameState::SetFixedDeltaTime(float ms)
{
    // Both states get the value, so the step still holds for the underlying state after the modal
    // closes.
    if (inner)
        inner->SetFixedDeltaTime(ms);
    if (underlying)
        underlying->SetFixedDeltaTime(ms);
}

void ModalGameState::Compute()
{
    // The underlying state is left out here, so its Compute stands still while the modal is open,
    // though its PostCompute and drawing go on.
    if (inner)
        inner->Compute();
}

void ModalGameState::PostCompute()
{
    if (underlying)
        underlying->PostCompute();
    if (inner)
        inner->PostCompute();
}

void ModalGameState::PreRender()
{
    if (underlying)
        underlying->PreRender();
    if (inner)
        inner->PreRender();
}

void ModalGameState::RenderScene(int width, int height)
{
    // Underlying first, so that the inner state draws over it; swapping the two would hide the
    // modal.
    if (underlying)
        underlying->RenderScene(width, height);
    if (inner)
        inner->RenderScene(width, height);
}

void ModalGameState::PostRender()
{
    if (underlying)
        underlying->PostRender();
    if (inner)
        inner->PostRender();
}

void ModalGameState::RenderInterface(int width, int height)
{
    if (underlying)
        underlying->RenderInterface(width, height);
    if (inner)
        inner->RenderInterface(width, height);
}

LuaPlus::LuaObject ModalGameState::GetLuaObject()
{
    return inner->GetLuaObject();
}

bool ModalGameState::IsInPause()
{
    return inner->IsInPause();
}

bool ModalGameState::IsGameState()
{
    // True if either layer is a game state: a pause over a running game still counts as one.
    return (inner && inner->IsGameState()) || (underlying && underlying->IsGameState());
}

void ModalGameState::SwitchBugReport()
{
    inner->SwitchBugReport();
}

static const std::string& EmptyName()
{
    // Allocated once and never deleted, so references handed out stay valid even during static
    // destruction.
    static const std::string* const empty = new std::string;
    return *empty;
}

void MenuState::Start()
{
    State::Start();
    if (!menus) {
        SYS_LOG_WARN(logger, "State", "No menu affected to this Menustate");
        return;
    }
    // Runs between the two handlers: OnStart comes before any menu is opened, OnPostStart once the
    // first one has been started. Without menus OnPostStart is not called.
    menus->StartFirstMenu();
    CallLuaHandler("OnPostStart");
}

void MenuState::Stop()
{
    State::Stop();
    if (!menus) {
        SYS_LOG_WARN(logger, "State", "No menu affected to this Menustate");
        return;
    }
    // Comes after OnStop, so the handler still runs with the menu in place.
    menus->PopMenu();
}

uint32_t MenuState::GetDeltaTime()
{
    // Ignores any fixed step, so menus keep following the scaled frame time.
    return static_cast<uint32_t>(SYS::Timer::Instance().GetScaledFrameDuration());
}

void MenuState::SetFirstMenu(const std::string& name)
{
    // The name is kept by the menu set, not here, so SetMenus has to come first or the name is
    // lost.
    if (!menus) {
        SYS_LOG_ERROR(logger, "State", "No menu affected to this Menustate");
        return;
    }
    menus->SetFirstMenu(name);
}

const std::string& MenuState::GetFirstMenu() const
{
    if (!menus) {
        SYS_LOG_ERROR(logger, "State", "No menu affected to this Menustate");
        return EmptyName();
    }
    return menus->GetFirstMenu();
}

Menus* MenuState::GetMenu() const
{
    // Logs but still returns null, so callers must test the result.
    if (!menus)
        SYS_LOG_ERROR(logger, "State", "No menu affected to this Menustate");
    return menus;
}

} // namespace GAF
