// The pause of one full collection with 8 registered threads, on an idle
// machine and with every core busy (spinning processes of this benchmark's
// own, one a core, ended with it). The threads either work (allocate and
// compute, as parsers do) or wait blocked. The time is the whole call; the
// counters split it: getting the allocation lock (lockMs, which allocating
// threads hold), stopping the threads, marking, starting them again, the
// world stopped from first to last (worldStoppedMs), and sweeping after it
// (reclaimMs); maxMs is the longest call.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include "sys/GarbageCollector.h"

extern char** environ;

namespace {

const int kRegisteredThreads = 8;
const char* const kSpin = "--spin";
// A spinner ends by itself after this long, even if this process dies.
const int kSpinSeconds = 120;

double NowMs()
{
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int Spin(int seconds)
{
    const double end = NowMs() + seconds * 1e3;
    volatile unsigned long x = 0;
    while (NowMs() < end)
        for (int i = 0; i < 100000; ++i)
            x = x + 1;
    return 0;
}

// Where the collector's time goes, from its own events (called with its lock
// held: no allocation here): the time of each event of the collection.
double eventTimes[GC_EVENT_THREAD_UNSUSPENDED + 1];

void OnCollectionEvent(GC_EventType event)
{
    if (event < GC_EVENT_THREAD_SUSPENDED)
        eventTimes[event] = NowMs();
}

double Between(GC_EventType from, GC_EventType to)
{
    return eventTimes[to] - eventTimes[from];
}

// One spinning process a core.
class BusyCores
{
public:
    BusyCores()
    {
        const std::string seconds = std::to_string(kSpinSeconds);
        char* const argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(kSpin),
                              const_cast<char*>(seconds.c_str()), nullptr};
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            pid_t child = 0;
            if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) == 0)
                children.push_back(child);
        }
        // Let them start spinning before anything is measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ~BusyCores()
    {
        for (const pid_t child : children)
            ::kill(child, SIGTERM);
        for (const pid_t child : children)
            ::waitpid(child, nullptr, 0);
    }

private:
    std::vector<pid_t> children;
};

class RegisteredThreads
{
public:
    explicit RegisteredThreads(bool working)
    {
        for (int t = 0; t < kRegisteredThreads; ++t)
            threads.emplace_back([this, working] {
                SYS::GarbageCollector::RegisterCurrentThread();
                ++ready;
                if (working)
                    Work();
                else
                    Wait();
                SYS::GarbageCollector::UnregisterCurrentThread();
            });
        while (ready < kRegisteredThreads)
            std::this_thread::yield();
    }
    ~RegisteredThreads()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

private:
    void Work()
    {
        std::vector<std::unique_ptr<std::string>> kept(64);
        unsigned i = 0;
        while (!stop) {
            kept[i % kept.size()] = std::make_unique<std::string>(200, char('a' + i % 26));
            ++i;
        }
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stop.load(); });
    }

    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
};

void BM_FullCollectionPause(benchmark::State& state)
{
    const bool working = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    std::unique_ptr<BusyCores> load(busy ? new BusyCores : nullptr);
    RegisteredThreads registered(working);
    SYS::GarbageCollector::FullCollect();
    GC_set_on_collection_event(&OnCollectionEvent);
    double lock = 0, stop = 0, stopped = 0, mark = 0, restart = 0, reclaim = 0, longest = 0;
    for (auto _ : state) {
        const double begin = NowMs();
        SYS::GarbageCollector::FullCollect();
        const double pause = NowMs() - begin;
        state.SetIterationTime(pause / 1e3);
        longest = std::max(longest, pause);
        lock += eventTimes[GC_EVENT_START] - begin;
        stop += Between(GC_EVENT_PRE_STOP_WORLD, GC_EVENT_POST_STOP_WORLD);
        stopped += Between(GC_EVENT_PRE_STOP_WORLD, GC_EVENT_POST_START_WORLD);
        mark += Between(GC_EVENT_MARK_START, GC_EVENT_MARK_END);
        restart += Between(GC_EVENT_PRE_START_WORLD, GC_EVENT_POST_START_WORLD);
        reclaim += Between(GC_EVENT_RECLAIM_START, GC_EVENT_RECLAIM_END);
    }
    GC_set_on_collection_event(nullptr);
    const double n = double(state.iterations());
    state.counters["lockMs"] = lock / n;
    state.counters["stopMs"] = stop / n;
    state.counters["markMs"] = mark / n;
    state.counters["restartMs"] = restart / n;
    state.counters["worldStoppedMs"] = stopped / n;
    state.counters["reclaimMs"] = reclaim / n;
    state.counters["maxMs"] = longest;
    state.counters["markers"] = GC_get_parallel() + 1;
}

} // namespace

BENCHMARK(BM_FullCollectionPause)
    ->ArgNames({"working", "busy"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kSpin) == 0)
        return Spin(std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
