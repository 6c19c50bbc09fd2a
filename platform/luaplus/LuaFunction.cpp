/*
 * Holds the throwing paths of protected calls and the table walk, which steps by running a
 * registry function under lua_pcall and keeps its position in the key object.
 */
#include "platform/luaplus/LuaFunction.h"

namespace LuaPlus {

namespace Detail {

void ThrowNotAFunction(LuaState* state)
{
    throw LuaException("m_functionObj.IsFunction()", state);
}

void ThrowCallError(LuaState* state, lua_State* L)
{
    LuaException error(state, L, -1);
    // The exception copies the text before this pop drops the error value and the handler beneath
    // it.
    lua_pop(L, 2);
    throw error;
}

} // namespace Detail

LuaTableIterator::LuaTableIterator(const LuaObject& table, bool doReset) : table(table)
{
    if (!table.IsTable())
        throw LuaException(std::string("LuaTableIterator: table expected, got ") + table.TypeName(),
                           table.GetState());
    if (doReset)
        Reset();
}

void LuaTableIterator::Reset()
{
    // A nil key makes the following Next() start from the first entry.
    key.AssignNil(table.GetState());
    value.AssignNil(table.GetState());
    valid = true;
    Next();
}

bool LuaTableIterator::Next()
{
    if (!valid)
        return false;
    LuaState* state = table.GetState();
    if (!state) {
        valid = false;
        return false;
    }
    lua_State* L = state->GetCState();
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, state->GetNextRef());
    table.Push(L);
    key.Push(L);
    if (lua_pcall(L, 2, 2, 0) != 0) {
        LuaException error(state, L, -1);
        lua_settop(L, top);
        valid = false;
        throw error;
    }
    // lua_pcall pads to two results, so -2 is the key even when a single nil came back.
    valid = !lua_isnil(L, -2);
    if (valid) {
        key = LuaObject(state, -2);
        value = LuaObject(state, -1);
    } else {
        key.AssignNil(state);
        value.AssignNil(state);
    }
    lua_settop(L, top);
    return valid;
}

} // namespace LuaPlus
