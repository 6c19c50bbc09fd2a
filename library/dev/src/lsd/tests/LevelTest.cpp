// A level owns its elements and components and drains the graphic changes
// queued for it within a deadline.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Appends a line to a list owned by the test whenever the level computes, clears or deletes it, so
// a test can check which calls arrived and in what order. The list is held by reference and the
// destructor writes to it too, so the component has to be deleted while the list still exists.
class RecordingComponent : public LSD::LevelComponent
{
public:
    RecordingComponent(LSD::Level& level, std::string name, std::vector<std::string>& calls)
        : LSD::LevelComponent(level), name(std::move(name)), calls(calls)
    {
    }
    ~RecordingComponent() override { calls.push_back(name + " deleted"); }
    std::string GetName() const override { return name; }
    void Compute() override { calls.push_back(name + " computed"); }
    void OnClear() override { calls.push_back(name + " cleared"); }

private:
    std::string name;
    std::vector<std::string>& calls;
};

class LevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The level was already made by its member initializer when this runs. Assigning default
        // services drops any pointers a previous test may have put into that shared object.
        manager = PHY::PhysicManager::GetInstance();
        manager->Init();
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
    }
    void TearDown() override
    {
        // The level goes first so that the elements it owns are destroyed while the physics world
        // and manager still exist. Left to the unique_ptr, that would happen only after TearDown
        // had released both.
        level.reset();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }

    // Added to the level, which owns it.
    template <class Kind = LSD::Object>
    Kind* Add(const std::string& name)
    {
        // A raw pointer is enough, because AddToLevel hands the element to the level. Name,
        // definition and level are set before the element is listed.
        Kind* const element = new Kind(information, &computations, &render);
        element->SetElementName(name);
        element->Initialize(definition);
        element->SetLevel(level.get());
        element->AddToLevel(*level);
        return element;
    }

    PHY::PhysicManager* manager = nullptr;
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LSD::ObjectDef definition{"Crate", "object"};
    std::unique_ptr<LSD::Level> level{new LSD::Level};
};

TEST_F(LevelTest, FindersCountAgentsFirst)
{
    LSD::Object* const crate = Add("crate");
    LSD::Agent* const bob = Add<LSD::Agent>("bob");
    LSD::Object* const twin = Add("bob");
    // Agents take the low indices whatever the order of adding: bob gets 0 although crate came
    // first, then the objects follow in their own order as 1 and 2. An index past the end, here 3,
    // gives null.
    EXPECT_EQ(level->GetElementByIndex(0), bob);
    EXPECT_EQ(level->GetElementByIndex(1), crate);
    EXPECT_EQ(level->GetElementByIndex(2), twin);
    EXPECT_EQ(level->GetElementByIndex(3), nullptr);
    // An agent and an object share this name, and the agent is found first. FindAgent looks at
    // agents only, so the object crate is not an answer for it.
    EXPECT_EQ(level->FindElement("bob"), bob);
    EXPECT_EQ(level->FindAgent("crate"), nullptr);
    EXPECT_EQ(level->FindElement("crate"), crate);
    EXPECT_TRUE(level->IsFresh());
    EXPECT_TRUE(level->IsAccepting());
    EXPECT_EQ(level->GetVersion(), 0.0f);
}

TEST_F(LevelTest, RemoveElementWithdrawsChangesEvenWhenUnlisted)
{
    std::unique_ptr<LSD::Object> stray(new LSD::Object(information, &computations, &render));
    stray->Initialize(definition);
    // The element knows its level but AddToLevel is never called, so its change is queued while
    // the level does not list it. The test keeps ownership.
    stray->SetLevel(level.get());
    stray->PostDeferredCall([] {});
    ASSERT_EQ(level->GetGraphicChangeCount(), 1u);
    // False means only that the element was not listed. Its queued change is withdrawn and its
    // level pointer reset all the same, otherwise the queue would keep a change for an element
    // that dies with this test.
    EXPECT_FALSE(level->RemoveElement(stray.get()));
    EXPECT_EQ(level->GetGraphicChangeCount(), 0u);
    EXPECT_EQ(stray->GetLevel(), nullptr);
    EXPECT_FALSE(level->RemoveElement(nullptr));

    // Until the removal succeeds both the level and this unique_ptr hold the element.
    // RemoveElement gives it up without deleting it, which leaves the unique_ptr to delete it
    // once.
    std::unique_ptr<LSD::Object> listed(Add("listed"));
    EXPECT_TRUE(level->RemoveElement(listed.get()));
    EXPECT_EQ(level->GetElementByIndex(0), nullptr);
}

TEST_F(LevelTest, GraphicChangesRunOldestFirstWithinTheDeadline)
{
    LSD::Object* const crate = Add("crate");
    std::vector<int> runs;
    for (int change = 1; change <= 3; ++change)
        crate->PostDeferredCall([&runs, change] { runs.push_back(change); });
    EXPECT_EQ(level->GetGraphicChangeCount(), 3u);

    const uint32_t now = uint32_t(SYS::GetPreciseTime());
    // The deadline is a point in time, not a duration. One step before now has already passed, so
    // nothing runs and all three changes stay queued. The test for zero keeps the unsigned
    // subtraction from wrapping to 4294967295, which would be a deadline far ahead.
    level->ApplyGraphicChanges(now > 0 ? now - 1 : 0);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(level->GetGraphicChangeCount(), 3u);

    level->ApplyGraphicChanges(now + 60000);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(level->GetGraphicChangeCount(), 0u);
}

TEST_F(LevelTest, ClearResetsAllAndDeletesOnlyUnkept)
{
    std::vector<std::string> calls;
    level->AddComponent(new RecordingComponent(*level, "score", calls));
    Add("kept");
    Add<LSD::Agent>("agent");
    // Elements are kept by default, so the object and the agent both survive. The component is
    // told to clear but is not deleted.
    level->Clear();
    EXPECT_EQ(level->GetObjects().size(), 1u);
    EXPECT_EQ(level->GetAgents().size(), 1u);
    EXPECT_EQ(calls, std::vector<std::string>{"score cleared"});

    LSD::Object* const painted = Add("painted");
    // Without the keep flag the next Clear deletes this element and the pointer dangles, so the
    // checks below look it up by name.
    painted->ClearKeepOnLevelClear();
    level->Clear();
    EXPECT_EQ(level->FindElement("painted"), nullptr);
    EXPECT_NE(level->FindElement("kept"), nullptr);
    EXPECT_NE(level->GetComponent("score"), nullptr);

    // Drops the line left by the second Clear, so that the comparison after Compute sees that call
    // alone.
    calls.clear();
    level->Compute();
    EXPECT_EQ(calls, std::vector<std::string>{"score computed"});
    // An unknown name is ignored. Removing score deletes it while the list it writes to is still
    // in scope.
    level->RemoveComponent("nothing");
    level->RemoveComponent("score");
    EXPECT_EQ(calls.back(), "score deleted");
    EXPECT_EQ(level->GetComponent("score"), nullptr);
}

TEST_F(LevelTest, LazyCallbackRegister)
{
    int first = 0;
    int second = 0;
    level->RegisterLazyCallback(&first);
    level->RegisterLazyCallback(&second);
    level->UnregisterLazyCallback(&first);
    // A second unregistering of the same address has no effect, and the other entry stays
    // registered.
    level->UnregisterLazyCallback(&first);
    EXPECT_FALSE(level->HasLazyCallback(&first));
    EXPECT_TRUE(level->HasLazyCallback(&second));
    level->ClearLazyCallbacks();
    EXPECT_FALSE(level->HasLazyCallback(&second));
    level->SetAccepting(false);
    EXPECT_FALSE(level->IsAccepting());
}

} // namespace

namespace {

TEST(LevelCommandSetTest, SetsLoadFromTheCommandsPathAndReload)
{
    TST::TempDir dir;
    dir.WriteFile("Race.xml", "<bindings><command_group name='Race'><binary_command name='Boost'/></command_group>"
                              "</bindings>");
    dir.WriteFile("Broken.xml", "<bindings><command_group");
    LSDTest::TestLoaderInformation information;
    information.roots["Commands"] = dir.Path();
    LSD::Level level(&information);
    // The file name is resolved against the Commands root and the second argument matches the
    // command_group name in the file. The cut-off file and the missing one both answer false and
    // add nothing, so the count stays 1.
    EXPECT_TRUE(level.AddCommandSet("Race.xml", "Race"));
    EXPECT_FALSE(level.AddCommandSet("Broken.xml", "Race"));
    EXPECT_FALSE(level.AddCommandSet("Missing.xml", "Race"));
    ASSERT_EQ(level.GetCommandSetCount(), 1u);
    ASSERT_NE(level.GetCommandSetCategory(0), nullptr);
    EXPECT_TRUE(level.GetCommandSetCategory(0)->HasBinaryCommand("Boost"));
    level.UpdateCommandSets();

    dir.WriteFile("Race.xml", "<bindings><command_group name='Race'><binary_command name='Brake'/></command_group>"
                              "</bindings>");
    // Reloading reads the file again and replaces the category's content instead of merging it:
    // Brake appears and Boost is gone.
    level.ReloadCommandSets();
    ASSERT_NE(level.GetCommandSetCategory(0), nullptr);
    EXPECT_TRUE(level.GetCommandSetCategory(0)->HasBinaryCommand("Brake"));
    EXPECT_FALSE(level.GetCommandSetCategory(0)->HasBinaryCommand("Boost"));

    // A level made without loader information has no Commands root to look in, so even a file that
    // loaded above is refused.
    LSD::Level without;
    EXPECT_FALSE(without.AddCommandSet("Race.xml", "Race"));
}

} // namespace
