#pragma once

#include <string>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace LuaPlus {
class LuaException;
class LuaObject;
} // namespace LuaPlus

namespace LUA {

// Every report goes to "Quarrow.LUA.Exception". Neither throws.
void ReportError(const std::string& text);
// "Exception stack trace:", the call stack of the exception's state and then
// its text (the message with its traceback).
void ReportException(const LuaPlus::LuaException& exception);

// Calls a Lua value (no argument, or one text) in protected mode; a failure,
// also a value that is no function, is reported and the caller goes on.
void GuardedCall(const LuaPlus::LuaObject& function);
void GuardedCall(const LuaPlus::LuaObject& function, const std::string& argument);

// The call stack of the state's main thread with the locals of each frame,
// one log message a line. Takes no lock beyond the logger's own.
void LogCallStack(LuaPlus::LuaState* state, const SYS::LoggerPtr& logger, const log4cxx::LevelPtr& level);
void LogCallStack(lua_State* L, const SYS::LoggerPtr& logger, const log4cxx::LevelPtr& level);
// What the guards of a deleted object's table log after their first line:
// "Deleted element was named %s" when argument 1 is a table with a string
// "name", then the call stack, all at ERROR on the caller's logger.
void LogDeletedElementAccess(lua_State* L, const SYS::LoggerPtr& logger);
// Every field of the table at `table` that holds a function takes `guard`
// instead; only keys already there are assigned, so the walk stays valid.
void ReplaceFunctionFields(lua_State* L, int table, lua_CFunction guard);
// The same lines, each ended by "\n".
std::string CallStackToString(LuaPlus::LuaState* state);
std::string CallStackToString(lua_State* L);

// The value as the kit's dump writes it under the name, without trailing
// newlines; empty for a null state or a nil value.
std::string DumpToString(LuaPlus::LuaState* state, const std::string& name, const LuaPlus::LuaObject& value);

// Collects a dump in one text, without a length limit on a single piece.
class LuaStateOutFileString : public LuaPlus::LuaStateOutFile
{
public:
    ~LuaStateOutFileString() override;
    bool Open(const char* fileName) override;
    void Close() override;
    void Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));

    const std::string& GetText() const { return text; }

private:
    std::string text;
};

} // namespace LUA
