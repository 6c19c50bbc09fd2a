/*
 * Fills a Lua table with the functions through which scripts use one root. Each closure is tied to
 * its root, and those that need it look it up with MethodRoot at every call, since the root may be
 * gone by then; they then do nothing or return nil or a fixed number. Script arguments are read
 * from index 2, index 1 being the table in a call with a colon. The argument helpers throw on a
 * wrong type, so new functions should be registered through Guarded like the present ones.
 */
#include "library/dev/src/gui/Root.h"

#include <boost/regex.hpp>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/Uri.h"
#include "library/dev/src/sys/Window.h"

namespace GUI {

namespace {

// The root a method was made for; null once it is gone (a script may keep
// the function longer than the root lives).
Root* MethodRoot(lua_State* L)
{
    return LuaPlus::FindUpvalueObject<Root>(L);
}

const char* RootStringArgument(lua_State* L, int arg)
{
    // The type is compared exactly because lua_isstring also accepts numbers, which lua_tostring
    // would then convert in place. The returned text belongs to Lua, so callers that keep it copy
    // it into a std::string.
    if (lua_type(L, arg) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tostring(L, arg);
}

const char* OptionalRootString(lua_State* L, int arg, const char* defaultValue)
{
    // A missing argument and an explicit nil both give the default, while a value of another type
    // still throws.
    return lua_isnoneornil(L, arg) ? defaultValue : RootStringArgument(L, arg);
}

bool RootBooleanArgument(lua_State* L, int arg)
{
    // Without this test lua_toboolean would accept anything and read the number 0 or an empty
    // string as true.
    if (lua_type(L, arg) != LUA_TBOOLEAN)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_toboolean(L, arg) != 0;
}

lua_Number RootNumberArgument(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tonumber(L, arg);
}

uint32_t RatioArgument(lua_State* L, int arg)
{
    const lua_Number value = RootNumberArgument(L, arg);
    // NaN reads as 0, as a negative ratio does.
    return LuaPlus::SaturatingCount<uint32_t>(value);
}

LuaPlus::LuaState* RootStateOf(lua_State* L)
{
    return LuaPlus::LuaState::CastState(L);
}

Widget* StartOfSearch(Root& root, lua_State* L, int arg)
{
    Widget* const given = GetWidgetArgument(L, arg);
    // Without a starting widget the search begins at the root's content.
    return given ? given : &root.GetContent();
}

int FindMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    const std::string pattern = RootStringArgument(L, 2);
    Widget* const start = root ? StartOfSearch(*root, L, 3) : nullptr;
    // An empty pattern gives nil, as does a root that is gone.
    PushWidgetToLua(L, start && !pattern.empty() ? start->Find(pattern) : nullptr);
    return 1;
}

int FindParentMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    const std::string pattern = RootStringArgument(L, 2);
    Widget* const start = root ? StartOfSearch(*root, L, 3) : nullptr;
    Widget* found = nullptr;
    if (start) {
        try {
            // An invalid pattern makes this constructor throw; the handler below reports it on the
            // starting widget, and the script gets nil instead of an error.
            const boost::regex expression(pattern, boost::regex::perl);
            // The starting widget itself is not tested, and the nearest matching ancestor wins.
            // regex_match needs the whole name to match: "list" does not find "list_box", but
            // "list.*" does.
            for (Widget* up = start->GetParent(); up && !found; up = up->GetParent())
                if (boost::regex_match(up->GetName(), expression))
                    found = up;
        } catch (const std::exception&) {
            start->ReportWidgetError("Widget::FindParent failed on pattern " + pattern);
            found = nullptr;
        }
    }
    PushWidgetToLua(L, found);
    return 1;
}

int StartDraggingMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->StartDragging(GetWidgetArgument(L, 2));
    return 0;
}

int StopDraggingMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->StopDragging(GetWidgetArgument(L, 2));
    return 0;
}

int RecomputeLayoutMethod(lua_State*)
{
    return 0;
}

int LoadWidgetMethod(lua_State* L)
{
    const std::string file = RootStringArgument(L, 2);
    const std::string widgetName = RootStringArgument(L, 3);
    WindowHandler* const gui = WindowHandler::PeekInstance();
    // The file is looked up by its normalised address text. A missing handler, document or widget
    // all end in nil for the script.
    ParsedXML* const document = gui ? gui->GetXMLManager().Get(SYS::Uri(file).ToString()) : nullptr;
    Widget* const widget = document ? document->PrivateLoadWidget(widgetName) : nullptr;
    if (!widget) {
        lua_pushnil(L);
        return 1;
    }
    // Connections are loaded once the widget exists, into the Lua state of the calling script.
    document->LoadConnections(RootStateOf(L), widget);
    PushWidgetToLua(L, widget);
    return 1;
}

// Iterator returned by ChildrenMethod. Its first upvalue is the list and its second the index last
// given out, so two loops over the same widget do not disturb each other. For two children the
// calls return entry 1, entry 2 and then nil, which ends a generic for loop.
int NextChildOfTable(lua_State* L)
{
    const int index = static_cast<int>(lua_tonumber(L, lua_upvalueindex(2))) + 1;
    lua_pushnumber(L, index);
    // lua_replace stores the new index in the upvalue and pops it, so the child pushed next is the
    // single result on top.
    lua_replace(L, lua_upvalueindex(2));
    lua_rawgeti(L, lua_upvalueindex(1), index);
    return 1;
}

int ChildrenMethod(lua_State* L)
{
    Widget* const widget = GetWidgetArgument(L, 2);
    const std::vector<Widget*>* const children = widget ? widget->GetChildren() : nullptr;
    // Nil is returned for a missing widget only. A widget without children still gives an
    // iterator, which ends at its first call.
    if (!widget) {
        lua_pushnil(L);
        return 1;
    }
    // The children as they are now: slots run while iterating may change the list.
    lua_createtable(L, children ? static_cast<int>(children->size()) : 0, 0);
    // The absolute index stays valid while children are pushed above the list.
    const int list = lua_gettop(L);
    if (children) {
        int index = 0;
        for (Widget* const child : *children) {
            PushWidgetToLua(L, child);
            lua_rawseti(L, list, ++index);
        }
    }
    // The order of the pushes sets the upvalue numbers: the list becomes 1 and the starting index
    // 0 becomes 2, as NextChildOfTable expects.
    lua_pushnumber(L, 0);
    lua_pushcclosure(L, &LuaPlus::Guarded<&NextChildOfTable>, 2);
    return 1;
}

int FileDialog(lua_State* L, int mode)
{
    const std::string filter = OptionalRootString(L, 2, "*.*");
    OptionalRootString(L, 3, "");
    std::string path = OptionalRootString(L, 4, "");
    // Backslashes become slashes before the path reaches the dialog, so maps\one is passed as
    // maps/one.
    std::replace(path.begin(), path.end(), '\\', '/');
    WindowHandler* const gui = WindowHandler::PeekInstance();
    SYS::Window* const window = gui ? gui->GetGameWindow() : nullptr;
    // Without a game window, or when the dialog reports failure, the script gets nil and so can
    // tell this from a path.
    if (!window || !window->ShowFileDialog(filter, std::string(), path, mode)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

int GetOpenFileNameMethod(lua_State* L)
{
    return FileDialog(L, 0);
}

int GetSaveFileNameMethod(lua_State* L)
{
    return FileDialog(L, 1);
}

int GetWidthMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    // The value -1 tells a script that the root is gone, as no real width is negative.
    lua_pushnumber(L, root ? root->GetWidth() : -1);
    return 1;
}

int GetHeightMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    lua_pushnumber(L, root ? root->GetHeight() : -1);
    return 1;
}

LuaPlus::LuaObject FunctionArgument(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TFUNCTION)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return LuaPlus::LuaObject(RootStateOf(L), L, arg);
}

int SetEscapeSignalMethod(lua_State* L)
{
    // The argument is checked before the root is looked up, so a wrong type is reported even if
    // the root no longer exists.
    const LuaPlus::LuaObject function = FunctionArgument(L, 2);
    if (Root* const root = MethodRoot(L))
        root->SetEscapeFunction(function);
    return 0;
}

int OverrideEscapeSignalMethod(lua_State* L)
{
    const LuaPlus::LuaObject function = FunctionArgument(L, 2);
    if (Root* const root = MethodRoot(L))
        root->OverrideEscape(function);
    return 0;
}

int UpdateFocusMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    Widget* const widget = GetWidgetArgument(L, 2);
    // A nil widget is ignored here, because SetFocusIfInRoot would take null as a request to
    // remove the focus; scripts have RemoveFocus for that.
    if (root && widget)
        root->SetFocusIfInRoot(widget);
    return 0;
}

int WidgetUnderMouseMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    PushWidgetToLua(L, root ? root->GetPressable() : nullptr);
    return 1;
}

int RemoveFocusMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->RemoveFocus();
    return 0;
}

int CloseMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->Close();
    return 0;
}

int LaunchWebBrowserMethod(lua_State* L)
{
    const std::string address = RootStringArgument(L, 2);
    // Only web pages: a script must not open the player's files or programs.
    if (!SYS::IsWebAddress(address)) {
        // A refused address is logged and the script carries on without an error.
        SYS_LOG_WARN(logger, "Root", "LaunchWebBrowser: \"%s\" is not a web address", address.c_str());
        return 0;
    }
    SYS::OpenWithShell(address);
    return 0;
}

int SetHandleKeyboardMethod(lua_State* L)
{
    const bool value = RootBooleanArgument(L, 2);
    if (Root* const root = MethodRoot(L))
        root->SetHandleKeyboard(value);
    return 0;
}

int GlobalPositionXMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    lua_pushnumber(L, root ? root->GetContent().GlobalPositionX() : 0);
    return 1;
}

int GlobalPositionYMethod(lua_State* L)
{
    Root* const root = MethodRoot(L);
    lua_pushnumber(L, root ? root->GetContent().GlobalPositionY() : 0);
    return 1;
}

int SetAspectRatioMethod(lua_State* L)
{
    const uint32_t ratioWidth = RatioArgument(L, 2);
    const uint32_t ratioHeight = RatioArgument(L, 3);
    if (Root* const root = MethodRoot(L))
        root->SetAspectRatio(ratioWidth, ratioHeight);
    return 0;
}

int ClearAspectRatioMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->ClearAspectRatio();
    return 0;
}

int ShowRootBackgroundMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->GetBackground().SetVisibility(true);
    return 0;
}

int HideRootBackgroundMethod(lua_State* L)
{
    if (Root* const root = MethodRoot(L))
        root->GetBackground().SetVisibility(false);
    return 0;
}

int SetRootBackgroundColorMethod(lua_State* L)
{
    const std::string colour = RootStringArgument(L, 2);
    if (Root* const root = MethodRoot(L))
        root->GetBackground().SetEnabledColor(GetColorByString(colour));
    return 0;
}

int RenderToTextureMethod(lua_State* L)
{
    const std::string texture = RootStringArgument(L, 2);
    if (Root* const root = MethodRoot(L))
        root->RenderToTexture(texture);
    return 0;
}

int RenderShrunkMethod(lua_State* L)
{
    const std::string texture = RootStringArgument(L, 2);
    if (Root* const root = MethodRoot(L))
        root->RenderToTextureWithShrunkWidgetSize(texture);
    return 0;
}

} // namespace

void Root::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    // The table of names is shared by all roots and holds plain functions; the link to a
    // particular root is added below, when each closure is made.
    static const struct
    {
        const char* name;
        lua_CFunction function;
    } kMethods[] = {
        {"Find", &LuaPlus::Guarded<&FindMethod>},
        {"FindParent", &LuaPlus::Guarded<&FindParentMethod>},
        {"StartDragging", &LuaPlus::Guarded<&StartDraggingMethod>},
        {"StopDragging", &LuaPlus::Guarded<&StopDraggingMethod>},
        {"RecomputeLayout", &LuaPlus::Guarded<&RecomputeLayoutMethod>},
        {"LoadWidget", &LuaPlus::Guarded<&LoadWidgetMethod>},
        {"Children", &LuaPlus::Guarded<&ChildrenMethod>},
        {"GetOpenFileName", &LuaPlus::Guarded<&GetOpenFileNameMethod>},
        {"GetSaveFileName", &LuaPlus::Guarded<&GetSaveFileNameMethod>},
        {"GetWidth", &LuaPlus::Guarded<&GetWidthMethod>},
        {"GetHeight", &LuaPlus::Guarded<&GetHeightMethod>},
        {"SetEscapeSignal", &LuaPlus::Guarded<&SetEscapeSignalMethod>},
        {"OverrideEscapeSignal", &LuaPlus::Guarded<&OverrideEscapeSignalMethod>},
        {"UpdateFocus", &LuaPlus::Guarded<&UpdateFocusMethod>},
        {"WidgetUnderMouse", &LuaPlus::Guarded<&WidgetUnderMouseMethod>},
        {"RemoveFocus", &LuaPlus::Guarded<&RemoveFocusMethod>},
        {"Close", &LuaPlus::Guarded<&CloseMethod>},
        {"LaunchWebBrowser", &LuaPlus::Guarded<&LaunchWebBrowserMethod>},
        {"SetHandleKeyboard", &LuaPlus::Guarded<&SetHandleKeyboardMethod>},
        {"GlobalPositionX", &LuaPlus::Guarded<&GlobalPositionXMethod>},
        {"GlobalPositionY", &LuaPlus::Guarded<&GlobalPositionYMethod>},
        {"SetAspectRatio", &LuaPlus::Guarded<&SetAspectRatioMethod>},
        {"ClearAspectRatio", &LuaPlus::Guarded<&ClearAspectRatioMethod>},
        {"ShowRootBackground", &LuaPlus::Guarded<&ShowRootBackgroundMethod>},
        {"HideRootBackground", &LuaPlus::Guarded<&HideRootBackgroundMethod>},
        {"SetRootBackgroundColor", &LuaPlus::Guarded<&SetRootBackgroundColorMethod>},
        {"RenderToTexture", &LuaPlus::Guarded<&RenderToTextureMethod>},
        {"RenderToTextureWithShrunkWidgetSizeAndResizeThisRoot", &LuaPlus::Guarded<&RenderShrunkMethod>},
    };
    lua_State* const L = table.GetCState();
    table.Push(L);
    for (const auto& method : kMethods) {
        // The closure lies on top with the table just beneath it, hence index -2. lua_setfield
        // pops the closure, so the table is on top again for the next entry, and an existing field
        // of the same name is replaced.
        LuaPlus::PushObjectClosure(L, method.function, this);
        lua_setfield(L, -2, method.name);
    }
    // Removes the table pushed before the loop, leaving the Lua stack at its former height.
    lua_pop(L, 1);
}

} // namespace GUI
