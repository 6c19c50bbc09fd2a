#include "gametools/StateInitializerLua.h"

#include <lua.hpp>

#include "gametools/AnimHsmAgent.h"
#include "hsm/HolderLua.h"
#include "hsm/HsmAgent.h"
#include "hsm/State.h"
#include "hsm/Statechart.h"
#include "luaplus/LuaDispatch.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaState.h"

namespace GameTools {

StateInitializerLua::StateInitializerLua(HSM::HsmAgent* agent, HSM::HsmAgentHolderLua* agentHolder,
                                         LuaPlus::LuaState* state)
    : agent(agent), agentHolder(agentHolder), state(state)
{
}

StateInitializerLua::~StateInitializerLua()
{
    HSM::RemoveReferenceFromLuaObject(stateTable, "State");
    HSM::RemoveReferenceFromLuaObject(animStateTable, "AnimState");
}

void StateInitializerLua::RegisterLua()
{
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject globals = state->GetGlobals();
    stateTable = globals.CreateTable("State");
    stateTable.SetLightUserData("__object", this);
    stateTable.RegisterObjectFunctor("New", &StateInitializerLua::NewStateLUA);
    animStateTable = globals.CreateTable("AnimState");
    animStateTable.SetLightUserData("__object", this);
    animStateTable.RegisterObjectFunctor("New", &StateInitializerLua::NewAnimStateLUA);
}

void StateInitializerLua::Wrap(HSM::StateHolderLua* holder)
{
    agentHolder->AddOwnedObject(holder);
    holders.push_back(holder);
    HSM::CreateHolderLuaObject(*holder, state);
}

HSM::StateHolderLua* StateInitializerLua::WrapRoot()
{
    auto* const holder = new HSM::StateHolderLua(agent->GetRootState(), agentHolder);
    Wrap(holder);
    return holder;
}

void StateInitializerLua::InstallCallbacks()
{
    for (HSM::StateHolderLua* holder : holders)
        holder->InstallCallbacks();
}

void StateInitializerLua::StartAgent()
{
    InstallCallbacks();
    agent->GetStatechart()->RestartInDefaultStates();
}

HSM::State* StateInitializerLua::ParentArgument(lua_State* L)
{
    if (lua_isnoneornil(L, 3))
        return agent->GetRootState();
    const HSM::StateHolderLua* const holder = HSM::StateHolderLua::FromLua(LuaPlus::LuaObject(state, L, 3));
    if (!holder || !holder->GetState() || holder->GetState()->GetRoot() != agent->GetRootState())
        throw LuaPlus::LuaArgumentError(3, "parent must be a state of agent " + agent->GetName());
    return holder->GetState();
}

int StateInitializerLua::NewStateLUA(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    HSM::State* const parent = ParentArgument(L);
    auto* const created = new HSM::State(name, parent, lua_toboolean(L, 4) != 0);
    auto* const holder = new HSM::StateHolderLua(created, agentHolder);
    Wrap(holder);
    holder->GetTable().Push(L);
    return 1;
}

int StateInitializerLua::NewAnimStateLUA(lua_State* L)
{
    const std::string name = LuaPlus::CheckString(L, 2);
    HSM::State* const parent = ParentArgument(L);
    const std::string animation = LuaPlus::OptString(L, 5, "");
    auto* const created = new AnimState(name, parent, lua_toboolean(L, 4) != 0, animation);
    auto* const holder = new AnimStateHolderLua(created, agentHolder);
    Wrap(holder);
    holder->GetTable().Push(L);
    return 1;
}

} // namespace GameTools
