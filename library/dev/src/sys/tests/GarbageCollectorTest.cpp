#include "sys/GarbageCollector.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Tracked : SYS::GcObject
{
    explicit Tracked(std::atomic<int>& c) : counter(c) {}
    ~Tracked() override { ++counter; }
    std::atomic<int>& counter;
};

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
    std::atomic<int> destroyed{0};
    for (int i = 0; i < 1000; ++i)
        new Tracked(destroyed);
    for (int i = 0; i < 5 && destroyed.load() == 0; ++i)
        SYS::GarbageCollector::FullCollect();
    EXPECT_GT(destroyed.load(), 0);
}

TEST(GarbageCollectorTest, ExplicitDeleteOfGcObjectRunsDestructorOnce)
{
    std::atomic<int> destroyed{0};
    delete new Tracked(destroyed);
    SYS::GarbageCollector::FullCollect();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(GarbageCollectorTest, DisappearingLinksAreCounted)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    const unsigned before = SYS::GarbageCollector::GetNumDisappearingLinks();
    // The link lives in uncollectable (scanned) memory, its target is collectable.
    void** link = static_cast<void**>(SYS::GarbageCollector::AllocateUncollectable(sizeof(void*)));
    void* target = SYS::GarbageCollector::AllocateCollectable(64);
    *link = target;
    ASSERT_TRUE(SYS::GarbageCollector::RegisterDisappearingLink(link, target));
    EXPECT_EQ(SYS::GarbageCollector::GetNumDisappearingLinks(), before + 1);
    EXPECT_TRUE(SYS::GarbageCollector::UnregisterDisappearingLink(link));
    EXPECT_EQ(SYS::GarbageCollector::GetNumDisappearingLinks(), before);
    SYS::GarbageCollector::Free(link);
}
