#pragma once

namespace SYS {

// 1/sqrt(x) without division or square root: a table seed and two Newton
// steps. Inputs below 0.0001 (negatives included) give 0, so normalising a
// null vector leaves it null instead of producing infinities.
float FastInvSqrt(float x);

} // namespace SYS
