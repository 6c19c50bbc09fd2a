#pragma once

#include <cstring>
#include <utility>

#include "library/dev/src/gui/Widget.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

// Lua methods of widget classes. The object of a call is the widget whose
// table is argument 1, cast with a type check to the method's class: a table
// of another object, or of a widget of another class, raises "bad argument"
// for argument 1 and is never reinterpreted.
namespace GUI {
namespace LuaMethods {

// Null when argument 1 is no widget of class T; checked before any object
// with a destructor exists, as Lua errors require.
template <class T>
T* GetCheckedSelf(lua_State* L)
{
    return dynamic_cast<T*>(GetWidgetArgument(L, 1));
}

template <class T>
T* CheckSelf(lua_State* L)
{
    T* const self = GetCheckedSelf<T>(L);
    if (!self)
        LuaPlus::RaiseObjectExpected<T>(L, 1);
    return self;
}

template <class F>
F GetBoundValue(lua_State* L)
{
    F value;
    std::memcpy(&value, lua_touserdata(L, lua_upvalueindex(1)), sizeof value);
    return value;
}

template <class T, class Method, class R, class... A>
int MemberDispatcher(lua_State* L)
{
    T* const self = CheckSelf<T>(L);
    if (const int bad = LuaPlus::Detail::FirstMismatch<A...>(L, 2))
        return luaL_argerror(L, bad, "bad argument");
    const Method method = GetBoundValue<Method>(L);
    auto call = [self, method](auto&&... args) -> R { return (self->*method)(std::forward<decltype(args)>(args)...); };
    return LuaPlus::Detail::Finish(L, LuaPlus::Detail::GuardedInvoke<R, A...>(L, 2, call));
}

template <class T, class R, class... A>
int FunctionDispatcher(lua_State* L)
{
    T* const self = CheckSelf<T>(L);
    if (const int bad = LuaPlus::Detail::FirstMismatch<A...>(L, 2))
        return luaL_argerror(L, bad, "bad argument");
    const auto function = GetBoundValue<R (*)(T&, A...)>(L);
    auto call = [self, function](auto&&... args) -> R {
        return function(*self, std::forward<decltype(args)>(args)...);
    };
    return LuaPlus::Detail::Finish(L, LuaPlus::Detail::GuardedInvoke<R, A...>(L, 2, call));
}

template <class T>
int RawDispatcher(lua_State* L)
{
    T* const self = CheckSelf<T>(L);
    const auto function = GetBoundValue<int (*)(T&, lua_State*)>(L);
    int status;
    try {
        status = function(*self, L);
    } catch (...) {
        status = LuaPlus::Detail::CatchCurrentException(L);
    }
    return LuaPlus::Detail::Finish(L, status);
}

// Stores the closure under the name in the method table.
void SetMethod(LuaPlus::LuaObject& methods, const char* name, lua_CFunction dispatcher, const void* bound,
               std::size_t size);

template <class T, class R, class... A>
void Register(LuaPlus::LuaObject& methods, const char* name, R (T::*method)(A...))
{
    SetMethod(methods, name, &MemberDispatcher<T, R (T::*)(A...), R, A...>, &method, sizeof method);
}

template <class T, class R, class... A>
void Register(LuaPlus::LuaObject& methods, const char* name, R (T::*method)(A...) const)
{
    SetMethod(methods, name, &MemberDispatcher<T, R (T::*)(A...) const, R, A...>, &method, sizeof method);
}

template <class T, class R, class... A>
void Register(LuaPlus::LuaObject& methods, const char* name, R (*function)(T&, A...))
{
    SetMethod(methods, name, &FunctionDispatcher<T, R, A...>, &function, sizeof function);
}

// A function reading its own arguments from the stack (argument 2 on).
template <class T>
void RegisterRaw(LuaPlus::LuaObject& methods, const char* name, int (*function)(T&, lua_State*))
{
    SetMethod(methods, name, &RawDispatcher<T>, &function, sizeof function);
}

} // namespace LuaMethods
} // namespace GUI
