#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "library/dev/src/sys/GarbageCollector.h"

namespace SYS {

// The collector's gc_allocator, through GarbageCollector so that it follows
// the build (plain allocation when the collector is left out) and registers
// the allocating thread. Elements without pointers (numbers, enumerations)
// get pointer-free blocks that no collection scans; any other element gets a
// collectable, scanned block. Containers free their blocks themselves; the
// collector reclaims one only when nothing it scans points to it, so a
// container using this allocator lives where the collector looks (a
// registered thread's stack, a block from new or from this allocator), never
// in memory that only a C library holds (Lua's heap, malloc).
template <typename T>
class GcAllocator
{
public:
    using value_type = T;

    static constexpr bool kPointerFree = std::is_arithmetic<T>::value || std::is_enum<T>::value;

    GcAllocator() noexcept = default;
    template <typename U>
    GcAllocator(const GcAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* const p = kPointerFree ? GarbageCollector::AllocatePointerFree(n * sizeof(T))
                                     : GarbageCollector::AllocateCollectable(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { GarbageCollector::Free(p); }

    template <typename U>
    bool operator==(const GcAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const GcAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace SYS
