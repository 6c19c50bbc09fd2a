/*
 * Implements the city's in-game state with its interchangeable overlays, and the modal training
 * state. One index names the chosen overlay: SetCurrentHud changes it, Stop hides that overlay
 * without forgetting it, and Start shows it again. Widgets arrive through OnGlobalDataLoaded and
 * the loading screen through SetLoadingScreen, and until then an overlay's Show and Hide do
 * nothing. The training state holds a command category that it updates in Compute.
 */
#include "arbor/src/quillon/GameStates.h"

#include <lua.hpp>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/GlobalState.h"

#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"

namespace Quillon {

namespace {

GUI::Root* TopWindow()
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    return gui ? gui->GetRootHandler().GetTop() : nullptr;
}

// The commands' table, nil before LoadCommands.
int TrainingStateGetCommands(TrainingState& state, lua_State* L)
{
    IPT::CommandCategory* const commands = state.GetCommands();
    LuaPlus::LuaState* const owner = state.GetLuaObject().GetState();
    // Also nil while the state has no Lua table, since that table's Lua state is needed to create
    // the new one.
    if (!commands || !owner) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(owner);
    commands->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

} // namespace

Hud::~Hud() = default;

void WidgetHud::Hide()
{
    if (widget)
        widget->SetCollapsed(true);
}

void WidgetHud::Show()
{
    if (!widget)
        return;
    // Uncollapsing comes before Show, because Hide leaves the widget collapsed.
    widget->SetCollapsed(false);
    widget->Show();
}

template <class Screen>
void ScreenHud<Screen>::Show()
{
    // Starts the screen only if its dialog is not already the top window, so repeated calls do not
    // restart it.
    if (screen && TopWindow() != &screen->GetDialog())
        screen->Start("default");
}

template <class Screen>
void ScreenHud<Screen>::Hide()
{
    // Stops the screen only while its dialog is on top, leaving it alone when another window
    // covers it.
    if (screen && TopWindow() == &screen->GetDialog())
        screen->Stop();
}

// The member templates are defined in this source file, so the one type in use has to be
// instantiated here for other files to link.
template class ScreenHud<GAF::LoadingScreen>;

GameEngineGameState::GameEngineGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                         LSD::Parameters& parameters)
    : Corvo::GameEngineGameState(levelEngine, render, parameters)
{
}

GameEngineGameState::~GameEngineGameState() = default;

void GameEngineGameState::Start()
{
    Corvo::GameEngineGameState::Start();
    if (IsShownIndex(currentHud))
        GetHud(currentHud).Show();
}

void GameEngineGameState::Stop()
{
    Corvo::GameEngineGameState::Stop();
    const LSD::Level* const level = levelEngine->GetCurrentLevel();
    // No level counts as "Empty". A level named "Plaza" would be unloaded, while "MainInterface"
    // would not, because the search matches "Interface" anywhere in the name and is
    // case-sensitive.
    const std::string name = level ? level->GetName() : std::string("Empty");
    if (name != "Empty" && name.find("Interface") == std::string::npos) {
        if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
            LuaPlus::LuaObject unload = state->GetGlobal("UnloadCityLevel");
            if (unload.IsFunction()) {
                LuaPlus::LuaFunction<void> call(unload);
                call();
            }
        }
    }
    if (IsShownIndex(currentHud))
        GetHud(currentHud).Hide();
}

void GameEngineGameState::OnGlobalDataLoaded()
{
    // The two arrays are matched by position, so they must keep the same order and length as the
    // loop's 3.
    WidgetHud* const targets[] = {&cityHud, &selectCharacterHud, &createCharacterHud};
    const char* const names[] = {"InCityInterface", "SelectCharacter", "CreateCharacter"};
    for (std::size_t i = 0; i < 3; ++i) {
        GUI::Widget* const widget = levelEngine->LoadInterfaceElement(names[i]);
        // Loaded elements begin collapsed, so nothing appears until an overlay is chosen and
        // shown.
        if (widget)
            widget->SetCollapsed(true);
        targets[i]->widget = widget;
    }
}

void GameEngineGameState::SetLoadingScreen(GAF::LoadingScreen* screen)
{
    Corvo::GameEngineGameState::SetLoadingScreen(screen);
    loadingHud.screen = screen;
}

void GameEngineGameState::SetCurrentHud(std::int32_t index)
{
    // The old overlay goes before the index changes, which keeps at most one visible.
    if (IsShownIndex(currentHud))
        GetHud(currentHud).Hide();
    currentHud = index;
    GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent();
    // Outside the game state the index is only stored and Start shows the overlay later. Index 4
    // hides the old one and shows none.
    if (engine && engine->GetCurrentState().IsGameState() && IsShownIndex(currentHud))
        GetHud(currentHud).Show();
}

TrainingState::TrainingState() = default;

TrainingState::~TrainingState() = default;

void TrainingState::Stop()
{
    GAF::GameState::Stop();
    if (auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent()))
        engine->GetParameters()[LSD::Parameters::EnablePicking] = LSD::Parameters::Value::Of(true);
}

void TrainingState::Compute()
{
    if (commands)
        commands->Update();
}

void TrainingState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GAF::GameState::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("GetCommands", this, &TrainingStateGetCommands);
}

void TrainingState::LoadCommands(IPT::CommandParser& parser)
{
    // Releasing first destroys the old category before one with the same name is created. A bare
    // reset would create the new one first.
    ReleaseCommands();
    commands.reset(parser.CreateCategory("TrainingState"));
}

void TrainingState::ReleaseCommands()
{
    commands.reset();
}

} // namespace Quillon
