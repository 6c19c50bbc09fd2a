// The frame limiter runs once per loop turn, about a thousand times a second
// while the loop waits for a frame: it must stay cheap and allocate nothing.
#include <cstdint>

#include <benchmark/benchmark.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Time.h"

namespace {

double TotalAllocatedBytes()
{
#if LUMEN_USE_GC
    return static_cast<double>(GC_get_total_bytes());
#else
    return 0.0;
#endif
}

// A loop turn with no frame due: one clock reading and a comparison.
void BM_LimiterTurnNoFrameDue(benchmark::State& state)
{
    SYS::InitPreciseTime();
    SYS::LoopHandler handler;
    handler.SetLoopPeriod(16);
    handler.SetNextFrameTime(static_cast<uint64_t>(SYS::GetPreciseTime()) + 3600 * 1000);
    const double before = TotalAllocatedBytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.IsTimeForNextLoop());
    state.counters["allocated_bytes"] = TotalAllocatedBytes() - before;
}
BENCHMARK(BM_LimiterTurnNoFrameDue);

// The limiter's arithmetic alone, a frame due on every turn.
void BM_LimiterFrameDue(benchmark::State& state)
{
    SYS::LoopHandler handler;
    handler.SetLoopPeriod(16);
    uint64_t now = 1000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handler.IsTimeForNextLoopAt(now));
        now += 16;
    }
}
BENCHMARK(BM_LimiterFrameDue);

// Both frame signals with a few subscribers, as every frame fires them.
void BM_FrameSignals(benchmark::State& state)
{
    int calls = 0;
    boost::signals2::scoped_connection connections[4] = {
        SYS::ConnectBeforeFrame([&] { ++calls; }), SYS::ConnectBeforeFrame([&] { ++calls; }),
        SYS::ConnectAfterFrame([&] { ++calls; }), SYS::ConnectAfterFrame([&] { ++calls; })};
    for (auto _ : state) {
        SYS::FireBeforeFrame();
        SYS::FireAfterFrame();
    }
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_FrameSignals);

} // namespace

BENCHMARK_MAIN();
