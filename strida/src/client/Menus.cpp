#include "strida/src/client/Menus.h"

#include "library/dev/src/gui/Root.h"
#include "library/dev/src/lsd/GameEngine.h"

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
    // The main menu lies at the bottom of the stack whatever was configured
    // first, so that closing every other menu comes back to it.
    if (FindMenu("MainMenu"))
        SetFirstMenu("MainMenu");
    GAF::Menus::StartFirstMenu();
}

} // namespace Strida
