
// Calls across the Lua border through the kit against the same calls written
// with the plain Lua C API, side by side: a bound method called from Lua may
// cost at most 1.3 x the plain binding, and a Lua function called from native
// code through LuaFunction at most 1.3 x a bare lua_pcall. The kit's call
// always installs a traceback handler; the same call made by hand with that
// handler is measured too, to show what the handler itself costs.
#include <benchmark/benchmark.h>

#include "lua/Functions.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaFunction.h"
#include "luaplus/LuaObject.h"

namespace {

const int kCallsPerChunk = 1000;

class Counter
{
public:
    double Add(double amount)
    {
        total += amount;
        return total;
    }
    double total = 0;
};

// What a hand-written binding of the same method does.
int PlainAdd(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_pushliteral(L, "__object");
    lua_rawget(L, 1);
    Counter* counter = static_cast<Counter*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!counter)
        return luaL_error(L, "no object");
    const lua_Number amount = luaL_checknumber(L, 2);
    lua_pushnumber(L, counter->Add(amount));
    return 1;
}

struct Fixture
{
    Fixture()
    {
        state = LUA::CreateGlobalState();
        LUA::Functions::Register(state);
        LuaPlus::LuaObject globals = state->GetGlobals();
        LuaPlus::LuaObject object = globals.CreateTable("obj");
        object.SetLightUserData("__object", &counter);
        object.RegisterObjectDirect("Add", static_cast<Counter*>(nullptr), &Counter::Add);
        object.Register("PlainAdd", &PlainAdd);
        luaL_dostring(state->GetCState(),
                      "function kitLoop(n) local o = obj for i = 1, n do o:Add(1) end end\n"
                      "function plainLoop(n) local o = obj for i = 1, n do o:PlainAdd(1) end end\n"
                      "function add(a, b) return a + b end");
    }
    ~Fixture() { LUA::DestroyGlobalState(); }

    LuaPlus::LuaState* state;
    Counter counter;
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void RunLoop(benchmark::State& bench, const char* loop)
{
    lua_State* L = Shared().state->GetCState();
    lua_getglobal(L, loop);
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_pushinteger(L, kCallsPerChunk);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            bench.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    bench.SetItemsProcessed(bench.iterations() * kCallsPerChunk);
}

void LuaToNativeThroughKit(benchmark::State& bench)
{
    RunLoop(bench, "kitLoop");
}

void LuaToNativePlainApi(benchmark::State& bench)
{
    RunLoop(bench, "plainLoop");
}

void NativeToLuaThroughKit(benchmark::State& bench)
{
    const LuaPlus::LuaFunction<double> add(Shared().state, "add");
    double sum = 0;
    for (auto _ : bench)
        sum += add(1.0, 2.0);
    benchmark::DoNotOptimize(sum);
    bench.SetItemsProcessed(bench.iterations());
}

void NativeToLuaPlainApi(benchmark::State& bench)
{
    lua_State* L = Shared().state->GetCState();
    lua_getglobal(L, "add");
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    double sum = 0;
    for (auto _ : bench) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            bench.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
            break;
        }
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    benchmark::DoNotOptimize(sum);
    bench.SetItemsProcessed(bench.iterations());
}

void NativeToLuaPlainWithHandler(benchmark::State& bench)
{
    lua_State* L = Shared().state->GetCState();
    lua_getglobal(L, "add");
    const int function = luaL_ref(L, LUA_REGISTRYINDEX);
    const int handler = Shared().state->GetTracebackRef();
    double sum = 0;
    for (auto _ : bench) {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        if (lua_pcall(L, 2, 1, top + 1) != 0) {
            bench.SkipWithError(lua_tostring(L, -1));
            lua_settop(L, top);
            break;
        }
        sum += lua_tonumber(L, -1);
        lua_settop(L, top);
    }
    luaL_unref(L, LUA_REGISTRYINDEX, function);
    benchmark::DoNotOptimize(sum);
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(LuaToNativeThroughKit);
BENCHMARK(LuaToNativePlainApi);
BENCHMARK(NativeToLuaThroughKit);
BENCHMARK(NativeToLuaPlainApi);
BENCHMARK(NativeToLuaPlainWithHandler);

} // namespace

BENCHMARK_MAIN();
