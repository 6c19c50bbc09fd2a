/*
 * Gives an object its Lua table on first request and returns the same one for later requests from
 * that state. Tables are made in GetLuaObject and bound through the virtual BindToLua, where a
 * derived class can add its methods; Push is the way in from raw Lua calls.
 */
#include "meridel/src/ObjectWithLua.h"

#include "platform/luaplus/LuaState.h"

namespace Meridel {

ObjectWithLua::~ObjectWithLua()
{
    if (luaObject.IsTable())
        luaObject.SetNil("__object");
}

void ObjectWithLua::BindToLua(LuaPlus::LuaObject& table)
{
    luaObject = table;
    LuaPlus::BindObject(table, this);
}

LuaPlus::LuaObject ObjectWithLua::GetLuaObject(LuaPlus::LuaState* state)
{
    if (!state)
        return LuaPlus::LuaObject();
    if (!luaObject.IsTable()) {
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        BindToLua(table);
        // BindToLua has filled luaObject by now, so an override has to call the base version.
        return luaObject;
    }
    if (luaObject.GetState() == state)
        return luaObject;
    // Binding adopts the table: the kept one is put back afterwards.
    const LuaPlus::LuaObject kept = luaObject;
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    BindToLua(table);
    luaObject = kept;
    return table;
}

void ObjectWithLua::Push(lua_State* L, ObjectWithLua* object)
{
    if (!object) {
        lua_pushnil(L);
        return;
    }
    object->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

} // namespace Meridel
