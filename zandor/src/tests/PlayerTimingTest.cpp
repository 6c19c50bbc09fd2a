// Player timings: the definition readers, the manager and its pool, the
// candidate sampling and its choice, the hot points and the trace.
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "zandor/src/PlayerTiming.h"
#include "zandor/src/PlayerTimingDef.h"
#include "zandor/src/PlayerTimingManager.h"
#include "zandor/src/tests/support/TimingFixture.h"

namespace {

namespace GT = GameTools::Trajectories;
using BallTesting::Near;
using Zandor::PlayerTiming;
using Zandor::PlayerTimingManager;

// Adds two helpers to the shared fixture: an exact count of log lines, and the way from a Lua
// global back to the C++ timing behind it.
class PlayerTimingTest : public BallTesting::TimingFixture
{
protected:
    // Level and message must both match in full, so a test can require that a line was written
    // exactly once. A changed wording gives 0 instead of a partial match.
    int Logged(const std::string& level, const std::string& message) const
    {
        int count = 0;
        for (const TST::LogEntry& entry : log.Entries())
            count += entry.level == level && entry.message == message ? 1 : 0;
        return count;
    }

    // The timing of Lua global `name` (made by "CreatePlayerTiming").
    PlayerTiming& TimingOf(const std::string& global)
    {
        // The result is the C++ object behind the Lua table, not a copy, so the addresses of two
        // calls can be compared to tell whether two globals share one instance.
        auto* const timing = LUA::GetObjectFromTable<PlayerTiming>(state->GetGlobal(global.c_str()));
        EXPECT_NE(timing, nullptr) << global;
        return *timing;
    }
};

TEST_F(PlayerTimingTest, DefinitionsKeepOrResetMistypedKeys)
{
    Zandor::PlayerTimingDef def;
    // An empty table shows the values a fresh definition has when a script sets nothing: an
    // infinite distance limit, a zero radius and a zero attachment point.
    def.ReadFromLua(Table("{}"));
    EXPECT_EQ(def._distanceMaxMustDoAction, std::numeric_limits<double>::infinity());
    EXPECT_EQ(def._ballRadius, 0.0);
    EXPECT_FALSE(def._lookAtDest);
    EXPECT_TRUE(def._posDestBallAttached.IsZero());

    // These start values differ from the defaults, so a key that is kept can be told from one that
    // is reset: a mistyped _ballRadius must stay 11, while a mistyped _maxJumpSpeed must fall from
    // 7 to 0.
    def._ballRadius = 11;
    def._lookAtDest = true;
    def._maxJumpSpeed = 7;
    def._useOnlyDistanceToCheckValidity = true;
    def._posDestBallAttached = SPM::V3d(1, 2, 3);
    // The rule differs by key, even between two booleans: _lookAtDest keeps its value when given
    // 3, whereas _useOnlyDistanceToCheckValidity becomes false when given 'yes'. The valid _g in
    // the same table must still be read, so a mistyped key does not end the reading.
    def.ReadFromLua(Table("{_ballRadius = 'x', _lookAtDest = 3, _maxJumpSpeed = 'x', "
                          "_useOnlyDistanceToCheckValidity = 'yes', _posDestBallAttached = 5, _g = 0.5}"));
    EXPECT_EQ(def._ballRadius, 11.0);    // keep
    EXPECT_TRUE(def._lookAtDest);        // keep
    EXPECT_EQ(def._maxJumpSpeed, 0.0);   // default
    EXPECT_FALSE(def._useOnlyDistanceToCheckValidity);
    EXPECT_TRUE(Near(def._posDestBallAttached, SPM::V3d(1, 2, 3)));
    EXPECT_EQ(def._g, 0.5);
    // A vector is read from an array of three numbers; the plain 5 above was refused and left the
    // old vector in place.
    def.ReadFromLua(Table("{_maxWaitingDuration = 250, _deltaTickTime = 16, _posDestBallAttached = {4, 5, 6}}"));
    EXPECT_EQ(def._maxWaitingDuration, 250.0);
    EXPECT_EQ(def._deltaTickTime, 16.0);
    EXPECT_TRUE(Near(def._posDestBallAttached, SPM::V3d(4, 5, 6)));

    // Candidates keep every mistyped key; the type is truncated.
    Zandor::Interception c;
    c._interceptRadius = 9;
    // Truncation goes toward zero, so -2.9 gives -2 where rounding down would give -3.
    c.ReadFromLua(Table("{_interceptRadius = 'far', _mustJump = true, _interceptType = -2.9, _jumpSpeed = {1, 2, 3}}"));
    EXPECT_EQ(c._interceptRadius, 9.0);
    EXPECT_TRUE(c._mustJump);
    EXPECT_EQ(c._interceptType, -2);
    EXPECT_TRUE(Near(c._jumpSpeed, SPM::V3d(1, 2, 3)));
    // 1e30 does not fit an int, and C++ leaves such a conversion undefined. The reader has to
    // treat it like a mistyped key and keep the -2 of the previous read.
    c.ReadFromLua(Table("{_interceptType = 1e30}"));
    EXPECT_EQ(c._interceptType, -2);
}

TEST_F(PlayerTimingTest, ThePoolReusesReleasedTimingsByName)
{
    GT::Trajectory& a = Line("TrajA", SPM::V3d::Zero(), SPM::V3d::Zero());
    GT::Trajectory& b = Line("TrajB", SPM::V3d::Zero(), SPM::V3d::Zero());
    // The added candidate is there to be lost: a reused instance must come back with an empty
    // list.
    ASSERT_EQ(Run("t1 = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'InterceptTiming', TrajA, TrajB)\n"
                  "t1:AddInterception({_minDuration = 0})"),
              "");
    // Remembers the address across the release. The instance stays alive in the pool, which is
    // what makes the later comparison with t2 meaningful.
    PlayerTiming* const first = &TimingOf("t1");
    EXPECT_EQ(first->GetInterceptions().size(), 1u);
    // The first call finds the key and removes it. The second finds nothing and answers false
    // without being an error.
    EXPECT_EQ(Eval("PlayerTimingManager:DeletePlayerTiming('Mmax_A', 'InterceptTiming')").GetBoolean(), true);
    EXPECT_EQ(Eval("PlayerTimingManager:DeletePlayerTiming('Mmax_A', 'InterceptTiming')").GetBoolean(), false);
    // The kept table no longer reaches the instance.
    EXPECT_NE(Run("t1:GetOwnerName()"), "");
    // Another owner and swapped trajectories, so anything left over from the first use would show.
    // The pool looks up free instances by timing name, hence the new owner still gets the old
    // instance.
    ASSERT_EQ(Run("t2 = PlayerTimingManager:CreatePlayerTiming('Mmax_B', 'InterceptTiming', TrajB, TrajA)"), "");
    EXPECT_EQ(&TimingOf("t2"), first);
    EXPECT_EQ(first->GetSrcTrajectory(), &b);
    EXPECT_EQ(first->GetDestTrajectory(), &a);
    EXPECT_TRUE(first->GetInterceptions().empty());
    EXPECT_EQ(Eval("t2:GetOwnerName()").ToString(), "Mmax_B");
    EXPECT_EQ(Eval("t2:GetTimingName()").ToString(), "InterceptTiming");

    // The same key twice: one error, the first back in the pool.
    ASSERT_EQ(Run("t3 = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'InterceptTiming', TrajA, TrajB)\n"
                  "t4 = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'InterceptTiming', TrajA, TrajB)"),
              "");
    EXPECT_EQ(Logged("ERROR", "Creating new player timing Mmax_A.InterceptTiming without deleting the previous one"), 1);
    const PlayerTimingManager::TimingMapKey key{"Mmax_A", "InterceptTiming"};
    // The newer timing takes over the key. The table in t3 is cut off from its instance, just as
    // after an explicit delete.
    EXPECT_EQ(timings->GetTimings().at(key).get(), &TimingOf("t4"));
    EXPECT_EQ(timings->GetPool().GetFreeTimings().count("InterceptTiming"), 1u);
    EXPECT_NE(Run("t3:GetOwnerName()"), "");

    // Owners make distinct timings; the kinds stay together in the map.
    ASSERT_EQ(Run("j = PlayerTimingManager:CreatePlayerTiming('Aaa', 'JumpInterceptTiming', TrajA, TrajB)"), "");
    std::string order;
    for (const auto& entry : timings->GetTimings())
        order += entry.first.timingName + "/" + entry.first.ownerName + " ";
    // The timing name is compared before the owner. If the owner came first, Aaa would lead the
    // list instead of ending it.
    EXPECT_EQ(order, "InterceptTiming/Mmax_A InterceptTiming/Mmax_B JumpInterceptTiming/Aaa ");
    // The last entry in that order is the jump timing. The cast proves that the instance made from
    // the prototype kept its derived type and was not reduced to a plain PlayerTiming.
    EXPECT_NE(dynamic_cast<Zandor::JumpPlayerTiming*>(timings->GetTimings().rbegin()->second.get()), nullptr);

    // A second prototype of a name keeps the first.
    auto other = std::make_shared<PlayerTiming>("", "JumpInterceptTiming");
    // A repeated registration is ignored, not treated as a replacement, so the order of
    // registration decides which prototype a name has.
    timings->RegisterPlayerTiming("JumpInterceptTiming", other);
    EXPECT_NE(timings->GetPool().GetPrototypes().at("JumpInterceptTiming"), other);
}

TEST_F(PlayerTimingTest, ScriptsGetErrorsForBadArgumentsAndUnknownNames)
{
    Line("TrajA", SPM::V3d::Zero(), SPM::V3d::Zero());
    // An unknown timing name is no script error: the call returns nil, logs the name, and the
    // script runs on. Wrong argument types, tested next, do raise an error.
    EXPECT_EQ(Run("x = PlayerTimingManager:CreatePlayerTiming('A', 'NoSuchTiming', TrajA, TrajA)"), "");
    EXPECT_TRUE(Eval("x").IsNil());
    EXPECT_TRUE(LogMentions("ERROR", "NoSuchTiming"));
    EXPECT_TRUE(timings->GetTimings().empty());
    // One argument is wrong in each call. Lua's own string check accepts numbers, so refusing 1
    // and 7 as names shows that the binding is stricter than that.
    for (const char* call : {"PlayerTimingManager:CreatePlayerTiming(1, 'InterceptTiming', TrajA, TrajA)",
                             "PlayerTimingManager:CreatePlayerTiming('A', 'InterceptTiming', {}, TrajA)",
                             "PlayerTimingManager:CreatePlayerTiming('A', 'InterceptTiming', TrajA, 5)",
                             "PlayerTimingManager:DeletePlayerTiming('A', 7)"})
        EXPECT_NE(Run(call).find("bad argument"), std::string::npos) << call;
    // Arguments are checked before anything is stored, so a refused call leaves no half-made entry
    // in the map.
    EXPECT_TRUE(timings->GetTimings().empty());
    ASSERT_EQ(Run("t = PlayerTimingManager:CreatePlayerTiming('A', 'InterceptTiming', TrajA, TrajA)"), "");
    EXPECT_NE(Run("t:ComputeIntersection({}, 'long')").find("bad argument"), std::string::npos);
    // The flags must be real booleans; 1 is refused although Lua would count it as true in a
    // condition.
    EXPECT_NE(Run("t:ConfigureLog(true, 1)").find("bad argument"), std::string::npos);
    // Before any computation the getters answer blanks.
    EXPECT_EQ(Number("t:GetTakeBallDuration()"), 0.0);
    EXPECT_FALSE(Eval("t:GetCanInteractWithBall()").GetBoolean());
    EXPECT_EQ(Number("t:GetIntersectionPos()[1]"), 0.0);
    EXPECT_EQ(Number("t:GetEndActionDuration()"), 0.0);
}

TEST_F(PlayerTimingTest, WithoutCandidatesNothingIsComputed)
{
    GT::Trajectory& a = Line("TrajA", SPM::V3d::Zero(), SPM::V3d::Zero());
    PlayerTiming timing("Mmax_A", "InterceptTiming", &a, &a);
    Zandor::PlayerTimingDef def;
    // The candidate list is checked before any choice is made, so the caller gets false and the
    // chosen interception stays null.
    EXPECT_FALSE(timing.ComputeIntersection(def, 500));
    EXPECT_EQ(Logged("ERROR", "PlayerTiming::ComputeIntersection called with no interception"), 1);
    EXPECT_EQ(timing.GetChosenInterception(), nullptr);
}

TEST_F(PlayerTimingTest, AFirstCandidateStartingAtTheLimitTakesNoSample)
{
    GT::Trajectory& player = Line("Player", SPM::V3d::Zero(), SPM::V3d::Zero());
    GT::Trajectory& ball = Line("Ball", SPM::V3d(30, 0, 0), SPM::V3d::Zero());
    // The values used below are a current date of 5000, a tick offset of 16 and a local delay of
    // 40.
    SetClock(5000, 16, 40);
    PlayerTiming timing("Mmax_A", "InterceptTiming", &player, &ball);
    timing.AddInterception(Table("{_minDuration = 1000, _endActionAnimDuration = 2000, _interceptRadius = 100}"));
    timing.AddInterception(Table("{_minDuration = 0, _endActionAnimDuration = 2000, _interceptRadius = 100}"));
    Zandor::PlayerTimingDef def;
    def._deltaTickTime = 1;  // switches the tick offset (16) on
    // A limit of 0 or less is 1000, which the first candidate's start reaches.
    for (double limit : {0.0, -5.0}) {
        // The computation still succeeds without a sample, so true does not mean that the ball can
        // be reached; _canInteractWithBall tells that.
        ASSERT_TRUE(timing.ComputeIntersection(def, limit));
        const Zandor::Interception* const chosen = timing.GetChosenInterception();
        ASSERT_EQ(chosen, &timing.GetInterceptions().front());
        // The second candidate starts at 0 and the ball lies 30 away, well within its radius of
        // 100, yet it stays infinite too. The start of the first candidate decides for the whole
        // list.
        for (const Zandor::Interception& c : timing.GetInterceptions())
            EXPECT_EQ(c._sqrDistance, std::numeric_limits<double>::infinity());
        EXPECT_EQ(chosen->_intersectionTime, 1000.0);
        // The tick offset shortens the duration, 1000 - 16 = 984, and the date is built from that
        // shortened duration: 5000 + 984 = 5984.
        EXPECT_EQ(chosen->_takeBallDuration, 1000.0 - 16);
        EXPECT_EQ(chosen->_takeBallDate, 5000.0 + 984);
        EXPECT_FALSE(chosen->_canInteractWithBall);
    }
    // A limit above the start samples: the second candidate's ball is met.
    ASSERT_TRUE(timing.ComputeIntersection(def, 1500));
    // Any finite bound would do here; 1e9 just separates a sampled distance from the infinite
    // start value.
    EXPECT_LT(timing.GetInterceptions().front()._sqrDistance, 1e9);
}

// Two candidates reaching the ball at 10 and 20 cm ahead of a player who
// stands at the origin facing a ball 30 cm away.
TEST_F(PlayerTimingTest, TheCloserOrTheEarlierCandidateIsChosen)
{
    GT::Trajectory& player = Line("Player", SPM::V3d::Zero(), SPM::V3d::Zero());
    GT::Trajectory& ball = Line("Ball", SPM::V3d(30, 0, 0), SPM::V3d::Zero());
    struct Case
    {
        const char* name;
        float firstReach, secondReach;
        double secondEnd;  // the second candidate's last sampling time
        bool useFirst;
        int chosenType;
    };
    // Reaches of 10 and 20 leave 20 and 10 to the ball, so the second candidate wins by distance.
    // With two reaches of 20 the tie stays with the one added first. Under the first-interception
    // rule both times are 0, and there a tie goes to the one added last.
    const Case cases[] = {
        {"smaller distance wins", 10, 20, 2000, false, 2},
        {"equal distances: the earlier", 20, 20, 2000, false, 1},
        {"first interception, equal times: the later", 10, 20, 2000, true, 2},
    };
    for (const Case& c : cases) {
        // A new timing for each case, since added candidates would otherwise pile up from one case
        // to the next.
        PlayerTiming timing("Mmax_A", "InterceptTiming", &player, &ball);
        std::ostringstream code;
        code << "{_minDuration = 0, _endActionAnimDuration = 2000, _interceptRadius = 50, _interceptType = 1, "
                "_posSrcBallAttached = {0, 0, "
             << c.firstReach << "}}";
        timing.AddInterception(Table(code.str()));
        std::ostringstream second;
        second << "{_minDuration = 0, _endActionAnimDuration = " << c.secondEnd
               << ", _interceptRadius = 50, _interceptType = 2, _posSrcBallAttached = {0, 0, " << c.secondReach << "}}";
        timing.AddInterception(Table(second.str()));
        Zandor::PlayerTimingDef def;
        def._useFirstInterception = c.useFirst;
        def._distanceMaxToTakeBall = 100;
        ASSERT_TRUE(timing.ComputeIntersection(def, 1000)) << c.name;
        ASSERT_NE(timing.GetChosenInterception(), nullptr);
        EXPECT_EQ(timing.GetChosenInterception()->_interceptType, c.chosenType) << c.name;
        // The loser keeps its own results as well; choosing does not clear or alter the other
        // candidates.
        for (const Zandor::Interception& i : timing.GetInterceptions()) {
            EXPECT_TRUE(i._canInteractWithBall) << c.name;
            // Nothing moves, so the distance is the same at each sample. An equal distance must
            // not replace an earlier one, or the time would drift away from 0.
            EXPECT_EQ(i._intersectionTime, 0.0) << c.name;
        }
    }
}

// A ball rolling toward a standing player: the wide candidate becomes valid
// late; the narrow one samples only the first 20 ms.
TEST_F(PlayerTimingTest, TheFirstInterceptionRuleTakesTheEarliestTimeWithinReach)
{
    GT::Trajectory& player = Line("Player", SPM::V3d::Zero(), SPM::V3d::Zero());
    // Speeds are per millisecond: after 20 ms the ball is still at 280, and it comes within the
    // radius of 50 after about 250 ms.
    GT::Trajectory& ball = Line("Ball", SPM::V3d(300, 0, 0), SPM::V3d(-1, 0, 0));
    for (bool useFirst : {false, true}) {
        PlayerTiming timing("Mmax_A", "InterceptTiming", &player, &ball);
        timing.AddInterception(Table("{_minDuration = 0, _endActionAnimDuration = 20, _interceptRadius = 50, "
                                     "_interceptType = 1}"));
        timing.AddInterception(Table("{_minDuration = 0, _endActionAnimDuration = 2000, _interceptRadius = 50, "
                                     "_interceptType = 2}"));
        Zandor::PlayerTimingDef def;
        def._useFirstInterception = useFirst;
        // The limit of 1000 covers the 280 or so that the narrow candidate ends with. It therefore
        // still competes under the first-interception rule although it cannot touch the ball.
        def._distanceMaxToTakeBall = 1000;
        ASSERT_TRUE(timing.ComputeIntersection(def, 1000));
        const Zandor::Interception& narrow = timing.GetInterceptions().front();
        const Zandor::Interception& wide = timing.GetInterceptions().back();
        EXPECT_FALSE(narrow._canInteractWithBall);
        EXPECT_LE(narrow._intersectionTime, 20.0);
        EXPECT_TRUE(wide._canInteractWithBall);
        EXPECT_GT(wide._intersectionTime, 200.0);
        // The field holds the squared distance, so the root is needed before comparing it with a
        // radius.
        EXPECT_LT(std::sqrt(wide._sqrDistance), 50.0);
        // By time, at most 20 beats more than 200 and the narrow candidate wins; by distance, less
        // than 50 beats about 280 and the wide one wins.
        EXPECT_EQ(timing.GetChosenInterception()->_interceptType, useFirst ? 1 : 2);
    }
}

TEST_F(PlayerTimingTest, StandAndJumpCandidatesEndTheirActionApart)
{
    // The player moves off along z while the ball stays at x = 30. The distance only grows, so the
    // first sample, at 100, remains the best for both kinds of candidate.
    GT::Trajectory& player = Line("Player", SPM::V3d::Zero(), SPM::V3d(0, 0, 0.5f));
    GT::Trajectory& ball = Line("Ball", SPM::V3d(30, 0, 0), SPM::V3d::Zero());
    SetClock(5000, 16, 40);
    Zandor::PlayerTimingDef def;
    def._takeBallStandAnimDuration = 300;
    def._deltaTickTime = 1;
    for (bool jump : {false, true}) {
        PlayerTiming timing("Mmax_A", "InterceptTiming", &player, &ball);
        timing.AddInterception(Table(std::string("{_minDuration = 100, _endActionAnimDuration = 900, "
                                                 "_interceptRadius = 60, _jumpTopDuration = 250, _mustJump = ") +
                                     (jump ? "true" : "false") + "}"));
        ASSERT_TRUE(timing.ComputeIntersection(def, 1000));
        const Zandor::Interception& x = *timing.GetChosenInterception();
        EXPECT_EQ(x._intersectionTime, 100.0);
        EXPECT_EQ(x._takeBallDuration, 84.0);
        EXPECT_EQ(x._takeBallDate, 5084.0);
        if (jump) {
            // A jump counts its animation from the take-off, which lies 250 before the take: 5084
            // - 250 = 4834, and the action ends at 4834 + 900 = 5734. The take-off may lie before
            // the current date of 5000.
            EXPECT_EQ(x._jumpDate, 5084.0 - 250);
            EXPECT_EQ(x._endActionDuration, 900.0);
            EXPECT_EQ(x._endActionDate, 4834.0 + 900);
        } else {
            EXPECT_EQ(x._jumpDate, 0.0);
            // A standing take starts from the unshortened time of 100, adds the delay and replaces
            // the 300 up to the take by the whole animation: 40 + 100 - 300 + 900 = 740. The tick
            // offset plays no part here.
            EXPECT_EQ(x._endActionDuration, 40.0 + 100 - 300 + 900);
            EXPECT_EQ(x._endActionDate, 5000.0 + 740);
        }
        // The player's position at the end, without the local delay.
        EXPECT_TRUE(Near(x._endActionPos, SPM::V3d(0, 0, 0.5f * float(x._endActionDuration - 40))));
        // The date getter does not pass the field on unchanged, as the duration getter does. Code
        // that needs the stored date has to read the field.
        EXPECT_EQ(timing.GetEndActionDate(), x._endActionDate - 100);
        EXPECT_EQ(timing.GetEndActionDuration(), x._endActionDuration);
    }
    // Without end values the take-ball ones stand in, with a line each.
    PlayerTiming timing("Mmax_A", "InterceptTiming", &player, &ball);
    timing.AddInterception(Table("{_minDuration = 100, _endActionAnimDuration = 900, _interceptRadius = 60}"));
    // The sum becomes 40 + 100 - 2000 + 900 = -960, which counts as missing, so the getter falls
    // back to the take-ball duration of 84.
    def._takeBallStandAnimDuration = 2000;  // a negative end-action duration
    ASSERT_TRUE(timing.ComputeIntersection(def, 1000));
    EXPECT_EQ(timing.GetEndActionDuration(), 84.0);
    // A count of 1 also shows that no getter call in the loop above took the fallback.
    EXPECT_EQ(Logged("INFO", "GetEndActionDuration Missing EndAction date -> returning takeballDuration instead."), 1);
    // A timing without candidates takes the same way out: its take-ball date is still 0, and that
    // is returned.
    PlayerTiming blank("Mmax_A", "InterceptTiming", &player, &ball);
    EXPECT_EQ(blank.GetEndActionDate(), 0.0);
    EXPECT_EQ(Logged("INFO", "GetEndActionDate Missing EndAction date -> returning takeballDate instead."), 1);
}

TEST_F(PlayerTimingTest, HotPointsAreTurnedAndKeptFromCrossing)
{
    // Component-wise: the sideways part counts only through dir.y.
    EXPECT_TRUE(Near(Zandor::TurnHotPoint(SPM::V3d(5, 7, 10), SPM::V3d(0, 0, 1)), SPM::V3d(0, 7, 10)));
    // Worked through: x = 10 * 0.6 = 6, z = 10 * 0.8 = 8, and y = 7 + 5 * 0.5 + 10 * 0.5 = 14.5.
    // With dir.y at 0, as above, the 5 vanishes.
    EXPECT_TRUE(Near(Zandor::TurnHotPoint(SPM::V3d(5, 7, 10), SPM::V3d(0.6f, 0.5f, 0.8f)), SPM::V3d(6, 14.5f, 8)));

    struct Case
    {
        const char* name;
        SPM::V3d destPos, srcHot, destHot, clippedSrc, clippedDest;
    };
    // The source stands at the origin. In the crossing case the points reach x = 8 and 10 - 6 = 4,
    // an overlap of 4; each gives up 2 and they meet at 6. In the short case they reach 4 and 8,
    // so a gap remains and nothing is changed.
    const Case cases[] = {
        {"one horizontal position", SPM::V3d(0, 50, 0), SPM::V3d(12, 7, 3), SPM::V3d(2, 3, 0), SPM::V3d::Zero(),
         SPM::V3d(2, 3, 0)},
        {"beyond without crossing: height 0", SPM::V3d(10, 0, 0), SPM::V3d(12, 7, 0), SPM::V3d(5, 3, 0),
         SPM::V3d(10, 0, 0), SPM::V3d(5, 3, 0)},
        {"crossing: both shortened, heights kept", SPM::V3d(10, 0, 0), SPM::V3d(8, 7, 0), SPM::V3d(-6, 3, 0),
         SPM::V3d(6, 7, 0), SPM::V3d(-4, 3, 0)},
        {"short of the ball", SPM::V3d(10, 0, 0), SPM::V3d(4, 7, 0), SPM::V3d(-2, 3, 0), SPM::V3d(4, 7, 0),
         SPM::V3d(-2, 3, 0)},
        {"no horizontal parts", SPM::V3d(10, 0, 0), SPM::V3d(0, 7, 0), SPM::V3d(0, 3, 0), SPM::V3d(0, 7, 0),
         SPM::V3d(0, 3, 0)},
    };
    for (const Case& c : cases) {
        SPM::V3d src = c.srcHot;
        SPM::V3d dest = c.destHot;
        // The first and last arguments are both input and output, so the case's vectors are copied
        // first. A source point of 12 passes the ball at 10 and is cut to the ball's position,
        // losing its height of 7.
        PlayerTiming::ClipTurnHotPoints(dest, SPM::V3d::Zero(), c.destPos, src);
        EXPECT_TRUE(Near(src, c.clippedSrc, 1e-3f)) << c.name;
        EXPECT_TRUE(Near(dest, c.clippedDest, 1e-3f)) << c.name;
    }
}

TEST_F(PlayerTimingTest, ADestinationWithoutFunctionStopsTheSampling)
{
    GT::Trajectory& player = Line("Player", SPM::V3d(5, 0, 5), SPM::V3d::Zero());
    GT::Trajectory& nothing = Empty("Nothing");
    PlayerTiming timing("Mmax_A", "InterceptTiming", &player, &nothing);
    timing.AddInterception(Table("{_minDuration = 0, _endActionAnimDuration = 900, _interceptRadius = 60}"));
    Zandor::PlayerTimingDef def;
    ASSERT_TRUE(timing.ComputeIntersection(def, 1000));
    // The reference stays valid for the second computation because no candidate is added in
    // between; the results are written into the same object.
    const Zandor::Interception& c = timing.GetInterceptions().front();
    // The player is about 7.07 from the origin, so a sample taken against a default zero position
    // would have given a finite distance. Infinity proves that none was used.
    EXPECT_EQ(c._sqrDistance, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(c._intersectionDestPos.IsZero());
    // With a ghost radius the carrier's facing stands in and the sampling
    // ends once the carrier (at the origin) is within twice the radius.
    def._ghostHavingBallCollisionRadius = 10;
    def._dirAtGhostHavingBall = SPM::V3d(1, 0, 0);
    ASSERT_TRUE(timing.ComputeIntersection(def, 1000));
    EXPECT_TRUE(c._canInteractWithBall);
    EXPECT_EQ(c._intersectionTime, 0.0);
}

TEST_F(PlayerTimingTest, ADeletedTrajectoryIsDroppedByItsTimings)
{
    Line("Player", SPM::V3d::Zero(), SPM::V3d::Zero());
    Line("Ball", SPM::V3d(30, 0, 0), SPM::V3d::Zero());
    // Two timings of different kinds share the ball's trajectory, so its deletion has to reach
    // both.
    ASSERT_EQ(Run("t = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'InterceptTiming', Player, Ball)\n"
                  "t:AddInterception({_minDuration = 0, _endActionAnimDuration = 900, _interceptRadius = 60})\n"
                  "j = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'JumpInterceptTiming', Player, Ball)"),
              "");
    EXPECT_TRUE(Eval("t:ComputeIntersection({}, 500)").GetBoolean());
    // The timings hold plain pointers to trajectories. Without being told of the deletion they
    // would go on using a destroyed object.
    ASSERT_EQ(Run("TrajectoryManager:DeleteTrajectory('Ball')"), "");
    EXPECT_EQ(TimingOf("t").GetDestTrajectory(), nullptr);
    EXPECT_FALSE(Eval("t:ComputeIntersection({}, 500)").GetBoolean());
    EXPECT_FALSE(Eval("j:ComputeIntersection({_g = 0.001, _maxVerticalJumpSpeed = 1}, 0)").GetBoolean());
    // The two refused computations account for both lines, so the deletion itself must not log an
    // error.
    EXPECT_EQ(LogCount("ERROR"), 2);
    EXPECT_EQ(Number("j:GetIntersectionPos()[1]"), 0.0);
}

// The trace of one computation, line for line.
TEST_F(PlayerTimingTest, TheTraceMatchesTheGoldenFile)
{
    Line("Player", SPM::V3d::Zero(), SPM::V3d(0, 0, 0.1f));
    Line("Ball", SPM::V3d(100, 0, 0), SPM::V3d(-0.5f, 0, 0));
    // Fixed clock values keep the dates in the trace the same on each run; changing them changes
    // the golden text.
    SetClock(2000, 16, 40);
    ASSERT_EQ(Run("t = PlayerTimingManager:CreatePlayerTiming('Mmax_A', 'InterceptTiming', Player, Ball)\n"
                  "t:AddInterception({_minDuration = 0, _endActionAnimDuration = 400, _interceptRadius = 40, "
                  "_posSrcBallAttached = {0, 20, 15}, _cylinderHeight = 50})\n"
                  "t:AddInterception({_minDuration = 50, _endActionAnimDuration = 60, _interceptRadius = 60, "
                  "_mustJump = true, _jumpTopDuration = 30, _jumpHeight = 100})\n"
                  "t:ConfigureLog(true, true)"),
              "");
    // Drops the lines of the setup, so the trace begins with the computation itself.
    log.Clear();
    ASSERT_TRUE(Eval("t:ComputeIntersection({_ballRadius = 11, _lookAtDest = true, _posDestBallAttached = "
                     "{0, 10, 0}, _takeBallStandAnimDuration = 100, _distanceMaxToTakeBall = 80}, 300)")
                    .GetBoolean());
    std::string trace;
    for (const TST::LogEntry& entry : log.Entries())
        trace += entry.level + " " + entry.message + "\n";
    std::ifstream file(std::string(ZANDOR_TEST_DATA) + "/PlayerTimingTrace.golden");
    // Stops here if the file cannot be opened; otherwise the failure would look like a difference
    // in the trace.
    ASSERT_TRUE(file.good());
    std::stringstream golden;
    golden << file.rdbuf();
    // The comparison covers order, wording and number format, so any change to a trace message
    // needs the golden file updated too.
    EXPECT_EQ(trace, golden.str());
    // This and the following checks do not depend on the golden file, so they still hold the trace
    // to its basic shape when that file is replaced. Here rfind from position 0 tests the
    // beginning of the text.
    EXPECT_EQ(trace.rfind("INFO IN : Src = Mmax_A\n", 0), 0u);
    // Samples come before the choice. If the sample line were absent, find would give npos, the
    // largest value, and the check would fail as it should.
    EXPECT_LT(trace.find("OK current Dist = "), trace.find("---> Choosen interception # 0"));
    std::size_t jumpDates = 0;
    for (std::size_t at = trace.find("---> jumpDate = "); at != std::string::npos;
         at = trace.find("---> jumpDate = ", at + 1))
        ++jumpDates;
    // Two candidates give two lines, although just one of them has _mustJump set.
    EXPECT_EQ(jumpDates, 2u);
    EXPECT_NE(trace.find("---> previewed master agent pos = "), std::string::npos);

    // Met at once: no positive take-ball duration, no previewed position.
    Line("Near", SPM::V3d(10, 0, 0), SPM::V3d::Zero());
    ASSERT_EQ(Run("n = PlayerTimingManager:CreatePlayerTiming('Mmax_B', 'InterceptTiming', Player, Near)\n"
                  "n:AddInterception({_minDuration = 0, _endActionAnimDuration = 400, _interceptRadius = 40})\n"
                  "n:ConfigureLog(false, true)"),
              "");
    log.Clear();
    // The negative limit is replaced before it is traced, which is why the log shows 1000 and not
    // -1.
    ASSERT_TRUE(Eval("n:ComputeIntersection({}, -1)").GetBoolean());
    // The ball at 10 is within the radius of 40 at time 0. The definition leaves _deltaTickTime
    // unset, so no tick offset is taken off and the result is exactly 0.
    EXPECT_EQ(Number("n:GetTakeBallDuration()"), 0.0);
    std::string again;
    for (const TST::LogEntry& entry : log.Entries())
        again += entry.message + "\n";
    EXPECT_NE(again.find("IN : maxCollisionTime = 1000.000000"), std::string::npos);
    EXPECT_EQ(again.find("previewed master agent pos"), std::string::npos);
    // The two log flags work apart: with the first off these lines are gone, while the second
    // still yields the input lines checked above.
    EXPECT_EQ(again.find("traj idx"), std::string::npos);
}

} // namespace
