/*
 * Checks how Alpena::SkiBlade turns the hits of two downward rays into an ankle angle and a rear
 * angle for a skier's leg. The fixture builds a physics world, a body that carries the left leg's
 * rays and the measurements of the ski; a test then lays boxes as ground, makes a blade over a
 * posed leg and runs frames. In a frame the rays are placed at the foot before they are cast, then
 * distances give angles and the angles turn the ankle of the pose. The front distance can depend
 * on the frame before, so the smoothing test keeps one blade across its frames.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/SkiBlade.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "alpena/src/client/tests/LoggedText.h"
#include "alpena/src/client/tests/SkierLeg.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using AlpenaTest::kLeftLeg;
using AlpenaTest::kRightLeg;
using AlpenaTest::Leg;
using SPM::V3d;

// Stands for a ray that hit nothing. It is compared exactly, so a blade must store this very value
// and not just a large distance.
const float kNoGround = std::numeric_limits<float>::max();
// Degrees in a radian, with pi rounded to a float (3.14159274), hence slightly below the exact
// 57.2957795.
const double kDegrees = 57.29577791868205;

// A ray pointing down, held in a transform as the skier's definitions do.
PHY::Geoms::Ray* AddRay(PHY::Actor& actor, const std::string& name, const V3d& origin)
{
    // The ray and its holder are handed on to the actor; the returned pointer is only for looking
    // at the ray.
    auto* ray = new PHY::Geoms::Ray(1000.0f);
    ray->SetName(name);
    ray->SetOrigin(origin);
    ray->SetDirection(V3d(0.0f, -1.0f, 0.0f));
    auto* holder = new PHY::Geoms::Transform;
    holder->SetName("Transform" + name);
    holder->SetChild(ray);
    actor.AddGeom(holder);
    return ray;
}

// The skier's ray actor over the physics world; the ground is boxes whose top
// lies at a depth below the rays.
class SkiBladeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world must exist before the body, its actor and the ground boxes are made.
        manager = PHY::PhysicManager::GetInstance();
        manager->Init();
        body = std::make_unique<PHY::Element>();
        actor = new PHY::ActiveActor;
        body->AddActor(actor);
        // The rear ray at the ray offset, the front one a ski ahead of it.
        AddRay(*actor, "RearLeftSkiRay", V3d());
        AddRay(*actor, "FrontLeftSkiRay", V3d(0.0f, 0.0f, 30.0f));
        // The rear ray stands 10 behind the ankle and the front one 20 ahead, which matches the 30
        // between the rays. A distance of 50 means the ground is just at the ski, and a shorter
        // one lifts it. Limits of 90 degrees stay out of the way unless a test lowers them.
        design.rayOriginToSki = 50.0f;
        design.rearSkiLength = 10.0f;
        design.frontSkiLength = 20.0f;
        design.maxRearAngle = 90.0f;
        design.maxAnkleAngle = 90.0f;
        design.enableRearSmoothing = false;
        design.contactSmoothSpeed = 2.0f;
        design.raysYOffsetFromAnkle = 0.0f;
    }
    void TearDown() override
    {
        // The boxes and the body live in the physics world, so they go before the world is
        // released, and the manager goes last.
        ground.clear();
        body.reset();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }
    // Ground from z0 to z1 whose top is `depth` below the rays (at y 0).
    void AddGround(float z0, float z1, float depth)
    {
        auto box = std::make_unique<PHY::Geoms::Box>(400.0f, 10.0f, z1 - z0);
        // The box is 10 thick and placed by its centre, hence the extra 5: a depth of 30 puts the
        // centre at y -35 and the top at -30.
        box->SetMatrix(SPM::Mtx4x3(V3d(0.0f, -depth - 5.0f, (z0 + z1) / 2.0f)));
        box->AddToSpace(manager->GetSpace());
        ground.push_back(std::move(box));
    }
    // Tests change the design before they call this. The blade receives plain pointers to the body
    // and the model, so both have to outlive its use.
    std::unique_ptr<Alpena::SkiBlade> MakeBlade(const Leg& leg, std::uint32_t index = 0) const
    {
        return std::make_unique<Alpena::SkiBlade>(body.get(), leg.model.get(), index, design);
    }
    // The frame's work of a skier's blade over a pose blended afresh.
    static void Frame(Alpena::SkiBlade& blade, const Leg* leg)
    {
        // Update turns the ankle within the blended pose itself, so without this reset the turns
        // of successive frames would add up. The leg is null for the blade without a model.
        if (leg)
            leg->model->GetMixer()->ResetPosture();
        blade.PlaceRays();
        blade.Update();
    }

    PHY::PhysicManager* manager = nullptr;
    std::unique_ptr<PHY::Element> body;
    PHY::ActiveActor* actor = nullptr;
    std::vector<std::unique_ptr<PHY::Geoms::Box>> ground;
    Alpena::AlpenaLuaAccessor design;
};

} // namespace

TEST_F(SkiBladeTest, TheRaysFollowTheFootOfTheBlendedPose)
{
    const Leg leg(kLeftLeg);
    design.raysYOffsetFromAnkle = 4.0f;
    auto blade = MakeBlade(leg);
    ASSERT_FALSE(blade->IsInert());
    EXPECT_EQ(V3d(0.0f, 4.0f, -10.0f), blade->GetRayOffset());
    // Moves the root bone; the other bones rest without offsets, so the foot moves by the same
    // amount. Frame is not used here because its reset of the posture would wipe this position
    // out.
    leg.Pose(0).position = V3d(100.0f, 200.0f, 300.0f);
    blade->PlaceRays();
    SPM::Mtx4x3 rear;
    body->FindGeomByName("RearLeftSkiRay")->GetMatrix(rear);
    EXPECT_NEAR(100.0f, rear.pos.x, 1e-3f);
    EXPECT_NEAR(204.0f, rear.pos.y, 1e-3f);
    EXPECT_NEAR(290.0f, rear.pos.z, 1e-3f);
}

TEST_F(SkiBladeTest, AfterAResetTheFirstHitOfEitherRayIsTakenAtOnce)
{
    const Leg leg(kLeftLeg);
    AddGround(-100.0f, 100.0f, 30.0f);
    // Both settings must give the same result, since smoothing has no earlier contact to start
    // from after a reset. A new blade is made in each pass to pick up the changed design.
    for (const bool rearSmoothing : {false, true}) {
        SCOPED_TRACE(rearSmoothing);
        design.enableRearSmoothing = rearSmoothing;
        auto blade = MakeBlade(leg);
        blade->SetContactSmoothing(1.0f); // the tightest growth limit
        blade->Reset();
        Frame(*blade, &leg);
        EXPECT_NEAR(30.0f, blade->GetFrontDistance(), 1e-3f);
        EXPECT_NEAR(30.0f, blade->GetRearDistance(), 1e-3f);
        // atan2(50 - 30, 10) at the ankle; the front rises by tan(ankle) x 20 + 20.
        EXPECT_NEAR(std::atan2(20.0, 10.0) * kDegrees, blade->GetAnkleAngle(), 1e-3);
        EXPECT_NEAR(-std::atan2(60.0, 30.0) * kDegrees, blade->GetRearAngle(), 1e-3);
    }
}

// With the foot at the origin the rear ray is at z -10 and the front one at z 20, so a box that
// starts at z 10 is met by the front ray alone. The ankle then adds nothing to the front's rise of
// 50 - 30 = 20, and the rear angle is -atan2(20, 30), about -33.7 degrees.
TEST_F(SkiBladeTest, WithoutGroundUnderTheRearTheAnkleStaysStraight)
{
    const Leg leg(kLeftLeg);
    AddGround(10.0f, 100.0f, 30.0f); // under the front ray only
    auto blade = MakeBlade(leg);
    Frame(*blade, &leg);
    EXPECT_EQ(kNoGround, blade->GetRearDistance());
    EXPECT_NEAR(30.0f, blade->GetFrontDistance(), 1e-3f);
    EXPECT_EQ(0.0f, blade->GetAnkleAngle());
    EXPECT_NEAR(-std::atan2(20.0, 30.0) * kDegrees, blade->GetRearAngle(), 1e-3);
}

// The growth allowed in a frame is the contact smooth speed divided by the cube of the smoothing
// value. For 0.5 that is 2 / 0.125 = 16, so 10 becomes 26, then 42, and the next step to 58 is cut
// to 50. The rear distance has its smoothing switched off and jumps to no ground in the first
// frame.
TEST_F(SkiBladeTest, WithoutGroundUnderTheFrontItsDistanceGrowsByTheSmoothingLimit)
{
    struct Row
    {
        float v;
        std::vector<float> front; // frame by frame after the ground went
    };
    const Row rows[] = {
        {1.0f, {12.0f, 14.0f, 16.0f}},      // ContactSmoothSpeed a frame
        {0.5f, {26.0f, 42.0f, 50.0f}},      // 2 / 0.125, up to RayOriginToSki
        {0.0001f, {50.0f, 50.0f, 50.0f}},   // 2 x 10^12: no limit in effect
        {0.00001f, {50.0f, 50.0f, 50.0f}},  // clamped to 0.0001
    };
    const Leg leg(kLeftLeg);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.v);
        AddGround(-100.0f, 100.0f, 10.0f);
        auto blade = MakeBlade(leg);
        blade->SetContactSmoothing(row.v);
        Frame(*blade, &leg);
        EXPECT_NEAR(10.0f, blade->GetFrontDistance(), 1e-3f);
        // Destroying the boxes removes the ground while the blade still remembers a distance of
        // 10. The next row lays it anew.
        ground.clear();
        for (const float expected : row.front) {
            Frame(*blade, &leg);
            EXPECT_NEAR(expected, blade->GetFrontDistance(), 1e-3f);
            EXPECT_EQ(kNoGround, blade->GetRearDistance());
        }
    }
}

TEST_F(SkiBladeTest, TheAnglesKeepTheirLimits)
{
    const Leg leg(kLeftLeg);
    design.maxAnkleAngle = 30.0f;
    design.maxRearAngle = 5.0f;
    auto blade = MakeBlade(leg);
    struct Row
    {
        const char* name;
        float front, rear, ankle, rearAngle;
    };
    // In the steep row atan2(49, 10) is about 78 degrees and is cut to 30. The front then rises by
    // tan(30) x 20, about 11.5, and -atan2(11.5, 30), about -21 degrees, is cut to -5.
    const Row rows[] = {
        {"a rear contact at 0 is no ground", 50.0f, 0.0f, 0.0f, 0.0f},
        {"a rear contact at the ski is level", 50.0f, 50.0f, 0.0f, 0.0f},
        {"a steep rear drop stops at MaxAnkleAngle", 50.0f, 1.0f, 30.0f, -5.0f},
        {"the rear angle stops at -MaxRearAngle", 0.0f, kNoGround, 0.0f, -5.0f},
        {"front ground farther than the ski: no rear pitch", 60.0f, kNoGround, 0.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Distances are set directly, without rays or smoothing, so one blade can serve all the
        // rows in turn.
        blade->SetDistances(row.front, row.rear);
        blade->ComputeAngles();
        EXPECT_FLOAT_EQ(row.ankle, blade->GetAnkleAngle());
        EXPECT_FLOAT_EQ(row.rearAngle, blade->GetRearAngle());
    }
    // A drop of 5 over 10 gives about 26.6 degrees, which lies under the limit of 30 and must pass
    // unchanged.
    blade->SetDistances(50.0f, 45.0f);
    blade->ComputeAngles();
    EXPECT_NEAR(std::atan2(5.0, 10.0) * kDegrees, blade->GetAnkleAngle(), 1e-4);
}

TEST_F(SkiBladeTest, TheAnkleOfThePoseIsPitchedAboutItselfThenAboutTheRearContact)
{
    const Leg leg(kLeftLeg);
    design.maxAnkleAngle = 30.0f;
    AddGround(-100.0f, 100.0f, 30.0f);
    auto blade = MakeBlade(leg);
    Frame(*blade, &leg);
    const float ankle = blade->GetAnkleAngle();
    const float rear = blade->GetRearAngle();
    EXPECT_FLOAT_EQ(30.0f, ankle);
    EXPECT_NEAR(-std::atan2(std::tan(30.0 / kDegrees) * 20.0 + 20.0, 30.0) * kDegrees, rear, 1e-3);

    // Bone 3 of the left leg is the ankle, and bone 2, checked at the end, is the knee.
    const MDL::AnimKey& key = leg.Pose(3);
    const SPM::Mtx3 turned = key.rotation.GetMatrix();
    // Both turns are about the x axis, so their angles simply add: 30 - 46.4 is about -16.4
    // degrees.
    const SPM::Mtx4x3 expected = SPM::Mtx4x3(V3d(1.0f, 0.0f, 0.0f), ankle + rear);
    for (const auto& [actual, wanted] : {std::pair{turned.right, expected.right}, std::pair{turned.up, expected.up},
                                         std::pair{turned.at, expected.at}}) {
        EXPECT_NEAR(wanted.x, actual.x, 1e-4f);
        EXPECT_NEAR(wanted.y, actual.y, 1e-4f);
        EXPECT_NEAR(wanted.z, actual.z, 1e-4f);
    }
    // The ankle sat at the origin; it turns about the rear contact (0, 0, -10).
    const V3d pivot(0.0f, 0.0f, -10.0f);
    // Only the rear turn moves the ankle, because the ankle's own turn has the ankle as its
    // centre.
    const V3d moved = (V3d() - pivot) * SPM::Mtx4x3(V3d(1.0f, 0.0f, 0.0f), rear) + pivot;
    EXPECT_NEAR(moved.x, key.position.x, 1e-3f);
    EXPECT_NEAR(moved.y, key.position.y, 1e-3f);
    EXPECT_NEAR(moved.z, key.position.z, 1e-3f);
    // Other bones of the pose are left as blended.
    EXPECT_EQ(V3d(), leg.Pose(2).position);
}

TEST_F(SkiBladeTest, ABladeMissingAPartOfItsLegWarnsOnceAndStaysInert)
{
    const Leg left(kLeftLeg);
    const Leg right(kRightLeg);
    const Leg kneeless({"_JT_DRV_Root", "_JT_DRV_L_Hip", "_JT_DRV_L_Ankle", "Foot_Left"});
    AddGround(-100.0f, 100.0f, 30.0f);
    struct Row
    {
        const char* name;
        const Leg* leg;
        std::uint32_t index;
        const char* warning; // none: bound
    };
    const Row rows[] = {
        {"left leg", &left, 0, nullptr},
        {"right rays are missing", &right, 1, "Ski blade 1 stays inert: no ray \"FrontRightSkiRay\""},
        {"no knee", &kneeless, 0, "Ski blade 0 stays inert: no node \"_JT_DRV_L_Knee\""},
        {"no model", nullptr, 0, "Ski blade 0 stays inert: no model for \"Foot_Left\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The capture starts before the blade is made, so that warnings from its constructor are
        // counted too. Two frames follow to show that the warning is not repeated.
        TST::LogCapture log;
        Alpena::SkiBlade blade(body.get(), row.leg ? row.leg->model.get() : nullptr, row.index, design);
        Frame(blade, row.leg);
        Frame(blade, row.leg);
        if (!row.warning) {
            EXPECT_FALSE(blade.IsInert());
            EXPECT_EQ(0, AlpenaTest::Logged(log, "", "WARN"));
            continue;
        }
        EXPECT_TRUE(blade.IsInert());
        EXPECT_EQ(1, log.Count(row.warning, "WARN", "Quarrow.Alpena"));
        EXPECT_EQ(kNoGround, blade.GetFrontDistance());
        EXPECT_EQ(0.0f, blade.GetAnkleAngle());
    }

    // A rigid skier, without a ski ray on either leg, has nothing to pose:
    // both blades stay inert without a warning.
    {
        PHY::Element rigid;
        rigid.AddActor(new PHY::ActiveActor);
        TST::LogCapture log;
        for (const std::uint32_t index : {0u, 1u}) {
            Alpena::SkiBlade blade(&rigid, left.model.get(), index, design);
            EXPECT_TRUE(blade.IsInert());
        }
        EXPECT_EQ(0, AlpenaTest::Logged(log, "", "WARN")) << log.Dump();
    }

    // The right blade binds to the right leg's rays and bones.
    AddRay(*actor, "RearRightSkiRay", V3d());
    AddRay(*actor, "FrontRightSkiRay", V3d(0.0f, 0.0f, 30.0f));
    auto blade = MakeBlade(right, 1);
    ASSERT_FALSE(blade->IsInert());
    Frame(*blade, &right);
    EXPECT_NEAR(30.0f, blade->GetRearDistance(), 1e-3f);
}

TEST(SkiBladeAloneTest, SmoothingIsClampedAndResetsClearTheGround)
{
    Alpena::SkiBlade blade(1);
    EXPECT_TRUE(blade.IsInert());
    blade.SetContactSmoothing(5.0f);
    EXPECT_EQ(1.0f, blade.GetContactSmoothing());
    blade.SetContactSmoothing(0.0f);
    EXPECT_EQ(0.0001f, blade.GetContactSmoothing());
    // Comparisons with NaN are false, so a clamp that merely tests both bounds would let it
    // through; the lower bound is expected instead.
    blade.SetContactSmoothing(std::nanf(""));
    EXPECT_EQ(0.0001f, blade.GetContactSmoothing());
    blade.SetDistances(3.0f, 4.0f);
    blade.ResetContacts();
    EXPECT_EQ(kNoGround, blade.GetFrontDistance());
    EXPECT_EQ(kNoGround, blade.GetRearDistance());
    // Even a blade without a body or a model must accept this call and keep its angle at 0.
    blade.Update(); // inert: nothing to cast
    EXPECT_EQ(0.0f, blade.GetAnkleAngle());
}
