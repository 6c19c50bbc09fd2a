#pragma once

#include <string>

#include "luaplus/LuaObject.h"

namespace LUA {

// The "__object" light userdata of a table; null for anything else (not a
// table, no field, a field of another type).
void* GetObjectFromTable(const LuaPlus::LuaObject& value);

// A native object whose script table lives in the registry of a state, under
// the light userdata of the object's address.
class ObjectWithLuaSide
{
public:
    ObjectWithLuaSide();

    // Registers the object's methods and fields into its new table.
    virtual void FillLuaSide(LuaPlus::LuaObject& table);

    // `object` is the address the table stands for (the derived object).
    void CreateLuaSide(void* object, LuaPlus::LuaState* state);
    // The table loses its "__object" too: scripts that kept it get a Lua
    // error instead of reaching a deleted object.
    void DestroyLuaSide(LuaPlus::LuaState* state, void* object);
    static LuaPlus::LuaObject GetLuaSide(LuaPlus::LuaState* state, const void* object);

    // table[name] = the object's table, and back to nil.
    void SetInTable(LuaPlus::LuaObject& table, void* object);
    void RemoveFromTable(void* object, LuaPlus::LuaObject& table);

    bool IsLuaSideCreated() const { return created; }
    const std::string& GetName() const { return name; }

protected:
    // Not deleted through this base.
    ~ObjectWithLuaSide() = default;

    bool created;
    std::string name;
};

} // namespace LUA
