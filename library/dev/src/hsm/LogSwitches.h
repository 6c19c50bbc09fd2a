#pragma once

namespace LuaPlus {
class LuaState;
}

namespace HSM {

// Process-wide trace switches of the state machines, all off at start. They
// only gate the building of the lines: the agent's logger must still have
// DEBUG enabled for them to appear.
extern bool HsmLog;
extern bool DispatcherLog;
extern bool HsmTransitionLog;
extern bool HsmTickStateLog;

// Reads the Lua globals of the same names; a global that is not a boolean
// leaves its switch as it was.
void ReadLogSwitches(LuaPlus::LuaState* state);

} // namespace HSM
