#pragma once

#include <algorithm>

namespace GameTools {

// The six design values that turn a speed and a boost into a blur strength;
// each sport fills them from its own tuning keys.
struct MotionBlurRamp
{
    float minimumBlur = 0.0f;
    float maxSpeedInducedBlur = 0.0f;
    float minBlurSpeedKmh = 0.0f;
    float maxBlurSpeedKmh = 0.0f;
    float boostBlurAddition = 0.0f;
    float blurLossPerSecond = 0.0f;
};

// The boost after `seconds` of decay, never below 0.
inline float DecayMotionBlurBoost(const MotionBlurRamp& ramp, float boost, float seconds)
{
    return std::max(0.0f, boost - ramp.blurLossPerSecond * seconds);
}

// The blur at `speedKmh`: the minimum, plus the speed-induced part over the
// ramp's speed range (a zero range is full at any higher speed), plus the
// boost in proportion.
inline float MotionBlurAt(const MotionBlurRamp& ramp, float speedKmh, float boost)
{
    const float range = std::max(ramp.maxBlurSpeedKmh - ramp.minBlurSpeedKmh, 0.000001f);
    const float ratio = std::min(std::max(speedKmh - ramp.minBlurSpeedKmh, 0.0f) / range, 1.0f);
    return ramp.minimumBlur + (ramp.maxSpeedInducedBlur - ramp.minimumBlur) * ratio + ratio * boost;
}

} // namespace GameTools
