/*
 * Makes sure the main menu exists before the base class opens the first one.
 */
#include "alpena/src/client/AlpenaMenus.h"

namespace Alpena {

Menus::~Menus() = default;

void Menus::StartFirstMenu()
{
    if (!FindMenu("MainMenu")) {
        LoadMenusXML();
        CreateMenuFromXmlAndWidget("MainMenu", "MainMenu");
    }
    GAF::Menus::StartFirstMenu();
}

} // namespace Alpena
