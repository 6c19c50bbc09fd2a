#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace Racqel {
namespace Common {

// The coefficients of one stroke kind, in the game design's order.
struct BallTrajectoryEntry
{
    float Roll = 0.0f;
    float Restitution = 0.0f;
    float Angle = 0.0f;
    float VerticalSpeed = 0.0f;
    float lengthCoeff1 = 0.0f;
    float powerOffset1 = 0.0f;
    float powerGradiant1 = 0.0f;
    float lengthCoeff2 = 0.0f;
    float powerOffset2 = 0.0f;
    float powerGradiant2 = 0.0f;
    float offset = 0.0f;
    float effectCoeff = 0.0f;
    float rollOffsetGradiant = 0.0f;
    float MinPower_Low = 0.0f;
    float MaxPower_Low = 0.0f;
    float MinPower_High = 0.0f;
    float MaxPower_High = 0.0f;
};

// The stroke coefficients of the game design, one row a (type, effect):
// one table for the whole program, read from "Scripts/GameDesign/BallTrajectory.lua".
class BallTrajectoryParameters
{
public:
    static constexpr std::size_t kTypeCount = 3;
    static constexpr std::size_t kEffectCount = 6;
    static constexpr std::size_t kRowCount = kTypeCount * kEffectCount;

    virtual ~BallTrajectoryParameters() = default;

    static BallTrajectoryParameters& Instance();

    // Whether the file was found and compiled; a Lua error while its rows
    // are read is reported and keeps the rows read before it.
    static bool LoadFromFile(const std::string& fileName);

    // A type outside 1..3 or an effect outside 1..6 logs an ERROR and gives
    // a row of zeros.
    const BallTrajectoryEntry& GetEntry(int type, int effect) const;
    BallTrajectoryEntry& GetMutableEntry(int type, int effect);
    float GetSpeedPerUnitOfPower() const { return speedPerUnitOfPower; }
    float GetMinimalHeightToStrike() const { return minimalHeightToStrike; }
    void SetSpeedPerUnitOfPower(float value) { speedPerUnitOfPower = value; }
    void SetMinimalHeightToStrike(float value) { minimalHeightToStrike = value; }
    // Back to the start-up zeros.
    void Reset();

private:
    std::array<BallTrajectoryEntry, kRowCount> rows{};
    float speedPerUnitOfPower = 0.0f;
    float minimalHeightToStrike = 0.0f;
};

} // namespace Common
} // namespace Racqel
