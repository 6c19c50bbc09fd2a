#include "library/dev/src/sys/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>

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

TEST(FastMathTest, SeedTableKeepsItsFixedRows)
{
    const std::map<int, int> rows = {{0, 106}, {1, 103}, {62, 2}, {63, 1}, {64, 255}, {65, 252}, {126, 109}, {127, 107}};
    for (const auto& [index, seed] : rows) {
        SCOPED_TRACE(index);
        EXPECT_EQ(SYS::FastInvSqrtSeedTable[index], seed);
    }
}

// The rule the table's comment gives for every entry, and the shape it
// implies: decreasing from 106 to 1 over the first half, from 255 to 107 over
// the second.
TEST(FastMathTest, SeedTableFollowsItsRule)
{
    for (int i = 0; i < 128; ++i) {
        SCOPED_TRACE(i);
        const double m = 1.0 + (i % 64) / 64.0;
        const double r = i < 64 ? std::sqrt(2.0 / m) : 2.0 / std::sqrt(m);
        const long expected = std::min(255L, std::lround(256.0 * (r - 1.0)));
        EXPECT_EQ(long(SYS::FastInvSqrtSeedTable[i]), expected);
        if (i % 64 != 0) {
            EXPECT_LT(SYS::FastInvSqrtSeedTable[i], SYS::FastInvSqrtSeedTable[i - 1]);
        }
    }
}

// Each seed is close enough that two Newton steps reach float precision at
// the start, the middle and the end of its interval.
TEST(FastMathTest, EverySeedIntervalConverges)
{
    for (int i = 0; i < 128; ++i)
        for (const uint32_t within : {0u, 0x10000u, 0x1FFFFu}) {
            // Biased exponent 126 + (i >> 6) puts the interval's exponent bit in place.
            const uint32_t bits = (uint32_t(126 + (i >> 6)) << 23) | (uint32_t(i & 63) << 17) | within;
            float x;
            std::memcpy(&x, &bits, sizeof x);
            SCOPED_TRACE(::testing::Message() << i << " " << x);
            const double exact = 1.0 / std::sqrt(double(x));
            EXPECT_NEAR(SYS::FastInvSqrt(x) / exact, 1.0, 2e-7);
        }
}
