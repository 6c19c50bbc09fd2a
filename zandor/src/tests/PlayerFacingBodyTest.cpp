// The players' facing rules over real physic elements: the ball's and the
// target's bodies and the player's own body axis.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/PhysicWorld.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/GroundMotionFunction.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/PlayerMotionCallbacks.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;

class PlayerFacingBodyTest : public BallTesting::BallTrajectoryFixture
{
protected:
    PlayerFacingBodyTest()
    {
        events->RegisterEventDef("OnTakeBall", {}, 0, false, false);
        ghost.SetHsmHolder(&holder);
        state->GetGlobals().SetObject("g", holder.GetLuaObject(state));
    }
    ~PlayerFacingBodyTest() override
    {
        for (auto& entry : data)
            delete entry.second;
        state->GetGlobals().SetNil("g");
        ghost.SetHsmHolder(nullptr);
    }

    // A sphere body at the position, its element's table the global `global`.
    LSD::Object* MakeBody(const std::string& name, const SPM::V3d& position, const std::string& global)
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
        actor->CreateGeom<PHY::Geoms::SphereDef>("sphere")->Radius = 11.0f;
        LSD::Object* element = world.Make(name, std::move(physics), new LSDTest::FakeModel);
        Place(*element, position);
        state->GetGlobals().SetObject(global.c_str(), element->GetLuaObject(state));
        return element;
    }

    // Node and body both at the position.
    static void Place(LSD::Object& element, const SPM::V3d& position)
    {
        element.SetPos(position);
        element.UpdateModelToPhysic();
    }

    // The body where it is, the scene node moved elsewhere without it.
    static void MoveNodeOnly(LSD::Object& element, const SPM::V3d& position)
    {
        const SPM::V3d body = element.GetPhysicPos();
        element.SetPos(position);
        ASSERT_TRUE(Near(element.GetPhysicPos(), body));
        ASSERT_TRUE(Near(element.GetWorldPosition(), position));
    }

    void HoldTheBall(bool holds)
    {
        ASSERT_EQ(Run(std::string("function g:HasBall() return ") + (holds ? "true" : "false") + " end"), "");
    }

    LSDTest::PhysicWorld world;
    std::map<std::string, float> attributes;
    AnimTesting::RecordingInitializer initializer{"Ghost", &dispatcher, attributes};
    Zandor::HsmGhost ghost{initializer};
    HSM::HsmAgentHolderLua holder{&ghost};
    GT::CollisionDataMap data;
};

TEST_F(PlayerFacingBodyTest, HoldingTheBallTheStandFacesItsOwnBodyAxisEvenUpward)
{
    LSD::Object* const player = MakeBody("Player", SPM::V3d(0, 0, 0), "player");
    LSD::Object* const ball = MakeBody("Ball", SPM::V3d(0, 0, -50), "ball");
    ghost.SetPlayerElement(player);
    auto& look = Make<Zandor::StandLookAtBallFunction>("StandLookAtBallFunction", "look");
    ASSERT_EQ(Run("look:Reset({originPosition = {0, 0, 0}, ball = ball, agent = g})"), "");
    ASSERT_EQ(look.GetElementToLookAt(), ball);
    ASSERT_EQ(look.GetAgent(), &ghost);

    // Without the ball: towards the ball, whatever way the body points.
    HoldTheBall(false);
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d(0, 0, -1), 1e-4f));

    HoldTheBall(true);
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d(0, 0, 1), 1e-4f));
    player->SetAngle(SPM::V3d(0, 90, 0));
    player->UpdateModelToPhysic();
    const SPM::V3d turned = look.ComputeDirection(0);
    EXPECT_NEAR(std::fabs(turned.x), 1.0f, 1e-4f) << BallTesting::ToText(turned);
    EXPECT_NEAR(turned.z, 0.0f, 1e-4f);
    // Pitched straight up or down: not flattened into the ground.
    for (float pitch : {90.0f, -90.0f}) {
        player->SetAngle(SPM::V3d(pitch, 0, 0));
        player->UpdateModelToPhysic();
        const SPM::V3d axis = look.ComputeDirection(0);
        EXPECT_NEAR(std::fabs(axis.y), 1.0f, 1e-4f) << pitch << ": " << BallTesting::ToText(axis);
        EXPECT_TRUE(Near(axis, player->GetPhysicAxisZ())) << pitch;
    }
    // Let go: the ball again.
    HoldTheBall(false);
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d(0, 0, -1), 1e-4f));
}

TEST_F(PlayerFacingBodyTest, TheStandFacesTheElementsSceneNodeAndFollowsIt)
{
    LSD::Object* const target = MakeBody("Target", SPM::V3d(30, 80, 40), "target");
    auto& look = Make<Zandor::StandLookAtElementFunction>("StandLookAtElementFunction", "look");
    ASSERT_EQ(Run("look:Reset({originPosition = {0, 0, 0}, elementToLookAt = target})"), "");
    ASSERT_EQ(look.GetElementToLookAt(), target);
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d(0.6f, 0, 0.8f), 1e-5f));
    // The node, not the body; read again at each call.
    MoveNodeOnly(*target, SPM::V3d(-300, 0, 400));
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d(-0.6f, 0, 0.8f), 1e-5f));
    // Straight above the origin: no facing.
    MoveNodeOnly(*target, SPM::V3d(0.0005f, 500, 0.0005f));
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d::Zero()));
    // The ball rule without an agent is the same rule with the ball.
    auto& ball = Make<Zandor::StandLookAtBallFunction>("StandLookAtBallFunction", "ballLook");
    ASSERT_EQ(Run("ballLook:Reset({originPosition = {0, 0, 1000}, ball = target})"), "");
    EXPECT_TRUE(Near(ball.ComputeDirection(0), SPM::V3d(0, 0, -1), 1e-4f));
}

TEST_F(PlayerFacingBodyTest, WaitingToReceiveFacesTheBallsBodyAndHandsItOn)
{
    LSD::Object* const player = MakeBody("Player", SPM::V3d(0, 0, 0), "player");
    LSD::Object* const ball = MakeBody("Ball", SPM::V3d(300, 150, -400), "ball");
    ghost.SetPlayerElement(player);
    auto& wait = Make<Zandor::WaitBeforeReceiveStandFunction>("WaitBeforeReceiveStandFunction", "receive");
    ASSERT_EQ(Run("receive:Reset({eventSource = 'Me', takeBallTime = 350, takeBallEventName = 'OnTakeBall', "
                  "ball = ball, agent = g, originPosition = {0, 0, 0}})"),
              "");
    ASSERT_EQ(wait.GetBall(), ball);
    ASSERT_EQ(wait.GetAgent(), &ghost);
    EXPECT_TRUE(Near(wait.ComputeDirection(0), SPM::V3d(0.6f, 0, -0.8f), 1e-4f));
    // The body, not the node; the ball is followed in its flight.
    MoveNodeOnly(*ball, SPM::V3d(-900, 0, 0));
    EXPECT_TRUE(Near(wait.ComputeDirection(100), SPM::V3d(0.6f, 0, -0.8f), 1e-4f));
    Place(*ball, SPM::V3d(-400, 20, -300));
    EXPECT_TRUE(Near(wait.ComputeDirection(200), SPM::V3d(-0.8f, 0, -0.6f), 1e-4f));
    // Right above the player: no facing.
    Place(*ball, SPM::V3d(0.005f, 150, 0.005f));
    EXPECT_TRUE(Near(wait.ComputeDirection(300), SPM::V3d::Zero()));

    // At the take-ball time the stand looks at the same ball for the same agent.
    Place(*ball, SPM::V3d(300, 150, -400));
    auto* const receiveEnd =
        MakeCallback<Zandor::WaitBeforeReceiveStandTimeOutCollisionCallback, Zandor::WaitBeforeReceiveStandFunction>(
            "WaitBeforeReceiveStandTimeOutCollision", "WaitBeforeReceiveStandFunction");
    ASSERT_NE(receiveEnd, nullptr);
    auto* const stand = dynamic_cast<Zandor::StandLookAtBallFunction*>(receiveEnd->ComputeCollision(wait, 350, data));
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->GetElementToLookAt(), ball);
    EXPECT_EQ(stand->GetAgent(), &ghost);
    HoldTheBall(false);
    EXPECT_TRUE(Near(stand->ComputeDirection(0), SPM::V3d(0.6f, 0, -0.8f), 1e-4f));
    HoldTheBall(true);
    EXPECT_TRUE(Near(stand->ComputeDirection(0), player->GetPhysicAxisZ()));
    EXPECT_EQ(data.size(), 1u);
    delete receiveEnd;
}

TEST_F(PlayerFacingBodyTest, TheJumpStepsFaceTheElementsBodyFromTheirOriginAndHandItOn)
{
    LSD::Object* const target = MakeBody("Basket", SPM::V3d(0, 305, 300), "basket");
    auto& wait = Make<Zandor::WaitBeforeJumpLookAtElementFunction>("WaitBeforeJumpLookAtElementFunction", "wait");
    ASSERT_EQ(Run("wait:Reset({originPosition = {0, 0, 0}, elementToLookAt = basket, waitDuration = 300, "
                  "jumpSpeed = {0, 0.5, 0}, gravity = {0, -0.001, 0}})"),
              "");
    ASSERT_EQ(wait.GetElementToLookAt(), target);
    EXPECT_TRUE(Near(wait.ComputeDirection(0), SPM::V3d(0, 0, 1), 1e-4f));
    // The body, not the node.
    MoveNodeOnly(*target, SPM::V3d(-500, 0, 0));
    EXPECT_TRUE(Near(wait.ComputeDirection(0), SPM::V3d(0, 0, 1), 1e-4f));

    auto* const impulsion = dynamic_cast<Zandor::JumpImpulsionLookAtElementFunction*>(wait.CreateNextFunction());
    ASSERT_NE(impulsion, nullptr);
    EXPECT_EQ(impulsion->GetElementToLookAt(), target);
    auto* const flight = dynamic_cast<Zandor::JumpLookAtElementFunction*>(impulsion->CreateNextFunction());
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->GetElementToLookAt(), target);
    // Read at each call: the body moved, every step turns with it, the flight
    // from its origin and not from where it is in the air.
    Place(*target, SPM::V3d(300, 305, 400));
    EXPECT_TRUE(Near(impulsion->ComputeDirection(0), SPM::V3d(0.6f, 0, 0.8f), 1e-4f));
    ASSERT_TRUE(Near(flight->ComputePos(500), SPM::V3d(0, 125, 0), 1e-2f));
    EXPECT_TRUE(Near(flight->ComputeDirection(500), SPM::V3d(0.6f, 0, 0.8f), 1e-4f));
    flight->SetOrigin(SPM::V3d(300, 0, 0));
    EXPECT_TRUE(Near(flight->ComputeDirection(500), SPM::V3d(0, 0, 1), 1e-4f));
    // Over the origin: no facing.
    Place(*target, SPM::V3d(300.003f, 305, 0.004f));
    EXPECT_TRUE(Near(flight->ComputeDirection(0), SPM::V3d::Zero()));

    // A table that is not a physic element: none, and no facing.
    ASSERT_EQ(Run("wait:Reset({originPosition = {0, 0, 0}, elementToLookAt = g})"), "");
    EXPECT_EQ(wait.GetElementToLookAt(), nullptr);
    EXPECT_TRUE(Near(wait.ComputeDirection(0), SPM::V3d::Zero()));
}

} // namespace
