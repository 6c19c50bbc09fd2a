#pragma once

#include <type_traits>

#include <lua.hpp>

#include "luaplus/LuaDispatch.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaObject.h"

namespace LuaPlus {

namespace Detail {

// Pushes the traceback handler and the function; returns the stack top found
// before. Throws LuaException "m_functionObj.IsFunction()" (stack restored)
// when the value is not a function.
int BeginCall(const LuaObject& function, int argumentCount);
// After a failed lua_pcall: restores the top and throws the error value.
[[noreturn]] void ThrowCallError(LuaState* state, lua_State* L, int top);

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
        const int top = Detail::BeginCall(m_functionObj, static_cast<int>(sizeof...(A)));
        lua_State* L = m_functionObj.GetCState();
        (LPCD::Push(L, args), ...);
        const int status = lua_pcall(L, static_cast<int>(sizeof...(A)), std::is_void_v<R> ? 0 : 1, top + 1);
        if (status != 0)
            Detail::ThrowCallError(m_functionObj.GetState(), L, top);
        if constexpr (std::is_void_v<R>) {
            lua_settop(L, top);
        } else {
            R result = LPCD::Type<std::decay_t<R>>::Get(L, -1);
            lua_settop(L, top);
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
