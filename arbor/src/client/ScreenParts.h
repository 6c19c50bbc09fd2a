#pragma once

#include <cstdint>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"

namespace GUI {
class Container;
class DragAndDropper;
class Frame;
class Root;
class Widget;
} // namespace GUI

namespace Arbor {
namespace Client {

// The helpers every drag-and-drop screen uses. Each takes a missing widget
// (a child the screen did not provide) as nothing to do.

// The picture of the frame by texture name, loaded when not yet known.
void ShowPicture(GUI::Frame* frame, const std::string& textureName);
// The name of the frame's picture; empty without a frame or a picture.
std::string PictureName(const GUI::Frame* frame);
void ShowTextureSet(GUI::Frame* frame, const std::string& setName);
void Collapse(GUI::Widget* widget, bool collapsed);
// An ARGB text such as "4400FF00".
void Colour(GUI::Widget* widget, const char* argb);

// The data folder's path of a screen file ("Arbor" and the parts joined).
std::string ScreenPath(const std::string& interfaceDirectory, const std::string& file);
// The widget or root of a Lua argument, as the container a screen's floating
// widget is loaded into and the root that keeps the dropper.
struct ScreenPlace
{
    GUI::Container* container = nullptr;
    GUI::Root* root = nullptr;
};
ScreenPlace ScreenPlaceArgument(lua_State* L, int index);
// The screen file's widget appended to the place's container, wired with its
// connections; null (logged) when the file or the widget is missing.
GUI::Widget* LoadFloatingWidget(const ScreenPlace& place, const std::string& path, const std::string& widgetName);
// A screen going away takes its dropper off the root that still holds it,
// so that no later mouse event reaches its goods and zones.
void ReleaseDropper(GUI::Root* root, const std::string& name, const GUI::DragAndDropper* dropper);

// Lua argument checks of the screens' methods: "bad argument" otherwise.
GUI::Widget* WidgetArgument(lua_State* L, int index);
std::string StringArgument(lua_State* L, int index);
double NumberArgument(lua_State* L, int index);
bool BooleanArgument(lua_State* L, int index);
LuaPlus::LuaObject TableArgument(lua_State* L, int index);

// Whether owner[name] is a function.
inline bool HasCallback(const LuaPlus::LuaObject& owner, const char* name)
{
    return owner.IsTable() && owner.GetByName(name).IsFunction();
}

// owner[name](args...) when that field is a function; a Lua error comes back
// as LuaPlus::LuaException. Answers whether it was called.
template <class... A>
bool CallOwner(const LuaPlus::LuaObject& owner, const char* name, const A&... args)
{
    if (!owner.IsTable())
        return false;
    const LuaPlus::LuaObject function = owner.GetByName(name);
    if (!function.IsFunction())
        return false;
    const LuaPlus::LuaFunction<void> call(function);
    call(args...);
    return true;
}

void ReportLuaError(const LuaPlus::LuaException& exception);

// An entry of the drag-and-drop driver (a mouse release or motion): no Lua
// caller is on the stack to take an error, so it is reported here and the
// rest of the step is skipped.
template <class F>
void Reported(F&& step)
{
    try {
        step();
    } catch (const LuaPlus::LuaException& exception) {
        ReportLuaError(exception);
    }
}
template <class F>
bool ReportedAnswer(F&& step, bool failed)
{
    try {
        return step();
    } catch (const LuaPlus::LuaException& exception) {
        ReportLuaError(exception);
        return failed;
    }
}
// A new table of the owner's state.
LuaPlus::LuaObject NewTable(const LuaPlus::LuaObject& owner);

} // namespace Client
} // namespace Arbor
