#pragma once

#include <string>

namespace LuaPlus {
class LuaState;
}

namespace LUA {

// The one Lua state in which the game logic runs, on the main-loop thread.
LuaPlus::LuaState* CreateGlobalState();
// Null before creation and after destruction.
LuaPlus::LuaState* GetGlobalState();
// Deletes a registered debugger first; nothing without a state.
void DestroyGlobalState();

// Lua's memory through the collector's allocator: plain memory, never
// scanned, except full userdata, uncollectable blocks of the collector that
// it scans and Lua frees itself. A collected object that Lua alone holds stays alive when
// a full userdata points to it (a table bound to it by the binding kit, a
// closure of the kit calling it, a box of native code); a light userdata
// elsewhere does not keep it. Applies to states created afterwards;
// idempotent.
void UseCollectorAllocator();

void StartDebugServer();
void WaitDebuggerIfAny(LuaPlus::LuaState* state);

// The module search paths of the global state and the process PATH.
void SetPackagePaths();

// Run the global "dofile" / "require" in a protected call; a failure is
// reported (ReportException) and gives false.
bool DoFile(LuaPlus::LuaState* state, const std::string& path);
bool Require(LuaPlus::LuaState* state, const std::string& module);

// The script debugger plugs in through these; without them the debugger
// operations do nothing. The registry entry "DebugServer" holds the running
// debugger as a light userdata (absent or null: none).
struct DebugServerHooks
{
    void (*startIfNeeded)(LuaPlus::LuaState* state) = nullptr;
    void (*destroy)(void* server) = nullptr;
    bool (*isConnected)(void* server) = nullptr;
    void (*breakNow)(void* server) = nullptr;
    void (*waitConnection)(void* server) = nullptr;
};
void SetDebugServerHooks(const DebugServerHooks& hooks);
const DebugServerHooks& GetDebugServerHooks();
void* GetRegisteredDebugServer(LuaPlus::LuaState* state);

} // namespace LUA
