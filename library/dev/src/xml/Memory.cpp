#include "xml/Memory.h"

#include <cstdlib>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "sys/GarbageCollector.h"

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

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

void* GCMemoryManager::allocate(XMLSize_t size)
{
    return CheckAllocation(SYS::GarbageCollector::AllocateUncollectable(size));
}

void GCMemoryManager::deallocate(void* p)
{
    SYS::GarbageCollector::Free(p);
}

void* GCAtomicMemoryManager::allocate(XMLSize_t size)
{
#if LUMEN_USE_GC
    SYS::GarbageCollector::RegisterCurrentThread();
    return CheckAllocation(GC_MALLOC_ATOMIC_UNCOLLECTABLE(size ? size : 1));
#else
    return CheckAllocation(std::malloc(size ? size : 1));
#endif
}

void GCAtomicMemoryManager::deallocate(void* p)
{
    SYS::GarbageCollector::Free(p);
}

} // namespace Memory
} // namespace XML
