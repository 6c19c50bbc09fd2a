#pragma once

// Releasing every binding of an object at once (see LuaKind.h).

struct lua_State;

namespace LuaPlus {

// Every value bound to `object` in this state stops standing for it, as
// ReleaseObject: for an object going away while scripts may still hold
// tables of it that its owner does not track (sub-tables, fresh copies).
// Visits the values bound to that object only.
void ReleaseObjectEverywhere(lua_State* L, const void* object);

} // namespace LuaPlus
