/*
 * Loads the menus through the base class and, once, builds the main menu whose Escape opens the
 * engine's exit menu.
 */
#include "zandor/src/Menus.h"

#include "library/dev/src/gui/Root.h"
#include "library/dev/src/lsd/GameEngine.h"

namespace Zandor {

void Menus::LoadMenusXML()
{
    GAF::Menus::LoadMenusXML();
    // Creating the menu reads the file again through here.
    if (!GetMenusDocument() || mainMenuCreated)
        return;
    // Set before creation: the nested call then returns above instead of recursing.
    mainMenuCreated = true;
    GUI::Root* const mainMenu = CreateMenuFromXmlAndWidget("MainMenu", "MainMenu");
    if (!mainMenu)
        return;
    mainMenu->ConnectEscape([] {
        if (auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent()))
            engine->OpenExitMenu();
    });
}

} // namespace Zandor
