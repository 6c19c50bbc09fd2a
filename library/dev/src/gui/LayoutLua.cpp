#include <cstring>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/LayoutBox.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

// Lua faces of the layouts: a table whose "__object" is the layout, with a
// metatable over the class's method table in "GUI"."LayoutMetatables".

namespace GUI {

namespace {

using LayoutLuaFunction = int (*)(Layout&, lua_State*);

template <class T>
int LayoutMethodDispatcher(lua_State* L)
{
    T* const self = dynamic_cast<T*>(Layout::GetFromLua(L, 1));
    if (!self)
        return LuaPlus::RaiseObjectExpected<T>(L, 1);
    LayoutLuaFunction function;
    std::memcpy(&function, lua_touserdata(L, lua_upvalueindex(1)), sizeof function);
    int status;
    try {
        status = function(*self, L);
    } catch (...) {
        status = LuaPlus::Detail::CatchCurrentException(L);
    }
    return LuaPlus::Detail::Finish(L, status);
}

template <class T>
void SetLayoutMethod(LuaPlus::LuaObject& methods, const char* name, LayoutLuaFunction function)
{
    if (!methods.IsTable())
        return;
    lua_State* const L = methods.GetCState();
    methods.Push(L);
    lua_pushstring(L, name);
    std::memcpy(lua_newuserdata(L, sizeof function), &function, sizeof function);
    lua_pushcclosure(L, &LayoutMethodDispatcher<T>, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// Argument 2 as a number, "bad argument" for another type.
int32_t CheckedLayoutNumber(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TNUMBER)
        luaL_argerror(L, index, "bad argument");
    return LuaPlus::NumberTo<int32_t>(lua_tonumber(L, index));
}

// The item index of a Lua insert, inside 0..size.
uint32_t ClampedInsertIndex(lua_Number number, uint32_t size)
{
    const int64_t index = LuaPlus::NumberTo<int64_t>(number);
    return index < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(index, size));
}

// Out of its old layout (the item destroyed) and its old container.
void TakeWidgetOutOfLayout(Widget& widget)
{
    if (LayoutWidgetItem* const old = widget.GetLayoutItem())
        if (Layout* const layout = old->GetLayout()) {
            layout->RemoveItem(old);
            delete old;
        }
    if (Container* const container = widget.GetParentContainer())
        container->Remove(&widget);
}

// A widget joining a layout from Lua: its notifications wait for the end.
void ReloadJoinedWidget(Layout& layout, Widget& widget)
{
    widget.Restyle();
    widget.EndChanges();
    LayoutItem::MarkWidgetLayoutDirty(&widget);
    (void)layout;
}

void HoldJoiningWidget(Layout& layout, Widget& widget)
{
    if (Widget* const owner = layout.GetOwner())
        widget.CopyChangeCounter(*owner);
    widget.BeginChanges();
}

int AddWidgetToLayoutLua(Layout& layout, lua_State* L)
{
    Widget* const widget = GetWidgetArgument(L, 2);
    if (!widget) {
        lua_pushboolean(L, 0);
        return 1;
    }
    HoldJoiningWidget(layout, *widget);
    TakeWidgetOutOfLayout(*widget);
    layout.AddItem(new LayoutWidgetItem(widget));
    ReloadJoinedWidget(layout, *widget);
    lua_pushboolean(L, 1);
    return 1;
}

int RemoveWidgetFromLayoutLua(Layout& layout, lua_State* L)
{
    const int64_t index = LuaPlus::NumberTo<int64_t>(luaL_checknumber(L, 2));
    LayoutItem* const item =
        index >= 0 && index <= int64_t(UINT32_MAX) ? layout.GetItem(static_cast<uint32_t>(index)) : nullptr;
    if (item)
        layout.RemoveItem(item);
    lua_pushboolean(L, item != nullptr);
    return 1;
}

int DeleteWidgetOfLayoutLua(Layout&, lua_State* L)
{
    Widget* const widget = GetWidgetArgument(L, 2);
    if (!widget) {
        lua_pushboolean(L, 0);
        return 1;
    }
    TakeWidgetOutOfLayout(*widget);
    // A root's content is part of its root, never freed alone.
    if (!dynamic_cast<implementation::RootContainer*>(widget)) {
        widget->DisconnectAllSignals();
        delete widget;
    }
    lua_pushboolean(L, 1);
    return 1;
}

LayoutItem* ItemAtLuaIndex(Layout& layout, lua_State* L)
{
    const int32_t index = CheckedLayoutNumber(L, 2);
    return index >= 0 ? layout.GetItem(static_cast<uint32_t>(index)) : nullptr;
}

int GetWidgetOfLayoutLua(Layout& layout, lua_State* L)
{
    const LayoutWidgetItem* const item = dynamic_cast<LayoutWidgetItem*>(ItemAtLuaIndex(layout, L));
    PushWidgetToLua(L, item ? item->GetWidget() : nullptr);
    return 1;
}

int GetLayoutOfLayoutLua(Layout& layout, lua_State* L)
{
    Layout::PushToLua(L, dynamic_cast<Layout*>(ItemAtLuaIndex(layout, L)));
    return 1;
}

int GetSizeOfLayoutLua(Layout& layout, lua_State* L)
{
    lua_pushnumber(L, layout.GetSize());
    return 1;
}

int SetMarginOfLayoutLua(Layout& layout, lua_State* L)
{
    layout.SetMargin(CheckedLayoutNumber(L, 2));
    return 0;
}

int SetSpacingOfLayoutLua(Layout& layout, lua_State* L)
{
    layout.SetSpacing(CheckedLayoutNumber(L, 2));
    return 0;
}

template <int32_t (Layout::*Getter)() const>
int GetLayoutFieldLua(Layout& layout, lua_State* L)
{
    lua_pushnumber(L, (layout.*Getter)());
    return 1;
}

int InsertItemIntoLayoutLua(Layout& layout, lua_State* L)
{
    const lua_Number number = luaL_checknumber(L, 2);
    Widget* const widget = GetWidgetArgument(L, 3);
    LinearLayout* const linear = dynamic_cast<LinearLayout*>(&layout);
    if (!widget || !linear)
        return 0;
    TakeWidgetOutOfLayout(*widget);
    linear->InsertItemAt(ClampedInsertIndex(number, linear->GetSize()), new LayoutWidgetItem(widget));
    return 0;
}

int InsertWidgetIntoLayoutLua(Layout& layout, lua_State* L)
{
    const lua_Number number = luaL_checknumber(L, 3);
    Widget* const widget = GetWidgetArgument(L, 2);
    LinearLayout* const linear = dynamic_cast<LinearLayout*>(&layout);
    if (!widget || !linear)
        return 0;
    HoldJoiningWidget(layout, *widget);
    // Out of its old layout first, or two items would hold the widget.
    TakeWidgetOutOfLayout(*widget);
    linear->InsertItemAt(ClampedInsertIndex(number, linear->GetSize()), new LayoutWidgetItem(widget));
    ReloadJoinedWidget(layout, *widget);
    return 0;
}

// The class's method table, made and filled on first use.
LuaPlus::LuaObject FindLayoutMethods(lua_State* L, Layout& layout)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gui = globals.GetByName("GUI");
    if (!gui.IsTable())
        gui = globals.CreateTable("GUI");
    LuaPlus::LuaObject metatables = gui.GetByName("LayoutMetatables");
    if (!metatables.IsTable())
        metatables = gui.CreateTable("LayoutMetatables");
    const std::string className = layout.GetClassName();
    LuaPlus::LuaObject methods = metatables.GetByName(className.c_str());
    if (!methods.IsTable()) {
        methods = metatables.CreateTable(className.c_str());
        layout.RegisterLuaMethods(methods);
    }
    return methods;
}

} // namespace

void Layout::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    SetLayoutMethod<Layout>(methods, "AddWidget", &AddWidgetToLayoutLua);
    SetLayoutMethod<Layout>(methods, "AddWidgetWithoutRecompute", &AddWidgetToLayoutLua);
    SetLayoutMethod<Layout>(methods, "AddWidgetNoRecompute", &AddWidgetToLayoutLua);
    SetLayoutMethod<Layout>(methods, "RemoveWidget", &RemoveWidgetFromLayoutLua);
    SetLayoutMethod<Layout>(methods, "DeleteWidget", &DeleteWidgetOfLayoutLua);
    SetLayoutMethod<Layout>(methods, "GetWidget", &GetWidgetOfLayoutLua);
    SetLayoutMethod<Layout>(methods, "GetLayout", &GetLayoutOfLayoutLua);
    SetLayoutMethod<Layout>(methods, "GetSize", &GetSizeOfLayoutLua);
    SetLayoutMethod<Layout>(methods, "SetMargin", &SetMarginOfLayoutLua);
    SetLayoutMethod<Layout>(methods, "GetTopMargin", &GetLayoutFieldLua<&Layout::GetTopMargin>);
    SetLayoutMethod<Layout>(methods, "GetBottomMargin", &GetLayoutFieldLua<&Layout::GetBottomMargin>);
    SetLayoutMethod<Layout>(methods, "GetLeftMargin", &GetLayoutFieldLua<&Layout::GetLeftMargin>);
    SetLayoutMethod<Layout>(methods, "GetRightMargin", &GetLayoutFieldLua<&Layout::GetRightMargin>);
    SetLayoutMethod<Layout>(methods, "GetSpacing", &GetLayoutFieldLua<&Layout::GetSpacing>);
    SetLayoutMethod<Layout>(methods, "SetSpacing", &SetSpacingOfLayoutLua);
}

void LinearLayout::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    Layout::RegisterLuaMethods(methods);
    SetLayoutMethod<LinearLayout>(methods, "InsertItem", &InsertItemIntoLayoutLua);
}

void LayoutBox::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    LinearLayout::RegisterLuaMethods(methods);
    SetLayoutMethod<LayoutBox>(methods, "InsertWidget", &InsertWidgetIntoLayoutLua);
}

void Layout::PushToLua(lua_State* L, Layout* layout)
{
    if (!layout) {
        lua_pushnil(L);
        return;
    }
    LuaPlus::LuaObject methods = FindLayoutMethods(L, *layout);
    lua_newtable(L);
    LuaPlus::BindObject(L, -1, static_cast<LayoutItem*>(layout));
    lua_newtable(L);
    lua_pushliteral(L, "__index");
    methods.Push(L);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
}

Layout* Layout::GetFromLua(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    // Tables outlive their layouts: only a live one is looked at.
    const LayoutItem* const item = LuaPlus::ToObject<LayoutItem>(L, index);
    return IsLive(item) ? dynamic_cast<Layout*>(const_cast<LayoutItem*>(item)) : nullptr;
}

} // namespace GUI
