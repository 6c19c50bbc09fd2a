#pragma once

#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace LUA {

// The object a table stands for as a T; null for anything else (not a table
// the kit bound, a released object, an object of another class).
template <class T>
T* GetObjectFromTable(const LuaPlus::LuaObject& value)
{
    return LuaPlus::ToObject<T>(value);
}

// A native object whose script table lives in the registry of a state, under
// the light userdata of the object's address.
class ObjectWithLuaSide : public virtual LuaPlus::Bound
{
public:
    ObjectWithLuaSide();

    // Registers the object's methods and fields into its new table.
    virtual void FillLuaSide(LuaPlus::LuaObject& table);

    // `object` is the address the table stands for (the derived object),
    // bound as its class.
    template <class T>
    void CreateLuaSide(T* object, LuaPlus::LuaState* state)
    {
        CreateLuaSide(object, LuaPlus::KindOf<T>(), state);
    }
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
    void CreateLuaSide(void* object, const LuaPlus::Kind& kind, LuaPlus::LuaState* state);

    // Not deleted through this base.
    ~ObjectWithLuaSide() = default;

    bool created;
    std::string name;
};

} // namespace LUA
