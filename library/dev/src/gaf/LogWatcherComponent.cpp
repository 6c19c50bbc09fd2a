/*
 * Lets Lua scripts wait for a log line. AddRegexLua turns one or two patterns into a predicate,
 * starts a watch that holds the Lua function and keeps it in a list this component owns. Update
 * polls that list; a matched watch is taken off, fired and deleted, so its function runs at most
 * once. Watches that have not matched by then are deleted with the component.
 */
#include "library/dev/src/gaf/LogWatcherComponent.h"

#include <algorithm>
#include <string>

#include <lua.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LogWatcher.h"

namespace GAF {

LogWatcherComponent::~LogWatcherComponent()
{
    for (LogRegexCallback* watch : watches)
        delete watch;
    watches.clear();
}

void LogWatcherComponent::RegisterLuaFunctions(LuaPlus::LuaObject& table)
{
    table.GetState()->GetGlobals().SetObject("LogWatcher", table);
    table.RegisterObjectFunctor("AddRegex", &LogWatcherComponent::AddRegexLua);
}

int LogWatcherComponent::AddRegexLua(lua_State* L)
{
    // Index 1 is not read. Three values put the message pattern at 2 and the function at 3; any
    // other count is read as logger pattern 2, message pattern 3, function 4.
    const bool withLoggerPattern = lua_gettop(L) != 3;
    const int messageIndex = withLoggerPattern ? 3 : 2;
    const int functionIndex = messageIndex + 1;
    const std::string loggerPattern = withLoggerPattern ? LuaPlus::CheckString(L, 2) : "";
    const std::string messagePattern = LuaPlus::CheckString(L, messageIndex);
    if (lua_type(L, functionIndex) != LUA_TFUNCTION) {
        SYS_LOG_ERROR(logger, "LogWatcherComponent",
                      "Trying to watch \"%s\" regex with a callback that is not a function",
                      messagePattern.c_str());
        return 0;
    }
    LogRegexCallback* const watch =
        new LogRegexCallback(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, functionIndex));
    SYS::LogPredicate* const predicate = new SYS::LogPredicate;
    if (withLoggerPattern)
        predicate->SetLoggerPattern(loggerPattern);
    predicate->SetMessagePattern(messagePattern);
    watch->GetLogWatcher().SetPredicate(predicate);
    watch->Start();
    watches.push_back(watch);
    return 0;
}

void LogWatcherComponent::Update()
{
    // Matches are collected first because a callback that calls AddRegex grows watches, which
    // would invalidate a loop running over it.
    std::vector<LogRegexCallback*> matched;
    for (LogRegexCallback* watch : watches)
        if (watch->IsMatched())
            matched.push_back(watch);
    for (LogRegexCallback* watch : matched) {
        // Off the list first: the function may add watches of its own.
        watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
        watch->Fire();
        delete watch;
    }
}

} // namespace GAF
