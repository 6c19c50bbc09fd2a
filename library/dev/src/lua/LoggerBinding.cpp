/*
 * Gives Lua scripts leveled loggers. One set of C functions serves all the levels: each method is
 * a closure that carries its level as upvalue 1, and SelfLogger turns the table it is called on
 * into a native logger reference. Get makes such tables around a garbage-collected reference
 * block, while the global table made by LoggerBinding points at one shared default reference. Both
 * log methods test the level first and then go through LogFromScript, which adds the script's
 * location. LoggerBinding has to run before Get, which needs the metatables it sets up.
 */
#include "library/dev/src/lua/LoggerBinding.h"

#include <new>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <lua.hpp>

#include "platform/luaplus/LuaState.h"

namespace LUA {

namespace {

const char* const kReferenceMetatable = "Quarrow.LUA.LoggerReference";

// The values travel as integer upvalues of the method closures. The first six also index
// levelNames in LoggerBinding, so the two orders must stay the same.
enum LevelIndex
{
    kFatal,
    kError,
    kWarn,
    kInfo,
    kDebug,
    kTrace,
    kAll,
    kOff,
};

// An index outside the enum falls to Off, like kOff itself.
log4cxx::LevelPtr LevelOf(int index)
{
    switch (index) {
    case kFatal: return log4cxx::Level::getFatal();
    case kError: return log4cxx::Level::getError();
    case kWarn: return log4cxx::Level::getWarn();
    case kInfo: return log4cxx::Level::getInfo();
    case kDebug: return log4cxx::Level::getDebug();
    case kTrace: return log4cxx::Level::getTrace();
    case kAll: return log4cxx::Level::getAll();
    default: return log4cxx::Level::getOff();
    }
}

// The logger reference of argument 1: a table whose raw "__object" is a
// full userdata holding the reference or a light userdata pointing at one.
SYS::LoggerPtr* SelfLogger(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE) {
        lua_pushliteral(L, "__object");
        lua_rawget(L, 1);
        // An instance's block, bound when Get made it.
        SYS::LoggerPtr* const reference =
            lua_type(L, -1) == LUA_TUSERDATA ? LuaPlus::ToObject<SYS::LoggerPtr>(L, -1) : nullptr;
        // The pointer outlives the pop because the table in argument 1 still holds the userdata.
        lua_pop(L, 1);
        if (reference)
            return reference;
    }
    // Reached by the default logger's table, which holds a light userdata, and by an argument 1
    // that is no table.
    return LuaPlus::CheckObject<SYS::LoggerPtr>(L, 1);
}

// An empty reference, as ReleaseReference leaves it, counts as disabled, so the callers may
// dereference the logger once this has returned true.
bool IsEnabled(const SYS::LoggerPtr& logger, int level)
{
    return logger && logger->isEnabledFor(LevelOf(level));
}

// Upvalue 1: the level.
int LogText(lua_State* L)
{
    const int level = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    SYS::LoggerPtr* logger = SelfLogger(L);
    // Tested before argument 2 is looked at: on a disabled level a missing or wrong text raises no
    // error.
    if (!IsEnabled(*logger, level))
        return 0;
    const char* text = luaL_checkstring(L, 2);
    LogFromScript(text, L, *logger, LevelOf(level));
    return 0;
}

// Formats through the script's string.format, and only when the level is enabled, so a disabled
// call costs no formatting.
int LogFormatted(lua_State* L)
{
    const int level = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    SYS::LoggerPtr* logger = SelfLogger(L);
    if (!IsEnabled(*logger, level))
        return 0;
    // Everything but the logger itself goes to format. For log:InfoF("%d-%d", 1, 2) the top is 4
    // and arguments is 3; the inserts below turn the stack into log, format, "%d-%d", 1, 2, and
    // the call leaves log, "1-2".
    const int arguments = lua_gettop(L) - 1;
    lua_getfield(L, LUA_GLOBALSINDEX, "string");
    if (!lua_istable(L, -1))
        return luaL_error(L, "global 'string' is not a table");
    lua_getfield(L, -1, "format");
    lua_remove(L, -2);
    lua_insert(L, 2);
    lua_call(L, arguments, 1);
    const char* text = lua_tostring(L, -1);
    // A replaced format may return something that is no string; lua_tostring then gives null and
    // an empty text is logged.
    LogFromScript(text ? text : "", L, *logger, LevelOf(level));
    return 0;
}

// The level is set on the logger, not on the reference, so other references to the same logger see
// it too. An empty reference is ignored.
int SetLevel(lua_State* L)
{
    const int level = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    SYS::LoggerPtr* logger = SelfLogger(L);
    if (*logger)
        (*logger)->setLevel(LevelOf(level));
    return 0;
}

int IsEnabledFor(lua_State* L)
{
    const int level = static_cast<int>(lua_tointeger(L, lua_upvalueindex(1)));
    SYS::LoggerPtr* logger = SelfLogger(L);
    lua_pushboolean(L, IsEnabled(*logger, level));
    return 1;
}

// The __gc of the blocks made by Get: it gives up the hold on the logger, and Lua frees the memory
// itself.
int ReleaseReference(lua_State* L)
{
    // A script can call the metamethod itself, with anything and twice: only
    // a reference block, left empty (and still valid) once released.
    using Reference = SYS::LoggerPtr;
    static_cast<Reference*>(luaL_checkudata(L, 1, kReferenceMetatable))->reset();
    return 0;
}

// The new userdata's logger is found before the block exists, so that no
// native object is alive when Lua could raise an error.
bool ConstructReference(void* block, const char* name)
{
    try {
        new (block) SYS::LoggerPtr(SYS::Log::GetLogger(GetScriptLoggerName(name)));
        return true;
    } catch (...) {
        // The block must hold a constructed reference even on failure, because Get attaches the
        // metatable whose __gc will reset it. The exception stops here, so it does not unwind
        // through Lua's frames.
        new (block) SYS::LoggerPtr();
        return false;
    }
}

int Get(lua_State* L)
{
    const char* name = luaL_checkstring(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "__object");
    void* block = lua_newuserdata(L, sizeof(SYS::LoggerPtr));
    const bool made = ConstructReference(block, name);
    luaL_getmetatable(L, kReferenceMetatable);
    lua_setmetatable(L, -2);
    LuaPlus::BindObject(L, -1, static_cast<SYS::LoggerPtr*>(block));
    // Raised only now, with the metatable already set, so that the collector can release the
    // abandoned block normally.
    if (!made)
        return luaL_error(L, "cannot get the logger '%s'", name);
    lua_rawset(L, -3);
    // Looked up at each call, as the scripts may replace it.
    lua_getfield(L, LUA_GLOBALSINDEX, "Logger");
    // Here the stack ends in instance, Logger, instanceMetatable, hence index -3 for the instance.
    // If either is not a table, the instance is returned without methods.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "instanceMetatable");
        if (lua_istable(L, -1))
            lua_setmetatable(L, -3);
        else
            lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 1;
}

// Expects the target table on top of the stack and leaves it there.
void AddMethod(lua_State* L, const char* name, lua_CFunction function, int level)
{
    lua_pushinteger(L, level);
    lua_pushcclosure(L, function, 1);
    lua_setfield(L, -2, name);
}

SYS::LoggerPtr* DefaultReference()
{
    // Allocated once and never released: every state's "Logger" points here.
    static SYS::LoggerPtr* reference = new SYS::LoggerPtr(SYS::Log::GetLogger(GetScriptLoggerName("Unknown")));
    return reference;
}

} // namespace

std::string GetScriptLoggerName(const std::string& name)
{
    if (name.empty())
        return "Quarrow.LUA";
    // Only the first seven characters count, with their case and without a dot: "Quarrowing" stays
    // as it is, "quarrow" becomes "Quarrow.LUA.quarrow".
    if (name.compare(0, 7, "Quarrow") == 0)
        return name;
    return "Quarrow.LUA." + name;
}

void LogFromScript(const char* text, lua_State* L, const SYS::LoggerPtr& logger, const log4cxx::LevelPtr& level)
{
    try {
        std::string file;
        std::string function;
        int line = 0;
        lua_Debug ar;
        // Level 0 would be the native log method itself. When level 1 is native too, as in
        // pcall(log.Info, log, "x"), the file becomes "[C]" and the line -1.
        if (L && lua_getstack(L, 1, &ar) && lua_getinfo(L, "Sln", &ar)) {
            // Lua marks the source of a file chunk with a leading '@'; the rest is the path as it
            // was loaded.
            if (ar.source && ar.source[0] == '@') {
                try {
                    file = boost::filesystem::system_complete(ar.source + 1).string();
                } catch (const std::exception&) {
                    // Making the path absolute needs the current directory and can throw; the path
                    // as loaded is then used.
                    file = ar.source + 1;
                }
            } else {
                file = ar.short_src;
            }
            function = ar.name ? ar.name : "";
            line = ar.currentline;
        }
        // The location takes plain character pointers, so file and function must live until the
        // call returns. The text goes through "%s" so that a percent sign in it is not read as a
        // format.
        SYS::Log::LogFormatted(level, log4cxx::spi::LocationInfo(file.c_str(), file.c_str(), function.c_str(), line),
                               logger, "%s", text ? text : "");
    } catch (...) {
        // Logging never fails the script.
    }
}

void LoggerBinding(LuaPlus::LuaState* state)
{
    lua_State* L = state->GetCState();
    const int top = lua_gettop(L);

    // On a second binding in the same state this pushes the metatable already registered, so
    // existing blocks keep passing luaL_checkudata.
    luaL_newmetatable(L, kReferenceMetatable);
    lua_pushcfunction(L, &ReleaseReference);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);

    lua_newtable(L); // the method table, its own __index
    static const char* const levelNames[] = {"Fatal", "Error", "Warn", "Info", "Debug", "Trace"};
    // For kWarn this adds "Warn", "WarnF", "SetLevelWarn" and "IsEnabledForWarn".
    for (int level = kFatal; level <= kTrace; ++level) {
        AddMethod(L, levelNames[level], &LogText, level);
        AddMethod(L, (std::string(levelNames[level]) + "F").c_str(), &LogFormatted, level);
        AddMethod(L, (std::string("SetLevel") + levelNames[level]).c_str(), &SetLevel, level);
        AddMethod(L, (std::string("IsEnabledFor") + levelNames[level]).c_str(), &IsEnabledFor, level);
    }
    AddMethod(L, "Warning", &LogText, kWarn);
    AddMethod(L, "SetLevelWarning", &SetLevel, kWarn);
    // All and Off serve as thresholds only, so they get no log or query methods.
    AddMethod(L, "SetLevelAll", &SetLevel, kAll);
    AddMethod(L, "SetLevelOff", &SetLevel, kOff);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");

    lua_newtable(L); // Logger
    LuaPlus::BindObject(L, -1, DefaultReference());
    lua_pushcfunction(L, &Get);
    lua_setfield(L, -2, "Get");
    // The method table becomes both the metatable Get gives to instances and, below, that of
    // Logger itself.
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, "instanceMetatable");
    lua_pushvalue(L, -2);
    lua_setmetatable(L, -2);
    lua_getfield(L, -1, "Get");
    lua_setfield(L, LUA_GLOBALSINDEX, "GetLogger");
    lua_setfield(L, LUA_GLOBALSINDEX, "Logger");
    lua_settop(L, top);
}

} // namespace LUA
