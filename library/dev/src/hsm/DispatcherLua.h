#pragma once

#include <string>

#include "library/dev/src/hsm/Dispatcher.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace HSM {

// A dispatcher that scripts drive through its table ("Tick" once a frame).
// Game modules derive their own dispatchers from it.
class DispatcherLua : public Dispatcher, public virtual LuaPlus::Bound
{
public:
    DispatcherLua() = default;
    // The table stays with the scripts, neutralised.
    ~DispatcherLua() override;

    // The dispatcher's table and the module's own, empty one; made again for
    // another state.
    LuaPlus::LuaObject CreateLuaObject(LuaPlus::LuaState* state);
    const LuaPlus::LuaObject& GetLuaObject() const { return luaObject; }
    const LuaPlus::LuaObject& GetModuleTable() const { return moduleTable; }

private:
    void LogLUA(const std::string& agentName, const std::string& text);
    void ClearAgentListLUA();
    bool HasEventLUA(const std::string& eventName, const std::string& agentName);
    void ClearAllEventsLUA();
    void ClearUpcomingEventsLUA();
    void TickLUA();
    void SendNetworkEventListLUA();
    void ReceiveNetworkEventListLUA();
    int SendEventLUA(lua_State* L);
    void SendEventFromTimerManagerLUA(const LuaPlus::LuaObject& event, const std::string& timerName);
    void AddAgentLUA(const LuaPlus::LuaObject& agentTable);
    void RemoveAgentLUA(const LuaPlus::LuaObject& agentTable);
    bool ContainsAgentNameLUA(const std::string& name);
    void RemoveTransitionsLUA();

    LuaPlus::LuaObject luaObject;
    LuaPlus::LuaObject moduleTable;
};

} // namespace HSM
