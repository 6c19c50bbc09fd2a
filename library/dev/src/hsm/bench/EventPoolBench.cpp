// Events created natively with three parameters, queued, ordered as the
// dispatcher orders them, read and released, in frames of 100; and the same
// through a definition's script method New.
#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/hsm/Event.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace {

constexpr int kEventsPerFrame = 100;
constexpr int kFrames = 10000; // 1 M events

// Both loop times stay at zero, so nothing in a run depends on a simulation loop; the time source
// is the system clock.
class BenchTimeModifier : public SYS::AbstractTimeModifier
{
public:
    BenchTimeModifier() { SetTimeSource(new SYS::SystemTimeSource); }
    double GetPreviousLoopTime() const override { return 0.0; }
    double GetCurrentLoopTime() const override { return 0.0; }
};

HSM::EventParameterDef Param(const char* name, int32_t type)
{
    HSM::EventParameterDef parameter;
    parameter.name = name;
    parameter.type = type;
    return parameter;
}

// Strict order for std::sort: higher priority, then earlier time-out, then earlier creation, then
// lower creation number. Events of one manager have different numbers, so no two of them tie and
// the result does not depend on the sort being stable.
bool GoesFirst(const HSM::EventPtr& a, const HSM::EventPtr& b)
{
    if (a->GetPriority() != b->GetPriority())
        return a->GetPriority() > b->GetPriority();
    if (a->GetTimeOutDate() != b->GetTimeOutDate())
        return a->GetTimeOutDate() < b->GetTimeOutDate();
    if (a->GetTimeCreation() != b->GetTimeCreation())
        return a->GetTimeCreation() < b->GetTimeCreation();
    return a->GetCreationCounter() < b->GetCreationCounter();
}

// Index 1 is "power", because a definition sorts its parameters by name: at, power, who. A native
// frame sums 0 + 1 + ... + 99 = 4950 and 100 times the 4 letters of "Ball", which gives 5350.
// Clearing the vector drops the last references, so the events are released here while the vector
// keeps its capacity for the next frame.
double Deliver(std::vector<HSM::EventPtr>& pending)
{
    std::sort(pending.begin(), pending.end(), GoesFirst);
    double sum = 0.0;
    for (const HSM::EventPtr& event : pending)
        sum += boost::get<double>(event->GetParameterAt(1)) + event->GetDestination().size();
    pending.clear();
    return sum;
}

void NativeEventCycle(benchmark::State& state)
{
    // Declared before the manager, which takes its address, and so destroyed after it.
    BenchTimeModifier clock;
    HSM::EventDefManager manager(&clock);
    HSM::EventDef* const kick = manager.RegisterEventDef(
        "Kick", {Param("power", HSM::kNumberType), Param("at", HSM::kVectorType), Param("who", HSM::kAvatarIdType)},
        1, false, false);
    HSM::EventDef* const pass = manager.RegisterEventDef(
        "Pass", {Param("power", HSM::kNumberType), Param("at", HSM::kVectorType), Param("who", HSM::kAvatarIdType)},
        2, false, false);
    std::vector<HSM::EventPtr> pending;
    pending.reserve(kEventsPerFrame);

    for (auto _ : state) {
        // Odd numbers make a Kick of priority 1 and even ones a Pass of priority 2, so the two
        // alternate and each sort has to bring 50 Pass events in front of 50 Kick events.
        for (int i = 0; i < kEventsPerFrame; ++i) {
            const HSM::ParameterMap values{
                {"at", SPM::V3d(1.0f, 2.0f, float(i))}, {"power", double(i)}, {"who", uint32_t(i)}};
            pending.push_back((i & 1 ? kick : pass)->CreateEventPtr(values, "Player", "Ball"));
        }
        benchmark::DoNotOptimize(Deliver(pending));
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
    // Reuse shows as a pool that never grows past one frame's events.
    state.counters["pooled"] = double(manager.GetPool().GetFreeEventCount());
    // Read after the last frame was cleared, so events counted here would be ones that nobody
    // holds any more.
    state.counters["live"] = double(manager.GetLiveEventCount());
}
BENCHMARK(NativeEventCycle)->Iterations(kFrames);

// The part of the native cycle that is the caller's: its parameter maps.
void ParameterMapsOnly(benchmark::State& state)
{
    // Builds the same maps as NativeEventCycle and nothing else; subtract its time per item from
    // that benchmark to get the cost of the events themselves.
    for (auto _ : state) {
        for (int i = 0; i < kEventsPerFrame; ++i) {
            const HSM::ParameterMap values{
                {"at", SPM::V3d(1.0f, 2.0f, float(i))}, {"power", double(i)}, {"who", uint32_t(i)}};
            benchmark::DoNotOptimize(values.size());
        }
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
}
BENCHMARK(ParameterMapsOnly)->Iterations(kFrames);

void ScriptEventCycle(benchmark::State& state)
{
    BenchTimeModifier clock;
    HSM::EventDefManager manager(&clock);
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    // Has to come before the chunk below, which already uses the global Event while it is being
    // run.
    manager.RegisterLua(lua);
    // The list is local to Frame, so its events become garbage when the call returns and are
    // released whenever the collector gets to them. For n = 100 the sum is 5050.
    lua->DoString("Event:RegisterEventDef('Kick', { Event:Number('power'), Event:Vector('at'), Event:AvatarId('who') })"
                  "function Frame(n)"
                  "  local list = {}"
                  "  for i = 1, n do list[i] = Event.Kick:New('Player', 'Ball', { power = i, at = {1, 2, i}, who = i }) end"
                  "  local sum = 0"
                  "  for i = 1, n do sum = sum + list[i]:GetParameter('power') end"
                  "  return sum"
                  " end");
    lua_State* const L = lua->GetCState();
    for (auto _ : state) {
        lua_getglobal(L, "Frame");
        lua_pushnumber(L, kEventsPerFrame);
        lua_pcall(L, 1, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        // Takes the one result off again, so the Lua stack has the same height at the start of
        // each frame.
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kEventsPerFrame);
    // A full collection releases the events that the last frames left as garbage; without it the
    // pool count would depend on how far the collector had come.
    lua->CollectGarbage(LUA_GCCOLLECT);
    state.counters["pooled"] = double(manager.GetPool().GetFreeEventCount());
    // The Lua state goes first, while the manager and clock its events belong to still exist.
    LuaPlus::LuaState::Destroy(lua);
}
// A tenth of the native frames: 1000 frames of 100, or 100,000 events.
BENCHMARK(ScriptEventCycle)->Iterations(kFrames / 10);

} // namespace

BENCHMARK_MAIN();
