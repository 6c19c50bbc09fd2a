// The ball game's trajectory base: the root solver, the court rectangle, stop
// functions, events filed at collision times, the scripts' interception
// queries and the collision event data on the game-time timers.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/Event.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/TrajectoryFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;

// A straight horizontal path at a fixed height, parked at (50, y, 0) after
// 100, with the heights' times a test chooses.
class Probe : public Zandor::TrajectoryFunction
{
public:
    Probe() : Zandor::TrajectoryFunction("Probe") {}
    SPM::V3d ComputePos(double t) const override
    {
        // The parking place is at x 50, the point the probe's queries ask about, so a time after
        // 100 is within the radius as well and only the duration can rule it out.
        return t <= 100.0 ? SPM::V3d(static_cast<float>(t), height, 0.0f) : SPM::V3d(50.0f, height, 0.0f);
    }
    // Both arguments are ignored: the test decides which height times the query gets to see, and
    // in which order.
    std::vector<double> ComputeTimesAtHeight(double, double) const override { return times; }

    float height = 500.0f;
    std::vector<double> times;
};

class TrajectoryBaseTest : public BallTesting::BallTrajectoryFixture
{
};

// The root with the minus sign before the square root comes first, so the sign of a decides which
// is larger: -1, 0, 1 gives 1 then -1, while 1, 0, -4 gives -2 then 2. A double root is listed
// twice, all zeros give the single root 0, and a NaN coefficient gives none.
TEST(SolveQuadraticTest, RootsComeInTheSolversOrder)
{
    struct Case
    {
        double a, b, c;
        std::vector<double> roots;
    };
    const Case cases[] = {
        {0, 0, 0, {0}},      {0, 0, 1, {}},        {1, -2, 1, {1, 1}},  {-1, 0, 1, {1, -1}},
        {0, 2, -4, {2}},     {1, 0, 1, {}},        {1, 0, -4, {-2, 2}}, {1, std::nan(""), 1, {}},
    };
    for (const Case& c : cases) {
        const Zandor::QuadraticRoots roots = Zandor::SolveQuadratic(c.a, c.b, c.c);
        // Comparing vectors checks the count, the order and the exact values at once.
        EXPECT_EQ(std::vector<double>(roots.begin(), roots.end()), c.roots) << c.a << " " << c.b << " " << c.c;
    }
}

TEST(CourtRectangleTest, TargetsAreClippedAlongTheLineFromTheStart)
{
    // The values are full sides about the origin, so the limits are 1475 either way in x and 825
    // in z. No fixture runs here, so the test sets the shared rectangle itself.
    Zandor::SetMaxCourtRectangle(SPM::V3d(2950.0f, 0.0f, 1650.0f));
    // The x limit is reached at 1475 / 2000 = 0.7375 of the way, and z shrinks with it: 400 *
    // 0.7375 = 295.
    EXPECT_TRUE(Near(Zandor::ClipToMaxCourtRectangle(SPM::V3d(0, 0, 0), SPM::V3d(2000, 0, 400)),
                     SPM::V3d(1475, 0, 295)));
    // Inside the limits x and z stay as they are, but the height comes out as 0, neither the
    // start's 50 nor the target's 20.
    EXPECT_TRUE(Near(Zandor::ClipToMaxCourtRectangle(SPM::V3d(0, 50, 0), SPM::V3d(100, 20, -300)),
                     SPM::V3d(100, 0, -300)));
    // Both lines: z is clipped after x, still on the line.
    EXPECT_TRUE(Near(Zandor::ClipToMaxCourtRectangle(SPM::V3d(0, 0, 0), SPM::V3d(-3000, 0, -3000)),
                     SPM::V3d(-825, 0, -825)));
    // A start on the line keeps the target's other coordinate.
    const SPM::V3d clipped = Zandor::ClipToMaxCourtRectangle(SPM::V3d(1475, 0, 0), SPM::V3d(1475, 0, 300));
    // Start and target share their x, so a ratio over the x distance would divide by zero; the
    // finite check catches that.
    EXPECT_TRUE(clipped.IsFinite());
    EXPECT_TRUE(Near(clipped, SPM::V3d(1475, 0, 300)));
}

TEST_F(TrajectoryBaseTest, StopFunctionsBeginAtTheFlooredTime)
{
    // The time goes down to 1234.5, not to the nearer tenth 1234.6.
    GT::StopFunction* const stop = Zandor::CreateStopFunction(SPM::V3d(1, 2, 3), SPM::V3d(0, 0, 1), 1234.56);
    ASSERT_NE(stop, nullptr);
    EXPECT_NEAR(stop->GetBeginTime(), 1234.5, 1e-9);
    // The end is 0 even with a later begin, so end minus begin is no duration for a new stop
    // function.
    EXPECT_EQ(stop->GetEndTime(), 0.0);
    EXPECT_TRUE(Near(stop->GetOrigin(), SPM::V3d(1, 2, 3)));
    EXPECT_TRUE(Near(stop->GetDirection(), SPM::V3d(0, 0, 1)));
    GT::StopFunction* const plain = Zandor::CreateStopFunction(SPM::V3d(4, 0, 0));
    EXPECT_EQ(plain->GetBeginTime(), 0.0);
    EXPECT_TRUE(plain->GetOriginSpeed().IsZero());
}

TEST_F(TrajectoryBaseTest, PostedEventsGoToTheSourceWithoutDestination)
{
    GT::CollisionDataMap data;
    Zandor::PostEventAt(data, 42.0, "OnBallRebound", "Ball", "", {{"_ballReboundPos", SPM::V3d(1, 0, 2)}});
    // An assertion, because the lines below dereference the first entry.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data.begin()->first, 42.0);
    auto* const item = dynamic_cast<Zandor::EventCollisionData*>(data.begin()->second);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetEvent()->GetSource(), "Ball");
    EXPECT_EQ(item->GetEvent()->GetDestination(), "Ball");
    EXPECT_EQ(item->GetName(), "OnBallRebound");
    // An unregistered event name throws before anything is filed, so the map still holds just the
    // first item.
    EXPECT_THROW(Zandor::PostEventAt(data, 1.0, "NoSuchEvent", "Ball", "Referee", {}), HSM::EventCreationException);
    EXPECT_EQ(data.size(), 1u);
    // The map holds plain pointers and frees nothing, so the test deletes the item it had filed.
    delete item;
}

TEST_F(TrajectoryBaseTest, CollisionDataScheduleTheirEventOnceAtTheirTime)
{
    GT::Trajectory* const trajectory = manager->CreateTrajectory("ball");
    // The trajectory's clock and the game's clock differ: an event at 1500 is 300 ahead of the
    // trajectory's 1200, so its timer is due at game time 10 + 300 = 310.
    trajectory->SetCurrentTime(1200.0);
    game.now = 10.0;
    Zandor::EventCollisionData item(events->GetEventDef("Wake")->CreateEventPtr({}, "Ball", "Referee"));
    EXPECT_EQ(item.GetName(), "Wake");
    // Cleaning up before anything was scheduled is allowed and leaves no timer.
    item.CleanupCollisionData(*trajectory);
    EXPECT_FALSE(item.GetTimer());

    item.ProcessCollisionData(1500.0, *trajectory);
    ASSERT_TRUE(item.GetTimer());
    EXPECT_DOUBLE_EQ(item.GetTimer()->GetDueDate(), 310.0);
    // Again: the first timer is withdrawn, so the event fires once.
    item.ProcessCollisionData(1500.0, *trajectory);
    // Past the due date 310, so one pass over the timers fires whatever is still scheduled.
    game.now = 400.0;
    timers.Compute();
    EXPECT_EQ(dispatcher.GetPendingEvents().size(), 1u);

    // Scheduled anew and withdrawn at once: even at 2000 nothing more fires, and the one pending
    // event is the earlier one.
    item.ProcessCollisionData(1500.0, *trajectory);
    item.CleanupCollisionData(*trajectory);
    game.now = 2000.0;
    timers.Compute();
    EXPECT_EQ(dispatcher.GetPendingEvents().size(), 1u);
}

TEST_F(TrajectoryBaseTest, InterceptionTimesFromAPosition)
{
    Zandor::BallFunction& f = Make<Zandor::BallFunction>("BallFunction", "f");
    // Without gravity the path is a straight line, which keeps the expected times simple sums.
    f.SetGravity(SPM::V3d::Zero());
    f.SetBeginTime(100.0);
    f.SetEndTime(200.0);
    // Still: no root unless exactly at r (then root 0, the begin time).
    EXPECT_DOUBLE_EQ(f.GetIntersectionTimeFromPos(SPM::V3d(50, 0, 0), 10, 0, 0, 10, 0), 99.0);
    EXPECT_DOUBLE_EQ(f.GetIntersectionTimeFromPos(SPM::V3d(10, 0, 0), 10, 0, 0, 10, 0), 100.0);
    // Moving: the first root within the radius at a reachable height.
    f.SetOriginSpeed(SPM::V3d(1, 0, 0));
    // At speed 1 the ball enters the radius of 5 around x 50 after 45, so at 100 + 45.
    EXPECT_NEAR(Number("f:GetIntersectionTimeFromPos({50, 0, 0}, 5, 0, 0, 10, 0)"), 145.0, 1e-6);
    EXPECT_NE(Run("f:GetIntersectionTimeFromPos('x', 5, 0, 0, 10, 0)").find("bad argument"), std::string::npos);
    // The argument number leaves out the function object before the colon: the position is #1 and
    // the last value #6.
    EXPECT_NE(Run("f:GetIntersectionTimeFromPos({0, 0, 0}, 5, 0, 0, 10, {})").find("bad argument #6"),
              std::string::npos);

    Probe probe;
    // The speed must agree with ComputePos, x growing by 1 per unit of time, so that the crossings
    // fall at 45 and 55.
    probe.SetOriginSpeed(SPM::V3d(1, 0, 0));
    probe.SetEndTime(100.0);
    // Too high at both crossings: the heights' times, only within the duration.
    probe.times = {150.0};
    // At 150 the probe is parked right on the point, yet the time lies past the end of 100 and is
    // refused; with a begin time of 0 the miss is -1.
    EXPECT_DOUBLE_EQ(probe.GetIntersectionTimeFromPos(SPM::V3d(50, 0, 0), 5, 0, 100, 50, 0), -1.0);
    probe.times = {150.0, 50.0};
    // The unusable 150 comes first in the list and is passed over for the 50 behind it.
    EXPECT_DOUBLE_EQ(probe.GetIntersectionTimeFromPos(SPM::V3d(50, 0, 0), 5, 0, 100, 50, 0), 50.0);
    // Low enough: the earlier root is kept; the late height only counts
    // from T on, so the later crossing is taken.
    probe.height = 0.0f;
    EXPECT_DOUBLE_EQ(probe.GetIntersectionTimeFromPos(SPM::V3d(50, 0, 0), 5, 0, 100, -1, 0), 45.0);
    // The crossing at 45 lies before the last argument, 50, so 55 is the answer; with 0 in its
    // place both count and 45 wins.
    EXPECT_DOUBLE_EQ(probe.GetIntersectionTimeFromPos(SPM::V3d(50, 0, 0), 5, 0, 100, -1, 50), 55.0);
}

TEST_F(TrajectoryBaseTest, ClosestApproachToAPosition)
{
    Zandor::BallFunction& f = Make<Zandor::BallFunction>("BallFunction", "f");
    f.SetGravity(SPM::V3d::Zero());
    f.SetOriginSpeed(SPM::V3d(1, 0, 0));
    f.SetBeginTime(1000.0);
    f.SetEndTime(1200.0);
    // Two results come back, time then distance, so they are assigned by Run; Eval would keep only
    // the first.
    ASSERT_EQ(Run("t, d = f:GetMinDistanceAndTimeFromPos({50, 30, 0})"), "");
    EXPECT_NEAR(Number("t"), 1050.0, 1e-3);
    // The point is 30 high and the distance still 0: height is left out of the measure.
    EXPECT_NEAR(Number("d"), 0.0, 1e-3);
    // The line would pass nearest before its start, so the time is held at the begin, 1000, and
    // the distance is that from the origin: 30 and 40 give 50.
    const auto behind = f.GetMinDistanceAndTimeFromPos(SPM::V3d(-30, 0, 40));
    EXPECT_DOUBLE_EQ(behind.time, 1000.0);
    EXPECT_NEAR(behind.distance, 50.0, 0.01);
    f.SetOriginSpeed(SPM::V3d::Zero());
    const auto still = f.GetMinDistanceAndTimeFromPos(SPM::V3d(3, 0, 4));
    // A ball at rest is equally near at all times, and the end time is the one reported.
    EXPECT_DOUBLE_EQ(still.time, 1200.0);
    EXPECT_NEAR(still.distance, 5.0, 0.01);
}

TEST_F(TrajectoryBaseTest, TheCourtRectangleIsSharedByEveryFunction)
{
    Make<Zandor::BallFunction>("BallFunction", "f");
    ASSERT_EQ(Run("f:SetMaxCourtRectangle({1000, 0, 500})"), "");
    // Set through one function's script method and read back without any function. The fixture's
    // constructor restores the usual size for the next test that uses it.
    EXPECT_TRUE(Near(Zandor::GetMaxCourtRectangle(), SPM::V3d(1000, 0, 500)));
    EXPECT_DOUBLE_EQ(Number("f:GetIntersectionTimeWithVerticalPlane({0, 0, 0}, {1, 0, 0}, 0)"), -1.0);
}

} // namespace
