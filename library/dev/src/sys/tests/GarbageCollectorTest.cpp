#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/GcAllocator.h"
#include "library/dev/src/sys/LoopHandler.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <gc/gc.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Shared with the objects that count into it: an object finalised after its
// test has ended must not write into that test's dead stack frame.
using Counter = std::shared_ptr<std::atomic<int>>;
Counter NewCounter()
{
    return std::make_shared<std::atomic<int>>(0);
}

struct Tracked : SYS::GcObject
{
    explicit Tracked(Counter c) : counter(std::move(c)) {}
    ~Tracked() override { ++*counter; }
    Counter counter;
};

using SYS::GarbageCollector;

// Allocations made on a thread of their own leave no stale copy of their
// addresses on this thread's stack or registers, where the collector would
// take it for a reference.
void OnOtherThread(const std::function<void()>& work)
{
    std::thread(work).join();
}

// Up to five collections, until `done` holds (finalizers run one collection late).
void CollectUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 5 && !done(); ++i)
        GarbageCollector::FullCollect();
}

// A few objects may still look referenced to a conservative collector (a
// stale word somewhere); all but these must go.
const int kObjects = 100;
const int kConservativeSlack = 5;

} // namespace

// Threads allocate and free while collections run: no block may be reclaimed
// while still referenced, so every pattern written must read back intact.
TEST(GarbageCollectorTest, ConcurrentAllocationSurvivesFullCollections)
{
    std::atomic<bool> failed{false};
    for (int round = 0; round < 10; ++round) {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, &failed] {
                std::vector<std::unique_ptr<std::vector<int>>> blocks;
                for (int i = 0; i < 300; ++i) {
                    blocks.push_back(std::make_unique<std::vector<int>>(64, t * 1000 + i));
                    if (i % 3 == 0)
                        blocks.erase(blocks.begin());
                }
                for (const auto& b : blocks)
                    for (int v : *b)
                        if (v / 1000 != t)
                            failed = true;
            });
        }
        SYS::GarbageCollector::FullCollect();
        for (auto& th : threads)
            th.join();
        SYS::GarbageCollector::FullCollect();
    }
    EXPECT_FALSE(failed.load());
}

TEST(GarbageCollectorTest, UnreferencedGcObjectIsFinalised)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const Counter destroyed = NewCounter();
    for (int i = 0; i < 1000; ++i)
        new Tracked(destroyed);
    for (int i = 0; i < 5 && destroyed->load() == 0; ++i)
        SYS::GarbageCollector::FullCollect();
    EXPECT_GT(destroyed->load(), 0);
}

namespace {
Tracked* heldByStaticData[kObjects] = {};
}

// The program's own static data is scanned, that of the system's libraries
// is not: objects the program's globals alone hold stay, and go once they
// let go (all but a stale word's few: one object alone was kept by one in a
// run out of five).
TEST(GarbageCollectorTest, ObjectsHeldByTheProgramsStaticDataLive)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const Counter destroyed = NewCounter();
    OnOtherThread([&] {
        for (Tracked*& held : heldByStaticData)
            held = new Tracked(destroyed);
    });
    for (int i = 0; i < 5; ++i)
        GarbageCollector::FullCollect();
    EXPECT_EQ(destroyed->load(), 0);
    OnOtherThread([] { std::fill(std::begin(heldByStaticData), std::end(heldByStaticData), nullptr); });
    CollectUntil([&] { return *destroyed >= kObjects - kConservativeSlack; });
    EXPECT_GE(destroyed->load(), kObjects - kConservativeSlack);
}

TEST(GarbageCollectorTest, ExplicitDeleteOfGcObjectRunsDestructorOnce)
{
    const Counter destroyed = NewCounter();
    delete new Tracked(destroyed);
    SYS::GarbageCollector::FullCollect();
    EXPECT_EQ(destroyed->load(), 1);
}

#if LUMEN_USE_GC
// A collected object made inside another's memory (a member of an object of
// the global heap, an array element) leaves no finalizer on that memory, which
// its owner frees and the heap hands out again.
TEST(GarbageCollectorTest, OnlyAnObjectOfItsOwnBlockIsFinalised)
{
    struct Holder
    {
        int before = 0;
        Tracked inside{NewCounter()};
    };
    const auto finalizerOf = [](void* block) {
        GC_finalization_proc previous = nullptr;
        void* data = nullptr;
        // Reads the registration by replacing it, then puts it back.
        GC_register_finalizer_ignore_self(block, nullptr, nullptr, &previous, &data);
        GC_register_finalizer_ignore_self(block, previous, data, nullptr, nullptr);
        return previous;
    };
    const std::unique_ptr<Holder> holder(new Holder);
    EXPECT_EQ(finalizerOf(GC_base(holder.get())), nullptr);
    const std::unique_ptr<Tracked[]> array(new Tracked[2]{Tracked(NewCounter()), Tracked(NewCounter())});
    EXPECT_EQ(finalizerOf(GC_base(array.get())), nullptr);
    Tracked* const own = new Tracked(NewCounter());
    EXPECT_NE(finalizerOf(GC_base(own)), nullptr);
    delete own;
}
#endif

// The same pointers to collectable objects, once in a scanned block and once
// in pointer-free blocks (raw, and the storage of a pointer-free container):
// only the scanned block keeps its objects alive.
TEST(GarbageCollectorTest, PointerFreeBlocksAreNotScanned)
{
    if (!GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const Counter destroyedScanned = NewCounter(), destroyedPointerFree = NewCounter(), destroyedInVector = NewCounter();
    void** const scanned = static_cast<void**>(GarbageCollector::AllocateUncollectable(kObjects * sizeof(void*)));
    void** const pointerFree = static_cast<void**>(GarbageCollector::AllocatePointerFree(kObjects * sizeof(void*)));
    SYS::PointerFreeVector<uintptr_t> addresses;
    OnOtherThread([&] {
        for (int i = 0; i < kObjects; ++i) {
            scanned[i] = new Tracked(destroyedScanned);
            pointerFree[i] = new Tracked(destroyedPointerFree);
            addresses.push_back(reinterpret_cast<uintptr_t>(new Tracked(destroyedInVector)));
        }
    });
    CollectUntil([&] {
        return *destroyedPointerFree >= kObjects - kConservativeSlack &&
               *destroyedInVector >= kObjects - kConservativeSlack;
    });
    EXPECT_EQ(destroyedScanned->load(), 0);
    EXPECT_GE(destroyedPointerFree->load(), kObjects - kConservativeSlack);
    EXPECT_GE(destroyedInVector->load(), kObjects - kConservativeSlack);
    for (int i = 0; i < kObjects; ++i)
        delete static_cast<Tracked*>(scanned[i]);
    EXPECT_EQ(destroyedScanned->load(), kObjects);
    GarbageCollector::Free(scanned);
    GarbageCollector::Free(pointerFree);
}

// The count the frame loop's tests read: every kind of block, freed at once
// or not, as each counts towards the next collection; another thread's are
// its own.
TEST(GarbageCollectorTest, BytesTakenCountEveryKindOfBlockOnTheThreadThatAskedForIt)
{
    if (!GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const std::size_t kSize = 4096;
    const std::pair<const char*, std::function<void()>> kinds[] = {
        {"operator new", [&] { delete[] new char[kSize]; }},
        {"uncollectable", [&] { GarbageCollector::Free(GarbageCollector::AllocateUncollectable(kSize)); }},
        {"collectable", [&] { GarbageCollector::Free(GarbageCollector::AllocateCollectable(kSize)); }},
        {"pointer-free", [&] { GarbageCollector::Free(GarbageCollector::AllocatePointerFree(kSize)); }},
        {"large pointer-free", [&] { GarbageCollector::Free(GarbageCollector::AllocatePointerFree(kSize * 64)); }},
    };
    std::uint64_t expected = kSize;
    for (const auto& kind : kinds) {
        if (std::string(kind.first) == "large pointer-free")
            expected = kSize * 64;
        const std::uint64_t before = GarbageCollector::CountBytesTakenOnThisThread();
        kind.second();
        EXPECT_EQ(GarbageCollector::CountBytesTakenOnThisThread() - before, expected) << kind.first;
    }
    // The thread is made first: making it takes a block on this one.
    std::atomic<int> stage{0};
    std::uint64_t there = 0;
    std::thread other([&] {
        while (stage.load() != 1)
            std::this_thread::yield();
        const std::uint64_t start = GarbageCollector::CountBytesTakenOnThisThread();
        GarbageCollector::Free(GarbageCollector::AllocateUncollectable(kSize));
        there = GarbageCollector::CountBytesTakenOnThisThread() - start;
        stage = 2;
    });
    const std::uint64_t before = GarbageCollector::CountBytesTakenOnThisThread();
    stage = 1;
    while (stage.load() != 2)
        std::this_thread::yield();
    EXPECT_EQ(GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    other.join();
    EXPECT_EQ(there, kSize);
}

TEST(GarbageCollectorTest, PointerFreeContainersKeepTheirContentThroughCollections)
{
    SYS::ByteBuffer bytes;
    for (int i = 0; i < (1 << 20); ++i)
        bytes.push_back(uint8_t(i * 7));
    SYS::PointerFreeString text;
    for (int i = 0; i < 10000; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::vector<SYS::PointerFreeVector<double>> rows(50, SYS::PointerFreeVector<double>(1000));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            rows[r][c] = double(r * 1000 + c) / 4;
    SYS::ByteBuffer copy = bytes;
    const SYS::ByteBuffer moved = std::move(copy);

    // Collections while another thread churns the heap: nothing may be reused.
    std::atomic<bool> stop{false};
    std::thread churn([&stop] {
        while (!stop)
            std::make_unique<std::vector<int>>(4096, 1).reset();
    });
    for (int i = 0; i < 5; ++i)
        GarbageCollector::FullCollect();
    stop = true;
    churn.join();

    ASSERT_EQ(bytes.size(), std::size_t(1) << 20);
    bool intact = true;
    for (int i = 0; i < (1 << 20); ++i)
        intact = intact && bytes[i] == uint8_t(i * 7) && moved[i] == bytes[i];
    EXPECT_TRUE(intact);
    EXPECT_EQ(text.compare(0, 14, "line 0\nline 1\n"), 0);
    EXPECT_EQ(text.substr(text.size() - 10), "line 9999\n");
    for (std::size_t r = 0; r < rows.size(); ++r)
        EXPECT_EQ(rows[r][999], double(r * 1000 + 999) / 4) << "row " << r;
    EXPECT_THROW(SYS::PointerFreeAllocator<double>().allocate(std::size_t(-1) / 4), std::bad_alloc);
}

TEST(GarbageCollectorTest, ObjectHeldOnlyThroughDisappearingLinkIsCollectedAndLinkCleared)
{
    if (!GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const unsigned before = GarbageCollector::GetNumDisappearingLinks();
    const Counter destroyed = NewCounter(), keptDestroyed = NewCounter();
    std::vector<SYS::DisappearingLink> links(kObjects);
    std::atomic<int> linked{0};
    OnOtherThread([&] {
        for (SYS::DisappearingLink& link : links)
            linked += link.Reset(new Tracked(destroyed)) ? 1 : 0;
    });
    Tracked* const kept = new Tracked(keptDestroyed);
    SYS::DisappearingLink keptLink(kept);
    ASSERT_EQ(linked.load(), kObjects);
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before + kObjects + 1);

    CollectUntil([&] { return *destroyed >= kObjects - kConservativeSlack; });
    GarbageCollector::FullCollect(); // finalizers of the last cleared objects
    const int cleared = int(std::count_if(links.begin(), links.end(),
                                          [](const SYS::DisappearingLink& l) { return l.Get() == nullptr; }));
    EXPECT_GE(cleared, kObjects - kConservativeSlack);
    EXPECT_EQ(destroyed->load(), cleared);
    EXPECT_EQ(keptLink.Get<Tracked>(), kept);
    EXPECT_EQ(keptDestroyed->load(), 0);
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before + unsigned(kObjects - cleared) + 1);

    // A moved link keeps its registration; releasing links unregisters them.
    SYS::DisappearingLink movedLink = std::move(keptLink);
    EXPECT_EQ(keptLink.Get(), nullptr);
    EXPECT_EQ(movedLink.Get<Tracked>(), kept);
    links.clear();
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before + 1);
    movedLink.Reset();
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before);
    delete kept;
}

// A link must not be seen as a pointer to its object, and its object must be
// one the collector can reclaim; otherwise the link could never disappear.
TEST(GarbageCollectorTest, LinksThatCouldNeverDisappearAreRefused)
{
    if (!GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const unsigned before = GarbageCollector::GetNumDisappearingLinks();
    void* const target = GarbageCollector::AllocateCollectable(64);
    void** const scannedLink = static_cast<void**>(GarbageCollector::AllocateUncollectable(sizeof(void*)));
    void** const pointerFreeLink = static_cast<void**>(GarbageCollector::AllocatePointerFree(sizeof(void*)));
    *scannedLink = target;
    *pointerFreeLink = target;

    EXPECT_FALSE(GarbageCollector::RegisterDisappearingLink(scannedLink, target));
    EXPECT_FALSE(GarbageCollector::RegisterDisappearingLink(pointerFreeLink, scannedLink));
    SYS::DisappearingLink toUncollectable;
    EXPECT_FALSE(toUncollectable.Reset(scannedLink));
    EXPECT_EQ(toUncollectable.Get(), nullptr);
    int onStack = 0;
    EXPECT_FALSE(toUncollectable.Reset(&onStack));
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before);

    ASSERT_TRUE(GarbageCollector::RegisterDisappearingLink(pointerFreeLink, target));
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before + 1);
    EXPECT_TRUE(GarbageCollector::UnregisterDisappearingLink(pointerFreeLink));
    EXPECT_FALSE(GarbageCollector::UnregisterDisappearingLink(pointerFreeLink));
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before);
    GarbageCollector::Free(scannedLink);
    GarbageCollector::Free(pointerFreeLink);
}

#if LUMEN_USE_GC
namespace {

// A collectable object holding a hidden link of its own.
struct LinkHolder : SYS::GcObject
{
    LinkHolder(Counter c, const void* target) : counter(std::move(c)), link(GC_HIDE_POINTER(target))
    {
        registered = GarbageCollector::RegisterDisappearingLink(reinterpret_cast<void**>(&link), target);
    }
    ~LinkHolder() override
    {
        GarbageCollector::UnregisterDisappearingLink(reinterpret_cast<void**>(&link));
        ++*counter;
    }
    Counter counter;
    GC_hidden_pointer link;
    bool registered = false;
};

} // namespace

// The registry knows every link's address; it must not keep their holders alive.
TEST(GarbageCollectorTest, RegisteredLinksDoNotKeepTheirHoldersAlive)
{
    const unsigned before = GarbageCollector::GetNumDisappearingLinks();
    void* const target = GarbageCollector::AllocateCollectable(64);
    const Counter destroyed = NewCounter();
    std::atomic<int> registered{0};
    OnOtherThread([&] {
        for (int i = 0; i < kObjects; ++i)
            registered += (new LinkHolder(destroyed, target))->registered ? 1 : 0;
    });
    ASSERT_EQ(registered.load(), kObjects);
    CollectUntil([&] { return *destroyed >= kObjects - kConservativeSlack; });
    EXPECT_GE(destroyed->load(), kObjects - kConservativeSlack);
    EXPECT_EQ(GarbageCollector::GetNumDisappearingLinks(), before + unsigned(kObjects - *destroyed));
    EXPECT_NE(GC_base(target), nullptr);
}
#endif

// Without incremental mode a collection asked for at a frame boundary is a
// whole full collection, and there is never one left to carry on.
TEST(GarbageCollectorTest, StepsWithoutIncrementalModeAreWholeCollections)
{
    if (!GarbageCollector::IsBuiltIn() || GarbageCollector::IsIncremental())
        GTEST_SKIP() << "needs the collector, not in incremental mode";
    const Counter destroyed = NewCounter();
    OnOtherThread([&] {
        for (int i = 0; i < kObjects; ++i)
            new Tracked(destroyed);
    });
    const unsigned long fullBefore = GarbageCollector::GetNumFullCollections();
    for (int i = 0; i < 5 && *destroyed < kObjects - kConservativeSlack; ++i)
        GarbageCollector::StartFullCollection();
    EXPECT_GE(destroyed->load(), kObjects - kConservativeSlack);
    EXPECT_GT(GarbageCollector::GetNumFullCollections(), fullBefore);
    EXPECT_FALSE(GarbageCollector::CollectALittle());
}

#if LUMEN_USE_GC
namespace {

const std::uint64_t kAlive = 0x5eedf00dcafe1234ull;
std::atomic<int> incrementalDestroyed{0};

struct Marked : SYS::GcObject
{
    explicit Marked(int slot) : slot(slot) {}
    ~Marked() override
    {
        magic = 0;
        ++incrementalDestroyed;
    }
    std::uint64_t magic = kAlive;
    int slot;
};

// The objects of one thread, reachable only through memory from new: a
// table, a list of nodes and a collectable vector held by a new object.
struct Holdings
{
    struct Node
    {
        Node* next;
        Marked* object;
    };
    static const int kSlots = 256;
    // On a loaded machine the threads run many more rounds a collection: an
    // ever longer list grew the heap until its protected pages took more
    // mappings than the kernel allows, and un-protecting one failed.
    static const int kListNodes = 2048;
    Marked** table = new Marked*[kSlots];
    Node* list = nullptr;
    int listNodes = 0;
    std::vector<Marked*, SYS::GcAllocator<Marked*>>* vector = new std::vector<Marked*, SYS::GcAllocator<Marked*>>;
    int dropped = 0;
};

bool Intact(const Marked* object, int slot) { return object && object->magic == kAlive && object->slot == slot; }

// Threads move, replace and append links to collectable objects while
// collections mark beside them: every object still linked must be alive
// and whole afterwards, and the dropped ones must be reclaimed.
int RunIncrementalCollections()
{
    GarbageCollector::EnableIncremental();
    if (!GarbageCollector::IsIncremental())
        return 2;
    const int kThreads = 4;
    std::vector<Holdings*> holdings;
    for (int t = 0; t < kThreads; ++t)
        holdings.push_back(new Holdings);
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::atomic<long> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&stop, &ready, &rounds, h = holdings[t], t] {
            for (int i = 0; i < Holdings::kSlots; ++i)
                h->table[i] = new Marked(i);
            ++ready;
            unsigned x = 12345u + unsigned(t);
            for (unsigned round = 0; !stop; ++round, ++rounds) {
                x = x * 1103515245u + 12345u;
                const int a = int((x >> 8) % Holdings::kSlots), b = int((x >> 20) % Holdings::kSlots);
                // A link moved from one place to another mid-marking.
                std::swap(h->table[a], h->table[b]);
                std::swap(h->table[a]->slot, h->table[b]->slot);
                if (round % 4 == 0) {
                    h->table[a] = new Marked(a);
                    ++h->dropped;
                }
                if (round % 16 == 0) {
                    h->list = new Holdings::Node{h->list, new Marked(-1)};
                    if (++h->listNodes == Holdings::kListNodes) {
                        h->dropped += h->listNodes;
                        h->listNodes = 0;
                        while (Holdings::Node* node = h->list) {
                            h->list = node->next;
                            delete node;
                        }
                    }
                }
                if (round % 8 == 0) {
                    h->vector->push_back(new Marked(-2));
                    if (h->vector->size() > 4000) {
                        h->dropped += int(h->vector->size());
                        h->vector->clear();
                        h->vector->shrink_to_fit();
                    }
                }
            }
        });
    while (ready < kThreads)
        std::this_thread::yield();
    // Enough collections while the threads have done enough, or for long enough.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (int round = 0; round < 20 || (rounds < 400000 && std::chrono::steady_clock::now() < end); ++round) {
        GarbageCollector::FullCollect();
        GarbageCollector::StartFullCollection();
        int steps = 0;
        while (GarbageCollector::CollectALittle(0.2))
            if (++steps > 100000)
                return 3;
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    int dropped = 0;
    for (Holdings* h : holdings)
        dropped += h->dropped;
    // Once more after a last collection: an object the collections missed
    // a link to is finalised by then.
    for (int check = 0; check < 2; ++check) {
        for (const Holdings* h : holdings) {
            for (int i = 0; i < Holdings::kSlots; ++i)
                if (!Intact(h->table[i], i))
                    return 4;
            for (const Holdings::Node* n = h->list; n; n = n->next)
                if (!Intact(n->object, -1))
                    return 5;
            for (const Marked* object : *h->vector)
                if (!Intact(object, -2))
                    return 6;
        }
        for (int i = 0; i < 2; ++i)
            GarbageCollector::FullCollect();
    }
    if (GarbageCollector::GetNumFullCollections() < 40)
        return 7;
    // A conservative collector may keep a few; all but those must have gone.
    return dropped > 0 && incrementalDestroyed >= dropped * 9 / 10 ? 0 : 8;
}

} // namespace

// Incremental mode stays on for the process: the collections run in a child.
TEST(GarbageCollectorTest, IncrementalCollectionsKeepObjectsLinkedFromNewMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RunIncrementalCollections()), testing::ExitedWithCode(0), "");
}
#endif

#if LUMEN_USE_GC
namespace {

// A file of known bytes, larger than a stream's own buffer so that reads go
// from the kernel straight into the caller's memory.
class PatternFile
{
public:
    static const std::size_t kSize = 192 * 1024;
    PatternFile()
    {
        char name[] = "/tmp/gc-read-XXXXXX";
        const int fd = ::mkstemp(name);
        path = name;
        std::vector<char> bytes(kSize);
        for (std::size_t i = 0; i < kSize; ++i)
            bytes[i] = Expected(i);
        if (fd >= 0) {
            ok = ::write(fd, bytes.data(), kSize) == ssize_t(kSize);
            ::close(fd);
        }
    }
    ~PatternFile() { ::unlink(path.c_str()); }
    static char Expected(std::size_t i) { return char('a' + (i * 7 + i / 4096) % 26); }
    static bool Matches(const char* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            if (data[i] != Expected(i))
                return false;
        return size > 0;
    }
    std::string path;
    bool ok = false;
};

// Garbage and collection steps between the reads, so that every round meets
// pages the collector has just protected again.
void CollectBetweenReads()
{
    for (int i = 0; i < 2000; ++i)
        GC_MALLOC(64);
    GarbageCollector::StartFullCollection();
    while (GarbageCollector::CollectALittle(0.5)) {
    }
}

int ReadIntoScannedMemory()
{
    GarbageCollector::EnableIncremental();
    if (!GarbageCollector::IsIncremental())
        return 2;
    const bool protects = (GC_incremental_protection_needs() & GC_PROTECTS_POINTER_HEAP) != 0;
    PatternFile file;
    if (!file.ok)
        return 3;
    const std::size_t size = PatternFile::kSize;
    int rawFaults = 0;
    for (int round = 0; round < 64; ++round) {
        CollectBetweenReads();
        // Memory from new and from the collector, untouched since the collection.
        std::unique_ptr<char[]> fromNew(new char[size]);
        char* const collectable = static_cast<char*>(GarbageCollector::AllocateCollectable(size));
        auto* const status = new struct stat;
        CollectBetweenReads();
        // The kernel's own answer, past the wrappers: the fault this guards against.
        if (protects) {
            char* const probe = static_cast<char*>(GarbageCollector::AllocateUncollectable(4096));
            CollectBetweenReads();
            const int fd = ::open(file.path.c_str(), O_RDONLY);
            if (::syscall(SYS_read, fd, probe, 4096) < 0 && errno == EFAULT)
                ++rawFaults;
            ::close(fd);
            GarbageCollector::Free(probe);
        }
        for (char* target : {fromNew.get(), collectable}) {
            const int fd = ::open(file.path.c_str(), O_RDONLY);
            std::size_t got = 0;
            for (ssize_t n = 1; n > 0 && got < size; got += std::size_t(n > 0 ? n : 0))
                n = ::read(fd, target + got, size - got);
            if (got != size || !PatternFile::Matches(target, size))
                return 10;
            std::memset(target, 0, size);
            if (::pread(fd, target, size, 0) != ssize_t(size) || !PatternFile::Matches(target, size))
                return 11;
            if (::fstat(fd, status) != 0 || status->st_size != off_t(size))
                return 12;
            ::close(fd);
            CollectBetweenReads();
            // The C library's large reads and the C++ streams' own buffers.
            std::memset(target, 0, size);
            FILE* const stream = std::fopen(file.path.c_str(), "rb");
            if (!stream || std::fread(target, 1, size, stream) != size || !PatternFile::Matches(target, size))
                return 13;
            std::fclose(stream);
        }
        {
            std::ifstream in(file.path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!PatternFile::Matches(text.data(), text.size()) || text.size() != size)
                return 14;
        }
        // A socket and poll's own array, both in memory from new.
        int* const pair = new int[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            return 15;
        auto* const fds = new pollfd[1]{{pair[1], POLLIN, 0}};
        CollectBetweenReads();
        const char message[] = "collected";
        if (::write(pair[0], message, sizeof message) != ssize_t(sizeof message))
            return 16;
        if (::poll(fds, 1, 200000) != 1 || !(fds[0].revents & POLLIN))
            return 17;
        if (::recv(pair[1], collectable, sizeof message, 0) != ssize_t(sizeof message) ||
            std::memcmp(collectable, message, sizeof message) != 0)
            return 18;
        ::close(pair[0]);
        ::close(pair[1]);
        delete[] fds;
        delete[] pair;
        delete status;
        GarbageCollector::Free(collectable);
    }
    // Where the heap is protected the probe met it: the reads above did too.
    return !protects || rawFaults > 0 ? 0 : 20;
}

} // namespace

// With incremental mode on, reads into memory from new and from the
// collector succeed however recently a collection protected their pages.
TEST(GarbageCollectorTest, SystemCallsWriteIntoTheCollectedHeapInIncrementalMode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ReadIntoScannedMemory()), testing::ExitedWithCode(0), "");
}
#endif

#if LUMEN_USE_GC
// The statistics see a whole collection's stop of the world, and say so.
TEST(GarbageCollectorTest, PauseStatisticsCountTheWorldStops)
{
    GarbageCollector::StartPauseStatistics();
    GarbageCollector::FullCollect();
    GarbageCollector::FullCollect();
    const GarbageCollector::PauseStatistics statistics = GarbageCollector::GetPauseStatistics();
    EXPECT_GE(statistics.worldStops, 2u);
    EXPECT_GT(statistics.longestWorldStopMs, 0.0);
    EXPECT_GE(statistics.totalWorldStopMs, statistics.longestWorldStopMs);
    EXPECT_GE(statistics.fullCollections, 2u);
    const std::string line = GarbageCollector::DescribePauseStatistics(statistics);
    EXPECT_NE(line.find("collector: " + std::to_string(statistics.worldStops) + " world stops, longest "),
              std::string::npos)
        << line;
    // Started again: counted afresh.
    GarbageCollector::StartPauseStatistics();
    EXPECT_EQ(GarbageCollector::GetPauseStatistics().worldStops, 0u);
}

namespace {

void NoFrameWork() {}

// Frames alone carry a full collection, begun at a frame boundary, to its
// end: nothing else here collects or allocates much.
int RunFramesUntilCollected()
{
    GarbageCollector::EnableIncremental();
    if (!GarbageCollector::IsIncremental())
        return 2;
    // A linked heap of about 25 MB: more than one step can mark.
    struct Node
    {
        Node* next;
        std::uint64_t payload[7];
    };
    Node* head = nullptr;
    for (int i = 0; i < 400000; ++i)
        head = new Node{head, {}};
    SYS::LoopHandler loop;
    loop.loopCallback = &NoFrameWork;
    GarbageCollector::StartPauseStatistics();
    const GC_word collectionsBefore = GC_get_gc_no();
    GarbageCollector::StartFullCollection();
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(200);
    while (GC_get_gc_no() == collectionsBefore) {
        if (std::chrono::steady_clock::now() > ceiling)
            return 3; // no collection ended in 200 s of frames
        loop.Step();
    }
    const GarbageCollector::PauseStatistics statistics = GarbageCollector::GetPauseStatistics();
    while (head) {
        Node* const next = head->next;
        delete head;
        head = next;
    }
    return statistics.steps > 0 && statistics.fullCollections >= 1 ? 0 : 4;
}

} // namespace

TEST(GarbageCollectorTest, FrameLoopCarriesACollectionToItsEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RunFramesUntilCollected()), testing::ExitedWithCode(0), "");
}

namespace {

double ThreadCpuMs()
{
    timespec t;
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A full collection of a heap that needs many steps, carried on by frame
// steps of a small budget: each step returns once its budget is spent. The
// time is the thread's processor time, which a busy machine does not
// stretch; the slack is one step of the collector's own over the budget,
// its stops of the world included (about 1 ms on this heap).
int RunStepsWithinTheirBudget()
{
    GarbageCollector::EnableIncremental();
    if (!GarbageCollector::IsIncremental())
        return 2;
    // 300,000 linked collectable objects (about 19 MB), and as many
    // uncollectable ones from new pointing into them.
    struct Node
    {
        Node* next;
        Node* other;
        std::uint64_t payload[6];
    };
    static Node* head = nullptr;
    std::vector<Node*, SYS::PointerFreeAllocator<Node*>> owned;
    for (int i = 0; i < 300000; ++i) {
        Node* const node = static_cast<Node*>(GarbageCollector::AllocateCollectable(sizeof(Node)));
        node->next = head;
        head = node;
        owned.push_back(new Node{nullptr, node, {}});
    }
    GarbageCollector::FullCollect();
    const double kBudgetMs = 0.3;
    const double kSlackMs = 4.0;
    const GC_word collectionsBefore = GC_get_gc_no();
    GarbageCollector::StartFullCollection();
    int steps = 0;
    double longest = 0;
    for (bool more = true; more; ++steps) {
        if (steps > 1000000)
            return 3;
        const double before = ThreadCpuMs();
        more = GarbageCollector::CollectALittle(kBudgetMs);
        longest = std::max(longest, ThreadCpuMs() - before);
    }
    for (Node* node : owned)
        delete node;
    if (GC_get_gc_no() == collectionsBefore)
        return 4; // no collection ended
    if (steps < 10)
        return 5; // the heap did not need many steps
    if (longest > kBudgetMs + kSlackMs) {
        std::fprintf(stderr, "longest step %.2f ms of processor time over %d steps\n", longest, steps);
        return 6;
    }
    return 0;
}

} // namespace

TEST(GarbageCollectorTest, FrameStepsStopAtTheirBudget)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(RunStepsWithinTheirBudget()), testing::ExitedWithCode(0), "");
}

// A full collection that has just ended leaves nothing for another to find,
// until more than a little has been allocated since.
TEST(GarbageCollectorTest, TheHeapIsFreshlyCollectedUntilMoreThanALittleIsAllocated)
{
    GarbageCollector::FullCollect();
    EXPECT_TRUE(GarbageCollector::IsFreshlyCollected());
    // No collection of the collector's own in between: it would be fresh again.
    GC_disable();
    const std::size_t kBlock = 64 * 1024;
    std::size_t allocated = 0;
    for (; allocated + kBlock < GarbageCollector::kFreshCollectionBytes / 2; allocated += kBlock)
        GarbageCollector::AllocateCollectable(kBlock);
    const bool afterALittle = GarbageCollector::IsFreshlyCollected();
    for (; allocated <= GarbageCollector::kFreshCollectionBytes; allocated += kBlock)
        GarbageCollector::AllocateCollectable(kBlock);
    const bool afterMore = GarbageCollector::IsFreshlyCollected();
    GC_enable();
    EXPECT_TRUE(afterALittle);
    EXPECT_FALSE(afterMore);
    GarbageCollector::FullCollect();
    EXPECT_TRUE(GarbageCollector::IsFreshlyCollected());
}
#endif

#if LUMEN_USE_GC
namespace {

// As the client's crash handler does: the collector's own faults first.
void DieOnCrash(int signalNumber, siginfo_t* info, void* context)
{
    if (GarbageCollector::HandleCollectorFault(signalNumber, info, context))
        return;
    ::_exit(3);
}

// Threads storing pointers into pages the collector protected, each store a
// fault the crash handler passes on, while collections stop the world again
// and again: none may be stopped while it is in that handler.
int StoreWhileTheWorldStops()
{
    GarbageCollector::InstallCrashHandler(SIGSEGV, DieOnCrash);
    GarbageCollector::InstallCrashHandler(SIGBUS, DieOnCrash);
    GarbageCollector::EnableIncremental();
    if (!GarbageCollector::IsIncremental())
        return 2;
    struct Node
    {
        Node* next[15];
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&stop] {
            std::vector<Node*, SYS::GcAllocator<Node*>> nodes(2048, nullptr);
            for (Node*& node : nodes)
                node = static_cast<Node*>(GarbageCollector::AllocateCollectable(sizeof(Node)));
            std::uint32_t seed = 7;
            while (!stop.load(std::memory_order_relaxed)) {
                seed = seed * 1664525u + 1013904223u;
                Node* const from = nodes[seed % nodes.size()];
                from->next[(seed >> 12) % 15] = nodes[(seed >> 20) % nodes.size()];
            }
        });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end)
        GarbageCollector::FullCollect();
    stop = true;
    for (std::thread& writer : writers)
        writer.join();
    return 0;
}

} // namespace

TEST(GarbageCollectorTest, AStoreFaultingIntoTheProtectedHeapIsNotStoppedOnTheAlternateStack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(StoreWhileTheWorldStops()), testing::ExitedWithCode(0), "");
}
#endif
