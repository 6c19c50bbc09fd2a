/*
 * Builds the character screens' menu set and moves between those menus and the game.
 * StartFirstMenu builds the set unless CreateMenus has already run, then leaves the actual start
 * to the base class. Both ways out work on the GUI's stack of roots: GoAfterIntroMenu, which Lua
 * can call, empties it and then requests the engine's game state, while Escape in the deletion
 * confirmation pops one root and may reset the menu state.
 */
#include "arbor/src/quillon/Menus.h"

#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/GameEngine.h"

namespace Quillon {

namespace {

constexpr const char* kMainMenu = "MainMenu";
constexpr const char* kConfirmDelete = "Popup_ConfirmDeleteCharacter_Modal_Window";

} // namespace

Menus::~Menus() = default;

void Menus::CreateMenus()
{
    // Set before the loading, so StartFirstMenu does not build the set again even when a menu
    // could not be made.
    created = true;
    LoadMenusXML();
    if (!FindMenu(kMainMenu))
        CreateMenuFromXmlAndWidget(kMainMenu, kMainMenu);
    SetFirstMenu(kMainMenu);
    GUI::Root* const confirm = FindMenu(kConfirmDelete) ? FindMenu(kConfirmDelete)
                                                          : CreateMenuFromXmlAndWidget(kConfirmDelete, kConfirmDelete);
    // The scoped connection ends with this object, so the captured this is not called after its
    // destruction.
    if (confirm)
        confirmConnection = confirm->ConnectEscape([this] { OnConfirmDeleteClosed(); });
}

void Menus::StartFirstMenu()
{
    if (!created)
        CreateMenus();
    GAF::Menus::StartFirstMenu();
}

void Menus::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GAF::Menus::RegisterLuaMethods(table);
    table.RegisterObjectDirect("GoAfterIntroMenu", this, &Menus::GoAfterIntroMenu);
}

void Menus::GoAfterIntroMenu()
{
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance()) {
        GUI::RootHandler& roots = gui->GetRootHandler();
        while (!roots.IsEmpty())
            roots.Pop();
    }
    if (auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent())) {
        if (engine->GetGameState())
            engine->SetNextState(*engine->GetGameState());
    }
}

void Menus::OnConfirmDeleteClosed()
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    if (!gui)
        return;
    GUI::RootHandler& roots = gui->GetRootHandler();
    if (!roots.IsEmpty())
        roots.Pop();
    // Looked at after the pop. The null test matters: an empty stack and a missing main menu would
    // otherwise compare equal.
    if (roots.GetTop() && roots.GetTop() == FindMenu(kMainMenu)) {
        if (GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent())
            engine->SetMenuState(std::string());
    }
}

} // namespace Quillon
