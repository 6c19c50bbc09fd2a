#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include <signal.h>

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
    // do not pay for every byte loaded. Large blocks are plain memory outside
    // the collected heap. Freed with Free.
    static void* AllocatePointerFree(std::size_t size);
    static void Free(void* block);

    // Threads that allocate must be known to the collector; allocation registers
    // unknown threads itself, and a thread-local guard unregisters them at exit.
    static void RegisterCurrentThread();
    static void UnregisterCurrentThread();

    // Every object unreachable when it is called is found unreachable before
    // it returns, and the finalisers that became ready have run; the world
    // stays stopped while it marks, in incremental mode too.
    static void FullCollect();
    // Incremental and generational collection for the rest of the process:
    // collections mark in steps, with the world stopped for about
    // kStepLimitMs at a time (the collector's "time limit", not a hard bound).
    // Where the kernel has no soft-dirty bits the collector finds what the
    // threads wrote meanwhile by write-protecting the scanned heap, and a
    // system call that writes into a protected page fails (EFAULT) instead
    // of faulting in user space. The system calls that fill caller buffers
    // (read, recv, poll, select, fread, stat and the like) are therefore
    // wrapped in this process: their targets in the collected heap are made
    // writable first, and a call that still meets a page protected again by
    // a collection meanwhile is made once more. Pointer-free memory is never
    // protected: file and socket data still belongs there.
    static void EnableIncremental();
    static bool IsIncremental();
    // Incremental mode finds those writes through a SIGSEGV (and SIGBUS)
    // handler of the collector's own, which it puts in front of any other,
    // without the alternate stack. A crash handler therefore goes through
    // here: it is installed (SA_SIGINFO, SA_ONSTACK) now and put back in
    // front whenever incremental mode is enabled later, and it passes the
    // collector's faults on by calling HandleCollectorFault first, which
    // answers true when the fault was the collector's and has been dealt with.
    using SignalHandler = void (*)(int, siginfo_t*, void*);
    static void InstallCrashHandler(int signalNumber, SignalHandler handler);
    static bool HandleCollectorFault(int signalNumber, siginfo_t* info, void* context);
    static constexpr unsigned kStepLimitMs = 1;
    // Units of marking work of one collector step (its "rate").
    static constexpr int kStepUnits = 1;
    static constexpr std::size_t kFreshCollectionBytes = 2u << 20;
    // Marking threads of the client, the first included (the GC_MARKERS
    // variable overrides it): one, since helpers that wait for busy cores
    // make a collection longer, not shorter, and each is one thread more.
    static constexpr unsigned kMarkers = 1;
    // Unprotects what of [start, start + size) lies in write-protected pages
    // of the collected heap, for a system call about to write there; does
    // nothing outside the heap or when nothing is protected.
    static void PrepareSystemWrite(void* start, std::size_t size);
    // For a caller at a frame boundary, which must not be held for a whole
    // collection: StartFullCollection starts a full collection (or asks for
    // one after the collection in progress) and returns after one step, its
    // world-stopped part about kStepLimitMs. Each stop of the world also
    // re-protects the scanned heap and rescans the pages written since the
    // last one, which no time limit cuts: measured here, 2-3 ms with 15 MB
    // of scanned heap, 6-9 ms with 64 MB (the 5000-box level). A caller with
    // a screen no one plays on (a loading) collects there, and the frame
    // that follows asks IsFreshlyCollected first.
    // CollectALittle carries it on for about `budgetMs` and tells whether a
    // collection is still in progress. Allocation carries it on too. Without
    // incremental mode StartFullCollection is FullCollect and CollectALittle
    // does nothing.
    static void StartFullCollection();
    // The last collection to end was a full one, and at most
    // kFreshCollectionBytes have been allocated since: another would find
    // next to nothing.
    static bool IsFreshlyCollected();
    static bool CollectALittle(double budgetMs = 1.0);
    // What the frame loop gives the collector at the end of every frame.
    static constexpr double kFrameBudgetMs = 1.0;
    // Full collections begun so far, by any of the calls above or by allocation.
    static unsigned long GetNumFullCollections();
    // What the collector has cost the threads since StartPauseStatistics:
    // its stops of the world (every registered thread waits), from its own
    // events, and the frame loop's steps (CollectALittle, the caller held).
    struct PauseStatistics
    {
        unsigned long worldStops = 0;
        double longestWorldStopMs = 0;
        double totalWorldStopMs = 0;
        unsigned long steps = 0;
        double longestStepMs = 0;
        unsigned long fullCollections = 0;
    };
    static void StartPauseStatistics();
    static PauseStatistics GetPauseStatistics();
    // One line: "collector: 12 world stops, longest 2.1 ms, mean 0.9 ms; ...".
    static std::string DescribePauseStatistics(const PauseStatistics& statistics);
    // Runs the finaliser of every object that still has one, reachable or
    // not: the objects stay in use afterwards, so only debugging calls it.
    static void FinalizeAll();
    // Stops collections for good (the "nogc" option); allocation keeps working.
    static void Disable();
    static std::size_t GetHeapSize();
    // Bytes this thread has asked the three Allocate calls for (the program's
    // new among them), freed since or not: what the frame loop takes drives
    // the collections. Counted on each thread for the tests of a frame's
    // steps, which the engine's other threads would upset.
    static std::uint64_t CountBytesTakenOnThisThread();

    // Weak references go through here so that their number can be reported;
    // DisappearingLink below is the form to use. The collector clears *link
    // once `object` (a block of the collected heap) is unreachable, which it
    // never is while the link itself is seen as a pointer: the link must lie
    // in memory the collector does not scan (a block from AllocatePointerFree)
    // or hold the object's address hidden (GC_HIDE_POINTER). A plain pointer
    // to the object in a scanned block of the heap is refused (false).
    // Unregister a link before freeing the memory that holds it.
    static bool RegisterDisappearingLink(void** link, const void* object);
    static bool UnregisterDisappearingLink(void** link);
    // Links still registered whose object is alive: links that were cleared,
    // or whose holder was collected, are dropped.
    static unsigned GetNumDisappearingLinks();
};

// A weak reference to a block of the collected heap (a GcObject, or memory
// from AllocateCollectable): it never keeps the block alive, and reads null
// once the collector has reclaimed it. The link word lives in a pointer-free
// block of its own, so the holder of a DisappearingLink may be anywhere. The
// collector does not clear links to a block freed explicitly (delete of a
// GcObject): whoever deletes a linked object resets its links first.
class DisappearingLink
{
public:
    DisappearingLink() = default;
    explicit DisappearingLink(const void* object) { Reset(object); }
    ~DisappearingLink() { Reset(); }
    DisappearingLink(const DisappearingLink&) = delete;
    DisappearingLink& operator=(const DisappearingLink&) = delete;
    // The link word stays where it is: moving keeps the registration.
    DisappearingLink(DisappearingLink&& other) noexcept : slot(other.slot) { other.slot = nullptr; }
    DisappearingLink& operator=(DisappearingLink&& other) noexcept;

    // Links to `object`, or to nothing when null; false (and linked to
    // nothing) when the object is not a block of the collected heap.
    bool Reset(const void* object = nullptr);
    // The object while it lives (a strong pointer again), else null.
    void* Get() const;
    template <typename T>
    T* Get() const
    {
        return static_cast<T*>(Get());
    }

private:
    void** slot = nullptr; // null until linked; then one word of a pointer-free block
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
// AllocatePointerFree, so the collector never scans it. Node-based containers
// may use it too when their elements hold no pointers: the nodes' links to
// each other need no scanning, since the nodes are never collected.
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
