#pragma once

#include <cstdint>
#include <string>

#include "racqel/src/common/BallParameters.h"
#include "racqel/src/common/BallTrajectoryFunction.h"

namespace Racqel {
namespace Common {

// The flight of a stroke along a cubic Bézier curve from the hit point to
// the wanted end, shaped by the stroke's row of the game design and timed by
// its power.
class BallFunction : public BallTrajectoryFunction
{
public:
    static const std::string& GetTypeName();

    BallFunction();

    // Copies the stroke in and sets the curve up. A stroke without a finite
    // duration (no power, no length, values out of range) logs an ERROR and
    // keeps the ball at its hit point: zero speed, no collision.
    void SetStroke(const BallInitialParameters& stroke);
    const BallInitialParameters& GetStroke() const { return stroke; }

    SPM::V3d ComputePos(double relTime) const override;
    SPM::V3d ComputeSpeed(double relTime) const override;
    SPM::V3d ComputeModifiedSpeed(double relTime) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Clear() override;

    uint32_t GetReboundCount() const override;
    uint32_t GetMaxRebounds() const override;
    bool DoesCollidesWithNet() const override;
    bool IsLetAllowed() const override;
    double GetDurationToReachGroundInSec(double height) const override;
    double GetReboundRestitution() const override;
    double GetReboundAngle() const override;
    double GetReboundRoll() const override;

    float GetLength() const { return length; }
    double GetDuration() const { return duration; }
    const SPM::V3d& GetP1() const { return p1; }
    const SPM::V3d& GetP2() const { return p2; }
    bool IsStalled() const { return stalled; }
    SPM::V3d GetWantedEnd() const { return stroke.EP; }
    double GetVerticalSpeed() const { return verticalSpeed; }
    float GetPower() const { return stroke.strikeHitPowerValue; }

private:
    SPM::V3d Bezier(float u) const;
    void Stall(const char* why);

    BallInitialParameters stroke;
    float length = 0.0f;
    double duration = 0.0;
    SPM::V3d p1;
    SPM::V3d p2;
    double reboundRestitution = 0.0;
    double reboundAngle = 0.0;
    double verticalSpeed = 0.0;
    double reboundRoll = 0.0;
    bool stalled = true;
};

// Lob kinds: the top altitude's offset and gradient of each.
enum : uint32_t
{
    kLobNone = 0,
    kLobNormal = 1,
    kLobSmashed = 2,
    kLobBadHit = 3,
    kLobReflex = 4,
};

// The flight of a lob: a parabola whose top depends on the lob kind and the power.
class BallLobFunction : public BallTrajectoryFunction
{
public:
    static const std::string& GetTypeName();

    BallLobFunction();

    // Copies the stroke in and sets the parabola up. A top below the hit or
    // the end point counts as at it (ERROR); a flight time of 0 leaves the
    // start speed zero; values out of range keep the ball at its hit point.
    void SetStroke(const BallInitialParameters& stroke);
    const BallInitialParameters& GetStroke() const { return stroke; }

    SPM::V3d ComputePos(double relTime) const override;
    SPM::V3d ComputeSpeed(double relTime) const override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Clear() override;

    uint32_t GetReboundCount() const override;
    uint32_t GetMaxRebounds() const override;
    bool DoesCollidesWithNet() const override;
    bool IsLetAllowed() const override;
    double GetDurationToReachGroundInSec(double height) const override;

    uint32_t GetLobType() const { return lobType; }
    double GetFlightTime() const { return flightTime; }
    const SPM::V3d& GetStartSpeed() const { return startSpeed; }
    bool IsStalled() const { return stalled; }
    float GetPower() const { return stroke.strikeHitPowerValue; }

private:
    void Stall(const char* why);

    BallInitialParameters stroke;
    SPM::V3d startSpeed;
    uint32_t lobType = kLobNone;
    double flightTime = 0.0;
    bool stalled = true;
};

// Reads the eight lob heights of "Scripts/GameDesign/BallLobFunction.lua":
// false for an empty name, a file no data root holds or one that does not compile.
bool LoadLobHeights(const std::string& fileName);
// Of a lob kind; another kind logs " Unknown Lobtype %u" and gives the Normal one.
double GetTopAltitudeOffset(uint32_t lobType);
double GetTopAltitudeGradiant(uint32_t lobType);
// Back to the start-up zeros.
void ResetLobHeights();

} // namespace Common
} // namespace Racqel
