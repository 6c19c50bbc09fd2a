// The skier's motion model stepped directly over fixture contacts.
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/client/LocatorsManager.h"
#include "alpena/src/client/MotionBlurManager.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/renderer/MotionBlur.h"
#include "platform/luaplus/LuaState.h"
#include "meridel/src/Camera.h"
#include "meridel/src/CameraManager.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "alpena/src/client/tests/LoggedText.h"

namespace {

using AlpenaTest::Logged;

using Alpena::Physics;
using Alpena::SkierContacts;
// Length of one Step in seconds. The expected values are built from it, so 300 cm/s over one step
// is written 300 * kDt centimetres and follows the constant if it changes.
constexpr float kDt = Alpena::AlpenaLuaAccessor::kPhysicsStep;

// Script behind every fixture: the tuning tables that design.Load reads, then the functions and
// callbacks the motion model calls. All friction getters return the one global friction, so a test
// changes every kind of friction with one assignment. FailedInTutorial leaves its trace in the
// global failed.
const char* const kDesign =
    "GameDesigners = { Physics = { MaximumBounceSpeed = 40, MaxSlowFallSpeed = 10, MaximumFlyingTime = 100,"
    "  SpeedTurn = { Flying = 1, Falling = 1, Attenuation = 50, SpeedModifier = 1 },"
    "  SpeedThreshold = { Moving = 0.5, Falling = 0.3, CoupDeBatoning = 5 },"
    "  Friction = { CXThreshold = 4 }, FallingLandingAngleSide = 60 },"
    "  Fall = { MinimumFlyingTimeForFallingPossibility = 100 }, Finish = { DecelerationFactor = 3 },"
    "  Network = { MaxToleratedLagInMs = 300, MaxToleratedDistanceInMeters = 2 } }\n"
    "friction = 0 turnSpeed = 1 centrifuge = 100 batoning = 2 recovery = 0.1 failed = 0 fallCalls = 0\n"
    "function GetFlyingFriction() return friction end function GetSlowdownFriction() return friction end\n"
    "function GetSlidingFriction() return friction end function GetSchussFriction() return friction end\n"
    "function GetNearMissFriction() return friction end function GetCentrifugeForce() return centrifuge end\n"
    "function GetTurnSpeed() return turnSpeed end function GetAbsorbTurnCoeff() return 1 end\n"
    "function GetNaturalAbsorbSpeed() return 0 end function GetBatoningStrength() return batoning end\n"
    "function GetStartingImpulseStrength() return 3 end function GetSuperStartImpulseStrength() return 6 end\n"
    "function GetRecoveryTime() return recovery end\n"
    "function StartGateMissedAnimation() end function StartGateNearMissedLeftAnimation() end\n"
    "function StartGateNearMissedRightAnimation() end function RebootDeadeningAnimation() end\n"
    "function InvertDeadeningAnimation() end function Respawn() end\n"
    "Alpena = { Sound = { OnFrontFall = function() end, OnBackFall = function() end, OnLowSpeedFall = function() end },"
    "  OnPlayerFall = function() fallCalls = fallCalls + 1 return true end, TriggerSuperStartTrick = function() end,"
    "  RestartTrack = function() end, FailedInTutorial = function() failed = failed + 1 end }\n";

// Gives each test its own Lua state, log capture, settings and clock. The usual course is Make,
// then OnGround and Moving to set contacts and velocity, then Step, then the getters. Without
// OnGround a new skier is in the air. Loops that need ground hand it over again before each step.
class PhysicsTest : public testing::Test
{
protected:
    PhysicsTest()
    {
        // The script has to run before Load, which reads the tables it defines. ASSERT_EQ cannot
        // stand in a constructor because it returns from a void function, so a broken script is
        // reported here and the test still goes on.
        EXPECT_EQ(0, lua->DoString(kDesign));
        design.Load(lua);
    }
    ~PhysicsTest() override
    {
        // The skier was initialized with this Lua state. As a member it would otherwise be
        // destroyed after this body, when the state is already gone.
        skier.reset();
        LuaPlus::LuaState::Destroy(lua);
    }

    // With the default mass of 80 and friction 8, a speed of 4 m/s gives 8 * 4 / 80 = 0.4 m/s².
    // The turn limit of 0.05 is the value the turn test expects to reach.
    static Alpena::SkierAttributes Attributes(float mass = 80.0f)
    {
        Alpena::SkierAttributes attributes;
        attributes.mass = mass;
        attributes.maxTurn = 0.05f;
        attributes.flyingTimerNoCollisionThreshold = 0.1f;
        attributes.animSmoothness = 0.1f;
        return attributes;
    }
    // Replaces any earlier skier, so a second call within a test starts from a fresh state. The
    // name selects the role: "Player" behaves as the local skier, while the other names used here
    // behave as remote ones. The number 3 comes back in the AdaptToGround log line.
    void Make(const std::string& name = "Player", float mass = 80.0f)
    {
        skier = std::make_unique<Physics>(name, 3);
        skier->SetAttributes(Attributes(mass));
        // The lambda reads the fixture's field on every call, so a test moves the clock by raising
        // now and needs no waiting.
        skier->SetClock([this] { return now; });
        skier->Initialize(design, lua);
        // A failed ASSERT leaves this helper but not the test that called it, so the lines after
        // Make still run.
        ASSERT_TRUE(skier->IsInitialized());
    }
    // Globals used by the script's functions take effect at their next call. A change to a table
    // such as GameDesigners must be followed by design.Load, as the tests that do so show.
    void Run(const std::string& code) { ASSERT_EQ(0, lua->DoString(code.c_str())) << code; }
    // A flat ground contact on the ray, at the ray's end.
    void OnGround(int rayContacts = 1, bool wall = false)
    {
        // Zero ray contacts is allowed and leaves the ground list empty; the random test uses
        // that.
        SkierContacts contacts;
        // The same 50 as the contact distance below, which puts the contact exactly at the end of
        // the ray.
        contacts.rayLength = 50.0f;
        for (int i = 0; i < rayContacts; ++i)
            contacts.ground.push_back({SPM::V3d(0, 1, 0), 50.0f, true});
        // The wall's normal points along +x, so a skier moving toward -x runs into it and one
        // moving along z slides past it.
        if (wall)
            contacts.walls.push_back(SPM::V3d(1, 0, 0));
        skier->SetContacts(contacts);
    }
    void Moving(const SPM::V3d& velocityCm)
    {
        // Until the starting states are cancelled a step moves the skier vertically only, and the
        // horizontal part of the velocity given here would have no effect on his position.
        skier->CancelStartingStates();
        // Keeps the position and replaces the velocity, which is in centimetres per second: 400
        // means 4 m/s.
        skier->SetPlacement(skier->GetPosition(), velocityCm);
    }
    double Global(const char* name) { return lua->GetGlobals().GetByName(name).GetNumber(); }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    // Captures from the construction of the fixture on, so messages logged during Make can be
    // checked too.
    TST::LogCapture log;
    Alpena::AlpenaLuaAccessor design;
    std::unique_ptr<Physics> skier;
    // Starting above zero keeps a duration apart from a clock reading: after 500 more the clock
    // says 1500, but the elapsed time is 500.
    std::uint64_t now = 1000;
};

TEST_F(PhysicsTest, AtRestTheDirectionIsZeroAndTheSkierStillMoves)
{
    Make();
    OnGround();
    Moving(SPM::V3d());
    skier->Step();
    // Normalizing a zero velocity would divide by zero, so standing still has to give the zero
    // vector. The two checks below show that zero speed alone does not turn moving into resting.
    EXPECT_EQ(0.0f, skier->GetDirection().GetSquaredLength());
    EXPECT_TRUE(skier->IsMoving());
    EXPECT_FALSE(skier->IsResting());
}

TEST_F(PhysicsTest, FrictionIsLinearUpToTheDragThresholdAndOnlyCountsOffTheGrip)
{
    Make();
    // Set after Make on purpose: the getter is called during the step, so the new value counts
    // without reloading the settings.
    Run("friction = 8");
    // In the air at exactly the threshold (4 m/s along x): F = 8 * 4 / 80.
    Moving(SPM::V3d(400, 0, 0));
    skier->Step();
    // Linear law: 8 * 4 / 80 = 0.4 m/s², times 100 gives -40 cm/s². The quadratic law would give
    // -160 at this speed, so the check also fixes which side the threshold of 4 itself belongs to.
    EXPECT_NEAR(-100.0f * 8 * 4 / 80, skier->GetAcceleration().x, 1e-3);
    // Faster: quadratic.
    Moving(SPM::V3d(800, 0, 0));
    skier->Step();
    // Above the threshold the speed is squared: 8 * 64 / 80 = 6.4 m/s², or -640 cm/s².
    EXPECT_NEAR(-100.0f * 8 * 64 / 80, skier->GetAcceleration().x, 1e-2);

    // On the ground the grip model replaces it: two frictions, one acceleration.
    Make();
    OnGround();
    Moving(SPM::V3d(0, 0, 800));
    skier->Step();
    // Copied by value because the Make below destroys the skier it was read from.
    const SPM::V3d withFriction = skier->GetAcceleration();
    Run("friction = 0");
    Make();
    OnGround();
    Moving(SPM::V3d(0, 0, 800));
    skier->Step();
    // Exact equality is intended. If air friction plays no part on the ground, both runs do the
    // same arithmetic from the same start.
    EXPECT_EQ(withFriction.x, skier->GetAcceleration().x);
    EXPECT_EQ(withFriction.z, skier->GetAcceleration().z);
}

TEST_F(PhysicsTest, ANonPositiveMassIsLoggedAndAppliesNoFriction)
{
    // The default friction is 0 and would give zero acceleration by itself. With 8, a zero result
    // shows that the mass check took effect.
    Run("friction = 8");
    Make("Player", 0.0f);
    EXPECT_TRUE(Logged(log, "no positive PHY_Mass", "ERROR"));
    Moving(SPM::V3d(400, 0, 0));
    skier->Step();
    // Dividing the friction force by a mass of 0 would give an infinite acceleration and spoil
    // velocity and position from then on.
    EXPECT_TRUE(std::isfinite(skier->GetAcceleration().x));
    EXPECT_EQ(0.0f, skier->GetAcceleration().x);
}

TEST_F(PhysicsTest, AWallReflectsTheNormalPartOnlyAndPushesBack)
{
    // A remote name is needed here, since a local skier falls on touching a wall and the
    // reflection could not be observed alone.
    Make("Remote1");
    // Split against the wall normal +x, this is 3 m/s into the wall and 4 m/s along it.
    Moving(SPM::V3d(-300, 0, 400));
    SkierContacts contacts;
    contacts.walls.push_back(SPM::V3d(1, 0, 0));
    skier->SetContacts(contacts);
    // Held as a copy, because the step moves the skier and the check below needs the old position.
    const SPM::V3d before = skier->GetPosition();
    skier->Step();
    // Normal part -3 m/s reflected to +3, along-wall part kept.
    EXPECT_NEAR(300.0f, skier->GetVelocity().x, 0.5f);
    EXPECT_NEAR(400.0f, skier->GetVelocity().z, 0.5f);
    // Pushed back by 2 * 3 * dt metres, then moved by the reflected velocity.
    EXPECT_NEAR(before.x + 100.0f * (2 * 3 * kDt) + 300.0f * kDt, skier->GetPosition().x, 0.05f);
    // A remote skier does not fall from a wall.
    EXPECT_FALSE(skier->IsFalling());
}

TEST_F(PhysicsTest, WallsMakeTheLocalSkierFallWithABarrierOnlyWhenUp)
{
    Make();
    // The motion runs parallel to the wall, with no speed into it, so the contact itself brings
    // him down and not the force of an impact.
    Moving(SPM::V3d(0, 0, 400));
    OnGround(1, true);
    skier->Step();
    EXPECT_TRUE(skier->IsFalling());
    EXPECT_EQ(1u, skier->GetFallCount());
    EXPECT_TRUE(Logged(log, " Skier fell !! "));
    EXPECT_TRUE(Logged(log, " He will recover in "));
    // The same contact again while he is already down. The count must stay at 1, or lying against
    // a barrier would add a fall with every step.
    OnGround(1, true);
    skier->Step();
    EXPECT_EQ(1u, skier->GetFallCount());
}

TEST_F(PhysicsTest, BeforeTheStartOnlyVerticalMotion)
{
    Make();
    // SetPlacement is called directly instead of through Moving, which would cancel the starting
    // states this test is about.
    skier->SetPlacement(SPM::V3d(), SPM::V3d(300, 0, 300));
    for (int i = 0; i < 10; ++i)
        skier->Step();
    // Exactly zero in x and z: the 300 cm/s sideways and forward are not integrated at all before
    // the start. With no ground contact he still sinks in y.
    EXPECT_EQ(0.0f, skier->GetPosition().x);
    EXPECT_EQ(0.0f, skier->GetPosition().z);
    EXPECT_LT(skier->GetPosition().y, 0.0f);
}

TEST_F(PhysicsTest, BackwardFallsAboveThirtyFiveKmh)
{
    for (const float kmh : {35.0f, 36.0f}) {
        // A new skier per speed, so a fall in one pass cannot carry over into the next. The remote
        // name shows that this kind of fall is not limited to the local skier.
        Make("Remote2");
        OnGround();
        // Facing +z, sliding toward -z.
        Moving(SPM::V3d(0, 0, -kmh / 3.6f * 100.0f));
        skier->Step();
        // The limit is strict: 35 km/h (about 972 cm/s) leaves him standing and 36 km/h (1000
        // cm/s) makes him fall.
        EXPECT_EQ(kmh > 35.0f, skier->IsFalling()) << kmh;
    }
}

TEST_F(PhysicsTest, PolePushesAtMostEveryHalfSecond)
{
    Make();
    // The key stays held through the whole loop, so the spacing of the pushes comes from the
    // motion model and not from the input.
    skier->SetState("OnUp", true);
    int pushes = 0;
    bool before = false;
    for (int i = 0; i < 60; ++i) {
        OnGround();
        // Resets the speed to 1 m/s on each pass, so what one push gains does not decide whether
        // the next one happens.
        Moving(SPM::V3d(0, 0, 100));
        skier->Step();
        // Counts the change from no push to push. A push lasting several steps is counted once.
        if (skier->IsPolePush() && !before)
            ++pushes;
        before = skier->IsPolePush();
    }
    EXPECT_GE(pushes, 1);
    EXPECT_LE(pushes, 2);
}

TEST_F(PhysicsTest, StartWinAndGateRequestsFollowTheirGuards)
{
    Make();
    skier->StartStateStarting();
    EXPECT_TRUE(skier->IsStarting());
    EXPECT_FALSE(skier->IsPreStart());
    // A repeated request must leave him starting, not toggle him out of it.
    skier->StartStateStarting();
    EXPECT_TRUE(skier->IsStarting());

    skier->StartStateWin();
    OnGround();
    skier->Step();
    const float timer = skier->GetWinTimer();
    EXPECT_LT(timer, 4.8f);
    // The win timer is running down by now. A second request must not restart it, which the exact
    // comparison with the stored value would reveal.
    skier->StartStateWin();
    EXPECT_EQ(timer, skier->GetWinTimer());

    // A fresh skier, because the previous one is in the win state and that could hide the effect
    // of the fall on the gate request.
    Make();
    skier->StartstateFalling("");
    skier->StartStateGateMissed();
    EXPECT_FALSE(skier->IsGateMissed());
}

TEST_F(PhysicsTest, SchussIsTimedOnTheGameClock)
{
    Make();
    skier->StartstateSchuss();
    EXPECT_TRUE(Logged(log, "Start Schuss!", "INFO"));
    // The clock goes from 1000 to 1500 without a single step, so the reported 500 comes from the
    // clock and not from counted steps.
    now += 500;
    skier->EndstateSchuss();
    EXPECT_TRUE(Logged(log, "End Schuss! : total time = 500", "INFO"));
    EXPECT_EQ(500u, skier->GetSchussTime());
}

TEST_F(PhysicsTest, InTheTutorialAFallenSkierStaysDown)
{
    Run("Alpena.isInTutorialMode = true Alpena.tutorialAllowFalls = false");
    // The flags were added to the Alpena table after the fixture's first Load, so the settings are
    // read again before the skier is made.
    design.Load(lua);
    Make();
    skier->StartstateFalling("Gate");
    // A skier outside the tutorial is up again within 20 steps with this recovery time. Thirty
    // steps are therefore enough to show that the tutorial setting keeps him down.
    for (int i = 0; i < 30; ++i) {
        OnGround();
        Moving(SPM::V3d());
        skier->Step();
    }
    EXPECT_TRUE(skier->IsFalling());
    // The callback runs again and again while he lies there, not once per fall, so anything hooked
    // to it must bear repeated calls.
    EXPECT_GT(Global("failed"), 10.0);
}

TEST_F(PhysicsTest, AFallenSkierGetsUpAndRaises)
{
    Make();
    skier->StartstateFalling("");
    // The bound of 20 makes a skier who does not recover fail the checks below instead of looping
    // forever.
    for (int i = 0; i < 20 && skier->IsFalling(); ++i) {
        OnGround();
        Moving(SPM::V3d());
        skier->Step();
    }
    EXPECT_FALSE(skier->IsFalling());
    EXPECT_TRUE(skier->IsRaising());
    // The rotation of the last step that set it is kept while raising.
    const SPM::V3d rotation = skier->GetRotation();
    // One more step while raising must leave the heading as it was; he does not turn while getting
    // up.
    skier->Step();
    EXPECT_EQ(rotation.y, skier->GetRotation().y);
}

// Counts how the race camera is selected.
class SelectionCamera : public Meridel::Camera
{
public:
    SelectionCamera() : Meridel::Camera("Chase", 1.0f) {}
    void OnSelect(Meridel::Camera* previous) override
    {
        ++selected;
        lastPrevious = previous;
        // Passing the call on keeps the base class's own selection work in place, so counting does
        // not change how the camera is selected.
        Meridel::Camera::OnSelect(previous);
    }
    void OnDeselect() override { ++deselected; }

    int selected = 0, deselected = 0;
    // Points at the camera itself until the first selection, so a null value later proves that
    // OnSelect was really called with null.
    Meridel::Camera* lastPrevious = this;
};

TEST_F(PhysicsTest, TheCrashRecoveryPutsTheLocalSkiersCameraBackBehindHim)
{
    for (const char* name : {"Player", "Racer2"}) {
        SCOPED_TRACE(name);
        Meridel::CameraManager cameras(1.0f, nullptr);
        SelectionCamera other;
        SelectionCamera chase;
        cameras.SelectCamera(&other, false);
        cameras.SelectCamera(&chase, true);
        // Shows that the ordinary selection did pass the previous camera. Without this the null
        // check further down would prove little.
        ASSERT_EQ(&other, chase.lastPrevious);
        Make(name);
        skier->SetCameraManager(&cameras);
        skier->StartstateFalling("");
        for (int i = 0; i < 20 && !skier->IsRaising(); ++i) {
            OnGround();
            Moving(SPM::V3d());
            skier->Step();
        }
        ASSERT_TRUE(skier->IsRaising());
        const bool local = std::string(name) == "Player";
        EXPECT_EQ(&chase, cameras.GetCurrentCamera());
        // For the local skier the recovery deselects the chase camera and selects it again, giving
        // two selections and one deselection. For a remote skier the counts stay at 1 and 0, so
        // somebody else's crash does not touch the view.
        EXPECT_EQ(local ? 2 : 1, chase.selected);
        EXPECT_EQ(local ? 1 : 0, chase.deselected);
        if (local) {
            // Selected again with no previous camera, it has no placement to take over and starts
            // afresh.
            EXPECT_EQ(nullptr, chase.lastPrevious);
        }
        EXPECT_EQ(0, other.selected - 1);
        // The skier was given a pointer to the camera manager, which is local to this pass, so he
        // has to go first.
        skier.reset();
    }
}

TEST_F(PhysicsTest, ReceivedStatesArePredictedOrSnapped)
{
    Make("Remote3");
    const SPM::V3d z(0, 0, 1), up(0, 1, 0);
    // A lag of exactly 300 is still tolerated. The received position is 1 m away, below the 2 m
    // limit, so it becomes an offset to work off instead of a jump.
    skier->OnPhysicStatusReceived(300, SPM::V3d(100, 0, 0), z, up, SPM::V3d(0, 0, 50), false);
    EXPECT_FALSE(Logged(log, "Unacceptable lag"));
    EXPECT_NEAR(100.0f, skier->GetCorrectionOffset().x, 1e-3);
    // One above the limit: the received position is taken at once and the remaining offset is
    // dropped.
    skier->OnPhysicStatusReceived(301, SPM::V3d(10, 0, 0), z, up, SPM::V3d(), false);
    EXPECT_TRUE(Logged(log, "Unacceptable lag of 301 ! - the maximum tolerated lag is 300", "WARN"));
    EXPECT_EQ(10.0f, skier->GetPosition().x);
    EXPECT_EQ(0.0f, skier->GetCorrectionOffset().GetSquaredLength());

    // 999 ms predicts nothing; a distance above 2 m snaps to the prediction.
    skier->OnPhysicStatusReceived(299, SPM::V3d(10, 0, 150), z, up, SPM::V3d(0, 0, 100), false);
    // 150 and not 179.9: at 299 ms the 100 cm/s add nothing. The distance of 1.5 m is under the
    // limit, so it stays an offset.
    EXPECT_NEAR(150.0f, skier->GetCorrectionOffset().z, 1e-3);
    // The lag is fine this time, but 9 m from the current position is beyond 2 m, so he is placed
    // at 900 directly.
    skier->OnPhysicStatusReceived(250, SPM::V3d(10, 0, 900), z, up, SPM::V3d(), false);
    EXPECT_TRUE(Logged(log, "Reached distance difference limit ! ", "INFO"));
    EXPECT_EQ(900.0f, skier->GetPosition().z);

    // Hostile values never reach the skier.
    skier->OnPhysicStatusReceived(10, SPM::V3d(NAN, 0, 0), z, up, SPM::V3d(), false);
    EXPECT_TRUE(Logged(log, "not finite", "WARN"));
    EXPECT_EQ(900.0f, skier->GetPosition().z);
}

TEST_F(PhysicsTest, ALagAboveASecondPredictsWholeSeconds)
{
    // Both limits are raised, so neither the long lag nor the distance causes a snap and the
    // prediction can be read from the offset.
    Run("GameDesigners.Network.MaxToleratedLagInMs = 2000 GameDesigners.Network.MaxToleratedDistanceInMeters = 100");
    design.Load(lua);
    Make("Remote4");
    const SPM::V3d z(0, 0, 1), up(0, 1, 0);
    skier->OnPhysicStatusReceived(999, SPM::V3d(0, 0, 100), z, up, SPM::V3d(0, 0, 100), false);
    // 999 ms counts as 0 whole seconds, which leaves the received 100 unchanged.
    EXPECT_NEAR(100.0f, skier->GetCorrectionOffset().z, 1e-3);
    skier->OnPhysicStatusReceived(1500, SPM::V3d(0, 0, 100), z, up, SPM::V3d(0, 0, 100), false);
    // 1500 ms counts as 1 second: 100 + 100 * 1 = 200. Fractional seconds would give 250.
    EXPECT_NEAR(200.0f, skier->GetCorrectionOffset().z, 1e-3);
}

TEST_F(PhysicsTest, HitGroundIsNeverPublishedAndAdaptToGroundLogs)
{
    Make();
    for (int i = 0; i < 30; ++i) {
        // Steps 0 to 15 are in the air and the rest on the ground, so the touchdown falls inside
        // the loop and the published values are read right after it.
        if (i > 15)
            OnGround();
        Moving(SPM::V3d(0, -100, 300));
        skier->Step();
        skier->UpdateFrame(1);
        for (const auto& [name, value] : skier->GetPublishedState()) {
            if (name == "PHY_State_HitGround") {
                EXPECT_EQ(0.0f, value);
            }
        }
    }
    EXPECT_TRUE(skier->AdaptToGround());
    EXPECT_TRUE(Logged(log, "AdaptToGround Player 3", "INFO"));
}

TEST_F(PhysicsTest, TheSkierFollowsTheLocators)
{
    // The manager is a singleton and outlives the fixture, hence the ReleaseInstance at the end;
    // other tests would otherwise meet this course.
    Alpena::LocatorsManager* locators = Alpena::LocatorsManager::GetInstance();
    std::vector<SPM::Mtx4x3> course;
    for (int i = 0; i < 5; ++i) {
        SPM::Mtx4x3 m = SPM::Mtx4x3::Identity();
        m.pos = SPM::V3d(0, 0, 100.0f * i);
        course.push_back(m);
    }
    locators->Build({course}, 1);
    Make("Remote5");
    // Between the locators at 100 and 200, so number 1 is the current one and number 2 the next.
    skier->SetPlacement(SPM::V3d(0, 0, 150), SPM::V3d());
    skier->Step();
    EXPECT_EQ(1u, skier->GetCurrentLocator());
    EXPECT_EQ(2u, skier->GetNextLocator());
    // With the course gone, a step must keep the last index and not look into an empty list.
    locators->Clear();
    skier->Step();
    EXPECT_EQ(1u, skier->GetCurrentLocator());
    Alpena::LocatorsManager::ReleaseInstance();
}

TEST_F(PhysicsTest, AnUndefinedTurnLimitCountsAsNone)
{
    // 0 / 0: no centrifugal force and no speed modifier.
    Run("centrifuge = 0 GameDesigners.Physics.SpeedTurn.SpeedModifier = 0 turnSpeed = 10");
    design.Load(lua);
    Make("Remote6");
    skier->SetState("OnLeft", true);
    for (int i = 0; i < 5; ++i) {
        OnGround();
        Moving(SPM::V3d(0, 0, 500));
        skier->Step();
    }
    // The quotient 0 / 0 is NaN and must not be used as a limit. What remains is maxTurn, 0.05,
    // from the skier's attributes.
    EXPECT_FLOAT_EQ(0.05f, skier->GetTurn());
    EXPECT_TRUE(std::isfinite(skier->GetForward().GetSquaredLength()));
}

TEST_F(PhysicsTest, ACorrectionOffsetIsWorkedOffByHalfASecond)
{
    Make("Remote7");
    skier->CancelStartingStates();
    // Lag 0 and zero velocity leave nothing to predict, so the offset is exactly the received 100.
    skier->OnPhysicStatusReceived(0, SPM::V3d(100, 0, 0), SPM::V3d(0, 0, 1), SPM::V3d(0, 1, 0), SPM::V3d(), false);
    ASSERT_NEAR(100.0f, skier->GetCorrectionOffset().x, 1e-3);
    OnGround();
    skier->Step();
    // One step takes the share kDt / 2 out of the offset and adds the same amount to the position,
    // so together they stay at 100.
    EXPECT_NEAR(100.0f * (1 - kDt / 2), skier->GetCorrectionOffset().x, 1e-3);
    EXPECT_NEAR(100.0f * kDt / 2, skier->GetPosition().x, 1e-3);
    for (int i = 1; i < 60; ++i) {
        OnGround();
        skier->Step();
    }
    // The share is taken from what is left, so the offset shrinks geometrically: after 60 steps
    // the factor (1 - kDt / 2) has been applied 60 times, and it does not reach zero.
    EXPECT_NEAR(100.0f * std::pow(1 - kDt / 2, 60.0f), skier->GetCorrectionOffset().x, 0.01f);
}

TEST_F(PhysicsTest, AfterATouchdownTheOrientationSnaps)
{
    Make("Remote8");
    Moving(SPM::V3d(0, 0, 500));
    // Twelve steps without contact are enough for him to count as flying. The ASSERT below guards
    // this, since otherwise the landing would not be one.
    for (int i = 0; i < 12; ++i)
        skier->Step();
    ASSERT_TRUE(skier->IsFlying());
    OnGround();
    skier->Step();
    EXPECT_TRUE(skier->IsOrientationSettled());
    EXPECT_FALSE(skier->IsFlying());
}

TEST_F(PhysicsTest, RandomInputsKeepEverythingFinite)
{
    Make();
    // A fixed seed repeats the same run. The engine's numbers are set by the C++ standard, but
    // those of the distribution are not, nor is the order in which the arguments using it are
    // evaluated, so another compiler may see other values.
    std::mt19937 random(138);
    std::uniform_real_distribution<float> any(-1e4f, 1e4f);
    const char* const inputs[] = {"OnLeft", "OnRight", "OnUp", "OnDown", "OnAbsorb", "None"};
    for (int i = 0; i < 600; ++i) {
        // Cases 0 to 4 each have one chance in twelve; the other seven go to key input, which is
        // the most frequent event.
        switch (random() % 12) {
        case 0: skier->StartStateStarting(); break;
        case 1: skier->StartstateFalling(random() % 2 ? "Gate" : "Barrier"); break;
        case 2: skier->OnPhysicStatusReceived(random() % 2000, SPM::V3d(any(random), any(random), any(random)),
                                              SPM::V3d(any(random), 0, any(random)), SPM::V3d(0, 1, 0),
                                              SPM::V3d(any(random), any(random), any(random)), false);
            break;
        // Infinite and NaN values are sent deliberately. They have to be refused, because one of
        // them in the state would fail the checks below.
        case 3: skier->OnPhysicStatusReceived(5, SPM::V3d(INFINITY, 0, 0), SPM::V3d(), SPM::V3d(),
                                              SPM::V3d(NAN, 0, 0), false);
            break;
        case 4: skier->StartStateGateNearMissed_Left(); break;
        default: skier->SetState(inputs[random() % 6], random() % 2 == 0); break;
        }
        // In a third of the steps no new contacts are set, and a call may pass zero ground
        // contacts, so air, ground and walls follow in irregular order.
        if (random() % 3)
            OnGround(random() % 5, random() % 7 == 0);
        skier->Step();
        skier->UpdateFrame(random() % 3);
        // The squared length covers all three components, as one NaN or infinite component makes
        // the sum non-finite.
        ASSERT_TRUE(std::isfinite(skier->GetPosition().GetSquaredLength())) << i;
        ASSERT_TRUE(std::isfinite(skier->GetVelocity().GetSquaredLength())) << i;
        for (const auto& [name, value] : skier->GetPublishedState())
            ASSERT_TRUE(std::isfinite(value)) << name << " " << i;
    }
}

TEST(SkierAnimationsTest, PowersMarkChangesUntilTheFrameUpdate)
{
    Alpena::SkierAnimationsManager animations;
    using Input = Alpena::SkierAnimationsManager::Input;
    // Catches an added or removed input, which would shift the numbering of this enum.
    EXPECT_EQ(25u, static_cast<unsigned>(Input::kInputCount));
    animations.Update(0.1f);
    // Writing the value an input already has is not a change.
    animations.Set(Input::Lean, 0.0f);
    EXPECT_FALSE(animations.Get(Input::Lean).IsChanged());
    animations.Set(Input::Lean, 0.5f);
    // The repeated value must not clear the mark set by the line before; the mark lasts until
    // Update.
    animations.Set(Input::Lean, 0.5f);
    EXPECT_TRUE(animations.Get(Input::Lean).IsChanged());
    animations.Update(0.1f);
    EXPECT_FALSE(animations.Get(Input::Lean).IsChanged());
    // Update clears the mark but keeps the value, whereas Reset takes the value back to 0.
    EXPECT_EQ(0.5f, animations.GetValue(Input::Lean));
    animations.Reset();
    EXPECT_EQ(0.0f, animations.GetValue(Input::Lean));
}

} // namespace

TEST_F(PhysicsTest, TheLocalSkiersSpeedDrivesTheBlurAndAnyResetClearsIt)
{
    Run("GameDesigners.MotionBlur = { MinimumBlur = 0.1, MaxSpeedInducedBlur = 0.5, MinBlurSpeedKMH = 0,"
        "  MaxBlurSpeedKMH = 36, BoostBlurAddition = 0.25, BlurLossPerSecond = 0 }");
    design.Load(lua);
    Renderer::MotionBlur blur;
    Alpena::MotionBlurManager::SetTarget(&blur);
    Make("Racer");
    Moving(SPM::V3d(2000, 0, 0)); // 72 km/h
    skier->Step();
    skier->UpdateFrame(1);
    EXPECT_EQ(0.0f, blur.GetVelocity()); // a remote skier's speed shows nothing

    Make();
    Moving(SPM::V3d(2000, 0, 0));
    skier->Step();
    skier->UpdateFrame(1);
    // 72 km/h is above the 36 at which the blur is full, so the speed's share stops at 0.5.
    EXPECT_FLOAT_EQ(0.5f, blur.GetVelocity());
    skier->SetTrickInducedAcceleration(2.0f); // a trick's boost flares at full speed
    skier->Step();
    skier->UpdateFrame(1);
    // The boost is added on top of the capped share: 0.5 + 0.25 = 0.75.
    EXPECT_FLOAT_EQ(0.75f, blur.GetVelocity());

    // Whoever is reset to the start, the blur goes.
    Physics other("Racer", 4);
    // A second skier under a remote name: his reset clears the blur that the local skier caused,
    // since the blur state is shared and not kept per skier.
    other.Initialize(design, lua);
    other.SetPhysicsToStartingState();
    EXPECT_EQ(0.0f, blur.GetVelocity());
    EXPECT_EQ(0.0f, Alpena::MotionBlurManager::GetBoost());
    // The target is a local object, so the shared pointer to it is cleared before it goes out of
    // scope.
    Alpena::MotionBlurManager::SetTarget(nullptr);
}

TEST_F(PhysicsTest, TheFootRestsOnTheSlopeOnlyOnFourGroundContacts)
{
    // Nearly at rest on a slope tilted sideways (the body still upright):
    // once the countdown (32 ms, two frames) runs out the foot takes the
    // slope; three ground contacts keep the countdown full.
    for (const int contacts : {3, 4}) {
        SCOPED_TRACE(contacts);
        Make();
        Alpena::SkierAttributes attributes = Attributes();
        attributes.refreshFootAtRestTime = 32.0f;
        skier->SetAttributes(attributes);
        Moving(SPM::V3d());
        OnGround(contacts);
        skier->Step();
        const SPM::V3d tilted = SPM::V3d(0.3f, 1.0f, 0.0f).GetNormalizedFast();
        std::vector<float> slopes;
        for (int frame = 0; frame < 4; ++frame) {
            SkierContacts ground;
            ground.rayLength = 50.0f;
            for (int i = 0; i < contacts; ++i)
                ground.ground.push_back({tilted, 50.0f, true});
            skier->SetContacts(ground);
            // 50 cm/s in the first frame counts as moving and refills the countdown; 1 cm/s
            // afterwards counts as nearly at rest and lets it run.
            skier->SetPlacement(skier->GetPosition(), SPM::V3d(0, 0, frame == 0 ? 50.0f : 1.0f));
            skier->Step();
            skier->UpdateFrame(1);
            slopes.push_back(skier->GetAnimations().GetValue(Alpena::SkierAnimationsManager::Input::FootSlope));
        }
        // The frame at speed restarts the countdown: 32, 16, then the slope,
        // held in every frame after (each step clears the input).
        const float rest = contacts == 4 ? -std::acos(SPM::V3d::Dot(SPM::V3d(0, 1, 0), tilted)) * 57.29578f / 45.0f : 0.0f;
        // The body's up axis stays exactly vertical, so the tilt shows in the foot input alone.
        EXPECT_EQ(skier->GetUp().y, 1.0f);
        EXPECT_EQ(slopes[0], 0.0f);
        EXPECT_EQ(slopes[1], 0.0f);
        EXPECT_NEAR(slopes[2], rest, 1e-3f);
        EXPECT_NEAR(slopes[3], rest, 1e-3f);
    }
}
