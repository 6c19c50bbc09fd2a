// Chains of functions built from collision callbacks, their clock, queries
// and collision data.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/tests/support/TrajectoryFixture.h"

namespace {

using namespace TrajectoryTesting;

// Builds trajectories mostly from Lua and checks the chain of functions that Create produces, then
// the clock, the look-ups and the collision data that rest on it. Create asks the callbacks
// registered under a function's name when it collides, closes the function there, appends the next
// one and repeats until a stop ends the chain. The fixture keeps the trajectory in the Lua global
// t, while Ball finds the same object by name on the native side. Chain turns the result into
// text, in which an end time of 0 means open-ended. Hooks are plain functions that the scripts put
// on t.
class TrajectoryTest : public TrajectoryFixture
{
protected:
    TrajectoryTest() { EXPECT_EQ(Run("t = TrajectoryManager:CreateTrajectory('ball')"), ""); }

    // Looked up on every call instead of being stored, because some tests delete the trajectory
    // and create it again under the same name. It must exist when this is called, as the pointer
    // is not checked.
    GT::Trajectory& Ball() { return *manager->FindTrajectory("ball"); }

    // "name begin end" of every function of the chain.
    std::vector<std::string> Chain()
    {
        std::vector<std::string> chain;
        for (const GT::TrajectoryFunction* f : Ball().GetFunctions()) {
            char text[128];
            std::snprintf(text, sizeof text, "%s %g %g", f->GetName().c_str(), f->GetBeginTime(), f->GetEndTime());
            chain.emplace_back(text);
        }
        return chain;
    }

    // A ball with an upward speed of 10 that falls by 5 t² lands after 2. Each bounce halves the
    // upward speed: 5 lasts 1 and ends at 3, 2.5 lasts 0.5 and ends at 3.5, where the open-ended
    // stop begins.
    const std::vector<std::string> bounceChain{"Ball 0 2", "Ball 2 3", "Ball 3 3.5", "StopFunction 3.5 0"};
};

TEST_F(TrajectoryTest, TheTableHoldsTheObjectAndItsMethods)
{
    EXPECT_EQ(ObjectOf("t"), &Ball());
    // Counts the functions found directly in the table before any hook is added, so binding
    // another method or removing one changes this number.
    EXPECT_EQ(Number("(function() local n = 0 for k, v in pairs(t) do"
                     " if type(v) == 'function' then n = n + 1 end end return n end)()"),
              46.0);
    EXPECT_EQ(Text("t:GetName()"), "ball");
}

TEST_F(TrajectoryTest, TheBounceChainEndsWithAStop)
{
    ASSERT_EQ(Run("hooks = {}\n"
                  "function t:OnCreateBegin() hooks[#hooks + 1] = 'begin' end\n"
                  "function t:OnCreateEnd() hooks[#hooks + 1] = 'end' end\n"
                  "function t:SetupCollisionDataLua(data) hooks[#hooks + 1] = data.kind end\n"
                  "t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "first = MakeBall({0, 0, 0}, {1, 10, 0})\n"
                  "t:Create(first)"),
              "");
    EXPECT_EQ(Chain(), bounceChain);
    // One datum is set up for each of the three collisions, and all of them between the begin and
    // end hooks.
    EXPECT_EQ(Text("table.concat(hooks, ' ')"), "begin bounce bounce bounce end");
    EXPECT_EQ(ToText(Ball().GetFunctions().back()->GetOrigin()), "3.5 0 0");
    EXPECT_NE(dynamic_cast<GT::StopFunction*>(Ball().GetFunctions().back()), nullptr);
    // The chain holds the very table the script passed in, not a copy, so scripts can compare
    // functions by identity.
    EXPECT_TRUE(Boolean("rawequal(t:GetCurrentTrajectory(), first)"));
    EXPECT_EQ(Text("t:GetTrajectoryByIndex(2):GetParentName()"), "ball");
    EXPECT_EQ(Number("t:GetFirstCollisionDataTime('bounce')"), 2.0);
    EXPECT_EQ(Run("t:SetCurrentTime(2.5)"), "");
    // The search starts from the current time: at 2.5 the bounce at 2 is past, which leaves the
    // one at 3.
    EXPECT_EQ(Number("t:GetNextCollisionDataTime('bounce')"), 3.0);
    EXPECT_TRUE(IsNil("t:GetFirstCollisionDataTime('net')"));
    // The stop is open-ended, so the trajectory's end is the time at which the stop begins.
    EXPECT_EQ(Number("t:GetEndTime()"), 3.5);
    EXPECT_EQ(Vector("t:GetLastPosition()"), "3.5 0 0");
    EXPECT_EQ(Vector("t:GetOriginPosition()"), "0 0 0");
    EXPECT_EQ(Vector("t:GetFirstTrajectorySpeed()"), "1 10 0");
    // After 1 the height is 10 - 5 = 5.
    EXPECT_EQ(Vector("t:GetPosAt(1)"), "1 5 0");
    // 2.5 is 0.5 into the second function, whose upward speed of 5 has just dropped to 0 at the
    // top of the bounce.
    EXPECT_EQ(Vector("t:GetSpeedAt(2.5)"), "1 0 0");
}

TEST_F(TrajectoryTest, TheNativeBounceChainFromTheFactory)
{
    ASSERT_EQ(Run("cb = t:AddCollisionCallbackByName('Ballistic', 'Bounce')\n"
                  "first = TrajectoryManager:CreateTrajectoryFunction('Ballistic')\n"
                  "first:SetOriginSpeed({1, 10, 0})\n"
                  "t:Create(first)"),
              "");
    EXPECT_EQ(Text("cb:GetName()"), "Ballistic");
    std::vector<std::string> expected = bounceChain;
    // Only the first three entries start with "Ball", the four characters replaced here; the
    // fourth is the stop and keeps its name.
    for (int i = 0; i < 3; ++i)
        expected[static_cast<std::size_t>(i)].replace(0, 4, "Ballistic");
    EXPECT_EQ(Chain(), expected);
    EXPECT_EQ(factory.counts.setups, 3);
    EXPECT_EQ(Ball().GetCollisionData().size(), 3u);
    ASSERT_EQ(Run("t:Clear()"), "");
    // Clear both cleans up and deletes the native data, once for each of the three bounces.
    EXPECT_EQ(factory.counts.cleanups, 3);
    EXPECT_EQ(factory.counts.deletions, 3);
    EXPECT_FALSE(Boolean("t:HasTrajectory()"));
}

TEST_F(TrajectoryTest, AnEndTimeOfZeroOrLessKeepsTheFirstFunctionOnly)
{
    // The third argument of Create is the end time. At 0 no collision is searched for, so the ball
    // stays open-ended and the stop takes over at its origin.
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}), nil, 0)"),
              "");
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Ball 0 0", "StopFunction 0 0"}));
    EXPECT_EQ(Vector("t:GetTrajectoryByIndex(2):GetOrigin()"), "0 0 0");

    ASSERT_EQ(Run("f = MakeBall({0, 0, 0}, {1, 10, 0}) f:SetEndTime(1.5)\n"
                  "t:Create(f, 'none', -1)"),
              "");
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Ball 0 1.5", "StopFunction 1.5 0"}));
    // The function has its own end time here, so the stop stands where the ball is at 1.5: a
    // height of 15 - 11.25 = 3.75.
    EXPECT_EQ(Vector("t:GetTrajectoryByIndex(2):GetOrigin()"), "1.5 3.75 0");
    // With no collision step taken, the sequence name is not looked up either, so an unknown name
    // goes unreported.
    EXPECT_FALSE(log.Contains("No sequence none found"));
}

TEST_F(TrajectoryTest, WithoutACollisionAnOpenEndedFunctionStopsAtItsOrigin)
{
    // A negative time means that there is no collision. The function then has no end at which to
    // compute a position, and the stop takes its origin.
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', function() return -0.5 end, Bounce)\n"
                  "t:Create(MakeBall({4, 5, 6}, {1, 10, 0}))"),
              "");
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Ball 0 0", "StopFunction 0 0"}));
    EXPECT_EQ(Vector("t:GetTrajectoryByIndex(2):GetOrigin()"), "4 5 6");
}

TEST_F(TrajectoryTest, TiesGoToTheFirstCallbackAndAgainstASequence)
{
    ASSERT_EQ(Run("winners = {}\n"
                  "function Winner(name) return function(self, t)\n"
                  "  winners[#winners + 1] = name\n"
                  "  return MakeBall({0, 0, 0}, {1, 1, 0}) end end\n"
                  "function At(time) return function() return time end end\n"
                  "t:AddCollisionCallback('Ball', At(1), Winner('first'))\n"
                  "t:AddCollisionCallback('Ball', At(1), Winner('second'))\n"
                  "t:AddSequenceCallback('Ball', 'serve', At(1), Winner('tied'))\n"
                  "t:AddSequenceCallback('Ball', 'serve', At(0.5), Winner('early'))\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 1, 0}), 'serve', 1)"),
              "");
    // All three candidates give 1. The plain callbacks win over the sequence, and the first one
    // added wins among them. 'early' would have won with 0.5, but only the element at the
    // sequence's current position competes, and that is 'tied'. The chain then stands at the end
    // time of 1, so there is a single winner.
    EXPECT_EQ(Text("table.concat(winners, ' ')"), "first");

    // A sequence element that wins moves the position on; used up, it stops competing.
    ASSERT_EQ(Run("winners = {}\n"
                  "u = TrajectoryManager:CreateTrajectory('rally')\n"
                  "u:AddCollisionCallback('Ball', At(1), Winner('plain'))\n"
                  "u:AddSequenceCallback('Ball', 'serve', At(0.5), Winner('A'))\n"
                  "u:AddSequenceCallback('Ball', 'serve', At(0.5), Winner('B'))\n"
                  "u:Create(MakeBall({0, 0, 0}, {1, 1, 0}), 'serve', 2.5)"),
              "");
    // A wins at 0.5 and B half a unit later at 1, both ahead of the plain callback. With the
    // sequence used up, plain wins at 2 and at 3, and 3 is past the end time of 2.5.
    EXPECT_EQ(Text("table.concat(winners, ' ')"), "A B plain plain");
    EXPECT_EQ(Number("u:GetTrajectoryByIndex(3):GetBeginTime()"), 1.0);
}

TEST_F(TrajectoryTest, AStillFunctionSkipsPlainCollisionsButASequenceEndsTheChain)
{
    // A scripted function without callbacks can stop and never moves.
    ASSERT_EQ(Run("t:AddCollisionCallback('Rest', function() return 0.5 end, Bounce)\n"
                  "t:Create(TrajectoryManager:CreateTrajectoryFunction('Rest'))"),
              "");
    // The plain callback offers 0.5 but is not used, since the function stands still.
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Rest 0 0", "StopFunction 0 0"}));
    ASSERT_EQ(Run("t:AddSequenceCallback('Rest', 'drop', function() return 0.5 end, Bounce)\n"
                  "t:Create(TrajectoryManager:CreateTrajectoryFunction('Rest'), 'drop')"),
              "");
    // The plain callback is still registered with the same 0.5 and would win a tie, so the end at
    // 0.5 comes from the sequence. A stop follows directly, with no further function in between.
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Rest 0 0.5", "StopFunction 0.5 0"}));
}

TEST_F(TrajectoryTest, AnUnknownSequenceIsReportedAtEachStep)
{
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}), 'volley')"),
              "");
    EXPECT_EQ(Chain(), bounceChain);
    // One report for each of the four functions in the chain, the stop included. The unknown
    // sequence does not keep the plain callbacks from building the usual bounces.
    EXPECT_EQ(log.Count("No sequence volley found", "ERROR", "Quarrow.HSM"), 4);
}

TEST_F(TrajectoryTest, ACallbackWithoutANextFunctionEndsTheChain)
{
    // The callback returns collision data but no function to go on with.
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, function() return nil, {[0] = {{}}} end)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))"),
              "");
    EXPECT_TRUE(log.Contains(
        "TrajectoryFunction Ball collision didn't return a new trajectory function (for trajectory ball)", "ERROR",
        "Quarrow.HSM"));
    // The collision time still closes the ball at 2, and the stop is placed where the ball lands.
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Ball 0 2", "StopFunction 2 0"}));
    EXPECT_EQ(Vector("t:GetTrajectoryByIndex(2):GetOrigin()"), "2 0 0");
    // The data returned along with the missing function are dropped, not stored.
    EXPECT_TRUE(Ball().GetCollisionData().empty());
}

TEST_F(TrajectoryTest, AChainOfZeroTimeCollisionsIsCut)
{
    // A time of nil counts as a collision at 0, unlike a negative number. Each function therefore
    // ends where it begins, and the chain grows without time moving on, so only the length limit
    // ends it.
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', function() return nil end,"
                  " function() return MakeBall({0, 0, 0}, {1, 0, 0}) end)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 0, 0}))"),
              "");
    // The cut chain ends as after its last function: a stop follows.
    EXPECT_EQ(Ball().GetFunctions().size(), GT::Trajectory::kMaxChainLength + 1);
    EXPECT_EQ(log.Count("Trajectory ball reached 10000 functions: its chain is cut there", "ERROR", "Quarrow.HSM"), 1);
    EXPECT_EQ(Chain().back(), "StopFunction 0 0");
}

TEST_F(TrajectoryTest, LookUpsAtBoundariesAndAfterTheEnd)
{
    // Adding nil is ignored without an error, which leaves the last index at 2.
    ASSERT_EQ(Run("a = MakeLine({0, 0, 0}, {1, 0, 0}) a:SetEndTime(2)\n"
                  "b = MakeLine({2, 0, 0}, {1, 0, 0}) b:SetEndTime(4)\n"
                  "t:AddTrajectoryFunction(a, 0) t:AddTrajectoryFunction(b, 2)\n"
                  "t:AddTrajectoryFunction(nil, 3)"),
              "");
    EXPECT_EQ(Number("t:GetLastTrajectoryFunctionIndex()"), 2.0);
    // Not running yet: no look-ups.
    EXPECT_TRUE(IsNil("t:GetTrajectoryFunction(1)"));
    ASSERT_EQ(Run("t:SetCurrentTrajectory(a)"), "");
    const struct
    {
        // A shared boundary belongs to the later function, so 2 gives b, while the end of the last
        // function still belongs to it, so 4 gives b too. Times before the start give the first
        // function, and times past the end give none.
        const char* t;
        const char* function;
    } rows[] = {{"-1", "a"}, {"0", "a"}, {"1.99", "a"}, {"2", "b"}, {"3", "b"}, {"4", "b"}, {"4.5", "nil"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.t);
        const std::string f = std::string("t:GetTrajectoryFunction(") + row.t + ")";
        // The and/or chain works as a choice because the strings 'a' and 'b' are true in Lua; a
        // nil look-up matches neither function and falls through to the text 'nil'.
        EXPECT_EQ(Text(f + " == a and 'a' or " + f + " == b and 'b' or 'nil'"), row.function);
    }
    // Past the end the position stays at the last one while the speed drops to zero.
    EXPECT_EQ(Vector("t:GetPosAt(4.5)"), "4 0 0");
    EXPECT_EQ(Vector("t:GetSpeedAt(4.5)"), "0 0 0");
    EXPECT_EQ(Vector("t:GetPosAt(3)"), "3 0 0");
    EXPECT_EQ(Number("t:GetTrajectoryIndexInTime(2)"), 2.0);
    // The index look-up gives the last index for a time past the end, where the function look-up
    // above gives nil.
    EXPECT_EQ(Number("t:GetTrajectoryIndexInTime(9)"), 2.0);

    // Indices start at 1 and are held within the chain: 0 and -3 give the first function, 99 the
    // last. Once the chain is empty there is nothing to hold on to, and the result is nil.
    EXPECT_TRUE(Boolean("t:GetTrajectoryByIndex(0) == a and t:GetTrajectoryByIndex(-3) == a"));
    EXPECT_TRUE(Boolean("t:GetTrajectoryByIndex(99) == b"));
    EXPECT_NE(Run("t:AddTrajectoryFunction(t, 1)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("t:GetPosAt('now')").find("bad argument"), std::string::npos);

    ASSERT_EQ(Run("t:Clear()"), "");
    EXPECT_EQ(Number("t:GetTrajectoryIndexInTime(1)"), 0.0);
    EXPECT_TRUE(IsNil("t:GetTrajectoryByIndex(1)"));
}

TEST_F(TrajectoryTest, DirectionsAndRotationsAreCappedAtTheEndTimesValue)
{
    // The law returns the time it is given as x, so each direction shows which relative time
    // reached the function.
    ASSERT_EQ(Run("law = {ComputeDirection = function(self, t) return {t, 1, 0} end}\n"
                  "a = MakeBall({0, 0, 0}, {1, 0, 0}) a:RegisterCallbacks(law) a:SetEndTime(2)\n"
                  "b = MakeBall({0, 0, 0}, {1, 0, 0}) b:RegisterCallbacks(law)\n"
                  "t:AddTrajectoryFunction(a, 0) t:AddTrajectoryFunction(b, 2) t:SetCurrentTrajectory(a)"),
              "");
    // Absolute and relative time agree here because the first function begins at 0.
    EXPECT_EQ(Vector("t:GetDirectionAt(1.5)"), "1.5 1 0");
    // b is open-ended: relative time 0 for every t after its begin.
    EXPECT_EQ(Vector("t:GetDirectionAt(7)"), "0 1 0");
    // A time that is not a number raises no error here, unlike in GetPosAt.
    EXPECT_EQ(Vector("t:GetDirectionAt('soon')"), "0 1 0");
    // The InTime queries count from the current time, which is still 0, so 1 falls in the first
    // function.
    EXPECT_EQ(Vector("t:GetDirInTime(1)"), "1 1 0");
    EXPECT_EQ(Vector("t:GetDirection()"), "0 1 0");
    EXPECT_EQ(Vector("t:GetLastDirection()"), "0 1 0");
    EXPECT_EQ(Vector("t:GetRotationMatrixAt(7).pos"), "0 0 0");
    EXPECT_EQ(Number("t:GetRotationMatrixInTime(0).at[2]"), Number("t:GetRotationMatrix().at[2]"));
    // The last function is open-ended, so the end is its begin time.
    EXPECT_EQ(Number("t:GetEndTime()"), 2.0);
}

TEST_F(TrajectoryTest, AnEmptyTrajectoryAnswersZeroAndNil)
{
    for (const char* query : {"t:GetPos()", "t:GetSpeed()", "t:GetOriginPosition()", "t:GetFirstTrajectorySpeed()",
                              "t:GetLastPosition()", "t:GetPosAt(1)", "t:GetPosInTime(1)", "t:GetSpeedInTime(1)"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(Vector(query), "0 0 0");
    }
    // Directions answer nil where positions and speeds answer zero, so scripts can tell that there
    // is none.
    for (const char* query : {"t:GetDirection()", "t:GetLastDirection()", "t:GetDirectionAt(1)", "t:GetDirInTime(0)"})
        EXPECT_TRUE(IsNil(query)) << query;
    // The rotation of an empty trajectory is all zeros, not the identity.
    EXPECT_EQ(Vector("t:GetLastRotationMatrix().at"), "0 0 0");
    EXPECT_EQ(Number("t:GetEndTime()"), 0.0);
    EXPECT_TRUE(IsNil("t:GetCurrentTrajectory()"));
}

TEST_F(TrajectoryTest, TheClock)
{
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))\n"
                  "t:SetNextFrameTime(5) t:Next(0.1)"),
              "");
    // The time given to SetNextFrameTime replaces the clock at the following Next, which then adds
    // its step: 5 + 0.1.
    EXPECT_DOUBLE_EQ(Number("t:GetCurrentTime()"), 5.1);
    ASSERT_EQ(Run("t:Next(0.1)"), "");
    // The replacement works once. Had it stayed, this second step would give 5.1 again.
    EXPECT_DOUBLE_EQ(Number("t:GetCurrentTime()"), 5.2);
    // Past every function but the open-ended stop, which stays current.
    EXPECT_EQ(Text("t:GetCurrentTrajectory().name"), "StopFunction");

    // The earlier steps left the stop current, so both the time and the current function are put
    // back before the clock moves on.
    ASSERT_EQ(Run("t:SetCurrentTime(0) t:SetCurrentTrajectory(t:GetTrajectoryByIndex(1)) t:Next(2.5)"), "");
    EXPECT_TRUE(Boolean("t:GetCurrentTrajectory() == t:GetTrajectoryByIndex(2)"));
    // 0.5 into the second function the height is 2.5 - 1.25 = 1.25.
    EXPECT_EQ(Vector("t:GetPos()"), "2.5 1.25 0");

    // Without a chain Next does not move the clock, which stays at 3.
    ASSERT_EQ(Run("t:Clear() t:SetCurrentTime(3) t:Next(1)"), "");
    EXPECT_EQ(Number("t:GetCurrentTime()"), 3.0);
    EXPECT_FALSE(Boolean("t:HasTrajectory()"));
    EXPECT_FALSE(Boolean("t:IsAutoUpdated()"));
    ASSERT_EQ(Run("t:SetAutoUpdated(true)"), "");
    EXPECT_TRUE(Ball().IsAutoUpdated());
}

TEST_F(TrajectoryTest, RecentCornersWithTheirDelays)
{
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0})) t:SetCurrentTime(3.2)\n"
                  "first = t:GetCollisionPosAndDelayListFromRange({9, 9, 9}, {8, 8, 8}, 1)\n"
                  "second = t:GetCollisionPosAndDelayListFromRange({9, 9, 9}, {8, 8, 8}, 0.5)"),
              "");
    // No corner lies in the first range, so the list holds just the two positions passed in.
    EXPECT_EQ(Number("#first"), 2.0);
    EXPECT_EQ(Vector("first[1].pos") + " " + Text("first[1].delay"), "9 9 9 0");
    EXPECT_EQ(Vector("first[2].pos") + " " + Text("first[2].delay"), "8 8 8 0");
    // from 1.7 to 2.7: the corner at the end of the first function, 0.3 after from.
    EXPECT_EQ(Number("#second"), 3.0);
    EXPECT_EQ(Vector("second[2].pos"), "2 0 0");
    // The clock is at 3.2, so a range of 0.5 puts the end at 2.7. The start lies 1 earlier, which
    // is the range of the call before, and the bounce at 2 comes 0.3 after it.
    EXPECT_NEAR(Number("second[2].delay"), 0.3, 1e-9);
    EXPECT_EQ(Number("second[3].delay"), 1.0);
    // The last range is kept by the class, not by one trajectory, and it feeds the next query, so
    // the order of the calls matters.
    EXPECT_EQ(GT::Trajectory::GetLastRange(), 0.5);
    EXPECT_NE(Run("t:GetCollisionPosAndDelayListFromRange({}, 5, 1)").find("bad argument"), std::string::npos);
}

TEST_F(TrajectoryTest, StoredDataAreProcessedOftenAndCleanedOnce)
{
    // Must outlive the data, which report to it up to their deletion.
    CountingData::Counts counts;
    // The trajectory takes over the allocated data and deletes them itself.
    Ball().StoreCollisionData(1.0, new CountingData("net", &counts));
    Ball().StoreCollisionData(0.5, new CountingData("net", &counts));
    ASSERT_EQ(Run("calls = {}\n"
                  "function t:SetupCollisionDataLua(d) calls[#calls + 1] = 'setup ' .. d.id end\n"
                  "function t:ProcessCollisionDataLua(time, d) calls[#calls + 1] = time .. ' ' .. d.id end\n"
                  "function t:CleanupCollisionDataLua(d) calls[#calls + 1] = 'cleanup ' .. d.id end\n"
                  "t:AddCollisionData(-1, {id = 'x', GetName = function() return 'x' end})\n"
                  "t:ProcessStoredCollisionData() t:ProcessStoredCollisionData()"),
              "");
    EXPECT_EQ(counts.setups, 2);
    // Two data processed in two passes.
    EXPECT_EQ(counts.processes, 4);
    // The Lua hooks are called for the datum that came from a script; the two native ones go
    // through their own methods and do not appear here.
    EXPECT_EQ(Text("table.concat(calls, ', ')"), "setup x, -1 x, -1 x");
    // A datum at -1 cannot be told from none.
    EXPECT_TRUE(IsNil("t:GetFirstCollisionDataTime('x')"));
    ASSERT_EQ(Run("t:SetCurrentTime(-5)"), "");
    EXPECT_TRUE(IsNil("t:GetNextCollisionDataTime('x')"));
    // The earliest time wins, not the order of storing: 0.5 was stored after 1.
    EXPECT_EQ(Number("t:GetFirstCollisionDataTime('net')"), 0.5);

    ASSERT_EQ(Run("t:DeleteStoredCollisionData() t:DeleteStoredCollisionData()"), "");
    // The second delete finds nothing left, so each native datum is cleaned up and deleted once.
    EXPECT_EQ(counts.cleanups, 2);
    EXPECT_EQ(counts.deletions, 2);
    EXPECT_EQ(Text("calls[#calls]"), "cleanup x");
    EXPECT_NE(Run("t:AddCollisionData(1, 5)").find("bad argument"), std::string::npos);
}

TEST_F(TrajectoryTest, TheStopDatumComesFromTheTable)
{
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, function() return nil end)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))"),
              "");
    // A missing hook is only reported; Create itself raises no script error.
    EXPECT_TRUE(log.Contains("No GetStopCollisionData function found for trajectory ball", "ERROR", "Quarrow.HSM"));
    ASSERT_EQ(Run("function t:GetStopCollisionData(time) return {GetName = function() return 'rest' end} end\n"
                  "function t:SetupCollisionDataLua() end function t:CleanupCollisionDataLua() end\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))"),
              "");
    // The datum is stored at the time the stop begins, 2, where the ball lands.
    EXPECT_EQ(Number("t:GetFirstCollisionDataTime('rest')"), 2.0);
}

// Deleted by one of its own hooks while Create runs: the build goes on with
// the live trajectory, which is gone once Create has returned.
TEST_F(TrajectoryTest, DeletedDuringItsOwnCreateItGoesOnceCreateReturns)
{
    for (const char* hook : {"GetStopCollisionData", "OnCreateBegin", "OnCreateEnd"}) {
        SCOPED_TRACE(hook);
        // The collision returns no next function, so that the build reaches GetStopCollisionData
        // as well as the other two hooks. The hook copies finalized right after deleting, which
        // records whether the object was already gone at that moment.
        ASSERT_EQ(Run(std::string("t = TrajectoryManager:CreateTrajectory('ball') finalized = false inside = nil\n"
                                  "function t:OnFinalize() finalized = true end\n"
                                  "t:AddCollisionCallback('Ball', BounceTime, function() return nil end)\n"
                                  "function t:") +
                          hook +
                          "() TrajectoryManager:DeleteTrajectory('ball') inside = finalized end\n"
                          "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))"),
                  "");
        // Still alive inside the hook, finalized by the time Create has returned.
        EXPECT_FALSE(state->GetGlobal("inside").GetBoolean());
        EXPECT_TRUE(state->GetGlobal("finalized").GetBoolean());
        EXPECT_EQ(manager->FindTrajectory("ball"), nullptr);
        // The script's table survives the object but has lost its link to it, so a method call
        // raises an error that names the missing field.
        EXPECT_NE(Run("t:GetPos()").find("__object"), std::string::npos);
    }
    // The same from the manager's Clear.
    ASSERT_EQ(Run("t = TrajectoryManager:CreateTrajectory('ball') finalized = false\n"
                  "function t:OnFinalize() finalized = true end\n"
                  "function t:OnCreateEnd() TrajectoryManager:Clear() end\n"
                  "t:Create(MakeLine({0, 0, 0}, {1, 0, 0}))"),
              "");
    EXPECT_TRUE(state->GetGlobal("finalized").GetBoolean());
    EXPECT_TRUE(manager->GetTrajectories().empty());
    // The manager stays usable, and the name can be given out again.
    EXPECT_EQ(Run("t = TrajectoryManager:CreateTrajectory('ball')"), "");
}

TEST_F(TrajectoryTest, ScriptErrorsInHooksAreReportedAndTheChainBuilt)
{
    ASSERT_EQ(Run("function t:OnCreateBegin() error('begin failed') end\n"
                  "t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))"),
              "");
    EXPECT_TRUE(LogMentions("begin failed"));
    EXPECT_EQ(Chain(), bounceChain);
    // The failed hook must leave nothing on the Lua stack, or errors would pile up there over many
    // calls.
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(TrajectoryTest, CreateWithoutAFunctionAndStop)
{
    // Nothing, a trajectory and a number are all reported in the log, where other methods raise a
    // bad argument error.
    ASSERT_EQ(Run("t:Create() t:Create(t) t:Create(5)"), "");
    EXPECT_EQ(log.Count("No trajectoryFunction found for Trajectory:Create()", "ERROR", "Quarrow.HSM"), 3);
    EXPECT_TRUE(Chain().empty());

    // Stop only makes the function and leaves the chain as it is. The direction is optional and is
    // x when left out; without a position the result is nil.
    ASSERT_EQ(Run("s = t:Stop({1, 2, 3}, {0, 0, 1}) r = t:Stop({4, 5, 6}) n = t:Stop()"), "");
    EXPECT_EQ(Vector("s:ComputePos(3)"), "1 2 3");
    EXPECT_EQ(Vector("s:ComputeDirection(0)"), "0 0 1");
    EXPECT_EQ(Vector("r:ComputeDirection(0)"), "1 0 0");
    EXPECT_TRUE(IsNil("n"));
    EXPECT_TRUE(Chain().empty());
    // Leaving an argument out is accepted, but one of the wrong type is an error.
    EXPECT_NE(Run("t:Stop(5)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("t:Stop({1, 2, 3}, 'up')").find("bad argument"), std::string::npos);
}

TEST_F(TrajectoryTest, CallbacksThatCannotBeAdded)
{
    EXPECT_TRUE(IsNil("t:AddCollisionCallback('Ball', nil, Bounce)"));
    EXPECT_TRUE(log.Contains("Could not add collision callback for Ball", "ERROR", "Quarrow.HSM"));
    ASSERT_EQ(Run("t:AddSequenceCallback('Ball', 'serve', BounceTime)"), "");
    EXPECT_TRUE(log.Contains("Could not add sequence serve callback for Ball", "ERROR", "Quarrow.HSM"));
    EXPECT_TRUE(IsNil("t:AddCollisionCallbackByName('Ballistic', 'Spin')"));
    EXPECT_TRUE(IsNil("t:AddSequenceCallbackByName('Ballistic', 'serve', 'Spin', {})"));
    // Plain and sequence callbacks created by name share this message, so the two failed calls
    // count together.
    EXPECT_EQ(log.Count("Could not create collision callback for name Ballistic", "ERROR", "Quarrow.HSM"), 2);
    EXPECT_FALSE(IsNil("t:AddSequenceCallbackByName('Ballistic', 'serve', 'Bounce', {restitution = 1})"));
    EXPECT_NE(Run("t:AddCollisionCallbackByName(1, 'Bounce')").find("bad argument"), std::string::npos);

    // A manager without factory has no native callbacks.
    GT::TrajectoryManager plain;
    // Owned by the local manager, so it must not be used after the test's end.
    GT::Trajectory* const other = plain.CreateTrajectory("other");
    EXPECT_EQ(other->AddCollisionCallbackByName("Ballistic", "Bounce"), nullptr);
}

TEST_F(TrajectoryTest, ARunningFunctionIsResetWhenCreateStartsFromIt)
{
    ASSERT_EQ(Run("t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "first = MakeBall({0, 0, 0}, {1, 10, 0}) t:Create(first) t:Create(first)"),
              "");
    // Clear gave the first function back: it starts again from nothing.
    EXPECT_EQ(Vector("first:GetOrigin()"), "0 0 0");
    // The upward speed of 10 is gone as well, so there is no bounce at 2 and the stop follows at
    // 0.
    EXPECT_EQ(ToText(Ball().GetFunctions().front()->GetOriginSpeed()), "0 0 0");
    EXPECT_EQ(Chain(), (std::vector<std::string>{"Ball 0 0", "StopFunction 0 0"}));
}

} // namespace
