// The trajectory manager: trajectories by name, pools of functions and the
// reconciliators, and its global table.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/LuaTrajectoryFunction.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/TrajectoryReconciliator.h"
#include "library/dev/src/gametools/tests/support/TrajectoryFixture.h"

namespace {

using namespace TrajectoryTesting;

// Counts its destructions.
class CountedFunction : public GT::TrajectoryFunction
{
public:
    explicit CountedFunction(int* deletions) : GT::TrajectoryFunction("Counted"), deletions(deletions) {}
    // The base destructor is virtual, so deleting through a TrajectoryFunction pointer, as a pool
    // does, is counted too.
    ~CountedFunction() override
    {
        // The counter is optional: an OddManager made without one passes null down to here.
        if (deletions)
            ++*deletions;
    }

private:
    // Not owned; the int must outlive the functions, as they write to it when they are destroyed.
    int* deletions;
};

// A sport whose "StopFunction" is something else, and which counts its functions.
class OddManager : public GT::TrajectoryManager
{
public:
    explicit OddManager(int* deletions = nullptr) : deletions(deletions) {}

    // The factory that the pools call when they have no free function of the type. The manager
    // takes ownership of what it returns.
    GT::TrajectoryFunction* CreateTrajectoryFunction(const std::string& typeName) override
    {
        // The right name on the wrong class, so a cast to GT::StopFunction fails although the name
        // matches.
        if (typeName == "StopFunction")
            return new GT::LuaTrajectoryFunction(typeName);
        if (typeName == "Counted")
            return new CountedFunction(deletions);
        return nullptr;
    }

private:
    int* deletions;
};

using TrajectoryManagerTest = TrajectoryFixture;

TEST_F(TrajectoryManagerTest, ANameCreatedTwiceReplacesTheFirstTrajectory)
{
    // OnFinalize is set on the trajectory's own table, so the count shows that replacing the
    // trajectory finalizes it before it is deleted.
    ASSERT_EQ(Run("first = TrajectoryManager:CreateTrajectory('ball')\n"
                  "finalized = 0\n"
                  "function first:OnFinalize() finalized = finalized + 1 end\n"
                  "second = TrajectoryManager:CreateTrajectory('ball')"),
              "");
    EXPECT_EQ(log.Count("Creating trajectory ball without clearing previous one. Previous one will be deleted.",
                        "ERROR", "Quarrow.HSM"),
              1);
    EXPECT_EQ(Number("finalized"), 1.0);
    // The script may still hold the old table, but it no longer leads to an object; using it
    // raises a Lua error that names __object.
    EXPECT_EQ(ObjectOf("first"), nullptr);
    EXPECT_NE(Run("first:GetName()").find("__object"), std::string::npos);
    EXPECT_EQ(Text("second:GetName()"), "ball");
    EXPECT_EQ(manager->GetTrajectories().size(), 1u);
    EXPECT_EQ(ObjectOf("second"), manager->FindTrajectory("ball"));

    // Deleting a name that does not exist is silently accepted.
    ASSERT_EQ(Run("TrajectoryManager:DeleteTrajectory('ball') TrajectoryManager:DeleteTrajectory('none')"), "");
    EXPECT_TRUE(manager->GetTrajectories().empty());
    EXPECT_NE(Run("second:GetName()").find("__object"), std::string::npos);
}

TEST_F(TrajectoryManagerTest, ArgumentErrors)
{
    EXPECT_NE(Run("TrajectoryManager:CreateTrajectoryFunction({})").find("string expected, got table"),
              std::string::npos);
    EXPECT_NE(Run("TrajectoryManager:CreateTrajectory()").find("string expected, got no value"), std::string::npos);
    // A number is refused here, while CreateTrajectoryFunction below converts one to a name.
    EXPECT_NE(Run("TrajectoryManager:DeleteTrajectory(5)").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("TrajectoryManager:AdvanceInTime('later')").find("bad argument"), std::string::npos);
    EXPECT_NE(Run("TrajectoryManager:CreateReconciliator({})").find("bad argument"), std::string::npos);
    // A live native object of another class is passed, so the check must look at the type and not
    // just at whether there is an object.
    EXPECT_NE(Run("TrajectoryManager:DeleteReconciliator(TrajectoryManager:CreateTrajectory('x'))")
                  .find("bad argument"),
              std::string::npos);
    // Nil is accepted and does nothing, in contrast to the wrong types above.
    EXPECT_EQ(Run("TrajectoryManager:DeleteReconciliator(nil)"), "");
    // Lua's own conversion: a number names a type too.
    EXPECT_EQ(Text("TrajectoryManager:CreateTrajectoryFunction(7).name"), "7");
}

TEST_F(TrajectoryManagerTest, APooledFunctionComesBackOnlyOnceItsTrajectoryIsCleared)
{
    // While the trajectory holds a, a second request for the type has to build b. Setting an
    // origin on a gives the later reset something to undo.
    ASSERT_EQ(Run("t = TrajectoryManager:CreateTrajectory('kite')\n"
                  "a = TrajectoryManager:CreateTrajectoryFunction('Kite')\n"
                  "a:SetOrigin({1, 2, 3})\n"
                  "t:AddTrajectoryFunction(a, 1)\n"
                  "b = TrajectoryManager:CreateTrajectoryFunction('Kite')"),
              "");
    GT::TrajectoryFunction* const a = FunctionOf("a");
    EXPECT_NE(FunctionOf("b"), a);
    EXPECT_NE(dynamic_cast<GT::LuaTrajectoryFunction*>(a), nullptr);
    ASSERT_EQ(Run("t:Clear() c = TrajectoryManager:CreateTrajectoryFunction('Kite')"), "");
    // Clearing the trajectory freed a, and the pool prefers a free function to a new one.
    EXPECT_EQ(FunctionOf("c"), a);
    // Same native function, new table: the script's old variable a must not steer the function's
    // next use.
    EXPECT_FALSE(Boolean("rawequal(a, c)"));
    EXPECT_EQ(Vector("c:GetOrigin()"), "0 0 0");
    EXPECT_FALSE(a->IsAvailable());
    // Three requests, two objects: a served both the first and the third.
    EXPECT_EQ(manager->GetContainers().at("Kite").GetFunctions().size(), 2u);
}

TEST_F(TrajectoryManagerTest, StopFunctionsKeepTheirDirectionWhenGivenNone)
{
    // With two vectors the first is the direction and the second the origin; with one vector, as
    // below, it is the origin.
    GT::StopFunction* const stop = manager->CreateStopFunction(SPM::V3d(0, 0, 1), SPM::V3d(1, 2, 3));
    EXPECT_EQ(ToText(stop->GetOrigin()), "1 2 3");
    EXPECT_EQ(ToText(stop->ComputeDirection(0.0)), "0 0 1");
    // A speed other than zero, so that the reset checked after reuse can be seen.
    stop->SetOriginSpeed(SPM::V3d(5, 5, 5));
    manager->Clear();
    GT::StopFunction* const reused = manager->CreateStopFunction(SPM::V3d(4, 5, 6));
    EXPECT_EQ(reused, stop);
    // The direction from the first use survives Clear, while origin, speed and times are reset.
    EXPECT_EQ(ToText(reused->ComputeDirection(0.0)), "0 0 1");
    EXPECT_EQ(ToText(reused->GetOrigin()), "4 5 6");
    EXPECT_EQ(ToText(reused->GetOriginSpeed()), "0 0 0");
    EXPECT_EQ(reused->GetBeginTime(), 0.0);
    EXPECT_EQ(reused->GetEndTime(), 0.0);
    // The earlier stop is still in use, so this is a new object. Its time goes through the same
    // rounding as the setters: 0.85 becomes 0.8.
    GT::StopFunction* const timed = manager->CreateStopFunction(SPM::V3d(), SPM::V3d(), 0.85);
    EXPECT_NE(timed, stop);
    EXPECT_EQ(timed->GetBeginTime(), 0.8);
}

TEST_F(TrajectoryManagerTest, ASportsOwnStopFunctionKindIsReplacedForStops)
{
    OddManager odd;
    GT::TrajectoryFunction* const own = odd.GetOrCreateTrajectoryFunction("StopFunction");
    EXPECT_NE(dynamic_cast<GT::LuaTrajectoryFunction*>(own), nullptr);
    // Offers the scripted function to the pool again, so the next request for a stop comes across
    // it first.
    own->SetAvailable(true);
    GT::StopFunction* const stop = odd.CreateStopFunction(SPM::V3d(1, 2, 3));
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(ToText(stop->GetOrigin()), "1 2 3");
    // The unsuitable function must stay free; were it left marked as taken, it would be lost to
    // the pool until the next Clear.
    EXPECT_TRUE(own->IsAvailable());
    EXPECT_EQ(log.Count("Trajectory function StopFunction is not a StopFunction: a plain StopFunction is used",
                        "ERROR", "Quarrow.HSM"),
              1);
    odd.Clear();
    // The substitute is kept and found again after Clear, so a new one is not built for each stop.
    EXPECT_EQ(odd.CreateStopFunction(SPM::V3d()), stop);
}

TEST_F(TrajectoryManagerTest, PooledFunctionsAreDeletedWithTheManager)
{
    int deletions = 0;
    auto* const odd = new OddManager(&deletions);
    // None is given back between the calls, so these are three separate objects.
    for (int i = 0; i < 3; ++i)
        odd->GetOrCreateTrajectoryFunction("Counted");
    odd->GetOrCreateTrajectoryFunction("StopFunction");
    odd->CreateStopFunction(SPM::V3d());
    // Points the global table at this manager; kept then holds a second reference to that table,
    // which outlives the manager.
    odd->InitLua(state);
    ASSERT_EQ(Run("kept = TrajectoryManager"), "");
    delete odd;
    // Exactly three: fewer would be a leak, more a double delete.
    EXPECT_EQ(deletions, 3);
    EXPECT_EQ(ObjectOf("kept"), nullptr);
    EXPECT_NE(Run("kept:Clear()").find("__object"), std::string::npos);
}

TEST_F(TrajectoryManagerTest, AReconciliatorOfAnotherManagerIsFreedOnce)
{
    // InitLua is not called on it, so the TrajectoryManager that the script uses below is still
    // the fixture's.
    auto* const other = new GT::TrajectoryManager();
    GT::Trajectory* const ball = other->CreateTrajectory("ball");
    GT::TrajectoryReconciliator* const foreign = other->CreateReconciliator(ball);
    state->GetGlobals().SetObject("foreign", foreign->GetLuaObject(state));
    ASSERT_EQ(Run("TrajectoryManager:DeleteReconciliator(foreign)"), "");
    // The reconciliator must leave the list of the manager that made it, not that of the manager
    // asked to delete it.
    EXPECT_TRUE(other->GetReconciliators().empty());
    EXPECT_NE(Run("foreign:GetCurrentPos()").find("__object"), std::string::npos);
    // Its manager's Clear and destruction must not delete it again.
    other->Clear();
    delete other;

    // Made without a manager or a trajectory, so it is in no list; DeleteReconciliator must still
    // take it and free it.
    GT::TrajectoryReconciliator* const loose = new GT::TrajectoryReconciliator(nullptr);
    manager->DeleteReconciliator(loose);
    EXPECT_TRUE(manager->GetReconciliators().empty());
}

TEST_F(TrajectoryManagerTest, AdvanceInTimeMovesRunningAutoUpdatedTrajectoriesOnly)
{
    // Each of the other two lacks one condition: manual is running but not auto-updated, and
    // stopped is auto-updated but was not started with Create. Its time of 4 shows that it is
    // neither advanced nor reset.
    ASSERT_EQ(Run("function Running(name, auto)\n"
                  "  local t = TrajectoryManager:CreateTrajectory(name)\n"
                  "  t:Create(MakeLine({0, 0, 0}, {1, 0, 0}))\n"
                  "  t:SetAutoUpdated(auto)\n"
                  "  return t\n"
                  "end\n"
                  "auto, manual = Running('auto', true), Running('manual', false)\n"
                  "stopped = TrajectoryManager:CreateTrajectory('stopped') stopped:SetAutoUpdated(true)\n"
                  "stopped:SetCurrentTime(4)\n"
                  "TrajectoryManager:AdvanceInTime(0.5) TrajectoryManager:AdvanceInTime(0.25)"),
              "");
    // 0.5 and 0.25 are exact in binary, so their sum can be compared without a tolerance.
    EXPECT_EQ(Number("auto:GetCurrentTime()"), 0.75);
    EXPECT_EQ(Number("manual:GetCurrentTime()"), 0.0);
    EXPECT_EQ(Number("stopped:GetCurrentTime()"), 4.0);
}

TEST_F(TrajectoryManagerTest, ClearLeavesOnlyFreeFunctions)
{
    // Created as b then a, to tell name order from creation order. OnFinalize calls GetName, so
    // the trajectory must still be reachable from its table at that point.
    ASSERT_EQ(Run("finalized, kept = {}, {}\n"
                  "for _, name in ipairs({'b', 'a'}) do\n"
                  "  local t = TrajectoryManager:CreateTrajectory(name)\n"
                  "  kept[#kept + 1] = t\n"
                  "  function t:OnFinalize() finalized[#finalized + 1] = self:GetName() end\n"
                  "  t:AddCollisionCallback('Ball', BounceTime, Bounce)\n"
                  "  t:Create(MakeBall({0, 0, 0}, {1, 10, 0}))\n"
                  "end\n"
                  "r = TrajectoryManager:CreateReconciliator(TrajectoryManager:CreateTrajectory('c'))\n"
                  "loose = TrajectoryManager:CreateTrajectoryFunction('Kite')\n"
                  "TrajectoryManager:Clear()"),
              "");
    EXPECT_EQ(Text("table.concat(finalized, ' ')"), "a b");
    EXPECT_TRUE(manager->GetTrajectories().empty());
    EXPECT_TRUE(manager->GetReconciliators().empty());
    // Counted alongside the check, because the loop would also pass on empty pools.
    std::size_t functions = 0;
    for (const auto& pool : manager->GetContainers())
        for (const GT::TrajectoryFunction* f : pool.second.GetFunctions()) {
            EXPECT_TRUE(f->IsAvailable()) << f->GetName();
            ++functions;
        }
    // Clear frees functions without deleting them; the total includes the Kite, which belonged to
    // no trajectory.
    EXPECT_EQ(functions, 9u);
    EXPECT_NE(Run("r:GetCurrentPos()").find("__object"), std::string::npos);
    EXPECT_NE(Run("kept[1]:GetPos()").find("__object"), std::string::npos);
    // Pooled functions live on, free; the table handed out reaches none of them.
    EXPECT_NE(Run("loose:GetOrigin()").find("__object"), std::string::npos);
}

TEST_F(TrajectoryManagerTest, ATableOfAFreedFunctionDrivesNothing)
{
    ASSERT_EQ(Run("old = TrajectoryManager:CreateTrajectoryFunction('Kite')\n"
                  "TrajectoryManager:Clear()\n"
                  "new = TrajectoryManager:CreateTrajectoryFunction('Kite')"),
              "");
    // The pool hands the same function to its next caller: the old table must not drive it.
    EXPECT_NE(Run("old:SetOrigin({5, 5, 5})").find("__object"), std::string::npos);
    // The write through the old table failed, so the new user still sees the reset origin.
    EXPECT_EQ(Number("new:GetOrigin()[1]"), 0.0);
    // Freed by its own Clear, it is emptied once the pool hands it out again.
    ASSERT_EQ(Run("new:Clear()"), "");
    // Unlike the manager's Clear, the function's own Clear leaves this table working for the
    // moment.
    EXPECT_EQ(Run("new:GetBeginTime()"), "");
    ASSERT_EQ(Run("newer = TrajectoryManager:CreateTrajectoryFunction('Kite')"), "");
    EXPECT_NE(Run("new:GetBeginTime()").find("__object"), std::string::npos);

    // Once the manager has deleted its pool, no table kept before reaches it.
    auto* const other = new GT::TrajectoryManager();
    other->InitLua(state);
    // Two states at deletion: cleared names a function already back in its pool, held one that is
    // still in use.
    ASSERT_EQ(Run("cleared = TrajectoryManager:CreateTrajectoryFunction('Kite')\n"
                  "TrajectoryManager:Clear()\n"
                  "held = TrajectoryManager:CreateTrajectoryFunction('StopFunction')"),
              "");
    delete other;
    EXPECT_NE(Run("cleared:GetOrigin()").find("__object"), std::string::npos);
    EXPECT_NE(Run("held:GetOrigin()").find("__object"), std::string::npos);
    // The global still refers to the manager just deleted, so it is set back to the fixture's.
    manager->InitLua(state);
}

TEST_F(TrajectoryManagerTest, InitLuaReplacesTheGlobalTable)
{
    // Whatever the global holds, even a number, InitLua must overwrite it instead of trying to
    // extend it.
    ASSERT_EQ(Run("TrajectoryManager = 5"), "");
    GT::TrajectoryManager other;
    other.InitLua(state);
    // The table must lead to the manager initialised last, not to the fixture's.
    EXPECT_EQ(ObjectOf<GT::TrajectoryManager>("TrajectoryManager"), &other);
    for (const char* name : {"CreateTrajectoryFunction", "CreateTrajectory", "DeleteTrajectory",
                             "CreateReconciliator", "DeleteReconciliator", "AdvanceInTime", "Clear"})
        EXPECT_EQ(Text(std::string("type(TrajectoryManager.") + name + ")"), "function") << name;
}

} // namespace
