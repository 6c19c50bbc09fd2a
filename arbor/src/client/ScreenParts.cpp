/*
 * Gives the drag-and-drop screens null-tolerant widget setters, strict Lua argument readers and
 * the loading and removal of their floating parts. A screen's argument becomes a container and a
 * root through ScreenPlaceArgument, and LoadFloatingWidget then puts the floating widget into that
 * container. ReleaseDropper undoes the registration of a dropper on the root when the screen goes.
 * Bad arguments leave as exceptions, while a missing file or widget is only logged and answered
 * with null.
 */
#include "arbor/src/client/ScreenParts.h"

#include "arbor/src/client/ClientLog.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Symbol.h"

namespace Arbor {
namespace Client {

void ShowPicture(GUI::Frame* frame, const std::string& textureName)
{
    if (!frame)
        return;
    frame->SetDefaultTexture(GUI::GetTexture(textureName));
    frame->ResetDefaultColors();
}

std::string PictureName(const GUI::Frame* frame)
{
    // A missing frame and a frame without a picture both end as a null texture, so one test below
    // covers the two cases.
    const GUI::Texture* const texture = frame ? frame->GetDefaultTexture() : nullptr;
    return texture ? GUI::Registration::TextureName(texture) : std::string();
}

void ShowTextureSet(GUI::Frame* frame, const std::string& setName)
{
    if (frame)
        frame->SetTextureSet(SYS::Symbol::FromString(setName));
}

void Collapse(GUI::Widget* widget, bool collapsed)
{
    if (widget)
        widget->SetCollapsed(collapsed);
}

void Colour(GUI::Widget* widget, const char* argb)
{
    if (widget)
        widget->SetEnabledColor(GetColorByString(argb));
}

std::string ScreenPath(const std::string& interfaceDirectory, const std::string& file)
{
    return SYS::JoinPath(SYS::JoinPath(interfaceDirectory, "Arbor"), file);
}

ScreenPlace ScreenPlaceArgument(lua_State* L, int index)
{
    ScreenPlace place;
    // The root is tried first, since it supplies its own content as container; a plain widget has
    // to be asked for its root. An argument that is neither throws, so a returned place comes from
    // a real object.
    if (GUI::Root* const root = GUI::Root::FromLua(L, index)) {
        place.root = root;
        place.container = &root->GetContent();
    } else if (GUI::Widget* const widget = GUI::GetWidgetArgument(L, index)) {
        // The cast gives null for a widget that cannot hold children. That is not an error yet:
        // LoadFloatingWidget logs it and returns null.
        place.container = dynamic_cast<GUI::Container*>(widget);
        place.root = widget->GetRoot();
    } else {
        LuaPlus::ThrowObjectExpected(L, index, "GUI::Root or GUI::Widget");
    }
    return place;
}

GUI::Widget* LoadFloatingWidget(const ScreenPlace& place, const std::string& path, const std::string& widgetName)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    GUI::ParsedXML* const document = gui ? gui->GetXMLManager().Get(path) : nullptr;
    if (!document) {
        SYS_LOG_ERROR(GetLogger(), "ScreenParts", "Cannot load screen %s", path.c_str());
        return nullptr;
    }
    if (!place.container || !place.root) {
        SYS_LOG_ERROR(GetLogger(), "ScreenParts", "No root to hold %s of %s", widgetName.c_str(), path.c_str());
        return nullptr;
    }
    GUI::Widget* const widget = document->LoadWidget(widgetName, place.container);
    if (!widget)
        SYS_LOG_ERROR(GetLogger(), "ScreenParts", "No widget %s in %s", widgetName.c_str(), path.c_str());
    return widget;
}

void ReleaseDropper(GUI::Root* root, const std::string& name, const GUI::DragAndDropper* dropper)
{
    // IsLive has to come before the lookup, because the kept pointer may outlast its root. The
    // comparison leaves alone a dropper that another screen has since registered under the same
    // name.
    if (dropper && root && GUI::Root::IsLive(root) && root->FindDragAndDropper(name) == dropper)
        root->CreateDragAndDropper(name, nullptr);
}

GUI::Widget* WidgetArgument(lua_State* L, int index)
{
    GUI::Widget* const widget = GUI::GetWidgetArgument(L, index);
    if (!widget)
        LuaPlus::ThrowObjectExpected<GUI::Widget>(L, index);
    return widget;
}

std::string StringArgument(lua_State* L, int index)
{
    // The type is tested first because lua_tolstring would accept a number and turn it into a
    // string on the stack.
    if (lua_type(L, index) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    // Taking the length keeps text with zero bytes inside whole.
    std::size_t length = 0;
    const char* const text = lua_tolstring(L, index, &length);
    return std::string(text, length);
}

double NumberArgument(lua_State* L, int index)
{
    // A text such as "12" is refused here, though lua_tonumber alone would read it as 12.
    if (lua_type(L, index) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    return lua_tonumber(L, index);
}

bool BooleanArgument(lua_State* L, int index)
{
    // lua_toboolean takes everything but nil and false as true, even 0, so other types are turned
    // away first.
    if (lua_type(L, index) != LUA_TBOOLEAN)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    return lua_toboolean(L, index) != 0;
}

LuaPlus::LuaObject TableArgument(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        throw LuaPlus::LuaArgumentError(index, "bad argument");
    return LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), index);
}

void ReportLuaError(const LuaPlus::LuaException& exception)
{
    LUA::ReportException(exception);
}

LuaPlus::LuaObject NewTable(const LuaPlus::LuaObject& owner)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(owner.GetState());
    return table;
}

} // namespace Client
} // namespace Arbor
