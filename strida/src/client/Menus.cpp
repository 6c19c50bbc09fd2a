#include "client/Menus.h"

#include "gui/Root.h"
#include "lsd/GameEngine.h"

namespace Strida {

Menus::~Menus() = default;

void Menus::StartFirstMenu()
{
    if (!FindMenu("MainMenu")) {
        LoadMenusXML();
        if (GUI::Root* const root = CreateMenuFromXmlAndWidget("MainMenu", "MainMenu"))
            // Escape on the main menu: the engine's exit confirmation (none
            // when the scripts set "ToggleExit" to false).
            root->ConnectEscape([] {
                if (auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent()))
                    engine->OpenExitMenu();
            });
    }
    GAF::Menus::StartFirstMenu();
}

} // namespace Strida
