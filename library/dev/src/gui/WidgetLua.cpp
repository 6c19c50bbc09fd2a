/*
 * Ties widgets to Lua in both directions. GetLuaObject gives a widget one table on first request,
 * binds the widget to it and puts a method table, shared by all widgets of the same Lua class
 * name, behind its metatable. A script call passes through a dispatcher that turns argument 1 back
 * into the widget with GetWidgetArgument, then reaches a Widget method or one of the adapters
 * here. InvalidateLuaTable must run while the widget is still intact, because scripts can keep the
 * table for longer; it turns that table into a stub that logs each use of a method.
 */
#include "library/dev/src/gui/Widget.h"

#include <algorithm>
#include <cstdio>

#include "library/dev/src/gui/AbstractButton.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Log.h"

namespace GUI {

namespace {

// Accepts whatever arguments a script passes and returns no results, so a call on a deleted widget
// goes on instead of failing with an attempt to call a nil value.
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
        // InvalidateLuaTable stores both fields in the table itself. They are therefore found
        // without consulting __index, which would call this function again.
        lua_getfield(L, 1, "name");
        lua_getfield(L, 1, "badPointer");
        if (lua_type(L, -2) == LUA_TSTRING)
            SYS_LOG_ERROR(logger, "Widget_ABC", "Deleted widget was named '%s', pointer was 0x%x",
                          lua_tostring(L, -2), static_cast<unsigned>(reinterpret_cast<uintptr_t>(lua_touserdata(L, -1))));
        lua_pop(L, 2);
    }
    LUA::LogCallStack(L, logger, log4cxx::Level::getError());
    // As an __index result this function becomes the value of w.Show, so w:Show() runs DoNothing.
    // After a __newindex call Lua discards the result, and the assignment is not stored.
    lua_pushcfunction(L, &DoNothing);
    return 1;
}

// Pushes exactly five values: the hexadecimal text, then bits 16-23, 8-15, 0-7 and 24-31 as
// numbers. For example, 0xFF102030 gives "ff102030", 16, 32, 48, 255. Callers must return 5 to
// match.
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

// Accepts real strings only. lua_tostring alone would also accept a number and convert it in place
// on the stack. It throws instead of raising a Lua error, so C++ objects unwind before
// RawDispatcher turns the exception into a status. The pointer belongs to Lua and is good while
// the string stays on the stack, so ConnectOfKind copies it.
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

// Keeps the low 8 bits of each component without clamping, so 256 becomes 0 and -1 becomes 255.
// The top byte is fixed at 0xFF: (255, 128, 0) gives 0xFFFF8000.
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

// Scripts get the scrollable flag combined with the enabled and visible states, so a widget marked
// scrollable still answers false while it is disabled or hidden.
bool IsScrollableLua(Widget& widget)
{
    return widget.IsScrollable() && widget.IsEnabled() && widget.IsVisible();
}

// Uses the IsSelf pair, unlike IsScrollableLua, which asks IsEnabled and IsVisible. The two
// answers can differ in more than their first flag.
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

// Without a parent the answer is an empty string, not nil, so scripts can compare or concatenate
// it directly.
std::string ParentNameLua(Widget& widget)
{
    return widget.GetParent() ? widget.GetParent()->GetName() : std::string();
}

// A widget without a root returns no value at all, while GetParentLua returns an explicit nil. An
// assignment sees nil in both cases, but as the last argument of a call this one adds no argument.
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

// An empty pattern answers nil without starting a search. The pattern is argument 2 because
// argument 1 is the widget's own table.
int FindLua(Widget& widget, lua_State* L)
{
    const std::string pattern = LuaPlus::CheckString(L, 2);
    PushWidgetToLua(L, pattern.empty() ? nullptr : widget.Find(pattern));
    return 1;
}

// Registered so that w:RecomputeLayout() is a valid call; it changes nothing.
void RecomputeLayoutLua(Widget&) {}

// Shared body of the four Connect methods, which differ only in the kind passed on. The signal
// name is argument 2 and the handler argument 3. What ConnectByKind returns goes back to the
// script as the single result.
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

// There is no signal name here, so the handler is argument 2 and not 3 as in ConnectOfKind.
int ConnectOnAnimateLua(Widget& widget, lua_State* L)
{
    const LuaPlus::LuaObject f(StateOf(L), L, 2);
    widget.ConnectOnAnimate(f, StateOf(L)).Push(L);
    return 1;
}

// Walks the subtree depth first, calling f for a button before going into its children. The
// starting widget counts too if it is a button itself.
void CollectButtons(Widget& widget, const LuaPlus::LuaObject& f)
{
    if (dynamic_cast<AbstractButton*>(&widget)) {
        // The catch sits inside the walk, so an error in f for one button is reported and the
        // remaining buttons still get their call.
        try {
            const LuaPlus::LuaFunction<void> call(f);
            call(widget.GetLuaObject(f.GetState()));
        } catch (const LuaPlus::LuaException& error) {
            LUA::ReportException(error);
        }
    }
    if (const std::vector<Widget*>* const children = widget.GetChildren()) {
        // f can add or remove children, which would invalidate iterators into the live vector, so
        // the loop runs over a copy. A child added to this widget during the loop is not visited.
        const std::vector<Widget*> copy = *children;
        for (Widget* const child : copy) {
            // f may have deleted or moved a later sibling.
            const std::vector<Widget*>* const current = widget.GetChildren();
            // Only the address is compared here. A child no longer in the list is skipped without
            // being dereferenced.
            if (std::find(current->begin(), current->end(), child) != current->end())
                CollectButtons(*child, f);
        }
    }
}

// Despite the name it returns no iterator for a for loop: f is called for the buttons before this
// returns. A value that is not a function is ignored without an error.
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

// Iterator behind GetChildren. Upvalue 1 holds the next index, upvalue 2 the widget's table. With
// children A and B, index 0 returns A and stores 1, index 1 returns B and stores 2, and 2 is past
// the end, so nil stops the for loop. The list is read anew at each step, so changing it during
// the loop changes what later indexes refer to.
int NextChild(lua_State* L)
{
    const int index = static_cast<int>(lua_tonumber(L, lua_upvalueindex(1)));
    // The table, not the pointer, is kept: a widget deleted during the loop
    // has lost its "__object" and ends it.
    Widget* const widget = LuaPlus::ToObject<Widget>(L, lua_upvalueindex(2));
    const std::vector<Widget*>* const children = widget ? widget->GetChildren() : nullptr;
    if (!children || index < 0 || static_cast<std::size_t>(index) >= children->size()) {
        lua_pushnil(L);
        return 1;
    }
    // The position lives in the closure, so two loops over the same widget, even nested ones, do
    // not disturb each other. lua_replace pops the new number into the upvalue.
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
        // GetLuaObject stored a Widget pointer as void*, so the comparison must start from a
        // Widget pointer as well. A pointer to a derived class could have another address under
        // multiple inheritance.
        own = lua_touserdata(L, -1) == static_cast<void*>(&widget);
        lua_pop(L, 1);
    }
    if (!own) {
        lua_pushnil(L);
        return 1;
    }
    // The push order fixes the upvalue numbers NextChild relies on: the index is 1 and the table
    // 2. lua_pushcclosure pops both and leaves only the function, for use as "for child in
    // w:GetChildren() do".
    lua_pushnumber(L, 0);
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, &NextChild, 2);
    return 1;
}

// Indexes start at 0, not at 1 as is usual in Lua. With three children 0 to 2 are valid, and -1 or
// 3 gives nil, as does a widget without a child list.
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

// Puts the value on its own state's stack, so the slot-based check in GetWidgetArgument serves
// here too, then pops it; the stack ends at the height it had. A value that is not a table gives
// null.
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

// Accepts a table only when two marks agree: the bound object and the light userdata "__widget",
// both set by GetLuaObject. After InvalidateLuaTable the bound object is gone, so the answer is
// null although "__widget" is still there. Failure is reported by null, never by a Lua error, and
// the stack is left as it was.
Widget* GetWidgetArgument(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    // Pushing the key below would shift a relative index, so it is made absolute first: with five
    // values on the stack, -1 becomes 5. Pseudo-indexes such as lua_upvalueindex do not fit this
    // formula, so callers must pass real stack slots.
    const int at = index < 0 ? lua_gettop(L) + index + 1 : index;
    Widget* const object = LuaPlus::ToObject<Widget>(L, at);
    lua_pushliteral(L, "__widget");
    // A raw read sees only the table's own field and runs no metamethod.
    lua_rawget(L, at);
    const bool same = object && lua_type(L, -1) == LUA_TLIGHTUSERDATA && lua_touserdata(L, -1) == object;
    lua_pop(L, 1);
    return same ? object : nullptr;
}

// Leaves exactly one value on the stack, nil for a null widget, so callers can return 1 without
// checking. The first push of a widget creates its table.
void PushWidgetToLua(lua_State* L, Widget* widget)
{
    if (!widget) {
        lua_pushnil(L);
        return;
    }
    widget->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

// Without a state the root's is used; a widget that has neither gets an empty object, which
// callers must expect.
LuaPlus::LuaObject Widget::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        if (Root* const root = GetRoot())
            state = root->GetLuaState();
    if (!state)
        return LuaPlus::LuaObject();
    // Reusing the table keeps identity within a state: two lookups of one widget compare equal in
    // Lua, and fields a script stored on it are still there.
    if (luaTable.IsTable() && luaTable.GetState() == state)
        return luaTable;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject gui = LUA::GetOrCreateTable(globals, "GUI");
    LuaPlus::LuaObject metatables = LUA::GetOrCreateTable(gui, "WidgetMetatables");
    const char* const className = GetLuaClassName();
    LuaPlus::LuaObject methods = metatables[className];
    // Only the first widget of a class name in this state fills the method table; later ones share
    // it. Two classes answering the same GetLuaClassName would therefore both get the methods of
    // whichever came first.
    if (!methods.IsTable()) {
        methods = metatables.CreateTable(className);
        RegisterLuaMethods(methods);
        // Runs after the common methods, so a class method registered under the same name replaces
        // the common one.
        RegisterClassLuaMethods(methods);
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, this);
    table.SetLightUserData("__widget", this);
    LuaPlus::LuaObject metatable;
    metatable.AssignNewTable(state);
    // Since __index is a table, Lua looks there only for keys the widget's own table lacks. A
    // script can thus override a method on one widget by assigning to its table.
    metatable.SetObject("__index", methods);
    table.SetMetaTable(metatable);
    luaTable = table;
    return luaTable;
}

// Does nothing for a widget that never got a table. The name and address are saved in the table
// for the log; the address is only printed, never followed.
void Widget::InvalidateLuaTable()
{
    if (!luaTable.IsTable())
        return;
    lua_State* const L = luaTable.GetCState();
    const int top = lua_gettop(L);
    luaTable.Push(L);
    const int table = lua_gettop(L);
    // The metatable goes first, so the stores below are plain assignments that no metamethod can
    // intercept.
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
            // lua_rawset consumes one copy of the key and lua_next needs the other to continue.
            // Overwriting a field that exists is allowed during traversal; adding a new key is
            // not.
            lua_pushvalue(L, -1);
            lua_pushcfunction(L, &AccessToDeletedWidgetMethod);
            lua_rawset(L, table);
        }
    }
    // The traps go on last, since an earlier __newindex would have caught the stores of "name" and
    // "badPointer". They fire only for keys the table lacks, which is why functions stored in it
    // were replaced one by one above.
    lua_newtable(L);
    lua_pushcfunction(L, &AccessToDeletedWidgetMethod);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &AccessToDeletedWidgetMethod);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, table);
    lua_settop(L, top);
    luaTable.Reset();
}

// Given a state, a failed load returns a Lua nil rather than an empty object, so the result can be
// pushed as it is. This covers both a widget without a document and a name that yields no widget.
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
    // The table is fetched before the signal goes out, because a handler might delete the new
    // widget; the pointer is not used after this call.
    loaded->Call(XMLVocabulary::Get().loadedSignal);
    return result;
}

// Names here are what scripts call, so renaming one breaks them. Register derives argument checks
// and conversions from the C++ signature; RegisterRaw is for adapters that read the stack
// themselves or push several results or a Lua object.
void Widget::RegisterLuaMethods(LuaPlus::LuaObject& methods)
{
    LuaMethods::Register(methods, "Show", &Widget::Show);
    LuaMethods::Register(methods, "Hide", &Widget::Hide);
    LuaMethods::Register(methods, "SwitchVisibility", &Widget::SwitchVisibility);
    LuaMethods::Register(methods, "SetVisibility", &Widget::SetVisibility);
    LuaMethods::Register(methods, "IsVisible", &Widget::IsVisible);
    LuaMethods::Register(methods, "IsCollapsed", &Widget::IsCollapsed);
    LuaMethods::Register(methods, "IsEnabled", &Widget::IsEnabled);
    LuaMethods::Register(methods, "SetCollapsed", &Widget::SetCollapsed);
    // Same function as SetCollapsed; the longer name brings no different behaviour.
    // RemoveFromParentWithoutRecompute is likewise a plain alias.
    LuaMethods::Register(methods, "SetCollapsedNoRecompute", &Widget::SetCollapsed);
    LuaMethods::Register(methods, "SwitchCollapsed", &Widget::SwitchCollapsed);
    LuaMethods::Register(methods, "SwitchEnabled", &Widget::SwitchEnabled);
    LuaMethods::Register(methods, "Enable", &Widget::Enable);
    LuaMethods::Register(methods, "Disable", &Widget::Disable);
    LuaMethods::Register(methods, "SetEnabled", &Widget::SetEnabled);
    LuaMethods::Register(methods, "SetEnabledColor", &SetEnabledColorText);
    LuaMethods::Register(methods, "SetDisabledColor", &SetDisabledColorText);
    LuaMethods::Register(methods, "SetTextColor", &SetTextColorText);
    LuaMethods::Register(methods, "SetEnabledColorRGB", &SetEnabledColorRGB);
    LuaMethods::RegisterRaw<Widget>(methods, "GetEnabledColor", &GetEnabledColorLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetDisabledColor", &GetDisabledColorLua);
    LuaMethods::Register(methods, "SetWidgetName", &Widget::SetName);
    // The script name SetName also applies to the style; the C++ SetName is reached as
    // SetWidgetName.
    LuaMethods::Register(methods, "SetName", &Widget::SetNameAndStyle);
    LuaMethods::Register(methods, "SetNameAndStyle", &Widget::SetNameAndStyle);
    LuaMethods::Register(methods, "GetName", &Widget::GetName);
    LuaMethods::Register(methods, "Name", &Widget::GetName);
    LuaMethods::Register(methods, "ApplyStyle", &Widget::ApplyStyle);
    LuaMethods::Register(methods, "IsFocused", &Widget::IsFocused);
    LuaMethods::Register(methods, "SetFocused", &Widget::SetFocused);
    LuaMethods::Register(methods, "IsScrollable", &IsScrollableLua);
    LuaMethods::Register(methods, "SetScrollable", &Widget::SetScrollable);
    LuaMethods::Register(methods, "IsAnimated", &IsAnimatedLua);
    LuaMethods::Register(methods, "SetAnimated", &Widget::SetAnimated);
    LuaMethods::Register(methods, "Animate", &Widget::Animate);
    LuaMethods::Register(methods, "SetPosition", &Widget::SetPosition);
    LuaMethods::Register(methods, "Translate", &Widget::Translate);
    LuaMethods::RegisterRaw<Widget>(methods, "Position", &GetPositionLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetPosition", &GetPositionLua);
    LuaMethods::Register(methods, "SetMinWidth", &Widget::SetMinWidth);
    LuaMethods::Register(methods, "SetMinHeight", &Widget::SetMinHeight);
    LuaMethods::Register(methods, "SetMaxWidth", &Widget::SetMaxWidth);
    LuaMethods::Register(methods, "SetMaxHeight", &Widget::SetMaxHeight);
    LuaMethods::Register(methods, "SetHStretch", &Widget::SetHStretch);
    LuaMethods::Register(methods, "SetVStretch", &Widget::SetVStretch);
    // SetSize changes the minimum size, exactly like SetMinimumSize; ChangeSize is a separate
    // method.
    LuaMethods::Register(methods, "SetSize", &Widget::SetMinimumSize);
    LuaMethods::Register(methods, "SetMinimumSize", &Widget::SetMinimumSize);
    LuaMethods::Register(methods, "SetMaximumSize", &Widget::SetMaximumSize);
    LuaMethods::Register(methods, "ChangeSize", &Widget::ChangeSize);
    LuaMethods::Register(methods, "GlobalPositionX", &Widget::GlobalPositionX);
    LuaMethods::Register(methods, "GlobalPositionY", &Widget::GlobalPositionY);
    LuaMethods::Register(methods, "IsInsideLocal", &Widget::IsInsideLocal);
    LuaMethods::Register(methods, "IsInsideGlobal", &Widget::IsInsideGlobal);
    LuaMethods::Register(methods, "Width", &Widget::GetWidth);
    LuaMethods::Register(methods, "GetWidth", &Widget::GetWidth);
    LuaMethods::Register(methods, "Height", &Widget::GetHeight);
    LuaMethods::Register(methods, "GetHeight", &Widget::GetHeight);
    LuaMethods::Register(methods, "ParentName", &ParentNameLua);
    LuaMethods::Register(methods, "GetParentName", &ParentNameLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetRoot", &GetRootLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetParent", &GetParentLua);
    LuaMethods::Register(methods, "RemoveFromParent", &Widget::RemoveFromParent);
    LuaMethods::Register(methods, "RemoveFromParentWithoutRecompute", &Widget::RemoveFromParent);
    LuaMethods::Register(methods, "RemoveFromParentToRoot", &Widget::MoveToRoot);
    LuaMethods::Register(methods, "MoveToRoot", &Widget::MoveToRoot);
    LuaMethods::Register(methods, "BringToTop", &Widget::BringToTop);
    LuaMethods::Register(methods, "PushToBack", &Widget::PushToBack);
    LuaMethods::RegisterRaw<Widget>(methods, "Find", &FindLua);
    LuaMethods::Register(methods, "SetTooltip", &Widget::SetTooltip);
    LuaMethods::Register(methods, "Tooltip", &Widget::GetTooltip);
    LuaMethods::Register(methods, "GetTooltip", &Widget::GetTooltip);
    LuaMethods::Register(methods, "Click", &Widget::Click);
    LuaMethods::Register(methods, "DoubleClick", &Widget::DoubleClick);
    LuaMethods::Register(methods, "RecomputeLayout", &RecomputeLayoutLua);
    LuaMethods::RegisterRaw<Widget>(methods, "Connect", &ConnectLua);
    LuaMethods::RegisterRaw<Widget>(methods, "ConnectXY", &ConnectXYLua);
    LuaMethods::RegisterRaw<Widget>(methods, "ConnectMouseButton", &ConnectMouseButtonLua);
    LuaMethods::RegisterRaw<Widget>(methods, "ConnectXYMouseButton", &ConnectXYMouseButtonLua);
    LuaMethods::RegisterRaw<Widget>(methods, "ConnectOnAnimate", &ConnectOnAnimateLua);
    LuaMethods::Register(methods, "Call", &CallLuaMethod);
    LuaMethods::Register(methods, "CallXY", &Widget::CallXY);
    LuaMethods::Register(methods, "CallMouseButton", &Widget::CallMouseButton);
    LuaMethods::Register(methods, "CallXYMouseButton", &Widget::CallXYMouseButton);
    LuaMethods::RegisterRaw<Widget>(methods, "ButtonIterator", &ButtonIteratorLua);
    LuaMethods::RegisterRaw<Widget>(methods, "LoadFromXML", &LoadFromXMLLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetChildren", &GetChildrenLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetChildByIndex", &GetChildByIndexLua);
    LuaMethods::RegisterRaw<Widget>(methods, "GetFocusedChild", &FindFocusedChildLua);
    LuaMethods::RegisterRaw<Widget>(methods, "FindFocusedChild", &FindFocusedChildLua);
}

} // namespace GUI
