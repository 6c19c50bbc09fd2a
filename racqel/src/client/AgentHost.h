#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/luaplus/LuaObject.h"

struct lua_State;

namespace HSM {
class DispatcherLua;
class HsmAgent;
class HsmAgentHolderLua;
} // namespace HSM

namespace LuaPlus {
class LuaState;
}

namespace Racqel {

// The match's state machines: the agents the scripts build (players'
// masters, the referee) and the dispatcher that delivers their events.
// Scripts reach it through the engine table:
//   local agent = GameEngine:CreateAgent("Referee")
//   GameEngine:InitHsm(agent, function(root) ... State:New(...) ... end)
//   Dispatcher:SendEvent(event); Dispatcher:Tick()
//   GameEngine:DeleteAgent(agent)
// A new agent of a name in use replaces the old one, so that a second match
// in one session starts afresh.
class AgentHost
{
public:
    AgentHost();
    ~AgentHost();
    AgentHost(const AgentHost&) = delete;
    AgentHost& operator=(const AgentHost&) = delete;

    // The engine table's methods and the global "Dispatcher".
    void RegisterLua(LuaPlus::LuaState* state, LuaPlus::LuaObject& engineTable);
    HSM::DispatcherLua& GetDispatcher() { return *dispatcher; }
    std::size_t GetAgentCount() const { return agents.size(); }
    // Every agent goes; refused (false) while the state machines run.
    bool Clear();

private:
    struct Entry
    {
        HSM::HsmAgent* agent;
        HSM::HsmAgentHolderLua* holder;
        bool built;
    };

    bool IsRunning() const;
    void Destroy(std::size_t index);
    Entry* Find(const HSM::HsmAgentHolderLua* holder);
    int CreateAgentLua(lua_State* L);
    int InitHsmLua(lua_State* L);
    int DeleteAgentLua(lua_State* L);

    std::unique_ptr<HSM::DispatcherLua> dispatcher;
    std::vector<Entry> agents;
    LuaPlus::LuaState* state = nullptr;
    int building = 0;
};

} // namespace Racqel
