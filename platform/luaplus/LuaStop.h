#pragma once

// Ending scripts that do not return when the program is asked to stop.
//
// A stop request (any thread) arms an instruction-count hook on every live
// state: the script running there gets the Lua error "script stopped: the
// program is closing" within a few thousand instructions, and again at each
// further count while the request stands, so that a pcall in a loop cannot
// keep it alive. Clearing the request disarms the hook (shutdown scripts run
// normally). Hooks already set (the debugger's) keep working meanwhile.
// Coroutines running at the request, or resumed while it stands, are
// stopped the same way.

#include <string>

struct lua_State;

namespace LuaPlus {

class LuaState;

void RequestScriptStop();
void ClearScriptStop();
bool IsScriptStopRequested();

// Where the scripts of the live states are, for a log line: for each state
// (or coroutine running in one) with a call in progress, the innermost script
// function's place ("Scripts/A.lua:12") and the native function it is in
// ("in 'read'"), joined by "; "; empty when none runs. For another thread
// than the scripts' own, once that one is stuck past a stop request: the
// stacks are read without its cooperation, which holds while it blocks or
// computes in a native function, and is a best effort while it still runs
// Lua code (a finaliser, where no hook runs).
std::string DescribeRunningScripts();

namespace Detail {
// Kept by the state's creation and destruction.
void AddLiveState(LuaState* state);
void RemoveLiveState(LuaState* state);
// Makes the coroutines the state's scripts resume reachable by a request,
// those made before it included: replaces "coroutine.resume" and
// "coroutine.wrap" when the library is open.
void WatchCoroutines(lua_State* L);
// A script's hook change cannot clear a standing request: replaces
// "debug.sethook" when the library is open.
void WatchHookChanges(lua_State* L);
} // namespace Detail

} // namespace LuaPlus
