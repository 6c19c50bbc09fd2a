/*
 * Holds the trace flags of the state machines and refreshes them from Lua globals on request.
 */
#include "library/dev/src/hsm/LogSwitches.h"

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace HSM {

bool HsmLog = false;
bool DispatcherLog = false;
bool HsmTransitionLog = false;
bool HsmTickStateLog = false;

namespace {

void ReadSwitch(LuaPlus::LuaState* state, const char* name, bool& value)
{
    const LuaPlus::LuaObject global = state->GetGlobal(name);
    if (global.IsBoolean())
        value = global.GetBoolean();
}

} // namespace

void ReadLogSwitches(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    // The flags are shared by the whole process, so when several Lua states are read, the last one
    // to define a boolean wins.
    ReadSwitch(state, "HsmLog", HsmLog);
    ReadSwitch(state, "DispatcherLog", DispatcherLog);
    ReadSwitch(state, "HsmTransitionLog", HsmTransitionLog);
    ReadSwitch(state, "HsmTickStateLog", HsmTickStateLog);
}

} // namespace HSM
