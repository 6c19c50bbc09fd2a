// Reconciliation of a shown object with its trajectory.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gametools/TrajectoryReconciliator.h"
#include "library/dev/src/gametools/tests/support/TrajectoryFixture.h"
#include "library/dev/src/spm/Quat.h"

namespace {

using namespace TrajectoryTesting;

// Checks how a shown position and transform are brought onto a moving trajectory, either blended
// over a duration or snapped at once. The fixture runs one line function in a trajectory created
// by the manager. Tests move that line with Follow, use Arm where a blend could happen, then read
// the result of ComputeReconciliation or the matrix that Reconciliate changes. Steps and durations
// share one scale, so a step of 20 against a duration of 200 is a tenth of the blend. The last
// tests go through the Lua table and through a trajectory deleted under its reconciliator.
class TrajectoryReconciliatorTest : public TrajectoryFixture
{
protected:
    TrajectoryReconciliatorTest()
        : trajectory(*manager->CreateTrajectory("ball")),
          line(*static_cast<SteadyFunction*>(manager->GetOrCreateTrajectoryFunction("Steady"))),
          reconciliator(*manager->CreateReconciliator(&trajectory))
    {
        trajectory.AddTrajectoryFunction(line, 0.0);
        // Adding the function is not enough: without a current function the trajectory does not
        // run, and look-ups along it find nothing.
        trajectory.SetCurrentTrajectory(&line);
        Follow(SPM::V3d(0, 0, 0), SPM::V3d(1, 0, 0));
    }

    // The trajectory runs the line from `origin` at `speed`.
    void Follow(const SPM::V3d& origin, const SPM::V3d& speed)
    {
        line.SetOrigin(origin);
        line.SetOriginSpeed(speed);
    }

    // Armed for a reconciliation of 200 without tolerance.
    void Arm()
    {
        reconciliator.SetMustReconciliate(true);
        reconciliator.SetReconciliationDuration(200.0);
        reconciliator.InitReconciliation(0.0);
    }

    // Must stay declared before the reconciliator: members are initialised in declaration order,
    // and the reconciliator is created from this trajectory's address.
    GT::Trajectory& trajectory;
    SteadyFunction& line;
    GT::TrajectoryReconciliator& reconciliator;
};

TEST_F(TrajectoryReconciliatorTest, AFreshReconciliatorFollowsTheTrajectory)
{
    Follow(SPM::V3d(10, 0, 0), SPM::V3d(1, 0, 0));
    const GT::ReconciliationResult r = reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 20.0, 0.0);
    EXPECT_FALSE(r.reconciling);
    EXPECT_EQ(r.ratio, 1.0);
    EXPECT_EQ(ToText(r.position), "10 0 0");
    EXPECT_EQ(ToText(r.inputPosition), "0 0 0");
    EXPECT_EQ(ToText(r.direction), "1 0 0");
    // Without SetMustReconciliate the step of 20 is not counted towards a blend.
    EXPECT_EQ(reconciliator.GetElapsed(), 0.0);
}

TEST_F(TrajectoryReconciliatorTest, ALargeGapBlendsAndASmallOneSnaps)
{
    Arm();
    EXPECT_EQ(reconciliator.GetTrajectorySpeed(), 1.0);
    Follow(SPM::V3d(50, 0, 0), SPM::V3d(1, 0, 0));
    GT::ReconciliationResult r = reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 20.0, 0.0);
    EXPECT_TRUE(r.reconciling);
    // 20 of the 200 have elapsed, so the ratio is 0.1, and a tenth of the gap of 50 puts the
    // object at 5.
    EXPECT_DOUBLE_EQ(r.ratio, 0.1);
    EXPECT_EQ(ToText(r.position), "5 0 0");

    reconciliator.InitReconciliation(0.0);
    // The gap is now 10, less than the 20 that a speed of 1 covers in a step of 20. The 50 above
    // was more than that and blended.
    Follow(SPM::V3d(10, 0, 0), SPM::V3d(1, 0, 0));
    r = reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 20.0, 0.0);
    EXPECT_FALSE(r.reconciling);
    EXPECT_EQ(r.ratio, 1.0);
    EXPECT_EQ(ToText(r.position), "10 0 0");
}

TEST_F(TrajectoryReconciliatorTest, TheCallThatReachesTheDurationSnaps)
{
    Arm();
    Follow(SPM::V3d(1000, 0, 0), SPM::V3d(1, 0, 0));
    // Nine steps of 20 reach 180, still short of 200. The shown position is passed as the origin
    // every time, so the gap stays at 1000 and cannot cause a snap by itself.
    for (int call = 1; call < 10; ++call)
        EXPECT_TRUE(reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 20.0, 0.0).reconciling) << call;
    const GT::ReconciliationResult last = reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 25.0, 0.0);
    EXPECT_FALSE(last.reconciling);
    EXPECT_EQ(ToText(last.position), "1000 0 0");
    // 180 + 25 would be 205, but the elapsed time is capped at the duration.
    EXPECT_EQ(reconciliator.GetElapsed(), 200.0);
}

TEST_F(TrajectoryReconciliatorTest, SlowTrajectoriesAndTinyGapsSnap)
{
    // Follow comes before Arm here, so that the initialisation already meets the slow line.
    Follow(SPM::V3d(50, 0, 0), SPM::V3d(0.005f, 0, 0));
    Arm();
    // A speed of 0.005 is reported as exactly 0, and the gap of 50 then snaps although the
    // reconciliator is armed.
    EXPECT_EQ(reconciliator.GetTrajectorySpeed(), 0.0);
    EXPECT_FALSE(reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 20.0, 0.0).reconciling);

    Follow(SPM::V3d(0.005f, 0, 0), SPM::V3d(1, 0, 0));
    reconciliator.InitReconciliation(0.0);
    // A speed of 1 over 0.001 covers only 0.001, less than the gap of 0.005, so it is the tiny
    // size of the gap that makes it snap, not the distance covered in the step.
    EXPECT_FALSE(reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 0.001, 0.0).reconciling);

    // Armed without an initialisation: never blends.
    GT::TrajectoryReconciliator armed(&trajectory);
    armed.SetMustReconciliate(true);
    EXPECT_FALSE(armed.ComputeReconciliation(SPM::V3d(900, 0, 0), 20.0, 0.0).reconciling);
}

TEST_F(TrajectoryReconciliatorTest, TheTurnFollowsTheTimeStep)
{
    const struct
    {
        double dt;
        float s;
    } rows[] = {{5.0, 0.1f}, {10.0, 0.1f}, {50.0, 0.5f}, {150.0, 1.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dt);
        // The rows fit dt / 100 held between 0.1 and 1: 5 would give 0.05 and is raised to 0.1, 50
        // gives 0.5, and 150 is lowered to 1.
        EXPECT_FLOAT_EQ(GT::TrajectoryReconciliator::GetTurnFraction(row.dt), row.s);

        // From facing z toward the trajectory's direction x.
        SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
        // A new reconciliator for each row, so that no row starts from a direction kept by the row
        // before.
        GT::TrajectoryReconciliator turning(&trajectory);
        turning.Reconciliate(matrix, row.dt, 0.0);
        SPM::Mtx3 target;
        target.SetFromAtAndUp(SPM::V3d(1, 0, 0), SPM::V3d(0, 1, 0));
        SPM::Quat from;
        from.SetFromMatrix(SPM::Mtx3::Identity());
        SPM::Quat to;
        to.SetFromMatrix(target);
        const SPM::Mtx3 expected = SPM::Quat::Slerp(from, to, row.s).GetMatrix();
        EXPECT_TRUE(SPM::V3d::IsEqual(matrix.at, expected.at, 1e-5f)) << ToText(matrix.at);
        // Both facings lie in the xz plane, so the turn goes around y and leaves up as it was.
        EXPECT_TRUE(SPM::V3d::IsEqual(matrix.up, SPM::V3d(0, 1, 0), 1e-5f));
        EXPECT_EQ(ToText(matrix.pos), "0 0 0");
    }
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    // A step of 150 has a turn fraction of 1, so a single call completes the turn from z to x.
    reconciliator.Reconciliate(matrix, 150.0, 0.0);
    EXPECT_TRUE(SPM::V3d::IsEqual(matrix.at, SPM::V3d(1, 0, 0), 1e-5f));
}

TEST_F(TrajectoryReconciliatorTest, ANearlyNullDirectionKeepsTheLastOne)
{
    line.direction = SPM::V3d(0, 0, 1);
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    reconciliator.Reconciliate(matrix, 20.0, 0.0);
    EXPECT_EQ(ToText(reconciliator.GetCurrentDir()), "0 0 1");
    // Too short to be taken as a direction, so the z direction stored by the Reconciliate call
    // above is used in its place.
    line.direction = SPM::V3d(0.0005f, 0, 0);
    const GT::ReconciliationResult r = reconciliator.ComputeReconciliation(SPM::V3d(0, 0, 0), 20.0, 0.0);
    EXPECT_EQ(ToText(r.direction), "0 0 1");
    // With a turn fraction of 1 the matrix would reach a new direction in this one call, so an at
    // that still faces z shows that x was ignored.
    reconciliator.Reconciliate(matrix, 150.0, 0.0);
    EXPECT_EQ(ToText(reconciliator.GetCurrentDir()), "0 0 1");
    EXPECT_TRUE(SPM::V3d::IsEqual(matrix.at, SPM::V3d(0, 0, 1), 1e-5f));
}

TEST_F(TrajectoryReconciliatorTest, LookAheadAndTheTrajectoryNotRunning)
{
    auto& second = *static_cast<SteadyFunction*>(manager->GetOrCreateTrajectoryFunction("Steady"));
    // Closes the first function where the second begins; left open, it would have no end for the
    // second to follow.
    line.SetEndTime(2.0);
    second.SetOrigin(SPM::V3d(100, 0, 0));
    second.direction = SPM::V3d(0, 0, 1);
    trajectory.AddTrajectoryFunction(second, 2.0);
    // 3 lies in the second function.
    GT::ReconciliationResult r = reconciliator.ComputeReconciliation(SPM::V3d(), 1.0, 3.0);
    EXPECT_EQ(ToText(r.position), "100 0 0");
    EXPECT_EQ(ToText(r.direction), "0 0 1");

    // Without a current function the trajectory no longer runs, and a look-ahead of 0 leaves the
    // matrix at 7 8 9 and the elapsed time at 0.
    trajectory.SetCurrentTrajectory(nullptr);
    SPM::Mtx4x3 matrix(SPM::V3d(7, 8, 9));
    reconciliator.SetMustReconciliate(true);
    reconciliator.Reconciliate(matrix, 20.0, 0.0);
    EXPECT_TRUE(SPM::Mtx4x3::IsRelativelyEqual(matrix, SPM::Mtx4x3(SPM::V3d(7, 8, 9))));
    EXPECT_EQ(ToText(reconciliator.GetCurrentPos()), "0 0 0");
    EXPECT_EQ(reconciliator.GetElapsed(), 0.0);
    // A positive look-ahead still finds the position along the trajectory.
    reconciliator.Reconciliate(matrix, 20.0, 1.0);
    // At time 1 the line itself would give 1 0 0. As nothing is running, the place of the last
    // function comes back instead.
    EXPECT_EQ(ToText(matrix.pos), "100 0 0");
}

TEST_F(TrajectoryReconciliatorTest, TheLuaTable)
{
    // CreateReconciliator takes the trajectory's Lua table, so the natively created trajectory is
    // first published as a global.
    state->GetGlobals().SetObject("t", trajectory.GetLuaObject(state));
    ASSERT_EQ(Run("r = TrajectoryManager:CreateReconciliator(t)\n"
                  "r:SetMustReconciliate(true) r:SetReconciliationDuration(100) r:InitReconciliation(0)\n"
                  "m = r:Reconciliate({right = {1, 0, 0}, up = {0, 1, 0}, at = {0, 0, 1}, pos = {0, 0, 0}}, 150)"),
              "");
    // Lua vectors count from 1, so at[1] is x and at[3] is z: the step of 150 has turned the
    // matrix fully from z to x.
    EXPECT_NEAR(Number("m.at[1]"), 1.0, 1e-6);
    EXPECT_NEAR(Number("m.at[3]"), 0.0, 1e-6);
    EXPECT_EQ(Vector("m.pos"), "0 0 0");
    EXPECT_EQ(Vector("r:GetCurrentDir()"), "1 0 0");
    EXPECT_EQ(Vector("r:GetCurrentPos()"), "0 0 0");
    for (const char* call : {"r:SetMustReconciliate(1)", "r:InitReconciliation('x')",
                             "r:SetReconciliationDuration(true)", "r:Reconciliate(5, 1)"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("bad argument"), std::string::npos);
    }
    // dt that is not a number counts as 0.
    EXPECT_EQ(Run("r:Reconciliate({right = {1, 0, 0}, up = {0, 1, 0}, at = {0, 0, 1}, pos = {0, 0, 0}}, 'x')"),
              "");
}

TEST_F(TrajectoryReconciliatorTest, ADeletedTrajectoryLeavesTheTransformAlone)
{
    manager->DeleteTrajectory("ball");
    // The reconciliator outlives its trajectory and holds null from then on, so its calls have to
    // cope without one.
    EXPECT_EQ(reconciliator.GetTrajectory(), nullptr);
    SPM::Mtx4x3 matrix(SPM::V3d(1, 2, 3));
    reconciliator.Reconciliate(matrix, 150.0, 5.0);
    EXPECT_TRUE(SPM::Mtx4x3::IsRelativelyEqual(matrix, SPM::Mtx4x3(SPM::V3d(1, 2, 3))));
    reconciliator.SetMustReconciliate(true);
    // Initialising without a trajectory is allowed and gives a speed of 0.
    reconciliator.InitReconciliation(1.0);
    EXPECT_EQ(reconciliator.GetTrajectorySpeed(), 0.0);
}

} // namespace
