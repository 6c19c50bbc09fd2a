#pragma once

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;

namespace GameTools::Trajectories {

class Trajectory;
class TrajectoryManager;

// What one reconciliation step gives.
struct ReconciliationResult
{
    bool reconciling = false;
    double ratio = 1.0;
    SPM::V3d position;
    SPM::V3d inputPosition;
    SPM::V3d direction;
};

// Between a trajectory and the object that shows it: moves the shown
// position toward the trajectory over a reconciliation period when the gap
// is larger than one frame's motion, and turns the orientation toward the
// trajectory's direction a little every call.
class TrajectoryReconciliator : public virtual LuaPlus::Bound
{
public:
    // `manager` is the one that owns it (none for a free-standing one).
    explicit TrajectoryReconciliator(Trajectory* trajectory, TrajectoryManager* manager = nullptr);
    virtual ~TrajectoryReconciliator();
    TrajectoryReconciliator(const TrajectoryReconciliator&) = delete;
    TrajectoryReconciliator& operator=(const TrajectoryReconciliator&) = delete;

    virtual ReconciliationResult ComputeReconciliation(const SPM::V3d& inputPosition, double dt, double lookAhead);
    // Sets "__object", then the methods.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

    // Changes the matrix in place; without a target (no look-ahead and the
    // trajectory not running, or no trajectory) nothing changes.
    void Reconciliate(SPM::Mtx4x3& matrix, double dt, double lookAhead);
    void InitReconciliation(double toleranceSpeed);
    void SetReconciliationDuration(double duration) { reconciliationDuration = duration; }
    void SetMustReconciliate(bool value) { mustReconciliate = value; }
    const SPM::V3d& GetCurrentPos() const { return currentPos; }
    const SPM::V3d& GetCurrentDir() const { return currentDir; }

    // The share of the turn toward the target done in one call of dt.
    static float GetTurnFraction(double dt);

    Trajectory* GetTrajectory() const { return trajectory; }
    TrajectoryManager* GetManager() const { return manager; }
    double GetElapsed() const { return elapsed; }
    double GetTrajectorySpeed() const { return trajectorySpeed; }
    // The trajectory is going: the reconciliator has nothing to follow.
    void DetachTrajectory() { trajectory = nullptr; }

    LuaPlus::LuaObject GetLuaObject(LuaPlus::LuaState* state);

private:
    // The target position and direction; false when there is none.
    bool FindTarget(double lookAhead, SPM::V3d& position, SPM::V3d& direction) const;
    ReconciliationResult Blend(const SPM::V3d& inputPosition, double dt, const SPM::V3d& target,
                               const SPM::V3d& direction);
    int ReconciliateLua(lua_State* L);

    Trajectory* trajectory;
    bool mustReconciliate = false;
    double reconciliationDuration = 200.0;
    double elapsed = 0.0;
    double trajectorySpeed = -1.0;
    double toleranceSpeed = -1.0;
    SPM::V3d currentPos;
    SPM::V3d currentDir{1.0f, 0.0f, 0.0f};
    LuaPlus::LuaObject luaObject;
    TrajectoryManager* manager;
};

} // namespace GameTools::Trajectories
