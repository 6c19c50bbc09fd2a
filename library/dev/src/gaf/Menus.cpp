/*
 * Keeps the game's screens as a map from name to GUI root and shows them on the GUI's root stack.
 * New roots go through Register, which accepts a name once and publishes the root in Lua; showing
 * and hiding go through PushRoot and PopTop, which combine the stack change with the visibility of
 * a dialog's main widget. The map owns the roots and the stack only points at them, so a root must
 * be off the stack before it is deleted. Scripts drive the same methods, through wrappers where a
 * root or widget is returned as a table.
 */
#include "library/dev/src/gaf/Menus.h"

#include <lua.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gui/Dialog.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace GAF {

Menus::Menus() : gui(GUI::WindowHandler::GetInstance()) {}

Menus::~Menus()
{
    GUI::RootHandler& roots = Roots();
    for (const auto& entry : menus) {
        GUI::Root* const root = entry.second;
        // The stack does not own its roots: none may stay on it once freed.
        while (roots.Contains(root)) {
            if (roots.GetTop() == root)
                roots.Pop();
            else
                roots.RemoveRoot(root);
        }
        delete root;
    }
    menus.clear();
    // Last, because the loop above still reaches the root stack through the handler obtained in
    // the constructor.
    GUI::WindowHandler::ReleaseInstance();
}

GUI::RootHandler& Menus::Roots() const
{
    return gui->GetRootHandler();
}

LuaPlus::LuaState* Menus::GuiLuaState() const
{
    // The fallback lets menus be registered in Lua while the window handler has no state of its
    // own.
    return gui->GetLuaState() ? gui->GetLuaState() : LUA::GetGlobalState();
}

std::string Menus::InterfacePath(const std::string& file) const
{
    const GameEngine* const engine = GameEngine::GetCurrent();
    return SYS::JoinPath(engine ? engine->GetInitializer().GetDirectory("Interface") : std::string(), file);
}

void Menus::LoadMenusXML()
{
    // A loaded document is kept and not read again. After a failure the pointer stays null, so the
    // next call tries once more.
    if (menusDocument)
        return;
    const std::string path = InterfacePath("Menus.ui");
    menusDocument = gui->GetXMLManager().Get(path);
    if (!menusDocument)
        SYS_LOG_ERROR(logger, "Menus", "Menus file '%s' does not exist.", path.c_str());
}

GUI::Root* Menus::FindMenu(const std::string& name) const
{
    const auto found = menus.find(SYS::Symbol::FromString(name));
    return found == menus.end() ? nullptr : found->second;
}

// Takes ownership of root either way: it is stored, or deleted when the name is taken. After a
// null result the caller must not use its pointer again. The menu already registered is left as it
// was.
GUI::Root* Menus::Register(const std::string& name, GUI::Root* root)
{
    if (!menus.emplace(SYS::Symbol::FromString(name), root).second) {
        delete root;
        return nullptr;
    }
    root->RegisterInLua(GuiLuaState(), name);
    return root;
}

GUI::Root* Menus::CreateMenuFromXmlAndWidget(const std::string& menuName, const std::string& widgetName)
{
    // A taken name returns the existing menu, whatever widgetName says, whereas CreateEmptyDialog
    // and CreateEmptyRoot return null for it.
    if (GUI::Root* const registered = FindMenu(menuName)) {
        SYS_LOG_WARN(logger, "Menus", "Menu %s has already been registered ", menuName.c_str());
        return registered;
    }
    LoadMenusXML();
    GUI::Dialog* const dialog = new GUI::Dialog;
    if (!dialog->LoadWidget(menusDocument, widgetName)) {
        // The dialog is not registered yet, so nothing else would free it.
        delete dialog;
        SYS_LOG_WARN(logger, "Menus", "Menu %s is not in XML ", menuName.c_str());
        return nullptr;
    }
    return Register(menuName, dialog);
}

GUI::Dialog* Menus::CreateEmptyDialog(const std::string& name)
{
    // The cast holds because Register returns either the very pointer it was given, here a Dialog,
    // or null.
    return static_cast<GUI::Dialog*>(Register(name, new GUI::Dialog));
}

GUI::Root* Menus::CreateEmptyRoot(const std::string& name)
{
    return Register(name, new GUI::Root);
}

GUI::Widget* Menus::LoadXmlWidgetInMenu(const std::string& file, const std::string& widgetName,
                                        const std::string& menuName)
{
    const std::string path = InterfacePath(file);
    // Checked before the menu is looked up or created, so a wrong file name does not leave an
    // empty dialog registered.
    if (!SYS::MultiFileSystem::Instance().Exists(path)) {
        SYS_LOG_ERROR(logger, "Menus", "Menus file '%s' does not exist (with current path=%s)", path.c_str(),
                      SYS::GetCurrentPath().c_str());
        return nullptr;
    }
    GUI::Root* root = FindMenu(menuName);
    // The name was just found to be free, so CreateEmptyDialog cannot return null here.
    if (!root)
        root = CreateEmptyDialog(menuName);
    return root->LoadWidget(gui->GetXMLManager().Get(path), widgetName);
}

void Menus::DeleteMenu(const std::string& name)
{
    const auto found = menus.find(SYS::Symbol::FromString(name));
    if (found == menus.end())
        return;
    GUI::Root* const root = found->second;
    // Out of the map before it is hidden, so nothing that runs during the hiding can find the menu
    // by name and push it again.
    menus.erase(found);
    GUI::RootHandler& roots = Roots();
    // A root on top is hidden as it leaves; the loop below then removes further occurrences
    // without touching visibility.
    if (roots.GetTop() == root)
        PopTop(true);
    // Every occurrence, not only the lowest: the root is freed below.
    while (roots.Contains(root)) {
        if (roots.GetTop() == root)
            roots.Pop();
        else
            roots.RemoveRoot(root);
    }
    delete root;
}

bool Menus::ShowDialog(GUI::Root& root, bool show)
{
    GUI::Dialog* const dialog = dynamic_cast<GUI::Dialog*>(&root);
    GUI::Widget* const widget = dialog ? dialog->GetMainWidget() : nullptr;
    if (!widget)
        return false;
    // The widget is already in the wanted state, so its flags stay as they are and
    // visibility_changed() is called directly. The false result keeps PushRoot from moving the
    // focus.
    if (widget->IsVisible() == show) {
        widget->Call("visibility_changed()");
        return false;
    }
    widget->SetVisibility(show);
    widget->SetCollapsed(!show);
    return true;
}

void Menus::PushRoot(GUI::Root& root)
{
    Roots().Push(&root);
    // A dialog hidden when it was pushed again gave no focus then (a hidden
    // widget takes none): the widget clicked last kept it, and Return
    // answered with it instead of the first one.
    if (ShowDialog(root, true))
        root.FocusFirst();
}

void Menus::PopTop(bool hide)
{
    // Fetched before Pop because hiding comes after it. The pointer remains valid, as the stack
    // does not free what it drops.
    GUI::Root* const top = Roots().GetTop();
    if (!top)
        return;
    Roots().Pop();
    if (hide)
        ShowDialog(*top, false);
}

bool Menus::PushMenu(const std::string& name)
{
    GUI::Root* const root = FindMenu(name);
    if (!root) {
        SYS_LOG_WARN(logger, "Menus", "Tried to push unexistant menu %s", name.c_str());
        return false;
    }
    SYS_LOG_INFO(logger, "Menus", "Pushing menu %s on root stack", name.c_str());
    PushRoot(*root);
    return true;
}

void Menus::PopMenu()
{
    PopTop(true);
}

void Menus::PopAll()
{
    while (Roots().GetTop())
        PopTop(true);
}

void Menus::ToggleMenu(const std::string& name)
{
    GUI::Root* const root = FindMenu(name);
    if (!root)
        return;
    // Only the top counts as open. A menu further down is pushed again and may then be on the
    // stack twice, which is why the deleting code removes every occurrence.
    if (Roots().GetTop() == root)
        PopTop(true);
    else
        PushRoot(*root);
}

bool Menus::SetMenu(const std::string& name)
{
    GUI::Root* const root = FindMenu(name);
    if (!root)
        return false;
    // The name was looked up first, so an unknown menu leaves the stack unchanged. The old top is
    // popped but not hidden: its main widget keeps its visible flag, unlike with PopMenu.
    PopTop(false);
    PushRoot(*root);
    return true;
}

bool Menus::IsMenuOpened(const std::string& name) const
{
    GUI::Root* const root = FindMenu(name);
    return root && Roots().Contains(root);
}

void Menus::StartFirstMenu()
{
    // Popped directly instead of through PopAll, so dialogs are not hidden on the way out.
    while (Roots().GetTop())
        Roots().Pop();
    SYS_LOG_INFO(logger, "Menus", "Entering First Game Menu");
    PushMenu(firstMenu);
    // Pending names go above the first menu in order: with "A" and "B" waiting, the stack ends as
    // first menu, A, B, with B on top. The queue is drained, so the names serve one start only; an
    // unknown one logs a warning and is dropped.
    while (!menuStack.empty()) {
        const std::string name = menuStack.front();
        PushMenu(name);
        menuStack.pop_front();
    }
}

void Menus::SetMenuStack(const std::vector<std::string>& names)
{
    // Replaces names still waiting. Nothing is shown until StartFirstMenu runs.
    menuStack.assign(names.begin(), names.end());
}

LuaPlus::LuaObject Menus::RootTable(GUI::Root* root) const
{
    return root ? root->GetLuaObject(GuiLuaState()) : LuaPlus::LuaObject();
}

LuaPlus::LuaObject Menus::GetMenuLua(const std::string& name)
{
    return RootTable(FindMenu(name));
}

LuaPlus::LuaObject Menus::LoadMenuInInterfaceLua(const std::string& file, const std::string& name)
{
    // One name serves twice: it selects the widget in the file and the menu that receives it.
    return LoadXmlWidgetInMenuLua(file, name, name);
}

LuaPlus::LuaObject Menus::CreateMenuLua(const std::string& name)
{
    return RootTable(CreateMenuFromXmlAndWidget(name, name));
}

LuaPlus::LuaObject Menus::CreateEmptyRootLua(const std::string& name)
{
    return RootTable(CreateEmptyRoot(name));
}

LuaPlus::LuaObject Menus::LoadXmlWidgetInMenuLua(const std::string& file, const std::string& widgetName,
                                                 const std::string& menuName)
{
    GUI::Widget* const widget = LoadXmlWidgetInMenu(file, widgetName, menuName);
    return widget ? widget->GetLuaObject(GuiLuaState()) : LuaPlus::LuaObject();
}

LuaPlus::LuaObject Menus::TopMenuLua()
{
    return RootTable(Roots().GetTop());
}

// Names from the first argument on, up to the first one that is no string
// (a number included).
int Menus::SetMenuStackLua(lua_State* L)
{
    std::vector<std::string> names;
    // Index 1 holds the table, so names start at 2. lua_type is used because lua_isstring also
    // accepts numbers: "A", "B", 3, "C" gives A and B, and C is not reached. No names at all
    // empties the pending list.
    for (int index = 2; index <= lua_gettop(L) && lua_type(L, index) == LUA_TSTRING; ++index) {
        std::size_t length = 0;
        const char* const text = lua_tolstring(L, index, &length);
        names.emplace_back(text, length);
    }
    SetMenuStack(names);
    return 0;
}

void Menus::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Menus* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("PushMenu", self, &Menus::PushMenu);
    table.RegisterObjectDirect("ToggleMenu", self, &Menus::ToggleMenu);
    table.RegisterObjectDirect("SetMenu", self, &Menus::SetMenu);
    table.RegisterObjectDirect("SetFirstMenu", self, &Menus::SetFirstMenu);
    table.RegisterObjectDirect("PopMenu", self, &Menus::PopMenu);
    table.RegisterObjectDirect("PopAll", self, &Menus::PopAll);
    table.RegisterObjectDirect("GoToFirstMenu", self, &Menus::StartFirstMenu);
    table.RegisterObjectDirect("IsMenuOpened", self, &Menus::IsMenuOpened);
    table.RegisterObjectDirect("GetMenu", self, &Menus::GetMenuLua);
    table.RegisterObjectDirect("LoadMenuInInterface", self, &Menus::LoadMenuInInterfaceLua);
    table.RegisterObjectDirect("CreateMenu", self, &Menus::CreateMenuLua);
    table.RegisterObjectDirect("CreateEmptyRoot", self, &Menus::CreateEmptyRootLua);
    table.RegisterObjectDirect("LoadXmlWidgetInMenu", self, &Menus::LoadXmlWidgetInMenuLua);
    table.RegisterObjectDirect("DeleteMenu", self, &Menus::DeleteMenu);
    // Registered as a functor because it takes a variable number of arguments and has to read them
    // from the raw Lua state; the typed methods have fixed parameters.
    table.RegisterObjectFunctor("SetMenuStack", &Menus::SetMenuStackLua);
    table.RegisterObjectDirect("TopMenu", self, &Menus::TopMenuLua);
}

} // namespace GAF
