#pragma once

#include <cstdint>

namespace SYS {

// A snapshot of the running process for diagnostic scripts, taken at
// construction. Memory figures the system does not give stay 0; the
// collector's atomic and composite figures are those of its last collection.
struct ProcessInfo
{
    ProcessInfo();

    uint32_t processId;
    uint64_t privateBytes;  // private writable memory (data, heap and stack mappings)
    uint64_t workingSet;    // resident bytes
    uint32_t pageFault;     // minor and major faults
    uint32_t gcHeapSize;
    uint32_t gcAtomicBytes;    // live objects the collector does not scan
    uint32_t gcCompositeBytes; // live objects it scans
};

} // namespace SYS
