#include "library/dev/src/sys/GcAllocator.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#include <gc/gc_mark.h>
#endif

namespace {

using SYS::GarbageCollector;
using SYS::GcAllocator;

template <class T>
using GcVector = std::vector<T, GcAllocator<T>>;
template <class K, class V>
using GcMap = std::map<K, V, std::less<K>, GcAllocator<std::pair<const K, V>>>;

struct Counted : SYS::GcObject
{
    explicit Counted(std::shared_ptr<std::atomic<int>> c) : counter(std::move(c)) {}
    ~Counted() override { ++*counter; }
    std::shared_ptr<std::atomic<int>> counter;
};

} // namespace

#if LUMEN_USE_GC
namespace {

int KindOf(const void* inside)
{
    return GC_get_kind_and_size(GC_base(const_cast<void*>(inside)), nullptr);
}

} // namespace

TEST(GcAllocatorTest, NumbersGetPointerFreeBlocksAndEverythingElseCollectableOnes)
{
    void* const pointerFree = GarbageCollector::AllocatePointerFree(16);
    void* const collectable = GarbageCollector::AllocateCollectable(16);
    const int pointerFreeKind = KindOf(pointerFree);
    const int collectableKind = KindOf(collectable);
    ASSERT_NE(pointerFreeKind, collectableKind);

    GcVector<std::int32_t> numbers(100, 7);
    GcVector<double> doubles(10);
    GcVector<std::string> texts(3, std::string(40, 'x'));
    GcMap<std::int32_t, std::int64_t> map{{3, 7}, {5, 100}};
    EXPECT_EQ(KindOf(numbers.data()), pointerFreeKind);
    EXPECT_EQ(KindOf(doubles.data()), pointerFreeKind);
    EXPECT_EQ(KindOf(texts.data()), collectableKind);
    // Map nodes link to each other: scanned, whatever they hold.
    EXPECT_EQ(KindOf(&*map.begin()), collectableKind);
    GarbageCollector::Free(pointerFree);
    GarbageCollector::Free(collectable);
}
#endif

// Storage held only from this stack stays through collections, and what the
// scanned storage points to stays alive with it.
TEST(GcAllocatorTest, ContainersKeepTheirContentAndWhatTheyPointToThroughCollections)
{
    const auto destroyed = std::make_shared<std::atomic<int>>(0);
    GcVector<Counted*> objects;
    std::thread([&] {
        for (int i = 0; i < 100; ++i)
            objects.push_back(new Counted(destroyed));
    }).join();
    GcMap<std::string, GcVector<std::int32_t>> table;
    for (int i = 0; i < 200; ++i)
        table[std::to_string(i)] = GcVector<std::int32_t>(50, i);

    std::atomic<bool> stop{false};
    std::thread churn([&stop] {
        while (!stop)
            GcVector<std::string>(64, std::string(100, 'c')).clear();
    });
    for (int i = 0; i < 4; ++i)
        GarbageCollector::FullCollect();
    stop = true;
    churn.join();

    EXPECT_EQ(destroyed->load(), 0);
    ASSERT_EQ(table.size(), 200u);
    bool intact = true;
    for (int i = 0; i < 200; ++i)
        intact = intact && table[std::to_string(i)] == GcVector<std::int32_t>(50, i);
    EXPECT_TRUE(intact);
    for (Counted* object : objects)
        delete object;
    EXPECT_EQ(destroyed->load(), 100);
    EXPECT_THROW(GcAllocator<double>().allocate(std::size_t(-1) / 4), std::bad_alloc);
}
