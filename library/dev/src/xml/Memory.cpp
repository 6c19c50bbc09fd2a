#include "library/dev/src/xml/Memory.h"

#include <cstdlib>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "library/dev/src/sys/GarbageCollector.h"

namespace XML {
namespace Memory {

namespace {

// The parser expects its own exception when memory runs out, never null.
void* CheckAllocation(void* block)
{
    if (!block)
        throw XERCES_CPP_NAMESPACE::OutOfMemoryException();
    return block;
}

} // namespace

// Blocks this large come from the C library. Each entity reference costs the
// parser a reader of some 160 KB, made and freed at once; from the collector,
// 50000 of them (the expansion limit) counted as 8 GB allocated, and under
// incremental collection began a collection every few readers, each stopping
// every thread and protecting the heap again: 14000 collections and 4 to 7 s
// for one refused document, against 0.2 s. Nothing the collector could free
// is ever pointed at only from such a block: what the parser and the
// transformer keep comes from this manager, uncollectable, and the
// program's handlers and streams are held elsewhere too.
constexpr XMLSize_t kPlainBlockSize = 64 * 1024;

void* GCMemoryManager::allocate(XMLSize_t size)
{
    if (size >= kPlainBlockSize)
        return CheckAllocation(std::malloc(size));
    return CheckAllocation(SYS::GarbageCollector::AllocateUncollectable(size));
}

void GCMemoryManager::deallocate(void* p)
{
    SYS::GarbageCollector::Free(p);
}

void* GCAtomicMemoryManager::allocate(XMLSize_t size)
{
    // Large texts from the C library too, as for any pointer-free block.
    return CheckAllocation(SYS::GarbageCollector::AllocatePointerFree(size));
}

void GCAtomicMemoryManager::deallocate(void* p)
{
    SYS::GarbageCollector::Free(p);
}

} // namespace Memory
} // namespace XML
