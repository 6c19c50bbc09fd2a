#pragma once

#include <deque>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"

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
// (boolean or nil) [, channel (string or nil)]) whose states go under that
// agent. The holders it makes belong to the agent's holder.
class StateInitializerLua : public virtual LuaPlus::Bound
{
public:
    StateInitializerLua(HSM::HsmAgent* agent, HSM::HsmAgentHolderLua* agentHolder, LuaPlus::LuaState* state);
    // The two globals go (tables kept by scripts only log), and the agent
    // enters its default states unless StartAgent did it already.
    ~StateInitializerLua();
    StateInitializerLua(const StateInitializerLua&) = delete;
    StateInitializerLua& operator=(const StateInitializerLua&) = delete;

    void RegisterLua();
    // The holder (and table) of the agent's root state; an animated root gets
    // an animated state's table.
    HSM::StateHolderLua* WrapRoot();
    // Every callback function the scripts have put into the tables so far.
    void InstallCallbacks();
    // Installs the callbacks and enters the default states.
    void StartAgent();

    const std::deque<HSM::StateHolderLua*>& GetHolders() const { return holders; }
    bool IsAgentStarted() const { return agentStarted; }

private:
    int NewStateLUA(lua_State* L);
    int NewAnimStateLUA(lua_State* L);
    // The parent of argument 3: the root for nil, else a state of this agent.
    HSM::State* ParentArgument(lua_State* L);
    // Argument 4: a boolean, nil (or none) meaning false.
    static bool IsDefaultArgument(lua_State* L);
    // Drops a global that still is `table`: another initializer may own it now.
    void ClearGlobal(const char* name, LuaPlus::LuaObject& table);
    void Wrap(HSM::StateHolderLua* holder);

    std::deque<HSM::StateHolderLua*> holders;
    LuaPlus::LuaObject stateTable;
    LuaPlus::LuaObject animStateTable;
    HSM::HsmAgentHolderLua* agentHolder;
    HSM::HsmAgent* agent;
    LuaPlus::LuaState* state;
    bool agentStarted = false;
};

} // namespace GameTools
