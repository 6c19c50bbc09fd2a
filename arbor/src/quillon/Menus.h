#pragma once

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gaf/Menus.h"

namespace Quillon {

// The character screens' menus: "MainMenu" first, the confirmation of a
// character's deletion, and "GoAfterIntroMenu" for the scripts.
class Menus : public GAF::Menus
{
public:
    ~Menus() override;

    // The menu set, made once from "Menus.ui".
    virtual void CreateMenus();
    // Makes the menu set on first use.
    void StartFirstMenu() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Closes every window of the stack; the game state comes next.
    void GoAfterIntroMenu();

private:
    // The confirmation closed: back to the menu state under "MainMenu".
    void OnConfirmDeleteClosed();

    bool created = false;
    boost::signals2::scoped_connection confirmConnection;
};

} // namespace Quillon
