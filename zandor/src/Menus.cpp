#include "src/Menus.h"

#include "gui/Root.h"
#include "lsd/GameEngine.h"

namespace Zandor {

void Menus::LoadMenusXML()
{
    GAF::Menus::LoadMenusXML();
    // Creating the menu reads the file again through here.
    if (!GetMenusDocument() || mainMenuCreated)
        return;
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
