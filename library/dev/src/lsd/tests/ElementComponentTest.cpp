// The element's component list: priority order, creation from attributes
// once per name, and what a reset keeps.
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/PathComponents.h"
#include "library/dev/src/lsd/TriggerComponents.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"

namespace {

using LSDTest::ElementWorld;
using LSDTest::TestElement;

// Does no work of its own and adds one to an int of the test's for each reset. The counter lives
// outside the component, so the test can read it without holding on to the component.
class ProbeComponent : public LSD::NamedComponent
{
public:
    ProbeComponent(const char* name, uint32_t priority, int* resets = nullptr)
        : NamedComponent(name, priority), resets(resets)
    {
    }
    // The counter is optional: probes that just take a place in the list pass none, and their
    // reset does nothing.
    void Reset() override
    {
        if (resets)
            ++*resets;
    }

private:
    int* resets;
};

// Keeps the order of the element's list, so comparing the result checks order as well as content.
std::vector<std::string> Names(const TestElement& element)
{
    std::vector<std::string> names;
    for (const LSD::ElementComponent* component : element.GetComponents())
        names.push_back(component->GetName());
    return names;
}

class ElementComponentTest : public ::testing::Test
{
protected:
    ElementWorld world;
};

TEST_F(ElementComponentTest, HigherPrioritiesComputeFirstAndEqualOnesKeepTheirOrder)
{
    std::unique_ptr<TestElement> element(world.Make());
    // The order of adding differs from the expected order. Late with 10 goes first although it is
    // added third, and Head with 5 goes ahead of the three components that the element already had
    // when it was made. First and Second, both 0, stay as they were added.
    element->AddComponent(new ProbeComponent("First", 0));
    element->AddComponent(new ProbeComponent("Second", 0));
    element->AddComponent(new ProbeComponent("Late", 10));
    element->AddComponent(new LSD::FollowPathComponent("tour", 1, 0, true));
    element->AddComponent(new ProbeComponent("Head", 5));
    element->AddComponent(new LSD::ScaleBoneComponent);
    const std::vector<std::string> expected = {"Late",      "FollowPath",   "ScaleBone",      "Head",
                                               "Billboard", "SoundEmitter", "TextureDownload", "First",
                                               "Second"};
    EXPECT_EQ(Names(*element), expected);
    EXPECT_EQ(element->GetComponent("Second")->GetElement(), element.get());
    // Lookup by name is case-sensitive, and an unknown name gives null.
    EXPECT_EQ(element->GetComponent("second"), nullptr);
}

// Counts its Compute calls; idle when told, and may remove another
// component from inside its Compute.
class CountingComponent : public LSD::NamedComponent
{
public:
    // The count is kept by reference in the test, so it can still be read after the element has
    // removed the component.
    CountingComponent(const char* name, int& computes) : NamedComponent(name), computes(computes) {}
    void Compute() override
    {
        ++computes;
        // This changes the element's list while the element is walking it, which is the case the
        // removal test needs.
        if (!removeOnCompute.empty())
            element->RemoveComponent(removeOnCompute);
    }
    void OnRendered(Renderer::RenderLists*) override { ++rendered; }
    void SetIdle(bool idle) { SetWantsCompute(!idle); }
    void SkipRendered() { SetWantsRendered(false); }
    std::string removeOnCompute;
    int rendered = 0;

private:
    int& computes;
};

TEST_F(ElementComponentTest, OnlyComponentsWithFrameWorkAreComputed)
{
    std::unique_ptr<TestElement> element(world.Make());
    int first = 0, second = 0;
    // The raw pointers let the test steer components that the element now holds. Once B has been
    // removed, b must not be used again; its count is still there in second.
    auto* const a = new CountingComponent("A", first);
    auto* const b = new CountingComponent("B", second);
    element->AddComponent(a);
    element->AddComponent(b);
    element->Compute();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    b->SetIdle(true);
    element->Compute();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    b->SetIdle(false);
    element->Compute();
    EXPECT_EQ(second, 2);

    // A component removed by another's Compute is not reached afterwards.
    a->removeOnCompute = "B";
    // A was added before B with the same priority, so it runs first and removes B before B's turn
    // in this same pass.
    element->Compute();
    EXPECT_EQ(element->GetComponent("B"), nullptr);
    element->Compute();
    // Compute ran five times and A took part in each. B ran in the first and third passes, was
    // idle in the second and gone from the fourth on, hence 2.
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 2);
}

TEST_F(ElementComponentTest, ADrawnElementTellsOnlyTheComponentsThatListen)
{
    std::unique_ptr<TestElement> element(world.Make());
    element->SetModel(new LSDTest::FakeModel);
    int computes = 0;
    auto* const listening = new CountingComponent("Listening", computes);
    auto* const deaf = new CountingComponent("Deaf", computes);
    deaf->SkipRendered();
    element->AddComponent(listening);
    element->AddComponent(deaf);
    element->Compute();
    // If nothing were drawn, the zero for the deaf component would prove nothing, so a failure
    // here ends the test.
    ASSERT_TRUE(element->AddToRenderLayer(0, -1));
    EXPECT_EQ(listening->rendered, 1);
    EXPECT_EQ(deaf->rendered, 0);
}

TEST_F(ElementComponentTest, AttributesCreateEachComponentOnce)
{
    std::unique_ptr<TestElement> element(world.Make());
    element->SetAttribute(LSD::Key::IsAlwaysVisible, 1);
    element->SetAttribute(LSD::Key::IsSkyBox, 1);
    element->SetAttribute(LSD::Key::IsDistanceTrigger, 1);
    element->SetAttribute(LSD::Key::IsCutSceneLauncher, 0);
    element->SetSymbolAttribute(LSD::Key::MotionPathToFollow, SYS::Symbol::FromCString("tour"));
    element->CreateComponentsFromAttributes();
    const std::vector<std::string> once = Names(*element);
    // The second call meets an element that already has its components. Comparing the whole list
    // would show a duplicate as well as a change of order.
    element->CreateComponentsFromAttributes();
    EXPECT_EQ(Names(*element), once);
    // Counts within the first pass, where comparing the two lists could not reveal a name created
    // twice. Each comparison adds 0 or 1.
    int alwaysVisible = 0;
    for (const std::string& name : once)
        alwaysVisible += name == "AlwaysVisible";
    EXPECT_EQ(alwaysVisible, 1);
    EXPECT_NE(element->GetComponent("DistanceTrigger"), nullptr);
    EXPECT_EQ(element->GetComponent("LuaTrigger"), nullptr);
    ASSERT_NE(element->GetComponent("FollowPath"), nullptr);
    // The path attribute was set last, yet its component leads the list: priority decides here
    // too.
    EXPECT_EQ(once.front(), "FollowPath");
}

TEST_F(ElementComponentTest, ResetDropsPathFollowersAndTriggersAndResetsTheRest)
{
    std::unique_ptr<TestElement> element(world.Make());
    int resets = 0;
    element->AddComponent(new LSD::FollowPathComponent("tour", 1, 0, true));
    element->AddComponent(new LSD::DistanceTriggerComponent);
    element->AddComponent(new ProbeComponent("Stays", 0, &resets));
    element->Reset();
    EXPECT_EQ(element->GetComponent("FollowPath"), nullptr);
    EXPECT_EQ(element->GetComponent("DistanceTrigger"), nullptr);
    EXPECT_NE(element->GetComponent("Billboard"), nullptr);
    EXPECT_NE(element->GetComponent("Stays"), nullptr);
    // Exactly one: the component that stays is reset once, even though others leave the list
    // during the same reset.
    EXPECT_EQ(resets, 1);
}

} // namespace
