#pragma once

#include <cstddef>
#include <vector>

#include "library/dev/src/gaf/GameEngineComponent.h"

struct lua_State;

namespace GAF {

// LogWatcher.AddRegex: a Lua function called once, on the loop thread in the
// next frame, after a log line matching a pattern was written on any thread.
class LogWatcherComponent : public GameEngineComponentWithLuaBindings
{
public:
    LogWatcherComponent() : GameEngineComponentWithLuaBindings("LogWatcher") {}
    ~LogWatcherComponent() override;

    void RegisterLuaFunctions(LuaPlus::LuaObject& table) override;
    // Fires and deletes the watches matched so far.
    void Update() override;

    // (message pattern, function) or (logger-name pattern, message pattern, function).
    int AddRegexLua(lua_State* L);

    std::size_t GetWatchCount() const { return watches.size(); }

private:
    std::vector<LogRegexCallback*> watches;
};

} // namespace GAF
