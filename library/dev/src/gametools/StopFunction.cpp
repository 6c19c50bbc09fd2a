/*
 * Answers the same for whatever time is asked: the origin and origin speed held by the base class,
 * and a stored direction that scripts can set.
 */
#include "library/dev/src/gametools/StopFunction.h"

#include "library/dev/src/lua/ScriptValues.h"

namespace GameTools::Trajectories {

StopFunction::StopFunction() : TrajectoryFunction(GetTypeName()) {}

const std::string& StopFunction::GetTypeName()
{
    static const std::string name("StopFunction");
    return name;
}

SPM::V3d StopFunction::ComputePos(double) const
{
    return GetOrigin();
}

SPM::V3d StopFunction::ComputeSpeed(double) const
{
    return GetOriginSpeed();
}

SPM::V3d StopFunction::ComputeDirection(double) const
{
    return direction;
}

// Trajectory::Create adds a stop behind a last function that answers false here.
bool StopFunction::CanEndATrajectory() const
{
    return true;
}

void StopFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectDirect("SetDirection", this, &StopFunction::SetDirection);
}

} // namespace GameTools::Trajectories
