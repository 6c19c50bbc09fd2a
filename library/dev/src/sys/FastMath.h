#pragma once

#include <cstdint>

namespace SYS {

// 1/sqrt(x) without division or square root: a table seed and two Newton
// steps. Inputs below 0.0001 (negatives included) give 0, so normalising a
// null vector leaves it null instead of producing infinities.
float FastInvSqrt(float x);

// The 128 seeds of FastInvSqrt (how they are made: FastMath.cpp).
extern const std::uint8_t FastInvSqrtSeedTable[128];

} // namespace SYS
