// The ball's motion laws: flight, roll, blend and smooth approach, their
// collision times and the operations the callbacks build the next law with.
#include <cmath>
#include <string>

#include <malloc.h>

#include <gtest/gtest.h>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "zandor/src/BallFunction.h"
#include "zandor/src/RollingBallFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;

// Checks the motion laws both from C++ and from script, where an object is reached by the global
// name given to Make. A test sets origin and speed, then compares positions, speeds and collision
// times with values worked out by formula. Flights start with the default gravity, and script
// calls with missing or wrong arguments have to fail with a bad argument error.
class BallFunctionTest : public BallTesting::BallTrajectoryFixture
{
protected:
    Zandor::BallFunction& Flight(const SPM::V3d& origin, const SPM::V3d& speed, const char* global = "ball")
    {
        // Setup is not called here, so tests that count on a radius of 10 call it themselves.
        Zandor::BallFunction& f = Make<Zandor::BallFunction>("BallFunction", global);
        f.SetOrigin(origin);
        f.SetOriginSpeed(speed);
        return f;
    }
};

TEST_F(BallFunctionTest, AFlightFallsUnderTheDefaultGravity)
{
    Zandor::BallFunction& f = Flight(SPM::V3d(0, 100, 0), SPM::V3d(0.5f, 0, 0));
    EXPECT_TRUE(Near(f.GetGravity(), SPM::V3d(0, -0.000981f, 0), 1e-9f));
    // Half the gravity is 0.0004905, so after 100 ms the ball has dropped 0.0004905 * 10000 =
    // 4.905 and gained 0.000981 * 100 = 0.0981 downwards.
    EXPECT_TRUE(Near(f.ComputePos(100), SPM::V3d(50, 95.095f, 0)));
    EXPECT_TRUE(Near(f.ComputeSpeed(100), SPM::V3d(0.5f, -0.0981f, 0)));
    // With radius 10 contact comes at a centre height of 10, so the ball falls 90 and not 100.
    f.Setup(0, SPM::Mtx3(), SPM::V3d::Zero(), 0, 10, 0);
    EXPECT_NEAR(f.TimeCollidesWithCourt(), std::sqrt(90.0 / 0.0004905), 0.01);
    EXPECT_NEAR(f.TimeCollidesWithCourt(), 428.35, 0.01);
    EXPECT_NEAR(Number("ball:TimeCollidesWithCourt(0)"), 428.35, 0.01);
    EXPECT_NE(Run("ball:TimeCollidesWithCourt()").find("bad argument"), std::string::npos);
    EXPECT_EQ(f.GetTopTime(), 0.0);

    Zandor::BallFunction& sunk = Flight(SPM::V3d(0, 5, 0), SPM::V3d(0, -1, 0), "sunk");
    sunk.Setup(0, SPM::Mtx3(), SPM::V3d::Zero(), 0, 10, 0);
    // Already below contact height and still sinking, the ball has no contact ahead of it. Its top
    // time is 0 because without upward speed the start is the highest point.
    EXPECT_EQ(sunk.TimeCollidesWithCourt(), -1.0);
    EXPECT_EQ(sunk.GetTopTime(), 0.0);
    Zandor::BallFunction& up = Flight(SPM::V3d(0, 0, 0), SPM::V3d(0, 0.981f, 0), "up");
    EXPECT_NEAR(Number("up:GetTopTime()"), 1000.0, 1e-3);
    // Rising: the top of the ball meets a plane at 100 on the way up.
    up.Setup(0, SPM::Mtx3(), SPM::V3d::Zero(), 0, 10, 0);
    // The top reaches 100 when the centre is at 90. Of the two roots the smaller one, about 96.39
    // ms, is the way up.
    EXPECT_NEAR(up.TimeTopReachesHeight(100.0), (0.981 - std::sqrt(0.981 * 0.981 - 4 * 0.0004905 * 90)) / 0.000981,
                0.01);
}

// Reset does not keep earlier values: a key of the wrong type goes back to its fallback even if
// the call before had set it properly.
TEST_F(BallFunctionTest, ResetReadsItsKeysAndFallsBackOnOtherShapes)
{
    Zandor::BallFunction& f = Flight(SPM::V3d(0, 100, 0), SPM::V3d(1, 0, 0));
    ASSERT_EQ(Run("ball:Reset({senderGhostId = 7, ballRadius = 11, directionRotationAxis = {0, 0, 1},"
                  " directionRotationSpeed = 0.01, originMatrix = {right = {0, 1, 0}, up = {-1, 0, 0}, at = {0, 0, 1}},"
                  " gravity = {0, -0.002, 0}})"),
              "");
    EXPECT_EQ(f.GetSenderGhostId(), 7.0);
    EXPECT_EQ(f.GetBallRadius(), 11.0);
    // Half of -0.002. This value depends on the gravity and has to be renewed with it.
    EXPECT_TRUE(Near(f.GetHalfGravity(), SPM::V3d(0, -0.001f, 0), 1e-9f));
    EXPECT_TRUE(Near(f.GetOriginMatrix().right, SPM::V3d(0, 1, 0)));
    // 0.01 rad/ms for 100 ms about z, after the origin matrix.
    const SPM::Mtx3 m = f.ComputeRotationMatrix(100);
    // The origin matrix takes right onto y, and 0.01 * 100 = 1 rad more about z takes it on to
    // (-sin 1, cos 1).
    EXPECT_NEAR(m.right.x, -std::sin(1.0), 1e-4);
    EXPECT_NEAR(m.right.y, std::cos(1.0), 1e-4);
    EXPECT_EQ(Number("ball:GetSenderGhostId()"), 7.0);

    // Not tables: identity, zero axis, default gravity, numbers 0.
    ASSERT_EQ(Run("ball:Reset({originMatrix = 3, directionRotationAxis = 'x', gravity = true, ballRadius = 'r'})"), "");
    EXPECT_TRUE(Near(f.GetGravity(), Zandor::GetDefaultBallGravity(), 1e-9f));
    EXPECT_EQ(f.GetBallRadius(), 0.0);
    EXPECT_TRUE(f.GetDirectionRotationAxis().IsZero());
    // An argument that is no table raises no error and leaves the numbers at 0.
    ASSERT_EQ(Run("ball:Reset(5)"), "");
    EXPECT_EQ(f.GetSenderGhostId(), 0.0);
    // A zero spin axis: identity whatever the origin matrix.
    f.Setup(1, SPM::Mtx3(SPM::V3d(0, 0, 1), SPM::V3d(0, 1, 0), SPM::V3d(-1, 0, 0)), SPM::V3d::Zero(), 3, 10, 0);
    // Without an axis there is nothing to turn about, so the spin speed of 3 has no effect.
    const SPM::Mtx3 still = f.ComputeRotationMatrix(500);
    EXPECT_TRUE(Near(still.right, SPM::V3d(1, 0, 0)) && Near(still.up, SPM::V3d(0, 1, 0)) &&
                Near(still.at, SPM::V3d(0, 0, 1)));
}

// ComputeRotationFromSpeed returns axis and spin through its last two arguments. A purely vertical
// speed gives no rolling direction, so a fixed diagonal axis is used, and the spin is 2 * 0.01 =
// 0.02, with the factor from the last argument of Setup.
TEST_F(BallFunctionTest, SpinFollowsTheNewSpeed)
{
    Zandor::BallFunction& f = Flight(SPM::V3d(0, 0, 0), SPM::V3d(0, 0, 0));
    SPM::V3d axis;
    double speed = 0.0;
    f.Setup(0, SPM::Mtx3(), SPM::V3d::Zero(), 0, 10, 0.01);
    f.ComputeRotationFromSpeed(SPM::V3d(0, 2, 0), axis, speed);
    EXPECT_TRUE(Near(axis, SPM::V3d(0.7071f, 0, 0.7071f)));
    EXPECT_NEAR(speed, 0.02, 1e-5);
    f.ComputeRotationFromSpeed(SPM::V3d(3, 0, 4), axis, speed);
    // The horizontal speed (3, 4) turned by a quarter gives (-4, 0, 3). It is not normalised and
    // keeps the length 5. The spin is -atan(5 / 10), speed over radius.
    EXPECT_TRUE(Near(axis, SPM::V3d(-4, 0, 3)));
    EXPECT_NEAR(speed, -std::atan(0.5), 1e-5);
}

TEST_F(BallFunctionTest, BenchRingAndRestitutionQueries)
{
    Flight(SPM::V3d(1000, 50, 0), SPM::V3d(1, 0, 0));
    // The way to the edge is 1475 - 1000 = 475 at speed 1. A limit of 100 is shorter than that, so
    // the next call finds no hit.
    EXPECT_NEAR(Number("ball:TimeCollidesWithBench(4000)"), 475.0, 0.01);
    EXPECT_EQ(Number("ball:TimeCollidesWithBench(100)"), -1.0);
    EXPECT_NE(Run("ball:TimeCollidesWithBench('far')").find("bad argument"), std::string::npos);
    Zandor::BallFunction& still = Flight(SPM::V3d(0, 50, 0), SPM::V3d(0, -1, 0), "still");
    EXPECT_EQ(still.TimeCollidesWithBench(4000), -1.0);
    // Only x is followed; without x speed there is no such time.
    EXPECT_NEAR(Number("ball:TimeCollidesWithEnterRing(10, {1200, 0, 0}, 30)"), 220.0, 1e-3);
    EXPECT_EQ(Number("still:TimeCollidesWithEnterRing(10, {1200, 0, 0}, 30)"), -1.0);

    Zandor::BallFunction& fall = Flight(SPM::V3d(0, 50, 0), SPM::V3d(0.3f, -1, 0), "fall");
    fall.SetGravity(SPM::V3d::Zero());
    // The normal points up: the speed along it is turned round and scaled by 0.5, the speed across
    // it is scaled by 0.65.
    EXPECT_TRUE(Near(fall.ComputeRestitutionSpeed(0, SPM::V3d(0, 1, 0), 0.5, 0.65), SPM::V3d(0.195f, 0.5f, 0)));
    ASSERT_EQ(Run("v = fall:ComputeRestitutionSpeed(0, {0, 1, 0}, 0.5, 0.65)"), "");
    // Script vectors count from 1, so index 2 is y.
    EXPECT_NEAR(Number("v[2]"), 0.5, 1e-6);
    EXPECT_NE(Run("fall:ComputeRestitutionSpeed(0, 1, 0.5, 0.65)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("fall:ComputeRestitutionSpeed(0, {0, 1, 0}, 0.5)").find("bad argument"), std::string::npos);
    fall.Setup(0, SPM::Mtx3(), SPM::V3d::Zero(), 0, 10, 0);
    // The limit would be 5 - 10 = -5, under the court, so the ball ends a hair above its radius
    // instead. With 300 the result is 290 although the ball was at 3: y is set to the limit, not
    // just kept below it.
    EXPECT_TRUE(Near(fall.ClampBelowHeight(SPM::V3d(1, 3, 2), 5), SPM::V3d(1, 10.000001f, 2)));
    EXPECT_TRUE(Near(fall.ClampBelowHeight(SPM::V3d(1, 3, 2), 300), SPM::V3d(1, 290, 2)));
    EXPECT_TRUE(Near(fall.ClampAboveCourt(SPM::V3d(1, 3, 2)), SPM::V3d(1, 10, 2)));
}

// The last argument is the time to count from: at 100 ms the ball is at x = 100, so the plane at
// 300 is 200 ms away. A tilted normal such as (1, 1, 0) is made horizontal and noted in the debug
// log, and a plane behind the ball gives -1.
TEST_F(BallFunctionTest, VerticalPlanesAreCrossedAtTheHorizontalSpeed)
{
    Zandor::BallFunction& f = Flight(SPM::V3d(0, 100, 0), SPM::V3d(1, 0, 0));
    f.SetEndTime(1000);
    const std::string message = "[GetIntersectionTimeWithVerticalPlane] plane is not vertical, I made it for you";
    EXPECT_NEAR(f.GetIntersectionTimeWithVerticalPlane(SPM::V3d(300, 0, 0), SPM::V3d(1, 0, 0), 100), 200.0, 0.01);
    EXPECT_EQ(log.Count(message, "DEBUG"), 0);
    EXPECT_NEAR(Number("ball:GetIntersectionTimeWithVerticalPlane({300, 0, 0}, {1, 1, 0}, 100)"), 200.0, 0.01);
    EXPECT_EQ(log.Count(message, "DEBUG"), 1);
    EXPECT_EQ(f.GetIntersectionTimeWithVerticalPlane(SPM::V3d(-300, 0, 0), SPM::V3d(1, 0, 0), 0), -1.0);
    EXPECT_NE(Run("ball:GetIntersectionTimeWithVerticalPlane({0, 0, 0}, 1, 0)").find("bad argument"),
              std::string::npos);
}

// The speed (0.6, 0, 0.8) has length 1, so with friction 0.001 the ball stops after 1000 ms and
// 500 of travel, 300 along x and 400 along z. After that the law has to hold still, where the bare
// quadratic would run backwards.
TEST_F(BallFunctionTest, ARollingBallSlowsToAStop)
{
    Zandor::RollingBallFunction& f = Make<Zandor::RollingBallFunction>("RollingBallFunction", "roll");
    ASSERT_EQ(Run("roll:Reset({senderGhostId = 3, friction = 0.001, ballRadius = 10,"
                  " directionRotationAxis = {0, 0, -1}, originMatrix = 'none'})"),
              "");
    f.SetOrigin(SPM::V3d(0, 10, 0));
    f.SetOriginSpeed(SPM::V3d(0.6f, 0, 0.8f));
    EXPECT_NEAR(Number("roll:TimeStop()"), 1000.0, 0.01);
    EXPECT_EQ(Number("roll:GetSenderGhostId()"), 3.0);
    EXPECT_FALSE(f.CanStop());
    EXPECT_TRUE(Near(f.ComputePos(1000), SPM::V3d(300, 10, 400), 0.05f));
    EXPECT_TRUE(Near(f.ComputePos(5000), f.ComputePos(1000), 1e-3f));
    EXPECT_TRUE(Near(f.ComputeSpeed(500), SPM::V3d(0.3f, 0, 0.4f), 1e-3f));
    EXPECT_TRUE(f.ComputeSpeed(1200).IsZero());
    // At rest the rotation is the origin matrix; rolled 10π (radius 10) it is half a turn.
    EXPECT_TRUE(Near(f.ComputeRotationMatrix(0).right, SPM::V3d(1, 0, 0)));
    f.SetOriginSpeed(SPM::V3d(1, 0, 0));
    // t - 0.0005 * t * t = 31.416 gives about 31.93 ms. The speed points along x for this step
    // because the axis is fixed at (0, 0, -1), and it is put back afterwards.
    const double halfTurnTime = (1.0 - std::sqrt(1.0 - 2 * 0.001 * 10 * M_PI)) / 0.001;
    EXPECT_TRUE(Near(f.ComputeRotationMatrix(halfTurnTime).right, SPM::V3d(-1, 0, 0), 2e-3f));
    f.SetOriginSpeed(SPM::V3d(0.6f, 0, 0.8f));
    f.SetEndTime(1000);
    // The plane x = 150: 150 of travel along x means 250 along the roll.
    const double t = f.GetIntersectionTimeWithVerticalPlane(SPM::V3d(150, 0, 0), SPM::V3d(1, 0, 0), 0);
    // 150 / 0.6 = 250 along the roll, reached after about 292.9 ms. The plane x = 600 stays out of
    // reach, since the whole roll covers just 300 along x.
    EXPECT_NEAR(t, (1.0 - std::sqrt(1.0 - 2 * 0.001 * 250)) / 0.001, 0.5);
    EXPECT_EQ(f.GetIntersectionTimeWithVerticalPlane(SPM::V3d(600, 0, 0), SPM::V3d(1, 0, 0), 0), -1.0);
}

// The blend value is the weight of the new flight and also mixes the lengths: 0 ends at 200 like
// a, and 0.5 ends at 200 + 0.5 * (400 - 200) = 300.
TEST_F(BallFunctionTest, ABlendJoinsTwoFlights)
{
    Zandor::BallFunction& a = Flight(SPM::V3d(0, 100, 0), SPM::V3d(1, 0, 0), "a");
    a.SetEndTime(200);
    Zandor::BallFunction& b = Flight(SPM::V3d(0, 100, 100), SPM::V3d(0, 0.5f, 1), "b");
    b.SetEndTime(400);
    Zandor::BlendBallFunction& blend = Make<Zandor::BlendBallFunction>("BlendBallFunction", "blend");
    // Before the two flights are set the blend answers with zero vectors, and both calls together
    // log a single error.
    EXPECT_TRUE(blend.ComputePos(10).IsZero());
    EXPECT_TRUE(blend.ComputeSpeed(10).IsZero());
    EXPECT_EQ(LogCount("ERROR"), 1);
    // A blend is not a BallFunction, so the script call refuses it and blends cannot be nested
    // this way.
    EXPECT_NE(Run("blend:SetOldTrajectoryFunction(blend)").find("bad argument"), std::string::npos);
    ASSERT_EQ(Run("blend:SetOldTrajectoryFunction(a) blend:SetNewTrajectoryFunction(b) blend:SetBlend(0)"), "");
    EXPECT_TRUE(Eval("blend:GetOldTrajectoryFunction() == a").GetBoolean());
    EXPECT_TRUE(Eval("blend:GetNewTrajectoryFunction() == b").GetBoolean());
    EXPECT_TRUE(Near(blend.ComputePos(0), a.ComputePos(0)));
    EXPECT_TRUE(Near(blend.ComputePos(200), a.GetEndPosition(), 0.01f));
    EXPECT_DOUBLE_EQ(Number("blend:TimeEndTrajectory()"), 200.0);
    blend.SetBeginTime(1000);
    // This is an absolute time, begin 1000 plus length 200. TimeEndTrajectory counts from the
    // begin, so below it gives 300 and not 1300.
    EXPECT_DOUBLE_EQ(Number("blend:GetBlendEndTime()"), 1200.0);
    ASSERT_EQ(Run("blend:SetBlend(0.5)"), "");
    EXPECT_DOUBLE_EQ(blend.TimeEndTrajectory(), 300.0);
    EXPECT_TRUE(Near(blend.ComputePos(300), (a.GetEndPosition() + b.GetEndPosition()) * 0.5f, 0.01f));
    ASSERT_EQ(Run("blend:SwapTrajectories()"), "");
    EXPECT_EQ(blend.GetOldTrajectoryFunction(), &b);
    a.SetEndTime(0);
    b.SetEndTime(0);
    // With both end times at 0 the blend has no length to work with, and the speed comes back as
    // zero.
    EXPECT_TRUE(blend.ComputeSpeed(0).IsZero());
    EXPECT_NE(Run("blend:SetBlend('half')").find("bad argument"), std::string::npos);
}

// The destination gives the height for the top of the ball, so with radius 10 the centre settles
// at 300 - 10 = 290. At time 0 the law has exactly the given origin and speed, so it can take over
// from another law without a jump.
TEST_F(BallFunctionTest, TheSmoothApproachSettlesOnItsDestination)
{
    Zandor::SmoothFunction& f = Make<Zandor::SmoothFunction>("SmoothFunction", "smooth");
    ASSERT_EQ(Run("smooth:Reset({senderGhostId = 2, ballRadius = 10, destination = {0, 300, 0}})"), "");
    f.SetOrigin(SPM::V3d(20, 320, 0));
    f.SetOriginSpeed(SPM::V3d(0, -0.1f, 0));
    EXPECT_TRUE(Near(f.ComputePos(0), SPM::V3d(20, 320, 0)));
    EXPECT_TRUE(Near(f.ComputeSpeed(0), SPM::V3d(0, -0.1f, 0)));
    EXPECT_TRUE(Near(f.ComputePos(5000), SPM::V3d(0, 290, 0), 1e-3f));
    EXPECT_EQ(Number("smooth:GetSenderGhostId()"), 2.0);
    ASSERT_EQ(Run("smooth:Reset({destination = 7})"), "");
    EXPECT_TRUE(f.GetDestination().IsZero());
}

// Two counters are watched: the collector's total, which does not fall when memory is freed, and
// the bytes malloc has in use. The laws are built before the first reading, so the loop holds
// nothing but their evaluation.
TEST_F(BallFunctionTest, PositionsAndSpeedsAllocateNothing)
{
#if LUMEN_USE_GC
    Zandor::BallFunction& a = Flight(SPM::V3d(0, 100, 0), SPM::V3d(1, 0, 0), "a");
    a.SetEndTime(200);
    Zandor::BallFunction& b = Flight(SPM::V3d(0, 100, 100), SPM::V3d(0, 0.5f, 1), "b");
    b.SetEndTime(400);
    Zandor::BlendBallFunction& blend = Make<Zandor::BlendBallFunction>("BlendBallFunction");
    blend.SetOldTrajectoryFunction(&a);
    blend.SetNewTrajectoryFunction(&b);
    blend.SetBlend(0.3);
    Zandor::RollingBallFunction& roll = Make<Zandor::RollingBallFunction>("RollingBallFunction");
    roll.SetOriginSpeed(SPM::V3d(1, 0, 0));
    Zandor::SmoothFunction& smooth = Make<Zandor::SmoothFunction>("SmoothFunction");
    // b is not listed itself but is evaluated through blend.
    const GT::TrajectoryFunction* const laws[] = {&a, &blend, &roll, &smooth};

    // The counters must see one small block, or their silence proves nothing.
    const std::size_t beforeProbe = GC_get_total_bytes();
    // The volatile pointer keeps the compiler from dropping the new and delete as a pair without
    // effect.
    int* volatile probe = new int(1);
    EXPECT_GT(GC_get_total_bytes(), beforeProbe);
    delete probe;

    // Adding up the results and checking the sum keeps the calls from being optimised away.
    float sum = 0.0f;
    const std::size_t gcBefore = GC_get_total_bytes();
    const std::size_t mallocBefore = mallinfo2().uordblks;
    // The times run to 999, past the ends of both flights and past the blend's own end at 200 +
    // 0.3 * 200 = 260, so the behaviour after the end is covered too.
    for (int i = 0; i < 1000; ++i)
        for (const GT::TrajectoryFunction* law : laws)
            sum += law->ComputePos(i).x + law->ComputeSpeed(i).y;
    EXPECT_EQ(GC_get_total_bytes(), gcBefore);
    EXPECT_EQ(mallinfo2().uordblks, mallocBefore);
    EXPECT_TRUE(std::isfinite(sum));
#else
    GTEST_SKIP() << "allocation is counted on the collector's heap";
#endif
}

} // namespace
