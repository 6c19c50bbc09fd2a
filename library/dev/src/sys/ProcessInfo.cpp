/*
 * Takes a snapshot of the process's memory use, page faults and collector heap. The constructor
 * does all the work: it parses two /proc/self files and, in builds with the collector, walks the
 * reachable objects to split their bytes by kind. Figures that cannot be read stay 0.
 */
#include "library/dev/src/sys/ProcessInfo.h"

#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/GarbageCollector.h"

#if LUMEN_USE_GC
#include <gc/gc.h>
#include <gc/gc_mark.h>
#endif

namespace SYS {

namespace {

// Caps instead of wrapping: a 5 GiB heap is reported as 4294967295, not as 1 GiB.
uint32_t Saturated(uint64_t value)
{
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}

// "VmRSS:     1234 kB" lines of /proc/self/status, in bytes.
void ReadStatus(uint64_t& privateBytes, uint64_t& workingSet)
{
    InputFileStream status("/proc/self/status");
    std::string line;
    uint64_t data = 0, stack = 0, resident = 0;
    bool haveData = false, haveResident = false;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        uint64_t kilobytes = 0;
        // Lines whose second field is not a number, such as the process name, fail here and are
        // passed over.
        if (!(fields >> key >> kilobytes))
            continue;
        if (key == "VmData:") {
            data = kilobytes;
            haveData = true;
        } else if (key == "VmStk:") {
            stack = kilobytes;
        } else if (key == "VmRSS:") {
            resident = kilobytes;
            haveResident = true;
        }
    }
    if (haveData)
        privateBytes = (data + stack) * 1024;
    if (haveResident)
        workingSet = resident * 1024;
}

// Fields 10 (minor faults) and 12 (major faults) of /proc/self/stat; the
// command name before them may hold blanks and parentheses.
uint64_t ReadPageFaults()
{
    InputFileStream in("/proc/self/stat");
    std::string stat;
    std::getline(in, stat);
    // The last closing parenthesis ends the name even when the name contains some itself.
    const std::string::size_type nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(nameEnd + 1));
    std::string state, skip;
    uint64_t minor = 0, childMinor = 0, major = 0;
    fields >> state;
    // The state just read is field 3, so six fields are skipped to reach field 10; field 11, the
    // children's minor faults, is read but not added.
    for (int field = 4; field <= 9; ++field)
        fields >> skip;
    if (!(fields >> minor >> childMinor >> major))
        return 0;
    return minor + major;
}

#if LUMEN_USE_GC
struct HeapBytes
{
    uint64_t atomic = 0;
    uint64_t composite = 0;
};

// Object kinds of the collector: 0 pointer-free, 3 pointer-free uncollectable.
void CountObject(void* object, size_t bytes, void* clientData)
{
    HeapBytes& heap = *static_cast<HeapBytes*>(clientData);
    const int kind = GC_get_kind_and_size(object, nullptr);
    if (kind == 0 || kind == 3)
        heap.atomic += bytes;
    else
        heap.composite += bytes;
}

// The enumeration requires the collector's allocation lock, so this must run through
// GC_call_with_alloc_lock, and CountObject must not allocate from the collector.
void* CountHeapLocked(void* clientData)
{
    GC_enumerate_reachable_objects_inner(&CountObject, clientData);
    return nullptr;
}
#endif

} // namespace

// The zeros matter: ReadStatus assigns a figure only when its line was found.
ProcessInfo::ProcessInfo()
    : processId(static_cast<uint32_t>(getpid())), privateBytes(0), workingSet(0), pageFault(0), gcHeapSize(0),
      gcAtomicBytes(0), gcCompositeBytes(0)
{
    ReadStatus(privateBytes, workingSet);
    pageFault = Saturated(ReadPageFaults());
#if LUMEN_USE_GC
    GarbageCollector::Initialize();
    gcHeapSize = Saturated(GC_get_heap_size());
    HeapBytes heap;
    GC_call_with_alloc_lock(&CountHeapLocked, &heap);
    gcAtomicBytes = Saturated(heap.atomic);
    gcCompositeBytes = Saturated(heap.composite);
#endif
}

} // namespace SYS
