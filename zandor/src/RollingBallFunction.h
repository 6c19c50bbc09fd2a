/*
 * Models a ball that rolls straight, slows down evenly and spins with the distance covered. Setup
 * and Reset fill the rolling parameters but not origin and origin speed, which the base holds and
 * every computation needs. The getters let a collision start a new roll with the same parameters.
 */
#pragma once

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

// The ball rolling in a straight line with constant deceleration until it
// stops.
class RollingBallFunction : public TrajectoryFunction
{
public:
    explicit RollingBallFunction(const std::string& name = "RollingBallFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::Mtx3 ComputeRotationMatrix(double t) const override;
    bool CanStop() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    double GetIntersectionTimeWithVerticalPlane(const SPM::V3d& point, const SPM::V3d& normal,
                                                double t) const override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(double senderGhostId, double friction, const SPM::Mtx3& originMatrix,
               const SPM::V3d& directionRotationAxis, double ballRadius, double verticalRotationAngleSpeedRatio);

    // Local time of the stop; -1 when it never stops.
    double TimeStop() const;

    double GetSenderGhostId() const { return senderGhostId; }
    double GetFriction() const { return friction; }
    double GetBallRadius() const { return ballRadius; }
    const SPM::V3d& GetDirectionRotationAxis() const { return directionRotationAxis; }
    const SPM::Mtx3& GetOriginMatrix() const { return originMatrix; }
    double GetVerticalRotationAngleSpeedRatio() const { return verticalRotationAngleSpeedRatio; }

private:
    double senderGhostId = 0.0;
    // Speed lost per unit of time, not a coefficient; at zero the ball never stops.
    double friction = 0.0;
    // Divides the rolled distance in ComputeRotationMatrix, so it has to be set to a non-zero
    // value before that call.
    double ballRadius = 0.0;
    SPM::V3d directionRotationAxis;
    // Orientation at t = 0, to which the roll's rotation is added. A roll that follows a bounce
    // takes over the orientation reached at the hit, so the ball does not jump visibly.
    SPM::Mtx3 originMatrix;
    double verticalRotationAngleSpeedRatio = 0.0;
};

} // namespace Zandor
