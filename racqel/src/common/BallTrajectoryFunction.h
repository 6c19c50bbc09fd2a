#pragma once

#include <cstdint>
#include <string>

#include "racqel/src/common/BallParameters.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/spm/V3d.h"

namespace Racqel {
namespace Common {

// cm/s²: the ball's fall, y up.
extern const SPM::V3d kGravity;
extern const SPM::V3d kHalfGravity;

// A ball's motion law with what the collisions ask of it: its rebounds, the
// net and let rules, how it bounces, and when it comes down to a height.
// Times are milliseconds from the function's begin, as every motion law's.
class BallTrajectoryFunction : public GameTools::Trajectories::TrajectoryFunction
{
public:
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    virtual SPM::V3d ComputeModifiedSpeed(double relTime) const;
    virtual uint32_t GetReboundCount() const = 0;
    virtual uint32_t GetMaxRebounds() const = 0;
    virtual bool DoesCollidesWithNet() const = 0;
    virtual bool IsLetAllowed() const = 0;
    // Seconds until the ball's centre is at `height`; -1 when it never is ahead.
    virtual double GetDurationToReachGroundInSec(double height) const = 0;
    virtual double GetReboundRestitution() const;
    virtual double GetReboundAngle() const;
    virtual double GetReboundRoll() const;

protected:
    explicit BallTrajectoryFunction(const std::string& typeName);
};

// The ball after a bounce on the court, the net or a wall: a free fall from
// the bounce point at the rebound speed.
class BallReboundFunction : public BallTrajectoryFunction
{
public:
    static const std::string& GetTypeName();

    BallReboundFunction();

    SPM::V3d ComputePos(double relTime) const override;
    SPM::V3d ComputeSpeed(double relTime) const override;
    SPM::V3d GetOrigin() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Clear() override;

    uint32_t GetReboundCount() const override;
    uint32_t GetMaxRebounds() const override;
    bool DoesCollidesWithNet() const override;
    bool IsLetAllowed() const override;
    double GetDurationToReachGroundInSec(double height) const override;

    const BallReboundParameters& GetParameters() const { return parameters; }
    void SetParameters(const BallReboundParameters& value) { parameters.Assign(value); }
    const SPM::V3d& GetReboundSpeed() const { return reboundSpeed; }
    void SetReboundSpeed(const SPM::V3d& value) { reboundSpeed = value; }
    bool IsLetRebound() const { return parameters.isLetRebound; }

private:
    BallReboundParameters parameters;
    SPM::V3d reboundSpeed;
};

// A player's run under a constant acceleration.
class PlayerMoveFunction : public GameTools::Trajectories::TrajectoryFunction
{
public:
    static const std::string& GetTypeName();

    PlayerMoveFunction();

    SPM::V3d ComputePos(double relTime) const override;
    SPM::V3d ComputeSpeed(double relTime) const override;
    bool CanStop() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Clear() override;

    const SPM::V3d& GetAcceleration() const { return acceleration; }
    void SetAcceleration(const SPM::V3d& value) { acceleration = value; }

private:
    SPM::V3d acceleration;
};

// Seconds of a free fall from height `originY` at vertical speed `vy` until
// the height `height` is crossed ahead; -1 when it is not.
double ComputeFallDuration(float originY, float vy, float height);

} // namespace Common
} // namespace Racqel
