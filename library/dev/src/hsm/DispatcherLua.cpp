/*
 * Gives a dispatcher a Lua table whose functions call back into the C++ object. The private
 * methods here turn script arguments into native ones and hand them to the inherited Dispatcher
 * methods, which do the queueing and delivery. Events and agents arrive as script tables and are
 * resolved to native objects first; what cannot be resolved is dropped or passed on as null,
 * depending on the method. CreateLuaObject has to run before scripts can reach the dispatcher, and
 * the destructor cuts the link, because scripts may keep the table longer than the dispatcher
 * lives.
 */
#include "library/dev/src/hsm/DispatcherLua.h"

#include <lua.hpp>

#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaState.h"

namespace HSM {

DispatcherLua::~DispatcherLua()
{
    // Has to come before Reset: afterwards luaObject no longer leads to the table, whose functions
    // were registered with this object's address.
    RemoveReferenceFromLuaObject(luaObject, "Dispatcher");
    luaObject.Reset();
    moduleTable.Reset();
}

LuaPlus::LuaObject DispatcherLua::CreateLuaObject(LuaPlus::LuaState* state)
{
    const LuaPlus::LuaStackTopRestore restore(state->GetCState());
    luaObject.AssignNewTable(state);
    moduleTable.AssignNewTable(state);
    LuaPlus::BindObject(luaObject, this);
    luaObject.RegisterObjectDirect("Log", this, &DispatcherLua::LogLUA);
    luaObject.RegisterObjectDirect("ClearAgentList", this, &DispatcherLua::ClearAgentListLUA);
    luaObject.RegisterObjectDirect("HasEvent", this, &DispatcherLua::HasEventLUA);
    luaObject.RegisterObjectDirect("ClearAllEvents", this, &DispatcherLua::ClearAllEventsLUA);
    luaObject.RegisterObjectDirect("ClearUpcomingEvents", this, &DispatcherLua::ClearUpcomingEventsLUA);
    luaObject.RegisterObjectDirect("Tick", this, &DispatcherLua::TickLUA);
    luaObject.RegisterObjectDirect("SendNetworkEventList", this, &DispatcherLua::SendNetworkEventListLUA);
    luaObject.RegisterObjectDirect("ReceiveNetworkEventList", this, &DispatcherLua::ReceiveNetworkEventListLUA);
    // Registered without an object pointer, unlike its neighbours, because SendEventLUA works on
    // the raw Lua state. The dispatcher's table is argument 1 of the call, so the event is
    // argument 2.
    luaObject.RegisterObjectFunctor("SendEvent", &DispatcherLua::SendEventLUA);
    luaObject.RegisterObjectDirect("SendEventFromTimerManager", this, &DispatcherLua::SendEventFromTimerManagerLUA);
    luaObject.RegisterObjectDirect("AddAgent", this, &DispatcherLua::AddAgentLUA);
    luaObject.RegisterObjectDirect("RemoveAgent", this, &DispatcherLua::RemoveAgentLUA);
    luaObject.RegisterObjectDirect("ContainsAgentName", this, &DispatcherLua::ContainsAgentNameLUA);
    luaObject.RegisterObjectDirect("RemoveTransitions", this, &DispatcherLua::RemoveTransitionsLUA);
    return luaObject;
}

void DispatcherLua::LogLUA(const std::string& agentName, const std::string& text)
{
    Log(agentName, text);
}

void DispatcherLua::ClearAgentListLUA()
{
    ClearAgentList();
}

bool DispatcherLua::HasEventLUA(const std::string& eventName, const std::string& agentName)
{
    return HasEvent(eventName, agentName);
}

void DispatcherLua::ClearAllEventsLUA()
{
    ClearAllEvents();
}

void DispatcherLua::ClearUpcomingEventsLUA()
{
    ClearUpcomingEvents();
}

void DispatcherLua::TickLUA()
{
    Tick();
}

void DispatcherLua::SendNetworkEventListLUA()
{
    SendNetworkEventList();
}

void DispatcherLua::ReceiveNetworkEventListLUA()
{
    ReceiveNetworkEventList();
}

int DispatcherLua::SendEventLUA(lua_State* L)
{
    // A table that no longer holds its event counts as no event.
    const EventPtr event(Event::GetFromLua(L, 2));
    if (!event) {
        LogError("Trying to send null event to dispatcher");
        // The message alone does not tell which script sent the event, so the Lua call stack
        // follows it.
        LogError(LUA::CallStackToString(L));
        return 0;
    }
    SendEvent(event);
    return 0;
}

void DispatcherLua::SendEventFromTimerManagerLUA(const LuaPlus::LuaObject& event, const std::string& timerName)
{
    // A table that no longer holds its event reaches the base method as a null EventPtr, together
    // with the timer name.
    SendEventFromTimerManager(EventPtr(Event::GetFromLua(event)), timerName);
}

void DispatcherLua::AddAgentLUA(const LuaPlus::LuaObject& agentTable)
{
    // A value that is no agent holder is ignored, without a log entry.
    if (const HsmAgentHolderLua* const holder = HsmAgentHolderLua::FromLua(agentTable))
        AddAgent(holder->GetAgent());
}

void DispatcherLua::RemoveAgentLUA(const LuaPlus::LuaObject& agentTable)
{
    if (const HsmAgentHolderLua* const holder = HsmAgentHolderLua::FromLua(agentTable))
        RemoveAgent(holder->GetAgent());
}

bool DispatcherLua::ContainsAgentNameLUA(const std::string& name)
{
    return ContainsAgentName(name);
}

void DispatcherLua::RemoveTransitionsLUA()
{
    RemoveTransitions();
}

} // namespace HSM
