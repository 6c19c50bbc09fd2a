/*
 * Lets script functions serve as a state's callbacks and as its default-state provider. Each call
 * first asks GetCallableState for a script state and, if there is one, passes the holder's table
 * as first argument. Script errors are not caught here and travel on to the code that runs the
 * callback.
 */
#include "library/dev/src/hsm/StateCallbacksLua.h"

#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/hsm/HsmLog.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/sys/Log.h"

namespace HSM {

namespace {

LuaPlus::LuaObject EventTable(LuaPlus::LuaState* luaState, const EventPtr& event)
{
    return event ? event->ToLua(luaState) : LuaPlus::LuaObject();
}

} // namespace

LuaPlus::LuaState* LuaCallbackTarget::GetCallableState() const
{
    LuaPlus::LuaState* const luaState = function.GetState();
    // IsLive gets the bare pointer before anything reads through it, because a callback can
    // outlast its holder.
    if (!luaState || !StateHolderLua::IsLive(holder))
        return nullptr;
    return luaState;
}

// Reads through the holder, so call it only after GetCallableState has returned non-null.
LuaPlus::LuaObject LuaCallbackTarget::GetStateTable(LuaPlus::LuaState* luaState) const
{
    return holder->GetLuaObject(luaState);
}

void EnterStateCallbackLua::Execute(State&, const EventPtr& event)
{
    if (LuaPlus::LuaState* const luaState = target.GetCallableState())
        LuaPlus::LuaFunction<void>(target.function)(target.GetStateTable(luaState), EventTable(luaState, event));
}

void ExitStateCallbackLua::Execute(State&)
{
    if (LuaPlus::LuaState* const luaState = target.GetCallableState())
        LuaPlus::LuaFunction<void>(target.function)(target.GetStateTable(luaState));
}

void TickStateCallbackLua::Execute(State&)
{
    if (LuaPlus::LuaState* const luaState = target.GetCallableState())
        LuaPlus::LuaFunction<void>(target.function)(target.GetStateTable(luaState));
}

void EventCallbackLua::Execute(State&, const EventPtr& event)
{
    if (LuaPlus::LuaState* const luaState = target.GetCallableState())
        LuaPlus::LuaFunction<void>(target.function)(target.GetStateTable(luaState), EventTable(luaState, event));
}

std::vector<State*> DefaultStatesLua::GetDefaults()
{
    std::vector<State*> defaults;
    LuaPlus::LuaState* const luaState = target.GetCallableState();
    if (!luaState)
        return defaults;
    const LuaPlus::LuaObject result =
        LuaPlus::LuaFunction<LuaPlus::LuaObject>(target.function)(target.GetStateTable(luaState));
    // A nil or other non-table result counts as no defaults: the state is entered without
    // children.
    if (!result.IsTable()) {
        SYS_LOG_WARN(logger, "StateCallbacksLua", "GetDefaultStates of state %s returned no table",
                     target.state->GetName().c_str());
        return defaults;
    }
    // Lua fixes no order for walking a table, so siblings may be entered in another order than the
    // script lists them.
    for (LuaPlus::LuaTableIterator it(result); it; it.Next())
        if (StateHolderLua* const holder = StateHolderLua::FromLua(it.GetValue()))
            defaults.push_back(holder->GetState());
    return defaults;
}

} // namespace HSM
