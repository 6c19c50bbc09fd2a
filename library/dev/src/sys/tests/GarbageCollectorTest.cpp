#include "sys/GarbageCollector.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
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

TEST(GarbageCollectorTest, ExplicitDeleteOfGcObjectRunsDestructorOnce)
{
    const Counter destroyed = NewCounter();
    delete new Tracked(destroyed);
    SYS::GarbageCollector::FullCollect();
    EXPECT_EQ(destroyed->load(), 1);
}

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
