// Elements carried by or turned to the camera, and heads that look at the
// local player.
#include "library/dev/src/lsd/CameraComponents.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using LSDTest::ElementWorld;
using LSDTest::FakeModel;
using LSDTest::TestElement;

// The tolerance applies to each axis by itself, so a vector passes while no single component is
// off by more than 1e-4, whatever the length of the difference.
void ExpectNear(const SPM::V3d& actual, const SPM::V3d& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Counts the physics syncs asked of it.
class PhysicalElement : public TestElement
{
public:
    using TestElement::TestElement;
    // Replaces the model-to-physics step with a counter, so a test can tell how often a component
    // asked for it without needing a body.
    void UpdateModelToPhysic() override { ++syncs; }
    int syncs = 0;
};

class CameraComponentsTest : public ::testing::Test
{
protected:
    void PlaceCamera(const SPM::Mtx4x3& matrix) { world.render.camera.SetLocalMatrix(matrix); }

    // Elements are built on pointers into this world. It sits in the base fixture, so elements
    // held by a derived fixture are destroyed before it.
    ElementWorld world;
};

TEST_F(CameraComponentsTest, AttachedElementKeepsTheCameraPositionAndItsPhysicsFollows)
{
    PhysicalElement element(&world.parameters, &world.computations, &world.render);
    element.Initialize(world.definition);
    element.SetAttribute(LSD::Key::AttachToCamera, 1);
    element.CreateComponentsFromAttributes();
    LSD::ElementComponent* const attach = element.GetComponent("AttachToCamera");
    ASSERT_NE(attach, nullptr);
    // The second, distant eye shows that the position is read from the camera at each Compute and
    // not kept from the first one.
    for (const SPM::V3d& eye : {SPM::V3d(1, 2, 3), SPM::V3d(-40, 5, 900)}) {
        PlaceCamera(SPM::Mtx4x3(eye));
        // Creating the components may already have synced, so the count is sampled here. The check
        // below then demands exactly one sync per Compute.
        const int before = element.syncs;
        attach->Compute();
        EXPECT_EQ(element.GetWorldPosition(), eye);
        EXPECT_EQ(element.syncs, before + 1);
    }
}

TEST_F(CameraComponentsTest, AutoFacingElementTurnsToTheCameraAndKeepsItsScale)
{
    std::unique_ptr<TestElement> element(world.Make("sign"));
    element->SetPos(SPM::V3d(10, 0, 0));
    element->SetScale(1, 2, 1);
    element->SetAttribute(LSD::Key::AutoFaceCamera, 1);
    element->CreateComponentsFromAttributes();
    SPM::Mtx3 view;
    // A turned view makes right and at differ from the world axes, so a component that merely
    // reset the rotation would fail.
    view.SetFromEulerAngles(0, 30, 0);
    PlaceCamera(SPM::Mtx4x3(view, SPM::V3d(0, 5, -50)));
    element->GetComponent("AutoFaceCamera")->Compute();
    const SPM::Mtx4x3& turned = element->GetTransform().GetLocalMatrix();
    // Facing the camera is a half turn about the camera's up: right and at change sign while up
    // keeps its own. The scale (1, 2, 1) then doubles up and leaves the other two at unit length.
    ExpectNear(turned.right, -view.right);
    ExpectNear(turned.up, view.up * 2.0f);
    ExpectNear(turned.at, -view.at);
    // The camera stands at (0, 5, -50), but turning must not move the element, so its position is
    // compared exactly.
    EXPECT_EQ(turned.pos, SPM::V3d(10, 0, 0));
}

class LookAtPlayerTest : public CameraComponentsTest
{
protected:
    // Both heads sit at this height, so the direction from one to the other is horizontal and the
    // expected vectors have y = 0.
    static constexpr float kHeadHeight = 160.0f;

    LookAtPlayerTest() : npc(world.Make("baker")), player(world.Make("player"))
    {
        npcModel = new FakeModel;
        npcModel->nodes["Head"].SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, kHeadHeight, 0)));
        npc->SetModel(npcModel);
        playerModel = new FakeModel;
        player->SetModel(playerModel);
        look = new LSD::LookAtPlayerComponent;
        // The fixture keeps look as a plain pointer for its checks and never deletes it; a test
        // that swaps the component must update look as well.
        npc->AddComponent(look);
        LSD::GetElementEngineServices().localPlayer = player.get();
    }

    // The player's head (when it has one) 160 above its feet.
    void PlacePlayer(const SPM::V3d& feet, bool withHead = true)
    {
        player->SetPos(feet);
        // Clearing first matters when withHead is false: a head placed by an earlier call would
        // otherwise still be found.
        playerModel->nodes.clear();
        if (withHead)
            playerModel->nodes["Head"].SetLocalMatrix(SPM::Mtx4x3(feet + SPM::V3d(0, kHeadHeight, 0)));
    }
    // One frame: the animation puts the head back, then the component runs.
    void Frame(uint32_t ms)
    {
        world.computations.delta = ms;
        // The matrix has no rotation, so the head starts each frame facing +Z. Any other direction
        // read afterwards is the work of this one Compute, not a sum of earlier turns.
        Head().SetLocalMatrix(SPM::Mtx4x3(SPM::V3d(0, kHeadHeight, 0)));
        look->Compute();
    }
    SPM::TNode& Head() { return npcModel->nodes["Head"]; }

    std::unique_ptr<TestElement> npc;
    std::unique_ptr<TestElement> player;
    FakeModel* npcModel = nullptr;
    FakeModel* playerModel = nullptr;
    LSD::LookAtPlayerComponent* look = nullptr;
};

TEST_F(LookAtPlayerTest, TracksOnlyBetweenTheRangeLimitsAndInFront)
{
    struct Case
    {
        SPM::V3d feet;
        LSD::LookAtPlayerComponent::State state;
    };
    // Both range limits are exclusive: 20 and 500 stay idle, 21 and 499 track. The point (0, 0,
    // -100) is in range but behind. The point (90, 0, 10) is about 90.6 away, yet some 84 degrees
    // off the facing direction, so the angle alone rules it out.
    const Case cases[] = {
        {SPM::V3d(0, 0, 20), LSD::LookAtPlayerComponent::Idle},
        {SPM::V3d(0, 0, 500), LSD::LookAtPlayerComponent::Idle},
        {SPM::V3d(0, 0, -100), LSD::LookAtPlayerComponent::Idle},
        {SPM::V3d(90, 0, 10), LSD::LookAtPlayerComponent::Idle},
        {SPM::V3d(0, 0, 21), LSD::LookAtPlayerComponent::Tracking},
        {SPM::V3d(0, 0, 499), LSD::LookAtPlayerComponent::Tracking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.feet.z);
        // A fresh component for each row keeps the state of the row before out of the result. The
        // old one is removed by name before the new one is added, so the name can mean only the
        // old one.
        look = new LSD::LookAtPlayerComponent;
        npc->RemoveComponent("LookAtPlayer");
        npc->AddComponent(look);
        PlacePlayer(c.feet);
        Frame(40);
        EXPECT_EQ(look->GetState(), c.state);
    }
}

TEST_F(LookAtPlayerTest, LongFramesSnapTheHeadAndItTurnsBackToIdle)
{
    PlacePlayer(SPM::V3d(15, 0, 15));
    // ShortFramesTurnPartWay expects a factor of 0.3 for 100 ms. In proportion 400 ms would give
    // 1.2, and the direction expected here is the end of the turn, not a point past it.
    Frame(400);
    ASSERT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Tracking);
    const SPM::V3d toPlayer = SPM::V3d(1, 0, 1).GetNormalized();
    ExpectNear(look->GetCurrentDirection(), toPlayer);
    const SPM::Mtx4x3& head = Head().GetWorldMatrix();
    ExpectNear(head.at, toPlayer);
    ExpectNear(head.pos, SPM::V3d(0, kHeadHeight, 0));
    // A unit up vector shows that aiming the head added no scale to its matrix.
    EXPECT_NEAR(std::sqrt(head.up.GetSquaredLength()), 1.0f, 1e-4f);

    PlacePlayer(SPM::V3d(0, 0, 800));
    // At 800 the player is out of range. The way back takes three long frames: the first leaves
    // Tracking, the second has the head at +Z but still reports Returning, and the third reports
    // Idle.
    Frame(400);
    EXPECT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Returning);
    Frame(400);
    EXPECT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Returning);
    ExpectNear(Head().GetWorldMatrix().at, SPM::V3d(0, 0, 1));
    Frame(400);
    EXPECT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Idle);
}

TEST_F(LookAtPlayerTest, ShortFramesTurnPartWay)
{
    PlacePlayer(SPM::V3d(20, 0, 20));
    Frame(100);
    ASSERT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Tracking);
    // The direction is blended in a straight line and then normalized, not turned by a share of
    // the angle. With 0.3 the blend is (0.212, 0, 0.912), or (0.227, 0, 0.974) at unit length:
    // about 13.1 degrees, where 0.3 of 45 would be 13.5.
    const SPM::V3d expected = SPM::V3d::Lerp(SPM::V3d(0, 0, 1), SPM::V3d(1, 0, 1).GetNormalized(), 0.3f).GetNormalized();
    ExpectNear(look->GetCurrentDirection(), expected);
    ExpectNear(Head().GetWorldMatrix().at, expected);
}

TEST_F(LookAtPlayerTest, PlayerWithoutHeadIsLookedAtAtTheDefaultHeight)
{
    TST::LogCapture log;
    PlacePlayer(SPM::V3d(0, 0, 100), false);
    Frame(40);
    EXPECT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Tracking);
    // The fallback adds 170 to the feet, so (0, 0, 100) gives (0, 170, 100). This differs from the
    // 160 of kHeadHeight, so the two cannot be confused.
    EXPECT_EQ(look->GetPlayerHeadMatrix().pos, SPM::V3d(0, 170, 100));
    EXPECT_TRUE(log.Contains("Player has no hot point 'Head': using 170 cm as height", "WARN"));
}

TEST_F(LookAtPlayerTest, NothingHappensWithoutALoadedPlayer)
{
    // This spot is within range and straight ahead, so what keeps the state idle is first the
    // model that is not ready and then the null player.
    PlacePlayer(SPM::V3d(0, 0, 100));
    playerModel->ready = false;
    Frame(400);
    EXPECT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Idle);
    playerModel->ready = true;
    LSD::GetElementEngineServices().localPlayer = nullptr;
    Frame(400);
    EXPECT_EQ(look->GetState(), LSD::LookAtPlayerComponent::Idle);
    EXPECT_EQ(Head().GetWorldMatrix().at, SPM::V3d(0, 0, 1));
}

} // namespace
