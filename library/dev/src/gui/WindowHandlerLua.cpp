/*
 * Publishes the window handler to scripts as the global table "GUI". RegisterLuaMethods binds the
 * table to the handler and registers the member functions; each of these finds its argument
 * through FirstArgument, acts on the root stack, the settings, the screen files or the textures,
 * and returns how many results it pushed. Settings go straight into the members that the C++
 * getters read, so script and engine share one state. The debug switch alone lives outside the
 * handler, as a variable of this unit.
 */
#include "library/dev/src/gui/WindowHandler.h"

#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Uri.h"

namespace GUI {

namespace {

bool guiDebugSwitch = false;

// Tests the type before converting, because lua_toboolean takes any value: a missing argument
// would read as false and the number 0 as true. The exception stops the call before its setting is
// touched.
bool ExactBoolean(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TBOOLEAN)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_toboolean(L, arg) != 0;
}

lua_Number ExactNumber(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tonumber(L, arg);
}

// Numbers are refused too, although lua_tostring would convert them. The text belongs to Lua and
// is valid only while the value is on the stack, so callers copy it into a std::string at once.
const char* ExactText(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tostring(L, arg);
}

} // namespace

bool WindowHandler::IsDebugOn()
{
    return guiDebugSwitch;
}

void WindowHandler::RegisterLuaMethods(LuaPlus::LuaState* state)
{
    // Stored before the null test, so registering with null makes GetLuaState return null again.
    luaState = state;
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    // An existing "GUI" table is extended, not replaced, so entries already in it under other
    // names survive.
    LuaPlus::LuaObject gui = globals["GUI"];
    if (!gui.IsTable())
        gui = globals.CreateTable("GUI");
    LuaPlus::BindObject(gui, this);
    gui.Register("PushRoot", *this, &WindowHandler::PushRootLua);
    // PopDialog and PopRoot are two names for one function, as are PopAllDialogs and PopAllRoots
    // below; a change to the handler method affects both.
    gui.Register("PopDialog", *this, &WindowHandler::PopRootLua);
    gui.Register("PopRoot", *this, &WindowHandler::PopRootLua);
    gui.Register("PopAllDialogs", *this, &WindowHandler::PopAllRootsLua);
    gui.Register("PopAllRoots", *this, &WindowHandler::PopAllRootsLua);
    gui.Register("GetTopDialog", *this, &WindowHandler::GetTopDialogLua);
    gui.Register("SwitchDebug", *this, &WindowHandler::SwitchDebugLua);
    gui.Register("Print", *this, &WindowHandler::PrintLua);
    gui.Register("LoadUI", *this, &WindowHandler::LoadUILua);
    gui.Register("SetGloballyHandlingKeyboard", *this, &WindowHandler::SetGloballyHandlingKeyboardLua);
    gui.Register("SetGloballyHandlingSpace", *this, &WindowHandler::SetGloballyHandlingSpaceLua);
    gui.Register("PackAllTextures", *this, &WindowHandler::PackAllTexturesLua);
    gui.Register("SetTooltipDisplayDelayInMs", *this, &WindowHandler::SetTooltipDisplayDelayInMsLua);
    gui.Register("SetTabEnabledWhenNoWidgetIsFocused", *this, &WindowHandler::SetTabEnabledWhenNoWidgetIsFocusedLua);
    gui.Register("IsDrawingRightToLeft", *this, &WindowHandler::IsDrawingRightToLeftLua);
    gui.Register("SetRightToLeft", *this, &WindowHandler::SetRightToLeftLua);
    gui.Register("GetMousePos", *this, &WindowHandler::GetMousePosLua);
}

int WindowHandler::FirstArgument(lua_State* L) const
{
    // GUI:f(...) passes the GUI table first; GUI.f(...) does not.
    if (lua_type(L, 1) != LUA_TTABLE)
        return 1;
    // Being a table is not enough, since the argument itself may be one. GUI:PushRoot(r) has the
    // GUI table at 1 and r at 2, giving 2; GUI.PushRoot(r) has r's table at 1, which is not this
    // handler, giving 1.
    const bool self = LuaPlus::ToObject<WindowHandler>(L, 1) == this;
    return self ? 2 : 1;
}

int WindowHandler::PushRootLua(lua_State* L)
{
    // Anything but a root's own table (a widget's included) is ignored.
    if (Root* const root = Root::FromLua(L, FirstArgument(L)))
        rootHandler->Push(root);
    return 0;
}

int WindowHandler::PopRootLua(lua_State*)
{
    rootHandler->Pop();
    return 0;
}

int WindowHandler::PopAllRootsLua(lua_State*)
{
    rootHandler->PopAll();
    return 0;
}

int WindowHandler::GetTopDialogLua(lua_State* L)
{
    Root* const top = rootHandler->GetTop();
    // An empty stack gives an explicit nil, so the script gets one result either way.
    if (!top) {
        lua_pushnil(L);
        return 1;
    }
    top->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

int WindowHandler::SwitchDebugLua(lua_State*)
{
    guiDebugSwitch = !guiDebugSwitch;
    // Only switching on shows the mouse; switching off leaves it as it is. Without a device
    // manager the switch still flips.
    if (guiDebugSwitch)
        if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance())
            devices->GetMouse().ShowMouse();
    return 0;
}

int WindowHandler::PrintLua(lua_State* L)
{
    PrintLUA(ExactText(L, FirstArgument(L)));
    return 0;
}

int WindowHandler::LoadUILua(lua_State* L)
{
    const SYS::Uri file(std::string(ExactText(L, FirstArgument(L))));
    // The cache is asked for the text the Uri yields, not for the string the script passed. A file
    // that cannot be loaded returns no result, which reads as nil in an assignment.
    ParsedXML* const document = GetXMLManager().Get(file.ToString());
    if (!document)
        return 0;
    document->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
    return 1;
}

int WindowHandler::SetGloballyHandlingKeyboardLua(lua_State* L)
{
    // The argument is checked before the assignment, so a wrong type leaves the old value in
    // place. The other setters below work the same way.
    globallyHandlingKeyboard = ExactBoolean(L, FirstArgument(L));
    return 0;
}

int WindowHandler::SetGloballyHandlingSpaceLua(lua_State* L)
{
    globallyHandlingSpace = ExactBoolean(L, FirstArgument(L));
    return 0;
}

int WindowHandler::PackAllTexturesLua(lua_State*)
{
    TextureHandler::GetInstance()->PackAllTextures();
    TextureHandler::ReleaseInstance();
    return 0;
}

int WindowHandler::SetTooltipDisplayDelayInMsLua(lua_State* L)
{
    const lua_Number ms = ExactNumber(L, FirstArgument(L));
    // NaN reads as no delay, like any other number that is not above 0.
    tooltipDelayMs = LuaPlus::SaturatingCount<uint32_t>(ms);
    return 0;
}

int WindowHandler::SetTabEnabledWhenNoWidgetIsFocusedLua(lua_State* L)
{
    tabWithoutFocus = ExactBoolean(L, FirstArgument(L));
    return 0;
}

int WindowHandler::IsDrawingRightToLeftLua(lua_State* L)
{
    lua_pushboolean(L, rightToLeft);
    return 1;
}

int WindowHandler::SetRightToLeftLua(lua_State* L)
{
    rightToLeft = ExactBoolean(L, FirstArgument(L));
    return 0;
}

int WindowHandler::GetMousePosLua(lua_State* L)
{
    int32_t x = 0;
    int32_t y = 0;
    if (IPT::DeviceManager* const devices = IPT::DeviceManager::PeekInstance()) {
        x = devices->GetMouse().GetX();
        y = devices->GetMouse().GetY();
    }
    // With a screen width of 1920, x = 100 is reported as 1820 right to left and as 100 otherwise.
    // Without input devices x stays 0 and is still mirrored, giving 1920.
    lua_pushnumber(L, MirrorX(x));
    lua_pushnumber(L, y);
    return 2;
}

} // namespace GUI
