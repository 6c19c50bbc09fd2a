#pragma once

#include <vector>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

// (0, -0.000981, 0) cm/ms²: 9.81 m/s².
const SPM::V3d& GetDefaultBallGravity();

// The ball in free flight under constant gravity, spinning about an axis.
class BallFunction : public TrajectoryFunction
{
public:
    explicit BallFunction(const std::string& name = "BallFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    SPM::Mtx3 ComputeRotationMatrix(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    double GetIntersectionTimeWithVerticalPlane(const SPM::V3d& point, const SPM::V3d& normal,
                                                double t) const override;
    std::vector<double> ComputeTimesAtHeight(double a, double b) const override;

    // The "Reset" keys in their order.
    void Reset(const LuaPlus::LuaObject& table);
    // Gravity is left as it is.
    void Setup(double senderGhostId, const SPM::Mtx3& originMatrix, const SPM::V3d& directionRotationAxis,
               double directionRotationSpeed, double ballRadius, double verticalRotationAngleSpeedRatio);

    double GetTopTime() const;
    // a scales the reflected normal speed, b the speed along the surface.
    SPM::V3d ComputeRestitutionSpeed(double t, const SPM::V3d& normal, double a, double b) const;
    void ComputeRotationFromSpeed(const SPM::V3d& speed, SPM::V3d& axis, double& rotationSpeed) const;
    // Local times; -1 for none.
    double TimeReachesHeightFalling(double h) const;
    double TimeReachesHeightRising(double a, double h) const;
    double TimeTopReachesHeight(double h) const { return TimeReachesHeightRising(ballRadius, h); }
    double TimeCollidesWithCourt() const { return TimeReachesHeightFalling(ballRadius); }
    double TimeCollidesWithBench(double distance) const;
    double TimeCollidesWithEnterRing(double a, const SPM::V3d& point, double b) const;
    SPM::V3d ClampAboveCourt(const SPM::V3d& p) const;
    SPM::V3d ClampBelowHeight(const SPM::V3d& p, double h) const;

    double GetSenderGhostId() const { return senderGhostId; }
    const SPM::Mtx3& GetOriginMatrix() const { return originMatrix; }
    const SPM::V3d& GetDirectionRotationAxis() const { return directionRotationAxis; }
    double GetDirectionRotationSpeed() const { return directionRotationSpeed; }
    double GetVerticalRotationAngleSpeedRatio() const { return verticalRotationAngleSpeedRatio; }
    double GetBallRadius() const { return ballRadius; }
    const SPM::V3d& GetGravity() const { return gravity; }
    const SPM::V3d& GetHalfGravity() const { return halfGravity; }
    void SetGravity(const SPM::V3d& value);

private:
    double senderGhostId = 0.0;
    SPM::Mtx3 originMatrix;
    SPM::V3d directionRotationAxis;
    double directionRotationSpeed = 0.0;
    double verticalRotationAngleSpeedRatio = 0.0;
    double ballRadius = 0.0;
    SPM::V3d gravity;
    SPM::V3d halfGravity;
};

// A flight between two ball flights: positions, ends and durations blended
// by β, with the start speed that joins the blended ends.
class BlendBallFunction : public TrajectoryFunction
{
public:
    explicit BlendBallFunction(const std::string& name = "BlendBallFunction");

    // Zero vectors, with one error line, while either flight is missing.
    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    bool CanStop() const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void SetOldTrajectoryFunction(BallFunction* function);
    void SetNewTrajectoryFunction(BallFunction* function);
    BallFunction* GetOldTrajectoryFunction() const { return oldFunction; }
    BallFunction* GetNewTrajectoryFunction() const { return newFunction; }
    void SetBlend(double value) { blend = value; }
    double GetBlend() const { return blend; }
    // The blended duration, and that from this function's begin.
    double TimeEndTrajectory() const;
    double GetBlendEndTime() const { return TimeEndTrajectory() + GetBeginTime(); }
    void SwapTrajectories();

private:
    struct Flight
    {
        SPM::V3d start;
        SPM::V3d speed;
        SPM::V3d gravity;
    };
    bool Blend(Flight& flight) const;
    int SetFunctionLua(lua_State* L, bool old);

    double blend = 0.0;
    BallFunction* oldFunction = nullptr;
    BallFunction* newFunction = nullptr;
    mutable bool reportedMissing = false;
};

// The ball drawn exponentially towards a destination (dropping into the basket).
class SmoothFunction : public TrajectoryFunction
{
public:
    explicit SmoothFunction(const std::string& name = "SmoothFunction");

    SPM::V3d ComputePos(double t) const override;
    SPM::V3d ComputeSpeed(double t) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Reset(const LuaPlus::LuaObject& table);
    void Setup(double senderGhostId, double ballRadius, const SPM::V3d& destination);

    double GetSenderGhostId() const { return senderGhostId; }
    double GetBallRadius() const { return ballRadius; }
    const SPM::V3d& GetDestination() const { return destination; }

private:
    // Target, offset from it, speed per second, time in seconds, K and the decay.
    struct Approach
    {
        SPM::V3d target;
        SPM::V3d delta;
        SPM::V3d speed;
        float sigma;
        SPM::V3d k;
        float e;
    };
    Approach ComputeApproach(double t) const;

    double senderGhostId = 0.0;
    double ballRadius = 0.0;
    SPM::V3d destination;
};

// The horizontal speed part of v and its fast length.
float HorizontalSpeed(const SPM::V3d& v);
// θ in degrees wrapped into [0, 360) from radians rounded to single precision.
double WrapDegrees(float radians);
// The vertical plane query shared by flight and roll: the crossing X of the
// horizontal path from t, and the distance to it; false for none.
bool CrossVerticalPlane(const TrajectoryFunction& function, const SPM::V3d& point, SPM::V3d normal, double t,
                        float& distance);

} // namespace Zandor
