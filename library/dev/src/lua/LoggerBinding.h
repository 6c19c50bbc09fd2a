#pragma once

#include "library/dev/src/sys/Log.h"

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace LUA {

// The global table "Logger" (itself the default logger "Quarrow.LUA.Unknown")
// with "Get" and "instanceMetatable", and the global "GetLogger".
void LoggerBinding(LuaPlus::LuaState* state);

// "" gives "Quarrow.LUA", a name beginning with "Quarrow" stays, any other
// name gets "Quarrow.LUA." in front.
std::string GetScriptLoggerName(const std::string& name);

// Logs the text without testing the level again, located at the Lua function
// that called the running native function (stack level 1 of L): its file
// (absolute for a file chunk), function name and line. Without such a
// function the location is empty with line 0.
void LogFromScript(const char* text, lua_State* L, const SYS::LoggerPtr& logger, const log4cxx::LevelPtr& level);

} // namespace LUA
