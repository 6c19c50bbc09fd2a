#include "gui/Widget.h"

#include <algorithm>
#include <cstdio>

#include "gui/AbstractButton.h"
#include "gui/Container.h"
#include "gui/GuiLog.h"
#include "gui/ParsedXML.h"
#include "gui/WindowHandler.h"
#include "gui/XMLVocabulary.h"
#include "lua/ErrorReport.h"
#include "lua/ObjectWithLuaSide.h"
#include "lua/ScriptValues.h"
#include "luaplus/LuaDispatch.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaFunction.h"
#include "luaplus/LuaState.h"
#include "sys/Color.h"
#include "sys/Log.h"

namespace GUI {

namespace {

int DoNothing(lua_State*)
{
    return 0;
}

// Every access to a deleted widget's table lands here: logged, and a
// harmless function is handed out instead of the method.
int AccessToDeletedWidgetMethod(lua_State* L)
{
    SYS_LOG_ERROR(logger, "Widget_ABC", "Trying to call a method from a deleted widget");
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_getfield(L, 1, "name");
        lua_getfield(L, 1, "badPointer");
        if (lua_type(L, -2) == LUA_TSTRING)
            SYS_LOG_ERROR(logger, "Widget_ABC", "Deleted widget was named '%s', pointer was 0x%x",
                          lua_tostring(L, -2), static_cast<unsigned>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1))));
        lua_pop(L, 2);
    }
    LUA::LogCallStack(L, logger, log4cxx::Level::getError());
    lua_pushcfunction(L, &DoNothing);
    return 1;
}

void PushColorAnswer(lua_State* L, uint32_t colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%8x", colour);
    lua_pushstring(L, text);
    lua_pushnumber(L, (colour >> 16) & 0xFFu);
    lua_pushnumber(L, (colour >> 8) & 0xFFu);
    lua_pushnumber(L, colour & 0xFFu);
    lua_pushnumber(L, (colour >> 24) & 0xFFu);
}

LuaPlus::LuaState* StateOf(lua_State* L)
{
    return LuaPlus::LuaState::CastState(L);
}

const char* ExactString(lua_State* L, int arg)
{
    if (lua_type(L, arg) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(arg, "bad argument");
    return lua_tostring(L, arg);
}

void SetEnabledColorText(Widget& widget, const char* text)
{
    widget.SetEnabledColor(GetColorByString(text));
}

void SetDisabledColorText(Widget& widget, const char* text)
{
    widget.SetDisabledColor(GetColorByString(text));
}

void SetTextColorText(Widget& widget, const char* text)
{
    widget.SetTextColor(GetColorByString(text));
}

void SetEnabledColorRGB(Widget& widget, int32_t red, int32_t green, int32_t blue)
{
    widget.SetEnabledColor(0xFF000000u | (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) |
                           uint32_t(blue & 0xFF));
}

int GetEnabledColorLua(Widget& widget, lua_State* L)
{
    PushColorAnswer(L, widget.GetEnabledColor());
    return 5;
}

int GetDisabledColorLua(Widget& widget, lua_State* L)
{
    PushColorAnswer(L, widget.GetDisabledColor());
    return 5;
}

bool IsScrollableLua(Widget& widget)
{
    return widget.IsScrollable() && widget.IsEnabled() && widget.IsVisible();
}

bool IsAnimatedLua(Widget& widget)
{
    return widget.IsSetAsAnimated() && widget.IsSelfVisible() && widget.IsSelfEnabled();
}

int GetPositionLua(Widget& widget, lua_State* L)
{
    const int32_t x = widget.GetX();
    const int32_t y = widget.GetY();
    lua_pushnumber(L, x);
    lua_pushnumber(L, y);
    return 2;
}

std::string ParentNameLua(Widget& widget)
{
    return widget.GetParent() ? widget.GetParent()->GetName() : std::string();
}

int GetRootLua(Widget& widget, lua_State* L)
{
    Root* const root = widget.GetRoot();
    if (!root)
        return 0;
    root->GetLuaObject(StateOf(L)).Push(L);
    return 1;
}

int GetParentLua(Widget& widget, lua_State* L)
{
    PushWidgetToLua(L, widget.GetParent());
    return 1;
}

int FindLua(Widget& widget, lua_State* L)
{
    const std::string pattern = LuaPlus::CheckString(L, 2);
    PushWidgetToLua(L, pattern.empty() ? nullptr : widget.Find(pattern));
    return 1;
}

void RecomputeLayoutLua(Widget&) {}

int ConnectOfKind(Widget& widget, lua_State* L, int kind)
{
    const std::string signal = ExactString(L, 2);
    const LuaPlus::LuaObject f(StateOf(L), L, 3);
    widget.ConnectByKind(kind, signal, f, StateOf(L)).Push(L);
    return 1;
}

int ConnectLua(Widget& widget, lua_State* L)
{
    return ConnectOfKind(widget, L, XMLVocabulary::ePlain);
}

int ConnectXYLua(Widget& widget, lua_State* L)
{
    return ConnectOfKind(widget, L, XMLVocabulary::ePosition);
}

int ConnectMouseButtonLua(Widget& widget, lua_State* L)
{
    return ConnectOfKind(widget, L, XMLVocabulary::eMouseButton);
}

int ConnectXYMouseButtonLua(Widget& widget, lua_State* L)
{
    return ConnectOfKind(widget, L, XMLVocabulary::ePositionAndButton);
}

int ConnectOnAnimateLua(Widget& widget, lua_State* L)
{
    const LuaPlus::LuaObject f(StateOf(L), L, 2);
    widget.ConnectOnAnimate(f, StateOf(L)).Push(L);
    return 1;
}

void CollectButtons(Widget& widget, const LuaPlus::LuaObject& f)
{
    if (dynamic_cast<AbstractButton*>(&widget)) {
        try {
            const LuaPlus::LuaFunction<void> call(f);
            call(widget.GetLuaObject(f.GetState()));
        } catch (const LuaPlus::LuaException& error) {
            LUA::ReportException(error);
        }
    }
    if (const std::vector<Widget*>* const children = widget.GetChildren()) {
        const std::vector<Widget*> copy = *children;
        for (Widget* const child : copy) {
            // f may have deleted or moved a later sibling.
            const std::vector<Widget*>* const current = widget.GetChildren();
            if (std::find(current->begin(), current->end(), child) != current->end())
                CollectButtons(*child, f);
        }
    }
}

int ButtonIteratorLua(Widget& widget, lua_State* L)
{
    const LuaPlus::LuaObject f(StateOf(L), L, 2);
    if (f.IsFunction())
        CollectButtons(widget, f);
    return 0;
}

int LoadFromXMLLua(Widget& widget, lua_State* L)
{
    const std::string widgetName = LuaPlus::CheckString(L, 2);
    widget.LoadFromXML(widgetName, StateOf(L)).Push(L);
    return 1;
}

int NextChild(lua_State* L)
{
    const int index = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    // The table, not the pointer, is kept: a widget deleted during the loop
    // has lost its "__object" and ends it.
    lua_pushliteral(L, "__object");
    lua_rawget(L, lua_upvalueindex(2));
    Widget* const widget = lua_islightuserdata(L, -1) ? static_cast<Widget*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    const std::vector<Widget*>* const children = widget ? widget->GetChildren() : nullptr;
    if (!children || index < 0 || static_cast<std::size_t>(index) >= children->size()) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, index + 1);
    lua_replace(L, lua_upvalueindex(1));
    PushWidgetToLua(L, (*children)[static_cast<std::size_t>(index)]);
    return 1;
}

int GetChildrenLua(Widget& widget, lua_State* L)
{
    bool own = false;
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_getfield(L, 1, "__widget");
        own = lua_touserdata(L, -1) == static_cast<void*>(&widget);
        lua_pop(L, 1);
    }
    if (!own) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, 0);
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, &NextChild, 2);
    return 1;
}

int GetChildByIndexLua(Widget& widget, lua_State* L)
{
    const lua_Integer index = LuaPlus::CheckInteger(L, 2);
    const std::vector<Widget*>* const children = widget.GetChildren();
    if (!children || index < 0 || static_cast<std::size_t>(index) >= children->size())
        lua_pushnil(L);
    else
        PushWidgetToLua(L, (*children)[static_cast<std::size_t>(index)]);
    return 1;
}

int FindFocusedChildLua(Widget& widget, lua_State* L)
{
    PushWidgetToLua(L, widget.FindFocusedChild());
    return 1;
}

void CallLuaMethod(Widget& widget, const char* signal)
{
    widget.Call(signal);
}

} // namespace

Widget* GetWidgetFromLua(const LuaPlus::LuaObject& value)
{
    if (!value.IsTable())
        return nullptr;
    lua_State* const L = value.GetCState();
    value.Push(L);
    Widget* const widget = GetWidgetArgument(L, lua_gettop(L));
    lua_pop(L, 1);
    return widget;
}

Widget* GetWidgetArgument(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    const int at = index < 0 ? lua_gettop(L) + index + 1 : index;
    lua_pushliteral(L, "__object");
    lua_rawget(L, at);
    lua_pushliteral(L, "__widget");
    lua_rawget(L, at);
    void* const object = lua_type(L, -2) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -2) : nullptr;
    const bool same = lua_type(L, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == object;
    lua_pop(L, 2);
    return same ? static_cast<Widget*>(object) : nullptr;
}

void PushWidgetToLua(lua_State* L, Widget* widget)
{
    if (!widget) {
        lua_pushnil(L);
        return;
    }
    widget->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

LuaPlus::LuaObject Widget::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        if (Root* const root = GetRoot())
            state = root->GetLuaState();
    if (!state)
        return LuaPlus::LuaObject();
    if (luaTable.IsTable() && luaTable.GetState() == state)
        return luaTable;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gui = LUA::GetOrCreateTable(globals, "GUI");
    LuaPlus::LuaObject metatables = LUA::GetOrCreateTable(gui, "WidgetMetatables");
    const char* const className = GetLuaClassName();
    LuaPlus::LuaObject methods = metatables[className];
    if (!methods.IsTable()) {
        methods = metatables.CreateTable(className);
        RegisterLuaMethods(methods);
        RegisterClassLuaMethods(methods);
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetLightUserData("__object", this);
    table.SetLightUserData("__widget", this);
    LuaPlus::LuaObject metatable;
    metatable.AssignNewTable(state);
    metatable.SetObject("__index", methods);
    table.SetMetaTable(metatable);
    luaTable = table;
    return luaTable;
}

void Widget::InvalidateLuaTable()
{
    if (!luaTable.IsTable())
        return;
    lua_State* const L = luaTable.GetCState();
    const int top = lua_gettop(L);
    luaTable.Push(L);
    const int table = lua_gettop(L);
    lua_pushnil(L);
    lua_setmetatable(L, table);
    lua_pushnil(L);
    lua_setfield(L, table, "__object");
    lua_pushlstring(L, name.data(), name.size());
    lua_setfield(L, table, "name");
    lua_pushlightuserdata(L, this);
    lua_setfield(L, table, "badPointer");
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        const bool isFunction = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (isFunction) {
            lua_pushvalue(L, -1);
            lua_pushcfunction(L, &AccessToDeletedWidgetMethod);
            lua_rawset(L, table);
        }
    }
    lua_newtable(L);
    lua_pushcfunction(L, &AccessToDeletedWidgetMethod);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &AccessToDeletedWidgetMethod);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, table);
    lua_settop(L, top);
    luaTable.Reset();
}

LuaPlus::LuaObject Widget::LoadFromXML(const std::string& widgetName, LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject result;
    if (state)
        result.AssignNil(state);
    if (!document)
        return result;
    Widget* const loaded = document->PrivateLoadWidget(widgetName);
    if (!loaded)
        return result;
    result = loaded->GetLuaObject(state);
    loaded->Call(XMLVocabulary::Get().loadedSignal);
    return result;
}

void Widget::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    Widget* const self = nullptr;
    methods.RegisterObjectDirect("Show", self, &Widget::Show);
    methods.RegisterObjectDirect("Hide", self, &Widget::Hide);
    methods.RegisterObjectDirect("SwitchVisibility", self, &Widget::SwitchVisibility);
    methods.RegisterObjectDirect("SetVisibility", self, &Widget::SetVisibility);
    methods.RegisterObjectDirect("IsVisible", self, &Widget::IsVisible);
    methods.RegisterObjectDirect("IsCollapsed", self, &Widget::IsCollapsed);
    methods.RegisterObjectDirect("IsEnabled", self, &Widget::IsEnabled);
    methods.RegisterObjectDirect("SetCollapsed", self, &Widget::SetCollapsed);
    methods.RegisterObjectDirect("SetCollapsedNoRecompute", self, &Widget::SetCollapsed);
    methods.RegisterObjectDirect("SwitchCollapsed", self, &Widget::SwitchCollapsed);
    methods.RegisterObjectDirect("SwitchEnabled", self, &Widget::SwitchEnabled);
    methods.RegisterObjectDirect("Enable", self, &Widget::Enable);
    methods.RegisterObjectDirect("Disable", self, &Widget::Disable);
    methods.RegisterObjectDirect("SetEnabled", self, &Widget::SetEnabled);
    methods.RegisterObjectDirect("SetEnabledColor", self, &SetEnabledColorText);
    methods.RegisterObjectDirect("SetDisabledColor", self, &SetDisabledColorText);
    methods.RegisterObjectDirect("SetTextColor", self, &SetTextColorText);
    methods.RegisterObjectDirect("SetEnabledColorRGB", self, &SetEnabledColorRGB);
    methods.RegisterObjectFunctor("GetEnabledColor", self, &GetEnabledColorLua);
    methods.RegisterObjectFunctor("GetDisabledColor", self, &GetDisabledColorLua);
    methods.RegisterObjectDirect("SetWidgetName", self, &Widget::SetName);
    methods.RegisterObjectDirect("SetName", self, &Widget::SetNameAndStyle);
    methods.RegisterObjectDirect("SetNameAndStyle", self, &Widget::SetNameAndStyle);
    methods.RegisterObjectDirect("GetName", self, &Widget::GetName);
    methods.RegisterObjectDirect("Name", self, &Widget::GetName);
    methods.RegisterObjectDirect("ApplyStyle", self, &Widget::ApplyStyle);
    methods.RegisterObjectDirect("IsFocused", self, &Widget::IsFocused);
    methods.RegisterObjectDirect("SetFocused", self, &Widget::SetFocused);
    methods.RegisterObjectDirect("IsScrollable", self, &IsScrollableLua);
    methods.RegisterObjectDirect("SetScrollable", self, &Widget::SetScrollable);
    methods.RegisterObjectDirect("IsAnimated", self, &IsAnimatedLua);
    methods.RegisterObjectDirect("SetAnimated", self, &Widget::SetAnimated);
    methods.RegisterObjectDirect("Animate", self, &Widget::Animate);
    methods.RegisterObjectDirect("SetPosition", self, &Widget::SetPosition);
    methods.RegisterObjectDirect("Translate", self, &Widget::Translate);
    methods.RegisterObjectFunctor("Position", self, &GetPositionLua);
    methods.RegisterObjectFunctor("GetPosition", self, &GetPositionLua);
    methods.RegisterObjectDirect("SetMinWidth", self, &Widget::SetMinWidth);
    methods.RegisterObjectDirect("SetMinHeight", self, &Widget::SetMinHeight);
    methods.RegisterObjectDirect("SetMaxWidth", self, &Widget::SetMaxWidth);
    methods.RegisterObjectDirect("SetMaxHeight", self, &Widget::SetMaxHeight);
    methods.RegisterObjectDirect("SetHStretch", self, &Widget::SetHStretch);
    methods.RegisterObjectDirect("SetVStretch", self, &Widget::SetVStretch);
    methods.RegisterObjectDirect("SetSize", self, &Widget::SetMinimumSize);
    methods.RegisterObjectDirect("SetMinimumSize", self, &Widget::SetMinimumSize);
    methods.RegisterObjectDirect("SetMaximumSize", self, &Widget::SetMaximumSize);
    methods.RegisterObjectDirect("ChangeSize", self, &Widget::ChangeSize);
    methods.RegisterObjectDirect("GlobalPositionX", self, &Widget::GlobalPositionX);
    methods.RegisterObjectDirect("GlobalPositionY", self, &Widget::GlobalPositionY);
    methods.RegisterObjectDirect("IsInsideLocal", self, &Widget::IsInsideLocal);
    methods.RegisterObjectDirect("IsInsideGlobal", self, &Widget::IsInsideGlobal);
    methods.RegisterObjectDirect("Width", self, &Widget::GetWidth);
    methods.RegisterObjectDirect("GetWidth", self, &Widget::GetWidth);
    methods.RegisterObjectDirect("Height", self, &Widget::GetHeight);
    methods.RegisterObjectDirect("GetHeight", self, &Widget::GetHeight);
    methods.RegisterObjectDirect("ParentName", self, &ParentNameLua);
    methods.RegisterObjectDirect("GetParentName", self, &ParentNameLua);
    methods.RegisterObjectFunctor("GetRoot", self, &GetRootLua);
    methods.RegisterObjectFunctor("GetParent", self, &GetParentLua);
    methods.RegisterObjectDirect("RemoveFromParent", self, &Widget::RemoveFromParent);
    methods.RegisterObjectDirect("RemoveFromParentWithoutRecompute", self, &Widget::RemoveFromParent);
    methods.RegisterObjectDirect("RemoveFromParentToRoot", self, &Widget::MoveToRoot);
    methods.RegisterObjectDirect("MoveToRoot", self, &Widget::MoveToRoot);
    methods.RegisterObjectDirect("BringToTop", self, &Widget::BringToTop);
    methods.RegisterObjectDirect("PushToBack", self, &Widget::PushToBack);
    methods.RegisterObjectFunctor("Find", self, &FindLua);
    methods.RegisterObjectDirect("SetTooltip", self, &Widget::SetTooltip);
    methods.RegisterObjectDirect("Tooltip", self, &Widget::GetTooltip);
    methods.RegisterObjectDirect("GetTooltip", self, &Widget::GetTooltip);
    methods.RegisterObjectDirect("Click", self, &Widget::Click);
    methods.RegisterObjectDirect("DoubleClick", self, &Widget::DoubleClick);
    methods.RegisterObjectDirect("RecomputeLayout", self, &RecomputeLayoutLua);
    methods.RegisterObjectFunctor("Connect", self, &ConnectLua);
    methods.RegisterObjectFunctor("ConnectXY", self, &ConnectXYLua);
    methods.RegisterObjectFunctor("ConnectMouseButton", self, &ConnectMouseButtonLua);
    methods.RegisterObjectFunctor("ConnectXYMouseButton", self, &ConnectXYMouseButtonLua);
    methods.RegisterObjectFunctor("ConnectOnAnimate", self, &ConnectOnAnimateLua);
    methods.RegisterObjectDirect("Call", self, &CallLuaMethod);
    methods.RegisterObjectDirect("CallXY", self, &Widget::CallXY);
    methods.RegisterObjectDirect("CallMouseButton", self, &Widget::CallMouseButton);
    methods.RegisterObjectDirect("CallXYMouseButton", self, &Widget::CallXYMouseButton);
    methods.RegisterObjectFunctor("ButtonIterator", self, &ButtonIteratorLua);
    methods.RegisterObjectFunctor("LoadFromXML", self, &LoadFromXMLLua);
    methods.RegisterObjectFunctor("GetChildren", self, &GetChildrenLua);
    methods.RegisterObjectFunctor("GetChildByIndex", self, &GetChildByIndexLua);
    methods.RegisterObjectFunctor("GetFocusedChild", self, &FindFocusedChildLua);
    methods.RegisterObjectFunctor("FindFocusedChild", self, &FindFocusedChildLua);
}

} // namespace GUI
