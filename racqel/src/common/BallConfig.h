#pragma once

#include <string>

namespace Racqel {
namespace Common {

// The ball's game-design numbers of a tennis level ("Scripts/GameDesign/Ball.lua"):
// its size (centimetres) and its shadow's look.
class BallConfig
{
public:
    BallConfig();
    virtual ~BallConfig();
    BallConfig(const BallConfig&) = delete;
    BallConfig& operator=(const BallConfig&) = delete;

    // False for an empty name, a file no data root holds, one that does not
    // compile, or a Lua error while it is read (reported; the values read
    // before it stay).
    bool LoadFromFile(const std::string& fileName);

    // Official radius times scale.
    float GetRadius() const { return officialRadius * scale; }
    float GetOfficialRadius() const { return officialRadius; }
    float GetScale() const { return scale; }
    const std::string& GetShadowColor() const { return shadowColor; }
    float GetShadowScale() const { return shadowScale; }
    float GetShadowScaleHeight() const { return shadowScaleHeight; }
    float GetShadowAlpha() const { return shadowAlpha; }
    float GetShadowAlphaHeight() const { return shadowAlphaHeight; }

private:
    float officialRadius = 3.335f;
    float scale = 1.0f;
    std::string shadowColor = "black";
    float shadowScale = 1.0f;
    float shadowScaleHeight = 0.0f;
    float shadowAlpha = 255.0f;
    float shadowAlphaHeight = 0.0f;
};

} // namespace Common
} // namespace Racqel
