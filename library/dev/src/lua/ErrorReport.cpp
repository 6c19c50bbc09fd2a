#include "library/dev/src/lua/ErrorReport.h"

#include <cstdarg>
#include <cstdio>
#include <functional>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"

namespace LUA {

namespace {

const SYS::LoggerPtr exceptionLogger = SYS::Log::GetLogger("Quarrow.LUA.Exception");

// Calls `line` with each line of the call stack of L.
void VisitCallStack(lua_State* L, const std::function<void(const std::string&)>& line)
{
    lua_Debug ar;
    for (int level = 0; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Slnu", &ar);
        line(std::string(ar.source ? ar.source : "") + "(" + std::to_string(ar.currentline) + ") : " +
             (ar.what ? ar.what : "") + " " + (ar.namewhat ? ar.namewhat : "") + " " + (ar.name ? ar.name : "?"));
        if (!lua_checkstack(L, 2))
            continue;
        bool any = false;
        for (int local = 1;; ++local) {
            const char* name = lua_getlocal(L, &ar, local);
            if (!name)
                break;
            if (!any)
                line("\tvariables:");
            any = true;
            const int type = lua_type(L, -1);
            std::string text = std::string("\t- ") + name + " = (" + lua_typename(L, type) + ")";
            if (type == LUA_TBOOLEAN) {
                text += lua_toboolean(L, -1) ? " true" : " false";
            } else if (type == LUA_TNUMBER || type == LUA_TSTRING) {
                // The value is our own copy: converting it in place is harmless.
                std::size_t length = 0;
                const char* value = lua_tolstring(L, -1, &length);
                text += " ";
                text.append(value, length);
            }
            lua_pop(L, 1);
            line(text);
        }
        if (!any)
            line("\tno local variable");
    }
}

} // namespace

void ReportError(const std::string& text)
{
    SYS_LOG_ERROR(exceptionLogger, "ErrorReport", "%s", text.c_str());
}

void ReportException(const LuaPlus::LuaException& exception)
{
    try {
        if (LuaPlus::LuaState* state = exception.GetState()) {
            SYS_LOG_ERROR(exceptionLogger, "ErrorReport", "Exception stack trace:");
            LogCallStack(state, exceptionLogger, log4cxx::Level::getError());
        } else {
            SYS_LOG_ERROR(exceptionLogger, "ErrorReport", "Exception without state!");
        }
        ReportError(exception.GetErrorMessage());
    } catch (...) {
        // Reporting never fails its caller.
    }
}

void GuardedCall(const LuaPlus::LuaObject& function)
{
    try {
        LuaPlus::LuaFunction<void>{function}();
    } catch (const LuaPlus::LuaException& e) {
        ReportException(e);
    }
}

void GuardedCall(const LuaPlus::LuaObject& function, const std::string& argument)
{
    try {
        LuaPlus::LuaFunction<void>{function}(argument);
    } catch (const LuaPlus::LuaException& e) {
        ReportException(e);
    }
}

void LogCallStack(LuaPlus::LuaState* state, const SYS::LoggerPtr& logger, const log4cxx::LevelPtr& level)
{
    if (state)
        LogCallStack(state->GetCState(), logger, level);
}

void LogCallStack(lua_State* L, const SYS::LoggerPtr& logger, const log4cxx::LevelPtr& level)
{
    if (!L || !logger || !logger->isEnabledFor(level))
        return;
    VisitCallStack(L, [&](const std::string& line) {
        SYS::Log::LogFormatted(level, log4cxx::spi::LocationInfo("ErrorReport", "ErrorReport", __func__, __LINE__),
                               logger, "%s", line.c_str());
    });
}

void LogDeletedElementAccess(lua_State* L, const SYS::LoggerPtr& logger)
{
    if (!L || !logger || !logger->isEnabledFor(log4cxx::Level::getError()))
        return;
    if (lua_istable(L, 1)) {
        lua_pushliteral(L, "name");
        lua_rawget(L, 1);
        if (lua_type(L, -1) == LUA_TSTRING)
            SYS_LOG_ERROR(logger, "ErrorReport", "Deleted element was named %s", lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    LogCallStack(L, logger, log4cxx::Level::getError());
}

void ReplaceFunctionFields(lua_State* L, int table, lua_CFunction guard)
{
    if (table < 0 && table > LUA_REGISTRYINDEX)
        table = lua_gettop(L) + table + 1;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        const bool isFunction = lua_isfunction(L, -1);
        lua_pop(L, 1);
        if (isFunction) {
            lua_pushvalue(L, -1);
            lua_pushcfunction(L, guard);
            lua_rawset(L, table);
        }
    }
}

std::string CallStackToString(LuaPlus::LuaState* state)
{
    return state ? CallStackToString(state->GetCState()) : std::string();
}

std::string CallStackToString(lua_State* L)
{
    std::string text;
    if (L)
        VisitCallStack(L, [&](const std::string& line) { text += line + "\n"; });
    return text;
}

std::string DumpToString(LuaPlus::LuaState* state, const std::string& name, const LuaPlus::LuaObject& value)
{
    if (!state || value.IsNil())
        return std::string();
    LuaStateOutFileString sink;
    sink.Open(nullptr);
    state->DumpObject(sink, name.c_str(), value, 1, 0, 0xFFFFFFFFu);
    std::string text = sink.GetText();
    std::string unified;
    unified.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        unified += text[i];
    }
    while (!unified.empty() && unified.back() == '\n')
        unified.pop_back();
    return unified;
}

LuaStateOutFileString::~LuaStateOutFileString() = default;

bool LuaStateOutFileString::Open(const char*)
{
    text.clear();
    return true;
}

void LuaStateOutFileString::Close() {}

void LuaStateOutFileString::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        const std::size_t old = text.size();
        text.resize(old + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[old], static_cast<std::size_t>(length) + 1, format, args);
        text.resize(old + static_cast<std::size_t>(length));
    }
    va_end(args);
}

} // namespace LUA
