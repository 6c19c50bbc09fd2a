#include "sys/GarbageCollector.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

#if LUMEN_USE_GC
#include <gc/gc.h>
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
    if (GC_thread_is_registered())
        return;
    GC_stack_base sb;
    if (GC_get_stack_base(&sb) == GC_SUCCESS && GC_register_my_thread(&sb) == GC_SUCCESS)
        threadGuard.owned = true;
}

// Weak links: address -> registered. Kept in plain malloc memory so that the
// bookkeeping itself never keeps the objects alive.
struct LinkRegistry
{
    std::mutex mutex;
    std::set<void**, std::less<void**>> links;
};
LinkRegistry& Links()
{
    static LinkRegistry* registry = new (std::malloc(sizeof(LinkRegistry))) LinkRegistry;
    return *registry;
}

} // namespace

void GarbageCollector::Initialize()
{
    std::call_once(gcInitOnce, [] {
        GC_INIT();
        GC_allow_register_threads();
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
    GC_gcollect();
}

void GarbageCollector::EnableIncremental()
{
    Initialize();
    GC_enable_incremental();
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
    if (GC_general_register_disappearing_link(link, object) != GC_SUCCESS)
        return false;
    LinkRegistry& reg = Links();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.links.insert(link);
    return true;
}

bool GarbageCollector::UnregisterDisappearingLink(void** link)
{
    LinkRegistry& reg = Links();
    std::lock_guard<std::mutex> lock(reg.mutex);
    reg.links.erase(link);
    return GC_unregister_disappearing_link(link) != 0;
}

unsigned GarbageCollector::GetNumDisappearingLinks()
{
    LinkRegistry& reg = Links();
    std::lock_guard<std::mutex> lock(reg.mutex);
    for (auto it = reg.links.begin(); it != reg.links.end();) {
        if (**it == nullptr) {
            GC_unregister_disappearing_link(*it);
            it = reg.links.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<unsigned>(reg.links.size());
}

GcObject::GcObject()
{
    GC_register_finalizer_ignore_self(GC_base(this), &GcObject::Finalize, nullptr, nullptr, nullptr);
}

GcObject::~GcObject() = default;

void* GcObject::operator new(std::size_t size)
{
    void* p = GarbageCollector::AllocateCollectable(size);
    if (!p)
        throw std::bad_alloc();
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
void GarbageCollector::Disable() {}
std::size_t GarbageCollector::GetHeapSize() { return 0; }
bool GarbageCollector::RegisterDisappearingLink(void**, const void*) { return true; }
bool GarbageCollector::UnregisterDisappearingLink(void**) { return true; }
unsigned GarbageCollector::GetNumDisappearingLinks() { return 0; }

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
