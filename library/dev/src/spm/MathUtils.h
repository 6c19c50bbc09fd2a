#pragma once

#include <cmath>

#include "library/dev/src/sys/FastMath.h"

namespace SPM {

// Degree and radian factors as doubles; results are stored as floats.
constexpr double DegToRad = 0.017453292519943295;
constexpr double RadToDeg = 57.29577951308232;

inline float DegreesToRadians(float degrees)
{
    return float(degrees * DegToRad);
}

inline float RadiansToDegrees(float radians)
{
    return float(radians * RadToDeg);
}

// Square root through the shared inverse square root: 0 below 0.0001.
inline float FastSqrt(float x)
{
    return x * SYS::FastInvSqrt(x);
}

// Rounds to nearest with the current rounding mode (ties to even by default).
inline int ToInt(float value)
{
    return int(std::lrint(value));
}

inline bool IsNearZero(float a, float tolerance)
{
    return std::fabs(a) < tolerance;
}

inline bool IsNear(float a, float b, float tolerance)
{
    return std::fabs(a - b) < tolerance;
}

inline bool IsNotFinite(float a)
{
    return !std::isfinite(a);
}

// Relative comparison of one component against the reference a; a zero
// reference compares the other value with the tolerance directly.
inline bool IsRelativelyEqualScalar(float a, float b)
{
    const float tolerance = 0.00001f;
    if (a == 0.0f)
        return std::fabs(b) <= tolerance;
    return std::fabs((b - a) / a) <= tolerance;
}

// atan2 in degrees, rounded to float.
inline float Atan2Degrees(float a, float b)
{
    return float(std::atan2(double(a), double(b)) * RadToDeg);
}

} // namespace SPM
