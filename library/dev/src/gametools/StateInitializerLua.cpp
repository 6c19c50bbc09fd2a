/*
 * Builds an agent's state tree from a script. RegisterLua publishes two global tables bound to
 * this object; their New functions check the arguments, create a state under the agent and wrap it
 * in a holder with a Lua table, which the script then fills with callbacks. Starting the agent
 * installs those callbacks and enters the default states. That happens in StartAgent, or at the
 * latest in the destructor, so the agent and its holder must outlive this object.
 */
#include "library/dev/src/gametools/StateInitializerLua.h"

#include <exception>

#include <lua.hpp>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools {

StateInitializerLua::StateInitializerLua(HSM::HsmAgent* agent, HSM::HsmAgentHolderLua* agentHolder,
                                         LuaPlus::LuaState* state)
    : agentHolder(agentHolder), agent(agent), state(state)
{
}

StateInitializerLua::~StateInitializerLua()
{
    // The globals and bindings go before the agent starts, so callbacks run by the start no longer
    // find these constructors.
    ClearGlobal("State", stateTable);
    ClearGlobal("AnimState", animStateTable);
    HSM::RemoveReferenceFromLuaObject(stateTable, "State");
    HSM::RemoveReferenceFromLuaObject(animStateTable, "AnimState");
    if (!agentStarted) {
        // Nothing may leave a destructor: a failing start script is reported.
        try {
            StartAgent();
        } catch (const LuaPlus::LuaException& e) {
            LUA::ReportException(e);
        } catch (const std::exception& e) {
            SYS_LOG_ERROR(logger, "StateInitializerLua", "%s", e.what());
        }
    }
    // The agent's holder owns them.
    holders.clear();
}

void StateInitializerLua::ClearGlobal(const char* name, LuaPlus::LuaObject& table)
{
    // Without RegisterLua there is no table here, and nothing to remove.
    if (!table.IsTable() || !state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    if (globals.GetByName(name) == table)
        globals.SetNil(name);
}

void StateInitializerLua::RegisterLua()
{
    // Puts the Lua stack back to its height on entry, on every way out.
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject globals = state->GetGlobals();
    stateTable = globals.CreateTable("State");
    LuaPlus::BindObject(stateTable, this);
    stateTable.RegisterObjectFunctor("New", &StateInitializerLua::NewStateLUA);
    animStateTable = globals.CreateTable("AnimState");
    LuaPlus::BindObject(animStateTable, this);
    animStateTable.RegisterObjectFunctor("New", &StateInitializerLua::NewAnimStateLUA);
}

void StateInitializerLua::Wrap(HSM::StateHolderLua* holder)
{
    // The owner takes the holder first, so an exception while its table is made does not leak it.
    agentHolder->AddOwnedObject(holder);
    holders.push_back(holder);
    HSM::CreateHolderLuaObject(*holder, state);
}

HSM::StateHolderLua* StateInitializerLua::WrapRoot()
{
    HSM::State* const root = agent->GetRootState();
    HSM::StateHolderLua* const holder = dynamic_cast<AnimState*>(root)
                                            ? new AnimStateHolderLua(root, agentHolder)
                                            : new HSM::StateHolderLua(root, agentHolder);
    Wrap(holder);
    return holder;
}

void StateInitializerLua::InstallCallbacks()
{
    // Covers the holders made up to now; a state created later needs another call.
    for (HSM::StateHolderLua* holder : holders)
        holder->InstallCallbacks();
}

void StateInitializerLua::StartAgent()
{
    // Set before the work, so that if a step below throws, the destructor does not try the start
    // again. Callbacks must be in place before the restart, since it enters states that may use
    // them.
    agentStarted = true;
    InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
}

HSM::State* StateInitializerLua::ParentArgument(lua_State* L)
{
    if (lua_isnoneornil(L, 3))
        return agent->GetRootState();
    const HSM::StateHolderLua* const holder = HSM::StateHolderLua::FromLua(LuaPlus::LuaObject(state, L, 3));
    // Refuses a table that is no state's, a holder whose state is gone, and a state in another
    // agent's tree, which would join two trees.
    if (!holder || !holder->GetState() || holder->GetState()->GetRoot() != agent->GetRootState())
        throw LuaPlus::LuaArgumentError(3, "parent must be a state of agent " + agent->GetName());
    return holder->GetState();
}

bool StateInitializerLua::IsDefaultArgument(lua_State* L)
{
    if (lua_isnoneornil(L, 4))
        return false;
    // lua_toboolean alone would take any number or string, even 0, as true.
    if (!lua_isboolean(L, 4))
        throw LuaPlus::LuaArgumentError(4, std::string("boolean expected, got ") + luaL_typename(L, 4));
    return lua_toboolean(L, 4) != 0;
}

// In State:New("Run", nil, true) slot 1 is the State table, "Run" is slot 2, nil puts the state
// under the root and true makes it a default state. All arguments are checked before anything is
// created, so a bad one leaves no half-made state in the tree.
int StateInitializerLua::NewStateLUA(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    HSM::State* const parent = ParentArgument(L);
    const bool isDefault = IsDefaultArgument(L);
    auto* const created = new HSM::State(name, parent, isDefault);
    auto* const holder = new HSM::StateHolderLua(created, agentHolder);
    Wrap(holder);
    holder->GetTable().Push(L);
    return 1;
}

int StateInitializerLua::NewAnimStateLUA(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    HSM::State* const parent = ParentArgument(L);
    const bool isDefault = IsDefaultArgument(L);
    // The type is tested exactly, because Lua's own string checks also accept numbers. A missing
    // channel becomes the empty string.
    if (!lua_isnoneornil(L, 5) && lua_type(L, 5) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(5, std::string("string expected, got ") + luaL_typename(L, 5));
    const std::string channel = LuaPlus::OptString(L, 5, "");
    auto* const created = new AnimState(name, parent, isDefault, channel);
    auto* const holder = new AnimStateHolderLua(created, agentHolder);
    Wrap(holder);
    holder->GetTable().Push(L);
    return 1;
}

} // namespace GameTools
