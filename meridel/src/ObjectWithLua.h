#pragma once

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

namespace LuaPlus {
class LuaState;
}

namespace Meridel {

// A city object whose Lua table is made the first time a script asks for it.
class ObjectWithLua : public virtual LuaPlus::Bound
{
public:
    ObjectWithLua() = default;
    ObjectWithLua(const ObjectWithLua&) = delete;
    ObjectWithLua& operator=(const ObjectWithLua&) = delete;
    // Scripts that kept the table reach nothing afterwards.
    virtual ~ObjectWithLua();

    virtual void BindToLua(LuaPlus::LuaObject& table);

    // The kept table of that state; a table of another state is made and
    // bound afresh each time, and not kept.
    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetKeptLuaObject() const { return luaObject; }
    // nil for a null object.
    static void Push(lua_State* L, ObjectWithLua* object);

protected:
    LuaPlus::LuaObject luaObject;
};

} // namespace Meridel
