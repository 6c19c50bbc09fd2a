#pragma once

#include "library/dev/src/gaf/Menus.h"

namespace Zandor {

// The ball game's menus: "MainMenu" answers Escape with the engine's exit
// request ("ConfirmExit" unless the global "ToggleExit" is false).
class Menus : public GAF::Menus
{
public:
    void LoadMenusXML() override;

private:
    bool mainMenuCreated = false;
};

} // namespace Zandor
