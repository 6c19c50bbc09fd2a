// The players' motion laws: runs, tackles, standing and the facing rules.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/tests/support/AnimFixture.h"
#include "library/dev/src/hsm/HolderLua.h"
#include "zandor/src/GroundMotionFunction.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;

// These tests set motion laws up, from script tables through Reset or directly through Setup, and
// sample position, speed and facing at chosen times. Sample times count from the function's begin,
// while begin and end times themselves are absolute. A zero direction means no facing, and -1
// means there is no landing. Functions are often reset twice, because some values missing from the
// table are kept while others go back to their defaults. The jump test follows CreateNextFunction
// from the wait through the impulsion to the flight, to check what each step passes on.
class PlayerMotionFunctionTest : public BallTesting::BallTrajectoryFixture
{
};

TEST_F(PlayerMotionFunctionTest, ARunFacesItsBeginDirectionBackwardsInModeFour)
{
    auto& move = Make<Zandor::MoveFunction>("MoveFunction", "move");
    struct Case
    {
        int mode;
        SPM::V3d begin;
    };
    // One object goes through all the modes, with mode 4 first, so the following cases also show
    // that its reversed direction does not stay behind.
    for (const Case& c : {Case{4, SPM::V3d(-1, 0, 0)}, Case{0, SPM::V3d(1, 0, 0)}, Case{1, SPM::V3d(1, 0, 0)},
                          Case{2, SPM::V3d(1, 0, 0)}}) {
        ASSERT_EQ(Run("move:Reset({wantedDirection = " + std::to_string(c.mode) +
                      ", beginDirection = {1, 0, 0}, speed = {0.5, 0, 0}})"),
                  "");
        EXPECT_EQ(move.GetWantedDirectionMode(), c.mode);
        EXPECT_TRUE(Near(move.GetBeginDirection(), c.begin)) << c.mode;
        EXPECT_TRUE(Near(move.GetWantedDirection(), c.begin)) << c.mode;
        // Neither key is in the table, so these are the defaults: the usual arrival event and a
        // run that is not forced.
        EXPECT_EQ(move.GetArrivalEventName(), "OnGhostArrival");
        EXPECT_FALSE(move.IsForceMoving());
    }
    ASSERT_EQ(Run("move:Reset({wantedDirection = 1.9, defaultArrivalEventName = 'OnHere', forceMoving = true})"), "");
    // The mode is cut to a whole number, not rounded: 1.9 gives 1.
    EXPECT_EQ(move.GetWantedDirectionMode(), 1);
    EXPECT_EQ(move.GetArrivalEventName(), "OnHere");
    EXPECT_TRUE(move.IsForceMoving());
    EXPECT_FALSE(move.CanStop());
}

TEST_F(PlayerMotionFunctionTest, ARunMovesAtItsSpeedAndReachesItsWantedFacingAtTheEnd)
{
    Zandor::MoveFunction move;
    // The direction has length 2 on purpose: it tells a normalized facing, (1, 0, 0), from the
    // stored vector handed back unchanged, (2, 0, 0).
    move.Setup(SPM::V3d(0.2f, 0, 0), SPM::V3d(2, 0, 0), 0, "", false);
    move.SetOrigin(SPM::V3d(10, 0, 10));
    move.SetBeginTime(1000);
    move.SetEndTime(1500);
    // 10 + 0.2 * 250 = 60 along x; the absolute begin of 1000 plays no part in the sample time.
    EXPECT_TRUE(Near(move.ComputePos(250), SPM::V3d(60, 0, 10)));
    EXPECT_TRUE(Near(move.ComputeSpeed(250), SPM::V3d(0.2f, 0, 0)));
    EXPECT_TRUE(Near(move.ComputeDirection(0), SPM::V3d(1, 0, 0), 1e-3f));
    EXPECT_TRUE(Near(move.ComputeDirection(499), SPM::V3d(1, 0, 0), 1e-3f));
    // The run lasts 1500 - 1000 = 500. Up to 499 the facing is computed and has unit length; from
    // 500 on it is the wanted direction exactly as stored.
    EXPECT_TRUE(Near(move.ComputeDirection(500), SPM::V3d(2, 0, 0)));
    EXPECT_TRUE(Near(move.ComputeDirection(900), SPM::V3d(2, 0, 0)));
    // Open-ended: the wanted direction as stored.
    move.SetEndTime(0);
    EXPECT_TRUE(Near(move.ComputeDirection(10), SPM::V3d(2, 0, 0)));
}

TEST_F(PlayerMotionFunctionTest, ATackleSlidesToItsDestinationAndStays)
{
    auto& tackle = Make<Zandor::TackleFunction>("TackleFunction", "tackle");
    ASSERT_EQ(Run("tackle:Reset({originPosition = {0, 0, 0}, destinationPosition = {300, 0, "
                  "400}, velocity = 0.5, eventSource = 'A', eventDest = 'B'})"),
              "");
    EXPECT_TRUE(Near(tackle.GetDirection(), SPM::V3d(0.6f, 0, 0.8f), 1e-3f));
    EXPECT_TRUE(Near(tackle.ComputeDirection(10), SPM::V3d(0.6f, 0, 0.8f), 1e-3f));
    // 300 and 400 at a right angle make a distance of 500, which takes 1000 at 0.5.
    EXPECT_NEAR(tackle.GetDuration(), 1000.0, 0.5);
    // Halfway in time is halfway along the path.
    EXPECT_TRUE(Near(tackle.ComputePos(500), SPM::V3d(150, 0, 200), 0.2f));
    // From the end on, the destination itself is expected, under a tighter tolerance than the
    // halfway point: the tackle must not overshoot, however late it is sampled.
    for (double t : {1000.0, 1001.0, 50000.0})
        EXPECT_TRUE(Near(tackle.ComputePos(t), SPM::V3d(300, 0, 400))) << t;
    // The unit direction (0.6, 0, 0.8) times the velocity 0.5.
    EXPECT_TRUE(Near(tackle.ComputeSpeed(0), SPM::V3d(0.3f, 0, 0.4f), 1e-3f));
    EXPECT_EQ(tackle.GetEventSource(), "A");
    EXPECT_EQ(tackle.GetEventDest(), "B");

    // Velocity 0 or no distance: it stays where it is, with no speed.
    tackle.Setup("", "", SPM::V3d(5, 0, 5), SPM::V3d(300, 0, 400), 0.0);
    EXPECT_TRUE(Near(tackle.ComputePos(700), SPM::V3d(5, 0, 5)));
    EXPECT_TRUE(Near(tackle.ComputeSpeed(0), SPM::V3d::Zero()));
    tackle.Setup("", "", SPM::V3d(5, 0, 5), SPM::V3d(5, 0, 5), 0.5);
    EXPECT_TRUE(Near(tackle.ComputePos(700), SPM::V3d(5, 0, 5)));
    // Origin and destination are the same point, so there is no direction to normalize; the result
    // must be zero, not a division by zero.
    EXPECT_TRUE(Near(tackle.ComputeDirection(0), SPM::V3d::Zero()));
}

TEST_F(PlayerMotionFunctionTest, StandingFacesItsTargetFromTheOrigin)
{
    auto& stand = Make<Zandor::StandFunction>("StandFunction", "stand");
    ASSERT_EQ(Run("stand:Reset({originPosition = {1, 2, 3}})"), "");
    EXPECT_TRUE(Near(stand.ComputePos(400), SPM::V3d(1, 2, 3)));
    EXPECT_TRUE(Near(stand.ComputeDirection(0), SPM::V3d::Zero()));
    EXPECT_TRUE(stand.CanEndATrajectory());
    EXPECT_FALSE(stand.CanStop());

    auto& look = Make<Zandor::StandLookAtPosFunction>("StandLookAtPosFunction", "look");
    // On the ground the target is only 0.005 away, too near to give a direction. The height
    // difference of 50 does not count.
    ASSERT_EQ(Run("look:Reset({originPosition = {0, 0, 0}, posToLookAt = {0.003, 50, 0.004}})"),
              "");
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d::Zero()));
    // Same height, but now a distance of 1 on the ground, enough for a facing.
    ASSERT_EQ(Run("look:Reset({originPosition = {0, 0, 0}, posToLookAt = {0.6, 50, 0.8}})"), "");
    EXPECT_TRUE(Near(look.ComputeDirection(0), SPM::V3d(0.6f, 0, 0.8f), 1e-3f));

    // Not an element, or nothing: no facing, and the ball rule falls back the same way.
    auto& element = Make<Zandor::StandLookAtElementFunction>("StandLookAtElementFunction", "element");
    // `look` is the table of another motion function, so it is a real object of the wrong kind and
    // must resolve to null.
    ASSERT_EQ(Run("element:Reset({originPosition = {0, 0, 0}, elementToLookAt = look})"), "");
    EXPECT_EQ(element.GetElementToLookAt(), nullptr);
    EXPECT_TRUE(Near(element.ComputeDirection(0), SPM::V3d::Zero()));
    auto& ball = Make<Zandor::StandLookAtBallFunction>("StandLookAtBallFunction", "ballLook");
    ASSERT_EQ(Run("ballLook:Reset({originPosition = {7, 0, 0}, ball = look, agent = look})"), "");
    EXPECT_EQ(ball.GetAgent(), nullptr);
    EXPECT_EQ(ball.GetElementToLookAt(), nullptr);
    // The unusable ball and agent do not spoil the rest of the reset: the origin is still taken.
    EXPECT_TRUE(Near(ball.ComputePos(0), SPM::V3d(7, 0, 0)));
    EXPECT_TRUE(Near(ball.ComputeDirection(0), SPM::V3d::Zero()));
}

TEST_F(PlayerMotionFunctionTest, AJumpFliesUnderItsGravityAndKeepsItWhenResetWithout)
{
    auto& jump = Make<Zandor::JumpFunction>("JumpFunction", "jump");
    ASSERT_EQ(Run("jump:Reset({originPosition = {0, 0, 0}, jumpSpeed = {0.1, 0.5, 0}, "
                  "gravity = {0, -0.001, 0}, landingAnimDate = 120, climbingDuration = 200})"),
              "");
    // x = 0.1 * 500 = 50 and y = 0.5 * 500 - 0.001 * 500 * 500 / 2 = 250 - 125 = 125.
    EXPECT_TRUE(Near(jump.ComputePos(500), SPM::V3d(50, 125, 0), 1e-3f));
    // At 500 gravity has used up the vertical 0.5, so this is the top of the jump and just the
    // sideways speed is left.
    EXPECT_TRUE(Near(jump.ComputeSpeed(500), SPM::V3d(0.1f, 0, 0), 1e-5f));
    EXPECT_NEAR(jump.ComputePos(1000).y, 0.0, 1e-3);
    EXPECT_NEAR(jump.GetLandingTime(), 1000.0, 1e-3);
    EXPECT_EQ(jump.GetValues().landingAnimDate, 120.0);
    EXPECT_TRUE(jump.CanStop());
    EXPECT_FALSE(jump.CanEndATrajectory());

    // Of the values missing here gravity alone is checked to survive; the jump speed and the
    // climbing duration go back to 0.
    ASSERT_EQ(Run("jump:Reset({originPosition = {0, 0, 0}})"), "");
    EXPECT_TRUE(Near(jump.GetGravity(), SPM::V3d(0, -0.001f, 0), 1e-7f));
    EXPECT_TRUE(Near(jump.ComputeSpeed(0), SPM::V3d::Zero()));
    EXPECT_EQ(jump.GetValues().climbingDuration, 0.0);
    // No vertical speed or no gravity: no landing to wait for.
    EXPECT_EQ(jump.GetLandingTime(), -1.0);
}

TEST_F(PlayerMotionFunctionTest, AWaitHandsItsTargetToTheImpulsionAndTheFlight)
{
    auto& wait = Make<Zandor::WaitBeforeJumpLookAtPosFunction>("WaitBeforeJumpLookAtPosFunction", "wait");
    // The target is 500 up and 300 ahead; the facing expected below is flat, so the height is
    // dropped.
    ASSERT_EQ(Run("wait:Reset({originPosition = {0, 0, 0}, posToLookAt = {0, 500, 300}, "
                  "waitDuration = 300, impulseAnimDuration = 150, jumpImpulseEventName = 'OnImpulse', "
                  "jumpSpeed = {0, 0.5, 0}, gravity = {0, -0.001, 0}, "
                  "landingSpeed = {0.2, 0, 0}, eventSource = 'Me'})"),
              "");
    EXPECT_TRUE(Near(wait.ComputeDirection(0), SPM::V3d(0, 0, 1), 1e-3f));
    // The jump speed is already known but not applied: the player stays on the spot while waiting.
    EXPECT_TRUE(Near(wait.ComputePos(200), SPM::V3d::Zero()));
    EXPECT_FALSE(wait.CanStop());

    auto* const impulsion = dynamic_cast<Zandor::JumpImpulsionLookAtPosFunction*>(wait.CreateNextFunction());
    ASSERT_NE(impulsion, nullptr);
    EXPECT_EQ(impulsion->GetName(), "JumpImpulsionLookAtPosFunction");
    EXPECT_TRUE(Near(impulsion->ComputeDirection(0), SPM::V3d(0, 0, 1), 1e-3f));
    EXPECT_EQ(impulsion->GetJumpImpulseEventName(), "OnImpulse");
    EXPECT_EQ(impulsion->GetValues().impulseAnimDuration, 150.0);
    // The wait's own duration is not passed on, while the impulsion's 150 is.
    EXPECT_EQ(impulsion->GetValues().waitDuration, 0.0);
    // The player still stands during the impulsion; the jump speed first takes effect in the
    // flight below.
    EXPECT_TRUE(Near(impulsion->ComputeSpeed(0), SPM::V3d::Zero()));

    auto* const flight = dynamic_cast<Zandor::JumpLookAtPosFunction*>(impulsion->CreateNextFunction());
    ASSERT_NE(flight, nullptr);
    EXPECT_TRUE(Near(flight->ComputeSpeed(0), SPM::V3d(0, 0.5f, 0)));
    EXPECT_TRUE(Near(flight->ComputeDirection(400), SPM::V3d(0, 0, 1), 1e-3f));
    // The event source and the landing speed were given to the wait alone, so they have come
    // through both hand-overs.
    EXPECT_EQ(flight->GetValues().eventSource, "Me");
    EXPECT_TRUE(Near(flight->GetLandingSpeed(), SPM::V3d(0.2f, 0, 0)));

    // The plain steps make plain steps, and face nowhere.
    auto& plain = Make<Zandor::WaitBeforeJumpFunction>("WaitBeforeJumpFunction");
    auto* const next = plain.CreateNextFunction();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetName(), "JumpImpulsionFunction");
    EXPECT_TRUE(Near(next->ComputeDirection(0), SPM::V3d::Zero()));
    // No Reset is called on this one, so it has no element: it faces nowhere, yet its next step is
    // still of the element kind.
    auto* const element = dynamic_cast<Zandor::WaitBeforeJumpLookAtElementFunction*>(
        manager->GetOrCreateTrajectoryFunction("WaitBeforeJumpLookAtElementFunction"));
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(Near(element->ComputeDirection(0), SPM::V3d::Zero()));
    EXPECT_EQ(element->CreateNextFunction()->GetName(), "JumpImpulsionLookAtElementFunction");
}

TEST_F(PlayerMotionFunctionTest, ALandingSlidesAtItsSpeed)
{
    auto& landing = Make<Zandor::LandingFunction>("LandingFunction", "landing");
    ASSERT_EQ(Run("landing:Reset({originPosition = {0, 0, 0}, landingSpeed = {0.2, 0, 0}, "
                  "direction = {0, 0, 1}, landingAnimDuration = 500})"),
              "");
    // 0.2 * 500 = 100 along x, while the facing stays on z: the slide and the facing are
    // independent.
    EXPECT_TRUE(Near(landing.ComputePos(500), SPM::V3d(100, 0, 0), 1e-3f));
    EXPECT_TRUE(Near(landing.ComputeDirection(0), SPM::V3d(0, 0, 1)));
    EXPECT_EQ(landing.GetLandingAnimDuration(), 500.0);
    // Kept when missing.
    ASSERT_EQ(Run("landing:Reset({originPosition = {10, 0, 0}})"), "");
    // The new origin plus the kept speed: 10 + 0.2 * 500 = 110.
    EXPECT_TRUE(Near(landing.ComputePos(500), SPM::V3d(110, 0, 0), 1e-3f));
    EXPECT_TRUE(Near(landing.ComputeDirection(0), SPM::V3d(0, 0, 1)));
    EXPECT_FALSE(landing.CanStop());
}

TEST_F(PlayerMotionFunctionTest, ADunkFacesTheWantedPositionFromWhereThePlayerIs)
{
    auto& dunk = Make<Zandor::DunkFunction>("DunkFunction", "dunk");
    ASSERT_EQ(Run("dunk:Reset({isGhost = true, eventSource = 'S', wantedPosition = {0, 305, 0}})"), "");
    EXPECT_TRUE(dunk.IsGhost());
    EXPECT_EQ(dunk.GetEventSource(), "S");
    dunk.SetOrigin(SPM::V3d(100, 200, 0));
    // From (100, 200, 0) the target (0, 305, 0) lies towards -x; the 105 of height between them is
    // left out.
    EXPECT_TRUE(Near(dunk.ComputeDirection(250), SPM::V3d(-1, 0, 0), 1e-3f));
    // Right under the target nothing is left of the direction on the ground.
    dunk.SetOrigin(SPM::V3d(0, 100, 0));
    EXPECT_TRUE(Near(dunk.ComputeDirection(0), SPM::V3d::Zero()));
    // The origin and its speed stay the starter's.
    dunk.SetOriginSpeed(SPM::V3d(0, 0.5f, 0));
    ASSERT_EQ(Run("dunk:Reset({gravity = {0, -0.001, 0}})"), "");
    // 100 + 0.5 * 500 - 0.001 * 500 * 500 / 2 = 225, which needs both the origin and the speed
    // from before the reset.
    EXPECT_TRUE(Near(dunk.ComputePos(500), SPM::V3d(0, 225, 0), 1e-3f));
    EXPECT_TRUE(dunk.CanStop());
}

TEST_F(PlayerMotionFunctionTest, AFallAfterTheDunkTurnsUntilTheLandingAnimationStarts)
{
    auto& fall = Make<Zandor::DunkFallFunction>("DunkFallFunction", "fall");
    // Identity from construction: faces +z whatever the time.
    ASSERT_EQ(Run("fall:Reset({originDirection = {0, 0, 1}})"), "");
    EXPECT_TRUE(Near(fall.ComputeDirection(0), SPM::V3d(0, 0, 1)));
    // The late begin checks that the turn follows the time since the begin and not the absolute
    // time.
    for (double begin : {0.0, 50000.0}) {
        ASSERT_EQ(Run("fall:Reset({landingAnimDuration = 200, originDirection = {0, 0, 1}, "
                      "endDirection = {1, 0, 0}, originSpeed = {0, 1, 0}, "
                      "gravity = {0, -0.001, 0}})"),
                  "");
        fall.SetBeginTime(begin);
        fall.SetEndTime(begin + 1000);
        EXPECT_TRUE(Near(fall.ComputeDirection(0), SPM::V3d(0, 0, 1), 1e-3f)) << begin;
        // The turn lasts until the landing animation starts, 1000 - 200 = 800, so at 400 the fall
        // is halfway between +z and +x.
        EXPECT_TRUE(Near(fall.ComputeDirection(400), SPM::V3d(0.7071f, 0, 0.7071f), 2e-3f)) << begin;
        EXPECT_TRUE(Near(fall.ComputeDirection(800), SPM::V3d(1, 0, 0), 1e-3f)) << begin;
        // After 800 the end direction is held for the rest of the fall.
        EXPECT_TRUE(Near(fall.ComputeDirection(950), SPM::V3d(1, 0, 0), 1e-3f)) << begin;
        // A time before the begin is held at the origin direction instead of turning the other
        // way.
        EXPECT_TRUE(Near(fall.ComputeDirection(-10), SPM::V3d(0, 0, 1), 1e-3f)) << begin;
    }
    // 1 * 1000 - 0.001 * 1000 * 1000 / 2 = 500.
    EXPECT_TRUE(Near(fall.ComputePos(1000), SPM::V3d(0, 500, 0), 1e-2f));
    // No end direction: the rotations stay; a span too short for turning faces the end.
    ASSERT_EQ(Run("fall:Reset({landingAnimDuration = 200, originDirection = {0, 0, -1}})"), "");
    EXPECT_TRUE(Near(fall.ComputeDirection(400), SPM::V3d(0.7071f, 0, 0.7071f), 2e-3f));
    // The span of 100 is shorter than the landing animation's 200, so no time is left for turning.
    fall.SetEndTime(fall.GetBeginTime() + 100);
    EXPECT_TRUE(Near(fall.ComputeDirection(50), SPM::V3d(1, 0, 0), 1e-3f));
    EXPECT_FALSE(fall.CanStop());
}

TEST_F(PlayerMotionFunctionTest, WaitingToReceiveWithoutABallFacesNowhere)
{
    auto& wait = Make<Zandor::WaitBeforeReceiveStandFunction>("WaitBeforeReceiveStandFunction", "receive");
    // The function's own table stands in for both ball and agent: neither is of the right kind, so
    // both must come out null while the other values are read as usual.
    ASSERT_EQ(Run("receive:Reset({eventSource = 'A', eventDest = 'B', takeBallTime = 350, takeBallEventName = "
                  "'OnTake', ball = receive, agent = receive, originPosition = {4, 0, 5}})"),
              "");
    EXPECT_EQ(wait.GetTakeBallTime(), 350.0);
    EXPECT_EQ(wait.GetTakeBallEventName(), "OnTake");
    EXPECT_EQ(wait.GetBall(), nullptr);
    EXPECT_EQ(wait.GetAgent(), nullptr);
    EXPECT_TRUE(Near(wait.ComputePos(100), SPM::V3d(4, 0, 5)));
    EXPECT_TRUE(Near(wait.ComputeDirection(0), SPM::V3d::Zero()));
    EXPECT_FALSE(wait.CanStop());
}

TEST_F(PlayerMotionFunctionTest, TheAgentIsTakenFromAGhostsTableOnly)
{
    std::map<std::string, float> attributes;
    AnimTesting::RecordingInitializer initializer{"Ghost", &dispatcher, attributes};
    Zandor::HsmGhost ghost{initializer};
    HSM::HsmAgentHolderLua holder(&ghost);
    // The holder has to be linked to the ghost and its table made global before the reset below
    // can find the agent through `g`.
    ghost.SetHsmHolder(&holder);
    state->GetGlobals().SetObject("g", holder.GetLuaObject(state));
    auto& ball = Make<Zandor::StandLookAtBallFunction>("StandLookAtBallFunction", "ballLook");
    ASSERT_EQ(Run("ballLook:Reset({originPosition = {0, 0, 0}, agent = g})"), "");
    EXPECT_EQ(ball.GetAgent(), &ghost);
    // Holding the ball without a body: the body's axis, which is none, not the ball rule.
    ASSERT_EQ(Run("function g:HasBall() return true end"), "");
    EXPECT_TRUE(Near(ball.ComputeDirection(0), SPM::V3d::Zero()));
    // An empty table is no agent, and the ghost from the reset before is not kept.
    ASSERT_EQ(Run("ballLook:Reset({originPosition = {0, 0, 0}, agent = {}})"), "");
    EXPECT_EQ(ball.GetAgent(), nullptr);
    // The ghost and its holder are locals, destroyed when the test returns, while the script state
    // belongs to the fixture; the global and the link are therefore dropped first.
    state->GetGlobals().SetNil("g");
    ghost.SetHsmHolder(nullptr);
}

TEST_F(PlayerMotionFunctionTest, ThePlayerFunctionNamesAreInTheTable)
{
    for (const char* type : {"MoveFunction", "TackleFunction", "StandFunction", "StandLookAtPosFunction",
                             "StandLookAtElementFunction", "StandLookAtBallFunction", "WaitBeforeJumpFunction",
                             "WaitBeforeJumpLookAtPosFunction", "WaitBeforeJumpLookAtElementFunction",
                             "JumpImpulsionFunction", "JumpImpulsionLookAtPosFunction",
                             "JumpImpulsionLookAtElementFunction", "JumpFunction", "JumpLookAtPosFunction",
                             "JumpLookAtElementFunction", "LandingFunction", "WaitBeforeReceiveStandFunction",
                             "DunkFunction", "DunkFallFunction"}) {
        // The test deletes each function created here itself. The cast checks that the name gives
        // one of the game's own functions, and GetName that it reports the name it was created by.
        GT::TrajectoryFunction* const f = manager->CreateTrajectoryFunction(type);
        ASSERT_NE(dynamic_cast<Zandor::TrajectoryFunction*>(f), nullptr) << type;
        EXPECT_EQ(f->GetName(), type);
        delete f;
    }
    // Names are matched with their case, and an unknown one gives null.
    EXPECT_EQ(manager->CreateTrajectoryFunction("movefunction"), nullptr);
}

} // namespace
