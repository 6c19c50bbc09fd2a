#pragma once

#include <xercesc/framework/MemoryManager.hpp>

#include "library/dev/src/sys/Singleton.h"

namespace XML {
namespace Memory {

// The parser's heap on the collector. Blocks are uncollectable and freed by
// the parser itself: parser exceptions in flight and C libraries hold pointers
// into this heap where the collector cannot see them.
class GCMemoryManager : public SYS::Singleton<GCMemoryManager>, public XERCES_CPP_NAMESPACE::MemoryManager
{
public:
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    XERCES_CPP_NAMESPACE::MemoryManager* getExceptionMemoryManager() override { return this; }

private:
    friend class SYS::Singleton<GCMemoryManager>;
    GCMemoryManager() = default;
};

// Transcoded names and values hold no pointers: the collector skips scanning them.
class GCAtomicMemoryManager : public SYS::Singleton<GCAtomicMemoryManager>,
                              public XERCES_CPP_NAMESPACE::MemoryManager
{
public:
    void* allocate(XMLSize_t size) override;
    void deallocate(void* p) override;
    XERCES_CPP_NAMESPACE::MemoryManager* getExceptionMemoryManager() override { return this; }

private:
    friend class SYS::Singleton<GCAtomicMemoryManager>;
    GCAtomicMemoryManager() = default;
};

} // namespace Memory
} // namespace XML
