// The callbacks that end the players' motion laws: zone, tackle, the jump's
// steps and the hand-over to a receiving player.
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/hsm/Event.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/GroundMotionFunction.h"
#include "zandor/src/JumpSequenceFunction.h"
#include "zandor/src/PlayerMotionCallbacks.h"
#include "zandor/src/ReceiveDunkFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;

// These tests drive the collision callbacks by hand: ComputeCollisionTime gives the moment a
// motion function ends, then ComputeCollision at that moment files events in the shared `data` map
// and returns the function that follows. In the jump test each returned function feeds the next
// callback, so the steps must run in order. The map holds raw pointers that Clear frees, and tests
// call it between steps so that one step's events do not show up in the next step's checks.
// Callbacks made in a test are deleted at its end.
class PlayerMotionCallbackTest : public BallTesting::BallTrajectoryFixture
{
protected:
    // An event whose name is not registered is not filed but logged as an error, so each name a
    // test expects has to be listed here. OnNoSuchEvent is left out because the last test relies
    // on that failure.
    PlayerMotionCallbackTest()
    {
        for (const char* name : {"OnGhostArrival", "OnGhostForceArrival", "OnGhostJumpTop", "OnGhostLanding",
                                 "OnGhostStartJump", "OnImpulse", "OnTakeBall", "OnClimb"})
            events->RegisterEventDef(name, {}, 0, false, false);
    }
    ~PlayerMotionCallbackTest() override { Clear(); }

    // The map must be emptied after the deletes: the destructor calls this again, and pointers
    // left behind would be freed twice.
    void Clear()
    {
        for (auto& entry : data)
            delete entry.second;
        data.clear();
    }

    // The names of the events filed at t, in filing order, joined by spaces.
    std::string EventsAt(double t) const
    {
        std::string names;
        // Times are computed in floating point, so entries within 0.001 of t count as filed at t.
        // Entries that are not event data are skipped without a failure.
        for (const auto& entry : data)
            if (std::fabs(entry.first - t) < 1e-3)
                if (auto* item = dynamic_cast<const Zandor::EventCollisionData*>(entry.second))
                    names += (names.empty() ? "" : " ") + item->GetEvent()->GetName();
        return names;
    }

    // The caller's pointer receives the wrapper, which the caller must delete. The returned
    // reference is the inner callback, where the edge, the crossing point and the arrival flag can
    // be read after a time computation; it dies with the wrapper.
    template <class Callback, class Function>
    Callback& Zone(Zandor::CollisionCallback<Callback, Function>*& holder, const char* type, const char* name)
    {
        holder = MakeCallback<Callback, Function>(type, name);
        return holder->GetCallback();
    }

    // This overload hides the fixture's Run that executes a script, so a script has to be run here
    // through BallTrajectoryFixture::Run. The duration is turned into an absolute end time, and
    // the run is never forced.
    Zandor::MoveFunction& Run(const SPM::V3d& origin, const SPM::V3d& speed, double begin, double duration)
    {
        auto& move = Make<Zandor::MoveFunction>("MoveFunction");
        move.Setup(speed, SPM::V3d(1, 0, 0), 0, "", false);
        move.SetOrigin(origin);
        move.SetBeginTime(begin);
        move.SetEndTime(begin + duration);
        return move;
    }

    GT::CollisionDataMap data;
};

TEST_F(PlayerMotionCallbackTest, ARunStopsOrSlidesAtTheEdgeOfItsZone)
{
    Zandor::CollisionCallback<Zandor::MoveZoneCollisionCallback, Zandor::MoveFunction>* callback = nullptr;
    auto& zone = Zone(callback, "MoveZoneCollision", "MoveFunction");
    callback->SetParameters(Table("{minPos = {-500, 0, -300}, maxPos = {500, 0, 300}, "
                                  "moveMinDistance = 100, eventSource = 'Me', eventDest = 'Ref'}"));

    // Straight through edge 1: nothing to slide along, so it stops and arrives.
    auto& straight = Run(SPM::V3d::Zero(), SPM::V3d(1, 0, 0), 0, 800);
    // The run would last 800 and reach x = 800, but at speed 1 it meets the edge x = 500 after
    // 500.
    EXPECT_NEAR(callback->ComputeCollisionTime(straight), 500.0, 1e-3);
    EXPECT_EQ(zone.crossedEdge, 1);
    GT::TrajectoryFunction* next = callback->ComputeCollision(straight, 500, data);
    ASSERT_NE(dynamic_cast<GT::StopFunction*>(next), nullptr);
    EXPECT_TRUE(Near(next->ComputePos(0), SPM::V3d(500, 0, 0), 1e-3f));
    EXPECT_EQ(EventsAt(500), "OnGhostArrival");
    Clear();

    // Across z = 300 at an angle: a slide of 100 along the edge, no event.
    // A begin off the 0.1 ms grid: the slide's times are floored onto it.
    for (const auto& [begin, slideBegin] : {std::pair{0.0, 375.0}, std::pair{20000.0, 20375.0}, std::pair{20000.07, 20375.0}}) {
        // At 0.8 along z the edge z = 300 is met after 300 / 0.8 = 375, when x is 0.6 * 375 = 225.
        // The collision time is relative to the run's begin, so it is 375 for all three begins.
        auto& angled = Run(SPM::V3d::Zero(), SPM::V3d(0.6f, 0, 0.8f), begin, 800);
        EXPECT_NEAR(callback->ComputeCollisionTime(angled), 375.0, 0.01) << begin;
        EXPECT_EQ(zone.crossedEdge, 3);
        EXPECT_TRUE(Near(zone.zonePoint, SPM::V3d(225, 0, 300), 1e-2f));
        auto* const slide = dynamic_cast<Zandor::MoveFunction*>(callback->ComputeCollision(angled, 375, data));
        ASSERT_NE(slide, nullptr);
        EXPECT_NE(slide, &angled);
        EXPECT_TRUE(data.empty());
        EXPECT_TRUE(Near(slide->GetOrigin(), SPM::V3d(225, 0, 300), 1e-2f));
        // The slide keeps the run's full speed of 1 and turns it along the edge, instead of
        // keeping just the x part of 0.6.
        EXPECT_TRUE(Near(slide->GetOriginSpeed(), SPM::V3d(1, 0, 0), 1e-3f));
        EXPECT_TRUE(Near(slide->GetBeginDirection(), SPM::V3d(1, 0, 0), 1e-3f));
        // Begin times are absolute: 20000.07 + 375 = 20375.07, floored to 20375.0. The comparison
        // is exact, so a begin left off the grid would fail.
        EXPECT_EQ(slide->GetBeginTime(), slideBegin) << begin;
        // The slide covers moveMinDistance, 100, at speed 1, so it ends 100 after the crossing at
        // 375. The tolerance leaves room for the flooring of its times.
        EXPECT_NEAR(slide->GetEndTime(), begin + 475, 0.2);
        // On the grid: the double of a whole number of tenths.
        EXPECT_EQ(slide->GetEndTime(), std::nearbyint(slide->GetEndTime() * 10.0) / 10.0) << begin;
        EXPECT_TRUE(Near(slide->GetEndPosition(), SPM::V3d(325, 0, 300), 0.2f));
        slide->Clear();
        angled.Clear();
    }

    // Ending inside: arrival at the natural end.
    auto& inside = Run(SPM::V3d::Zero(), SPM::V3d(0.1f, 0, 0), 0, 1000);
    // At 0.1 for 1000 the run gets no further than x = 100, so its own end comes before any edge.
    EXPECT_NEAR(callback->ComputeCollisionTime(inside), 1000.0, 1e-6);
    EXPECT_TRUE(zone.arrival);

    // Started outside: only with collideOnEntry, clamped into the zone first.
    auto& outside = Run(SPM::V3d(-600, 0, 0), SPM::V3d(1, 0, 0), 0, 1400);
    // -1 stands for no collision, even though this run crosses the whole zone from x = -600 to x =
    // 800.
    EXPECT_EQ(callback->ComputeCollisionTime(outside), -1.0);
    callback->SetParameters(Table("{minPos = {-500, 0, -300}, maxPos = {500, 0, 300}, "
                                  "collideOnEntry = true}"));
    // The start is clamped from x = -600 to x = -500 and the time counted from there: 1000 units
    // to the edge at 500. Counted from the real start it would be 1100.
    EXPECT_NEAR(callback->ComputeCollisionTime(outside), 1000.0, 1e-3);

    // Forced: always its end, with its own event.
    callback->SetParameters(Table("{minPos = {-500, 0, -300}, maxPos = {500, 0, 300}, "
                                  "eventSource = 'Me', eventDest = 'Ref'}"));
    auto& forced = Run(SPM::V3d::Zero(), SPM::V3d(1, 0, 0), 0, 800);
    // The second Setup only switches the forced flag on. Origin and times set by the helper
    // survive it, as the end at 800 shows, and the edge at 500 no longer counts.
    forced.Setup(SPM::V3d(1, 0, 0), SPM::V3d(1, 0, 0), 0, "", true);
    EXPECT_NEAR(callback->ComputeCollisionTime(forced), 800.0, 1e-6);
    callback->ComputeCollision(forced, 800, data);
    EXPECT_EQ(EventsAt(800), "OnGhostForceArrival");
    Clear();

    // Without names nothing is posted; a still run leaving the zone never collides.
    callback->SetParameters(Table("{minPos = {-500, 0, -300}, maxPos = {500, 0, 300}}"));
    callback->ComputeCollision(straight, 500, data);
    EXPECT_TRUE(data.empty());
    // collideOnEntry is switched on for this run so that the -1 comes from its lack of speed and
    // not from its start outside the zone.
    auto& still = Run(SPM::V3d(600, 0, 0), SPM::V3d::Zero(), 0, 100);
    callback->SetParameters(Table("{minPos = {-500, 0, -300}, maxPos = {500, 0, 300}, "
                                  "collideOnEntry = true}"));
    EXPECT_EQ(callback->ComputeCollisionTime(still), -1.0);
    delete callback;
}

TEST_F(PlayerMotionCallbackTest, TheJumpSequenceHandsOverAndTimesItsEvents)
{
    auto* const waitEnd = MakeCallback<Zandor::WaitBeforeJumpTimeOutCollisionCallback, Zandor::WaitBeforeJumpFunction>(
        "WaitBeforeJumpTimeOutCollision", "WaitBeforeJumpFunction");
    auto* const impulsionEnd =
        MakeCallback<Zandor::JumpImpulsionTimeOutCollisionCallback, Zandor::JumpImpulsionFunction>(
            "JumpImpulsionTimeOutCollision", "JumpImpulsionFunction");
    auto* const court = MakeCallback<Zandor::JumpCourtCollisionCallback, Zandor::JumpFunction>("JumpCourtCollision",
                                                                                              "JumpFunction");
    auto* const landingEnd = MakeCallback<Zandor::LandingTimeOutCollisionCallback, Zandor::LandingFunction>(
        "LandingTimeOutCollision", "LandingFunction");

    auto& wait = Make<Zandor::WaitBeforeJumpFunction>("WaitBeforeJumpFunction", "wait");
    ASSERT_EQ(BallTrajectoryFixture::Run(
                  "wait:Reset({eventSource = 'Me', eventDest = 'Ref', waitDuration = 200, impulseAnimDuration = 150, "
                  "climbingDuration = 300, startTakeBallEventName = 'OnClimb', jumpImpulseEventName = 'OnImpulse', "
                  "landingAnimDuration = 250, landingAnimDate = 120, gravity = {0, -0.001, 0}, "
                  "jumpSpeed = {0, 0.5, 0}, landingSpeed = {0.2, 0, 0}})"),
              "");
    EXPECT_EQ(waitEnd->ComputeCollisionTime(wait), 200.0);
    auto* const impulsion = dynamic_cast<Zandor::JumpImpulsionFunction*>(waitEnd->ComputeCollision(wait, 200, data));
    ASSERT_NE(impulsion, nullptr);
    // The end of the wait files nothing, although the impulse event's name is already set; that
    // event belongs to the next step.
    EXPECT_TRUE(data.empty());

    EXPECT_EQ(impulsionEnd->ComputeCollisionTime(*impulsion), 150.0);
    auto* const jump = dynamic_cast<Zandor::JumpFunction*>(impulsionEnd->ComputeCollision(*impulsion, 150, data));
    ASSERT_NE(jump, nullptr);
    // One call files both events: the start of the jump at the impulsion's end, and the impulse
    // event back at time 0, the impulsion's own start.
    EXPECT_EQ(EventsAt(150), "OnGhostStartJump");
    EXPECT_EQ(EventsAt(0), "OnImpulse");
    Clear();

    // Back on the ground after 2 * 0.5 / 0.001 = 1000.
    EXPECT_NEAR(court->ComputeCollisionTime(*jump), 1000.0, 1e-3);
    auto* const landing = dynamic_cast<Zandor::LandingFunction*>(court->ComputeCollision(*jump, 1000, data));
    ASSERT_NE(landing, nullptr);
    // The top comes at 0.5 / 0.001 = 500, the landing event landingAnimDate before the ground,
    // 1000 - 120 = 880, and the climbing event at climbingDuration, 300.
    EXPECT_EQ(EventsAt(500), "OnGhostJumpTop");
    EXPECT_EQ(EventsAt(880), "OnGhostLanding");
    EXPECT_EQ(EventsAt(300), "OnClimb");
    EXPECT_EQ(landing->GetLandingAnimDuration(), 250.0);
    // 0.2 * 500 = 100: the landing's motion law does not stop at its animation's 250; the callback
    // below is what ends it.
    EXPECT_TRUE(Near(landing->ComputePos(500), SPM::V3d(100, 0, 0), 1e-2f));
    Clear();

    EXPECT_EQ(landingEnd->ComputeCollisionTime(*landing), 250.0);
    GT::TrajectoryFunction* const stop = landingEnd->ComputeCollision(*landing, 250, data);
    ASSERT_NE(dynamic_cast<GT::StopFunction*>(stop), nullptr);
    EXPECT_EQ(stop->GetBeginTime(), 0.0);
    EXPECT_EQ(EventsAt(250), "OnGhostArrival");
    Clear();

    // No real landing root, or no gravity: no collision to hand to the trajectory.
    Zandor::JumpValues up;
    // From a height of 10 with gravity pointing up and no speed set, the height only grows and
    // never gets back to the ground.
    up.gravity = SPM::V3d(0, 0.001f, 0);
    jump->Setup(up, SPM::V3d(0, 10, 0));
    EXPECT_EQ(court->ComputeCollisionTime(*jump), -1.0);
    jump->Setup(Zandor::JumpValues{}, SPM::V3d(0, 10, 0));
    EXPECT_EQ(court->ComputeCollisionTime(*jump), -1.0);
    delete waitEnd;
    delete impulsionEnd;
    delete court;
    delete landingEnd;
}

TEST_F(PlayerMotionCallbackTest, ATackleEndsAtItsDestinationAndAReceiverTurnsToTheBall)
{
    auto* const tackleEnd =
        MakeCallback<Zandor::TackleEndCollisionCallback, Zandor::TackleFunction>("TackleEndCollision", "TackleFunction");
    auto& tackle = Make<Zandor::TackleFunction>("TackleFunction");
    tackle.Setup("Me", "Ref", SPM::V3d::Zero(), SPM::V3d(300, 0, 400), 0.5);
    // The distance is 500 (300 and 400 at a right angle), covered at 0.5 in 1000.
    EXPECT_NEAR(tackleEnd->ComputeCollisionTime(tackle), 1000.0, 0.5);
    GT::TrajectoryFunction* const stop = tackleEnd->ComputeCollision(tackle, 1000, data);
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(Near(stop->ComputePos(0), SPM::V3d(300, 0, 400), 1e-2f));
    EXPECT_EQ(EventsAt(1000), "OnGhostArrival");
    Clear();
    tackle.Setup("Me", "", SPM::V3d::Zero(), SPM::V3d(300, 0, 400), 0.0);
    // Without velocity the destination is never reached, so there is no end to report.
    EXPECT_EQ(tackleEnd->ComputeCollisionTime(tackle), -1.0);
    tackleEnd->ComputeCollision(tackle, 10, data);
    EXPECT_TRUE(data.empty());

    auto* const receiveEnd =
        MakeCallback<Zandor::WaitBeforeReceiveStandTimeOutCollisionCallback, Zandor::WaitBeforeReceiveStandFunction>(
            "WaitBeforeReceiveStandTimeOutCollision", "WaitBeforeReceiveStandFunction");
    auto& wait = Make<Zandor::WaitBeforeReceiveStandFunction>("WaitBeforeReceiveStandFunction");
    // Ball and agent are null here; the hand-over to the stand must still work, and keep the
    // origin.
    wait.Setup("Me", "", 350.55, "OnTakeBall", nullptr, nullptr, SPM::V3d(4, 0, 5));
    EXPECT_EQ(receiveEnd->ComputeCollisionTime(wait), 350.55);
    auto* const stand = dynamic_cast<Zandor::StandLookAtBallFunction*>(receiveEnd->ComputeCollision(wait, 350.55, data));
    ASSERT_NE(stand, nullptr);
    EXPECT_TRUE(Near(stand->GetOrigin(), SPM::V3d(4, 0, 5)));
    // The stand's begin is floored to a tenth, 350.55 to 350.5, while the event below stays filed
    // at the exact 350.55.
    EXPECT_NEAR(stand->GetBeginTime(), 350.5, 1e-9);
    // Posted whatever the names.
    EXPECT_EQ(EventsAt(350.55), "OnTakeBall");
    Clear();
    wait.Setup("Me", "Ref", 100, "OnNoSuchEvent", nullptr, nullptr, SPM::V3d::Zero());
    // An event that cannot be filed must not stop the player: the stand is still returned, and the
    // error only goes to the log.
    EXPECT_NE(receiveEnd->ComputeCollision(wait, 100, data), nullptr);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(LogMentions("ERROR", "OnNoSuchEvent"));
    delete tackleEnd;
    delete receiveEnd;
}

} // namespace
