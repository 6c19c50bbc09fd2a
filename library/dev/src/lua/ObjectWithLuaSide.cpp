/*
 * Pairs a native object with a Lua table, kept in the Lua registry under the object's address. The
 * registry entry keeps the table alive until DestroyLuaSide clears it, so lookups must use the
 * same state and the very pointer given at creation.
 */
#include "library/dev/src/lua/ObjectWithLuaSide.h"

namespace LUA {

namespace {

// Gives nil when the object has no entry, and an empty LuaObject without a state.
LuaPlus::LuaObject RegistryEntry(LuaPlus::LuaState* state, const void* object)
{
    if (!state)
        return LuaPlus::LuaObject();
    lua_State* L = state->GetCState();
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, LUA_REGISTRYINDEX);
    LuaPlus::LuaObject entry(state, -1);
    lua_pop(L, 1);
    return entry;
}

void SetRegistryEntry(LuaPlus::LuaState* state, const void* object, const LuaPlus::LuaObject& value)
{
    lua_State* L = state->GetCState();
    lua_pushlightuserdata(L, const_cast<void*>(object));
    value.Push(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

} // namespace

ObjectWithLuaSide::ObjectWithLuaSide() : created(false) {}

void ObjectWithLuaSide::FillLuaSide(LuaPlus::LuaObject&) {}

void ObjectWithLuaSide::CreateLuaSide(void* object, const LuaPlus::Kind& kind, LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    lua_State* L = state->GetCState();
    table.Push(L);
    LuaPlus::BindObject(L, -1, object, kind);
    NoteBinding(L, object);
    lua_pop(L, 1);
    SetRegistryEntry(state, object, table);
    created = true;
    // Called last, so that the table is already bound and registered while it is filled.
    FillLuaSide(table);
}

void ObjectWithLuaSide::DestroyLuaSide(LuaPlus::LuaState* state, void* object)
{
    created = false;
    if (!state)
        return;
    LuaPlus::LuaObject table = RegistryEntry(state, object);
    // Scripts may still hold the table; without "__object" it no longer leads to the native
    // object.
    if (table.IsTable())
        table.SetNil("__object");
    SetRegistryEntry(state, object, LuaPlus::LuaObject(state));
}

LuaPlus::LuaObject ObjectWithLuaSide::GetLuaSide(LuaPlus::LuaState* state, const void* object)
{
    return RegistryEntry(state, object);
}

void ObjectWithLuaSide::SetInTable(LuaPlus::LuaObject& table, void* object)
{
    table.SetObject(name.c_str(), RegistryEntry(table.GetState(), object));
}

// Clears only this field; the registry entry stays.
void ObjectWithLuaSide::RemoveFromTable(void*, LuaPlus::LuaObject& table)
{
    table.SetNil(name.c_str());
}

} // namespace LUA
