/*
 * Tests the cache of SYS::ResourceManager through a manager whose Load counts its calls, so a
 * cache hit shows as an unchanged count. Get ignores the case of a name and calls Load on a miss.
 * An entry does not keep its resource from being collected, which is why the tests hold pointers
 * to the resources they expect to find again.
 */
#include "library/dev/src/sys/ResourceManager.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Unicode.h"

namespace {

struct Resource : SYS::GcObject
{
    explicit Resource(const std::string& name) : name(name) {}
    std::string name;
};

class Manager : public SYS::ResourceManager<Resource, std::string, SYS::CaseInsensitiveLess>
{
public:
    int loads = 0;
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        ForEachEntry([&names](const std::string& name, Resource* resource) {
            // An entry whose resource is null would appear as the bare name and so fail the
            // comparison with "name=name".
            names.push_back(name + (resource ? "=" + resource->name : ""));
        });
        return names;
    }

protected:
    Resource* Load(const std::string& name) override
    {
        // Failed loads count as well: one for "Hand" and two for "missing" make the 3 expected
        // below.
        ++loads;
        return name == "missing" ? nullptr : new Resource(name);
    }
};

TEST(ResourceManagerTest, LiveEntriesAreCachedWithoutCaseAndFailuresAreNot)
{
    Manager manager;
    Resource* const held = manager.Get("Hand");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(manager.Get("HAND"), held);
    EXPECT_EQ(manager.loads, 1);
    EXPECT_EQ(manager.Get("missing"), nullptr);
    EXPECT_EQ(manager.Get("missing"), nullptr);
    EXPECT_EQ(manager.loads, 3);

    // Remove and Clear drop entries, not resources: the pointers held here stay readable, as the
    // last two checks show.
    manager.Remove("hand");
    Resource* const again = manager.Get("Hand");
    EXPECT_EQ(manager.loads, 4);
    manager.Clear();
    manager.Get("Hand");
    EXPECT_EQ(manager.loads, 5);
    EXPECT_EQ(held->name, "Hand");
    EXPECT_EQ(again->name, "Hand");
}

TEST(ResourceManagerTest, DerivedManagersSeeTheEntriesInKeyOrder)
{
    Manager manager;
    // Held here, so that the collector keeps them.
    Resource* volatile beta = manager.Get("beta");
    Resource* volatile alpha = manager.Get("Alpha");
    manager.Get("missing");
    // "beta" was loaded first, so this order comes from the keys. The failed load has left no
    // entry.
    EXPECT_EQ(manager.Names(), (std::vector<std::string>{"Alpha=Alpha", "beta=beta"}));
    EXPECT_NE(alpha, beta);
}

TEST(ResourceManagerTest, EntriesNobodyHoldsAreLoadedAgainAfterACollection)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    constexpr int kNames = 200;
    Manager manager;
    // On another thread, so that no stale stack word keeps them.
    std::thread([&manager] {
        for (int i = 0; i < kNames; ++i)
            manager.Get("name" + std::to_string(i));
    }).join();
    Resource* const kept = manager.Get("kept");
    for (int i = 0; i < 3; ++i)
        SYS::GarbageCollector::FullCollect();
    const int before = manager.loads;
    for (int i = 0; i < kNames; ++i)
        manager.Get("name" + std::to_string(i));
    // Conservative scanning may keep a few alive.
    EXPECT_GE(manager.loads - before, kNames - 10);
    // Using the pointer here also keeps it in use across the collections above.
    EXPECT_EQ(manager.Get("KEPT"), kept);
}

} // namespace
