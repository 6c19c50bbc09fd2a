// What an attached script debugger costs a running script while no break
// point or step is pending: its hook still runs for every call, return and
// line event, looking the debugger up and taking and releasing its lock.
// Measured here: the loop below runs about ten times slower attached.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "library/dev/src/lua/DebugServer.h"
#include "platform/luaplus/LuaState.h"

namespace {

const char* const kLoop = "local function f(x) return x + 1 end\n"
                          "local s = 0\n"
                          "for i = 1, 1000 do\n"
                          "  s = f(s)\n"
                          "end\n"
                          "return s\n";

void RunLoop(benchmark::State& run, bool attached)
{
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    lua_State* L = state->GetCState();
    LUA::DebugServer* debugger = attached ? new LUA::DebugServer(state, 30000) : nullptr;
    luaL_loadstring(L, kLoop);
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : run) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    run.SetItemsProcessed(run.iterations() * 1000);
    LUA::DebugServer::Destroy(debugger);
    LuaPlus::LuaState::Destroy(state);
}

void BM_ScriptLoop(benchmark::State& run)
{
    RunLoop(run, false);
}

void BM_ScriptLoopDebuggerAttached(benchmark::State& run)
{
    RunLoop(run, true);
}

} // namespace

BENCHMARK(BM_ScriptLoop);
BENCHMARK(BM_ScriptLoopDebuggerAttached);

BENCHMARK_MAIN();
