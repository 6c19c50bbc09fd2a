#pragma once

// Pixel and code blocks of the stand-in hold no pointers: the collector never
// scans them. Without the collector (the sanitized builds) they are plain heap
// blocks, so that no thread unknown to the collector allocates from it.
#include <cstddef>
#include <cstdlib>

#if LUMEN_USE_GC
#include <gc.h>
#endif

namespace D3D9 {

inline void* AllocateBytes(std::size_t bytes)
{
#if LUMEN_USE_GC
    return GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes ? bytes : 1);
#else
    return std::malloc(bytes ? bytes : 1);
#endif
}

inline void FreeBytes(void* block)
{
#if LUMEN_USE_GC
    GC_FREE(block);
#else
    std::free(block);
#endif
}

} // namespace D3D9
