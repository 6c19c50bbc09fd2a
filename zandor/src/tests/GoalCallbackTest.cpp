// The ball against the goal: the net box behind the line and the posts.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/hsm/Event.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/GoalCollisionCallbacks.h"
#include "zandor/src/RollingBallFunction.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;
using Zandor::BallFunction;

// Checks the ball against the goal's net and posts, both configured from the same table text that
// Goal builds for a given z of the goal line. The net callback turns the goal into flat panels
// already widened by the ball's radius, so a flight is tested as a moving point; the post callback
// adds the radii itself. Each test takes a time from ComputeCollisionTime, where -1 means no
// contact, and passes it on to ComputeCollision, since the normal found by the first call is kept
// in lastNormal. Only the post files an event, into data.
class GoalCallbackTest : public BallTesting::BallTrajectoryFixture
{
protected:
    GoalCallbackTest()
    {
        events->RegisterEventDef("OnBallHitGoalPost", {{"_hitPos", HSM::kVectorType, {}}}, 0, false, false);
    }
    ~GoalCallbackTest() override
    {
        // Freeing once here is enough: gtest builds a new fixture for every test, so no events
        // carry over.
        for (auto& entry : data)
            delete entry.second;
    }

    // The radius of 11 must agree with ballRadius in the goal's table, because the panels are
    // widened from the table before any flight is known.
    BallFunction& Flight(const SPM::V3d& origin, const SPM::V3d& speed)
    {
        BallFunction& f = Make<BallFunction>("BallFunction");
        f.Setup(4, SPM::Mtx3(), SPM::V3d::Zero(), 0, 11, 0);
        f.SetGravity(Zandor::GetDefaultBallGravity());
        f.SetOrigin(origin);
        f.SetOriginSpeed(speed);
        return f;
    }

    GT::CollisionDataMap data;
};

// Each %s takes the z of the goal line, once per corner, so both corners always lie on the same
// line. The corners give a goal 732 wide and 244 high.
const char* const kGoal = "{upRightMostCorner = {-366, 244, %s}, upLeftMostCorner = {366, 244, %s}, "
                          "goalNetOffsetZ = 100, ballRadius = 11, netRestitution = 0.3, rollingBallNetFriction = 0.5, "
                          "postRadius = 6, postCollisionSoftness = 0.5, eventSource = 'Ball', eventDest = 'Referee'}";

std::string Goal(const char* z)
{
    char text[512];
    std::snprintf(text, sizeof text, kGoal, z, z);
    return text;
}

TEST_F(GoalCallbackTest, TheNetIsEightPanelsBehindTheGoalLine)
{
    auto* const net =
        MakeCallback<Zandor::BallGoalNetCollisionCallback, BallFunction>("BallGoalNetCollision", "BallFunction");
    net->SetParameters(Table(Goal("1475")));
    // A reference, so the checks after the second SetParameters see the rebuilt list and not a
    // copy of the first.
    const auto& panels = net->GetCallback().panels;
    ASSERT_EQ(panels.size(), 8u);
    struct Expected
    {
        SPM::V3d corner;
        SPM::V3d extent;
    };
    // Every face comes twice, one ball radius to either side, so that the ball can meet it from
    // outside or inside: the side at 366 gives 377 and 355, the back at 1475 + 100 = 1575 gives
    // 1586 and 1564, the roof at 244 gives 255 and 233.
    const Expected expected[8] = {
        {{377, 0, 1475}, {0, 244, 100}},   {{355, 0, 1475}, {0, 244, 100}},
        {{-355, 0, 1475}, {0, 244, 100}},  {{-377, 0, 1475}, {0, 244, 100}},
        {{-366, 0, 1586}, {732, 244, 0}},  {{-366, 0, 1564}, {732, 244, 0}},
        {{-366, 255, 1475}, {732, 0, 100}}, {{-366, 233, 1475}, {732, 0, 100}},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(Near(panels[i].corner, expected[i].corner)) << i;
        EXPECT_TRUE(Near(panels[i].extent, expected[i].extent)) << i;
    }
    // Mirrored: the back at -1575, the sides from -1575 to -1475; rebuilt, not added.
    net->SetParameters(Table(Goal("-1475")));
    ASSERT_EQ(panels.size(), 8u);
    EXPECT_TRUE(Near(panels[0].corner, SPM::V3d(377, 0, -1575)));
    // The +11 panel still comes first, but behind a mirrored goal it is the inner one: -1564 faces
    // the pitch and -1586 lies outside.
    EXPECT_TRUE(Near(panels[4].corner, SPM::V3d(-366, 0, -1575 + 11)));
    EXPECT_TRUE(Near(panels[5].corner, SPM::V3d(-366, 0, -1575 - 11)));
    delete net;
}

TEST_F(GoalCallbackTest, TheBallBouncesOffTheBackOrRollsOnTheRoof)
{
    auto* const net =
        MakeCallback<Zandor::BallGoalNetCollisionCallback, BallFunction>("BallGoalNetCollision", "BallFunction");
    net->SetParameters(Table(Goal("1475")));
    BallFunction& shot = Flight(SPM::V3d(0, 100, 1500), SPM::V3d(0, 0, 1));
    const double t = net->ComputeCollisionTime(shot);
    // The ball starts inside the net, so it meets the inner back panel: 1564 - 1500 = 64. The
    // outer one at 1586 would come later.
    EXPECT_NEAR(t, 64.0, 1e-3);
    EXPECT_TRUE(Near(net->GetCallback().lastNormal, SPM::V3d(0, 0, -1), 1e-3f));
    auto* const back = dynamic_cast<BallFunction*>(net->ComputeCollision(shot, t, data));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->GetOriginSpeed().z, -0.3, 1e-4);
    // The rebound starts 0.001 off the panel, on the side of the normal, so that the new flight
    // does not begin on the surface it just left.
    EXPECT_NEAR(back->GetOrigin().z, 1564 - 0.001, 1e-3);
    EXPECT_TRUE(data.empty());

    BallFunction& drop = Flight(SPM::V3d(0, 300, 1525), SPM::V3d(0.2f, 0, 0));
    const double onRoof = net->ComputeCollisionTime(drop);
    // A fall of 45 from 300 to the upper roof panel at 255: sqrt(2 * 45 / 0.000981) = 302.9. The
    // ball has drifted only 60.6 sideways by then and is still above the roof.
    EXPECT_NEAR(onRoof, std::sqrt(90 / 0.000981), 0.01);
    EXPECT_TRUE(Near(net->GetCallback().lastNormal, SPM::V3d(0, 1, 0), 1e-3f));
    auto* const roll = dynamic_cast<Zandor::RollingBallFunction*>(net->ComputeCollision(drop, onRoof, data));
    ASSERT_NE(roll, nullptr);
    // The roof takes away the falling speed and leaves the sideways 0.2; the friction does not
    // lower the starting speed of the roll.
    EXPECT_TRUE(Near(roll->GetOriginSpeed(), SPM::V3d(0.2f, 0, 0)));
    EXPECT_NEAR(roll->GetOrigin().y, 255.001, 1e-2);

    // Away from the goal: none.
    BallFunction& wide = Flight(SPM::V3d(0, 100, 0), SPM::V3d(0, 0, -1));
    EXPECT_EQ(net->ComputeCollisionTime(wide), -1.0);
    delete net;
}

// Neither the net nor a post takes a flight whose speed is no number.
TEST_F(GoalCallbackTest, NonFiniteFlightsMeetNoNetAndNoPost)
{
    auto* const net =
        MakeCallback<Zandor::BallGoalNetCollisionCallback, BallFunction>("BallGoalNetCollision", "BallFunction");
    auto* const post =
        MakeCallback<Zandor::BallGoalPostCollisionCallback, BallFunction>("BallGoalPostCollision", "BallFunction");
    net->SetParameters(Table(Goal("1475")));
    post->SetParameters(Table(Goal("1475")));
    for (const SPM::V3d& speed : {SPM::V3d(0, 0, INFINITY), SPM::V3d(INFINITY, 0, 0), SPM::V3d(NAN, 0, 1)}) {
        // The start lies on the goal line beside the goal, from where a speed of 1 along x does
        // hit the post in the next test.
        BallFunction& shot = Flight(SPM::V3d(-500, 100, 1475), speed);
        EXPECT_EQ(net->ComputeCollisionTime(shot), -1.0) << speed.x;
        EXPECT_EQ(post->ComputeCollisionTime(shot), -1.0) << speed.x;
    }
    // A net that gives back no number.
    net->SetParameters(Table("{upRightMostCorner = {-366, 244, 1475}, upLeftMostCorner = {366, 244, 1475}, "
                             "goalNetOffsetZ = 100, ballRadius = 11, netRestitution = 1e300}"));
    // The way into the net is sound: the inner back panel lies 1564 - 1300 = 264 ahead. Only the
    // rebound, with a factor no float can hold, makes the callback refuse it.
    BallFunction& into = Flight(SPM::V3d(0, 100, 1300), SPM::V3d(0, 0, 1));
    EXPECT_EQ(net->ComputeCollisionTime(into), -1.0);
    delete net;
    delete post;
}

TEST_F(GoalCallbackTest, AlongTheGoalLineTheBallCanStillHitAPost)
{
    auto* const post =
        MakeCallback<Zandor::BallGoalPostCollisionCallback, BallFunction>("BallGoalPostCollision", "BallFunction");
    post->SetParameters(Table(Goal("1475")));
    // A flight exactly along the goal line never crosses it, so a search for the crossing alone
    // would find no post.
    BallFunction& along = Flight(SPM::V3d(-500, 100, 1475), SPM::V3d(1, 0, 0));
    const double t = post->ComputeCollisionTime(along);
    // The post stands at x -366, and contact comes when the centres are 11 + 6 = 17 apart: 500 -
    // 366 - 17 = 117.
    EXPECT_NEAR(t, 500 - 366 - 17, 1e-3);
    EXPECT_TRUE(Near(post->GetCallback().lastNormal, SPM::V3d(-1, 0, 0), 1e-3f));
    auto* const away = dynamic_cast<BallFunction*>(post->ComputeCollision(along, t, data));
    ASSERT_NE(away, nullptr);
    // The speed along the normal is turned round and scaled by postCollisionSoftness: 1 becomes
    // -0.5.
    EXPECT_NEAR(away->GetOriginSpeed().x, -0.5, 1e-4);
    ASSERT_EQ(data.size(), 1u);
    const auto* item = dynamic_cast<const Zandor::EventCollisionData*>(data.begin()->second);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetEvent()->GetName(), "OnBallHitGoalPost");
    // The map's key is the event's time, here the moment of the hit.
    EXPECT_NEAR(data.begin()->first, t, 1e-9);

    // Straight up: never a post.
    BallFunction& up = Flight(SPM::V3d(-366, 100, 1475), SPM::V3d(0, 1, 0));
    EXPECT_EQ(post->ComputeCollisionTime(up), -1.0);
    // Moving away from the post: the crossing does not count.
    BallFunction& leaving = Flight(SPM::V3d(-500, 100, 1475), SPM::V3d(-1, 0, 0));
    EXPECT_EQ(post->ComputeCollisionTime(leaving), -1.0);
    delete post;
}

} // namespace
