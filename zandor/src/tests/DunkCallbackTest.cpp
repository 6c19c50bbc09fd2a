// The dunk's callbacks at the basket and on the court, and the end of a
// blended ball flight.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/hsm/Event.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/DunkCollisionCallbacks.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;

// Checks how a dunk moves from phase to phase: the jump ends at its top, the fall ends on the
// court in a landing, and a blended ball flight ends in a stop. Each test asks a callback for its
// collision time, passes a time to ComputeCollision, and looks at the function returned and at the
// events filed in data. Events are placed before, at or after the collision by the durations set
// on the function or the callback, so Filed shows their times as well as their destinations. Clear
// must run between two collisions of one test, or the earlier events would show up again.
class DunkCallbackTest : public BallTesting::BallTrajectoryFixture
{
protected:
    DunkCallbackTest()
    {
        for (const char* name : {"OnGhostLanding", "OnGhostDunkFinished", "OnGhostDunkAnimLanding", "OnGhostDunking",
                                 "OnGhostStartJump", "OnGhostDunkDone", "OnMasterDunkThrowBall"})
            events->RegisterEventDef(name, {}, 0, false, false);
    }
    ~DunkCallbackTest() override { Clear(); }

    void Clear()
    {
        // The filed entries are owned here through raw pointers; clearing the map alone would leak
        // them.
        for (auto& entry : data)
            delete entry.second;
        data.clear();
    }

    // "name@time" of every filed event in time order, with the destination.
    std::string Filed() const
    {
        std::string text;
        for (const auto& entry : data)
            if (auto* item = dynamic_cast<const Zandor::EventCollisionData*>(entry.second)) {
                char line[128];
                // One decimal is enough to tell the times apart and hides the rounding of computed
                // ones: 509.68 shows as 509.7.
                std::snprintf(line, sizeof line, "%s%s@%.1f>%s", text.empty() ? "" : " ",
                              item->GetEvent()->GetName().c_str(), entry.first,
                              item->GetEvent()->GetDestination().c_str());
                text += line;
            }
        return text;
    }

    GT::CollisionDataMap data;
};

TEST_F(DunkCallbackTest, AFallFromTheBasketLandsAndTimesTheDunksEnd)
{
    auto* const court = MakeCallback<Zandor::DunkFallCourtCollisionCallback, Zandor::DunkFallFunction>(
        "DunkFallCourtCollision", "DunkFallFunction");
    auto& fall = Make<Zandor::DunkFallFunction>("DunkFallFunction");
    // The 400 is how long the landing lasts and the 100 how far ahead of touchdown its animation
    // is announced; the empty second string is the destination.
    fall.Setup("Me", "", 400, 100, SPM::V3d(0, -0.000981f, 0), SPM::V3d::Zero(), SPM::V3d::Zero(),
               SPM::V3d(10, 300, 20), SPM::V3d::Zero());
    const double t = court->ComputeCollisionTime(fall);
    // A fall from rest over 300: t = sqrt(2 * 300 / 0.000981) = 782.06.
    EXPECT_NEAR(t, std::sqrt(600 / 0.000981), 0.01);
    EXPECT_NEAR(t, 782.1, 0.05);
    auto* const landing = dynamic_cast<Zandor::LandingFunction*>(court->ComputeCollision(fall, 782.1, data));
    ASSERT_NE(landing, nullptr);
    // The time passed in, 782.1, is 0.04 past the computed one, which is about 0.03 of further
    // fall; the tolerance of 0.05 covers it.
    EXPECT_TRUE(Near(landing->GetOrigin(), SPM::V3d(10, 0, 20), 0.05f));
    EXPECT_TRUE(Near(landing->ComputeSpeed(0), SPM::V3d::Zero()));
    EXPECT_EQ(landing->GetLandingAnimDuration(), 400.0);
    // An empty destination goes to the source.
    EXPECT_EQ(Filed(), "OnGhostDunkAnimLanding@682.1>Me OnGhostLanding@782.1>Me OnGhostDunkFinished@1182.1>Me");

    // Never down to the court: no time for the trajectory.
    fall.Setup("Me", "", 400, 100, SPM::V3d(0, 0.001f, 0), SPM::V3d::Zero(), SPM::V3d::Zero(), SPM::V3d(0, 300, 0),
               SPM::V3d::Zero());
    // Gravity points up here, so the height only grows from 300.
    EXPECT_EQ(court->ComputeCollisionTime(fall), -1.0);
    delete court;
}

TEST_F(DunkCallbackTest, AtTheTopAGhostDunksAndAMasterThrows)
{
    auto* const basket =
        MakeCallback<Zandor::DunkBasketCollisionCallback, Zandor::DunkFunction>("DunkBasketCollision", "DunkFunction");
    EXPECT_EQ(basket->GetCallback().dunkingTime, 290.0);
    auto& dunk = Make<Zandor::DunkFunction>("DunkFunction");
    // The first argument picks the events: true files the ghost's three, false the master's single
    // throw.
    dunk.Setup(true, "Me", "Ref", SPM::V3d(0, -0.000981f, 0), SPM::V3d(0, 305, 0));
    dunk.SetOrigin(SPM::V3d(100, 0, 0));
    dunk.SetOriginSpeed(SPM::V3d(0, 0.5f, 0));
    const double t = basket->ComputeCollisionTime(dunk);
    // The top of the jump is where gravity has used up the upward speed: 0.5 / 0.000981 = 509.68.
    EXPECT_NEAR(t, 509.68, 0.01);
    GT::TrajectoryFunction* const stop = basket->ComputeCollision(dunk, t, data);
    ASSERT_NE(dynamic_cast<GT::StopFunction*>(stop), nullptr);
    // The player stops facing the basket: from x 100 towards x 0, with the height difference left
    // out.
    EXPECT_TRUE(Near(stop->ComputeDirection(0), SPM::V3d(-1, 0, 0), 1e-3f));
    // The start is filed at 0, the dunk itself dunkingTime before the top, 509.7 - 290 = 219.7,
    // and its end at the top.
    EXPECT_EQ(Filed(), "OnGhostStartJump@0.0>Ref OnGhostDunking@219.7>Ref OnGhostDunkDone@509.7>Ref");
    Clear();

    // An empty table does not keep the 290 the callback was created with: the missing field is set
    // to 0, which moves the dunking event to the top.
    basket->SetParameters(Table("{}"));
    EXPECT_EQ(basket->GetCallback().dunkingTime, 0.0);
    basket->ComputeCollision(dunk, t, data);
    EXPECT_EQ(Filed(), "OnGhostStartJump@0.0>Ref OnGhostDunking@509.7>Ref OnGhostDunkDone@509.7>Ref");
    Clear();

    dunk.Setup(false, "Me", "Ref", SPM::V3d(0, -0.000981f, 0), SPM::V3d(0, 305, 0));
    basket->ComputeCollision(dunk, t, data);
    EXPECT_EQ(Filed(), "OnMasterDunkThrowBall@509.7>Ref");

    // Without gravity the jump has no top, so there is no collision time.
    dunk.Setup(false, "Me", "Ref", SPM::V3d::Zero(), SPM::V3d(0, 305, 0));
    EXPECT_EQ(basket->ComputeCollisionTime(dunk), -1.0);
    delete basket;
}

TEST_F(DunkCallbackTest, ABlendStopsAtItsBlendedEnd)
{
    auto* const end = MakeCallback<Zandor::BlendBallEndCollisionCallback, Zandor::BlendBallFunction>(
        "BlendBallEndCollision", "BlendBallFunction");
    auto& before = Make<Zandor::BallFunction>("BallFunction");
    before.SetEndTime(1000);
    auto& after = Make<Zandor::BallFunction>("BallFunction");
    after.SetBeginTime(500);
    after.SetEndTime(2500);
    auto& blend = Make<Zandor::BlendBallFunction>("BlendBallFunction");
    blend.SetOldTrajectoryFunction(&before);
    blend.SetNewTrajectoryFunction(&after);
    blend.SetBlend(0.5);
    // The blend is over durations, not end times: half of 1000 plus half of 2500 - 500 = 2000
    // gives 1500. Mixing the ends themselves would give 1750.
    EXPECT_NEAR(end->ComputeCollisionTime(blend), 1500.0, 1e-6);
    GT::TrajectoryFunction* const stop = end->ComputeCollision(blend, 1500, data);
    ASSERT_NE(dynamic_cast<GT::StopFunction*>(stop), nullptr);
    EXPECT_TRUE(data.empty());
    delete end;
}

} // namespace
