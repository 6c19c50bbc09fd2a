// Motion laws and collision callbacks, native and scripted.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/CollisionCallbackLua.h"
#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/LuaTrajectoryFunction.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/tests/support/TrajectoryFixture.h"

namespace {

using namespace TrajectoryTesting;

// Nothing but the base laws.
class BaseLaw : public GT::TrajectoryFunction
{
public:
    // Overrides nothing, so calls on it show what the base class itself answers.
    BaseLaw() : GT::TrajectoryFunction("Base") {}
};

// A law whose direction and rotation the test sets.
class SetLaw : public GT::TrajectoryFunction
{
public:
    SetLaw() : GT::TrajectoryFunction("Set") {}

    // Straight-line motion, with t counted from the begin time. With origin (1, 2, 3), speed (1,
    // 0, 0), begin 1 and end 3, the end position is (3, 2, 3): two units of travel, not three.
    SPM::V3d ComputePos(double t) const override { return GetOrigin() + GetOriginSpeed() * static_cast<float>(t); }
    SPM::V3d ComputeDirection(double t) const override
    {
        // The fixed direction is returned as it stands, without normalising, so a test can pass a
        // zero or a tiny vector through unchanged.
        return useBaseDirection ? GT::TrajectoryFunction::ComputeDirection(t) : direction;
    }
    SPM::Mtx3 ComputeRotationMatrix(double t) const override
    {
        // A zero matrix is no valid rotation; it stands for "no answer" and reaches Lua as nil.
        return zeroRotation ? SPM::Mtx3::Zero() : GT::TrajectoryFunction::ComputeRotationMatrix(t);
    }

    bool useBaseDirection = true;
    // Read only while useBaseDirection is false; setting it alone changes nothing.
    SPM::V3d direction;
    bool zeroRotation = false;
};

class TrajectoryFunctionTest : public TrajectoryFixture
{
protected:
    // Publishes a native function's table as a Lua global.
    void Publish(const char* name, const GT::TrajectoryFunction& function)
    {
        // The table belongs to the function's current use: publishing again after a Clear gives a
        // new table for the same native object.
        state->GetGlobals().SetObject(name, function.GetLuaObject(state));
    }

    // Takes the inside of a Lua table constructor, such as "CanStop = function() return nil end".
    // The new function stays in the global f, which a second call rebinds. Gives null if the type
    // did not produce a scripted function, so callers assert on the result before using it.
    GT::LuaTrajectoryFunction* MakeLuaFunction(const std::string& callbacks)
    {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns a pointer.
        EXPECT_EQ(Run("f = TrajectoryManager:CreateTrajectoryFunction('Scripted')\n"
                      "f:RegisterCallbacks({" +
                      callbacks + "})"),
                  "");
        return dynamic_cast<GT::LuaTrajectoryFunction*>(FunctionOf("f"));
    }

    // Counts since the last log.Clear(), so a test that needs an exact number clears the log
    // first.
    int Reports() const { return log.Count("Exception stack trace:", "ERROR", "Quarrow.LUA.Exception"); }
};

TEST_F(TrajectoryFunctionTest, BeginAndEndTimesAreQuantisedDownward)
{
    // Times go down to a tenth, towards minus infinity: 0.29 gives 0.2 and -0.05 gives -0.1, not
    // 0. Values already on a tenth must stay there despite binary rounding: 0.7 + 0.1 is a double
    // just under 0.8, yet is stored as 0.8. That leeway does not reach across zero, where -1e-17
    // still becomes -0.1.
    const struct
    {
        double given;
        double stored;
    } rows[] = {{0.85, 0.8},  {-0.05, -0.1}, {0.3, 0.3},   {2.3, 2.3},           {-0.3, -0.3},
                {0.29, 0.2},  {2.0, 2.0},    {3.5, 3.5},   {0.0, 0.0},           {999999.95, 999999.9},
                {0.7 + 0.1, 0.8}, {1e-17, 0.0}, {-1e-17, -0.1}, {123456789.1, 123456789.1}};
    SetLaw law;
    Publish("law", law);
    for (const auto& row : rows) {
        char given[32];
        // Seventeen significant digits let Lua read back the very same double; with fewer, 0.7 +
        // 0.1 would arrive as plain 0.8 and the row would test nothing.
        std::snprintf(given, sizeof given, "%.17g", row.given);
        SCOPED_TRACE(given);
        ASSERT_EQ(Run(std::string("law:SetBeginTime(") + given + ") law:SetEndTime(" + given + ")"), "");
        // EXPECT_EQ compares doubles exactly, so the stored value must be the double nearest to
        // the tenth, not merely close to it.
        EXPECT_EQ(Number("law:GetBeginTime()"), row.stored);
        EXPECT_EQ(Number("law:GetEndTime()"), row.stored);
        // The free function must agree with what the setters store.
        EXPECT_EQ(GT::QuantizeTime(row.given), row.stored);
    }
    EXPECT_NE(Run("law:SetBeginTime('soon')").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("law:SetOrigin(5)").find("bad argument"), std::string::npos);
}

TEST_F(TrajectoryFunctionTest, BaseLawsAndEndPosition)
{
    const BaseLaw base;
    EXPECT_EQ(ToText(base.ComputePos(3.0)), "0 0 0");
    EXPECT_EQ(ToText(base.ComputeSpeed(3.0)), "0 0 0");
    EXPECT_EQ(ToText(base.ComputeDirection(3.0)), "1 0 0");
    EXPECT_TRUE(base.CanStop());
    EXPECT_FALSE(base.CanEndATrajectory());

    // at (1, 0, 0), right = at x up, up = at x right.
    const SPM::Mtx3 m = base.ComputeRotationMatrix(0.0);
    // Worked through: (1, 0, 0) x (0, 1, 0) gives right = (0, 0, 1), then (1, 0, 0) x (0, 0, 1)
    // gives up = (0, -1, 0). The up row therefore points opposite to the up vector that went in.
    EXPECT_EQ(ToText(m.at), "1 0 0");
    EXPECT_EQ(ToText(m.right), "0 0 1");
    EXPECT_EQ(ToText(m.up), "0 -1 0");
    SPM::Mtx3 expected;
    expected.SetFromAtAndUpReversed(SPM::V3d(1, 0, 0), SPM::V3d(0, 1, 0));
    EXPECT_TRUE(SPM::Mtx3::IsRelativelyEqual(m, expected));

    // An open-ended function ends where it starts, whatever its law.
    SetLaw law;
    law.SetOrigin(SPM::V3d(1, 2, 3));
    law.SetOriginSpeed(SPM::V3d(1, 0, 0));
    // Begin and end are both still 0 here, so the law is evaluated at no elapsed time and the
    // speed has no effect.
    EXPECT_EQ(ToText(law.GetEndPosition()), "1 2 3");
    Publish("law", law);
    EXPECT_EQ(Vector("law:GetEndPosition()"), "1 2 3");
    law.SetBeginTime(1.0);
    law.SetEndTime(3.0);
    // Two units of time pass between 1 and 3, so x goes from 1 to 1 + 1 * 2 = 3.
    EXPECT_EQ(ToText(law.GetEndPosition()), "3 2 3");
}

TEST_F(TrajectoryFunctionTest, LuaDirectionIsNilOnlyForAnExactZero)
{
    SetLaw law;
    law.useBaseDirection = false;
    Publish("law", law);
    law.direction = SPM::V3d(0, 0, 0);
    EXPECT_TRUE(IsNil("law:ComputeDirection(0)"));
    // Tiny but not zero: a comparison with a tolerance would wrongly turn this into nil.
    law.direction = SPM::V3d(1e-12f, 0, 0);
    // The vector holds floats, so the expected value is the float widened to double; the double
    // literal 1e-12 would differ.
    EXPECT_EQ(Number("law:ComputeDirection(0)[1]"), double(1e-12f));

    EXPECT_EQ(Number("law:ComputeRotationMatrix(0).pos[1] + law:ComputeRotationMatrix(0).pos[2]"), 0.0);
    law.zeroRotation = true;
    EXPECT_TRUE(IsNil("law:ComputeRotationMatrix(0)"));
}

TEST_F(TrajectoryFunctionTest, ClearResetsTheFunctionAndDropsItsTable)
{
    // Taken from the manager rather than built on the stack, because Clear also hands the function
    // back to its pool and availability is checked below.
    auto* const function = manager->GetOrCreateTrajectoryFunction("Ballistic");
    function->SetParentName("ball");
    function->SetBeginTime(1.0);
    function->SetEndTime(2.0);
    function->SetOrigin(SPM::V3d(1, 1, 1));
    function->SetOriginSpeed(SPM::V3d(2, 2, 2));
    // Handing a function out marks it as taken, which keeps the pool from giving it to a second
    // caller.
    EXPECT_FALSE(function->IsAvailable());
    Publish("before", *function);
    EXPECT_EQ(Text("before.name"), "Ballistic");
    EXPECT_EQ(Text("before:GetParentName()"), "ball");

    // Called through the function's own table, which must stay usable until the call has returned.
    ASSERT_EQ(Run("before:Clear()"), "");
    EXPECT_EQ(function->GetParentName(), "");
    EXPECT_EQ(function->GetBeginTime(), 0.0);
    EXPECT_EQ(function->GetEndTime(), 0.0);
    EXPECT_EQ(ToText(function->GetOrigin()), "0 0 0");
    EXPECT_EQ(ToText(function->GetOriginSpeed()), "0 0 0");
    EXPECT_TRUE(function->IsAvailable());
    Publish("after", *function);
    // The identity of the tables is compared: the native object is the same, but Clear dropped its
    // old table, so publishing had to make another.
    EXPECT_FALSE(Boolean("rawequal(before, after)"));
    EXPECT_EQ(FunctionOf("after"), function);
}

TEST_F(TrajectoryFunctionTest, DumpWritesTheFunctionAtDebug)
{
    SetLaw law;
    law.SetOrigin(SPM::V3d(1, 0, 0));
    law.SetOriginSpeed(SPM::V3d(2, 0, 0));
    law.SetEndTime(1.0);
    // Drops what the setup may have logged, since the lines are compared as a complete list.
    log.Clear();
    law.Dump();
    std::vector<std::string> lines;
    for (const TST::LogEntry& entry : log.Entries())
        if (entry.logger == "Quarrow.HSM" && entry.level == "DEBUG")
            lines.push_back(entry.message);
    // Order and format both count. The end coordinates are computed, not stored: 1 + 2 * 1 = 3 at
    // end time 1.
    EXPECT_EQ(lines, (std::vector<std::string>{"name = Set", "begin time = 0.000000", "end time = 1.000000",
                                               "begin coordinates = 1.000000 0.000000 0.000000",
                                               "begin speed = 2.000000 0.000000 0.000000",
                                               "end coordinates = 3.000000 0.000000 0.000000"}));
}

TEST_F(TrajectoryFunctionTest, ADisabledCallbackIsSkipped)
{
    // The early callback would win with time 1 if it were asked. It is disabled before Create,
    // because Create is what looks for the collisions.
    ASSERT_EQ(Run("t = TrajectoryManager:CreateTrajectory('ball')\n"
                  "early = t:AddCollisionCallback('Ball', function() return 1 end, Bounce)\n"
                  "late = t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "early:SetEnabled(false)\n"
                  "t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))"),
              "");
    EXPECT_EQ(Text("early:GetName()"), "Ball");
    EXPECT_FALSE(Boolean("early:IsEnabled()"));
    EXPECT_TRUE(Boolean("late:IsEnabled()"));
    // The first bounce comes from the late callback, at 2.
    EXPECT_EQ(Number("t:GetTrajectoryByIndex(1):GetEndTime()"), 2.0);
    // A strict boolean is required: 1 is refused instead of being taken as true.
    EXPECT_NE(Run("early:SetEnabled(1)").find("bad argument"), std::string::npos);
}

TEST_F(TrajectoryFunctionTest, StopFunctionStaysWhereItIs)
{
    ASSERT_EQ(Run("s = TrajectoryManager:CreateTrajectoryFunction('StopFunction')\n"
                  "s:SetOrigin({1, 2, 3}) s:SetOriginSpeed({4, 5, 6})"),
              "");
    auto* const stop = dynamic_cast<GT::StopFunction*>(FunctionOf("s"));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->GetName(), "StopFunction");
    // The times are spliced into Lua source, hence strings. A negative time must give the same
    // answers as well.
    for (const char* t : {"0", "7.5", "-2"}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(Vector(std::string("s:ComputePos(") + t + ")"), "1 2 3");
        // The origin speed is reported as it was set although the position does not move, so speed
        // is not the derivative of position here.
        EXPECT_EQ(Vector(std::string("s:ComputeSpeed(") + t + ")"), "4 5 6");
        EXPECT_EQ(Vector(std::string("s:ComputeDirection(") + t + ")"), "1 0 0");
    }
    EXPECT_TRUE(Boolean("s:CanStop()"));
    // Differs from the base answer, which is false: a stop may be the last function of a
    // trajectory.
    EXPECT_TRUE(Boolean("s:CanEndATrajectory()"));
    ASSERT_EQ(Run("s:SetDirection({0, 0, 1})"), "");
    EXPECT_EQ(Vector("s:ComputeDirection(1)"), "0 0 1");
    EXPECT_NE(Run("s:SetDirection(5)").find("bad argument #1 to 'SetDirection'"), std::string::npos);
    // A reused stop keeps its direction.
    stop->Clear();
    EXPECT_EQ(ToText(stop->GetDirection()), "0 0 1");
}

TEST_F(TrajectoryFunctionTest, AnUnknownTypeIsAScriptedFunctionWithTheBaseAnswers)
{
    ASSERT_EQ(Run("u = TrajectoryManager:CreateTrajectoryFunction('Kite')"), "");
    // The cast tells a scripted function from a plain one; with no callbacks registered, the
    // answers below are those of the base class.
    auto* const function = dynamic_cast<GT::LuaTrajectoryFunction*>(FunctionOf("u"));
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->GetName(), "Kite");
    EXPECT_EQ(Vector("u:ComputePos(1)"), "0 0 0");
    EXPECT_EQ(Vector("u:ComputeSpeed(1)"), "0 0 0");
    EXPECT_EQ(Vector("u:ComputeDirection(1)"), "1 0 0");
    EXPECT_TRUE(Boolean("u:CanStop()"));
    EXPECT_FALSE(Boolean("u:CanEndATrajectory()"));
}

TEST_F(TrajectoryFunctionTest, RegisterCallbacksKeepsTheFirstFunctionOfAKeyUntilClear)
{
    // Speed holds a number, not a function, so registration passes over it without an error.
    GT::LuaTrajectoryFunction* const function =
        MakeLuaFunction("ComputePos = function() return {1, 0, 0} end, Speed = 5");
    ASSERT_NE(function, nullptr);
    EXPECT_TRUE(function->HasCallback("ComputePos"));
    EXPECT_FALSE(function->HasCallback("Speed"));
    ASSERT_EQ(Run("f:RegisterCallbacks({ComputePos = function() return {2, 0, 0} end})"), "");
    // Still 1, not 2: the second registration does not overwrite a key that is already there.
    EXPECT_EQ(ToText(function->ComputePos(0.0)), "1 0 0");

    // Clear does two things the next lines rely on: it empties the callbacks, so ComputePos can be
    // registered anew, and it frees the function, so asking for the same type returns this very
    // object.
    function->Clear();
    EXPECT_FALSE(function->HasCallback("ComputePos"));
    ASSERT_EQ(Run("g = TrajectoryManager:CreateTrajectoryFunction('Scripted')\n"
                  "g:RegisterCallbacks({ComputePos = function(self, t) return {2, t, 0} end})"),
              "");
    EXPECT_EQ(FunctionOf("g"), function);
    EXPECT_EQ(ToText(function->ComputePos(4.0)), "2 4 0");
    EXPECT_NE(Run("g:RegisterCallbacks(5)").find("bad argument"), std::string::npos);
}

TEST_F(TrajectoryFunctionTest, CallbacksGetTheFunctionsTableAndTime)
{
    // The pieces join into one table constructor, so the comma that ends the first piece is
    // needed. The script leaves its finding in the global seen, which is read back afterwards.
    GT::LuaTrajectoryFunction* const function = MakeLuaFunction(
        "ComputeSpeed = function(self, t) seen = rawequal(self, f) return {t, 0, 0} end,"
        "ComputeDirection = function(self, t) return {0, 0, t} end");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(ToText(function->ComputeSpeed(2.5)), "2.5 0 0");
    // The script gets the same table it holds as f, not a new wrapper, so fields it keeps on that
    // table can be reached through self.
    EXPECT_TRUE(Boolean("seen"));
    // The base rotation uses the scripted direction.
    EXPECT_EQ(ToText(function->ComputeRotationMatrix(1.0).at), "0 0 1");
}

TEST_F(TrajectoryFunctionTest, ScriptedAnswersOnNilAndOnErrors)
{
    // Nil counts as an answer, not a failure: a vector or matrix becomes zero and a flag becomes
    // false, without falling back to the base laws.
    GT::LuaTrajectoryFunction* const nils =
        MakeLuaFunction("ComputeDirection = function() return nil end, ComputeMatrix = function() end,"
                        "CanStop = function() return nil end, CanEndATrajectory = function() return 0 end");
    ASSERT_NE(nils, nullptr);
    EXPECT_EQ(ToText(nils->ComputeDirection(0.0)), "0 0 0");
    EXPECT_TRUE(nils->ComputeRotationMatrix(0.0).IsZero());
    EXPECT_FALSE(nils->CanStop());
    // The callback returned 0, which is true in Lua, unlike in C++.
    EXPECT_TRUE(nils->CanEndATrajectory());
    EXPECT_EQ(Reports(), 0);

    // The first function is still in use, so the pool supplies another one; otherwise the
    // callbacks already registered would win over these.
    GT::LuaTrajectoryFunction* const failing = MakeLuaFunction(
        "ComputePos = function() error('no pos') end, ComputeDirection = function() error('no way') end,"
        "CanStop = function() error('no stop') end, CanEndATrajectory = function() error('no end') end,"
        "ComputeSpeed = function() return 5 end");
    ASSERT_NE(failing, nullptr);
    log.Clear();
    // An error falls back to the base direction (1, 0, 0), whereas nil above gave zero.
    EXPECT_EQ(ToText(failing->ComputeDirection(0.0)), "1 0 0");
    EXPECT_EQ(Reports(), 1);
    EXPECT_TRUE(LogMentions("no way"));
    EXPECT_TRUE(failing->CanStop());
    EXPECT_FALSE(failing->CanEndATrajectory());
    EXPECT_EQ(ToText(failing->ComputePos(1.0)), "0 0 0");
    // A number where a vector is due is reported and gives the default.
    EXPECT_EQ(ToText(failing->ComputeSpeed(1.0)), "0 0 0");
    // One report for each of the five failing calls: direction, CanStop, CanEndATrajectory,
    // position and speed.
    EXPECT_EQ(Reports(), 5);
    // Failed calls must leave nothing on the Lua stack, or it would grow with each one.
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(TrajectoryFunctionTest, ScriptedMatrixTakesTheRotationRows)
{
    // The callback's key is ComputeMatrix, though the method is ComputeRotationMatrix. The pos row
    // is filled with nines to show that it is left out.
    GT::LuaTrajectoryFunction* const function = MakeLuaFunction(
        "ComputeMatrix = function() return {right = {0, 0, -1}, up = {0, 1, 0}, at = {1, 0, 0},"
        " pos = {9, 9, 9}} end");
    ASSERT_NE(function, nullptr);
    const SPM::Mtx3 m = function->ComputeRotationMatrix(0.0);
    EXPECT_EQ(ToText(m.right), "0 0 -1");
    EXPECT_EQ(ToText(m.at), "1 0 0");
    Publish("f", *function);
    // Zero instead of 9: the scripted position did not get into the matrix.
    EXPECT_EQ(Number("f:ComputeRotationMatrix(0).pos[1]"), 0.0);
}

class CollisionCallbackLuaTest : public TrajectoryFunctionTest
{
protected:
    // Built anew for each test without Lua functions, so a test starts with the "not defined"
    // answers until it calls SetLuaFunctions. The name turns up in the log messages.
    GT::CollisionCallbackLua callback{"Ball"};
};

TEST_F(CollisionCallbackLuaTest, CollisionTimeFromTheScript)
{
    EXPECT_EQ(Run("ball = MakeBall({0, 0, 0}, {1, 10, 0})"), "");
    GT::TrajectoryFunction* const ball = FunctionOf("ball");
    ASSERT_NE(ball, nullptr);

    // -1 means that no collision was found; lacking a function is logged as an error but does not
    // throw.
    EXPECT_EQ(callback.ComputeCollisionTime(*ball), -1.0);
    EXPECT_TRUE(log.Contains("No lua time collision function defined for Ball", "ERROR", "Quarrow.HSM"));
    GT::CollisionDataMap data;
    EXPECT_EQ(callback.ComputeCollision(*ball, 1.0, data), nullptr);
    EXPECT_TRUE(log.Contains("No lua collision function defined for Ball", "ERROR", "Quarrow.HSM"));

    // Nil and a non-number both read as time 0, which is not the "no collision" answer; a script
    // must return -1 for that. An error does give -1.
    const struct
    {
        const char* body;
        double time;
    } rows[] = {{"return nil", 0.0}, {"return -1", -1.0}, {"return 'late'", 0.0},
                {"return BounceTime(self)", 2.0}, {"error('broken')", -1.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        // Replaces the pair set by the previous row, so one callback object serves the whole
        // table.
        callback.SetLuaFunctions(Eval(std::string("function(self) ") + row.body + " end"), Eval("Bounce"));
        EXPECT_EQ(callback.ComputeCollisionTime(*ball), row.time);
    }
    EXPECT_EQ(lua_gettop(state->GetCState()), 0);
}

TEST_F(CollisionCallbackLuaTest, ANextFunctionWithoutObjectGivesNullAndNoData)
{
    EXPECT_EQ(Run("ball = MakeBall({0, 0, 0}, {1, 10, 0})"), "");
    GT::TrajectoryFunction* const ball = FunctionOf("ball");
    // The returned table has no native function behind it. The data beside it is well formed, so
    // an empty map shows that it was dropped along with the function.
    callback.SetLuaFunctions(Eval("BounceTime"), Eval("function() return {}, {[1] = {{name = 'x'}}} end"));
    GT::CollisionDataMap data;
    EXPECT_EQ(callback.ComputeCollision(*ball, 2.0, data), nullptr);
    EXPECT_TRUE(data.empty());

    callback.SetLuaFunctions(Eval("BounceTime"), Eval("Bounce"));
    GT::TrajectoryFunction* const next = callback.ComputeCollision(*ball, 2.0, data);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ToText(next->GetOrigin()), "2 0 0");
    // The bounce at time 2 keeps the horizontal speed 1 and turns the vertical 10 into 5.
    EXPECT_EQ(ToText(next->GetOriginSpeed()), "1 5 0");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data.begin()->first, 2.0);
    EXPECT_EQ(data.begin()->second->GetName(), "bounce");
    // The map holds raw pointers and does not free them; whoever passed it in deletes the entries.
    for (auto& entry : data)
        delete entry.second;
}

TEST_F(CollisionCallbackLuaTest, DataListsKeyedTablesAndOtherKeys)
{
    // One case per key: a list of two, a table with named fields, a key that is no number, an
    // empty table and a value that is no table. The first two yield data, three entries in total;
    // the rest add nothing.
    ASSERT_EQ(Run("a, b, keyed = {GetName = function() return 'a' end}, {}, {when = 1}\n"
                  "data = {[0.5] = {a, b}, [1.2] = keyed, other = {{}}, [3] = {}, [4] = 'x'}"),
              "");
    GT::CollisionDataMap data;
    GT::CollisionCallbackLua::InterpretLuaCollisionData(Eval("data"), data);
    ASSERT_EQ(data.size(), 3u);
    std::vector<std::pair<double, std::string>> seen;
    // Iteration goes by time, and the two entries at 0.5 keep the order of their list.
    for (const auto& entry : data) {
        auto* const datum = dynamic_cast<GT::CollisionDataLua*>(entry.second);
        ASSERT_NE(datum, nullptr);
        // Identity can be tested only inside Lua, so the datum's table goes back into a global. A
        // copy would come out as "?".
        state->GetGlobals().SetObject("datum", datum->GetLuaTable());
        const std::string which = Boolean("rawequal(datum, a)")       ? "a"
                                  : Boolean("rawequal(datum, b)")     ? "b"
                                  : Boolean("rawequal(datum, keyed)") ? "keyed"
                                                                      : "?";
        seen.emplace_back(entry.first, which);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<double, std::string>>{{0.5, "a"}, {0.5, "b"}, {1.2, "keyed"}}));
    EXPECT_EQ(data.begin()->second->GetName(), "a");
    // Only the keyed table draws the warning; it is still accepted, as a single datum.
    EXPECT_EQ(log.Count("Deprecated data in trajectory collision callback. a vector should be returned.", "WARN",
                        "Quarrow.HSM"),
              1);
    for (auto& entry : data)
        delete entry.second;

    // An empty keyed table adds nothing and says nothing.
    log.Clear();
    // The entries were just deleted, so the stale pointers must leave the map before it is used
    // again.
    data.clear();
    GT::CollisionCallbackLua::InterpretLuaCollisionData(Eval("{[1] = {}}"), data);
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(CollisionCallbackLuaTest, ANameQueryFailingKeepsTheDataSoFar)
{
    EXPECT_EQ(Run("ball = MakeBall({0, 0, 0}, {1, 10, 0})"), "");
    GT::TrajectoryFunction* const ball = FunctionOf("ball");
    callback.SetLuaFunctions(Eval("BounceTime"),
                             Eval("function(self, t) return MakeBall({0, 0, 0}, {0, 0, 0}),"
                                  " {[1] = {{}, {GetName = function() error('nameless') end}}} end"));
    GT::CollisionDataMap data;
    // The first datum, an empty table without GetName, is kept. The second one's error is reported
    // once and costs that datum alone, not the next function.
    EXPECT_NE(callback.ComputeCollision(*ball, 2.0, data), nullptr);
    EXPECT_EQ(data.size(), 1u);
    EXPECT_EQ(log.Count("Exception stack trace:"), 1);
    for (auto& entry : data)
        delete entry.second;
}

} // namespace
