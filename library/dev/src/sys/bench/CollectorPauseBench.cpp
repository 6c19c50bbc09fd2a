// The pause of one full collection with 8 registered threads, on an idle
// machine and with every core busy (spinning processes of this benchmark's
// own, one a core it may run on, ended with it). The threads either work (allocate and
// compute, as parsers do) or wait blocked. The time is the whole call; the
// counters split it: getting the allocation lock (lockMs, which allocating
// threads hold), stopping the threads, marking, starting them again, the
// world stopped from first to last (worldStoppedMs), and sweeping after it
// (reclaimMs); maxMs is the longest call.
// The heap is nearly empty, or shaped as a client's after loading: 256 MB of
// pointer-free bulk (file contents in ByteBuffers) and a 20 MB graph of
// 327,680 objects of 64 bytes with 4 links each, allocated by plain new (the
// scanned, uncollectable blocks) or, for comparison, pointer-free (what
// objects that hold no collectable pointer could be). With a heap shape the
// mean pause is the "ratio" counter, judged against 5 ms on an idle machine
// and 16 ms (a frame) with every core busy.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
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
        // The cores this process may run on (a pinned run has few).
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
        const unsigned cores = usable > 0 ? unsigned(usable) : std::max(1u, std::thread::hardware_concurrency());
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

enum HeapShape
{
    kNearlyEmpty = 0,
    kGraphFromNew = 1,
    kGraphPointerFree = 2,
};

struct Node
{
    Node* links[4];
    std::uint64_t payload[4];
};
static_assert(sizeof(Node) == 64, "the graph's objects are 64 bytes");

const std::size_t kBulkBlocks = 256;
const std::size_t kBulkBlockSize = 1u << 20;
const std::size_t kNodes = 327680;

// The bulk and the graph, held while a benchmark runs.
class ShapedHeap
{
public:
    explicit ShapedHeap(HeapShape shape)
        : pointerFree(shape == kGraphPointerFree)
    {
        bulk.reserve(kBulkBlocks);
        for (std::size_t i = 0; i < kBulkBlocks; ++i)
            bulk.emplace_back(kBulkBlockSize, std::uint8_t(i));
        nodes.reserve(kNodes);
        for (std::size_t i = 0; i < kNodes; ++i)
            nodes.push_back(pointerFree ? static_cast<Node*>(SYS::GarbageCollector::AllocatePointerFree(sizeof(Node)))
                                        : new Node);
        std::uint64_t x = 88172645463325252ull;
        for (Node* node : nodes) {
            for (Node*& link : node->links) {
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                link = nodes[x % kNodes];
            }
            for (std::uint64_t& word : node->payload)
                word = x;
        }
    }
    ~ShapedHeap()
    {
        for (Node* node : nodes) {
            if (pointerFree)
                SYS::GarbageCollector::Free(node);
            else
                delete node;
        }
    }
    ShapedHeap(const ShapedHeap&) = delete;
    ShapedHeap& operator=(const ShapedHeap&) = delete;

private:
    const bool pointerFree;
    std::vector<SYS::ByteBuffer> bulk;
    // The benchmark's own list of the objects, which the collector need not
    // scan: the graph is what is measured.
    SYS::PointerFreeVector<Node*> nodes;
};

void BM_FullCollectionPause(benchmark::State& state)
{
    const bool working = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    const HeapShape shape = static_cast<HeapShape>(state.range(2));
    std::unique_ptr<ShapedHeap> heap(shape == kNearlyEmpty ? nullptr : new ShapedHeap(shape));
    std::unique_ptr<BusyCores> load(busy ? new BusyCores : nullptr);
    RegisteredThreads registered(working);
    SYS::GarbageCollector::FullCollect();
    GC_set_on_collection_event(&OnCollectionEvent);
    double lock = 0, stop = 0, stopped = 0, mark = 0, restart = 0, reclaim = 0, longest = 0;
    std::vector<double> pauses;
    pauses.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const double begin = NowMs();
        SYS::GarbageCollector::FullCollect();
        const double pause = NowMs() - begin;
        pauses.push_back(pause);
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
    if (shape != kNearlyEmpty) {
        double total = 0;
        for (const double pause : pauses)
            total += pause;
        state.counters["ratio"] = total / n;
        state.counters["max_ratio"] = busy ? 16 : 5;
        state.SetLabel(std::string("mean pause ms, bound in ms; graph ") +
                       (shape == kGraphFromNew ? "from new" : "pointer-free"));
    }
}

// With the collector's incremental mode (the client's option), collections
// started by allocation run in steps: the world-stopped time of each step,
// while this thread allocates collectable garbage until two collections have
// completed, and the longest allocation (the marking steps it does itself
// while the others run). Registered last: the mode stays on for the process.
const int kMaxSteps = 1 << 16;
double stepMs[kMaxSteps];
int steps = 0;
double stepBegin = 0;

void OnStepEvent(GC_EventType event)
{
    if (event == GC_EVENT_PRE_STOP_WORLD)
        stepBegin = NowMs();
    else if (event == GC_EVENT_POST_START_WORLD && steps < kMaxSteps)
        stepMs[steps++] = NowMs() - stepBegin;
}

void BM_IncrementalStepPause(benchmark::State& state)
{
    const bool working = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    ShapedHeap heap(kGraphFromNew);
    std::unique_ptr<BusyCores> load(busy ? new BusyCores : nullptr);
    RegisteredThreads registered(working);
    SYS::GarbageCollector::EnableIncremental();
    SYS::GarbageCollector::FullCollect();
    double longest = 0, total = 0, stall = 0;
    long counted = 0, collections = 0;
    for (auto _ : state) {
        steps = 0;
        GC_set_on_collection_event(&OnStepEvent);
        const GC_word first = GC_get_gc_no();
        const double begin = NowMs();
        while (GC_get_gc_no() < first + 2)
            for (int i = 0; i < 1000; ++i) {
                const double before = NowMs();
                benchmark::DoNotOptimize(GC_MALLOC(64));
                stall = std::max(stall, NowMs() - before);
            }
        state.SetIterationTime((NowMs() - begin) / 1e3);
        GC_set_on_collection_event(nullptr);
        collections += long(GC_get_gc_no() - first);
        for (int i = 0; i < steps; ++i) {
            longest = std::max(longest, stepMs[i]);
            total += stepMs[i];
        }
        counted += steps;
    }
    state.counters["steps"] = double(counted) / double(state.iterations());
    state.counters["collections"] = double(collections) / double(state.iterations());
    state.counters["meanStepMs"] = counted ? total / double(counted) : 0;
    state.counters["worldStoppedMaxMs"] = longest;
    state.counters["allocationMaxMs"] = stall;
    // What a frame can lose: the longest stop of every thread, or the
    // longest step the allocating thread does itself.
    state.counters["ratio"] = std::max(longest, stall);
    state.counters["max_ratio"] = busy ? 16 : 5;
    state.SetLabel("longest step ms, bound in ms; incremental, graph from new");
}

} // namespace

BENCHMARK(BM_FullCollectionPause)
    ->ArgNames({"working", "busy", "heap"})
    ->ArgsProduct({{0, 1}, {0, 1}, {kNearlyEmpty}})
    ->ArgsProduct({{0, 1}, {0, 1}, {kGraphFromNew, kGraphPointerFree}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_IncrementalStepPause)
    ->ArgNames({"working", "busy"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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
