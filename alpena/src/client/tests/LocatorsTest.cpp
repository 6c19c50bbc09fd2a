// The course's locators: joins, lookups and the skiers' progress.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/LocatorsManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "alpena/src/client/tests/LoggedText.h"

namespace {

using AlpenaTest::Logged;

using Alpena::LocatorsManager;

// A locator without rotation, so it faces along +z and its plane is crossed by z alone.
SPM::Mtx4x3 At(float x, float z)
{
    SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
    m.pos = SPM::V3d(x, 0.0f, z);
    return m;
}

// A straight course along +z, one locator every 100 units.
std::vector<SPM::Mtx4x3> Straight(float x, int first, int count)
{
    // Locator i lies at z = 100 * (first + i): Straight(300, 3, 4) gives z 300, 400, 500 and 600.
    std::vector<SPM::Mtx4x3> list;
    for (int i = 0; i < count; ++i)
        list.push_back(At(x, 100.0f * (first + i)));
    return list;
}

// The manager is a single shared instance, so each test takes it on construction and releases it
// at the end; otherwise one test's course would remain for the next.
class LocatorsTest : public testing::Test
{
protected:
    LocatorsTest() : locators(*LocatorsManager::GetInstance()) {}
    ~LocatorsTest() override
    {
        LocatorsManager::ReleaseInstance();
        LuaPlus::LuaState::Destroy(lua);
    }

    LocatorsManager& locators;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
};

// Queries on an empty list must not index into it. Nearest answers kNoNearest, as 0 would be a
// valid locator, and Progress gives back the index it was handed.
TEST_F(LocatorsTest, AnEmptyManagerAnswersZero)
{
    locators.Clear();
    EXPECT_EQ(0u, locators.GetCount());
    EXPECT_EQ(0u, locators.Next(5));
    EXPECT_EQ(0u, locators.Farther(5, 3));
    EXPECT_EQ(LocatorsManager::kNoNearest, locators.Nearest(0));
    EXPECT_EQ(4u, locators.Progress(4, SPM::V3d(0, 0, 1e6f)));
    EXPECT_FALSE(locators.IsBranchingPoint(0));
    EXPECT_FALSE(locators.Passed(0, 3, SPM::V3d(1, 2, 3)));
    EXPECT_EQ(0u, locators.GetLocator(7).index);
}

TEST_F(LocatorsTest, ASingleBranchHasNoJoinsAndStopsAtItsEnd)
{
    locators.Build({Straight(0, 0, 5)}, 2);
    ASSERT_EQ(5u, locators.GetCount());
    // The main branch has nothing to join, so both of its joins are 0.
    EXPECT_EQ(0u, locators.GetBranch(0).joinFrom);
    EXPECT_EQ(0u, locators.GetBranch(0).joinTo);
    EXPECT_EQ(LocatorsManager::kNoNearest, locators.Nearest(2));
    EXPECT_EQ(3u, locators.Next(2));
    // The last locator is its own successor, which is why ten steps from 3 also end at 4.
    EXPECT_EQ(4u, locators.Next(4));
    EXPECT_EQ(4u, locators.Farther(3, 10));
    EXPECT_EQ(2u, locators.Farther(2, 0));
    EXPECT_TRUE(locators.IsFinish(4));
    EXPECT_FALSE(locators.IsFinish(3));
    // Lookups beyond the list read its last element.
    EXPECT_EQ(4u, locators.GetLocator(99).index);
}

TEST_F(LocatorsTest, PassingNeedsToBeStrictlyBeyondTheLocatorsPlane)
{
    locators.Build({Straight(0, 0, 5)}, 2);
    // Locator 2 lies at z 200. Being exactly on its plane does not count, 200.5 does, and the
    // sideways offset of 50 plays no part.
    EXPECT_FALSE(locators.Passed(1, 2, SPM::V3d(50, 0, 200)));
    EXPECT_TRUE(locators.Passed(1, 2, SPM::V3d(50, 0, 200.5f)));
    EXPECT_EQ(1u, locators.Progress(1, SPM::V3d(0, 0, 200)));
    // 390 is beyond locator 3's z of 200 plus 90 only in part: from index 1 the answer is still
    // the next one, 2.
    EXPECT_EQ(2u, locators.Progress(1, SPM::V3d(0, 0, 201)));
    // One step at a time, and the finish keeps its index.
    EXPECT_EQ(2u, locators.Progress(1, SPM::V3d(0, 0, 390)));
    EXPECT_EQ(4u, locators.Progress(4, SPM::V3d(0, 0, 9000)));
}

// Main locators get indices 0 to 9 and the side branch 10 to 13. It leaves from one before the
// main locator nearest its start and returns to one after the one nearest its end.
TEST_F(LocatorsTest, ASideBranchJoinsTheMainCourse)
{
    // Main course z 0..900; the variant at x 300 runs z 300..600 and rejoins.
    locators.Build({Straight(0, 0, 10), Straight(300, 3, 4)}, 2);
    ASSERT_EQ(14u, locators.GetCount());
    const auto& side = locators.GetBranch(1);
    EXPECT_EQ(10u, side.first);
    EXPECT_EQ(4u, side.count);
    EXPECT_EQ(2u, side.joinFrom); // nearest of z 300 is locator 3
    EXPECT_EQ(7u, side.joinTo);   // nearest of z 600 is locator 6
    // Nearest works in both directions between the branches: 3 and 10 both lie at z 300.
    EXPECT_EQ(10u, locators.Nearest(3));
    EXPECT_EQ(3u, locators.Nearest(10));
    EXPECT_TRUE(locators.IsBranchingPoint(2));
    EXPECT_FALSE(locators.IsBranchingPoint(3));
    EXPECT_EQ(7u, locators.Next(13));
    EXPECT_EQ(8u, locators.Farther(12, 3)); // 13, then 7, 8
    EXPECT_EQ(9u, locators.Next(9));

    // At the branching point the skier jumps two ahead on the nearer branch.
    EXPECT_EQ(12u, locators.Progress(2, SPM::V3d(290, 0, 401)));
    EXPECT_EQ(4u, locators.Progress(2, SPM::V3d(10, 0, 401)));
    EXPECT_EQ(2u, locators.Progress(2, SPM::V3d(10, 0, 250)));
}

TEST_F(LocatorsTest, AJoinPastTheEndIsClampedOnLookup)
{
    // A negative zone size is stored as 0. The joins do not depend on it: they are still one
    // before and one after the nearest main locators, 2 and 4.
    locators.Build({Straight(0, 0, 5), Straight(200, 2, 3)}, -4);
    EXPECT_EQ(0u, locators.GetBranchingZoneSize());
    const auto& side = locators.GetBranch(1);
    EXPECT_EQ(1u, side.joinFrom);
    EXPECT_EQ(5u, side.joinTo); // one past the main course's last
    EXPECT_EQ(5u, locators.Next(7));
    // The first step goes from 7 to the join, 5, and the second to 6.
    EXPECT_EQ(6u, locators.Farther(7, 2));
    EXPECT_EQ(7u, locators.GetLocator(99).index);
}

// Builds the course from script tables. Two of the six main entries are unusable, one without
// GetPhysicMatrix and one whose function returns a number; they are dropped and the rest close up.
TEST_F(LocatorsTest, LoadAsksTheScriptsAndSkipsBadLocators)
{
    ASSERT_EQ(0, lua->DoString(
        "local function L(x, z) return { GetPhysicMatrix = function(self)"
        "  return { right = {1,0,0}, up = {0,1,0}, at = {0,0,1}, pos = {x,0,z} } end } end\n"
        "Alpena = { Locators = { GetLocatorBranches = function(self)"
        "  assert(self == Alpena.Locators)"
        "  return { { L(0,0), L(0,100), {}, { GetPhysicMatrix = function() return 3 end }, L(0,200), L(0,300) },"
        "           { L(150,100), L(150,200) } } end } }"));
    Alpena::AlpenaLuaAccessor design;
    design.branchingZoneSize = 1;
    locators.Load(lua, design);
    // Four main locators at 0 to 3 and two on the side at 4 and 5, so index 3 is the one at z 300.
    ASSERT_EQ(6u, locators.GetCount());
    EXPECT_EQ(2u, locators.GetBranchCount());
    EXPECT_EQ(300.0f, locators.GetLocator(3).matrix.pos.z);
    EXPECT_EQ(1u, locators.GetLocator(4).branch);
    EXPECT_EQ(4u, locators.GetLocator(4).index);
    EXPECT_EQ(0u, locators.GetBranch(1).joinFrom);
    EXPECT_EQ(3u, locators.GetBranch(1).joinTo);
    EXPECT_EQ(1u, locators.GetBranchingZoneSize());
    // One log line for each bad entry, whichever of the two texts it carries.
    EXPECT_EQ(2u, Logged(log, "GetPhysicMatrix") + Logged(log, "no matrix"));

    // No branches from the scripts: empty.
    ASSERT_EQ(0, lua->DoString("Alpena.Locators.GetLocatorBranches = function() return nil end"));
    // Load replaces the previous course, so the six locators are gone and not kept as a fallback.
    locators.Load(lua, design);
    EXPECT_EQ(0u, locators.GetCount());
    ASSERT_EQ(0, lua->DoString("Alpena = nil"));
    locators.Load(lua, design);
    EXPECT_EQ(0u, locators.GetCount());
}

} // namespace
