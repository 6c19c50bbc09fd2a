// The pause of one full collection with 8 registered threads, on an idle
// machine and with every core busy (spinning processes of this benchmark's
// own, one a core of the machine, ended with it), with the client's own
// collector settings (its marker count unless GC_MARKERS says otherwise). The threads either work
// (allocate and compute, as parsers do) or wait blocked. The time is the
// whole call; the counters split it: getting the allocation lock (lockMs,
// which allocating threads hold), stopping the threads, marking, starting
// them again, the world stopped in all (worldStoppedMs), and sweeping after
// it (reclaimMs).
// The heap is nearly empty, or shaped as a client's after loading: 256 MB of
// pointer-free bulk (file contents in ByteBuffers) and a 20 MB graph of
// 327,680 objects of 64 bytes with 4 links each, allocated by plain new (the
// scanned, uncollectable blocks) or, for comparison, pointer-free (what
// objects that hold no collectable pointer could be).
// With a heap shape the "ratio" counter is what a frame loses: the longest
// stop of the world (worldStoppedMaxMs, every thread waits), or the longest
// time the calling thread is held (heldMaxMs), whichever is longer, judged
// against 5 ms on an idle machine and 16 ms (a frame) with every core busy.
// In incremental mode (the client's option) the same full collection runs as
// one GC_gcollect call, or in steps at frame boundaries (StartFullCollection,
// then CollectALittle a frame); heldMaxCpuMs is the processor time of the
// longest step, the rest of it waiting for the allocation lock or a core.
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

#include "library/dev/src/sys/GarbageCollector.h"

extern char** environ;

namespace {

const int kRegisteredThreads = 8;
const char* const kSpin = "--spin";
// A spinner ends by itself after this long, even if this process dies.
const int kSpinSeconds = 120;

double ThreadCpuMs()
{
    timespec t;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double NowMs()
{
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

int Spin(int seconds)
{
    // Every core of the machine, whatever cores the benchmark is pinned to:
    // the client shares the machine with whatever else runs.
    cpu_set_t all;
    CPU_ZERO(&all);
    for (long cpu = 0, n = ::sysconf(_SC_NPROCESSORS_ONLN); cpu < n && cpu < CPU_SETSIZE; ++cpu)
        CPU_SET(int(cpu), &all);
    ::sched_setaffinity(0, sizeof all, &all);
    const double end = NowMs() + seconds * 1e3;
    volatile unsigned long x = 0;
    while (NowMs() < end)
        for (int i = 0; i < 100000; ++i)
            x = x + 1;
    return 0;
}

// Where the collector's time goes, from its own events (called with its lock
// held: no allocation here): the time of each event of the last collection,
// and every stop of the world, whichever thread made it.
double eventTimes[GC_EVENT_THREAD_UNSUSPENDED + 1];

struct WorldStops
{
    double begin = 0;
    double longest = 0;
    double total = 0;
    int count = 0;
};
WorldStops stops;

void OnCollectionEvent(GC_EventType event)
{
    const double now = NowMs();
    if (event < GC_EVENT_THREAD_SUSPENDED)
        eventTimes[event] = now;
    if (event == GC_EVENT_PRE_STOP_WORLD) {
        stops.begin = now;
    } else if (event == GC_EVENT_POST_START_WORLD) {
        const double stopped = now - stops.begin;
        stops.longest = std::max(stops.longest, stopped);
        stops.total += stopped;
        ++stops.count;
    }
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
        // Every core of the machine, not only those a pinned run may use.
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        const unsigned cores = online > 0 ? unsigned(online) : std::max(1u, std::thread::hardware_concurrency());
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

// What a frame loses to a collection: the longest stop of every thread, or
// the longest time the calling thread is held (a whole FullCollect, or one
// step), whichever is longer.
void SetFrameLoss(benchmark::State& state, bool busy, double longestStop, double longestHold, const char* what)
{
    // What the previous benchmarks left: a larger heap costs incremental steps more.
    state.counters["heapMB"] = double(SYS::GarbageCollector::GetHeapSize()) / double(1 << 20);
    state.counters["worldStoppedMaxMs"] = longestStop;
    state.counters["heldMaxMs"] = longestHold;
    state.counters["ratio"] = std::max(longestStop, longestHold);
    state.counters["max_ratio"] = busy ? 16 : 5;
    state.SetLabel(std::string("longest stop or hold ms, bound in ms; ") + what);
}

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
    double lock = 0, stop = 0, stopped = 0, mark = 0, restart = 0, reclaim = 0, longest = 0, longestStop = 0;
    for (auto _ : state) {
        stops = WorldStops();
        const double begin = NowMs();
        SYS::GarbageCollector::FullCollect();
        const double pause = NowMs() - begin;
        state.SetIterationTime(pause / 1e3);
        longest = std::max(longest, pause);
        longestStop = std::max(longestStop, stops.longest);
        lock += eventTimes[GC_EVENT_START] - begin;
        stop += Between(GC_EVENT_PRE_STOP_WORLD, GC_EVENT_POST_STOP_WORLD);
        stopped += stops.total;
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
    if (shape != kNearlyEmpty)
        SetFrameLoss(state, busy, longestStop, longest,
                     shape == kGraphFromNew ? "graph from new" : "graph pointer-free");
}

// The rest runs with the collector's incremental mode (the client's option),
// which stays on for the process: registered last.
const double kFrameBudgetMs = 1.0;
const auto kFrameWork = std::chrono::milliseconds(2);

// A full collection in incremental mode, with the graph from new. Held: the
// whole call of the collector's own GC_gcollect (the baseline, and what
// FullCollect does); or, called at frame boundaries, StartFullCollection and
// each CollectALittle until the collection has ended, with a frame's other
// work between them.
enum CollectionCall
{
    kPlainGcollect = 0,
    kFrameSteps = 1,
};

void BM_SteppedFullCollectionPause(benchmark::State& state)
{
    const bool working = state.range(0) != 0;
    const bool busy = state.range(1) != 0;
    const CollectionCall call = static_cast<CollectionCall>(state.range(2));
    const bool frames = call == kFrameSteps;
    ShapedHeap heap(kGraphFromNew);
    std::unique_ptr<BusyCores> load(busy ? new BusyCores : nullptr);
    RegisteredThreads registered(working);
    SYS::GarbageCollector::EnableIncremental();
    SYS::GarbageCollector::FullCollect();
    GC_set_on_collection_event(&OnCollectionEvent);
    double longestHold = 0, longestStop = 0, stopped = 0, longestHoldCpu = 0;
    long calls = 0, stopCount = 0;
    for (auto _ : state) {
        stops = WorldStops();
        const unsigned long fullBefore = SYS::GarbageCollector::GetNumFullCollections();
        const double begin = NowMs();
        if (!frames) {
            GC_gcollect();
            longestHold = std::max(longestHold, NowMs() - begin);
            ++calls;
        } else {
            SYS::GarbageCollector::StartFullCollection();
            longestHold = std::max(longestHold, NowMs() - begin);
            ++calls;
            for (bool more = true; more;) {
                std::this_thread::sleep_for(kFrameWork);
                const double before = NowMs();
                const double cpuBefore = ThreadCpuMs();
                more = SYS::GarbageCollector::CollectALittle(kFrameBudgetMs);
                if (NowMs() - before > longestHold) {
                    longestHold = NowMs() - before;
                    longestHoldCpu = ThreadCpuMs() - cpuBefore;
                }
                ++calls;
            }
        }
        state.SetIterationTime((NowMs() - begin) / 1e3);
        if (SYS::GarbageCollector::GetNumFullCollections() == fullBefore) {
            state.SkipWithError("no full collection ran");
            break;
        }
        longestStop = std::max(longestStop, stops.longest);
        stopped += stops.total;
        stopCount += stops.count;
    }
    GC_set_on_collection_event(nullptr);
    const double n = double(state.iterations());
    state.counters["calls"] = double(calls) / n;
    state.counters["heldMaxCpuMs"] = longestHoldCpu;
    state.counters["stops"] = double(stopCount) / n;
    state.counters["worldStoppedMs"] = stopped / n;
    SetFrameLoss(state, busy, longestStop, longestHold,
                 frames ? "incremental, frame steps, graph from new" : "incremental, plain GC_gcollect, graph from new");
}

// Collections started by allocation run in steps too: this thread allocates
// collectable garbage until a full collection (asked for at the start, as
// from a frame) and the collection after it have ended. Held: the longest
// allocation (the steps it does itself while the others run).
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
    GC_set_on_collection_event(&OnCollectionEvent);
    for (auto _ : state) {
        stops = WorldStops();
        const GC_word first = GC_get_gc_no();
        const unsigned long fullBefore = SYS::GarbageCollector::GetNumFullCollections();
        const double begin = NowMs();
        SYS::GarbageCollector::StartFullCollection();
        stall = std::max(stall, NowMs() - begin);
        GC_word fullSeen = 0;
        while (fullSeen == 0 || GC_get_gc_no() <= fullSeen)
            for (int i = 0; i < 1000; ++i) {
                const double before = NowMs();
                benchmark::DoNotOptimize(GC_MALLOC(64));
                stall = std::max(stall, NowMs() - before);
                if (fullSeen == 0 && SYS::GarbageCollector::GetNumFullCollections() != fullBefore)
                    fullSeen = GC_get_gc_no();
            }
        state.SetIterationTime((NowMs() - begin) / 1e3);
        collections += long(GC_get_gc_no() - first);
        longest = std::max(longest, stops.longest);
        total += stops.total;
        counted += stops.count;
    }
    GC_set_on_collection_event(nullptr);
    state.counters["steps"] = double(counted) / double(state.iterations());
    state.counters["collections"] = double(collections) / double(state.iterations());
    state.counters["meanStepMs"] = counted ? total / double(counted) : 0;
    state.counters["allocationMaxMs"] = stall;
    SetFrameLoss(state, busy, longest, stall, "incremental, allocation steps, graph from new");
}

// After a level's bulk data is freed the collector gives the pages it has
// not used for six collections back to the system in the seventh, in one
// step. 256 MB of pointer-free 1 MB blocks is freed, then ten full
// collections run at frame boundaries as in the client; the blocks come
// from the collector's heap (GC_MALLOC_ATOMIC_UNCOLLECTABLE) or from
// AllocatePointerFree. Held: the longest step of any of the ten.
enum BulkSource
{
    kCollectorBulk = 0,
    kClientBulk = 1,
};

void BM_CollectionsAfterLargeFree(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    const BulkSource source = static_cast<BulkSource>(state.range(1));
    ShapedHeap heap(kGraphFromNew);
    std::unique_ptr<BusyCores> load(busy ? new BusyCores : nullptr);
    RegisteredThreads registered(true);
    SYS::GarbageCollector::EnableIncremental();
    SYS::GarbageCollector::FullCollect();
    GC_set_on_collection_event(&OnCollectionEvent);
    double longestHold = 0, longestStop = 0, unmappedMB = 0;
    int worstCollection = 0;
    for (auto _ : state) {
        stops = WorldStops();
        std::vector<void*, SYS::PointerFreeAllocator<void*>> blocks;
        for (std::size_t i = 0; i < kBulkBlocks; ++i) {
            void* const block = source == kCollectorBulk ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(kBulkBlockSize)
                                                         : SYS::GarbageCollector::AllocatePointerFree(kBulkBlockSize);
            std::memset(block, int(i), kBulkBlockSize);
            blocks.push_back(block);
        }
        const double unmappedBefore = double(GC_get_unmapped_bytes());
        for (void* block : blocks)
            SYS::GarbageCollector::Free(block);
        const double begin = NowMs();
        for (int collection = 1; collection <= 10; ++collection) {
            const double start = NowMs();
            SYS::GarbageCollector::StartFullCollection();
            double held = NowMs() - start;
            for (bool more = true; more;) {
                std::this_thread::sleep_for(kFrameWork);
                const double before = NowMs();
                more = SYS::GarbageCollector::CollectALittle(SYS::GarbageCollector::kFrameBudgetMs);
                held = std::max(held, NowMs() - before);
            }
            if (held > longestHold) {
                longestHold = held;
                worstCollection = collection;
            }
        }
        state.SetIterationTime((NowMs() - begin) / 1e3);
        unmappedMB = std::max(unmappedMB, (double(GC_get_unmapped_bytes()) - unmappedBefore) / double(1 << 20));
        longestStop = std::max(longestStop, stops.longest);
    }
    GC_set_on_collection_event(nullptr);
    state.counters["worstCollection"] = worstCollection;
    state.counters["unmappedMB"] = unmappedMB;
    SetFrameLoss(state, busy, longestStop, longestHold,
                 source == kCollectorBulk ? "incremental, frame steps, 256 MB freed from the collector's heap"
                                          : "incremental, frame steps, 256 MB freed from AllocatePointerFree");
}

} // namespace

BENCHMARK(BM_FullCollectionPause)
    ->ArgNames({"working", "busy", "heap"})
    ->ArgsProduct({{0, 1}, {0, 1}, {kNearlyEmpty}})
    ->ArgsProduct({{0, 1}, {0, 1}, {kGraphFromNew, kGraphPointerFree}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK(BM_SteppedFullCollectionPause)
    ->ArgNames({"working", "busy", "call"})
    ->ArgsProduct({{0, 1}, {0, 1}, {kPlainGcollect, kFrameSteps}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_IncrementalStepPause)
    ->ArgNames({"working", "busy"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_CollectionsAfterLargeFree)
    ->ArgNames({"busy", "bulk"})
    ->ArgsProduct({{0, 1}, {kCollectorBulk, kClientBulk}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kSpin) == 0)
        return Spin(std::atoi(argv[2]));
    // The client's collector settings, before anything allocates.
    SYS::GarbageCollector::Initialize();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
