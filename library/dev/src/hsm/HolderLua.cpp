/*
 * Gives agents and states their script side: a Lua table whose functions call into a C++ holder,
 * which forwards to the agent or state it points to. GetLuaObject makes the table on demand, and
 * makes a new one when asked for another Lua state. In the other direction, FromLua turns a table
 * back into its holder, and two sets of live holder addresses decide whether that pointer may be
 * used. A dying holder strips its table, so scripts that still keep it reach a logging stub
 * instead of a deleted object.
 */
#include "library/dev/src/hsm/HolderLua.h"

#include <unordered_set>

#include <lua.hpp>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "library/dev/src/hsm/LogSwitches.h"
#include "library/dev/src/hsm/State.h"
#include "library/dev/src/hsm/StateCallbacksLua.h"
#include "library/dev/src/hsm/Statechart.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

namespace {

// A table's "__object" is only trusted when it names a live holder of the
// expected kind: scripts may pass any table where an agent or a state is due.
std::unordered_set<const void*>& LiveAgentHolders()
{
    // Built on first use, so a holder created during static initialisation still finds the set
    // ready.
    static std::unordered_set<const void*> holders;
    return holders;
}

std::unordered_set<const void*>& LiveStateHolders()
{
    static std::unordered_set<const void*> holders;
    return holders;
}

EventPtr EventOf(const LuaPlus::LuaObject& value)
{
    return EventPtr(Event::GetFromLua(value));
}

// Serves both holder kinds. RegisterMethods is virtual, so a derived holder can add its own fields
// here; it runs last, after the table has been bound to the holder.
template <class Holder>
void FillHolderTable(Holder& holder, LuaPlus::LuaState* state)
{
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    LuaPlus::LuaObject& table = holder.GetTable();
    table.AssignNewTable(state);
    LuaPlus::BindObject(table, &holder);
    holder.RegisterMethods(table);
}

} // namespace

// A null agent is accepted: the name is then empty and the script methods fall back to neutral
// results such as 0.0, false or no action.
HsmAgentHolderLua::HsmAgentHolderLua(HsmAgent* agent) : agent(agent), name(agent ? agent->GetName() : std::string())
{
    LiveAgentHolders().insert(this);
}

HsmAgentHolderLua::~HsmAgentHolderLua()
{
    // Popping from the back fixes the order, which the vector's own destructor does not promise.
    // It happens while this holder is still in the live set and its table still works, so an owned
    // object's destructor can rely on both.
    while (!ownedObjects.empty())
        ownedObjects.pop_back();
    // The functions in the table are bound to this holder, so they must be replaced before Reset
    // drops the reference; afterwards the table could no longer be reached from here.
    RemoveReferenceFromLuaObject(table, name);
    table.Reset();
    LiveAgentHolders().erase(this);
}

void HsmAgentHolderLua::RegisterMethods(LuaPlus::LuaObject& luaTable)
{
    luaTable.SetString("name", name.c_str(), static_cast<int>(name.size()));
    luaTable.RegisterObjectDirect("GetAttribute", this, &HsmAgentHolderLua::GetAttributeLUA);
    luaTable.RegisterObjectDirect("HasAttribute", this, &HsmAgentHolderLua::HasAttributeLUA);
    luaTable.RegisterObjectDirect("Log", this, &HsmAgentHolderLua::LogLUA);
    luaTable.RegisterObjectDirect("GetName", this, &HsmAgentHolderLua::GetNameLUA);
    luaTable.RegisterObjectDirect("DumpHsm", this, &HsmAgentHolderLua::DumpHsmLUA);
    luaTable.RegisterObjectDirect("SetHsmDefaultStates", this, &HsmAgentHolderLua::SetHsmDefaultStatesLUA);
    luaTable.RegisterObjectDirect("SendMaster2GhostNetworkEvent", this,
                                  &HsmAgentHolderLua::SendMaster2GhostNetworkEventLUA);
    luaTable.RegisterObjectDirect("ReceiveMaster2GhostNetworkEvent", this,
                                  &HsmAgentHolderLua::ReceiveMaster2GhostNetworkEventLUA);
    luaTable.RegisterObjectDirect("ClearMaster2GhostEventList", this,
                                  &HsmAgentHolderLua::ClearMaster2GhostEventListLUA);
}

LuaPlus::LuaObject HsmAgentHolderLua::GetLuaObject(LuaPlus::LuaState* state)
{
    // A null state creates nothing and returns the table as it stands. A different state needs a
    // new table, because a Lua table belongs to the state that made it.
    if (state && (table.GetState() != state || !table.IsTable()))
        CreateHolderLuaObject(*this, state);
    return table;
}

HsmAgentHolderLua* HsmAgentHolderLua::FromLua(const LuaPlus::LuaObject& value)
{
    HsmAgentHolderLua* const object = LUA::GetObjectFromTable<HsmAgentHolderLua>(value);
    return IsLive(object) ? object : nullptr;
}

// Looks the address up without dereferencing it, so a dangling pointer may be passed.
bool HsmAgentHolderLua::IsLive(const void* holder)
{
    return holder && LiveAgentHolders().count(holder) != 0;
}

double HsmAgentHolderLua::GetAttributeLUA(const std::string& attributeName)
{
    // The attribute holder needs no test: HsmAgent's constructor puts in a
    // DoNothingAttributeHolder when the initializer supplies none.
    return agent ? agent->GetAttributeHolder()->GetAttribute(attributeName) : 0.0;
}

bool HsmAgentHolderLua::HasAttributeLUA(const std::string& attributeName)
{
    return agent && agent->GetAttributeHolder()->HasAttribute(attributeName);
}

void HsmAgentHolderLua::LogLUA(const std::string& text)
{
    if (agent)
        agent->Log(text);
}

std::string HsmAgentHolderLua::GetNameLUA()
{
    return agent ? agent->GetName() : name;
}

std::string HsmAgentHolderLua::DumpHsmLUA()
{
    return agent ? agent->Dump() : std::string();
}

void HsmAgentHolderLua::SetHsmDefaultStatesLUA()
{
    if (agent)
        agent->GetStatechart()->RestartInDefaultStates();
}

void HsmAgentHolderLua::SendMaster2GhostNetworkEventLUA(const LuaPlus::LuaObject& event)
{
    // Without an agent or a manager the call does nothing. AbstractHsmAgentInitializer creates no
    // manager by default, so an agent has one only when its initializer overrides that.
    if (AbstractMasterEventListManager* const manager = agent ? agent->GetMasterEventListManager() : nullptr)
        manager->SendMaster2GhostNetworkEvent(EventOf(event));
}

void HsmAgentHolderLua::ReceiveMaster2GhostNetworkEventLUA(const LuaPlus::LuaObject& event)
{
    if (AbstractMasterEventListManager* const manager = agent ? agent->GetMasterEventListManager() : nullptr)
        manager->ReceiveMaster2GhostNetworkEvent(EventOf(event));
}

void HsmAgentHolderLua::ClearMaster2GhostEventListLUA()
{
    if (AbstractMasterEventListManager* const manager = agent ? agent->GetMasterEventListManager() : nullptr)
        manager->ClearMaster2GhostEventList();
}

StateHolderLua::StateHolderLua(State* state, HsmAgentHolderLua* agentHolder)
    : state(state), agentHolder(agentHolder), name(state ? state->GetName() : std::string())
{
    LiveStateHolders().insert(this);
}

StateHolderLua::~StateHolderLua()
{
    RemoveReferenceFromLuaObject(table, name);
    table.Reset();
    LiveStateHolders().erase(this);
}

void StateHolderLua::RegisterMethods(LuaPlus::LuaObject& luaTable)
{
    luaTable.SetString("name", name.c_str(), static_cast<int>(name.size()));
    luaTable.RegisterObjectDirect("GetName", this, &StateHolderLua::GetNameLUA);
    luaTable.RegisterObjectDirect("GetAgent", this, &StateHolderLua::GetAgentLUA);
    luaTable.RegisterObjectDirect("TransitionDirect", this, &StateHolderLua::TransitionDirectLUA);
    luaTable.RegisterObjectDirect("SetEventTargetDirect", this, &StateHolderLua::SetEventTargetDirectLUA);
    luaTable.RegisterObjectDirect("EventCallbackRegister", this, &StateHolderLua::EventCallbackRegisterLUA);
    luaTable.RegisterObjectDirect("IsRoot", this, &StateHolderLua::IsRootLUA);
    luaTable.RegisterObjectDirect("Log", this, &StateHolderLua::LogLUA);
}

// To be called once the script has put its functions in the table: each name is looked up here,
// and one that is not a function leaves the state's present callback alone. For example, a table
// with only Start and Tick sets the enter and tick callbacks and touches no others.
void StateHolderLua::InstallCallbacks()
{
    if (!state || !table.IsTable())
        return;
    const LuaPlus::LuaObject start = table.GetByName("Start");
    if (start.IsFunction())
        state->SetEnterCallback(std::make_unique<EnterStateCallbackLua>(start, this, state));
    const LuaPlus::LuaObject end = table.GetByName("End");
    if (end.IsFunction())
        state->SetExitCallback(std::make_unique<ExitStateCallbackLua>(end, this, state));
    const LuaPlus::LuaObject tick = table.GetByName("Tick");
    if (tick.IsFunction())
        state->SetTickCallback(std::make_unique<TickStateCallbackLua>(tick, this, state));
    const LuaPlus::LuaObject beforeDispatchTick = table.GetByName("BeforeDispatchTick");
    if (beforeDispatchTick.IsFunction())
        state->SetBeforeDispatchTickCallback(std::make_unique<TickStateCallbackLua>(beforeDispatchTick, this, state));
    const LuaPlus::LuaObject defaults = table.GetByName("GetDefaultStates");
    if (defaults.IsFunction())
        state->SetDefaultStates(std::make_unique<DefaultStatesLua>(defaults, this, state));
}

LuaPlus::LuaObject StateHolderLua::GetLuaObject(LuaPlus::LuaState* luaState)
{
    if (luaState && (table.GetState() != luaState || !table.IsTable()))
        CreateHolderLuaObject(*this, luaState);
    return table;
}

StateHolderLua* StateHolderLua::FromLua(const LuaPlus::LuaObject& value)
{
    StateHolderLua* const object = LUA::GetObjectFromTable<StateHolderLua>(value);
    return IsLive(object) ? object : nullptr;
}

bool StateHolderLua::IsLive(const void* holder)
{
    return holder && LiveStateHolders().count(holder) != 0;
}

std::string StateHolderLua::GetNameLUA()
{
    return name;
}

LuaPlus::LuaObject StateHolderLua::GetAgentLUA()
{
    // The agent holder is a bare pointer that may have been destroyed before this state holder, so
    // its address is checked first. Passing this table's own state keeps the agent's table in the
    // same Lua state.
    if (!HsmAgentHolderLua::IsLive(agentHolder))
        return LuaPlus::LuaObject();
    return agentHolder->GetLuaObject(table.GetState());
}

void StateHolderLua::TransitionDirectLUA(const std::string& targetName, const LuaPlus::LuaObject& event)
{
    if (state)
        state->TransitionDirect(targetName, EventOf(event));
}

void StateHolderLua::SetEventTargetDirectLUA(const std::string& eventName, const std::string& targetName)
{
    if (state)
        state->SetEventTargetDirect(eventName, targetName);
}

void StateHolderLua::EventCallbackRegisterLUA(const std::string& eventName, const LuaPlus::LuaObject& function)
{
    if (!state)
        return;
    // A nil function stands for the field of this table named after the event: registering "Open"
    // with nil uses the table's own Open field, read now rather than when the event arrives.
    const LuaPlus::LuaObject callback = function.IsNil() ? table.GetByName(eventName.c_str()) : function;
    state->RegisterEventCallback(eventName, std::make_unique<EventCallbackLua>(callback, this, state));
}

bool StateHolderLua::IsRootLUA()
{
    return state && !state->GetParent();
}

void StateHolderLua::LogLUA(const std::string& text)
{
    if (state)
        state->Log(text);
}

void CreateHolderLuaObject(HsmAgentHolderLua& holder, LuaPlus::LuaState* state)
{
    if (!state)
        return;
    FillHolderTable(holder, state);
    // Making an agent table, including a remake for another state, reads the log switches again,
    // so globals a script has set beforehand take effect from here on.
    ReadLogSwitches(state);
}

void CreateHolderLuaObject(StateHolderLua& holder, LuaPlus::LuaState* state)
{
    if (!state)
        return;
    FillHolderTable(holder, state);
}

void PushHolderLuaObject(lua_State* L, HsmAgentHolderLua* holder)
{
    if (!holder) {
        lua_pushnil(L);
        return;
    }
    holder->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

void PushHolderLuaObject(lua_State* L, StateHolderLua* holder)
{
    if (!holder) {
        lua_pushnil(L);
        return;
    }
    holder->GetLuaObject(LuaPlus::LuaState::CastState(L)).Push(L);
}

void RemoveReferenceFromLuaObject(LuaPlus::LuaObject& value, const std::string& name)
{
    if (value.IsNil())
        return;
    if (!value.IsTable()) {
        SYS_LOG_WARN(logger, "HolderLua", "Trying to delete an invalid LuaObject : %s", name.c_str());
        return;
    }
    lua_State* const L = value.GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    value.Push(L);
    // Kept as an absolute index because each push below would shift a relative one.
    const int table = lua_gettop(L);
    lua_pushliteral(L, "name");
    lua_pushlstring(L, name.data(), name.size());
    // Raw writes skip any metamethods set on the table, so these fields change without running
    // script code.
    lua_rawset(L, table);
    lua_pushliteral(L, "__object");
    lua_pushnil(L);
    lua_rawset(L, table);
    LUA::ReplaceFunctionFields(L, table, &LuaPlus::Guarded<&AccessToDeletedElementMethod>);
}

int AccessToDeletedElementMethod(lua_State* L)
{
    SYS_LOG_ERROR(logger, "HolderLua", "Trying to call a method from a deleted element");
    LogDeletedElementAccess(L);
    // Zero results let the script carry on: a value taken from the call is nil.
    return 0;
}

void LogDeletedElementAccess(lua_State* L)
{
    LUA::LogDeletedElementAccess(L, logger);
}

} // namespace HSM
