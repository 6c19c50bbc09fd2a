// What a level's elements draw for debugging, flag by flag.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/TriggerComponents.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"

namespace {

// Draws through the real physics manager and batch renderer singletons, so each test has to leave
// them as it found them; the element services are replaced by fakes or defaults.
class LevelDebugDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        physics = PHY::PhysicManager::GetInstance();
        physics->Init();
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{};
        batch = DPY::BatchRenderer::GetInstance();
        batch->ResetDebugFlags();
        batch->ClearRecorded();
    }
    void TearDown() override
    {
        // The level goes first, while the physics world that holds the trigger's sphere still
        // exists. Only then are the collisions, the world and the managers released.
        level.reset();
        batch->ResetDebugFlags();
        batch->ClearRecorded();
        DPY::BatchRenderer::ReleaseInstance();
        physics->ClearAllCollisions();
        physics->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }
    // A distance trigger of radius 3 in the level, no body of its own.
    LSD::DistanceTriggerComponent& AddZone()
    {
        auto* zone = new LSD::Object(information, &computations, &render);
        zone->SetElementName("zone");
        zone->Initialize(definition);
        zone->SetLevel(level.get());
        level->AddObject(zone);
        // Set before the components are told that the element is initialized, so the distance is
        // there when the trigger sets itself up.
        zone->SetAttribute(SYS::Symbol::FromCString("ActivationDistance"), 3.0);
        auto* trigger = new LSD::DistanceTriggerComponent;
        zone->AddComponent(trigger);
        // The components are notified by hand here, since the trigger was added after Initialize
        // had run.
        for (LSD::ElementComponent* component : zone->GetComponents())
            component->OnElementInitialized();
        return *trigger;
    }
    void Draw()
    {
        // Drops the output of the previous draw, so the counts in a test belong to one DebugDraw.
        batch->ClearRecorded();
        level->DebugDraw();
    }

    PHY::PhysicManager* physics = nullptr;
    DPY::BatchRenderer* batch = nullptr;
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LSD::ObjectDef definition{"Zone", "object"};
    // Declared last so that it is destroyed before the fakes and the definition its elements point
    // to.
    std::unique_ptr<LSD::Level> level = std::make_unique<LSD::Level>();
};

TEST_F(LevelDebugDrawTest, FlagsSwitchTheElementOverlaysAndTheTriggerSphere)
{
    LSD::DistanceTriggerComponent& trigger = AddZone();
    // The sphere and its shape exist from the start, so the empty output of the first draw is due
    // to the flags and not to a missing body.
    ASSERT_NE(trigger.GetSphereActor(), nullptr);
    ASSERT_FALSE(trigger.GetSphereActor()->GetGeoms().empty());

    Draw();
    EXPECT_TRUE(batch->GetTexts().empty());
    EXPECT_TRUE(batch->GetQueuedVertices().empty());

    // The level draws each element once, its name with it.
    batch->SetDebugFlag(24, true);
    Draw();
    ASSERT_EQ(batch->GetTexts().size(), 1u);
    EXPECT_EQ(batch->GetTexts()[0].text, "zone");
    EXPECT_TRUE(batch->GetQueuedVertices().empty());

    batch->SetDebugFlag(24, false);
    // The name flag is switched off first, so the vertices expected below come from flag 1 alone.
    batch->SetDebugFlag(1, true);
    Draw();
    EXPECT_FALSE(batch->GetQueuedVertices().empty());
}

} // namespace
