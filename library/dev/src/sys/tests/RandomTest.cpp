/*
 * Compares SYS::RndGenerator with published reference outputs, with std::mt19937 and with the
 * formulas of its derived outputs. The formula tests seed two generators alike and run them in
 * step: one gives the derived value, its twin the raw 32-bit output behind it, so both must
 * consume equally many outputs or every later comparison fails. The last test uses the
 * process-wide functions, which draw from one shared generator and repeat a sequence only after
 * RndSeed.
 */
#include "library/dev/src/sys/Random.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <set>

#include <gtest/gtest.h>

TEST(RandomTest, UnseededAndSeededWith5489StartTheReferenceSequence)
{
    SYS::RndGenerator unseeded;
    SYS::RndGenerator seeded;
    seeded.Seed(5489);
    EXPECT_EQ(unseeded.NextUInt32(), 3499211612u);
    EXPECT_EQ(seeded.NextUInt32(), 3499211612u);
}

// std::mt19937 is specified as the same reference algorithm; compare across
// several twists and check the standard's 10000th value.
TEST(RandomTest, SingleSeedMatchesTheStandardEngine)
{
    for (const std::uint32_t seed : {0u, 1u, 5489u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        SYS::RndGenerator generator;
        generator.Seed(seed);
        std::mt19937 reference(seed);
        // The state holds 624 words, so 2000 outputs pass through it more than three times. ASSERT
        // stops at the first difference, since the outputs after it would tell nothing new.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(generator.NextUInt32(), reference()) << "output " << i;
    }
    SYS::RndGenerator generator;
    // Drops 9999 outputs so that the next one is the 10000th; the generator stays unseeded because
    // the standard's value is for the default seed.
    for (int i = 1; i < 10000; ++i)
        generator.NextUInt32();
    EXPECT_EQ(generator.NextUInt32(), 4123659995u);
}

// The reference program's published output for init_by_array {0x123, 0x234, 0x345, 0x456}.
TEST(RandomTest, ArraySeedMatchesTheReferenceOutput)
{
    const std::uint32_t keys[] = {0x123, 0x234, 0x345, 0x456};
    SYS::RndGenerator generator;
    generator.SeedByArray(keys, 4);
    for (const std::uint32_t expected : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u})
        EXPECT_EQ(generator.NextUInt32(), expected);
}

// The reference would read a key of an empty array; a null array must do.
TEST(RandomTest, EmptyKeyArraySeedsWithoutReadingAKey)
{
    SYS::RndGenerator first;
    SYS::RndGenerator second;
    first.SeedByArray(nullptr, 0);
    second.SeedByArray(nullptr, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(first.NextUInt32(), second.NextUInt32());
}

TEST(RandomTest, SeedingAgainRestartsTheSequence)
{
    SYS::RndGenerator generator;
    generator.Seed(42);
    const std::uint32_t a = generator.NextUInt32();
    const std::uint32_t b = generator.NextUInt32();
    // More than 624 outputs, so the state has been regenerated and Seed must rebuild it, not
    // merely rewind a position.
    for (int i = 0; i < 700; ++i)
        generator.NextUInt32();
    generator.Seed(42);
    EXPECT_EQ(generator.NextUInt32(), a);
    EXPECT_EQ(generator.NextUInt32(), b);
}

// Each derived output against its formula on a twin generator.
TEST(RandomTest, DerivedOutputsFollowTheirFormulas)
{
    SYS::RndGenerator generator;
    SYS::RndGenerator twin;
    generator.Seed(7);
    twin.Seed(7);
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(generator.NextInt31(), twin.NextUInt32() >> 1);
        // Dividing by 2^32 - 1 lets the largest output give exactly 1.0; the next line divides by
        // 2^32 and stays below it.
        EXPECT_EQ(generator.NextClosed(), twin.NextUInt32() / 4294967295.0);
        EXPECT_EQ(generator.NextReal(), twin.NextUInt32() / 4294967296.0);
        const double open = generator.NextOpen();
        // The added half keeps both ends out: output 0 gives 0.5 / 2^32, the largest gives 1 - 0.5
        // / 2^32.
        EXPECT_EQ(open, (twin.NextUInt32() + 0.5) / 4294967296.0);
        EXPECT_GT(open, 0.0);
        EXPECT_LT(open, 1.0);
        // The first output gives 27 bits and the second 26, so a * 2^26 + b is at most 2^53 - 1.
        // Swapping the two draws would change the result.
        const std::uint32_t a = twin.NextUInt32() >> 5;
        const std::uint32_t b = twin.NextUInt32() >> 6;
        const double real53 = generator.NextReal53();
        EXPECT_EQ(real53, (a * 67108864.0 + b) / 9007199254740992.0);
        EXPECT_LT(real53, 1.0);
    }
}

TEST(RandomTest, RandStaysBelowItsBoundAndTruncates)
{
    SYS::RndGenerator generator;
    SYS::RndGenerator twin;
    generator.Seed(99);
    twin.Seed(99);
    for (const std::uint32_t n : {1u, 2u, 3u, 1000u, 36000u, 0x80000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(n);
        for (int i = 0; i < 300; ++i) {
            const std::uint32_t value = generator.Rand(n);
            // The product of two 32-bit values can need 64 bits, more than a double holds. With n
            // = 1000 an output of 0x80000000 gives 500.
            const long double exact = (long double)twin.NextUInt32() * (1.0L / 4294967296.0L) * n;
            EXPECT_EQ(value, std::uint32_t(exact));
            ASSERT_LT(value, n);
        }
    }
    EXPECT_EQ(generator.Rand(0), 0u);
}

TEST(RandomTest, ProcessWideRangesStayInsideTheirBounds)
{
    SYS::RndSeed(1234);
    std::set<float> steps;
    for (int i = 0; i < 2000; ++i) {
        const int value = SYS::RndInt(-3, 4);
        EXPECT_GE(value, -3);
        EXPECT_LT(value, 4);
        const float real = SYS::RndFloat(2.0f, 3.0f);
        EXPECT_GE(real, 2.0f);
        // The upper bound itself is accepted for floats, unlike for RndInt above.
        EXPECT_LE(real, 3.0f);
        const float scaled = SYS::RndFloat(10.0f);
        EXPECT_GE(scaled, 0.0f);
        EXPECT_LE(scaled, 10.0f);
        EXPECT_LT(SYS::Rnd(5), 5u);
        steps.insert(SYS::RndSteppedFloat(0.0f, 1.0f, 4));
    }
    // Four steps over 0 to 1 lie 0.25 apart and leave out the upper end. Quarters are exact in a
    // float, so the set can be compared directly.
    EXPECT_EQ(steps, (std::set<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(SYS::RndInt(5, 5), 5);
    EXPECT_EQ(SYS::RndSteppedFloat(2.0f, 3.0f, 0), 2.0f);

    SYS::RndSeed(1234);
    const std::uint32_t first = SYS::RndUInt32();
    SYS::RndSeed(1234);
    EXPECT_EQ(SYS::GetRndGenerator().NextUInt32(), first);
}
