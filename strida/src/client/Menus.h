#pragma once

#include "library/dev/src/gaf/Menus.h"

namespace Strida {

// The race's menus: "MainMenu" from "Menus.ui", whose Escape asks to leave.
class Menus : public GAF::Menus
{
public:
    ~Menus() override;

    // Loads the menus file and makes "MainMenu" once, then the base's start.
    void StartFirstMenu() override;
};

} // namespace Strida
