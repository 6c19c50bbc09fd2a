/*
 * Checks how a slide of timed keys turns an age and a lifetime into a value, and how colours are
 * packed and sizes compared. Slides are built from key lists by a helper; Compute then looks up
 * age divided by lifetime among the keys.
 */
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/vfx/Definitions.h"

namespace {

// Spaced so that halfway values are exact: (20, 40) between the first two and (40, 80) between the
// last two.
const SPM::V2d a(10.0f, 20.0f), b(30.0f, 60.0f), c(50.0f, 100.0f);

VFX::SizeDefinition2D Slide(std::initializer_list<std::tuple<float, SPM::V2d, VFX::eInterp>> keys)
{
    VFX::SizeDefinition2D slide;
    // Cleared first, so the listed keys are the only ones and an empty list gives a slide without
    // keys.
    slide.ClearKeys();
    for (const auto& key : keys)
        slide.AddValueToTimeSlide(std::get<0>(key), std::get<1>(key), std::get<2>(key));
    return slide;
}

void ExpectV2d(const SPM::V2d& actual, const SPM::V2d& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

} // namespace

TEST(TimeSlideTest, LinearKeyRunsToAHeldLastKey)
{
    const VFX::SizeDefinition2D slide = Slide({{0.0f, a, VFX::Linear}, {1.0f, b, VFX::Hold}});
    ExpectV2d(slide.Compute(0.0f, 1000.0f), a);
    // 500 / 1000 is halfway between the keys at 0 and 1. Past the lifetime, the last value stays.
    ExpectV2d(slide.Compute(500.0f, 1000.0f), SPM::V2d(20.0f, 40.0f));
    ExpectV2d(slide.Compute(1000.0f, 1000.0f), b);
    ExpectV2d(slide.Compute(5000.0f, 1000.0f), b);
}

// The earlier key of a pair decides how the span after it behaves: a hold up to and including 0.5,
// then a linear run in which 0.75 is halfway.
TEST(TimeSlideTest, HoldLastsUpToTheNextKeyInclusive)
{
    const VFX::SizeDefinition2D slide = Slide({{0.0f, a, VFX::Hold}, {0.5f, b, VFX::Linear}, {1.0f, c, VFX::Hold}});
    ExpectV2d(slide.Compute(25.0f, 100.0f), a);
    ExpectV2d(slide.Compute(50.0f, 100.0f), a);
    ExpectV2d(slide.Compute(75.0f, 100.0f), SPM::V2d(40.0f, 80.0f));
}

TEST(TimeSlideTest, EdgesOfAgeLifetimeAndKeyKinds)
{
    // An interpolation kind that is neither Linear nor Hold gives the default value at any point
    // of its span.
    const VFX::SizeDefinition2D odd = Slide({{0.0f, a, VFX::eInterp(2)}, {1.0f, b, VFX::Hold}});
    ExpectV2d(odd.Compute(30.0f, 100.0f), odd.DefaultValue());
    ExpectV2d(odd.Compute(90.0f, 100.0f), SPM::V2d(100.0f, 100.0f));

    const VFX::SizeDefinition2D two = Slide({{0.0f, a, VFX::Linear}, {1.0f, b, VFX::Hold}});
    ExpectV2d(two.Compute(-5.0f, 100.0f), a);
    // A lifetime of 0 gives the last key instead of a division by zero, just as a negative age
    // gives the first.
    ExpectV2d(two.Compute(5.0f, 0.0f), b);

    ExpectV2d(Slide({}).Compute(5.0f, 10.0f), SPM::V2d(100.0f, 100.0f));
    ExpectV2d(Slide({{0.3f, c, VFX::Linear}}).Compute(9.0f, 10.0f), c);
}

// The first key wins: a refused one changes neither the value nor the interpolation.
TEST(TimeSlideTest, ASecondKeyAtOneTimeIsRefused)
{
    TST::LogCapture log;
    VFX::SizeDefinition2D slide = Slide({{0.5f, a, VFX::Linear}});
    slide.AddValueToTimeSlide(0.5f, b, VFX::Hold);
    ASSERT_EQ(slide.GetKeyCount(), 1u);
    ExpectV2d(slide.GetKeys().begin()->second.value, a);
    EXPECT_EQ(slide.GetKeys().begin()->second.interpolation, VFX::Linear);
    EXPECT_TRUE(log.Contains("Key already defined on this position", "WARN", "Quarrow.VFX"));

    // A time that is not a number has no place among the others.
    slide.AddValueToTimeSlide(std::nanf(""), c, VFX::Hold);
    slide.AddValueToTimeSlide(0.7f, c, VFX::Hold);
    EXPECT_EQ(slide.GetKeyCount(), 2u);
    EXPECT_TRUE(log.Contains("Key time is not a number, key ignored", "WARN"));
}

TEST(TimeSlideTest, ColoursInterpolatePerChannelAndPackClamped)
{
    const VFX::ColorDefinition fade; // opaque white to transparent white
    // Alpha 0.5 * 255 = 127.5 rounds up to 0x80.
    EXPECT_EQ(fade.Compute(50.0f, 100.0f), 0x80FFFFFFu);
    EXPECT_EQ(fade.Compute(0.0f, 100.0f), 0xFFFFFFFFu);
    EXPECT_EQ(fade.Compute(100.0f, 100.0f), 0x00FFFFFFu);

    // Arguments come as red, green, blue, alpha, but alpha is packed on top. 2 is clamped to FF
    // and -1 to 00.
    EXPECT_EQ(VFX::PackColorToARGB(2.0f, -1.0f, 0.5f, 1.0f), 0xFFFF0080u);
    EXPECT_EQ(VFX::PackColorToARGB(0.0f, 0.0f, 1.0f / 255.0f, 0.0f), 0x00000001u);
}

TEST(TimeSlideTest, SizesAndRectanglesCompareWithinARelativeTolerance)
{
    struct Case
    {
        SPM::V2d first, second;
        bool equal;
    };
    // Near 100 a difference of 0.0005 passes and 0.01 does not. Against 0 a purely relative
    // measure would refuse any difference, so the third case needs a small absolute allowance.
    const Case cases[] = {
        {{100.0f, 100.0f}, {100.0005f, 100.0f}, true},
        {{100.0f, 100.0f}, {100.01f, 100.0f}, false},
        {{0.0f, 1.0f}, {0.00000000005f, 1.0f}, true},
        {{0.0f, 1.0f}, {0.001f, 1.0f}, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(VFX::IsTolerantlyEqual(test.first, test.second), test.equal) << test.second.x;
    EXPECT_TRUE(VFX::IsTolerantlyEqual(VFX::UVs(), VFX::UVs({0.0f, 0.0f}, {1.000001f, 1.0f})));
    EXPECT_FALSE(VFX::IsTolerantlyEqual(VFX::UVs(), VFX::UVs({0.0f, 0.5f}, {1.0f, 1.0f})));
}
