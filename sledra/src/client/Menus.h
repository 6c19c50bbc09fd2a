#pragma once

#include "library/dev/src/gaf/Menus.h"

namespace Sledra {

// The race's menus: "MainMenu" from the menus file.
class Menus : public GAF::Menus
{
public:
    ~Menus() override;

    // Loads the menus file and makes "MainMenu" once, then the base's start.
    void StartFirstMenu() override;
};

} // namespace Sledra
