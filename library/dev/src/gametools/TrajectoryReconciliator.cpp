/*
 * Carries a shown matrix along with a trajectory. Reconciliate takes its target from the
 * trajectory, lets Blend choose between the target itself and a point on the way to it, then turns
 * the rotation part of the way. The position and direction of that step are kept, and the
 * direction serves again when a later one is missing. SetMustReconciliate(true) has to come before
 * InitReconciliation, which sets the speeds and restarts the clock that Blend reads. Scripts reach
 * the same steps through the Lua table.
 */
#include "library/dev/src/gametools/TrajectoryReconciliator.h"

#include <algorithm>

#include "library/dev/src/gametools/Trajectory.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryLua.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/spm/Quat.h"

namespace GameTools::Trajectories {

TrajectoryReconciliator::TrajectoryReconciliator(Trajectory* trajectory, TrajectoryManager* manager)
    : trajectory(trajectory), manager(manager)
{
    RegisterLiveObject(this, ScriptObjectKind::Reconciliator);
    if (trajectory)
        trajectory->AttachReconciliator(this);
}

TrajectoryReconciliator::~TrajectoryReconciliator()
{
    // Null once DetachTrajectory has run, so a trajectory that went first is not called.
    if (trajectory)
        trajectory->DetachReconciliator(this);
    UnregisterLiveObject(this);
    ReleaseObjectTable(luaObject);
}

bool TrajectoryReconciliator::FindTarget(double lookAhead, SPM::V3d& position, SPM::V3d& direction) const
{
    if (!trajectory)
        return false;
    // With a look-ahead the trajectory is asked at an absolute time; without one, the function now
    // running has to give the target.
    if (lookAhead > 0.0) {
        const double t = trajectory->GetCurrentTime() + lookAhead;
        position = trajectory->GetPosAt(t);
        direction = trajectory->GetDirectionAt(t);
        return true;
    }
    const TrajectoryFunction* const function = trajectory->GetCurrentTrajectory();
    if (!function)
        return false;
    // The function counts time from its own beginning: at 1200, a function begun at 1000 is asked
    // for 200.
    const double relTime = trajectory->GetCurrentTime() - function->GetBeginTime();
    position = function->ComputePos(relTime);
    direction = function->ComputeDirection(relTime);
    return true;
}

ReconciliationResult TrajectoryReconciliator::ComputeReconciliation(const SPM::V3d& inputPosition, double dt,
                                                                    double lookAhead)
{
    SPM::V3d target;
    SPM::V3d direction;
    if (!FindTarget(lookAhead, target, direction))
        return ReconciliationResult{false, 1.0, inputPosition, inputPosition, currentDir};
    return Blend(inputPosition, dt, target, direction);
}

ReconciliationResult TrajectoryReconciliator::Blend(const SPM::V3d& inputPosition, double dt,
                                                    const SPM::V3d& target, const SPM::V3d& direction)
{
    // The result starts as a jump straight to the target with ratio 1; only the blend below
    // changes that.
    ReconciliationResult result{false, 1.0, target, inputPosition, direction};
    // A (nearly) null direction would collapse the orientation.
    if (SPM::V3d::IsEqual(direction, SPM::V3d::Zero(), 0.001f))
        result.direction = currentDir;
    if (!mustReconciliate)
        return result;
    elapsed = std::min(elapsed + dt, reconciliationDuration);
    // Both speeds are -1 until InitReconciliation, which rules out a blend. With speed 0.01,
    // tolerance 0.005 and dt 20, a gap above 0.3 is blended. The last test also keeps a duration
    // of 0 from being a divisor.
    if (trajectorySpeed > 0.0 && toleranceSpeed >= 0.0 &&
        SPM::V3d::Distance(target, inputPosition) > (toleranceSpeed + trajectorySpeed) * dt &&
        elapsed < reconciliationDuration) {
        result.ratio = elapsed / reconciliationDuration;
        // The ratio applies to the gap from this call's input, not from where the period began:
        // with a duration of 200 and dt 20, a tenth of the gap, then a fifth of the next one.
        result.position = inputPosition + (target - inputPosition) * static_cast<float>(result.ratio);
        result.reconciling = true;
    }
    return result;
}

// A dt of 10 or less gives 0.1, 20 gives 0.2, and 100 or more gives the whole turn.
float TrajectoryReconciliator::GetTurnFraction(double dt)
{
    return static_cast<float>(std::min(std::max(dt, 10.0) / 10.0 / 10.0, 1.0));
}

void TrajectoryReconciliator::Reconciliate(SPM::Mtx4x3& matrix, double dt, double lookAhead)
{
    // Leaving here keeps the rotation as it is; the fallback result would turn it toward
    // currentDir.
    if (!trajectory || (lookAhead <= 0.0 && !trajectory->GetCurrentTrajectory()))
        return;
    const ReconciliationResult r = ComputeReconciliation(matrix.pos, dt, lookAhead);
    matrix.pos = r.position;
    SPM::Mtx3 target;
    target.SetFromAtAndUp(r.direction, SPM::V3d(0.0f, 1.0f, 0.0f));
    SPM::Quat from;
    from.SetFromMatrix(matrix.GetRotation());
    SPM::Quat to;
    to.SetFromMatrix(target);
    matrix.GetRotation() = SPM::Quat::Slerp(from, to, GetTurnFraction(dt)).GetMatrix();
    currentPos = r.position;
    currentDir = r.direction;
}

void TrajectoryReconciliator::InitReconciliation(double tolerance)
{
    if (!mustReconciliate)
        return;
    toleranceSpeed = tolerance;
    // A speed of 0 makes Blend go straight to the target.
    trajectorySpeed = trajectory ? trajectory->GetFirstTrajectorySpeed().GetLength() : 0.0;
    elapsed = 0.0;
}

void TrajectoryReconciliator::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("GetCurrentPos", this, &TrajectoryReconciliator::GetCurrentPos);
    table.RegisterObjectDirect("GetCurrentDir", this, &TrajectoryReconciliator::GetCurrentDir);
    table.RegisterObjectDirect("SetMustReconciliate", this, &TrajectoryReconciliator::SetMustReconciliate);
    table.RegisterObjectFunctor("Reconciliate", &TrajectoryReconciliator::ReconciliateLua);
    table.RegisterObjectDirect("InitReconciliation", this, &TrajectoryReconciliator::InitReconciliation);
    table.RegisterObjectDirect("SetReconciliationDuration", this,
                               &TrajectoryReconciliator::SetReconciliationDuration);
}

// Takes the matrix, dt and look-ahead from stack indexes 2 to 4; a dt or look-ahead that is not a
// number counts as 0.
int TrajectoryReconciliator::ReconciliateLua(lua_State* L)
{
    CheckTableArgument(L, 2, false);
    SPM::Mtx4x3 matrix = LUA::GetMtx4x3(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    const double dt = lua_type(L, 3) == LUA_TNUMBER ? lua_tonumber(L, 3) : 0.0;
    const double lookAhead = lua_type(L, 4) == LUA_TNUMBER ? lua_tonumber(L, 4) : 0.0;
    Reconciliate(matrix, dt, lookAhead);
    LUA::PushMatrixTable(L, matrix);
    return 1;
}

LuaPlus::LuaObject TrajectoryReconciliator::GetLuaObject(LuaPlus::LuaState* state)
{
    return GetOrMakeTable(luaObject, state, [this](LuaPlus::LuaObject& table) { RegisterLuaMethods(table); });
}

} // namespace GameTools::Trajectories
