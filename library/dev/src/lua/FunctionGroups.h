#pragma once

// The groups of global script functions, registered by Functions::Register.

#include "platform/luaplus/LuaObject.h"

namespace LUA {
namespace Functions {

void RegisterMath(LuaPlus::LuaObject& math);
void RegisterString(LuaPlus::LuaObject& string);
void RegisterBoost(LuaPlus::LuaObject& boost);
void RegisterTable(LuaPlus::LuaObject& table);
void RegisterProcessGlobals(LuaPlus::LuaObject& globals);
void RegisterOs(LuaPlus::LuaObject& os);
void RegisterSys(LuaPlus::LuaObject& sys);

} // namespace Functions
} // namespace LUA
