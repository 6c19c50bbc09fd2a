/*
 * Checks that scrambled text comes back unchanged, both as UTF-16 and as UTF-8. Each UTF-16 unit
 * takes four scrambled bytes, none of them zero. The bytes come from two halves with one unit each
 * per unit of text, and the joined form holds the whole first half before the second.
 */
#include "library/dev/src/sys/Scrambler.h"

#include <string>

#include <gtest/gtest.h>

TEST(ScramblerTest, TextsComeBackAsUtf8)
{
    // The emoji is a surrogate pair: two units, so 8 scrambled bytes, but 4 bytes of UTF-8. The
    // last row gives its lengths because its embedded zero would otherwise end the text.
    const std::pair<std::u16string, std::string> rows[] = {
        {u"", ""},
        {u"secret", "secret"},
        {u"p\u00e4ssw\u00f6rd", "p\xc3\xa4ssw\xc3\xb6rd"},
        {u"\u20ac\u4e2d\u0600\uffff", "\xe2\x82\xac\xe4\xb8\xad\xd8\x80\xef\xbf\xbf"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string(u"a\u0000\u00ff\u0100\u00fe", 5), std::string("a\0\xc3\xbf\xc4\x80\xc3\xbe", 8)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.second);
        const std::string joined = SYS::ScrambleText(row.first);
        EXPECT_EQ(joined.size(), 4 * row.first.size());
        EXPECT_EQ(joined.find('\0'), std::string::npos);
        EXPECT_EQ(SYS::UnscrambleToWide(joined), row.first);
        EXPECT_EQ(SYS::UnscrambleText(joined), row.second);
    }
}

TEST(ScramblerTest, EveryUnitValueSurvivesAndNoByteIsZero)
{
    // This includes surrogates without a partner, so the comparison is made on UTF-16 units and
    // not on UTF-8.
    std::u16string all;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit)
        all.push_back(static_cast<char16_t>(unit));
    // The same text scrambles differently from call to call, so one round would not show enough.
    for (int round = 0; round < 4; ++round) {
        const std::string joined = SYS::ScrambleText(all);
        ASSERT_EQ(joined.find('\0'), std::string::npos);
        ASSERT_EQ(SYS::UnscrambleToWide(joined), all);
    }
}

TEST(ScramblerTest, SameTextScramblesDifferently)
{
    const std::u16string text = u"the same password";
    const std::string first = SYS::ScrambleText(text);
    const std::string second = SYS::ScrambleText(text);
    EXPECT_NE(first, second);
    EXPECT_EQ(SYS::UnscrambleText(first), SYS::UnscrambleText(second));
}

TEST(ScramblerTest, HalvesJoinLowByteFirst)
{
    std::u16string a, b;
    SYS::ScrambleToHalves(u"xy", a, b);
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    const std::string joined = SYS::JoinHalves(a, b);
    ASSERT_EQ(joined.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(joined[0]), a[0] & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(joined[1]), a[0] >> 8);
    // The second half starts at byte 4, after two units of two bytes each.
    EXPECT_EQ(static_cast<unsigned char>(joined[4]), b[0] & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(joined[7]), b[1] >> 8);
    EXPECT_EQ(SYS::UnscrambleToWide(joined), u"xy");
}

TEST(ScramblerTest, ForeignBytesGiveTextWithoutFailing)
{
    // Odd lengths and bytes the scrambler never writes.
    for (const std::string& joined : {std::string("\xff"), std::string("\xff\xff\xff"), std::string(7, '\xf3'),
                                      std::string("\x01\x02\x03\x04\x05\x06", 6)}) {
        SCOPED_TRACE(joined.size());
        const std::u16string text = SYS::UnscrambleToWide(joined);
        // Four bytes make one unit and a remainder is dropped: 1, 3, 7 and 6 bytes give 0, 0, 1
        // and 1 units.
        EXPECT_EQ(text.size(), joined.size() / 4);
        // The content is unspecified for such bytes; the call just has to return.
        SYS::UnscrambleText(joined);
    }
}
