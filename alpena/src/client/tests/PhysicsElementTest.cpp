// The skier's motion model over a real skier element: the body it reads and
// writes, the attributes, its shapes' contacts and the ground ray.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/AlpenaPhysics.h"
#include "alpena/src/client/SkiBlade.h"
#include "library/dev/src/lsd/tests/support/PhysicWorld.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/ContactRecord.h"
#include <cstdlib>
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "alpena/src/client/tests/LoggedText.h"
#include "alpena/src/client/tests/SkierLeg.h"

namespace {

constexpr float kSkierRay = 50.0f; // centimetres down from the body

const char* const kSkierDesign =
    "GameDesigners = { Physics = { MaximumBounceSpeed = 40, MaximumFlyingTime = 100, SpeedThreshold = { Moving = 0.5, Falling = 0.3,"
    "  CoupDeBatoning = 5 }, Friction = { CXThreshold = 4 } }, Network = { MaxToleratedLagInMs = 300,"
    "  MaxToleratedDistanceInMeters = 2 } }\n"
    "function GetFlyingFriction() return 0 end function GetSlowdownFriction() return 0 end\n"
    "function GetSlidingFriction() return 0 end function GetSchussFriction() return 0 end\n"
    "function GetNearMissFriction() return 0 end function GetCentrifugeForce() return 0 end\n"
    "function GetTurnSpeed() return 0 end function GetAbsorbTurnCoeff() return 0 end\n"
    "function GetNaturalAbsorbSpeed() return 0 end function GetBatoningStrength() return 0 end\n"
    "function GetStartingImpulseStrength() return 0 end function GetSuperStartImpulseStrength() return 0 end\n"
    "function GetRecoveryTime() return 0 end\n"
    "function StartGateMissedAnimation() end function StartGateNearMissedLeftAnimation() end\n"
    "function StartGateNearMissedRightAnimation() end function RebootDeadeningAnimation() end\n"
    "function InvertDeadeningAnimation() end function Respawn() end\n"
    "Alpena = { Sound = { OnFrontFall = function() end, OnBackFall = function() end, OnLowSpeedFall = function() end },"
    "  OnPlayerFall = function() return true end, TriggerSuperStartTrick = function() end,"
    "  RestartTrack = function() end, FailedInTutorial = function() end }\n";

void SetNumber(LSD::Element& element, const char* key, double value)
{
    element.SetAttribute(SYS::Symbol::FromCString(key), value);
}

// A clip that only has a duration.
class DurationClip : public MDL::AbstractClip
{
public:
    explicit DurationClip(float seconds) : seconds(seconds) {}
    MDL::AbstractClip* Clone() const override { return new DurationClip(seconds); }
    void Apply() override {}
    float GetDuration() const override { return seconds; }

private:
    float seconds;
};

// The mixer clones each clip of the given length under its name.
void AddClips(MDL::AnimationMixer& mixer, std::initializer_list<std::pair<const char*, float>> clips)
{
    for (const auto& [name, seconds] : clips) {
        const DurationClip clip(seconds);
        mixer.AddTrack(SYS::Symbol::FromCString(name), &clip);
    }
}

double Attribute(LSD::Element& element, const char* key)
{
    return element.GetAttribute(SYS::Symbol::FromCString(key));
}

// A skier model with both legs from one root; the blades read its pose.
class LegsModel : public LSDTest::FakeModel
{
public:
    MDL::Model* GetInstance() const override { return legs.model.get(); }
    // The pose blended afresh: the root lifted, the hips apart.
    void Blend(float rootHeight, float hipSpacing)
    {
        legs.model->GetMixer()->ResetPosture();
        legs.Pose(0).position = SPM::V3d(0, rootHeight, 0);
        legs.Pose(1).position = SPM::V3d(hipSpacing / 2.0f, 0, 0);
        legs.Pose(5).position = SPM::V3d(-hipSpacing / 2.0f, 0, 0);
    }

private:
    AlpenaTest::Leg legs{{"_JT_DRV_Root", "_JT_DRV_L_Hip", "_JT_DRV_L_Knee", "_JT_DRV_L_Ankle", "Foot_Left",
                          "_JT_DRV_R_Hip", "_JT_DRV_R_Knee", "_JT_DRV_R_Ankle", "Foot_Right"},
                         {-1, 0, 1, 2, 3, 0, 5, 6, 7}};
};

// A skier as its ".phy" definition gives him: the central ray straight down
// and the seven boxes, small enough to stay clear of the ground; on skis, an
// actor a ski holding its rear ray and a front ray 30 cm ahead.
class SkierWorld : public LSDTest::PhysicWorld
{
public:
    LSD::Object* MakeSkier(const SPM::V3d& position, MDL::AnimationMixer_ABC* mixer = nullptr)
    {
        auto* model = new LSDTest::FakeModel;
        model->mixer = mixer;
        return Finish(SkierPhysics(), model, position);
    }
    LSD::Object* MakeSkierOnSkis(const SPM::V3d& position, LSDTest::FakeModel* model)
    {
        std::unique_ptr<PHY::ElementDef> physics = SkierPhysics();
        for (const char* side : {"Left", "Right"}) {
            PHY::ActorDef* ski = physics->CreateActor<PHY::PassiveActorDef>(std::string(side) + "Ski");
            AddRay(*ski, std::string("Rear") + side + "SkiRay", SPM::V3d(), SPM::V3d(0, -1, 0), 1000.0f);
            AddRay(*ski, std::string("Front") + side + "SkiRay", SPM::V3d(0, 0, 30), SPM::V3d(0, -1, 0), 1000.0f);
        }
        return Finish(std::move(physics), model, position);
    }

private:
    static std::unique_ptr<PHY::ElementDef> SkierPhysics()
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("Body");
        AddRay(*actor, "CentralRay", SPM::V3d(), SPM::V3d(0, -1, 0), kSkierRay);
        for (const char* name : {"BoxSliding", "BoxResting", "BoxBrushingLeft", "BoxBrushingRight", "BoxFallenSkier",
                                 "BoxFallenSkis", "BoxFallenSkierTop"})
            actor->CreateGeom<PHY::Geoms::BoxDef>(name)->Size = SPM::V3d(10, 10, 10);
        return physics;
    }
    LSD::Object* Finish(std::unique_ptr<PHY::ElementDef> physics, LSDTest::FakeModel* model, const SPM::V3d& position)
    {
        LSD::Object* skier = Place(Make("Player", std::move(physics), model), position);
        skier->SetAllGeomsCategoryBits(2);
        skier->SetAllGeomsCollideBits(1);
        return skier;
    }
};

class PhysicsElementTest : public testing::Test
{
protected:
    PhysicsElementTest()
    {
        EXPECT_EQ(0, lua->DoString(kSkierDesign));
        design.Load(lua);
        // The slope's top at y = 0.
        slope = world.MakeBox("Slope", SPM::V3d(0, -50, 0), SPM::V3d(4000, 100, 4000));
        SetNumber(*slope, "IsLand", 1.0);
    }
    ~PhysicsElementTest() override
    {
        skier.reset();
        LuaPlus::LuaState::Destroy(lua);
    }

    void Make(const SPM::V3d& position, MDL::AnimationMixer_ABC* mixer = nullptr, const std::string& name = "Player")
    {
        Drive(world.MakeSkier(position, mixer), name);
    }
    // The motion model over the skier element.
    void Drive(LSD::Object* made, const std::string& name = "Player")
    {
        element = made;
        SetNumber(*element, "PHY_Mass", 80.0);
        SetNumber(*element, "PHY_MaxTurn", 0.05);
        SetNumber(*element, "PHY_AnimSmoothness", 0.1);
        SetNumber(*element, "PHY_Flying_TimerNoCollisionThreshold", 0.1);
        skier = std::make_unique<Alpena::Physics>(name, 1);
        skier->SetElement(element);
        skier->Initialize(design, lua);
        ASSERT_TRUE(skier->IsInitialized());
    }
    PHY::Geoms::Ray* Ray() { return dynamic_cast<PHY::Geoms::Ray*>(element->GetBody()->FindGeomByName("CentralRay")); }
    PHY::Geoms::Box* SlidingBox()
    {
        return dynamic_cast<PHY::Geoms::Box*>(element->GetBody()->FindGeomByName("BoxSliding"));
    }
    // 5 m above the slope, started, at that velocity (cm/s) along the body's forward axis.
    void FlyAlong(const SPM::Mtx3& rotation, float speed)
    {
        element->GetBody()->SetMatrix(SPM::Mtx4x3(rotation, SPM::V3d(0, 500, 0)));
        skier->CancelStartingStates();
        element->SetPhysicSpeed(rotation.at * speed);
    }
    // A wall across z = 0 of its own, 4 m wide and 20 m high, facing -z.
    LSD::Object* MakeWall(const SPM::V3d& position)
    {
        return world.MakeTriMesh("Wall", position,
                                 {-200, -1000, 0, 200, -1000, 0, -200, 1000, 0, 200, 1000, 0}, {0, 2, 1, 1, 2, 3});
    }
    // The world's collision pass of a frame, then one step.
    void CollideAndStep()
    {
        element->ClearCollisions();
        element->Collide();
        skier->Step();
    }

    // Started 5 m above the slope, out of the ray's reach, for a frame of 12 steps.
    void SkiFromHigh()
    {
        element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, 500, 0)));
        skier->CancelStartingStates();
        for (int i = 0; i < 12; ++i)
            CollideAndStep();
        skier->UpdateFrame(12);
    }

    SkierWorld world;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
    Alpena::AlpenaLuaAccessor design;
    LSD::Object* slope = nullptr;
    LSD::Object* element = nullptr;
    std::unique_ptr<Alpena::Physics> skier;
};

TEST_F(PhysicsElementTest, TheRayLiftsTheSkierOntoTheSlopeAndTheBodyFollows)
{
    Make(SPM::V3d(0, 30, 0));
    EXPECT_FALSE(AlpenaTest::Logged(log, "no positive PHY_Mass", "ERROR")) << "PHY_Mass is read";
    // The reset put the body at the origin; the scripts place the skier.
    EXPECT_NEAR(0.0f, element->GetPhysicPos().y, 1e-3f);
    element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, 30, 0)));
    CollideAndStep();
    // The ray hit the slope 30 cm down: lifted until the slope lies at its end.
    EXPECT_NEAR(kSkierRay, element->GetPhysicPos().y, 1.0f);
    EXPECT_NEAR(kSkierRay, skier->GetPosition().y, 1.0f);
    EXPECT_EQ(0.0, Attribute(*element, "PHY_State_PreStart")) << "not published before the frame update";
    skier->UpdateFrame(1);
    EXPECT_EQ(1.0, Attribute(*element, "PHY_State_PreStart"));
    EXPECT_EQ(0.0, Attribute(*element, "PHY_State_Flying"));
    // On the slope the next steps keep him there instead of taking off.
    for (int i = 0; i < 30; ++i)
        CollideAndStep();
    skier->UpdateFrame(30);
    EXPECT_NEAR(kSkierRay, element->GetPhysicPos().y, 1.0f);
    EXPECT_EQ(0.0, Attribute(*element, "PHY_State_Flying"));
}

TEST_F(PhysicsElementTest, WithoutGroundUnderTheRayTheSkierFallsAndTakesOff)
{
    Make(SPM::V3d());
    SkiFromHigh();
    EXPECT_LT(element->GetPhysicPos().y, 500.0f);
    EXPECT_LT(element->GetPhysicSpeed().y, 0.0f) << "the element's velocity is written";
    EXPECT_EQ(1.0, Attribute(*element, "PHY_State_Flying"));
}

TEST_F(PhysicsElementTest, GatesArePassedThroughAndLandUnderTheBoxesIsGround)
{
    // A box around the skier's sliding box, far above the slope.
    LSD::Object* gate = world.MakeBox("Gate", SPM::V3d(0, 500, 0), SPM::V3d(40, 40, 40));
    for (const char* kind : {"IsCheckPoint", "IsLand"}) {
        SCOPED_TRACE(kind);
        SetNumber(*gate, kind, 1.0);
        Make(SPM::V3d());
        SkiFromHigh();
        const bool ground = std::string(kind) == "IsLand";
        EXPECT_EQ(ground ? 0.0 : 1.0, Attribute(*element, "PHY_State_Flying"));
        SetNumber(*gate, kind, 0.0);
        skier.reset();
    }
}

TEST_F(PhysicsElementTest, AdaptToGroundPutsTheSkierOnTheSlopeBelowHim)
{
    Make(SPM::V3d());
    element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(100, 400, -200)));
    element->GetBody()->UpdateMatrixFromRootActor();
    PHY::Geoms::Ray* ray = Ray();
    ASSERT_NE(nullptr, ray);
    const SPM::V3d origin = ray->GetOrigin();
    EXPECT_TRUE(skier->AdaptToGround());
    EXPECT_NEAR(0.0f, element->GetPhysicPos().y, 1.0f);
    EXPECT_NEAR(100.0f, element->GetPhysicPos().x, 1e-2f);
    EXPECT_NEAR(-200.0f, element->GetPhysicPos().z, 1e-2f);
    EXPECT_NEAR(1.0f, element->GetPhysicAxisY().y, 1e-4f);
    EXPECT_EQ(kSkierRay, ray->GetLength());
    EXPECT_EQ(origin.y, ray->GetOrigin().y);
}

TEST_F(PhysicsElementTest, TheMixerAndTheLevelSetTheClipsAndTheFootEffects)
{
    MDL::AnimationMixer mixer;
    AddClips(mixer, {{"AccelerationWeight", 1.28f}, {"AccelerationFootLeftWeight", 1.28f},
                     {"AccelerationFootRightWeight", 2.56f}});
    ASSERT_EQ(0, lua->DoString("Alpena.LevelsManager = { currentLevel_ = { isNight = true } }"));
    Make(SPM::V3d(), &mixer);
    // Each acceleration clip now lasts 1.28 / 1.28 = 1 s.
    for (const auto& [name, speed] : {std::pair<const char*, float>{"AccelerationWeight", 1.28f},
                                      {"AccelerationFootLeftWeight", 1.28f},
                                      {"AccelerationFootRightWeight", 2.56f}}) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(speed, mixer.FindAnimation(SYS::Symbol::FromCString(name))->GetSpeed(), 1e-5f);
    }
    EXPECT_EQ("FootLeftProjectionSmall_Night", skier->GetFootEffect(0));
    EXPECT_EQ("FootRightProjectionBig_Night", skier->GetFootEffect(3));
    skier.reset();
    ASSERT_EQ(0, lua->DoString("Alpena.LevelsManager = nil"));
    // Without the entries the clips are left alone and the day's effects are used.
    Make(SPM::V3d());
    EXPECT_EQ("FootRightProjectionSmall", skier->GetFootEffect(1));
    EXPECT_EQ("FootLeftProjectionBig", skier->GetFootEffect(2));
}

TEST_F(PhysicsElementTest, TheSlidingBoxReachesAheadByTheLastStep)
{
    Make(SPM::V3d());
    const PHY::Geoms::Box* box = SlidingBox();
    ASSERT_NE(nullptr, box);
    const SPM::V3d rest = box->GetLengths();
    // Facing +x, so that "ahead" is not the world's z.
    FlyAlong(SPM::Mtx3::RotY(90.0f), 1200.0f);
    const SPM::V3d start = element->GetPhysicPos();
    CollideAndStep();
    const float d = (element->GetPhysicPos() - start).GetLength();
    ASSERT_NEAR(20.0f, d, 0.5f);
    CollideAndStep();
    const SPM::V3d lengths = box->GetLengths();
    EXPECT_NEAR(rest.x + d / 2.0f, lengths.x, 1e-3f);
    EXPECT_NEAR(rest.y, lengths.y, 1e-3f);
    EXPECT_NEAR(rest.z + d, lengths.z, 1e-3f);
    // Its back stays where the resting box's is; its front reaches a step ahead.
    SPM::Mtx4x3 placement;
    box->GetMatrix(placement);
    const SPM::V3d centre = element->GetPhysicPos() + element->GetPhysicAxisZ() * (d / 2.0f);
    EXPECT_NEAR(centre.x, placement.pos.x, 1e-2f);
    EXPECT_NEAR(centre.y, placement.pos.y, 1e-2f);
    EXPECT_NEAR(centre.z, placement.pos.z, 1e-2f);
    // The body itself is not moved by its box.
    element->GetBody()->UpdateMatrixFromRootActor();
    EXPECT_NEAR(skier->GetPosition().x, element->GetPhysicPos().x, 1e-2f);
}

TEST_F(PhysicsElementTest, AFastSkierCannotPassAThinWall)
{
    // 40 cm a step against a 10 cm box: at rest size it would step over the
    // wall, grown only around itself it would touch it behind the wall.
    MakeWall(SPM::V3d(0, 0, 190));
    Make(SPM::V3d());
    FlyAlong(SPM::Mtx3::Identity(), 2400.0f);
    float farthest = 0.0f;
    for (int i = 0; i < 12 && !skier->IsFalling(); ++i) {
        CollideAndStep();
        farthest = std::max(farthest, element->GetPhysicPos().z);
    }
    EXPECT_TRUE(skier->IsFalling()) << "the wall was never touched";
    EXPECT_LT(farthest, 190.0f);
    EXPECT_LT(element->GetPhysicSpeed().z, 0.0f) << "thrown back";
}

TEST_F(PhysicsElementTest, ATriangleMeshWallReflectsAlongItsTurnedTriangle)
{
    const SPM::Mtx3 turn = SPM::Mtx3::RotY(30.0f);
    // The wall's own normal is -z; the mesh is turned by its placement.
    const SPM::V3d normal = SPM::V3d(0, 0, -1) * turn;
    // Slow enough not to fall for skiing backward once thrown back.
    const SPM::V3d incoming(0, 0, 600);
    const SPM::V3d reflected = incoming - normal * (2.0f * SPM::V3d::Dot(incoming, normal));
    for (const char* name : {"Remote2", "Player"}) {
        SCOPED_TRACE(name);
        LSD::Object* wall = MakeWall(SPM::V3d());
        wall->GetBody()->SetMatrix(SPM::Mtx4x3(turn, SPM::V3d(0, 500, 100)));
        Make(SPM::V3d(), nullptr, name);
        FlyAlong(SPM::Mtx3::Identity(), incoming.z);
        for (int i = 0; i < 12; ++i)
            CollideAndStep();
        const bool local = std::string(name) == "Player";
        if (!local) {
            // In the air nothing but the wall changes the horizontal velocity.
            EXPECT_NEAR(reflected.x, element->GetPhysicSpeed().x, 1.0f);
            EXPECT_NEAR(reflected.z, element->GetPhysicSpeed().z, 1.0f);
        }
        EXPECT_EQ(local, skier->IsFalling());
        EXPECT_EQ(local ? 1u : 0u, skier->GetFallCount());
        EXPECT_EQ(local ? 1 : 0, log.Count(" Skier fell !! ", "INFO"));
        skier.reset();
        wall->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, -5000, 0)));
        log.Clear();
    }
}

TEST_F(PhysicsElementTest, TakeOffRewindsItsClipAndLastsItsLength)
{
    MDL::AnimationMixer mixers[2];
    int made = 0;
    for (const float length : {0.5f, 0.25f}) {
        SCOPED_TRACE(length);
        MDL::AnimationMixer& mixer = mixers[made++];
        AddClips(mixer, {{"FlightTransitionWeight", length}});
        const SYS::Symbol name = SYS::Symbol::FromCString("FlightTransitionWeight");
        Make(SPM::V3d(), &mixer);
        MDL::AbstractClip* const takeOffClip = mixer.FindAnimation(name);
        ASSERT_NE(nullptr, takeOffClip);
        FlyAlong(SPM::Mtx3::Identity(), 0.0f);
        takeOffClip->SetTime(0.2f);
        // The ground is lost at once; the take-off waits for the no-collision time.
        int steps = 0;
        while (!skier->IsFlying() && steps < 20) {
            CollideAndStep();
            ++steps;
            if (!skier->IsFlying()) {
                EXPECT_EQ(0.2f, takeOffClip->GetTime()) << "kept on the way down";
            }
        }
        ASSERT_TRUE(skier->IsFlying());
        EXPECT_EQ(0.0f, takeOffClip->GetTime()) << "rewound at the take-off";
        // While the take-off plays it is not rewound again.
        takeOffClip->SetTime(0.1f);
        int takeOffSteps = 1;
        const auto& animations = skier->GetAnimations();
        using Input = Alpena::Physics::Input;
        for (; takeOffSteps < 100 && animations.GetValue(Input::Flying) == 0.0f; ++takeOffSteps) {
            CollideAndStep();
            if (animations.GetValue(Input::Flying) == 0.0f) {
                EXPECT_EQ(0.1f, takeOffClip->GetTime()) << "step " << takeOffSteps;
            }
        }
        // The clip's length in whole steps, one more where the summed timer falls just short of it.
        const float lengthInSteps = length / Alpena::AlpenaLuaAccessor::kPhysicsStep;
        EXPECT_NEAR(lengthInSteps + 0.5f, static_cast<float>(takeOffSteps), 1.0f);
        skier.reset();
    }
}

TEST_F(PhysicsElementTest, TheMixersClipLengthsTimeTheStartAndTheLanding)
{
    // Long flights may land without a fall here.
    ASSERT_EQ(0, lua->DoString("GameDesigners.Fall = { MinimumFlyingTimeForFallingPossibility = 100 }"));
    design.Load(lua);
    constexpr float kDt = Alpena::AlpenaLuaAccessor::kPhysicsStep;
    using Input = Alpena::Physics::Input;
    MDL::AnimationMixer mixer;
    AddClips(mixer, {{"StartWeight", 1.0f}, {"SuperStartWeight", 1.5f}, {"LandingSchussWeight", 0.3f}});
    for (const bool super : {false, true}) {
        SCOPED_TRACE(super ? "super start" : "start");
        Make(SPM::V3d(), &mixer);
        element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, kSkierRay, 0)));
        CollideAndStep();
        if (super)
            skier->SetSuperStartActive();
        skier->StartStateStarting();
        // Held in place until the push-off, 0.74 s into the start; started for the clip's length.
        int held = 0;
        int steps = 0;
        for (; skier->IsStarting() && steps < 200; ++steps) {
            element->SetPhysicSpeed(SPM::V3d(0, 0, 300));
            CollideAndStep();
            if (element->GetPhysicSpeed().z == 0.0f)
                ++held;
        }
        EXPECT_NEAR(0.74f / kDt + 0.5f, static_cast<float>(held), 1.0f);
        // The step after the clip's length ends the start.
        EXPECT_NEAR((super ? 1.5f : 1.0f) / kDt + 1.5f, static_cast<float>(steps), 1.0f);
        skier.reset();
    }

    // A drop of a metre below the ray's reach, then the landing for its clip's length.
    Make(SPM::V3d(), &mixer);
    element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, kSkierRay + 100, 0)));
    skier->CancelStartingStates();
    const auto& animations = skier->GetAnimations();
    int landingSteps = 0;
    bool landed = false;
    for (int i = 0; i < 120; ++i) {
        const bool inTheAir = skier->IsFlying();
        CollideAndStep();
        landed = landed || (inTheAir && !skier->IsFlying());
        if (animations.GetValue(Input::Landing) == 1.0f)
            ++landingSteps;
    }
    ASSERT_TRUE(landed);
    EXPECT_FALSE(skier->IsFalling());
    EXPECT_NEAR(0.3f / kDt - 0.5f, static_cast<float>(landingSteps), 1.0f);
}

// The course's edges where the drawn slope ends: a skier heading off the
// side is turned back like at a barrier (the local one falls there); on a
// slope without edges he leaves it.
TEST_F(PhysicsElementTest, TheCourseEdgeTurnsTheSkierBackOntoTheSlope)
{
    struct Row
    {
        const char* name;
        const char* skier;
        bool edges;
        bool staysOn;
        bool falls;
    };
    const Row rows[] = {
        {"remote skier at the edge", "Remote_5", true, true, false},
        {"local skier at the edge", "Player", true, true, true},
        {"no edges", "Remote_5", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(0, lua->DoString(row.edges ? "GameDesigners.Course = { MinX = -500, MaxX = 500, MinZ = -300, MaxZ = 300 }"
                                             : "GameDesigners.Course = nil"));
        design.Load(lua);
        Make(SPM::V3d(), nullptr, row.skier);
        // On the snow 50 cm short of the edge, heading for it at 8 m/s.
        element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, kSkierRay, 250)));
        skier->CancelStartingStates();
        element->SetPhysicSpeed(SPM::V3d(0, 0, 800));
        // A step's travel past an edge at most, before the edge turns him.
        const float margin = 2.0f * 800.0f * Alpena::AlpenaLuaAccessor::kPhysicsStep;
        float nearest = 0.0f, farthest = 0.0f;
        for (int i = 0; i < 120; ++i) {
            CollideAndStep();
            nearest = std::min(nearest, element->GetPhysicPos().z);
            farthest = std::max(farthest, element->GetPhysicPos().z);
        }
        if (row.staysOn) {
            EXPECT_LT(farthest, 300.0f + margin);
            EXPECT_GT(nearest, -300.0f - margin);
        } else {
            EXPECT_GT(farthest, 500.0f);
        }
        EXPECT_EQ(row.falls, skier->GetFallCount() > 0);
        EXPECT_EQ(row.falls, AlpenaTest::Logged(log, " Skier fell !! ", "INFO"));
        log.Clear();
        skier.reset();
    }
    // Standing still past the edge (where a fall against it left him), the
    // edge has no speed to turn back: he is put back on the slope and gets
    // up, instead of falling there again at every rise.
    ASSERT_EQ(0, lua->DoString("GameDesigners.Course = { MinX = -500, MaxX = 500, MinZ = -300, MaxZ = 300 }"));
    design.Load(lua);
    Make(SPM::V3d(), nullptr, "Player");
    element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, kSkierRay, 340)));
    skier->CancelStartingStates();
    element->SetPhysicSpeed(SPM::V3d());
    for (int i = 0; i < 600; ++i)
        CollideAndStep();
    EXPECT_LE(element->GetPhysicPos().z, 300.0f);
    EXPECT_FALSE(skier->IsFalling());
    EXPECT_LE(skier->GetFallCount(), 1);
    skier.reset();
    // A course that encloses nothing is no course.
    ASSERT_EQ(0, lua->DoString("GameDesigners.Course = { MinX = 5, MaxX = -5, MinZ = -300, MaxZ = 300 }"));
    design.Load(lua);
    EXPECT_FALSE(design.hasCourse);
    EXPECT_TRUE(AlpenaTest::Logged(log, "GameDesigners.Course encloses nothing: the course has no edges", "WARN"));
}

TEST_F(PhysicsElementTest, ATurnYawsTheBodyByTheTurnAmount)
{
    ASSERT_EQ(0, lua->DoString("function GetTurnSpeed() return 1 end"));
    design.Load(lua);
    for (const char* input : {"OnLeft", "OnRight"}) {
        SCOPED_TRACE(input);
        Make(SPM::V3d());
        element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), SPM::V3d(0, kSkierRay, 0)));
        skier->CancelStartingStates();
        element->SetPhysicSpeed(SPM::V3d(0, 0, 500));
        for (int i = 0; i < 3; ++i)
            CollideAndStep();
        ASSERT_NEAR(1.0f, element->GetPhysicAxisZ().z, 1e-5f);
        skier->SetState(input, true);
        CollideAndStep();
        // One step of the turn speed, the yaw positive for the left.
        const float turn = skier->GetTurn();
        const bool left = std::string(input) == "OnLeft";
        EXPECT_NEAR((left ? 1.0f : -1.0f) * Alpena::AlpenaLuaAccessor::kPhysicsStep, turn, 1e-5f);
        const SPM::V3d expected = SPM::V3d(0, 0, 1) * SPM::Mtx3::RotY(turn * 57.29578f);
        const SPM::V3d forward = element->GetPhysicAxisZ();
        EXPECT_NEAR(expected.x, forward.x, 1e-4f);
        EXPECT_NEAR(expected.z, forward.z, 1e-4f);
        EXPECT_NEAR(0.0f, forward.y, 1e-4f) << "no pitch on the ground";
        EXPECT_NEAR(1.0f, element->GetPhysicAxisY().y, 1e-4f);
        skier.reset();
    }
}

TEST_F(PhysicsElementTest, OnlyAFrameWithAStepPlacesTheBladesRaysUnderTheFeet)
{
    ASSERT_EQ(0, lua->DoString("GameDesigners.Model = { EnableSkisOutOfTheSnow = true, RayOriginToSki = 50,"
                               "  RearSkiLength = 10, FrontSkiLength = 20, RaysYOffsetFromAnkle = 4 }"));
    design.Load(lua);
    auto* legs = new LegsModel;
    Drive(world.MakeSkierOnSkis(SPM::V3d(), legs));
    ASSERT_FALSE(skier->GetBlade(0).IsInert());
    ASSERT_FALSE(skier->GetBlade(1).IsInert());
    const char* const rays[] = {"RearLeftSkiRay", "FrontLeftSkiRay", "RearRightSkiRay", "FrontRightSkiRay"};
    const auto placements = [&] {
        std::vector<SPM::Mtx4x3> all;
        for (const char* name : rays) {
            all.emplace_back();
            element->GetBody()->FindGeomByName(name)->GetMatrix(all.back());
        }
        return all;
    };
    // The body moves, the model follows it, the mixer blends the pose.
    const auto moveTo = [&](const SPM::V3d& position) {
        element->GetBody()->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), position));
        element->UpdatePhysicToModel();
        legs->Blend(80.0f, 40.0f);
    };
    // Each rear ray 4 cm above its foot and a rear ski length behind it.
    const auto expectUnderTheFeet = [&](const SPM::V3d& position) {
        const std::vector<SPM::Mtx4x3> placed = placements();
        for (const float side : {1.0f, -1.0f}) {
            SCOPED_TRACE(side);
            const SPM::V3d& rear = placed[side > 0.0f ? 0 : 2].pos;
            EXPECT_NEAR(position.x + 20.0f * side, rear.x, 1e-3f);
            EXPECT_NEAR(position.y + 84.0f, rear.y, 1e-3f);
            EXPECT_NEAR(position.z - 10.0f, rear.z, 1e-3f);
        }
    };

    moveTo(SPM::V3d(0, 100, 0));
    skier->UpdateFrame(1);
    expectUnderTheFeet(SPM::V3d(0, 100, 0));

    const SPM::V3d moved(200, 100, 300);
    moveTo(moved);
    const std::vector<SPM::Mtx4x3> before = placements();
    ASSERT_GT((before[0].pos - SPM::V3d(220, 184, 290)).GetLength(), 1.0f) << "the move alone placed them";
    skier->UpdateFrame(0);
    const std::vector<SPM::Mtx4x3> kept = placements();
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(rays[i]);
        EXPECT_EQ(before[i].pos.x, kept[i].pos.x);
        EXPECT_EQ(before[i].pos.y, kept[i].pos.y);
        EXPECT_EQ(before[i].pos.z, kept[i].pos.z);
    }
    // The frame still updated the blades: their rays saw the slope below.
    EXPECT_NE(Alpena::SkiBlade::kNoGround, skier->GetBlade(0).GetRearDistance());

    skier->UpdateFrame(1);
    expectUnderTheFeet(moved);
}

} // namespace

namespace {

// One skier's race down a 20 % slope: two overlapping ground surfaces give
// several contacts a step, a wall on the left takes the turns.
struct ReplayedRace
{
    struct Input
    {
        int fromStep;
        int toStep;
        const char* name;
    };
    static constexpr int kSteps = 300;
    static constexpr Input kInputs[] = {{20, 80, "OnLeft"}, {60, 70, "OnAbsorb"}, {110, 190, "OnRight"},
                                        {200, 230, "OnDown"}, {240, 290, "OnLeft"}};

    // The states after each step: position, velocity, forward and up.
    using States = std::vector<std::array<float, 12>>;

    // Frames of the given lengths until every step ran; `reordered` builds
    // the world in another order and elsewhere on the heap.
    static States Run(const std::function<float()>& nextFrameMs, bool reordered)
    {
        return RunSession(nextFrameMs, reordered, 1).front();
    }

    // That many races of one skier in one world, each from the reset.
    static std::vector<States> RunSession(const std::function<float()>& nextFrameMs, bool reordered, int races)
    {
        std::vector<States> runs;
        std::vector<std::unique_ptr<char[]>> padding;
        if (reordered)
            for (int i = 1; i <= 64; ++i)
                padding.emplace_back(new char[static_cast<std::size_t>(i) * 97]);
        LuaPlus::LuaState* const lua = LuaPlus::LuaState::Create(true, false);
        EXPECT_EQ(0, lua->DoString(kSkierDesign));
        EXPECT_EQ(0, lua->DoString("function GetSlidingFriction() return 0.3 end "
                                   "function GetTurnSpeed() return 1.5 end"));
        Alpena::AlpenaLuaAccessor design;
        design.Load(lua);
        {
            SkierWorld world;
            std::vector<std::function<void()>> builders = {
                [&] { Ground(world, "Slope", 0.0f); },
                [&] { Ground(world, "Underlay", -2.0f); },
                [&] {
                    world.MakeTriMesh("Wall", SPM::V3d(-400, 0, 0),
                                      {0, -5000, -1000, 0, -5000, 20000, 0, 1000, -1000, 0, 1000, 20000},
                                      {0, 2, 1, 1, 2, 3});
                },
            };
            if (reordered)
                std::reverse(builders.begin(), builders.end());
            for (auto& build : builders) {
                build();
                if (reordered)
                    padding.emplace_back(new char[333]);
            }
            LSD::Object* const element = world.MakeSkier(SPM::V3d(0, 20, 0));
            SetNumber(*element, "PHY_Mass", 80.0);
            SetNumber(*element, "PHY_MaxTurn", 0.05);
            SetNumber(*element, "PHY_AnimSmoothness", 0.1);
            SetNumber(*element, "PHY_Flying_TimerNoCollisionThreshold", 0.1);
            Alpena::Physics skier("Player", 1);
            skier.SetElement(element);
            skier.Initialize(design, lua);
            EXPECT_TRUE(skier.IsInitialized());
            for (int race = 0; race < races; ++race) {
                // Each race of the session from the start, as the race scripts reset it.
                if (race > 0)
                    skier.SetPhysicsToStartingState();
                runs.push_back(Race(skier, element, nextFrameMs));
            }
        }
        LuaPlus::LuaState::Destroy(lua);
        return runs;
    }

    // One race of the skier from where the reset put him.
    static States Race(Alpena::Physics& skier, LSD::Object* element, const std::function<float()>& nextFrameMs)
    {
        States states;
        {
            skier.CancelStartingStates();
            element->SetPhysicSpeed(SPM::V3d(0, 0, 100));

            // The fixed-step clock of the race: whole steps a frame, the rest kept.
            const float step = Alpena::AlpenaLuaAccessor::kPhysicsStep;
            float accumulated = 0.0f;
            int done = 0;
            while (done < kSteps) {
                accumulated += nextFrameMs() / 1000.0f;
                int steps = static_cast<int>(accumulated / step);
                accumulated -= static_cast<float>(steps) * step;
                steps = std::min(steps, kSteps - done);
                for (int i = 0; i < steps; ++i, ++done) {
                    for (const Input& input : kInputs) {
                        if (done == input.fromStep)
                            skier.SetState(input.name, true);
                        if (done == input.toStep)
                            skier.SetState(input.name, false);
                    }
                    skier.Step();
                    if (getenv("SKI_DEBUG") && done >= 12 && done <= 15) {
                        for (const char* g : {"CentralRay", "BoxSliding", "BoxResting"}) {
                            const PHY::Geoms::Geom* geom = element->GetBody()->FindGeomByName(g);
                            for (const PHY::ContactRecord& r : geom->GetContacts())
                                std::printf("step %d %s n=(%.9g %.9g %.9g) d=%.9g p=(%.9g %.9g %.9g)\n", done, g,
                                            r.GetNormal().x, r.GetNormal().y, r.GetNormal().z, r.GetDepth(),
                                            r.GetPosition().x, r.GetPosition().y, r.GetPosition().z);
                        }
                        std::printf("step %d pos %.9g %.9g %.9g\n", done, skier.GetPosition().x, skier.GetPosition().y, skier.GetPosition().z);
                    }
                    const SPM::V3d values[] = {skier.GetPosition(), skier.GetVelocity(), skier.GetForward(),
                                               skier.GetUp()};
                    std::array<float, 12> state{};
                    for (int v = 0; v < 4; ++v) {
                        state[v * 3] = values[v].x;
                        state[v * 3 + 1] = values[v].y;
                        state[v * 3 + 2] = values[v].z;
                    }
                    states.push_back(state);
                }
                skier.UpdateFrame(static_cast<std::uint32_t>(steps));
            }
        }
        return states;
    }

    // A ground plane falling 20 cm a metre along +z, `lift` centimetres up.
    static void Ground(SkierWorld& world, const char* name, float lift)
    {
        LSD::Object* ground = world.MakeTriMesh(name, SPM::V3d(0, lift, 0),
                                                {-3000, 200, -1000, 3000, 200, -1000, -3000, -4000, 20000, 3000,
                                                 -4000, 20000},
                                                {0, 2, 1, 1, 2, 3});
        SetNumber(*ground, "IsLand", 1.0);
    }

    static std::uint64_t Hash(const States& states)
    {
        std::uint64_t hash = 1469598103934665603ull; // FNV-1a over the bytes
        for (const auto& state : states)
            for (const float value : state) {
                unsigned char bytes[sizeof value];
                std::memcpy(bytes, &value, sizeof value);
                for (const unsigned char b : bytes)
                    hash = (hash ^ b) * 1099511628211ull;
            }
        return hash;
    }
};

TEST(SkiDeterminismTest, OneRaceReplayedAtAnyFrameRateAndAllocationGivesBitIdenticalSteps)
{
    TST::LogCapture log;
    std::mt19937 jitter(164);
    std::uniform_real_distribution<float> jitteredMs(4.0f, 55.0f);
    struct Schedule
    {
        const char* name;
        std::function<float()> frame;
    };
    const Schedule schedules[] = {
        {"60 Hz", [] { return 1000.0f / 60.0f; }},
        {"30 Hz", [] { return 1000.0f / 30.0f; }},
        {"jittered", [&] { return jitteredMs(jitter); }},
    };
    const ReplayedRace::States reference = ReplayedRace::Run(schedules[0].frame, false);
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(ReplayedRace::kSteps));
    // The race goes somewhere: down the slope and across it.
    const auto& last = reference.back();
    EXPECT_GT(last[2], 100.0f) << "the skier slid down the slope";
    for (const Schedule& schedule : schedules) {
        for (const bool reordered : {false, true}) {
            SCOPED_TRACE(std::string(schedule.name) + (reordered ? ", reordered world" : ""));
            const ReplayedRace::States states = ReplayedRace::Run(schedule.frame, reordered);
            ASSERT_EQ(states.size(), reference.size());
            for (std::size_t i = 0; i < states.size(); ++i)
                ASSERT_EQ(0, std::memcmp(states[i].data(), reference[i].data(), sizeof states[i]))
                    << "states differ at step " << i << ": z " << states[i][2] << " against " << reference[i][2];
        }
    }
    std::printf("ski race states hash %016llx, end (%g, %g, %g) cm\n",
                static_cast<unsigned long long>(ReplayedRace::Hash(reference)), static_cast<double>(last[0]),
                static_cast<double>(last[1]), static_cast<double>(last[2]));
}

// The race scripts run a session's races on one skier, resetting him to
// the start between them: with the same inputs each race is the first one
// again, bit for bit, whatever the race before left (a lean, a turn, the
// finish braking's directions).
TEST(SkiDeterminismTest, RacesOfOneSessionFromTheResetAreBitIdentical)
{
    TST::LogCapture log;
    const std::vector<ReplayedRace::States> races =
        ReplayedRace::RunSession([] { return 1000.0f / 60.0f; }, false, 3);
    ASSERT_EQ(races.size(), 3u);
    ASSERT_EQ(races[0].size(), static_cast<std::size_t>(ReplayedRace::kSteps));
    for (std::size_t race = 1; race < races.size(); ++race) {
        SCOPED_TRACE("race " + std::to_string(race + 1));
        ASSERT_EQ(races[race].size(), races[0].size());
        for (std::size_t i = 0; i < races[0].size(); ++i)
            ASSERT_EQ(0, std::memcmp(races[race][i].data(), races[0][i].data(), sizeof races[0][i]))
                << "states differ at step " << i << ": x " << races[race][i][0] << " against " << races[0][i][0]
                << ", z " << races[race][i][2] << " against " << races[0][i][2];
    }
}

} // namespace
