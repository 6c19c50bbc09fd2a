#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace SYS {

// The process heap. With the collector built in, every global operator new
// allocates an uncollectable, scanned block (freed by delete), so memory seen
// only by C libraries or unregistered threads is never collected behind our
// back; collectable objects are opted into explicitly (gc_allocator, GcObject).
class GarbageCollector
{
public:
    // Idempotent; the first allocation of the process calls it.
    static void Initialize();
    static bool IsBuiltIn();

    static void* AllocateUncollectable(std::size_t size);
    static void* AllocateCollectable(std::size_t size);
    // Uncollectable and never scanned: for bulk data that holds no pointers
    // (pixels, vertices, samples, file contents, packets), so that collections
    // do not pay for every byte loaded. Freed with Free.
    static void* AllocatePointerFree(std::size_t size);
    static void Free(void* block);

    // Threads that allocate must be known to the collector; allocation registers
    // unknown threads itself, and a thread-local guard unregisters them at exit.
    static void RegisterCurrentThread();
    static void UnregisterCurrentThread();

    static void FullCollect();
    static void EnableIncremental();
    // Stops collections for good (the "nogc" option); allocation keeps working.
    static void Disable();
    static std::size_t GetHeapSize();

    // Weak references go through here so that their number can be reported.
    static bool RegisterDisappearingLink(void** link, const void* object);
    static bool UnregisterDisappearingLink(void** link);
    // Links still registered whose object is alive (cleared ones are dropped).
    static unsigned GetNumDisappearingLinks();
};

// Base of objects left to the collector: allocated collectable, finalised
// (destructor run) when no scanned memory points to them any more.
class GcObject
{
public:
    GcObject();
    virtual ~GcObject();
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

private:
    static void Finalize(void* object, void* clientData);
};

// Allocator of containers of plain numbers and bytes: their storage comes from
// AllocatePointerFree, so the collector never scans it.
template <typename T>
class PointerFreeAllocator
{
public:
    using value_type = T;

    PointerFreeAllocator() noexcept = default;
    template <typename U>
    PointerFreeAllocator(const PointerFreeAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* p = GarbageCollector::AllocatePointerFree(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { GarbageCollector::Free(p); }

    template <typename U>
    bool operator==(const PointerFreeAllocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const PointerFreeAllocator<U>&) const noexcept { return false; }
};

template <typename T>
using PointerFreeVector = std::vector<T, PointerFreeAllocator<T>>;
using ByteBuffer = PointerFreeVector<std::uint8_t>;
using PointerFreeString = std::basic_string<char, std::char_traits<char>, PointerFreeAllocator<char>>;

} // namespace SYS
