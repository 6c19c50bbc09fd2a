/*
 * Builds the main menu on the first start and finds it again on later ones.
 */
#include "sledra/src/client/Menus.h"

namespace Sledra {

Menus::~Menus() = default;

void Menus::StartFirstMenu()
{
    if (!FindMenu("MainMenu")) {
        LoadMenusXML();
        CreateMenuFromXmlAndWidget("MainMenu", "MainMenu");
    }
    GAF::Menus::StartFirstMenu();
}

} // namespace Sledra
