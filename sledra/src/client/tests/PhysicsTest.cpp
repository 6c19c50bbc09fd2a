// The sled's history, the fixed-step clock, the blur ramp and the sled
// model's track, border and friction rules, without a level.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/MotionBlurManager.h"
#include "sledra/src/client/PhysicHistory.h"
#include "sledra/src/client/PhysicsManager.h"
#include "sledra/src/client/SledPhysics.h"
#include "sledra/src/client/tests/support/SledPhysicsWorld.h"
#include "sledra/src/common/Actions.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gametools/MotionBlurRamp.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using SPM::V3d;

TEST(SledraPhysicHistoryTest, KnowsOnlyRecordedStepsAndKeepsTheFirstState)
{
    TST::LogCapture log;
    Sledra::PhysicHistory history;
    EXPECT_FALSE(history.IsPhysicStateKnown(5));
    history.AddPhysicState(5, V3d(1, 2, 3), V3d(0, 0, 1), V3d(0, 1, 0), V3d(4, 0, 0));
    history.AddPhysicState(5, V3d(9, 9, 9), V3d(0, 0, 1), V3d(0, 1, 0), V3d(0, 0, 0));
    EXPECT_TRUE(history.IsPhysicStateKnown(5));
    EXPECT_FALSE(history.IsPhysicStateKnown(4));
    EXPECT_FALSE(history.IsPhysicStateKnown(6));
    EXPECT_FLOAT_EQ(1.0f, history.GetPhysicState(5).position.x);
    EXPECT_FLOAT_EQ(4.0f, history.GetPhysicState(5).velocity.x);

    history.GetPhysicState(4);
    EXPECT_TRUE(log.Contains("Step 4 is unknown to the physic history. You should have called "
                             "'IsPhysicStateKnown' first!",
                             "ERROR"));
    EXPECT_FALSE(history.IsPhysicStateKnown(4));
    history.ClearHistory();
    EXPECT_FALSE(history.IsPhysicStateKnown(5));
}

TEST(SledraMotionBlurTest, TheRampAndTheBoostDecay)
{
    const GameTools::MotionBlurRamp ramp{0.1f, 0.5f, 40.0f, 120.0f, 0.3f, 0.1f};
    EXPECT_FLOAT_EQ(0.1f, GameTools::MotionBlurAt(ramp, 20.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.3f, GameTools::MotionBlurAt(ramp, 80.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.5f + 0.2f, GameTools::MotionBlurAt(ramp, 200.0f, 0.2f));
    EXPECT_FLOAT_EQ(0.0f, GameTools::DecayMotionBlurBoost(ramp, 0.05f, 1.0f));
    EXPECT_FLOAT_EQ(0.2f, GameTools::DecayMotionBlurBoost(ramp, 0.3f, 1.0f));

    // Equal bounds: any higher speed gives the full speed-induced blur.
    const GameTools::MotionBlurRamp flat{0.1f, 0.5f, 60.0f, 60.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(0.5f, GameTools::MotionBlurAt(flat, 60.5f, 0.0f));
    EXPECT_FLOAT_EQ(0.1f, GameTools::MotionBlurAt(flat, 60.0f, 0.0f));
}

TEST(SledraMotionBlurTest, BoostsOnlyWithParametersAndLogs)
{
    TST::LogCapture log;
    Sledra::MotionBlurManager::Reset();
    Sledra::MotionBlurManager::Update(1.0f, 100.0f); // no parameters: nothing
    const GameTools::MotionBlurRamp ramp{0.1f, 0.5f, 40.0f, 120.0f, 0.3f, 0.1f};
    Sledra::MotionBlurManager::SetParameters(&ramp);
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, nullptr, true);
    sled.SetTricksAccelerationMultiplier(2.0f);
    EXPECT_TRUE(log.Contains("BLUR BOOST !", "INFO"));
    EXPECT_FLOAT_EQ(0.3f, Sledra::MotionBlurManager::GetBoost());
    log.Clear();
    sled.SetTricksAccelerationMultiplier(1.5f);
    EXPECT_FALSE(log.Contains("BLUR BOOST !"));
    Sledra::MotionBlurManager::Update(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.2f, Sledra::MotionBlurManager::GetBoost());
    Sledra::MotionBlurManager::Reset();
}

// The frame time against the fixed step: counts and what stays.
TEST(SledraPhysicsManagerTest, FrameTimeBecomesWholeSteps)
{
    struct Case
    {
        float speed;
        float dt;
        std::uint32_t steps;
        float kept;
    };
    for (const Case& c : {Case{1.0f, 1.0f / 60.0f, 0, 1.0f / 60.0f}, Case{1.0f, 0.05f, 2, 0.0166666f},
                          Case{1.0f, 1.0f, 20, 0.6666666f}, Case{0.0f, 0.5f, 0, 0.0f}, Case{2.0f, 0.05f, 5, 0.0166666f}}) {
        Sledra::PhysicsManager manager;
        manager.SetSpeed(c.speed);
        manager.ResumeComputing();
        manager.Update(c.dt);
        EXPECT_EQ(c.steps, manager.GetLastStepCount()) << c.speed << " " << c.dt;
        EXPECT_NEAR(c.kept, manager.GetAccumulatedTime(), 1e-4) << c.speed << " " << c.dt;
    }
    Sledra::PhysicsManager idle;
    idle.Update(1.0f);
    EXPECT_EQ(0u, idle.GetLastStepCount());
}

TEST(SledraPhysicsManagerTest, StepByStepRunsOneStepPerResume)
{
    Sledra::PhysicsManager manager;
    manager.EnableStepByStep(true);
    manager.ResumeComputing();
    manager.Update(0.5f);
    EXPECT_EQ(1u, manager.GetLastStepCount());
    EXPECT_FALSE(manager.IsComputing());
    manager.Update(0.5f);
    EXPECT_EQ(0u, manager.GetLastStepCount());
    manager.ResumeComputing();
    manager.Update(0.0f);
    EXPECT_EQ(1u, manager.GetLastStepCount());
}

// A script that steps the race itself: one fixed step a call, and the
// frame's own stepping no longer adds steps of its own.
TEST(SledraPhysicsManagerTest, AScriptsStepIsOneFixedStepAndStopsTheFrameStepping)
{
    Sledra::PhysicsManager manager;
    manager.ResumeComputing();
    EXPECT_FLOAT_EQ(Sledra::kPhysicsStep, static_cast<float>(manager.StepFromScript()));
    EXPECT_FLOAT_EQ(Sledra::kPhysicsStep, manager.GetSimulatedTime());
    EXPECT_FALSE(manager.IsComputing());
    manager.Update(1.0f);
    EXPECT_EQ(0u, manager.GetLastStepCount());
    manager.StepFromScript();
    EXPECT_FLOAT_EQ(2.0f * Sledra::kPhysicsStep, manager.GetSimulatedTime());
}

TEST(SledraPhysicsManagerTest, TheAccelerationWindowFiresAtTheSimulatedTimes)
{
    Sledra::PhysicsManager manager;
    auto owned = std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), true, nullptr, false);
    Sledra::SledPhysics* const sled = owned.get();
    Sledra::Tuning tuning;
    tuning.WaitDurationBeforeAcceleration = 0.1f;
    tuning.AccelerationPhaseDuration = 0.3f;
    sled->SetTuning(&tuning);
    manager.AddSled(SYS::Symbol::FromCString("Sled_Test"), std::move(owned), true);
    EXPECT_EQ(sled, manager.GetCurrentSled());
    EXPECT_EQ(sled, manager.GetSledFromId(SYS::Symbol::FromCString("Sled_Test")));
    sled->BeginAccelerationSequence();
    manager.ResumeComputing();
    manager.Update(0.05f);
    EXPECT_TRUE(sled->IsAccelerationPending());
    manager.Update(0.06f);
    EXPECT_TRUE(sled->IsAccelerationRunning());
    EXPECT_FALSE(sled->IsAccelerationPending());
    manager.Update(0.2f);
    EXPECT_FALSE(sled->IsAccelerationRunning());

    // A second registration under the name replaces and deletes the first.
    manager.AddSled(SYS::Symbol::FromCString("Sled_Test"),
                    std::make_unique<Sledra::SledPhysics>(LuaPlus::LuaObject(), false, nullptr, false), false);
    EXPECT_EQ(nullptr, manager.GetCurrentSled());
    manager.ClearAllSleds();
    EXPECT_EQ(nullptr, manager.GetSledFromId(SYS::Symbol::FromCString("Sled_Test")));
}

TEST(SledraSledPhysicsTest, CollinearLocatorsGiveAStraightLine)
{
    EXPECT_EQ(FLT_MAX, Sledra::SledPhysics::CurveRadius(V3d(0, 0, 20), V3d(0, 0, 10), V3d(0, 0, 0)));
    const float r = Sledra::SledPhysics::CurveRadius(V3d(10, 0, 10), V3d(0, 0, 10), V3d(0, 0, 0));
    EXPECT_NEAR(7.0710678f, std::fabs(r), 1e-4);
}

class SledraBorderTest : public testing::Test
{
protected:
    SledraBorderTest()
    {
        tuning.lateralCollisionDistance = 0.5f;
        tuning.lateralNearCollisionDistance = 2.0f;
        tuning.MinTimeBetweenTwoBorderTouchInMs = 150;
        tuning.elasticity = 1.0f;
        sled.SetTuning(&tuning);
        sled.SetTimeSource(&Clock);
        // Forward +z, up +y: lateral is forward x up = -x.
        sled.SetState(V3d(0, 0, 0), V3d(-3, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
        now = 1000;
    }

    static std::uint64_t Clock() { return now; }
    static std::uint64_t now;

    Sledra::Tuning tuning;
    Sledra::SledPhysics sled{LuaPlus::LuaObject(), true, nullptr, false};
};

std::uint64_t SledraBorderTest::now = 0;

TEST_F(SledraBorderTest, TouchAtTheHitDistanceNearBelowTheNearDistance)
{
    Sledra::SledContact contact{V3d(-50, 0, 0), V3d(1, 0, 0), 50.0f};
    sled.UpdateBorders(nullptr, &contact);
    EXPECT_TRUE(sled.IsTouchingBorder());
    EXPECT_EQ(Sledra::SledPhysics::kLeftRay, sled.GetBorderRay());

    contact.depth = 200.0f;
    sled.UpdateBorders(nullptr, &contact);
    EXPECT_FALSE(sled.IsTouchingBorder());
    EXPECT_FALSE(sled.IsNearBorder());

    contact.depth = 150.0f;
    sled.UpdateBorders(&contact, nullptr);
    EXPECT_TRUE(sled.IsNearBorder());
    EXPECT_FALSE(sled.IsTouchingBorder());
    EXPECT_EQ(Sledra::SledPhysics::kRightRay, sled.GetBorderRay());
}

TEST_F(SledraBorderTest, TheWarningCountsOncePerApproachOfAFollowedSled)
{
    Sledra::SledPhysics followed{LuaPlus::LuaObject(), true, nullptr, true};
    followed.SetTuning(&tuning);
    const Sledra::SledContact nearWall{V3d(-150, 0, 0), V3d(1, 0, 0), 150.0f};
    followed.UpdateBorders(nullptr, &nearWall);
    followed.EndFrame(0.0f);
    followed.UpdateBorders(nullptr, &nearWall);
    followed.EndFrame(0.0f);
    EXPECT_EQ(1u, followed.GetBorderWarningCount());
    // Away from both borders for a step re-arms it.
    followed.UpdateBorders(nullptr, nullptr);
    followed.UpdateBorders(nullptr, &nearWall);
    followed.EndFrame(0.0f);
    EXPECT_EQ(2u, followed.GetBorderWarningCount());

    // An unfollowed sled counts no warnings.
    sled.UpdateBorders(nullptr, &nearWall);
    sled.EndFrame(0.0f);
    EXPECT_EQ(0u, sled.GetBorderWarningCount());
}

TEST_F(SledraBorderTest, ElasticityCancelsOrReversesTheLateralVelocity)
{
    const Sledra::SledContact contact{V3d(-50, 0, 0), V3d(1, 0, 0), 40.0f};
    const float before = V3d::Dot(sled.GetVelocity(), sled.GetLateral());
    sled.CheckBorder(&contact, Sledra::SledPhysics::kLeftRay);
    EXPECT_NEAR(0.0f, V3d::Dot(sled.GetVelocity(), sled.GetLateral()), 1e-5);
    // Pushed away from the wall (at -x) by the depth missing to the hit distance.
    EXPECT_NEAR(0.1f, sled.GetPosition().x, 1e-5);

    tuning.elasticity = 2.0f;
    sled.SetState(V3d(0, 0, 0), V3d(-3, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.CheckBorder(&contact, Sledra::SledPhysics::kLeftRay);
    EXPECT_NEAR(-before, V3d::Dot(sled.GetVelocity(), sled.GetLateral()), 1e-5);
}

TEST_F(SledraBorderTest, TouchesCloserThanTheMinimumCountOnceAndMoveTheDate)
{
    const Sledra::SledContact contact{V3d(-50, 0, 0), V3d(1, 0, 0), 40.0f};
    sled.UpdateBorders(nullptr, &contact);
    EXPECT_EQ(1u, sled.GetBorderHitCount());
    now += 100;
    sled.UpdateBorders(nullptr, &contact);
    EXPECT_EQ(1u, sled.GetBorderHitCount());
    EXPECT_EQ(1100u, sled.GetLastTouchDate());
    now += 150;
    sled.UpdateBorders(nullptr, &contact);
    EXPECT_EQ(2u, sled.GetBorderHitCount());
}

TEST_F(SledraBorderTest, BrakingDropsTheLateralFrictionAndThePerStepStopCaps)
{
    tuning.frontal = {1.0f, 0.0f, 0.0f};
    tuning.lateral = {500.0f, 0.0f, 0.0f};
    // Lateral 3 m/s: stopping it in one step (180) is less than the law's 500.
    const V3d friction = sled.ComputeFriction();
    EXPECT_NEAR(-1.0f, V3d::Dot(friction, sled.GetForward()), 1e-4);
    EXPECT_NEAR(-3.0f / Sledra::kPhysicsStep, V3d::Dot(friction, sled.GetLateral()), 1e-2);

    sled.Brake();
    const V3d braking = sled.ComputeFriction();
    EXPECT_NEAR(0.0f, V3d::Dot(braking, sled.GetLateral()), 1e-5);
}

TEST_F(SledraBorderTest, TrackContactsHoldTheSledAboveTheIce)
{
    const Sledra::SledContact back{V3d(0, 0, 0), V3d(0, 1, 0), 20.0f};
    const Sledra::SledContact front{V3d(0, 0, 0), V3d(0, 1, 0), 40.0f};
    sled.SetState(V3d(0, 0, 0), V3d(0, -2, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.SnapToTrack(&back, &front);
    EXPECT_NEAR(0.3f, sled.GetPosition().y, 1e-5);
    EXPECT_NEAR(0.0f, sled.GetVelocity().y, 1e-5);
    sled.SnapToTrack(nullptr, &front);
    EXPECT_NEAR(0.5f, sled.GetPosition().y, 1e-5);
    sled.SnapToTrack(nullptr, nullptr);
    EXPECT_NEAR(0.5f, sled.GetPosition().y, 1e-5);
}

TEST(SledraSledPhysicsTest, TurnAnimationAndNoTrackWithoutLocators)
{
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, nullptr, false);
    sled.SetState(V3d(0, 0, 0), V3d(0, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    // No locators: the track following leaves the axes and indices alone.
    EXPECT_FALSE(sled.PassLocator());
    sled.FollowTrack();
    EXPECT_EQ(0, sled.GetPrevLocatorIndex());
    EXPECT_FLOAT_EQ(1.0f, sled.GetForward().z);
}

} // namespace

namespace {

// A straight three-locator track (z from 0 to 20 m) loaded as the level's.
class SledraTrackTest : public testing::Test
{
protected:
    SledraTrackTest() : lua(LuaPlus::LuaState::Create(true, false))
    {
        lua->DoString("function RetrieveTrackInfo() return { locators = { { pos = { 0, 0, 0 } },"
                      " { pos = { 0, 0, 1000 } }, { pos = { 0, 0, 2000 } } } } end");
        Sledra::LocatorsManager::GetInstance()->RetrieveTrackInfo(lua, "Track");
        tuning.MaxDistanceBeforeTeleportInMeters = 5.0f;
        tuning.InterpolationTimeMs = 150.0f;
        sled.SetTuning(&tuning);
    }
    ~SledraTrackTest() override
    {
        Sledra::LocatorsManager::ReleaseInstance();
        LuaPlus::LuaState::Destroy(lua);
    }

    LuaPlus::LuaState* lua;
    Sledra::Tuning tuning;
    Sledra::SledPhysics sled{LuaPlus::LuaObject(), true, nullptr, false};
    TST::LogCapture log;
};

TEST_F(SledraTrackTest, AStraightTrackHasNoCentrifugalForce)
{
    ASSERT_EQ(3u, Sledra::LocatorsManager::PeekInstance()->GetLocatorCount());
    sled.SetState(V3d(0, 0, 2), V3d(0, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.FollowTrack();
    sled.ComputeCentrifugalForce();
    EXPECT_EQ(FLT_MAX, sled.GetCurveRadius());
    EXPECT_LT(sled.GetCentrifugalForce().GetLength(), 1e-30f);
    EXPECT_NEAR(0.0f, std::clamp(sled.GetCentrifugalForceLength() / 25.0f, -1.0f, 1.0f), 1e-30f);
}

TEST_F(SledraTrackTest, NearMovesSetATargetSpeedFarOnesTeleport)
{
    sled.SetState(V3d(0, 0, 2), V3d(0, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.SetInterpolationEnabled(true);
    Sledra::Common::MoveAction move;
    move.pos = V3d(0, 0, 500);
    move.speed = V3d(0, 0, 1000);
    move.dirAt = V3d(0, 0, 1);
    sled.OnMoveReceivedFromNetwork(move, 100);
    // 3 m ahead plus 1 m of lag: 10 + 1.2 x 4 / 0.25.
    EXPECT_NEAR(10.0f + 1.2f * 4.0f / 0.25f, sled.GetTargetSpeed(), 1e-3);
    EXPECT_FALSE(log.Contains("Teleport!"));

    move.pos = V3d(0, 0, 800);
    sled.OnMoveReceivedFromNetwork(move, 100);
    EXPECT_TRUE(log.Contains("Teleport!", "INFO"));
    EXPECT_FLOAT_EQ(8.0f, sled.GetPosition().z);

    // An index past the last pair is clamped to it.
    move.prevLocatorIndex = 7;
    sled.OnMoveReceivedFromNetwork(move, 0);
    EXPECT_EQ(1, sled.GetPrevLocatorIndex());
    EXPECT_EQ(2, sled.GetNextLocatorIndex());
}

TEST_F(SledraTrackTest, ScriptsForceThePoseAndReadTheNextLocator)
{
    LuaPlus::LuaObject table = lua->GetGlobals().CreateTable("sled");
    Sledra::SledPhysics scripted(table, false, nullptr, false);
    scripted.SetTuning(&tuning);
    ASSERT_EQ(0, lua->DoString("local p = sled.Physics:GetNextLocatorPosition()"
                               " assert(p[1] == 0 and p[3] == 10, 'first next locator')"
                               " sled.Physics:ForcePhysic({0, 0, 1500}, {0, 0, 1}, {0, 1, 0}, {0, 0, 2000}, 1)"
                               " p = sled.Physics:GetNextLocatorPosition()"
                               " assert(p[3] == 20, 'after the force')"));
    EXPECT_FLOAT_EQ(15.0f, scripted.GetPosition().z);
    EXPECT_FLOAT_EQ(20.0f, scripted.GetSpeed());
    EXPECT_FLOAT_EQ(20.0f, scripted.GetTargetSpeed());
    EXPECT_EQ(1, scripted.GetPrevLocatorIndex());
    EXPECT_EQ(2, scripted.GetNextLocatorIndex());

    // A negative or non-numeric index is clamped to the first pair; a
    // missing vector is a script error that leaves the sled as it was.
    ASSERT_EQ(0, lua->DoString("sled.Physics:ForcePhysic({0, 0, 100}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}, -4)"));
    EXPECT_EQ(0, scripted.GetPrevLocatorIndex());
    EXPECT_TRUE(log.Contains("ForcePhysic: locator index -4 clamped to 0", "WARN"));
    EXPECT_NE(0, lua->DoString("sled.Physics:ForcePhysic({0, 0, 900}, {0, 0, 1}, nil, {0, 0, 0}, 0)"));
    EXPECT_FLOAT_EQ(1.0f, scripted.GetPosition().z);

    // Past the track's end there is no next locator.
    scripted.SetLocators(2, 3);
    ASSERT_EQ(0, lua->DoString("local p = sled.Physics:GetNextLocatorPosition()"
                               " assert(p[1] == 0 and p[2] == 0 and p[3] == 0)"));
}

} // namespace

namespace {

TEST(SledraSledLuaTest, ThePhysicsTableDrivesTheModel)
{
    TST::LogCapture log;
    LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
    LuaPlus::LuaObject sledTable = lua->GetGlobals().CreateTable("sled");
    {
        Sledra::SledPhysics sled(sledTable, true, nullptr, false);
        ASSERT_EQ(0, lua->DoString("sled.Physics:SetInterpolationEnabled(true)"
                                   " assert(sled.Physics:IsInterpolationEnabled())"
                                   " sled.Physics:SetTricksAccelerationMultiplier(1.5)"
                                   " assert(sled.Physics:GetTricksAccelerationMultiplier() == 1.5)"
                                   " sled.Physics:StartFinishSequence()"));
        EXPECT_TRUE(sled.IsBraking());
        EXPECT_TRUE(log.Contains("StartFinishSequence without finish point", "ERROR"));
        EXPECT_NE(0, lua->DoString("sled.Physics:SetMinimumSpeed('fast')"));
    }
    LuaPlus::LuaState::Destroy(lua);
}

} // namespace

namespace {

// The sled's rays over a ground box, a check point box under the back ray
// and a wall on the left, all read back through the physics world.
class SledraRayTest : public testing::Test
{
protected:
    SledraRayTest()
    {
        world.MakeBox("Ground", V3d(0, -50, 0), V3d(4000, 100, 4000));
        LSD::Object* const gate = world.MakeBox("Gate", V3d(0, 25, -50), V3d(400, 10, 20));
        gate->SetAttribute(SYS::Symbol::FromCString("IsCheckPoint"), 1.0);
        world.MakeBox("Wall", V3d(50, 50, 0), V3d(20, 400, 4000));
        sledElement = world.MakeSled(V3d(0, 50, 0));
        tuning.lateralCollisionDistance = 0.5f;
        tuning.lateralNearCollisionDistance = 2.0f;
        tuning.elasticity = 1.0f;
    }

    SledraTest::SledPhysicsWorld world;
    LSD::Object* sledElement = nullptr;
    Sledra::Tuning tuning;
};

TEST_F(SledraRayTest, TheIceAndTheWallDriveTheModelThroughTheRays)
{
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
    sled.SetTuning(&tuning);
    for (int ray = Sledra::SledPhysics::kBackRay; ray <= Sledra::SledPhysics::kRightRay; ++ray)
        EXPECT_TRUE(sled.HasRay(ray)) << ray;
    EXPECT_NEAR(0.5f, sled.GetPosition().y, 1e-5);
    sled.SetState(sled.GetPosition(), V3d(2, -1, 10), V3d(0, 0, 1), V3d(0, 1, 0));

    sled.CollideRays();
    Sledra::SledContact back;
    ASSERT_TRUE(sled.BestContact(Sledra::SledPhysics::kBackRay, back));
    // The check point above the ice is not the ice.
    EXPECT_NEAR(50.0f, back.depth, 1e-3);
    EXPECT_NEAR(1.0f, back.normal.y, 1e-5);
    Sledra::SledContact left;
    ASSERT_TRUE(sled.BestContact(Sledra::SledPhysics::kLeftRay, left));
    EXPECT_NEAR(40.0f, left.depth, 1e-3);
    EXPECT_NEAR(-1.0f, left.normal.x, 1e-5);
    Sledra::SledContact right;
    EXPECT_FALSE(sled.BestContact(Sledra::SledPhysics::kRightRay, right));

    // Held 0.6 m above the ice, the vertical speed gone; the left wall at
    // 0.4 m is touched: lateral speed cancelled, moved by e - hit along the
    // wall's normal, as hand-made contacts of the same values do.
    EXPECT_NEAR(0.6f, sled.GetPosition().y, 1e-4);
    EXPECT_NEAR(0.0f, sled.GetVelocity().y, 1e-4);
    EXPECT_TRUE(sled.IsTouchingLeftBorder());
    EXPECT_EQ(1u, sled.GetBorderHitCount());
    EXPECT_NEAR(0.0f, V3d::Dot(sled.GetVelocity(), sled.GetLateral()), 1e-4);

    Sledra::SledPhysics byHand(LuaPlus::LuaObject(), true, nullptr, false);
    byHand.SetTuning(&tuning);
    byHand.SetState(V3d(0, 0.5f, 0), V3d(2, -1, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    byHand.SnapToTrack(&back, &back);
    byHand.UpdateBorders(nullptr, &left);
    EXPECT_NEAR(byHand.GetPosition().x, sled.GetPosition().x, 1e-5);
    EXPECT_NEAR(byHand.GetPosition().y, sled.GetPosition().y, 1e-5);
    EXPECT_NEAR(byHand.GetVelocity().x, sled.GetVelocity().x, 1e-5);
}

TEST_F(SledraRayTest, SparksOnTheTouchedSideAndTheModelBelowTheBody)
{
    sledElement->SetAttribute(SYS::Symbol::FromCString("PHY_ModelOffsetY"), 30.0);
    sledElement->SetAttribute(SYS::Symbol::FromCString("PHY_ModelOffsetZ"), -10.0);
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
    sled.SetTuning(&tuning);
    EXPECT_FLOAT_EQ(30.0f, sled.GetModelOffset().y);
    sled.SetState(sled.GetPosition(), V3d(2, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.CollideRays();
    ASSERT_TRUE(sled.IsTouchedThisFrame());
    sled.EndFrame(0.0f);
    EXPECT_TRUE(sled.AreLeftSparksOn());
    EXPECT_FALSE(sled.AreRightSparksOn());
    // The body stays at 50 cm; the model sits 30 cm below it and 10 cm ahead.
    const SPM::Mtx4x3& model = sledElement->GetTransform().GetLocalMatrix();
    EXPECT_NEAR(sledElement->GetPhysicPos().y - 30.0f, model.pos.y, 1e-3);
    EXPECT_NEAR(sledElement->GetPhysicPos().z + 10.0f, model.pos.z, 1e-3);

    // A frame without a touch puts the sparks out; a right touch lights
    // the right ones only.
    sled.UpdateBorders(nullptr, nullptr);
    sled.EndFrame(0.0f);
    EXPECT_FALSE(sled.AreLeftSparksOn());
    const Sledra::SledContact right{V3d(-40, 50, 0), V3d(1, 0, 0), 30.0f};
    sled.UpdateBorders(&right, nullptr);
    sled.EndFrame(0.0f);
    EXPECT_FALSE(sled.AreLeftSparksOn());
    EXPECT_TRUE(sled.AreRightSparksOn());
}

TEST_F(SledraRayTest, BrakingLeavesTheTurningAttributesUnread)
{
    const SYS::Symbol turningLeft = SYS::Symbol::FromCString("PHY_State_Turning_Left");
    sledElement->SetAttribute(turningLeft, 1.0);
    sledElement->SetAttribute(SYS::Symbol::FromCString("PHY_Control_Acceleration"), 5.0);
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
    sled.SetTuning(&tuning);
    sled.SetState(sled.GetPosition(), V3d(), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.Brake();
    sled.ComputeForces();
    EXPECT_EQ(1.0, sledElement->GetAttribute(turningLeft));
    EXPECT_NEAR(0.0f, V3d::Dot(sled.GetForce(), sled.GetLateral()), 1e-5);

    Sledra::SledPhysics steered(LuaPlus::LuaObject(), true, sledElement, false);
    steered.SetTuning(&tuning);
    steered.SetState(steered.GetPosition(), V3d(), V3d(0, 0, 1), V3d(0, 1, 0));
    steered.ComputeForces();
    EXPECT_EQ(0.0, sledElement->GetAttribute(turningLeft));
    EXPECT_NEAR(-5.0f, V3d::Dot(steered.GetForce(), steered.GetLateral()), 1e-5);
}

TEST_F(SledraRayTest, TheTurnAnimationFollowsTheCurveClamped)
{
    struct Case
    {
        const char* bend;
        float speed;
        double expected;
    };
    // A right-angle bend through (0, 0, 10) m: radius 7.07 m.
    const Case cases[] = {{"1000", 5.0f, 25.0 / 7.0710678 / 25.0}, {"1000", 20.0f, 1.0}, {"-1000", 20.0f, -1.0}};
    const SYS::Symbol turn = SYS::Symbol::FromCString("PHY_Power_Anim_Turn");
    for (const Case& c : cases) {
        LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
        lua->DoString((std::string("function RetrieveTrackInfo() return { locators = { { pos = { 0, 0, 0 } },"
                                   " { pos = { 0, 0, 1000 } }, { pos = { ") +
                       c.bend + ", 0, 1000 } } } } end")
                          .c_str());
        Sledra::LocatorsManager::GetInstance()->RetrieveTrackInfo(lua, "Track");
        Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
        sled.SetTuning(&tuning);
        sled.SetState(V3d(0, 0.5f, 1), V3d(0, 0, c.speed), V3d(0, 0, 1), V3d(0, 1, 0));
        sled.FollowTrack();
        sled.ComputeCentrifugalForce();
        sled.UpdateTurnAnimation();
        EXPECT_NEAR(c.expected, sledElement->GetAttribute(turn), 1e-4) << c.bend << " at " << c.speed;
        Sledra::LocatorsManager::ReleaseInstance();
        LuaPlus::LuaState::Destroy(lua);
    }
}

TEST_F(SledraRayTest, AFullStepCollidesTheRaysOfTheElement)
{
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
    sled.SetTuning(&tuning);
    sled.SetState(sled.GetPosition(), V3d(0, 0, 10), V3d(0, 0, 1), V3d(0, 1, 0));
    sled.Step();
    EXPECT_TRUE(sled.IsTouchingLeftBorder());
    // The snap lifts the sled to 0.6 m before the step's own motion.
    EXPECT_NEAR(0.6f, sled.GetPosition().y, 1e-3);
    EXPECT_NEAR(60.0f, sledElement->GetPhysicPos().y, 1e-1);
}

} // namespace

namespace {

// The sample's track (0.15 down a unit along +x, from x -9.5 m to its
// finish line at 9 m) as three locators, its gravity and friction, and a
// sled element placed at the start as the sample's script places it: what
// the state attributes that the scripts set do to the sled.
class SledraPushTest : public testing::Test
{
protected:
    SledraPushTest() : lua(LuaPlus::LuaState::Create(true, false))
    {
        lua->DoString("function RetrieveTrackInfo() return { locators = { { pos = { -950, 142.5, 0 } },"
                      " { pos = { 0, 0, 0 } }, { pos = { 900, -135, 0 } } } } end");
        Sledra::LocatorsManager::GetInstance()->RetrieveTrackInfo(lua, "Track");
        tuning.gravity = V3d(0, -9.81f, 0);
        tuning.frontal = {0.02f, 0.01f, 0.002f};
        tuning.lateral = {0.5f, 0.2f, 0.05f};
        sledElement = world.MakeSled(V3d(-950, 142.5f, 0));
    }
    ~SledraPushTest() override
    {
        Sledra::LocatorsManager::ReleaseInstance();
        LuaPlus::LuaState::Destroy(lua);
    }

    void Set(const char* name, double value) { sledElement->SetAttribute(SYS::Symbol::FromCString(name), value); }

    // At the start, still, facing down the track.
    void ToStart(Sledra::SledPhysics& sled)
    {
        sled.SetTuning(&tuning);
        sled.ForcePhysic(V3d(-950, 142.5f, 0), down, up, V3d(), 0);
    }

    // The race from the start to the finish line, "PHY_State_Push" set in
    // the steps `pushed` gives (step numbers from 1): the steps it took.
    // `speedAtTwoSeconds` gets the speed after 120 steps (m/s).
    int Race(bool (*pushed)(int), float& speedAtTwoSeconds)
    {
        Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
        ToStart(sled);
        int step = 0;
        while (sled.GetPosition().x < 9.0f && step < 1000) {
            ++step;
            Set("PHY_State_Push", pushed(step) ? 1.0 : 0.0);
            sled.Step();
            if (step == 120)
                speedAtTwoSeconds = sled.GetSpeed();
        }
        Set("PHY_State_Push", 0.0);
        return step;
    }

    LuaPlus::LuaState* lua;
    SledraTest::SledPhysicsWorld world;
    LSD::Object* sledElement = nullptr;
    Sledra::Tuning tuning;
    const V3d down = V3d(1, -0.15f, 0) * (1 / std::sqrt(1.0225f));
    const V3d up = V3d(0.15f, 1, 0) * (1 / std::sqrt(1.0225f));
};

TEST_F(SledraPushTest, TheStateAttributesDriveBrakeOrHoldTheSled)
{
    struct Case
    {
        const char* attributes[2];
        float forwardGain;   // added to the forward force, m/s2
        bool lateralForce;   // the force keeps its lateral part
        bool lateralSpeed;   // the velocity keeps its lateral part
        bool held;           // force and velocity zero
    };
    const Case cases[] = {
        {{nullptr, nullptr}, 0.0f, true, true, false},
        {{"PHY_State_Push", nullptr}, 4.0f, false, true, false},
        {{"PHY_State_Start", nullptr}, 4.0f, false, true, false},
        {{"PHY_State_Jump", nullptr}, 0.0f, false, true, false},
        {{"PHY_State_WaitForStart", "PHY_State_Push"}, 0.0f, false, false, true},
        {{"PHY_State_Win", nullptr}, 0.0f, false, false, false},
        {{"PHY_State_Lose", nullptr}, 0.0f, false, false, false},
        // Sliding after the jump: the start acceleration, and no push.
        {{"PHY_State_Slide", "PHY_State_AfterJump"}, 2.5f, true, true, false},
        {{"PHY_State_Slide", "PHY_State_Push"}, 0.0f, true, true, false},
    };
    for (const Case& c : cases) {
        for (const char* name : c.attributes)
            if (name)
                Set(name, 1.0);
        Sledra::SledPhysics sled(LuaPlus::LuaObject(), true, sledElement, false);
        ToStart(sled);
        sled.SetStartAccelerationStrength(2.5f);
        // Under way, sliding sideways too, and steered: a lateral force.
        sled.SetState(sled.GetPosition(), down * 5.0f + V3d::Cross(down, up), down, up);
        Set("PHY_State_Turning_Left", 1.0);
        Set("PHY_Control_Acceleration", 3.0);
        sled.FollowTrack();
        sled.ComputeForces();
        const V3d before = sled.GetForce();
        sled.ApplyStateForces();
        const std::string label = std::string(c.attributes[0] ? c.attributes[0] : "none") + " " +
                                  (c.attributes[1] ? c.attributes[1] : "");
        const V3d& at = sled.GetForward();
        const V3d side = sled.GetLateral();
        if (c.held) {
            EXPECT_EQ(0.0f, sled.GetForce().GetLength()) << label;
            EXPECT_EQ(0.0f, sled.GetVelocity().GetLength()) << label;
        } else {
            EXPECT_NEAR(V3d::Dot(before, at) + c.forwardGain, V3d::Dot(sled.GetForce(), at), 1e-4) << label;
            EXPECT_NEAR(c.lateralForce ? V3d::Dot(before, side) : 0.0f, V3d::Dot(sled.GetForce(), side), 1e-4)
                << label;
            EXPECT_NEAR(c.lateralSpeed ? 1.0f : 0.0f, std::fabs(V3d::Dot(sled.GetVelocity(), side)), 1e-4) << label;
        }
        ASSERT_GT(std::fabs(V3d::Dot(before, side)), 1.0f) << "the steering gives no lateral force";
        for (const char* name : c.attributes)
            if (name)
                Set(name, 0.0);
    }
}

// The race's end for the other pilot's sled: stopped, without the
// interpolation, his last move puts it at the move's place (the body, which
// the script then shows) and no step moves it on from there.
TEST_F(SledraPushTest, AStoppedSledTakesItsLastMoveAndStaysThere)
{
    TST::LogCapture log;
    tuning.MaxDistanceBeforeTeleportInMeters = 10.0f;
    tuning.InterpolationTimeMs = 200.0f;
    Sledra::SledPhysics sled(LuaPlus::LuaObject(), false, sledElement, false);
    ToStart(sled);
    sled.SetInterpolationEnabled(true);
    Sledra::Common::MoveAction move;
    move.pos = V3d(902.344f, -135.352f, 60);
    move.speed = down * 1000.0f;
    move.dirAt = down;
    move.dirUp = up;
    move.prevLocatorIndex = 1;
    for (int i = 0; i < 330; ++i)
        sled.Step();
    ASSERT_GT(sled.GetPosition().x, 9.0f) << "the sled never reached the line";
    sled.SetInterpolationEnabled(false);
    sled.Stop();
    sled.OnMoveReceivedFromNetwork(move, 20);
    EXPECT_TRUE(log.Contains("Teleport!", "INFO"));
    for (int i = 0; i < 30; ++i)
        sled.Step();
    sled.EndFrame(0.5f);
    EXPECT_NEAR(902.344f, sledElement->GetPhysicPos().x, 1e-3);
    EXPECT_NEAR(60.0f, sledElement->GetPhysicPos().z, 1e-3);
    EXPECT_NEAR(9.02344f, sled.GetPosition().x, 1e-5);
    sledElement->UpdatePhysicToModel();
    EXPECT_NEAR(902.344f, sledElement->GetTransform().GetLocalMatrix().pos.x, 1e-3);
}

// The other pilot's sled between his moves: pulled towards where his last
// move carries him, the gap worked off step by step. A client catching up
// many steps at once (after a stall of the machine) must not run the sled
// far past him on one move's catch-up speed, and a sled ahead of him slows
// down instead of sliding on.
TEST_F(SledraPushTest, ARemoteSledClosesOnItsPilotWithoutRunningPast)
{
    tuning.MaxDistanceBeforeTeleportInMeters = 10.0f;
    tuning.InterpolationTimeMs = 200.0f;
    tuning.InterpolationSpeedIncrementInMetersPerFrame = 1.0f;
    const V3d start(-9.5f, 1.425f, 0);
    {
        // Under way at 1 m/s, 5 m behind him at 2 m/s; 45 steps with no
        // move in between.
        TST::LogCapture log;
        Sledra::SledPhysics sled(LuaPlus::LuaObject(), false, sledElement, false);
        sled.SetTuning(&tuning);
        sled.ForcePhysic(start * 100.0f, down, up, down * 100.0f, 0);
        sled.SetInterpolationEnabled(true);
        Sledra::Common::MoveAction move;
        move.pos = (start + down * 5.0f) * 100.0f;
        move.speed = down * 200.0f;
        move.dirAt = down;
        move.dirUp = up;
        sled.OnMoveReceivedFromNetwork(move, 0);
        for (int i = 0; i < 45; ++i)
            sled.Step();
        EXPECT_NEAR(5.0f + 2.0f * 0.75f, (sled.GetPosition() - start).GetLength(), 1.5f);
        EXPECT_FALSE(log.Contains("Teleport!")) << log.Dump();
    }
    {
        // Sliding down freely, then a move puts him 3 m behind it.
        Sledra::SledPhysics sled(LuaPlus::LuaObject(), false, sledElement, false);
        ToStart(sled);
        sled.SetInterpolationEnabled(true);
        for (int i = 0; i < 120; ++i)
            sled.Step();
        const float before = sled.GetSpeed();
        ASSERT_GT(before, 2.0f) << "the sled did not slide";
        Sledra::Common::MoveAction move;
        move.pos = (sled.GetPosition() - down * 3.0f) * 100.0f;
        move.speed = down * (before * 50.0f);
        move.dirAt = down;
        move.dirUp = up;
        sled.OnMoveReceivedFromNetwork(move, 0);
        for (int i = 0; i < 30; ++i)
            sled.Step();
        EXPECT_LT(sled.GetSpeed(), before * 0.75f);
    }
    {
        // Still at the start (or stopped once ahead of him): his move ahead
        // sets it off again.
        Sledra::SledPhysics sled(LuaPlus::LuaObject(), false, sledElement, false);
        ToStart(sled);
        sled.SetInterpolationEnabled(true);
        Sledra::Common::MoveAction move;
        move.pos = (start + down * 3.0f) * 100.0f;
        move.speed = down * 200.0f;
        move.dirAt = down;
        move.dirUp = up;
        sled.OnMoveReceivedFromNetwork(move, 0);
        for (int i = 0; i < 60; ++i)
            sled.Step();
        EXPECT_NEAR(3.0f + 2.0f, (sled.GetPosition() - start).GetLength(), 1.5f);
    }
}

// The sample's automatic driver: a quarter second of push every 25 steps
// while the first two seconds last (five pushes).
bool AutoPush(int step)
{
    const int since = (step - 1) % 25;
    return step <= 115 && since < 15;
}

bool NoPush(int)
{
    return false;
}

TEST_F(SledraPushTest, PushesInTheFirstTwoSecondsMakeTheRunFaster)
{
    float plainSpeed = 0.0f;
    float pushedSpeed = 0.0f;
    const int plain = Race(&NoPush, plainSpeed);
    const int pushed = Race(&AutoPush, pushedSpeed);
    // Down the slope alone: 1.455 m/s2 less the friction, 311 steps
    // (5.183 s). Each push gives 4 m/s2 for 15 steps, 1 m/s: after the five
    // the sled goes 5 m/s faster, less the friction of that speed.
    EXPECT_NEAR(311, plain, 1);
    EXPECT_NEAR(196, pushed, 1);
    EXPECT_NEAR(5.0f, pushedSpeed - plainSpeed, 0.3f);
    EXPECT_GT(pushedSpeed - plainSpeed, 4.7f);
}

} // namespace
