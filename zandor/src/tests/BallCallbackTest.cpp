// The ball game's name tables and its ball callbacks: court, court without
// bounce, benches, rest, and rolling balls against net and bench segments.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/hsm/Event.h"
#include "zandor/src/BallCollisionCallbacks.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/RollingBallFunction.h"
#include "zandor/src/RollingBallSegmentCollision.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;
using Zandor::BallFunction;
using Zandor::RollingBallFunction;

// Drives the ball's collision callbacks by hand: a test builds a law with Flight or Roll, asks a
// callback for the collision time, then passes a time to ComputeCollision and inspects the law it
// returns and the event it filed. Times are in milliseconds and lengths in centimetres, and a time
// of -1 stands for no collision. Two tests run the same callbacks from script through a trajectory
// instead. Filed events gather in data, so a second collision in one test still sees the entries
// of the first.
class BallCallbackTest : public BallTesting::BallTrajectoryFixture
{
protected:
    // The callbacks put raw pointers into data and this fixture owns them. They are deleted here,
    // before the base fixture takes down its own members, because the derived destructor runs
    // first.
    ~BallCallbackTest() override
    {
        for (auto& entry : data)
            delete entry.second;
    }

    // A flight without gravity unless asked, radius 10.
    BallFunction& Flight(const SPM::V3d& origin, const SPM::V3d& speed, bool gravity = false)
    {
        BallFunction& f = Make<BallFunction>("BallFunction");
        // Ghost id 4 and radius 10 are looked for again in the law that follows a collision. The
        // zero axis and zero spin keep rotation out of the sums.
        f.Setup(4, SPM::Mtx3(), SPM::V3d::Zero(), 0, 10, 0);
        // With zero gravity the speed stays constant, so expected times are plain divisions: from
        // y = 110 at -1 per ms, a ball of radius 10 touches the court after (110 - 10) / 1 = 100
        // ms.
        f.SetGravity(gravity ? Zandor::GetDefaultBallGravity() : SPM::V3d::Zero());
        f.SetOrigin(origin);
        f.SetOriginSpeed(speed);
        return f;
    }

    // Friction is a constant deceleration: a ball of speed v rests after v / friction and has then
    // covered v * v / (2 * friction). The expected values of the rolling tests follow from these
    // two formulas.
    RollingBallFunction& Roll(const SPM::V3d& origin, const SPM::V3d& speed, double friction)
    {
        RollingBallFunction& f = Make<RollingBallFunction>("RollingBallFunction");
        f.Setup(4, friction, SPM::Mtx3(), SPM::V3d(0, 0, -1), 10, 0);
        f.SetOrigin(origin);
        f.SetOriginSpeed(speed);
        return f;
    }

    // The event filed at t, or null.
    const HSM::Event* EventAt(double t) const
    {
        // The keys are computed doubles, hence a tolerance instead of a lookup by key. Items of
        // another type at the same time are passed over. The returned pointer is borrowed from the
        // item held in data.
        for (const auto& entry : data)
            if (std::fabs(entry.first - t) < 1e-6)
                if (auto* item = dynamic_cast<const Zandor::EventCollisionData*>(entry.second))
                    return item->GetEvent().Get();
        return nullptr;
    }

    // Shared by the ComputeCollision calls of one test and empty at the start of the next, since
    // gtest builds a new fixture for each test.
    GT::CollisionDataMap data;
};

// One class can stand behind several names: BallWithoutBounceFunction yields a BallFunction that
// keeps the name it was asked for. Callbacks are matched by that name, so it matters even where
// the motion is the same.
TEST_F(BallCallbackTest, TheNameTablesAreExactAndCaseSensitive)
{
    GT::TrajectoryFunction* const other = manager->GetOrCreateTrajectoryFunction("BallWithoutBounceFunction");
    ASSERT_NE(dynamic_cast<BallFunction*>(other), nullptr);
    EXPECT_EQ(other->GetName(), "BallWithoutBounceFunction");
    EXPECT_EQ(manager->CreateTrajectoryFunction("ballfunction"), nullptr);
    for (const char* type : {"BallFunction", "RollingBallFunction", "BlendBallFunction", "SmoothFunction"}) {
        // CreateTrajectoryFunction hands the object over to the caller, hence the delete at the
        // end of the round.
        GT::TrajectoryFunction* const f = manager->CreateTrajectoryFunction(type);
        ASSERT_NE(f, nullptr) << type;
        EXPECT_EQ(f->GetName(), type);
        delete f;
    }
    EXPECT_EQ(factory.Create("ballcourtcollision", "BallFunction"), nullptr);
    // Registering or removing a callback changes this count, so it has to be updated together with
    // the registration.
    EXPECT_EQ(factory.GetCreators().size(), 23u);

    auto* const court = MakeCallback<Zandor::BallCourtCollisionCallback, BallFunction>("BallCourtCollision", "Ball");
    EXPECT_EQ(court->GetName(), "Ball");
    // A reference into court, so the checks below see what SetParameters writes. It must not be
    // used after the delete.
    const Zandor::BallCourtCollisionCallback& c = court->GetCallback();
    EXPECT_EQ(c.groundRestitution, 0.5);
    EXPECT_EQ(c.groundReboundScale, 0.65);
    EXPECT_EQ(c.minYBallSpeedToRebound, 0.1);
    EXPECT_EQ(c.rollingBallFriction, 0.0008);
    // Setting parameters does not keep the defaults. Only groundRestitution is given properly, so
    // the other numbers checked below fall to 0, and an eventSource of the wrong type, the number
    // 3, reads as an empty string.
    court->SetParameters(Table("{groundRestitution = 0.7, eventSource = 3}"));
    EXPECT_EQ(c.groundRestitution, 0.7);
    EXPECT_EQ(c.groundReboundScale, 0.0);
    EXPECT_EQ(c.minYBallSpeedToRebound, 0.0);
    EXPECT_EQ(c.rollingBallFriction, 0.0);
    EXPECT_EQ(c.courtHeight, 0.0);
    EXPECT_EQ(c.eventSource, "");
    EXPECT_EQ(c.eventDest, "");
    delete court;

    auto* const bench = MakeCallback<Zandor::BallBenchCollisionCallback, BallFunction>("BallBenchCollision", "B");
    EXPECT_EQ(bench->GetCallback().benchRestitution, 15.0);
    EXPECT_EQ(bench->GetCallback().ballMoveMinDistance, 4000.0);
    EXPECT_EQ(bench->GetCallback().benchReboundScale, 0.6);
    delete bench;
}

// The callback is filed for BallFunction while the law is named BallWithoutBounceFunction, so the
// name alone keeps them apart although the C++ class is the same. Dropped from 100 with radius 10,
// the ball would otherwise meet the court at about 428 ms and file OnBallRebound.
TEST_F(BallCallbackTest, CallbacksWatchOnlyTheirFunctionsName)
{
    ASSERT_EQ(Run("t = TrajectoryManager:CreateTrajectory('ball')\n"
                  "t:AddCollisionCallbackByName('BallFunction', 'BallCourtCollision', {groundRestitution = 0.5,"
                  "  eventSource = 'Ball', eventDest = 'Referee'})\n"
                  "f = TrajectoryManager:CreateTrajectoryFunction('BallWithoutBounceFunction')\n"
                  "f:Reset({ballRadius = 10}) f:SetOrigin({0, 100, 0})\n"
                  "t:Create(f)\n"
                  "missing = t:AddCollisionCallbackByName('BallFunction', 'NoSuchCollision')"),
              "");
    // An unknown callback name is logged and gives nil. The script itself runs on, as the empty
    // result of Run shows.
    EXPECT_TRUE(LogMentions("ERROR", "Could not create collision callback for name"));
    EXPECT_TRUE(Eval("missing").IsNil());
    // Never bounced: the flight stays open-ended, nothing was filed.
    EXPECT_EQ(Number("f:GetEndTime()"), 0.0);
    EXPECT_TRUE(Eval("t:GetFirstCollisionDataTime('OnBallRebound')").IsNil());
}

// Here the name fits but the class does not: the callback is registered under RollingBallFunction
// while its template works on BallFunction. The real type of the law therefore decides, and the
// answer is -1.
TEST_F(BallCallbackTest, ACallbackUnderAnotherClassNeverCollides)
{
    auto* const court = MakeCallback<Zandor::BallCourtCollisionCallback, BallFunction>("BallCourtCollision",
                                                                                      "RollingBallFunction");
    RollingBallFunction& roll = Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.001);
    EXPECT_EQ(court->ComputeCollisionTime(roll), -1.0);
    EXPECT_EQ(court->ComputeCollisionTime(roll), -1.0);
    // Two calls but one message, so a mismatch that is met repeatedly does not fill the log.
    EXPECT_EQ(LogCount("ERROR"), 1);
    EXPECT_TRUE(LogMentions("ERROR", "RollingBallFunction"));
    delete court;
}

// The court turns the vertical speed round and scales it by groundRestitution, and scales the
// horizontal speed by groundReboundScale. The vertical result picks the next law: above
// minYBallSpeedToRebound another flight, otherwise a roll. The callback is called directly, and
// data keeps filling through the test, so later checks have to allow for earlier entries.
TEST_F(BallCallbackTest, TheCourtReboundsOrRollsTheBall)
{
    Zandor::BallCourtCollisionCallback court;
    court.ReadParameters(Table("{groundRestitution = 0.5, groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1,"
                               " rollingBallFriction = 0.0008, eventSource = 'Ball', eventDest = 'Referee'}"));
    BallFunction& fall = Flight(SPM::V3d(0, 110, 0), SPM::V3d(0.3f, -1, 0));
    const double t = court.ComputeCollisionTime(fall);
    EXPECT_NEAR(t, 100.0, 1e-4);
    auto* const next = dynamic_cast<BallFunction*>(court.ComputeCollision(fall, t, data));
    ASSERT_NE(next, nullptr);
    // fall is used again further down, so the callback has to build a new law and leave the old
    // one as it was.
    EXPECT_NE(next, &fall);
    // Along x 0.3 * 0.65 = 0.195, along y 1 * 0.5 = 0.5. The new origin is the contact point: x =
    // 0.3 * 100 = 30, with the centre one radius above the court.
    EXPECT_TRUE(Near(next->GetOriginSpeed(), SPM::V3d(0.195f, 0.5f, 0)));
    EXPECT_TRUE(Near(next->GetOrigin(), SPM::V3d(30, 10, 0)));
    EXPECT_EQ(next->GetSenderGhostId(), 4.0);
    EXPECT_EQ(next->GetBallRadius(), 10.0);
    const HSM::Event* const rebound = EventAt(t);
    ASSERT_NE(rebound, nullptr);
    EXPECT_EQ(rebound->GetName(), "OnBallRebound");
    EXPECT_EQ(rebound->GetDestination(), "Referee");
    EXPECT_TRUE(Near(boost::get<SPM::V3d>(rebound->GetParameter("_ballReboundPos")), SPM::V3d(30, 10, 0)));

    // Too slow to rebound: it rolls at its incoming horizontal speed.
    BallFunction& slow = Flight(SPM::V3d(-15, 32.5f, 0), SPM::V3d(0.3f, -0.15f, 0));
    // At 150 ms the ball is at x = -15 + 0.3 * 150 = 30 and y = 32.5 - 0.15 * 150 = 10. Its
    // rebound would be 0.15 * 0.5 = 0.075, below the minimum of 0.1.
    auto* const roll = dynamic_cast<RollingBallFunction*>(court.ComputeCollision(slow, 150, data));
    ASSERT_NE(roll, nullptr);
    EXPECT_TRUE(Near(roll->GetOriginSpeed(), SPM::V3d(0.3f, 0, 0)));
    EXPECT_TRUE(Near(roll->GetOrigin(), SPM::V3d(30, 10, 0)));
    EXPECT_EQ(roll->GetFriction(), 0.0008);
    // The roll keeps the full 0.3, but its axis comes from the speed as scaled for a rebound, 0.3
    // * 0.65 = 0.195, turned by a quarter in the horizontal plane.
    EXPECT_TRUE(Near(roll->GetDirectionRotationAxis(), SPM::V3d(0, 0, 0.195f)));
    ASSERT_NE(EventAt(150), nullptr);
    EXPECT_EQ(EventAt(150)->GetName(), "OnBallRoll");
    EXPECT_TRUE(EventAt(150)->HasParameter("_ballRollPos"));

    // A slow roll is not announced.
    BallFunction& creep = Flight(SPM::V3d(0, 15, 0), SPM::V3d(0.05f, -0.05f, 0));
    // A rebound of 0.05 * 0.5 = 0.025 leads to a roll at 0.05. The entry found at 100 is still the
    // first bounce, and the size of 2 shows that nothing was added.
    EXPECT_NE(dynamic_cast<RollingBallFunction*>(court.ComputeCollision(creep, 100, data)), nullptr);
    EXPECT_EQ(EventAt(100)->GetName(), "OnBallRebound");
    EXPECT_EQ(data.size(), 2u);

    // A rebound speed equal to the minimum rolls too; a slow rebound is not announced.
    court.minYBallSpeedToRebound = 0.5;
    // Without gravity fall still moves at -1 after 200 ms, so its rebound is exactly 0.5. A flight
    // needs more than the minimum, not just as much.
    EXPECT_NE(dynamic_cast<RollingBallFunction*>(court.ComputeCollision(fall, 200, data)), nullptr);
    court.minYBallSpeedToRebound = 0.01;
    // The rebound of 0.09 * 0.5 = 0.045 clears the minimum of 0.01, so the ball flies on, but it
    // is too gentle to be filed.
    BallFunction& soft = Flight(SPM::V3d(0, 20, 0), SPM::V3d(0, -0.09f, 0));
    EXPECT_NE(dynamic_cast<BallFunction*>(court.ComputeCollision(soft, 300, data)), nullptr);
    EXPECT_EQ(EventAt(300), nullptr);

    // A court height of 1 or more: the ceiling, met rising, sends the ball down.
    court.courtHeight = 300;
    BallFunction& rise = Flight(SPM::V3d(0, 100, 0), SPM::V3d(0, 1, 0));
    // The top of the ball meets the ceiling, so the centre turns at 300 - 10 = 290, after (290 -
    // 100) / 1 = 190 ms. The restitution applies here as well: 1 becomes -0.5.
    const double up = court.ComputeCollisionTime(rise);
    EXPECT_NEAR(up, 190.0, 1e-3);
    auto* const down = dynamic_cast<BallFunction*>(court.ComputeCollision(rise, up, data));
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(Near(down->GetOriginSpeed(), SPM::V3d(0, -0.5f, 0)));
    EXPECT_NEAR(down->GetOrigin().y, 290.0, 1e-3);
}

// A rebound that is no number is not handed on: the ball stops where it
// met the court, nothing is announced, and the log says so once.
TEST_F(BallCallbackTest, ACollisionNeverHandsOnAFlightThatIsNoNumber)
{
    // A restitution of 1e300 is an ordinary double, but the rebound speed made from it does not
    // fit a finite vector. That brings out the fallback without putting a bad number into the
    // parameters themselves.
    auto* const court =
        MakeCallback<Zandor::BallCourtCollisionCallback, BallFunction>("BallCourtCollision", "BallFunction");
    court->SetParameters(Table("{groundRestitution = 1e300, groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1,"
                               " rollingBallFriction = 0.0008, eventSource = 'Ball', eventDest = 'Referee'}"));
    // Both rounds use the same callback with a fresh flight, so the single warning counted at the
    // end shows that it is not repeated for each new flight.
    for (int i = 0; i < 2; ++i) {
        BallFunction& fall = Flight(SPM::V3d(0, 110, 0), SPM::V3d(0.3f, -1, 0));
        const double t = court->ComputeCollisionTime(fall);
        ASSERT_NEAR(t, 100.0, 1e-4);
        // The call goes through the object from MakeCallback, not straight to the callback as in
        // the court test above. The caller still gets a law it can continue with, standing at the
        // contact point.
        GT::TrajectoryFunction* const next = court->ComputeCollision(fall, t, data);
        ASSERT_NE(next, nullptr);
        EXPECT_NE(dynamic_cast<GT::StopFunction*>(next), nullptr);
        EXPECT_TRUE(next->GetOrigin().IsFinite());
        EXPECT_TRUE(Near(next->ComputePos(0), SPM::V3d(30, 10, 0)));
        EXPECT_TRUE(data.empty());
    }
    EXPECT_EQ(LogCount("WARN"), 1);
    delete court;
}

// Moving and announcing are separate: in both parts the next law is returned while the event is
// left out, first because source and destination are empty, then because the event has no
// definition.
TEST_F(BallCallbackTest, WithoutNamesOrDefinitionsNothingIsAnnounced)
{
    Zandor::BallCourtCollisionCallback court;
    BallFunction& fall = Flight(SPM::V3d(0, 110, 0), SPM::V3d(0.3f, -1, 0));
    EXPECT_NE(court.ComputeCollision(fall, 100, data), nullptr);
    EXPECT_TRUE(data.empty());
    events->RegisterEventDef("Other", {}, 0, false, false);
    court.eventSource = "Ball";
    court.eventDest = "Referee";
    HSM::EventDefManager other(nullptr);
    // The services are global, so the callback picks up this manager without being told. It holds
    // no definition of OnBallRebound, which is what the logged error reports.
    Zandor::SetTrajectoryServices(Zandor::TrajectoryServices{manager, &other, &timers});
    EXPECT_NE(court.ComputeCollision(fall, 100, data), nullptr);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(LogMentions("ERROR", "eventDefName = OnBallRebound not found in event def map"));
    // This has to run before other goes out of scope, or the global services would keep a pointer
    // to a dead object. The checks in between are EXPECT, which do not leave the test early, so
    // the line is reached.
    Zandor::SetTrajectoryServices(Zandor::TrajectoryServices{manager, events, &timers});
}

// The horizontal speed is dropped altogether instead of being scaled: (0.3, -1) becomes (0, 0.5).
// The event is the same OnBallRebound as for an ordinary bounce.
TEST_F(BallCallbackTest, WithoutBounceTheBallGoesStraightUp)
{
    Zandor::BallCourtNoBounceCollisionCallback court;
    court.ReadParameters(Table("{groundRestitution = 0.5, eventSource = 'Ball', eventDest = 'Referee'}"));
    BallFunction& fall = Flight(SPM::V3d(0, 110, 0), SPM::V3d(0.3f, -1, 0));
    const double t = court.ComputeCollisionTime(fall);
    auto* const next = dynamic_cast<BallFunction*>(court.ComputeCollision(fall, t, data));
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(Near(next->GetOriginSpeed(), SPM::V3d(0, 0.5f, 0)));
    ASSERT_NE(EventAt(t), nullptr);
    EXPECT_EQ(EventAt(t)->GetName(), "OnBallRebound");
}

// The ball's centre meets the edge at x = 1475, since 2 * 737.5 = 1475. Beyond that edge the
// direction decides: moving outward is a hit at once, moving inward gives a time still to come.
// Without horizontal speed there is no hit.
TEST_F(BallCallbackTest, BenchesStandOnTheCourtRectangle)
{
    Zandor::BallBenchCollisionCallback bench;
    EXPECT_EQ(bench.ComputeCollisionTime(Flight(SPM::V3d(1485, 50, 0), SPM::V3d(1, 0, 0))), 0.0);
    EXPECT_GT(bench.ComputeCollisionTime(Flight(SPM::V3d(1485, 50, 0), SPM::V3d(-1, 0, 0))), 0.0);
    EXPECT_EQ(bench.ComputeCollisionTime(Flight(SPM::V3d(0, 50, 0), SPM::V3d(0, -1, 0))), -1.0);
    EXPECT_NEAR(bench.ComputeCollisionTime(Flight(SPM::V3d(0, 50, 0), SPM::V3d(2, 0, 0))), 737.5, 0.01);
    bench.ballMoveMinDistance = 100;
    // The distance works as an upper limit on the way to the edge: 1475 is within the default of
    // 4000 but beyond 100.
    EXPECT_EQ(bench.ComputeCollisionTime(Flight(SPM::V3d(0, 50, 0), SPM::V3d(2, 0, 0))), -1.0);

    // A corner: along the diagonal away from the court, no vertical speed.
    BallFunction& corner = Flight(SPM::V3d(1475, 50, 825), SPM::V3d(3, -2, 4));
    // The position at the given time, here 0, tells which edges are touched, and at (1475, 825)
    // there are two. The horizontal speed is hypot(3, 4) = 5, and the default benchRestitution of
    // 15 makes it 75, about 53.03 along both x and z.
    auto* const out = dynamic_cast<BallFunction*>(bench.ComputeCollision(corner, 0, data));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(Near(out->GetOriginSpeed(), SPM::V3d(75 / std::sqrt(2.0f), 0, 75 / std::sqrt(2.0f)), 1e-2f));
    // One edge: back into the court.
    BallFunction& side = Flight(SPM::V3d(1475, 50, 0), SPM::V3d(1, 0, 0));
    auto* const back = dynamic_cast<BallFunction*>(bench.ComputeCollision(side, 0, data));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(Near(back->GetOriginSpeed(), SPM::V3d(-15, 0, 0)));
    EXPECT_TRUE(data.empty());
}

TEST_F(BallCallbackTest, ARollingBallComesToRest)
{
    Zandor::RollingBallStopCollisionCallback rest;
    RollingBallFunction& roll = Roll(SPM::V3d(0, 10, 0), SPM::V3d(0.8f, 0, 0), 0.0008);
    const double t = rest.ComputeCollisionTime(roll);
    // 0.8 / 0.0008 = 1000 ms, and the mean speed of 0.4 over that time gives the 400 cm checked
    // below.
    EXPECT_NEAR(t, 1000.0, 0.01);
    auto* const stop = dynamic_cast<GT::StopFunction*>(rest.ComputeCollision(roll, t, data));
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(Near(stop->GetOrigin(), SPM::V3d(400, 10, 0), 0.01f));
    // The callback leaves the begin time of the stop law at 0 and does not write the time of rest
    // into it.
    EXPECT_EQ(stop->GetBeginTime(), 0.0);
    EXPECT_EQ(rest.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(0, 0, 0), 0.0008)), 0.0);
    // Without friction the ball does not come to rest, so the answer is -1 and not a division by
    // zero.
    EXPECT_EQ(rest.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.0)), -1.0);
}

// A crossing solves speed * t - friction / 2 * t * t = distance along the path. A bench line is
// met by the ball's centre, while a goal line is first moved off by a ball radius.
TEST_F(BallCallbackTest, RollingBallsBounceOffBenchAndNetSegments)
{
    Zandor::RollingBallBenchCollisionCallback bench;
    bench.ReadParameters(Table("{benchRestitution = 0.5, benchCornerList = {"
                               " {beginPos = {500, 0, -100}, endPos = {500, 0, 100}}, 7}}"));
    ASSERT_EQ(bench.GetSegments().size(), 1u);
    RollingBallFunction& roll = Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.0001);
    const double t = bench.ComputeCollisionTime(roll);
    // t - 0.00005 * t * t = 500 has 513.17 as its earlier root. The speed left by then is 1 -
    // 0.0001 * 513.17 = 0.9487, which benchRestitution halves and the line turns round.
    EXPECT_NEAR(t, (1.0 - std::sqrt(0.9)) / 0.0001, 0.01);
    EXPECT_NEAR(t, 513.17, 0.01);
    auto* const back = dynamic_cast<RollingBallFunction*>(bench.ComputeCollision(roll, t, data));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(Near(back->GetOriginSpeed(), SPM::V3d(-0.5f * 0.9487f, 0, 0), 1e-3f));
    EXPECT_NEAR(back->GetOrigin().x, 500.0, 0.01);
    EXPECT_EQ(back->GetFriction(), 0.0001);
    EXPECT_TRUE(data.empty());
    // Stopping short of the line: no root.
    EXPECT_EQ(bench.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.01)), -1.0);
    // Starting on the line: that crossing is ignored.
    EXPECT_EQ(bench.ComputeCollisionTime(Roll(SPM::V3d(500, 10, 0), SPM::V3d(1, 0, 0), 0.0001)), -1.0);

    Zandor::RollingBallNetCollisionCallback net;
    net.ReadParameters(Table("{netRestitution = 0.3, ballRadius = 11,"
                             " goalCornerList = {{beginPos = {500, 0, -100}, endPos = {500, 0, 100}}}}"));
    // One goal line gives two segments, set off by the callback's ballRadius of 11 and not by the
    // ball's own 10. The ball therefore meets x = 500 - 11 = 489, at 501.58 ms.
    ASSERT_EQ(net.GetSegments().size(), 2u);
    EXPECT_EQ(net.GetRestitution(), 0.3);
    const double hit = net.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.0001));
    EXPECT_NEAR(hit, (1.0 - std::sqrt(1.0 - 4 * 0.00005 * 489)) / 0.0001, 0.01);
    EXPECT_NEAR(hit, 501.58, 0.01);
    // Without a number the restitution stays.
    net.ReadParameters(Table("{netRestitution = 'x'}"));
    // The court's numbers drop to 0 when they are missing, but this one keeps its value.
    EXPECT_EQ(net.GetRestitution(), 0.3);
    // Entries of other shapes are skipped; what can be read is appended.
    Zandor::RollingBallBenchCollisionCallback odd;
    // One of the four entries has both positions as vectors. A number for beginPos, a plain string
    // and a missing beginPos each cost just their own entry.
    odd.ReadParameters(Table("{benchCornerList = {{beginPos = 5, endPos = {1, 0, 1}}, 'x',"
                             " {beginPos = {0, 0, 0}, endPos = {0, 0, 10}}, {endPos = {1, 2, 3}}}}"));
    EXPECT_EQ(odd.GetSegments().size(), 1u);
    // Neither a list that is a number nor parameters that are no table clear the segment read
    // before.
    odd.ReadParameters(Table("{benchCornerList = 3}"));
    odd.ReadParameters(Table("7"));
    EXPECT_EQ(odd.GetSegments().size(), 1u);
}

// What happens to two crossings depends on the time between them. At 0.005 ms the later line takes
// over both time and normal, at 0.015 ms the first time stays and the normals are added, and at
// 0.05 ms the second line is ignored. The limits lie somewhere between these values.
TEST_F(BallCallbackTest, CrossingsCloseTogetherMeetAtACorner)
{
    // The ball crosses x = 500 at about 513.17, at 0.9487 cm/ms.
    const double first = (1.0 - std::sqrt(0.9)) / 0.0001;
    // Builds a line at 45 degrees that crosses the path z = 0 at the given x. to_string writes six
    // decimals, enough to keep an offset such as 0.005 * 0.9487 = 0.0047.
    const auto slanted = [](double x) {
        return "{beginPos = {" + std::to_string(x - 100) + ", 0, -100}, endPos = {" + std::to_string(x + 100) +
               ", 0, 100}}";
    };
    const std::string wall = "{beginPos = {500, 0, -100}, endPos = {500, 0, 100}}";
    {
        Zandor::RollingBallBenchCollisionCallback bench;
        bench.ReadParameters(Table("{benchCornerList = {" + wall + ", " + slanted(500.0 + 0.005 * 0.9487) + "}}"));
        const double t = bench.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.0001));
        EXPECT_NEAR(t, first + 0.005, 1e-3);
        // GetHitNormal returns what ComputeCollisionTime left behind, so it is read after that
        // call.
        EXPECT_TRUE(Near(bench.GetHitNormal(), SPM::V3d(-0.7071f, 0, 0.7071f), 1e-3f));
    }
    {
        // Reading parameters appends segments, so every case starts with a new callback.
        Zandor::RollingBallBenchCollisionCallback bench;
        bench.ReadParameters(Table("{benchCornerList = {" + wall + ", " + slanted(500.0 + 0.015 * 0.9487) + "}}"));
        const double t = bench.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.0001));
        EXPECT_NEAR(t, first, 1e-3);
        // (-1, 0, 0) + (-0.7071, 0, 0.7071) = (-1.7071, 0, 0.7071), then brought to length 1.
        EXPECT_TRUE(Near(bench.GetHitNormal(), SPM::V3d(-1.7071f, 0, 0.7071f).GetNormalized(), 1e-3f));
    }
    {
        Zandor::RollingBallBenchCollisionCallback bench;
        bench.ReadParameters(Table("{benchCornerList = {" + wall + ", " + slanted(500.0 + 0.05 * 0.9487) + "}}"));
        // The returned time is not needed, but the call is: it sets the hit normal.
        bench.ComputeCollisionTime(Roll(SPM::V3d(0, 10, 0), SPM::V3d(1, 0, 0), 0.0001));
        EXPECT_TRUE(Near(bench.GetHitNormal(), SPM::V3d(-1, 0, 0), 1e-3f));
    }
}

// A filed event is not sent when the collision is computed but waits for its time. Falling 90 cm
// takes sqrt(90 / 0.0004905), about 428.35 ms, so nothing may be pending at 200 ms and the event
// must be there at 500 ms.
TEST_F(BallCallbackTest, AReboundReachesTheRefereeAtItsTime)
{
    ASSERT_EQ(Run("t = TrajectoryManager:CreateTrajectory('ball')\n"
                  "t:AddCollisionCallbackByName('BallFunction', 'BallCourtCollision', {groundRestitution = 0.5,"
                  "  groundReboundScale = 0.65, minYBallSpeedToRebound = 0.1, rollingBallFriction = 0.0008,"
                  "  eventSource = 'Ball', eventDest = 'Referee'})\n"
                  "f = TrajectoryManager:CreateTrajectoryFunction('BallFunction')\n"
                  "f:Reset({ballRadius = 10}) f:SetOrigin({0, 100, 0}) f:SetOriginSpeed({0.5, 0, 0})\n"
                  "t:Create(f)\n"
                  "t:ProcessStoredCollisionData()\n"
                  "TrajectoryManager:AdvanceInTime(200)"),
              "");
    // The clock has to be moved before Compute, or the timers would be judged against the old
    // time.
    game.now = 200.0;
    timers.Compute();
    EXPECT_TRUE(dispatcher.GetPendingEvents().empty());
    ASSERT_EQ(Run("TrajectoryManager:AdvanceInTime(300)"), "");
    // 200 + 300 = 500 is past the first bounce and well before a second: the ball leaves at about
    // 0.21 and is up for another 428 ms.
    game.now = 500.0;
    timers.Compute();
    ASSERT_FALSE(dispatcher.GetPendingEvents().empty());
    const HSM::EventPtr& first = dispatcher.GetPendingEvents().front();
    EXPECT_EQ(first->GetName(), "OnBallRebound");
    EXPECT_EQ(first->GetDestination(), "Referee");
    EXPECT_NEAR(Number("t:GetFirstCollisionDataTime('OnBallRebound')"), 428.3, 0.1);
}

} // namespace
