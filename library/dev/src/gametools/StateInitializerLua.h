#pragma once

#include <string>
#include <vector>

#include "luaplus/LuaObject.h"

struct lua_State;

namespace LuaPlus {
class LuaState;
}

namespace HSM {
class HsmAgent;
class HsmAgentHolderLua;
class State;
class StateHolderLua;
} // namespace HSM

namespace GameTools {

// Lets the script of one agent build its states: the globals "State" and
// "AnimState" get a constructor New(name, parent table or nil, isDefault
// [, animation]) whose states go under that agent. The holders it makes
// belong to the agent's holder.
class StateInitializerLua
{
public:
    StateInitializerLua(HSM::HsmAgent* agent, HSM::HsmAgentHolderLua* agentHolder, LuaPlus::LuaState* state);
    // The two globals stay with the scripts, neutralised.
    ~StateInitializerLua();
    StateInitializerLua(const StateInitializerLua&) = delete;
    StateInitializerLua& operator=(const StateInitializerLua&) = delete;

    void RegisterLua();
    // The holder (and table) of the agent's root state.
    HSM::StateHolderLua* WrapRoot();
    // Every callback function the scripts have put into the tables so far.
    void InstallCallbacks();
    // Installs the callbacks and enters the default states.
    void StartAgent();

    const std::vector<HSM::StateHolderLua*>& GetHolders() const { return holders; }

private:
    int NewStateLUA(lua_State* L);
    int NewAnimStateLUA(lua_State* L);
    // The parent of argument 3: the root for nil, else a state of this agent.
    HSM::State* ParentArgument(lua_State* L);
    void Wrap(HSM::StateHolderLua* holder);

    HSM::HsmAgent* agent;
    HSM::HsmAgentHolderLua* agentHolder;
    LuaPlus::LuaState* state;
    LuaPlus::LuaObject stateTable;
    LuaPlus::LuaObject animStateTable;
    std::vector<HSM::StateHolderLua*> holders;
};

} // namespace GameTools
