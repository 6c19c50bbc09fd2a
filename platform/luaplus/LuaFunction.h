#pragma once

#include <type_traits>

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"

namespace LuaPlus {

namespace Detail {

[[noreturn]] void ThrowNotAFunction(LuaState* state);
// After a failed lua_pcall: pops the handler and the error value and throws it.
[[noreturn]] void ThrowCallError(LuaState* state, lua_State* L);

// Pushes the traceback handler and the function. Throws LuaException
// "m_functionObj.IsFunction()" before pushing anything when the value is not
// a function.
inline lua_State* BeginCall(const LuaObject& function, int argumentCount)
{
    LuaState* state = function.GetState();
    if (function.Type() != LUA_TFUNCTION)
        ThrowNotAFunction(state);
    lua_State* L = state->GetCState();
    // Lua gives every frame it hands to native code LUA_MINSTACK slots; only
    // a caller that already holds more needs the stack checked (and grown).
    if (lua_gettop(L) + argumentCount + 2 > LUA_MINSTACK && !lua_checkstack(L, argumentCount + 2))
        throw LuaException("stack overflow", state);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetTracebackRef());
    function.Push(L);
    return L;
}

} // namespace Detail

// The kit's protected call of a Lua function from native code: arguments are
// pushed through LPCD::Type, the call runs with DebugTraceback as message
// handler, and a Lua error comes back as LuaException carrying the message
// and its traceback. The stack top is restored in every case.
template <class R = void>
class LuaFunction
{
public:
    explicit LuaFunction(const LuaObject& functionObj) : m_functionObj(functionObj) {}
    LuaFunction(LuaState* state, const char* globalName) : m_functionObj(state->GetGlobal(globalName)) {}

    template <class... A>
    R operator()(const A&... args) const
    {
        constexpr int argumentCount = static_cast<int>(sizeof...(A));
        lua_State* L = Detail::BeginCall(m_functionObj, argumentCount);
        (LPCD::Push(L, args), ...);
        // The handler sits below the function and its arguments.
        if (lua_pcall(L, argumentCount, std::is_void_v<R> ? 0 : 1, -(argumentCount + 2)) != 0)
            Detail::ThrowCallError(m_functionObj.GetState(), L);
        if constexpr (std::is_void_v<R>) {
            lua_pop(L, 1);
        } else {
            R result = LPCD::Type<std::decay_t<R>>::Get(L, -1);
            lua_pop(L, 2);
            return result;
        }
    }

    const LuaObject& GetFunctionObject() const { return m_functionObj; }

private:
    LuaObject m_functionObj;
};

using LuaFunctionVoid = LuaFunction<void>;

// Walks a table with lua_next (run protected). Clearing fields already
// visited while walking is allowed, as in Lua; adding keys is not.
class LuaTableIterator
{
public:
    // Throws LuaException when the value is not a table.
    explicit LuaTableIterator(const LuaObject& table, bool doReset = true);

    void Reset();
    bool IsValid() const { return valid; }
    explicit operator bool() const { return valid; }
    // False at the end.
    bool Next();
    LuaTableIterator& operator++()
    {
        Next();
        return *this;
    }

    const LuaObject& GetKey() const { return key; }
    const LuaObject& GetValue() const { return value; }

private:
    LuaObject table;
    LuaObject key;
    LuaObject value;
    bool valid = false;
};

} // namespace LuaPlus
