// The ball around the basket: board, ring in and out, target and scoring.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <boost/variant/get.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/hsm/Event.h"
#include "zandor/src/BallFunction.h"
#include "zandor/src/BasketCollisionCallbacks.h"
#include "zandor/src/EventCollisionData.h"
#include "zandor/src/tests/support/BallTrajectoryFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;
using Zandor::BallFunction;

// Drives the ball callbacks around a basket by hand: each test builds a callback and a flight,
// asks ComputeCollisionTime for the moment of contact (-1 means none), then hands a time to
// ComputeCollision and checks the function that takes over. Events filed on the way land in the
// shared map data, which Filed turns into text and Clear empties. Speeds are mostly 1 along one
// axis, so a collision time can be read as a distance. Callbacks made with MakeCallback are
// deleted at the end of their test.
class BasketCallbackTest : public BallTesting::BallTrajectoryFixture
{
protected:
    // An event needs its definition, with matching parameter names and types, before a callback
    // files it, so all four are registered before a test body runs.
    BasketCallbackTest()
    {
        events->RegisterEventDef("OnBallHitBasketBoard", {{"_hitPos", HSM::kVectorType, {}}}, 0, false, false);
        events->RegisterEventDef("OnBallHitRing", {}, 0, false, false);
        events->RegisterEventDef("OnBallMissBasket", {}, 0, false, false);
        events->RegisterEventDef("OnBallEnterBasket",
                                 {{"_teamBasketBallEnteredId", HSM::kNumberType, {}},
                                  {"_lastGhostShooterId", HSM::kAvatarIdType, {}}},
                                 0, false, false);
    }
    ~BasketCallbackTest() override { Clear(); }

    void Clear()
    {
        // The map holds raw pointers that belong to the test once filed, so the entries are
        // deleted before the map forgets them.
        for (auto& entry : data)
            delete entry.second;
        data.clear();
    }

    // Gives the filed events as "name@time" in the order of the map's keys, separated by single
    // spaces. Entries that are no EventCollisionData are passed over, and %g prints a whole time
    // such as 400 without decimals.
    std::string Filed() const
    {
        std::string text;
        for (const auto& entry : data)
            if (auto* item = dynamic_cast<const Zandor::EventCollisionData*>(entry.second)) {
                char line[96];
                std::snprintf(line, sizeof line, "%s%s@%g", text.empty() ? "" : " ",
                              item->GetEvent()->GetName().c_str(), entry.first);
                text += line;
            }
        return text;
    }

    // A flight under the default gravity of 0.000981 downwards. The first Setup argument, 7.9, is
    // the sender id, fractional on purpose: the scoring test expects it to arrive as avatar id 7.
    // Tests that need a straight line set the gravity to zero afterwards.
    BallFunction& Flight(const SPM::V3d& origin, const SPM::V3d& speed, double radius = 12)
    {
        BallFunction& f = Make<BallFunction>("BallFunction");
        f.Setup(7.9, SPM::Mtx3(), SPM::V3d::Zero(), 0, radius, 0);
        f.SetGravity(Zandor::GetDefaultBallGravity());
        f.SetOrigin(origin);
        f.SetOriginSpeed(speed);
        return f;
    }

    GT::CollisionDataMap data;
};

TEST_F(BasketCallbackTest, TheBoardIsAPlaneInFrontOfTheBall)
{
    auto* const board =
        MakeCallback<Zandor::BallBoardCollisionCallback, BallFunction>("BallBoardCollision", "BallFunction");
    BallFunction& shot = Flight(SPM::V3d(0, 300, 0), SPM::V3d(0, 0, 1));
    // Never configured: scale 0, no collision, one error.
    board->GetCallback().boards.push_back({SPM::V3d(0, 0, 500), SPM::V3d(0, 0, -1)});
    EXPECT_EQ(board->ComputeCollisionTime(shot), -1.0);
    // The second call returns the same -1 but must not log again, which the count of one error
    // checks.
    EXPECT_EQ(board->ComputeCollisionTime(shot), -1.0);
    EXPECT_EQ(LogCount("ERROR"), 1);
    board->GetCallback().boards.clear();

    board->SetParameters(Table("{boards = {{center = {0, 0, 500}, normal = {0, 0, -1}}}, eventSource = 'Ball', "
                               "eventDest = 'Referee'}"));
    // The table names neither factor, so both come out as 1: SetParameters supplies defaults that
    // a callback filled by hand does not have.
    EXPECT_EQ(board->GetCallback().boardReboundScale, 1.0);
    EXPECT_EQ(board->GetCallback().boardRestitution, 1.0);
    // The ball's front touches first: 500 - 12 of radius = 488 at speed 1. Gravity has pulled it
    // down by 116.8 by then, from 300 to about 183.
    EXPECT_NEAR(board->ComputeCollisionTime(shot), 488.0, 1e-3);
    shot.SetOriginSpeed(SPM::V3d(0.2f, -0.1f, 1));
    // Without gravity the speed at the hit equals the starting speed, so the expected rebound is
    // exact: only z, the part along the normal, changes sign.
    shot.SetGravity(SPM::V3d::Zero());
    auto* const back = dynamic_cast<BallFunction*>(board->ComputeCollision(shot, 100, data));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(Near(back->GetOriginSpeed(), SPM::V3d(0.2f, -0.1f, -1)));
    // The event carries the time passed in, 100, and not the 488 computed earlier.
    EXPECT_EQ(Filed(), "OnBallHitBasketBoard@100");

    // The same shot from 200 lower: 100 - 116.8 puts it below y 0 before it gets to the board at
    // 488, so there is no hit.
    BallFunction& low = Flight(SPM::V3d(0, 100, 0), SPM::V3d(0, 0, 1));
    EXPECT_EQ(board->ComputeCollisionTime(low), -1.0);
    ASSERT_EQ(Run("board = nil"), "");
    // With the normal turned round the ball moves along it instead of against it, and a board is
    // met only from the side its normal faces.
    board->GetCallback().boards[0].normal = SPM::V3d(0, 0, 1);
    BallFunction& away = Flight(SPM::V3d(0, 300, 0), SPM::V3d(0, 0, 1));
    EXPECT_EQ(board->ComputeCollisionTime(away), -1.0);
    delete board;
}

TEST_F(BasketCallbackTest, TheRingLetsTheBallInOrBouncesItOut)
{
    auto* const exit =
        MakeCallback<Zandor::BallExitRingCollisionCallback, BallFunction>("BallExitRingCollision", "BallFunction");
    exit->SetParameters(Table("{rings = {{center = {500, 305, 0}, radius = 23}, {center = {500, 305, 0}, radius = "
                              "23}}, eventSource = 'Ball', eventDest = 'Referee'}"));
    ASSERT_EQ(exit->GetCallback().rings.size(), 2u);
    BallFunction& shot = Flight(SPM::V3d(0, 300, 0), SPM::V3d(1, 0.1f, 0));
    // The way out is measured to the far rim: 500 + 23 = 523. The ball's radius does not enter
    // here, unlike on the way in.
    EXPECT_NEAR(exit->ComputeCollisionTime(shot), 523.0, 1e-2);
    game.SetExtraTime(100);
    // The services are read, changed and written back, so that only the clock is replaced and the
    // others stay as the fixture set them.
    Zandor::TrajectoryServices services = Zandor::GetTrajectoryServices();
    services.gameTime = &game;
    Zandor::SetTrajectoryServices(services);
    shot.SetGravity(SPM::V3d::Zero());
    // Falling at the hit, so that the rebound has a vertical part to turn: -0.5 becomes 0.5 while
    // the horizontal speed stays.
    shot.SetOriginSpeed(SPM::V3d(1, -0.5f, 0));
    auto* const out = dynamic_cast<BallFunction*>(exit->ComputeCollision(shot, 400, data));
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(Near(out->GetOriginSpeed(), SPM::V3d(1, 0.5f, 0)));
    // With 100 of extra time the hit is filed twice, at 400 - 100 = 300 and at 400 itself, and the
    // miss follows 1 after the hit.
    EXPECT_EQ(Filed(), "OnBallHitRing@300 OnBallHitRing@400 OnBallMissBasket@401");
    Clear();

    auto* const enter =
        MakeCallback<Zandor::BallEnterRingCollisionCallback, BallFunction>("BallEnterRingCollision", "BallFunction");
    ASSERT_EQ(Run("ring = nil"), "");
    enter->GetCallback().rings.push_back({SPM::V3d(500, 305, 0), 23});
    BallFunction& in = Flight(SPM::V3d(0, 300, 0), SPM::V3d(1, 0.1f, 0));
    // On the way in the time is that of the ball's front reaching the far rim: 500 + 23 - 12 =
    // 511.
    EXPECT_NEAR(enter->ComputeCollisionTime(in), 511.0, 1e-2);
    auto* const smooth = dynamic_cast<Zandor::SmoothFunction*>(enter->ComputeCollision(in, 511, data));
    ASSERT_NE(smooth, nullptr);
    // From here the ball is drawn to the ring's centre by a SmoothFunction instead of flying on.
    EXPECT_TRUE(Near(smooth->GetDestination(), SPM::V3d(500, 305, 0)));
    EXPECT_TRUE(data.empty()) << "no names, no event";
    // No horizontal speed: no ring time.
    BallFunction& up = Flight(SPM::V3d(500, 0, 0), SPM::V3d(0, 1, 0));
    EXPECT_EQ(enter->ComputeCollisionTime(up), -1.0);
    EXPECT_EQ(exit->ComputeCollisionTime(up), -1.0);
    // Only a ring ahead counts: a ball flying away from it, or one that
    // starts at the rim (the rebound the exit callback gave), meets none; a
    // ring behind the ball does not hide the one ahead.
    BallFunction& away = Flight(SPM::V3d(400, 300, 0), SPM::V3d(-1, 0.1f, 0));
    EXPECT_EQ(enter->ComputeCollisionTime(away), -1.0);
    EXPECT_EQ(exit->ComputeCollisionTime(away), -1.0);
    // 477 is 500 - 23, the near rim itself.
    BallFunction& atRim = Flight(SPM::V3d(477, 305, 0), SPM::V3d(1, 0.5f, 0));
    EXPECT_EQ(exit->ComputeCollisionTime(atRim), -1.0);
    enter->GetCallback().rings.push_back({SPM::V3d(-500, 305, 0), 23});
    BallFunction& between = Flight(SPM::V3d(0, 300, 0), SPM::V3d(1, 0.1f, 0));
    EXPECT_NEAR(enter->ComputeCollisionTime(between), 511.0, 1e-2);
    // hitRing keeps the ring chosen by the last time computed, so it must be the one ahead
    // although the one behind was added last.
    EXPECT_TRUE(Near(enter->GetCallback().hitRing.center, SPM::V3d(500, 305, 0)));
    delete exit;
    delete enter;
}

// A speed that is no number collides nowhere, and neither does a collision
// whose rebound would be none (a rebound scale near 0 or a huge one).
TEST_F(BasketCallbackTest, NonFiniteFlightsAndReboundsGiveNoCollision)
{
    const float inf = INFINITY;
    struct Case
    {
        const char* what;
        const char* type;
        const char* parameters;
        SPM::V3d speed;
    };
    // A format string: the %s takes the rebound scale, so the two boards differ in nothing else.
    const char* const board = "{boards = {{center = {0, 0, 500}, normal = {0, 0, -1}}}, eventSource = 'Ball', "
                              "eventDest = 'Referee', boardReboundScale = %s}";
    // The cases below keep pointers into these buffers, so both must be filled first and outlive
    // the loop.
    char boardOne[256], boardTiny[256];
    std::snprintf(boardOne, sizeof boardOne, board, "1");
    std::snprintf(boardTiny, sizeof boardTiny, board, "1e-300");
    // 1e300 fits a double but not a float, whose largest value is about 3.4e38.
    const char* const rings = "{rings = {{center = {0, 305, 500}, radius = 23}}, ringReboundScale = 1e300}";
    const Case cases[] = {
        {"board, infinite speed", "BallBoardCollision", boardOne, SPM::V3d(0, 0, inf)},
        {"board, scale 1e-300", "BallBoardCollision", boardTiny, SPM::V3d(0, 0, 1)},
        {"board, NaN speed", "BallBoardCollision", boardOne, SPM::V3d(NAN, 0, 1)},
        {"ring out, infinite speed", "BallExitRingCollision", rings, SPM::V3d(0, 0, inf)},
        {"ring out, scale 1e300", "BallExitRingCollision", rings, SPM::V3d(0, 0.1f, 1)},
        {"ring in, infinite speed", "BallEnterRingCollision", rings, SPM::V3d(0, 0, inf)},
        {"target, infinite speed", "BallBasketCollision", "{targets = {{0, 305, 500}}}", SPM::V3d(0, 0, inf)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Created by name through the factory because the cases differ in type; the unique_ptr
        // frees each callback at the end of its round.
        std::unique_ptr<GT::AbstractCollisionCallback> callback(factory.Create(c.type, c.type));
        ASSERT_NE(callback, nullptr);
        callback->SetParameters(Table(c.parameters));
        BallFunction& shot = Flight(SPM::V3d(0, 300, 0), c.speed);
        // Without gravity the ball stays at y 300, so the board cases cannot be refused merely for
        // falling too low on the way.
        shot.SetGravity(SPM::V3d::Zero());
        EXPECT_EQ(callback->ComputeCollisionTime(shot), -1.0);
    }
}

TEST_F(BasketCallbackTest, TargetsCountAheadAndFalling)
{
    auto* const target =
        MakeCallback<Zandor::BallBasketCollisionCallback, BallFunction>("BallBasketCollision", "BallFunction");
    target->SetParameters(Table("{targets = {{-100, 0, 0}, {300, 0, 0}, {900, 0, 0}}}"));
    BallFunction& shot = Flight(SPM::V3d(0, 0, 0), SPM::V3d(1, 0.5f, 0));
    // 300 is reached rising (top at ~509.7), -100 lies behind: 900.
    EXPECT_NEAR(target->ComputeCollisionTime(shot), 900.0, 1e-3);
    EXPECT_TRUE(Near(target->GetCallback().hitTarget, SPM::V3d(900, 0, 0)));
    EXPECT_NE(dynamic_cast<Zandor::SmoothFunction*>(target->ComputeCollision(shot, 900, data)), nullptr);
    delete target;
}

TEST_F(BasketCallbackTest, TheNearestBasketScoresForItsTeam)
{
    auto* const score = MakeCallback<Zandor::SmoothEnterBasketCollisionCallback, Zandor::SmoothFunction>(
        "SmoothEnterBasketCollision", "SmoothFunction");
    auto& smooth = Make<Zandor::SmoothFunction>("SmoothFunction");
    smooth.Setup(7.9, 12, SPM::V3d(500, 305, 0));
    smooth.SetOrigin(SPM::V3d(500, 305, 0));
    // No collisionTime has been set yet, so the ball scores at once; the table below moves this to
    // 40.
    EXPECT_EQ(score->ComputeCollisionTime(smooth), 0.0);

    // Names set and no basket: logged, nothing posted, the ball still drops.
    score->SetParameters(Table("{eventSource = 'Ball', eventDest = 'Referee'}"));
    EXPECT_NE(dynamic_cast<BallFunction*>(score->ComputeCollision(smooth, 0, data)), nullptr);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(LogMentions("ERROR", "no basket"));

    ASSERT_EQ(Run("b = nil"), "");
    // The right basket stands second in the list, 0 away from the ball against 1000 for the first,
    // so taking the first entry would give team 1.
    score->SetParameters(Table("{baskets = {{center = {-500, 305, 0}, teamId = 1}, {center = {500, 305, 0}, teamId = "
                               "2}}, collisionTime = 40, eventSource = 'Ball', eventDest = 'Referee'}"));
    EXPECT_EQ(score->ComputeCollisionTime(smooth), 40.0);
    EXPECT_NE(score->ComputeCollision(smooth, 0, data), nullptr);
    ASSERT_EQ(data.size(), 1u);
    const auto* item = dynamic_cast<const Zandor::EventCollisionData*>(data.begin()->second);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetEvent()->GetName(), "OnBallEnterBasket");
    // The nearest basket's team, and the sender id truncated to an avatar id.
    EXPECT_EQ(boost::get<double>(item->GetEvent()->GetParameter("_teamBasketBallEnteredId")), 2.0);
    EXPECT_EQ(boost::get<std::uint32_t>(item->GetEvent()->GetParameter("_lastGhostShooterId")), 7u);
    delete score;
}

TEST_F(BasketCallbackTest, TheAddMethodsCheckTheirArguments)
{
    auto* const board =
        MakeCallback<Zandor::BallBoardCollisionCallback, BallFunction>("BallBoardCollision", "BallFunction");
    state->GetGlobals().SetObject("board", board->GetLuaObject(state));
    EXPECT_EQ(Run("board:AddBoard({0, 0, 500}, {0, 0, -1})"), "");
    // Run returns the script's error text, empty on success. The refused call must leave the list
    // alone, hence still one board.
    EXPECT_NE(Run("board:AddBoard({0, 0, 500}, 3)").find("bad argument"), std::string::npos);
    EXPECT_EQ(board->GetCallback().boards.size(), 1u);
    EXPECT_EQ(Run("board:ClearBoards()"), "");
    EXPECT_TRUE(board->GetCallback().boards.empty());
    auto* const ring =
        MakeCallback<Zandor::BallExitRingCollisionCallback, BallFunction>("BallExitRingCollision", "BallFunction");
    state->GetGlobals().SetObject("ring", ring->GetLuaObject(state));
    EXPECT_NE(Run("ring:AddRing(1, 23)").find("bad argument"), std::string::npos);
    EXPECT_EQ(Run("ring:AddRing({0, 305, 0}, 23)"), "");
    EXPECT_EQ(ring->GetCallback().rings.size(), 1u);
    // The script's names are cleared before the callbacks behind them are deleted, so that no
    // global is left naming a dead object.
    state->GetGlobals().SetNil("board");
    state->GetGlobals().SetNil("ring");
    delete board;
    delete ring;
}

} // namespace
