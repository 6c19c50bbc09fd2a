#pragma once

#include <string>

#include "library/dev/src/gametools/TrajectoryFunction.h"

namespace GameTools::Trajectories {

// Keeps the body at its origin with its origin speed, facing a fixed
// direction. Clearing it for reuse keeps the direction it last had.
class StopFunction : public TrajectoryFunction
{
public:
    StopFunction();

    // The type name of every stop function.
    static const std::string& GetTypeName();

    SPM::V3d ComputePos(double relTime) const override;
    SPM::V3d ComputeSpeed(double relTime) const override;
    SPM::V3d ComputeDirection(double relTime) const override;
    bool CanEndATrajectory() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    const SPM::V3d& GetDirection() const { return direction; }
    void SetDirection(const SPM::V3d& value) { direction = value; }

private:
    SPM::V3d direction{1.0f, 0.0f, 0.0f};
};

} // namespace GameTools::Trajectories
