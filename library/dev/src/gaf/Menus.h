#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Symbol.h"

struct lua_State;

namespace GUI {
class Dialog;
class ParsedXML;
class Root;
class RootHandler;
class Widget;
class WindowHandler;
} // namespace GUI

namespace GAF {

// The game's menu screens: named GUI roots, most of them dialogs built from
// "Menus.ui", shown on the GUI's root stack. The menus own their roots.
class Menus : public virtual LuaPlus::Bound
{
public:
    Menus();
    // Takes every registered root off the root stack and deletes it.
    virtual ~Menus();
    Menus(const Menus&) = delete;
    Menus& operator=(const Menus&) = delete;

    // Reads "Menus.ui" of the "Interface" directory once it can be read.
    virtual void LoadMenusXML();
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    // Empties the root stack, then pushes the first menu and the pending ones.
    virtual void StartFirstMenu();

    void SetFirstMenu(const std::string& name) { firstMenu = name; }
    const std::string& GetFirstMenu() const { return firstMenu; }
    GUI::ParsedXML* GetMenusDocument() const { return menusDocument; }

    GUI::Root* FindMenu(const std::string& name) const;
    GUI::Root* CreateMenuFromXmlAndWidget(const std::string& menuName, const std::string& widgetName);
    // Null when the name is already registered.
    GUI::Dialog* CreateEmptyDialog(const std::string& name);
    GUI::Root* CreateEmptyRoot(const std::string& name);
    // The widget loaded from the file of the "Interface" directory into the
    // menu (created as an empty dialog when missing); null when the file does
    // not exist.
    GUI::Widget* LoadXmlWidgetInMenu(const std::string& file, const std::string& widgetName,
                                     const std::string& menuName);
    void DeleteMenu(const std::string& name);

    bool PushMenu(const std::string& name);
    // Pops the top root, hiding it when it is a dialog.
    void PopMenu();
    void PopAll();
    void ToggleMenu(const std::string& name);
    bool SetMenu(const std::string& name);
    bool IsMenuOpened(const std::string& name) const;

    void SetMenuStack(const std::vector<std::string>& names);
    const std::deque<std::string>& GetMenuStack() const { return menuStack; }

    // Shows or hides a menu dialog's main widget, marking both flags as set
    // by code so that a reset of the widget keeps them; true when it was
    // shown or hidden by this call.
    static bool ShowDialog(GUI::Root& root, bool show);

private:
    GUI::RootHandler& Roots() const;
    LuaPlus::LuaState* GuiLuaState() const;
    std::string InterfacePath(const std::string& file) const;
    GUI::Root* Register(const std::string& name, GUI::Root* root);
    void PushRoot(GUI::Root& root);
    void PopTop(bool hide);

    // Lua face: results as tables (nil for no root or widget).
    LuaPlus::LuaObject GetMenuLua(const std::string& name);
    LuaPlus::LuaObject LoadMenuInInterfaceLua(const std::string& file, const std::string& name);
    LuaPlus::LuaObject CreateMenuLua(const std::string& name);
    LuaPlus::LuaObject CreateEmptyRootLua(const std::string& name);
    LuaPlus::LuaObject LoadXmlWidgetInMenuLua(const std::string& file, const std::string& widgetName,
                                              const std::string& menuName);
    LuaPlus::LuaObject TopMenuLua();
    int SetMenuStackLua(lua_State* L);
    LuaPlus::LuaObject RootTable(GUI::Root* root) const;

    GUI::WindowHandler* const gui;
    std::string firstMenu = "MainMenu";
    GUI::ParsedXML* menusDocument = nullptr;
    std::map<SYS::Symbol, GUI::Root*> menus;
    std::deque<std::string> menuStack;
};

class NullMenus : public Menus
{
};

} // namespace GAF
