/*
 * Pins down the text notations for colours, the packing of four float channels into a 32-bit value
 * with alpha in the top byte, and the arithmetic and configuration storage of Rgba.
 * GetColorByString tries hexadecimal digits, whole numbers, fractions, names and random colours,
 * and falls back to white. Several expectations build on each other: fractions and HSV results go
 * through the same rounding as PackColor, and random colours depend on the order of draws from a
 * generator. A log capture separates the inputs that fall back silently from those that log an
 * error.
 */
#include "library/dev/src/sys/Color.h"

#include <cmath>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Expects the text as the parser logs it, which is after white space around it was trimmed.
std::string UnknownValueLine(const std::string& text)
{
    return "GetColorByString receive unknown value '" + text + "', returning white";
}

void ExpectChannels(const SYS::Rgba& color, float r, float g, float b, float a)
{
    EXPECT_NEAR(color.r, r, 1e-6f);
    EXPECT_NEAR(color.g, g, 1e-6f);
    EXPECT_NEAR(color.b, b, 1e-6f);
    EXPECT_NEAR(color.a, a, 1e-6f);
}

} // namespace

TEST(ColorTest, NotationsGiveTheirColoursWithoutALogLine)
{
    // Whole numbers keep their low byte: 999 is 0x3E7 and gives E7, 300 is 0x12C and gives 2C. A
    // decimal point in one component turns all of them into fractions, so "1 0 0." is full red
    // while "0 1 0" has a green of 1 out of 255. Fractions are scaled by 255 before the low byte
    // is taken: 1.999 gives 509.7, rounded to 510 or 0x1FE, hence FE. Seven digits leave the top
    // digit 0. Names are case-sensitive, and a single unknown word gives white without a log line.
    const std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"ff0000", 0xFFFF0000u},
        {"80ff0000", 0x80FF0000u},
        {"facade", 0xFFFACADEu},
        {"FaCaDe", 0xFFFACADEu},
        {"1234567", 0x01234567u},
        {"00000000", 0x00000000u},
        {"255 0 0", 0xFFFF0000u},
        {"255 0 0 128", 0x80FF0000u},
        {"256 0 0", 0xFF000000u},
        {"999 1 2 300", 0x2CE70102u},
        {"0 1 0", 0xFF000100u},
        {"255\t128\n7", 0xFFFF8007u},
        {"1.0 0.5 0 1", 0xFFFF8000u},
        {"1.f 0.f 0.f", 0xFFFF0000u},
        {"0.5f 0.5f 0.5f 0.f", 0x00808080u},
        {"1 0 0.", 0xFFFF0000u},
        {"1.999 0 0", 0xFFFE0000u},
        {"black", 0xFF000000u},
        {"white", 0xFFFFFFFFu},
        {"gray", 0xFF7F7F7Fu},
        {"grey", 0xFF7F7F7Fu},
        {"red", 0xFFFF0000u},
        {"green", 0xFF00FF00u},
        {"blue", 0xFF0000FFu},
        {"yellow", 0xFFFFFF57u},
        {"orange", 0xFFFF8A00u},
        {"brown", 0xFF96410Fu},
        {"cyan", 0xFF57FFFFu},
        {"pink", 0xFFFF5FFFu},
        {"magenta", 0xFFFF57FFu},
        {"desert", 0xFFA28D68u},
        {"transparent", 0x00000000u},
        {"  red \t", 0xFFFF0000u},
        {"Black", 0xFFFFFFFFu},
        {"notacolour", 0xFFFFFFFFu},
        {"", 0xFFFFFFFFu},
        {"   ", 0xFFFFFFFFu},
        {"ff00", 0xFFFFFFFFu},
        // Around the hexadecimal notation: too few or too many digits, a
        // non-digit, white space of every kind around it.
        {"fffff", 0xFFFFFFFFu},
        {"123456789", 0xFFFFFFFFu},
        {"abcdeg", 0xFFFFFFFFu},
        {"\t\n ff0000\r\v\f", 0xFFFF0000u},
        {"fffffff", 0x0FFFFFFFu},
    };
    TST::LogCapture capture;
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(GetColorByString(text), expected);
    }
    EXPECT_TRUE(capture.Entries().empty()) << capture.Dump();
}

TEST(ColorTest, UnknownNotationsLogAndGiveWhite)
{
    // These differ from the silent fallbacks above by a wrong count of numbers, a mix such as 0.5
    // with 2, or characters that fit no notation.
    for (const std::string text : {"1 2", "255 0", "0.5 2 0", "1.5 0 0 0 0", "2 0 0 0 0", "#ff0000", "red green", "0.5 0.5", "1,0,0"}) {
        SCOPED_TRACE(text);
        // A fresh capture for each text, so that a line logged for an earlier one cannot satisfy
        // the check.
        TST::LogCapture capture;
        EXPECT_EQ(GetColorByString(text), 0xFFFFFFFFu);
        EXPECT_TRUE(capture.Contains(UnknownValueLine(text), "ERROR", "Quarrow.SYS")) << capture.Dump();
    }
    TST::LogCapture capture;
    EXPECT_EQ(GetColorByString("  255 0  "), 0xFFFFFFFFu);
    ASSERT_TRUE(capture.Contains(UnknownValueLine("255 0"), "ERROR", "Quarrow.SYS")) << capture.Dump();
    EXPECT_EQ(capture.Find(UnknownValueLine("255 0"))->source, "Rgba");
}

TEST(ColorTest, FractionalEntryAcceptsOnlyFractions)
{
    TST::LogCapture capture;
    EXPECT_EQ(GetColorByString01(" 1.0 0.5 0 1 "), 0xFFFF8000u);
    // Here whole numbers count as fractions, so 1 is full blue. GetColorByString reads the same
    // digits as bytes and would give a blue of 1.
    EXPECT_EQ(GetColorByString01("0 0 1"), 0xFF0000FFu);
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_EQ(GetColorByString01("ff0000"), 0xFFFFFFFFu);
    EXPECT_TRUE(capture.Contains(UnknownValueLine("ff0000"), "ERROR", "Quarrow.SYS"));
}

TEST(ColorTest, SeededRandomColoursRepeatAndUnseededOnesDrawFromTheProcessGenerator)
{
    const std::uint32_t first = GetColorByString("random42");
    EXPECT_EQ(GetColorByString("random42"), first);
    EXPECT_EQ(GetColorByString("randomSeed42"), first);
    EXPECT_EQ(first >> 24, 0xFFu);

    // The same draws by hand: hue, saturation, value from a generator seeded 42.
    SYS::RndGenerator generator;
    generator.Seed(42);
    // The three draws have to come in this order, because each one advances the generator. Hue
    // moves in steps of a hundredth of a degree, and saturation and value start at 0.5.
    const float hue = float(generator.Rand(36000)) / 36000.0f * 360.0f;
    const float saturation = float(generator.Rand(256)) / 256.0f * 0.5f + 0.5f;
    const float value = float(generator.Rand(256)) / 256.0f * 0.5f + 0.5f;
    EXPECT_EQ(first, SYS::HsvToColor(hue, saturation, value, 1.0f));

    // The colours a and b are two successive results of the process generator. Seeding it with 7
    // again and getting both back shows that "randomx" draws from it exactly as "random" does.
    SYS::RndSeed(7);
    const std::uint32_t a = GetColorByString("random");
    const std::uint32_t b = GetColorByString("random");
    SYS::RndSeed(7);
    EXPECT_EQ(GetColorByString("random"), a);
    EXPECT_EQ(GetColorByString("randomx"), b);
    // A seed that is no 32-bit number falls back to the process generator.
    SYS::RndSeed(7);
    EXPECT_EQ(GetColorByString("random99999999999"), a);
    SYS::RndSeed(7);
    EXPECT_EQ(GetColorByString("random4x"), a);
}

TEST(ColorTest, RandomColoursKeepSaturationAndValueInTheUpperHalf)
{
    // The bounds allow for rounding. Value 0.5 with saturation 0.5 gives a highest channel of
    // 127.5, packed as 128, and a lowest of 63.75, packed as 64, which is within 128 / 2 + 1.
    for (int seed = 0; seed < 200; ++seed) {
        const std::uint32_t color = GetColorByString("random" + std::to_string(seed));
        const std::uint32_t channels[] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
        const std::uint32_t high = std::max({channels[0], channels[1], channels[2]});
        const std::uint32_t low = std::min({channels[0], channels[1], channels[2]});
        SCOPED_TRACE(seed);
        EXPECT_GE(high, 127u); // value >= 0.5
        EXPECT_LE(low, high / 2 + 1); // saturation >= 0.5
    }
}

TEST(ColorTest, ColourTextIsEightLowerCaseDigits)
{
    // The leading zeros matter for reading the text back: without them this colour would be
    // "ff00", which has too few digits and parses as white.
    EXPECT_EQ(GetStringByColor(0x0000FF00u), "0000ff00");
    EXPECT_EQ(GetStringByColor(0u), "00000000");
    EXPECT_EQ(GetStringByColor(0xFFFACADEu), "fffacade");
    EXPECT_EQ(GetColorByString(GetStringByColor(0x12ABCDEFu)), 0x12ABCDEFu);
}

TEST(ColorTest, PackingRoundsTiesToEvenAndKeepsTheLowByte)
{
    EXPECT_EQ(SYS::PackColor(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF8000u);
    EXPECT_EQ(SYS::PackColor(1.0f, 0.0f, 0.0f), 0xFFFF0000u);
    // 0.5 / 255 × 255 = 0.5 and 2.5 / 255 × 255 = 2.5: ties go to the even neighbour.
    EXPECT_EQ(SYS::PackColor(0.5f / 255.0f, 2.5f / 255.0f, 0.0f, 0.0f), 0x00000200u);
    // Nothing is clamped. Red becomes -1, whose low byte is FF, and green becomes 256, whose low
    // byte is 0.
    EXPECT_EQ(SYS::PackColor(-1.0f / 255.0f, 256.0f / 255.0f, 0.0f, 0.0f), 0x00FF0000u);
}

TEST(ColorTest, HsvSectorsGiveTheirPrimaries)
{
    // At 30 degrees green is halfway up between red and yellow: 0.5 × 255 = 127.5, which rounds to
    // 128 or 0x80.
    const std::vector<std::pair<float, std::uint32_t>> hues = {
        {0.0f, 0xFFFF0000u},   {60.0f, 0xFFFFFF00u},  {120.0f, 0xFF00FF00u},
        {180.0f, 0xFF00FFFFu}, {240.0f, 0xFF0000FFu}, {300.0f, 0xFFFF00FFu},
        {30.0f, 0xFFFF8000u},
    };
    for (const auto& [hue, expected] : hues) {
        SCOPED_TRACE(hue);
        EXPECT_EQ(SYS::HsvToColor(hue, 1.0f, 1.0f, 1.0f), expected);
    }
    // With saturation 0 the hue has no influence and the three channels equal the value.
    EXPECT_EQ(SYS::HsvToColor(200.0f, 0.0f, 0.5f, 0.0f), 0x00808080u);
    // Past the last sector, and for hues no sector holds, the last formula applies.
    EXPECT_EQ(SYS::HsvToColor(360.0f, 1.0f, 1.0f, 1.0f), 0xFFFF00FFu);
    // The alpha byte does not depend on the hue, so it is the part that can be compared here.
    EXPECT_EQ(SYS::HsvToColor(std::numeric_limits<float>::infinity(), 1.0f, 1.0f, 1.0f) >> 24, 0xFFu);
}

TEST(ColorTest, RgbaArithmeticWorksChannelByChannel)
{
    const SYS::Rgba a(0.1f, 0.2f, 0.3f, 0.4f);
    const SYS::Rgba b(0.4f, 0.3f, 0.2f, 0.1f);
    ExpectChannels(a + b, 0.5f, 0.5f, 0.5f, 0.5f);
    ExpectChannels(a - b, -0.3f, -0.1f, 0.1f, 0.3f);
    ExpectChannels(a * 2.0f, 0.2f, 0.4f, 0.6f, 0.8f);
    // Adding b and taking a away again leaves b, and the factor 10 makes it 4, 3, 2, 1. Invert
    // replaces each channel, alpha included, by 1 minus itself, and results outside 0 to 1 are
    // kept.
    SYS::Rgba c = a;
    c += b;
    c -= a;
    c *= 10.0f;
    ExpectChannels(c, 4.0f, 3.0f, 2.0f, 1.0f);
    c.Invert();
    ExpectChannels(c, -3.0f, -2.0f, -1.0f, 0.0f);
}

TEST(ColorTest, LerpGoesFromTheFirstColourToTheSecond)
{
    const SYS::Rgba black(0, 0, 0, 1);
    const SYS::Rgba white(1, 1, 1, 1);
    ExpectChannels(SYS::Rgba::Lerp(black, white, 0.25f), 0.25f, 0.25f, 0.25f, 1.0f);
    // The static form returns a new colour, whereas the member form moves the object itself
    // towards its argument.
    SYS::Rgba moving = black;
    moving.Lerp(white, 1.0f);
    ExpectChannels(moving, 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST(ColorTest, RgbaTextAndValidity)
{
    const SYS::Rgba color(1.0f, 0.5f, 0.0f, 1.0f);
    // ToString scales by 255 without rounding, so 0.5 shows as 127.5, while ToRawString prints the
    // stored fractions.
    EXPECT_EQ(color.ToString(), "255 127.5 0 255");
    EXPECT_EQ(color.ToRawString(), "1 0.5 0 1");
    EXPECT_TRUE(color.IsValid());
    EXPECT_TRUE(SYS::Rgba(0, 0, 0, 0).IsValid());
    EXPECT_FALSE(SYS::Rgba(1.5f, 0, 0, 1).IsValid());
    EXPECT_FALSE(SYS::Rgba(0, -0.01f, 0, 1).IsValid());
    // NaN fails every ordered comparison, so the range check has to be written in a way that
    // rejects it.
    EXPECT_FALSE(SYS::Rgba(0, 0, std::nanf(""), 1).IsValid());
}

TEST(ColorTest, RgbaPropertiesAreFourFloatsOfTheConfiguration)
{
    TST::TempDir dir;
    SYS_Option option;
    ASSERT_TRUE(option.LoadWritable(dir.Join("colours.cfg")));
    ASSERT_TRUE(option.UseSection("Look"));
    SYS::Rgba value(0.1f, 0.2f, 0.3f, 0.4f);
    // Neither a null configuration nor a missing key touches the value, so callers can put their
    // default in it beforehand.
    SYS::GetRgbaProperty(static_cast<SYS_Option*>(nullptr), "Tint", value);
    SYS::GetRgbaProperty(&option, "Tint", value);
    ExpectChannels(value, 0.1f, 0.2f, 0.3f, 0.4f);

    EXPECT_FALSE(SYS::SetRgbaProperty(&option, "", value));
    EXPECT_FALSE(SYS::SetRgbaProperty(static_cast<SYS_Option*>(nullptr), "Tint", value));
    EXPECT_TRUE(SYS::SetRgbaProperty(&option, "Tint", SYS::Rgba(1, 0.5f, 0, 1)));
    // The stored text marks the floats with an f and ends in a space, a form that GetRgbaProperty
    // has to read back.
    EXPECT_STREQ(option.GetString("Tint", ""), "1.f 0.5f 0.f 1.f ");
    SYS::GetRgbaProperty(&option, "Tint", value);
    ExpectChannels(value, 1, 0.5f, 0, 1);

    // Too few components: the read fails and the value stays.
    EXPECT_TRUE(option.SetString("Short", "0.5 0.5"));
    SYS::GetRgbaProperty(&option, "Short", value);
    ExpectChannels(value, 1, 0.5f, 0, 1);
}
