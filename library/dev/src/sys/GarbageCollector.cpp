#include "sys/GarbageCollector.h"
#include "sys/Thread.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>
#include <set>

#if LUMEN_USE_GC
#include <gc/gc.h>
#include <gc/gc_mark.h>
#include <gc/javaxfc.h>
#endif

namespace SYS {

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
void GC_CALLBACK OnFullCollectionStart() { fullStarts.fetch_add(1, std::memory_order_relaxed); }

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
    return nullptr;
}

} // namespace

void GarbageCollector::Initialize()
{
    std::call_once(gcInitOnce, [] {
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
    return GC_MALLOC_UNCOLLECTABLE(size ? size : 1);
}

void* GarbageCollector::AllocateCollectable(std::size_t size)
{
    Initialize();
    EnsureThreadKnown();
    return GC_MALLOC(size ? size : 1);
}

void* GarbageCollector::AllocatePointerFree(std::size_t size)
{
    Initialize();
    EnsureThreadKnown();
    return GC_MALLOC_ATOMIC_UNCOLLECTABLE(size ? size : 1);
}

void GarbageCollector::Free(void* block)
{
    if (block)
        GC_FREE(block);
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
    GC_enable_incremental();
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

bool GarbageCollector::CollectALittle(double budgetMs)
{
    Initialize();
    EnsureThreadKnown();
    if (!CollectsInSteps())
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double, std::milli>(budgetMs));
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
void* GarbageCollector::AllocateUncollectable(std::size_t size) { return std::malloc(size ? size : 1); }
void* GarbageCollector::AllocateCollectable(std::size_t size) { return std::calloc(1, size ? size : 1); }
void* GarbageCollector::AllocatePointerFree(std::size_t size) { return std::malloc(size ? size : 1); }
void GarbageCollector::Free(void* block) { std::free(block); }
void GarbageCollector::RegisterCurrentThread() {}
void GarbageCollector::UnregisterCurrentThread() {}
void GarbageCollector::FullCollect() {}
void GarbageCollector::EnableIncremental() {}
bool GarbageCollector::IsIncremental() { return false; }
void GarbageCollector::StartFullCollection() {}
bool GarbageCollector::CollectALittle(double) { return false; }
unsigned long GarbageCollector::GetNumFullCollections() { return 0; }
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
