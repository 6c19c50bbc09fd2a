/*
 * Stores one closure per script name, holding a byte copy of the bound pointer as its upvalue; the
 * dispatcher copies it back out at call time.
 */
#include "library/dev/src/gui/WidgetLuaMethods.h"

namespace GUI {
namespace LuaMethods {

void SetMethod(LuaPlus::LuaObject& methods, const char* name, lua_CFunction dispatcher, const void* bound,
               std::size_t size)
{
    if (!methods.IsTable())
        return;
    lua_State* const L = methods.GetCState();
    methods.Push(L);
    lua_pushstring(L, name);
    std::memcpy(lua_newuserdata(L, size), bound, size);
    lua_pushcclosure(L, dispatcher, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace LuaMethods
} // namespace GUI
