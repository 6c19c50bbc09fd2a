#include "sys/FastMath.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

TEST(FastMathTest, ExactSquaresAreWithinOneMillionth)
{
    EXPECT_NEAR(SYS::FastInvSqrt(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(SYS::FastInvSqrt(4.0f), 0.5f, 1e-6f);
}

TEST(FastMathTest, InputsBelowTheThresholdGiveZero)
{
    for (const float x : {0.0f, -0.0f, 0.00009f, -1.0f, 9.99e-5f, -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(SYS::FastInvSqrt(x), 0.0f);
    }
}

TEST(FastMathTest, ThresholdItselfIsNotBelow)
{
    EXPECT_NEAR(SYS::FastInvSqrt(0.0001f), 100.0f, 1e-3f);
    // The float just under 0.0001 is below.
    EXPECT_EQ(SYS::FastInvSqrt(std::nextafter(0.0001f, 0.0f)), 0.0f);
}

// Two Newton steps from an 8-bit seed leave about float precision over the
// whole range, both exponent parities and both ends of each seed interval.
TEST(FastMathTest, RelativeErrorStaysNearFloatPrecisionOverTheRange)
{
    double worst = 0.0;
    for (float x = 0.0001f; x < 1e30f; x *= 1.0137f) {
        const double exact = 1.0 / std::sqrt(double(x));
        worst = std::max(worst, std::fabs(SYS::FastInvSqrt(x) - exact) / exact);
    }
    EXPECT_LT(worst, 2e-7);
}

TEST(FastMathTest, LargestFloatStillGivesAFiniteValue)
{
    const float x = std::numeric_limits<float>::max();
    const double exact = 1.0 / std::sqrt(double(x));
    EXPECT_NEAR(SYS::FastInvSqrt(x) / exact, 1.0, 1e-6);
}

// Callers that pass an infinite radius get +infinity back from the Newton
// steps, not 0: worth knowing before relying on it.
TEST(FastMathTest, InfinityGivesInfinity)
{
    EXPECT_EQ(SYS::FastInvSqrt(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}
