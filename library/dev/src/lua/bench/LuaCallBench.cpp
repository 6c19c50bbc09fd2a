
// Calls across the Lua border through the kit against the same calls written
// with the plain Lua C API, side by side: a bound method called from Lua may
// cost at most 1.3 x the plain binding, and a Lua function called from native
// code through LuaFunction at most 1.3 x a bare lua_pcall. The kit's call
// always installs a traceback handler; the same call made by hand with that
// handler is compared too (also within 1.3 x). Each figure is the best of
// the iterations of a repetition, the two sides timed in turn, 1000 calls at a
// time; the ratio is ours over plain.
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "library/dev/src/lua/Functions.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"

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
    Counter* counter = LuaPlus::CheckObject<Counter>(L, 1);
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
        LuaPlus::BindObject(object, &counter);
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

template <class Work>
double SecondsOf(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Ours, class Plain>
void Compare(benchmark::State& bench, const char* baseline, Ours&& ours, Plain&& plain)
{
    double bestOurs = 1e30, bestPlain = 1e30;
    try {
        for (auto _ : bench) {
            bestOurs = std::min(bestOurs, SecondsOf(ours));
            bestPlain = std::min(bestPlain, SecondsOf(plain));
        }
    } catch (const std::exception& error) {
        bench.SkipWithError(error.what());
        return;
    }
    bench.SetLabel(baseline);
    bench.counters["ours_ns"] = bestOurs / kCallsPerChunk * 1e9;
    bench.counters["plain_ns"] = bestPlain / kCallsPerChunk * 1e9;
    bench.counters["ratio"] = bestOurs / bestPlain;
    bench.counters["max_ratio"] = 1.3;
}

// A global Lua function held in the registry.
int Reference(lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void CallLoop(lua_State* L, int function)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, function);
    lua_pushinteger(L, kCallsPerChunk);
    if (lua_pcall(L, 1, 0, 0) != 0) {
        const std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        throw std::runtime_error(message);
    }
}

void LuaToNativeVersusPlainBinding(benchmark::State& bench)
{
    lua_State* L = Shared().state->GetCState();
    const int kit = Reference(L, "kitLoop");
    const int plain = Reference(L, "plainLoop");
    Compare(bench, "hand-written lua_CFunction", [&] { CallLoop(L, kit); }, [&] { CallLoop(L, plain); });
    luaL_unref(L, LUA_REGISTRYINDEX, kit);
    luaL_unref(L, LUA_REGISTRYINDEX, plain);
}

[[gnu::noinline]] void KitCalls(const LuaPlus::LuaFunction<double>& add)
{
    double sum = 0;
    for (int i = 0; i < kCallsPerChunk; ++i)
        sum += add(1.0, 2.0);
    benchmark::DoNotOptimize(sum);
}

[[gnu::noinline]] void PlainCalls(lua_State* L, int function)
{
    double sum = 0;
    for (int i = 0; i < kCallsPerChunk; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        if (lua_pcall(L, 2, 1, 0) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
        sum += lua_tonumber(L, -1);
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
}

[[gnu::noinline]] void PlainCallsWithHandler(lua_State* L, int function, int handler)
{
    double sum = 0;
    for (int i = 0; i < kCallsPerChunk; ++i) {
        const int top = lua_gettop(L);
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_pushnumber(L, 1.0);
        lua_pushnumber(L, 2.0);
        if (lua_pcall(L, 2, 1, top + 1) != 0)
            throw std::runtime_error(lua_tostring(L, -1));
        sum += lua_tonumber(L, -1);
        lua_settop(L, top);
    }
    benchmark::DoNotOptimize(sum);
}

void NativeToLuaVersusPcall(benchmark::State& bench)
{
    const LuaPlus::LuaFunction<double> add(Shared().state, "add");
    lua_State* L = Shared().state->GetCState();
    const int function = Reference(L, "add");
    Compare(bench, "lua_pcall", [&] { KitCalls(add); }, [&] { PlainCalls(L, function); });
    luaL_unref(L, LUA_REGISTRYINDEX, function);
}

void NativeToLuaVersusPcallWithHandler(benchmark::State& bench)
{
    const LuaPlus::LuaFunction<double> add(Shared().state, "add");
    lua_State* L = Shared().state->GetCState();
    const int function = Reference(L, "add");
    const int handler = Shared().state->GetTracebackRef();
    Compare(bench, "lua_pcall, same handler", [&] { KitCalls(add); },
            [&] { PlainCallsWithHandler(L, function, handler); });
    luaL_unref(L, LUA_REGISTRYINDEX, function);
}
BENCHMARK(LuaToNativeVersusPlainBinding)->Iterations(200);
BENCHMARK(NativeToLuaVersusPcall)->Iterations(2000);
BENCHMARK(NativeToLuaVersusPcallWithHandler)->Iterations(2000);

} // namespace

BENCHMARK_MAIN();
