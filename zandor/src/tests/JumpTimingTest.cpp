// The jump timing: the take-off search against a ball in flight.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/CollisionData.h"
#include "zandor/src/JumpPlayerTiming.h"
#include "zandor/src/PlayerTimingDef.h"
#include "zandor/src/tests/support/TimingFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;
using Zandor::JumpPlayerTiming;

// A stored basket datum of that name; it does nothing.
class NamedData : public GT::AbstractCollisionData
{
public:
    // Inside the parentheses the name is the parameter, not the member, so the move empties the
    // argument and fills the member.
    explicit NamedData(std::string name) : name(std::move(name)) {}
    // The three hooks stay empty because only the datum's name and the date it is stored under
    // matter to these cases.
    void SetupCollisionData(GT::Trajectory&) override {}
    void ProcessCollisionData(double, GT::Trajectory&) override {}
    void CleanupCollisionData(GT::Trajectory&) override {}
    std::string GetName() const override { return name; }

private:
    std::string name;
};

class JumpTimingTest : public BallTesting::TimingFixture
{
protected:
    // Wide limits that a plain jump meets easily. A test narrows only the ones it is about, and
    // since the definition is passed to each search it can change them between two searches on one
    // timing.
    JumpTimingTest()
    {
        def._g = 0.001;
        def._maxVerticalJumpSpeed = 5;
        def._maxHorizontalJumpSpeed = 10;
        def._maxJumpSpeed = 10;
        def._impulsionAnimDuration = 50;
        // 200 up and 30 forward. The forward part follows the direction to the ball: with the ball
        // along x, the 30 ends up on x.
        def._posSrcJumpBallAttached = SPM::V3d(0, 200, 30);
    }

    Zandor::PlayerTimingDef def;
};

TEST_F(JumpTimingTest, TheShortestFlightIsOneStep)
{
    GT::Trajectory& jumper = Line("Jumper", SPM::V3d::Zero(), SPM::V3d::Zero());
    // The ball stands still, so its position is the same whatever the wait and the flight, and the
    // expected speed depends on the flight's length alone.
    GT::Trajectory& ball = Line("Ball", SPM::V3d(100, 250, 0), SPM::V3d::Zero());
    SetClock(3000, 16, 40);
    JumpPlayerTiming timing("Mmax_A", "JumpInterceptTiming", &jumper, &ball);
    ASSERT_TRUE(timing.ComputeIntersection(def, 0));
    EXPECT_TRUE(timing.HasFoundJump());
    // a = 25: the hands start at (30, 200, 0) and reach the ball.
    EXPECT_TRUE(Near(timing.GetJumpSpeed(), SPM::V3d(70.0f / 25, 50.0f / 25 + 0.0125f, 0)));
    // The 16 set on the clock plus the 50 of the impulsion: 66.
    EXPECT_EQ(timing.GetTakeOffDuration(), 16.0 + 50);
    // A date adds the clock's 3000 and 40 to the duration, here 3106. The durations around it
    // leave both out.
    EXPECT_EQ(timing.GetJumpDate(), 3000.0 + 40 + 66);
    // The flight of 25 follows the take-off: 66 + 25 = 91.
    EXPECT_EQ(timing.GetTakeBallDuration(), 16.0 + 50 + 25);
    // Gravity is given as a positive y although it pulls down, which is why the jump speed above
    // has half of it times 25, 0.0125, added to make up for the fall.
    EXPECT_TRUE(Near(timing.GetGravity(), SPM::V3d(0, 0.001f, 0)));
}

TEST_F(JumpTimingTest, TheWaitIsBoundedByTheMaximum)
{
    // The ball comes along x at hand height + 1; with these limits only a
    // 50 ms flight clears the ground, and it reaches x <= 50 only after a
    // wait of 25 ms.
    GT::Trajectory& jumper = Line("Jumper", SPM::V3d::Zero(), SPM::V3d::Zero());
    GT::Trajectory& ball = Line("Ball", SPM::V3d(220, 201, 0), SPM::V3d(-1, 0, 0));
    // Without an impulsion the take-off duration is the wait alone, so the 25 read further down is
    // the wait itself.
    def._impulsionAnimDuration = 0;
    // A rise of 1 needs a speed of 1/a + 0.0005a. That is 0.0525 for 25 ms, 0.045 for 50 and about
    // 0.051 for 75, so only 50 stays under 0.05.
    def._maxVerticalJumpSpeed = 0.05;
    // At speed 1 a flight of 50 ms covers 50 at most, and each further 25 ms of waiting brings the
    // ball 25 nearer.
    def._maxHorizontalJumpSpeed = 1;
    def._posSrcJumpBallAttached = SPM::V3d(0, 200, 0);
    JumpPlayerTiming timing("Mmax_A", "JumpInterceptTiming", &jumper, &ball);
    // A negative maximum is refused like 0, which allows the jump without a wait but finds the
    // ball still too far away.
    def._maxWaitingDuration = -1;
    EXPECT_FALSE(timing.ComputeIntersection(def, 0));
    def._maxWaitingDuration = 0;
    EXPECT_FALSE(timing.ComputeIntersection(def, 0));
    // No search has succeeded on this timing yet, unlike at the end, where an earlier success
    // still shows.
    EXPECT_FALSE(timing.HasFoundJump());
    def._maxWaitingDuration = 25;
    ASSERT_TRUE(timing.ComputeIntersection(def, 0));
    EXPECT_EQ(timing.GetTakeOffDuration(), 25.0);
    EXPECT_EQ(timing.GetTakeBallDuration(), 25.0 + 50);
    // A later failure keeps the results.
    def._maxWaitingDuration = 0;
    // After a failure the getters and HasFoundJump still describe the last success, so a caller
    // must look at the returned value to know how the latest search ended.
    EXPECT_FALSE(timing.ComputeIntersection(def, 0));
    EXPECT_EQ(timing.GetTakeBallDuration(), 75.0);
    EXPECT_TRUE(timing.HasFoundJump());
}

TEST_F(JumpTimingTest, AFallingBallIsTakenOnlyAfterTheBasket)
{
    GT::Trajectory& jumper = Line("Jumper", SPM::V3d::Zero(), SPM::V3d::Zero());
    struct Case
    {
        const char* name;
        float verticalSpeed;
        bool stored;
        double takeBall;  // I + a
    };
    // The impulsion is 50, so the first match with a flight of 25 gives 75. In the last case a
    // flight of 850 puts the ball at exactly 1000, which is not yet past it, so the next step,
    // 875, is taken and the result is 925.
    const Case cases[] = {
        {"rising: the first match", 0.01f, true, 75},
        {"falling without basket data", -0.01f, false, 75},
        // Ball time 150 + a must pass 1000.
        {"falling after enter and miss", -0.01f, true, 50 + 875},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Trajectories are looked up by name in the manager, so each case gets a name of its own.
        const std::string name = "Ball" + std::to_string(n++);
        GT::Trajectory& ball = Line(name, SPM::V3d(100, 300, 0), SPM::V3d(0, c.verticalSpeed, 0));
        if (c.stored) {
            // The later datum is the one that counts: waiting only for the miss at 900 would end
            // with a flight of 775. It is also stored first, so the order of the calls differs
            // from that of the dates.
            ball.StoreCollisionData(1000, new NamedData("OnBallEnterBasket"));
            ball.StoreCollisionData(900, new NamedData("OnBallMissBasket"));
        }
        // A new timing for each case, since results survive a failed search and could hide one.
        JumpPlayerTiming timing("Mmax_A", "JumpInterceptTiming", &jumper, &ball);
        ASSERT_TRUE(timing.ComputeIntersection(def, 0)) << c.name;
        EXPECT_EQ(timing.GetTakeBallDuration(), c.takeBall) << c.name;
    }
}

TEST_F(JumpTimingTest, WithoutGravityThereIsNoSearch)
{
    GT::Trajectory& jumper = Line("Jumper", SPM::V3d::Zero(), SPM::V3d::Zero());
    GT::Trajectory& ball = Line("Ball", SPM::V3d(100, 250, 0), SPM::V3d::Zero());
    SetClock(3000, 16, 40);
    JumpPlayerTiming timing("Mmax_A", "JumpInterceptTiming", &jumper, &ball);
    ASSERT_TRUE(timing.ComputeIntersection(def, 0));
    const double takeOff = timing.GetTakeOffDuration();
    // A gravity that is not above zero ends the call with false, and so does an infinite vertical
    // limit even with a valid gravity.
    def._g = -0.001;
    EXPECT_FALSE(timing.ComputeIntersection(def, 0));
    def._g = 0.001;
    def._maxVerticalJumpSpeed = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(timing.ComputeIntersection(def, 0));
    def._g = 0;
    // Puts the finite limit back, so the zero gravity is the only reason left for the failure.
    def._maxVerticalJumpSpeed = 5;
    EXPECT_FALSE(timing.ComputeIntersection(def, 0));
    // The velocity stays; the zero gravity leaves the flight term out.
    EXPECT_GT(timing.GetJumpSpeed().y, 0.0f);
    // The flight term divides by gravity. With zero it is left out, and only the take-off of 66
    // and the clock's 40 remain, 106.
    EXPECT_EQ(timing.GetEndActionDuration(), takeOff + 40);
}

TEST_F(JumpTimingTest, TheLuaGettersReadTheClockOfTheCall)
{
    // The jumper moves along z by 1 per unit of time, so the z of a position on its path reads as
    // its time.
    Line("Jumper", SPM::V3d::Zero(), SPM::V3d(0, 0, 1));
    Line("Ball", SPM::V3d(100, 250, 0), SPM::V3d::Zero());
    SetClock(3000, 16, 40);
    ASSERT_EQ(Run("j = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'JumpInterceptTiming', Jumper, Ball)"), "");
    EXPECT_FALSE(Eval("j:GetCanInteractWithBall()").GetBoolean());
    // The table's fields carry the same names as the C++ definition, and the vector is passed as
    // an array of three numbers.
    ASSERT_TRUE(Eval("j:ComputeIntersection({_g = 0.001, _maxVerticalJumpSpeed = 5, _maxHorizontalJumpSpeed = 10, "
                     "_maxJumpSpeed = 10, _impulsionAnimDuration = 50, _posSrcJumpBallAttached = {0, 200, 30}}, 0)")
                    .GetBoolean());
    EXPECT_TRUE(Eval("j:GetCanInteractWithBall()").GetBoolean());
    const double takeBall = Number("j:GetTakeBallDuration()");
    EXPECT_DOUBLE_EQ(Number("j:GetTakeBallDate()"), 3000 + takeBall + 40);
    // Lua counts from 1, so index 2 is the vertical part and index 3, used below, is z.
    const double vy = Number("j:GetJumpSpeed()[2]");
    // Rising and falling back takes 2 * vy / g, to which the take-off of 66 and the clock's 40 are
    // added. The tolerance is wide because a rounding error in vy is multiplied by 2000.
    EXPECT_NEAR(Number("j:GetEndActionDuration()"), 2 * vy / 0.001 + 66 + 40, 1e-2);
    EXPECT_NEAR(Number("j:GetIntersectionPos()[3]"), takeBall, 1e-3);
    // From here the getters are asked again without a new search. The date follows the new 4000
    // and 10 and the position follows the jumper's new time, while the duration stays as it was
    // found.
    SetClock(4000, 20, 10);
    GT::Trajectory* const jumper = manager->FindTrajectory("Jumper");
    jumper->SetCurrentTime(500);
    EXPECT_DOUBLE_EQ(Number("j:GetTakeBallDate()"), 4000 + takeBall + 10);
    EXPECT_NEAR(Number("j:GetIntersectionPos()[3]"), 500 + takeBall, 1e-3);
    EXPECT_TRUE(Eval("j:MustJump()").GetBoolean());
    EXPECT_TRUE(Eval("j:MustDoAction()").GetBoolean());
    // The end date and the end position still read zero after a successful search.
    EXPECT_EQ(Number("j:GetEndActionDate()"), 0.0);
    EXPECT_EQ(Number("j:GetEndActionPos()[1]"), 0.0);
    EXPECT_EQ(Run("j:ConfigureLog(true, false)"), "");
    EXPECT_NE(Run("j:ConfigureLog('yes', false)").find("bad argument"), std::string::npos);
    // The jump date was fixed by the search, so it still uses the old clock, unlike the take-ball
    // date above.
    EXPECT_EQ(Number("j:GetJumpDate()"), 3000.0 + 40 + 66);
}

} // namespace
