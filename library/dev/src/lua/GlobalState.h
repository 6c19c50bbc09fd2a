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

// Lua's memory on the collector's heap, as uncollectable blocks that Lua
// frees itself: the collector scans them, so objects that only Lua tables
// point to stay alive. Applies to states created afterwards; idempotent.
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
