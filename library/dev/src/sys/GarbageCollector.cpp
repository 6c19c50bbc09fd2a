#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Thread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <new>
#include <set>

#if LUMEN_USE_GC
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <gc/gc.h>
#include <gc/gc_mark.h>
#include <gc/javaxfc.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/random.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace SYS {

namespace {
// What this thread asked the allocation calls for.
thread_local std::uint64_t bytesTaken = 0;
} // namespace

std::uint64_t GarbageCollector::CountBytesTakenOnThisThread() { return bytesTaken; }

#if LUMEN_USE_GC
namespace {

std::once_flag gcInitOnce;

// Per-thread registration state; plain TLS so that reading it costs nothing.
enum ThreadState : unsigned char { Unknown = 0, Known = 1, Finished = 2 };
thread_local ThreadState threadState = Unknown;

struct ThreadGuard
{
    bool owned = false;
    ~ThreadGuard()
    {
        // Allocations from later thread-exit destructors must not re-register
        // a thread that is about to vanish (a full collection would crash on it).
        threadState = Finished;
        if (owned)
            GC_unregister_my_thread();
    }
};
thread_local ThreadGuard threadGuard;

void EnsureThreadKnown()
{
    if (threadState != Unknown)
        return;
    threadState = Known;
    // Every thread that allocates, the first one and those the project does
    // not start (std::thread helpers, libraries' threads) included, gets the
    // alternate stack the crash handler needs after a stack overflow.
    PrepareAlternateSignalStack();
    if (GC_thread_is_registered())
        return;
    GC_stack_base sb;
    if (GC_get_stack_base(&sb) == GC_SUCCESS && GC_register_my_thread(&sb) == GC_SUCCESS)
        threadGuard.owned = true;
}

// Weak links by their hidden address. Neither the set's nodes (pointer-free
// blocks) nor their keys are seen by the collector, so the registry keeps no
// link's holder alive. Nothing allocates or frees while the mutex is held:
// allocation may run finalizers, and a finalizer may unregister a link.
using LinkSet = std::set<GC_hidden_pointer, std::less<GC_hidden_pointer>, PointerFreeAllocator<GC_hidden_pointer>>;
struct LinkRegistry
{
    std::mutex mutex;
    LinkSet links;
};
LinkRegistry& Links()
{
    static LinkRegistry* registry = new (std::malloc(sizeof(LinkRegistry))) LinkRegistry;
    return *registry;
}

// Block kinds of the collector, found once by asking.
struct BlockKinds
{
    int uncollectable;
    int pointerFreeUncollectable;
    int pointerFree;
};
const BlockKinds& GetBlockKinds()
{
    static const BlockKinds kinds = [] {
        void* const probes[3] = {GC_MALLOC_UNCOLLECTABLE(1), GC_MALLOC_ATOMIC_UNCOLLECTABLE(1), GC_MALLOC_ATOMIC(1)};
        const BlockKinds k{GC_get_kind_and_size(probes[0], nullptr), GC_get_kind_and_size(probes[1], nullptr),
                           GC_get_kind_and_size(probes[2], nullptr)};
        for (void* probe : probes)
            GC_FREE(probe);
        return k;
    }();
    return kinds;
}

bool IsCollectable(const void* base)
{
    const int kind = GC_get_kind_and_size(base, nullptr);
    return kind != GetBlockKinds().uncollectable && kind != GetBlockKinds().pointerFreeUncollectable;
}

// A link that is a plain pointer to its object inside a scanned block of the
// heap keeps that object reachable: it could never disappear.
bool LinkKeepsObjectAlive(void** link, const void* objectBase)
{
    void* const holder = GC_base(link);
    if (!holder || !*link || GC_base(*link) != objectBase)
        return false;
    const int kind = GC_get_kind_and_size(holder, nullptr);
    return kind != GetBlockKinds().pointerFree && kind != GetBlockKinds().pointerFreeUncollectable;
}

void* ReadLink(void* link) { return *static_cast<void**>(link); }

// Full collections begun so far: the collector counts them here, with its
// lock held, at the start of each (partial ones are not counted).
std::atomic<unsigned long> fullStarts{0};
// The collector's count of ended collections when the latest full one began:
// that one has ended once the count is one more.
GC_word collectionsBeforeLastFull = GC_word(-2);
void GC_CALLBACK OnFullCollectionStart()
{
    collectionsBeforeLastFull = GC_get_gc_no();
    fullStarts.fetch_add(1, std::memory_order_relaxed);
}

// Whether the last collection to end was a full one and at most
// kFreshCollectionBytes have been allocated since: a new full collection
// would find next to nothing. Called with the collector's lock held.
void* CheckFreshFullCollection(void*)
{
    const bool fresh = GC_get_gc_no() == collectionsBeforeLastFull + 1 &&
                       GC_get_bytes_since_gc() <= GarbageCollector::kFreshCollectionBytes;
    return fresh ? reinterpret_cast<void*>(1) : nullptr;
}

// The count of full collections when StartFullCollection asked for one that
// has not begun yet, else kNoRequest.
const unsigned long kNoRequest = std::numeric_limits<unsigned long>::max();
std::atomic<unsigned long> requestedAt{kNoRequest};

bool CollectsInSteps() { return GC_is_incremental_mode() && !GC_is_disabled(); }

void* SwapFullFrequency(void* value)
{
    int* const frequency = static_cast<int*>(value);
    const int old = GC_get_full_freq();
    GC_set_full_freq(*frequency);
    *frequency = old;
    return nullptr;
}

// Begins a full collection in incremental mode, whose first world-stopped
// step ends at the time limit; with a collection in progress it only carries
// that one on. The collector makes the next collection it begins a full one
// when as many partial ones as its frequency have run: none, for this call.
std::mutex beginMutex;
void BeginFullCollection()
{
    std::lock_guard<std::mutex> lock(beginMutex);
    int frequency = 0;
    GC_call_with_alloc_lock(&SwapFullFrequency, &frequency);
    GC_start_incremental_collection();
    GC_call_with_alloc_lock(&SwapFullFrequency, &frequency);
}

// What GC_gcollect does once it has collected.
void RunReadyFinalizers()
{
    if (!GC_get_finalize_on_demand() && GC_should_invoke_finalizers())
        GC_invoke_finalizers();
}

void* SetStepLimit(void*)
{
    GC_set_time_limit_tv(GC_timeval_s{GarbageCollector::kStepLimitMs, 0});
    // One unit of marking a call (a block's worth), not the default ten: the
    // frame step looks at its budget between calls, and the collection goes
    // on at the frame steps' pace, not the allocations'.
    GC_set_rate(GarbageCollector::kStepUnits);
    return nullptr;
}

// Pause statistics: written by the collector's event callback, which runs
// with its lock held, and by CollectALittle; read by anyone.
struct PauseRecord
{
    std::atomic<bool> on{false};
    std::mutex mutex; // the steps' side; the events' side is under the collector's lock
    double stopBegin = 0;
    GarbageCollector::PauseStatistics totals;
    unsigned long fullAtStart = 0;
};
PauseRecord& Pauses()
{
    static PauseRecord* const record = new (std::malloc(sizeof(PauseRecord))) PauseRecord;
    return *record;
}

double MonotonicMs()
{
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void GC_CALLBACK OnCollectionEvent(GC_EventType event)
{
    PauseRecord& pauses = Pauses();
    if (event == GC_EVENT_PRE_STOP_WORLD) {
        pauses.stopBegin = MonotonicMs();
    } else if (event == GC_EVENT_POST_START_WORLD) {
        const double stopped = MonotonicMs() - pauses.stopBegin;
        std::lock_guard<std::mutex> lock(pauses.mutex);
        ++pauses.totals.worldStops;
        pauses.totals.totalWorldStopMs += stopped;
        pauses.totals.longestWorldStopMs = std::max(pauses.totals.longestWorldStopMs, stopped);
    }
}

void RecordStep(double heldMs)
{
    PauseRecord& pauses = Pauses();
    if (!pauses.on.load(std::memory_order_relaxed))
        return;
    std::lock_guard<std::mutex> lock(pauses.mutex);
    ++pauses.totals.steps;
    pauses.totals.longestStepMs = std::max(pauses.totals.longestStepMs, heldMs);
}

// Set once incremental mode protects the scanned heap: until then no system
// call wrapper does more than read it.
std::atomic<bool> heapProtected{false};
const std::uintptr_t kPageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));

bool InCollectedHeap(const void* p) { return p && GC_base(const_cast<void*>(p)) != nullptr; }

// The collector's write-protection handler and the crash handler kept in
// front of it, for SIGSEGV and SIGBUS. The collector's action is stored once,
// before `collectorKnown` is set, and read by any thread's fault.
struct FaultChain
{
    int signalNumber;
    std::atomic<GarbageCollector::SignalHandler> crash{nullptr};
    struct sigaction collector;
    std::atomic<bool> collectorKnown{false};
};
FaultChain faultChains[] = {{SIGSEGV, {}, {}, {}}, {SIGBUS, {}, {}, {}}};

FaultChain* FaultChainOf(int signalNumber)
{
    for (FaultChain& chain : faultChains)
        if (chain.signalNumber == signalNumber)
            return &chain;
    return nullptr;
}

bool IsHandler(const struct sigaction& action)
{
    if (action.sa_flags & SA_SIGINFO)
        return action.sa_sigaction != nullptr;
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

bool IsThisHandler(const struct sigaction& action, GarbageCollector::SignalHandler handler)
{
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == handler;
}

void InstallInFront(int signalNumber, GarbageCollector::SignalHandler handler, struct sigaction* previous)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // The crash handler's own work (its log lines) writes into the heap:
    // those stores fault too, and must reach it instead of ending the
    // process while the signal is blocked.
    if (FaultChainOf(signalNumber))
        action.sa_flags |= SA_NODEFER;
    sigemptyset(&action.sa_mask);
    // A write fault on the protected heap runs this handler on the alternate
    // stack; a world stop reaching the thread there would have the collector
    // scan from the alternate stack to the thread's own stack, across
    // whatever lies between. The stop waits until the handler returns.
    sigaddset(&action.sa_mask, GC_get_suspend_signal());
    sigaddset(&action.sa_mask, GC_get_thr_restart_signal());
    ::sigaction(signalNumber, &action, previous);
}

// `seen` was in front while incremental mode write-protects the heap: unless
// it is the crash handler itself, it is the collector's.
void NoteCollectorHandler(FaultChain& chain, const struct sigaction& seen)
{
    const bool protects =
        GC_is_incremental_mode() && (GC_incremental_protection_needs() & GC_PROTECTS_POINTER_HEAP) != 0;
    if (chain.collectorKnown.load(std::memory_order_acquire) || !protects || !IsHandler(seen) ||
        IsThisHandler(seen, chain.crash.load()))
        return;
    chain.collector = seen;
    chain.collectorKnown.store(true, std::memory_order_release);
}

// After incremental mode installed the collector's handler: the crash handler
// goes back in front; without one, the collector's at least runs on the
// alternate stack, so that a stack overflow still reaches its message.
void RestoreFaultHandlers()
{
    for (FaultChain& chain : faultChains) {
        struct sigaction current;
        if (::sigaction(chain.signalNumber, nullptr, &current) != 0)
            continue;
        NoteCollectorHandler(chain, current);
        if (const GarbageCollector::SignalHandler crash = chain.crash.load()) {
            if (!IsThisHandler(current, crash))
                InstallInFront(chain.signalNumber, crash, nullptr);
        } else if (IsHandler(current) && !(current.sa_flags & SA_ONSTACK)) {
            current.sa_flags |= SA_ONSTACK;
            ::sigaction(chain.signalNumber, &current, nullptr);
        }
    }
}

// A write in user space, which changes nothing, faults into the collector's
// handler: it unprotects the page and marks it dirty, as for any store.
void TouchHeapPages(void* start, std::size_t size)
{
    if (!heapProtected.load(std::memory_order_relaxed) || !start || size == 0)
        return;
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t end = size > UINTPTR_MAX - begin ? UINTPTR_MAX : begin + size;
    for (std::uintptr_t page = begin & ~(kPageSize - 1); page < end; page += kPageSize) {
        unsigned char* const p = reinterpret_cast<unsigned char*>(std::max(page, begin));
        if (InCollectedHeap(p))
            __atomic_fetch_or(p, static_cast<unsigned char>(0), __ATOMIC_RELAXED);
        if (page > UINTPTR_MAX - kPageSize)
            break;
    }
}

// Which static data the collector scans: the program's own (where the
// project's code lives, linked in or loaded from beside it) and the
// collector's, but not that of the system's shared libraries. Every stop of
// the world rescans all static data, and the media libraries alone bring
// some 37 MB of it (codec tables), about 12 ms a stop. No such library keeps
// the only pointer to a collected object: what they are handed they keep in
// memory of their own (malloc), which the collector never sees anyway, and
// what they get from operator new is uncollectable.
bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

int GC_CALLBACK ScanStaticData(const char* objectName, void*, std::size_t)
{
    if (!objectName || !*objectName)
        return 1; // the program itself
    static const char* const kSystemDirectories[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};
    bool system = false;
    for (const char* directory : kSystemDirectories)
        system = system || StartsWith(objectName, directory);
    if (!system)
        return 1;
    const char* const slash = std::strrchr(objectName, '/');
    const char* const base = slash ? slash + 1 : objectName;
    return StartsWith(base, "libgc.so") || StartsWith(base, "libgccpp.so") ? 1 : 0;
}

} // namespace

void GarbageCollector::PrepareSystemWrite(void* start, std::size_t size) { TouchHeapPages(start, size); }

void GarbageCollector::Initialize()
{
    std::call_once(gcInitOnce, [] {
        GC_set_markers_count(kMarkers);
        GC_register_has_static_roots_callback(&ScanStaticData);
        GC_INIT();
        GC_allow_register_threads();
        GC_set_start_callback(&OnFullCollectionStart);
    });
}

bool GarbageCollector::IsBuiltIn() { return true; }

void* GarbageCollector::AllocateUncollectable(std::size_t size)
{
    Initialize();
    EnsureThreadKnown();
    bytesTaken += size;
    return GC_MALLOC_UNCOLLECTABLE(size ? size : 1);
}

void* GarbageCollector::AllocateCollectable(std::size_t size)
{
    Initialize();
    EnsureThreadKnown();
    bytesTaken += size;
    return GC_MALLOC(size ? size : 1);
}

// Pointer-free blocks this large come from the C library: the collector has
// nothing to scan or reclaim in them, and 256 MB of them freed at once would
// leave it unmapping their pages in one long step, six collections later,
// with the caller held for up to 100 ms.
const std::size_t kPlainPointerFreeSize = 64 * 1024;

void* GarbageCollector::AllocatePointerFree(std::size_t size)
{
    Initialize();
    EnsureThreadKnown();
    bytesTaken += size;
    if (size >= kPlainPointerFreeSize)
        return std::malloc(size);
    return GC_MALLOC_ATOMIC_UNCOLLECTABLE(size ? size : 1);
}

void GarbageCollector::Free(void* block)
{
    if (!block)
        return;
    if (GC_base(block))
        GC_FREE(block);
    else
        std::free(block);
}

void GarbageCollector::RegisterCurrentThread()
{
    Initialize();
    EnsureThreadKnown();
}

void GarbageCollector::UnregisterCurrentThread()
{
    if (threadGuard.owned) {
        threadGuard.owned = false;
        GC_unregister_my_thread();
    }
    threadState = Finished;
}

void GarbageCollector::FullCollect()
{
    Initialize();
    EnsureThreadKnown();
    // Even in incremental mode: in steps the calling thread would be held
    // longer (one marker, the lock taken a step), which a frame loses too.
    GC_gcollect();
}

void GarbageCollector::EnableIncremental()
{
    Initialize();
    GC_call_with_alloc_lock(&SetStepLimit, nullptr);
    // Before the first protection: a wrapped call made meanwhile unprotects
    // in vain, never too late.
    if (GC_incremental_protection_needs() & GC_PROTECTS_POINTER_HEAP)
        heapProtected = true;
    GC_enable_incremental();
    if (!GC_is_incremental_mode())
        heapProtected = false;
    RestoreFaultHandlers();
}

void GarbageCollector::InstallCrashHandler(int signalNumber, SignalHandler handler)
{
    Initialize();
    FaultChain* const chain = FaultChainOf(signalNumber);
    if (chain)
        chain->crash = handler;
    struct sigaction previous;
    InstallInFront(signalNumber, handler, &previous);
    // Incremental mode came first (GC_ENABLE_INCREMENTAL in the environment,
    // or a caller that enabled it before any crash handler existed).
    if (chain)
        NoteCollectorHandler(*chain, previous);
}

// Async-signal-safe: the heap test reads the collector's block tables
// without its lock, as the collector's own handler does.
bool GarbageCollector::HandleCollectorFault(int signalNumber, siginfo_t* info, void* context)
{
    FaultChain* const chain = FaultChainOf(signalNumber);
    if (!chain || !info || !chain->collectorKnown.load(std::memory_order_acquire) || !GC_is_heap_ptr(info->si_addr))
        return false;
    const struct sigaction& collector = chain->collector;
    if (collector.sa_flags & SA_SIGINFO)
        collector.sa_sigaction(signalNumber, info, context);
    else
        collector.sa_handler(signalNumber);
    return true;
}

unsigned long GarbageCollector::GetNumFullCollections() { return fullStarts.load(std::memory_order_relaxed); }

bool GarbageCollector::IsIncremental()
{
    Initialize();
    return GC_is_incremental_mode() != 0;
}

void GarbageCollector::StartFullCollection()
{
    Initialize();
    EnsureThreadKnown();
    if (!CollectsInSteps()) {
        FullCollect();
        return;
    }
    unsigned long expected = kNoRequest;
    requestedAt.compare_exchange_strong(expected, fullStarts.load(std::memory_order_relaxed));
    BeginFullCollection();
}

bool GarbageCollector::IsFreshlyCollected()
{
    Initialize();
    return GC_call_with_alloc_lock(&CheckFreshFullCollection, nullptr) != nullptr;
}

bool GarbageCollector::CollectALittle(double budgetMs)
{
    Initialize();
    EnsureThreadKnown();
    if (!CollectsInSteps())
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double, std::milli>(budgetMs));
    struct Held
    {
        Clock::time_point begin;
        ~Held() { RecordStep(std::chrono::duration<double, std::milli>(Clock::now() - begin).count()); }
    } held{begin};
    bool inProgress = false;
    do {
        inProgress = GC_collect_a_little() != 0;
        if (inProgress)
            continue;
        RunReadyFinalizers();
        unsigned long requested = requestedAt.load();
        if (requested == kNoRequest)
            break;
        if (fullStarts.load(std::memory_order_relaxed) != requested) {
            // A full collection begun since the request has ended.
            requestedAt.compare_exchange_strong(requested, kNoRequest);
            break;
        }
        BeginFullCollection();
        inProgress = true;
    } while (Clock::now() < end);
    return inProgress;
}

void GarbageCollector::StartPauseStatistics()
{
    Initialize();
    PauseRecord& pauses = Pauses();
    {
        std::lock_guard<std::mutex> lock(pauses.mutex);
        pauses.totals = PauseStatistics();
        pauses.fullAtStart = GetNumFullCollections();
    }
    pauses.on = true;
    GC_set_on_collection_event(&OnCollectionEvent);
}

GarbageCollector::PauseStatistics GarbageCollector::GetPauseStatistics()
{
    PauseRecord& pauses = Pauses();
    std::lock_guard<std::mutex> lock(pauses.mutex);
    PauseStatistics statistics = pauses.totals;
    if (pauses.on)
        statistics.fullCollections = GetNumFullCollections() - pauses.fullAtStart;
    return statistics;
}

void GarbageCollector::FinalizeAll()
{
    Initialize();
    EnsureThreadKnown();
    GC_finalize_all();
}

void GarbageCollector::Disable()
{
    Initialize();
    GC_disable();
}

std::size_t GarbageCollector::GetHeapSize()
{
    Initialize();
    return GC_get_heap_size();
}

bool GarbageCollector::RegisterDisappearingLink(void** link, const void* object)
{
    Initialize();
    void* const base = object ? GC_base(const_cast<void*>(object)) : nullptr;
    // An uncollectable object never disappears: a link to it would dangle once it is freed.
    if (!link || !base || !IsCollectable(base) || LinkKeepsObjectAlive(link, base))
        return false;
    const int result = GC_general_register_disappearing_link(link, base);
    // A duplicate is the same link now following the new object.
    if (result != GC_SUCCESS && result != GC_DUPLICATE)
        return false;
    const GC_hidden_pointer key = GC_HIDE_POINTER(link);
    LinkSet fresh; // its node is made here, before the lock, and moved in
    fresh.insert(key);
    LinkRegistry& reg = Links();
    std::lock_guard<std::mutex> lock(reg.mutex);
    if (reg.links.find(key) == reg.links.end())
        reg.links.insert(fresh.extract(fresh.begin()));
    return true;
}

bool GarbageCollector::UnregisterDisappearingLink(void** link)
{
    if (!link)
        return false;
    LinkSet::node_type gone; // freed after the lock is released
    {
        LinkRegistry& reg = Links();
        std::lock_guard<std::mutex> lock(reg.mutex);
        gone = reg.links.extract(GC_HIDE_POINTER(link));
    }
    return GC_unregister_disappearing_link(link) != 0;
}

unsigned GarbageCollector::GetNumDisappearingLinks()
{
    LinkSet dropped;
    LinkRegistry& reg = Links();
    std::lock_guard<std::mutex> lock(reg.mutex);
    // Asking the collector reads no link: a link whose holder was collected
    // is no longer there to read.
    for (auto it = reg.links.begin(); it != reg.links.end();) {
        void** const link = static_cast<void**>(GC_REVEAL_POINTER(*it));
        if (GC_move_disappearing_link(link, link) == GC_SUCCESS)
            ++it;
        else
            dropped.insert(reg.links.extract(it++));
    }
    return static_cast<unsigned>(reg.links.size());
}

void* DisappearingLink::Get() const
{
    // Under the allocation lock the collector cannot be between finding the
    // object unreachable and clearing the link.
    return slot ? GC_call_with_alloc_lock(&ReadLink, slot) : nullptr;
}

GcObject::GcObject() = default;

GcObject::~GcObject() = default;

// Only a block of its own is finalised: one made as a member, an array
// element or on the stack lives in memory another owner frees, and a
// finalizer left on that memory would run on whatever is put there next.
void* GcObject::operator new(std::size_t size)
{
    void* p = GarbageCollector::AllocateCollectable(size);
    if (!p)
        throw std::bad_alloc();
    GC_register_finalizer_ignore_self(p, &GcObject::Finalize, nullptr, nullptr, nullptr);
    return p;
}

void GcObject::operator delete(void* block)
{
    if (!block)
        return;
    GC_register_finalizer_ignore_self(block, nullptr, nullptr, nullptr, nullptr);
    GC_FREE(block);
}

void GcObject::Finalize(void* object, void*)
{
    static_cast<GcObject*>(object)->~GcObject();
}

#else // plain allocation

void GarbageCollector::Initialize() {}
bool GarbageCollector::IsBuiltIn() { return false; }
void* GarbageCollector::AllocateUncollectable(std::size_t size)
{
    bytesTaken += size;
    return std::malloc(size ? size : 1);
}
void* GarbageCollector::AllocateCollectable(std::size_t size)
{
    bytesTaken += size;
    return std::calloc(1, size ? size : 1);
}
void* GarbageCollector::AllocatePointerFree(std::size_t size)
{
    bytesTaken += size;
    return std::malloc(size ? size : 1);
}
void GarbageCollector::Free(void* block) { std::free(block); }
void GarbageCollector::RegisterCurrentThread() {}
void GarbageCollector::UnregisterCurrentThread() {}
void GarbageCollector::FullCollect() {}
void GarbageCollector::EnableIncremental() {}
bool GarbageCollector::IsIncremental() { return false; }
void GarbageCollector::InstallCrashHandler(int signalNumber, SignalHandler handler)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}
bool GarbageCollector::HandleCollectorFault(int, siginfo_t*, void*) { return false; }
void GarbageCollector::StartFullCollection() {}
bool GarbageCollector::IsFreshlyCollected() { return false; }
bool GarbageCollector::CollectALittle(double) { return false; }
unsigned long GarbageCollector::GetNumFullCollections() { return 0; }
void GarbageCollector::StartPauseStatistics() {}
GarbageCollector::PauseStatistics GarbageCollector::GetPauseStatistics() { return PauseStatistics(); }
void GarbageCollector::FinalizeAll() {}
void GarbageCollector::Disable() {}
std::size_t GarbageCollector::GetHeapSize() { return 0; }
bool GarbageCollector::RegisterDisappearingLink(void**, const void*) { return true; }
bool GarbageCollector::UnregisterDisappearingLink(void**) { return true; }
unsigned GarbageCollector::GetNumDisappearingLinks() { return 0; }

void* DisappearingLink::Get() const { return slot ? *slot : nullptr; }

GcObject::GcObject() = default;
GcObject::~GcObject() = default;
void* GcObject::operator new(std::size_t size)
{
    void* p = std::calloc(1, size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void GcObject::operator delete(void* block) { std::free(block); }
void GcObject::Finalize(void*, void*) {}

#endif

std::string GarbageCollector::DescribePauseStatistics(const PauseStatistics& statistics)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "collector: %lu world stops, longest %.1f ms, mean %.2f ms; %lu frame steps, longest %.1f ms; "
                  "%lu full collections",
                  statistics.worldStops, statistics.longestWorldStopMs,
                  statistics.worldStops ? statistics.totalWorldStopMs / double(statistics.worldStops) : 0.0,
                  statistics.steps, statistics.longestStepMs, statistics.fullCollections);
    return line;
}

bool DisappearingLink::Reset(const void* object)
{
    if (slot) {
        GarbageCollector::UnregisterDisappearingLink(slot);
        *slot = nullptr;
    }
    if (!object) {
        GarbageCollector::Free(slot);
        slot = nullptr;
        return true;
    }
    if (!slot) {
        slot = static_cast<void**>(GarbageCollector::AllocatePointerFree(sizeof(void*)));
        if (!slot)
            throw std::bad_alloc();
    }
    *slot = const_cast<void*>(object);
    if (GarbageCollector::RegisterDisappearingLink(slot, object))
        return true;
    Reset();
    return false;
}

DisappearingLink& DisappearingLink::operator=(DisappearingLink&& other) noexcept
{
    if (this != &other) {
        Reset();
        slot = other.slot;
        other.slot = nullptr;
    }
    return *this;
}

} // namespace SYS

#if LUMEN_USE_GC
// Global allocation through the collector (see GarbageCollector.h).
namespace {
void* AllocateOrThrow(std::size_t size)
{
    void* p = SYS::GarbageCollector::AllocateUncollectable(size);
    if (!p)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return SYS::GarbageCollector::AllocateUncollectable(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return SYS::GarbageCollector::AllocateUncollectable(size);
}
void operator delete(void* p) noexcept { SYS::GarbageCollector::Free(p); }
void operator delete[](void* p) noexcept { SYS::GarbageCollector::Free(p); }
void operator delete(void* p, std::size_t) noexcept { SYS::GarbageCollector::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { SYS::GarbageCollector::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { SYS::GarbageCollector::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { SYS::GarbageCollector::Free(p); }
#endif

#if LUMEN_USE_GC
// The system calls that write into caller memory, for every caller of the
// process: the program's own code, the libraries it links (the C++ streams,
// the XML parser, the network library) and those loaded later. Each makes its
// targets in the collected heap writable first; a call that still fails with
// EFAULT on a heap target met a page that a collection protected again
// between the two, and is made again (a failed copy consumes no data, except
// a datagram, which the kernel drops as on any receive error).
namespace SYS {
namespace {

template <typename F>
F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
#define LUMEN_NEXT(name) static const auto next = Next<decltype(&::name)>(#name)

const int kFaultRetries = 8;

// `call` runs once, then again while it fails with EFAULT on a target that
// lies in the collected heap; `prepare` makes the targets writable.
template <typename Prepare, typename Call>
auto Guarded(const void* target, Prepare prepare, Call call) -> decltype(call())
{
    prepare();
    auto result = call();
    for (int i = 0; i < kFaultRetries && result < 0 && errno == EFAULT && heapProtected.load() &&
                    InCollectedHeap(target);
         ++i) {
        prepare();
        result = call();
    }
    return result;
}

void TouchVector(const iovec* vector, int count)
{
    if (!vector || count <= 0)
        return;
    SYS::GarbageCollector::PrepareSystemWrite(const_cast<iovec*>(vector), sizeof(iovec) * std::size_t(count));
    for (int i = 0; i < count; ++i)
        SYS::GarbageCollector::PrepareSystemWrite(vector[i].iov_base, vector[i].iov_len);
}

void TouchAddress(sockaddr* address, socklen_t* length)
{
    SYS::GarbageCollector::PrepareSystemWrite(length, sizeof *length);
    if (address && length)
        SYS::GarbageCollector::PrepareSystemWrite(address, *length);
}

// Resolved before main: a call from a signal handler must not be the first.
struct ResolveAtStart
{
    ResolveAtStart();
};

} // namespace
} // namespace SYS

using SYS::GarbageCollector;
using SYS::Guarded;
using SYS::TouchAddress;
using SYS::TouchVector;
using SYS::Next;

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    LUMEN_NEXT(read);
    return Guarded(
        buffer, [&] { GarbageCollector::PrepareSystemWrite(buffer, count); }, [&] { return next(fd, buffer, count); });
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    LUMEN_NEXT(pread);
    return Guarded(
        buffer, [&] { GarbageCollector::PrepareSystemWrite(buffer, count); },
        [&] { return next(fd, buffer, count, offset); });
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    LUMEN_NEXT(pread64);
    return Guarded(
        buffer, [&] { GarbageCollector::PrepareSystemWrite(buffer, count); },
        [&] { return next(fd, buffer, count, offset); });
}

ssize_t readv(int fd, const iovec* vector, int count)
{
    LUMEN_NEXT(readv);
    return Guarded(
        count > 0 && vector ? vector[0].iov_base : nullptr, [&] { TouchVector(vector, count); },
        [&] { return next(fd, vector, count); });
}

ssize_t preadv(int fd, const iovec* vector, int count, off_t offset)
{
    LUMEN_NEXT(preadv);
    return Guarded(
        count > 0 && vector ? vector[0].iov_base : nullptr, [&] { TouchVector(vector, count); },
        [&] { return next(fd, vector, count, offset); });
}

ssize_t recv(int fd, void* buffer, size_t length, int flags)
{
    LUMEN_NEXT(recv);
    return Guarded(
        buffer, [&] { GarbageCollector::PrepareSystemWrite(buffer, length); },
        [&] { return next(fd, buffer, length, flags); });
}

ssize_t recvfrom(int fd, void* buffer, size_t length, int flags, sockaddr* address, socklen_t* addressLength)
{
    LUMEN_NEXT(recvfrom);
    return Guarded(
        buffer,
        [&] {
            GarbageCollector::PrepareSystemWrite(buffer, length);
            TouchAddress(address, addressLength);
        },
        [&] { return next(fd, buffer, length, flags, address, addressLength); });
}

ssize_t recvmsg(int fd, msghdr* message, int flags)
{
    LUMEN_NEXT(recvmsg);
    return Guarded(
        message && message->msg_iov && message->msg_iovlen > 0 ? message->msg_iov[0].iov_base : nullptr,
        [&] {
            if (!message)
                return;
            GarbageCollector::PrepareSystemWrite(message, sizeof *message);
            TouchVector(message->msg_iov, int(message->msg_iovlen));
            GarbageCollector::PrepareSystemWrite(message->msg_name, message->msg_namelen);
            GarbageCollector::PrepareSystemWrite(message->msg_control, message->msg_controllen);
        },
        [&] { return next(fd, message, flags); });
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream)
{
    LUMEN_NEXT(fread);
    // Large reads go from the kernel straight into the caller's buffer. A
    // short count is not retried: what was read is in the buffer.
    if (size && count <= SIZE_MAX / size)
        GarbageCollector::PrepareSystemWrite(buffer, size * count);
    return next(buffer, size, count, stream);
}

int select(int count, fd_set* reading, fd_set* writing, fd_set* failing, timeval* timeout)
{
    LUMEN_NEXT(select);
    return Guarded(
        reading ? reading : writing ? writing : failing,
        [&] {
            GarbageCollector::PrepareSystemWrite(reading, reading ? sizeof *reading : 0);
            GarbageCollector::PrepareSystemWrite(writing, writing ? sizeof *writing : 0);
            GarbageCollector::PrepareSystemWrite(failing, failing ? sizeof *failing : 0);
            GarbageCollector::PrepareSystemWrite(timeout, timeout ? sizeof *timeout : 0);
        },
        [&] { return next(count, reading, writing, failing, timeout); });
}

int poll(pollfd* fds, nfds_t count, int timeout)
{
    LUMEN_NEXT(poll);
    return Guarded(
        fds, [&] { GarbageCollector::PrepareSystemWrite(fds, sizeof(pollfd) * count); },
        [&] { return next(fds, count, timeout); });
}

int epoll_wait(int epoll, epoll_event* events, int count, int timeout)
{
    LUMEN_NEXT(epoll_wait);
    return Guarded(
        events, [&] { GarbageCollector::PrepareSystemWrite(events, count > 0 ? sizeof(epoll_event) * count : 0); },
        [&] { return next(epoll, events, count, timeout); });
}

// An accepted connection whose address cannot be stored is lost: the targets
// are made writable first, and there is no second try.
int accept(int fd, sockaddr* address, socklen_t* addressLength)
{
    LUMEN_NEXT(accept);
    TouchAddress(address, addressLength);
    return next(fd, address, addressLength);
}

int accept4(int fd, sockaddr* address, socklen_t* addressLength, int flags)
{
    LUMEN_NEXT(accept4);
    TouchAddress(address, addressLength);
    return next(fd, address, addressLength, flags);
}

int getsockopt(int fd, int level, int name, void* value, socklen_t* valueLength) noexcept
{
    LUMEN_NEXT(getsockopt);
    return Guarded(
        valueLength,
        [&] {
            GarbageCollector::PrepareSystemWrite(valueLength, sizeof *valueLength);
            if (value && valueLength)
                GarbageCollector::PrepareSystemWrite(value, *valueLength);
        },
        [&] { return next(fd, level, name, value, valueLength); });
}

int getsockname(int fd, sockaddr* address, socklen_t* addressLength) noexcept
{
    LUMEN_NEXT(getsockname);
    return Guarded(
        addressLength, [&] { TouchAddress(address, addressLength); },
        [&] { return next(fd, address, addressLength); });
}

int getpeername(int fd, sockaddr* address, socklen_t* addressLength) noexcept
{
    LUMEN_NEXT(getpeername);
    return Guarded(
        addressLength, [&] { TouchAddress(address, addressLength); },
        [&] { return next(fd, address, addressLength); });
}

// Descriptors made but not stored would leak: no second try either.
int pipe(int fds[2]) noexcept
{
    LUMEN_NEXT(pipe);
    GarbageCollector::PrepareSystemWrite(fds, 2 * sizeof(int));
    return next(fds);
}

int pipe2(int fds[2], int flags) noexcept
{
    LUMEN_NEXT(pipe2);
    GarbageCollector::PrepareSystemWrite(fds, 2 * sizeof(int));
    return next(fds, flags);
}

int socketpair(int domain, int type, int protocol, int fds[2]) noexcept
{
    LUMEN_NEXT(socketpair);
    GarbageCollector::PrepareSystemWrite(fds, 2 * sizeof(int));
    return next(domain, type, protocol, fds);
}

int stat(const char* path, struct stat* status) noexcept
{
    LUMEN_NEXT(stat);
    return Guarded(
        status, [&] { GarbageCollector::PrepareSystemWrite(status, sizeof *status); },
        [&] { return next(path, status); });
}

int fstat(int fd, struct stat* status) noexcept
{
    LUMEN_NEXT(fstat);
    return Guarded(
        status, [&] { GarbageCollector::PrepareSystemWrite(status, sizeof *status); },
        [&] { return next(fd, status); });
}

int lstat(const char* path, struct stat* status) noexcept
{
    LUMEN_NEXT(lstat);
    return Guarded(
        status, [&] { GarbageCollector::PrepareSystemWrite(status, sizeof *status); },
        [&] { return next(path, status); });
}

ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    LUMEN_NEXT(getrandom);
    return Guarded(
        buffer, [&] { GarbageCollector::PrepareSystemWrite(buffer, length); },
        [&] { return next(buffer, length, flags); });
}

pid_t waitpid(pid_t pid, int* status, int options)
{
    LUMEN_NEXT(waitpid);
    // A reaped child's status that cannot be stored is lost: no second try.
    GarbageCollector::PrepareSystemWrite(status, status ? sizeof *status : 0);
    return next(pid, status, options);
}

} // extern "C"

namespace SYS {
namespace {
ResolveAtStart::ResolveAtStart()
{
    // Each wrapper resolves its own next function on its first call.
    char probe = 0;
    (void)::read(-1, &probe, 0);
    (void)::recv(-1, &probe, 0, 0);
    (void)::poll(nullptr, 0, 0);
}
const ResolveAtStart resolveAtStart;
} // namespace
} // namespace SYS
#endif
