/*
 * Checks the conversions between UTF-8, UTF-16, Latin-1 and the ANSI code page, then the script
 * classes and the case-insensitive ordering. Expected values are written as explicit bytes and
 * code units, so a result does not depend on how a terminal or an editor shows the text.
 * Destinations are often filled with "stale" before a call, which exposes a conversion that
 * returns without touching its output. Strict conversions report bad input through a false result
 * and an empty destination, while characters the target cannot hold are replaced and the call
 * still succeeds. The tests share two constant samples and keep no other common state, except for
 * the process locale, which one of them changes and puts back.
 */
#include "library/dev/src/sys/Unicode.h"

#include <clocale>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/LogCapture.h"

namespace U = SYS::Unicode;

namespace {

// "é€😀" in UTF-8 and UTF-16.
const std::string utf8Sample = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
// The last character lies above U+FFFF and takes two UTF-16 units, so this sample has 4 units
// against 9 bytes (2 + 3 + 4) in UTF-8.
const std::u16string utf16Sample = u"\u00E9\u20AC\U0001F600";

} // namespace

TEST(UnicodeTest, Utf8AndUtf16ConvertBothWays)
{
    std::u16string wide;
    EXPECT_TRUE(U::Utf8ToWide(utf8Sample, wide));
    EXPECT_EQ(wide, utf16Sample);
    std::string narrow;
    U::ToUtf8(utf16Sample, narrow);
    EXPECT_EQ(narrow, utf8Sample);
    EXPECT_EQ(U::ToUtf8(u"plain"), "plain");

    // The length is given because a string built from a plain literal would end at the zero byte.
    // The conversion has to go by the size of the source, not by a terminator.
    const std::string withZero("a\0b", 3);
    EXPECT_TRUE(U::Utf8ToWide(withZero, wide));
    EXPECT_EQ(wide, std::u16string(u"a\0b", 3));
}

TEST(UnicodeTest, EmptySourcesSucceedWithEmptyDestinations)
{
    std::u16string wide = u"stale";
    std::string narrow = "stale";
    EXPECT_TRUE(U::Utf8ToWide("", wide));
    EXPECT_TRUE(wide.empty());
    U::ToUtf8(u"", narrow);
    EXPECT_TRUE(narrow.empty());
    // The previous call emptied the string, so it is filled again. Otherwise the check after the
    // next call would pass even if that call did nothing.
    narrow = "stale";
    EXPECT_TRUE(U::AnsiToUtf8("", narrow));
    EXPECT_TRUE(narrow.empty());
    wide = u"stale";
    EXPECT_TRUE(U::AnsiToWide("", wide));
    EXPECT_TRUE(wide.empty());
    narrow = "stale";
    EXPECT_TRUE(U::WideToAnsi(u"", narrow));
    EXPECT_TRUE(narrow.empty());
    narrow = "stale";
    U::Utf8ToLatin1("", narrow);
    EXPECT_TRUE(narrow.empty());
}

TEST(UnicodeTest, IllFormedUtf8IsRejected)
{
    // The overlong form C0 AF would decode to 0x2F, which has a one-byte form. ED A0 80 would give
    // 0xD800, a surrogate, and F4 90 80 80 would give 0x110000, one past the last code point. In
    // the last row E9 announces a three-byte sequence, but the text ends there.
    const std::map<std::string, std::string> cases = {
        {"lone continuation", "a\x80z"},
        {"cut sequence", "\xE2\x82"},
        {"overlong slash", "\xC0\xAF"},
        {"encoded surrogate", "\xED\xA0\x80"},
        {"above U+10FFFF", "\xF4\x90\x80\x80"},
        {"Latin-1 e acute", "caf\xE9"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::u16string wide = u"stale";
        EXPECT_FALSE(U::Utf8ToWide(bytes, wide));
        EXPECT_TRUE(wide.empty());
        std::string latin1 = "stale";
        // The result of this conversion is seen through the destination alone: ill-formed input
        // leaves it empty instead of holding the part converted so far.
        U::Utf8ToLatin1(bytes, latin1);
        EXPECT_TRUE(latin1.empty());
    }
}

TEST(UnicodeTest, UnpairedSurrogateBecomesReplacementWithoutWarning)
{
    TST::LogCapture capture;
    std::string narrow;
    U::ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x", narrow);
    EXPECT_EQ(narrow, "\xEF\xBF\xBDx");
    EXPECT_FALSE(capture.Contains("ToUtf8 failed"));
}

TEST(UnicodeTest, Utf8OrLatin1FallsBackByteForByte)
{
    std::u16string wide;
    // E9 alone is not valid UTF-8, so the text is taken as Latin-1 and becomes U+00E9. The valid
    // sample below must be decoded as UTF-8 instead: 4 units, not one for each of its 9 bytes.
    U::Utf8OrLatin1ToWide("\xE9", wide);
    EXPECT_EQ(wide, std::u16string(1, char16_t(0xE9)));
    U::Utf8OrLatin1ToWide(utf8Sample, wide);
    EXPECT_EQ(wide, utf16Sample);

    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += char(byte);
    U::Latin1ToWide(allBytes, wide);
    // A fatal check, since the loop below indexes the string up to 255.
    ASSERT_EQ(wide.size(), 256u);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(wide[byte], char16_t(byte));
}

TEST(UnicodeTest, Utf8ToLatin1GivesOneBytePerCharacter)
{
    const std::map<std::string, std::pair<std::string, std::string>> cases = {
        {"e acute", {"\xC3\xA9", "\xE9"}},
        {"no-break space", {"\xC2\xA0", "\xA0"}},
        {"ASCII", {"Abc 1", "Abc 1"}},
        {"euro", {"\xE2\x82\xAC", "?"}},
        {"outside the BMP", {"\xF0\x9F\x98\x80", "?"}},
        {"two-byte above U+00FF", {"\xC4\x80", "?"}},
        {"mixed", {"a\xC3\xBF\xE2\x82\xAC\xF0\x9F\x98\x80z", "a\xFF??z"}},
    };
    for (const auto& [name, io] : cases) {
        SCOPED_TRACE(name);
        std::string latin1;
        U::Utf8ToLatin1(io.first, latin1);
        EXPECT_EQ(latin1, io.second);
    }
}

// The ANSI code page is Windows-1252: its row 0x80-0x9F holds punctuation,
// the euro and a few letters where Latin-1 has control characters.
TEST(UnicodeTest, AnsiIsWindows1252)
{
    // The key is unsigned so that bytes from 0x80 stay positive: the trace prints 128 for 0x80,
    // not a negative number.
    const std::map<unsigned char, char16_t> cases = {
        {0x41, u'A'},     {0x80, 0x20AC}, {0x82, 0x201A}, {0x8A, 0x0160}, {0x8C, 0x0152}, {0x96, 0x2013},
        {0x99, 0x2122},   {0x9C, 0x0153}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto& [byte, unit] : cases) {
        SCOPED_TRACE(int(byte));
        const std::string ansi(1, char(byte));
        std::u16string wide;
        EXPECT_TRUE(U::AnsiToWide(ansi, wide));
        EXPECT_EQ(wide, std::u16string(1, unit));
        std::string back;
        EXPECT_TRUE(U::WideToAnsi(std::u16string(1, unit), back));
        EXPECT_EQ(back, ansi);
    }

    std::string narrow;
    EXPECT_TRUE(U::AnsiToUtf8("caf\xE9 \x80", narrow));
    EXPECT_EQ(narrow, "caf\xC3\xA9 \xE2\x82\xAC");
    // C5 B8 decodes to U+0178, which the code page holds at 0x9F. Latin-1 has no byte for it, so
    // this tells the two encodings apart.
    EXPECT_TRUE(U::Utf8ToAnsi("\xE2\x82\xAC 5 \xC5\xB8", narrow));
    EXPECT_EQ(narrow, "\x80 5 \x9F");
}

TEST(UnicodeTest, EveryDefinedAnsiByteRoundTrips)
{
    // These five bytes have no character in the code page and would fail the whole conversion.
    // Without them and the zero byte, 250 bytes remain, and each has to give one unit and come
    // back unchanged.
    const std::string undefined = "\x81\x8D\x8F\x90\x9D";
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        if (undefined.find(char(byte)) == std::string::npos)
            all += char(byte);
    std::u16string wide;
    ASSERT_TRUE(U::AnsiToWide(all, wide));
    EXPECT_EQ(wide.size(), all.size());
    std::string back;
    EXPECT_TRUE(U::WideToAnsi(wide, back));
    EXPECT_EQ(back, all);
}

// An undefined byte is an invalid sequence: the conversion fails and leaves
// nothing behind.
TEST(UnicodeTest, UndefinedAnsiBytesFailTheConversion)
{
    // The last two texts put valid characters before and after the bad byte, to show that no
    // converted part is left in the destination.
    for (const std::string text : {"\x81", "\x8D", "\x8F", "\x90", "\x9D", "caf\xE9\x81", "\x81z"}) {
        SCOPED_TRACE(text);
        std::u16string wide = u"stale";
        EXPECT_FALSE(U::AnsiToWide(text, wide));
        EXPECT_TRUE(wide.empty());
        std::string narrow = "stale";
        EXPECT_FALSE(U::AnsiToUtf8(text, narrow));
        EXPECT_TRUE(narrow.empty());
    }
    // Ill-formed UTF-8 fails the first step of the way back.
    std::string narrow = "stale";
    EXPECT_FALSE(U::Utf8ToAnsi("caf\xE9", narrow));
    EXPECT_TRUE(narrow.empty());
}

TEST(UnicodeTest, CharactersWithoutAnAnsiByteBecomeOneQuestionMarkEach)
{
    // Unlike an undefined byte on the way in, a character without a byte is no failure here: the
    // call returns true. A surrogate pair counts as one character, so "a", the pair and "b" are 4
    // units but give the 3 bytes "a?b". An unpaired half gets a '?' of its own and must not
    // swallow the unit after it.
    const std::map<std::string, std::pair<std::u16string, std::string>> cases = {
        {"outside the code page", {u"A\u0100B", "A?B"}},
        {"C1 control the code page lacks", {std::u16string(1, char16_t(0x81)), "?"}},
        {"surrogate pair", {u"a\U0001F600b", "a?b"}},
        {"two pairs", {u"\U0001F600\U0001F601", "??"}},
        {"lone low surrogate", {std::u16string(1, char16_t(0xDC00)) + u"x", "?x"}},
        {"lone high surrogate inside", {u"x" + std::u16string(1, char16_t(0xD800)) + u"y", "x?y"}},
        {"lone high surrogate at the end", {u"\u20AC" + std::u16string(1, char16_t(0xD800)), "\x80?"}},
        {"only unknown characters", {u"\u4E2D\u6587", "??"}},
    };
    for (const auto& [name, io] : cases) {
        SCOPED_TRACE(name);
        std::string narrow;
        EXPECT_TRUE(U::WideToAnsi(io.first, narrow));
        EXPECT_EQ(narrow, io.second);
    }
    std::string narrow;
    // The UTF-8 is valid, so the first step succeeds and the missing character is replaced in the
    // second. E4 B8 AD is U+4E2D, which the code page lacks.
    EXPECT_TRUE(U::Utf8ToAnsi("\xE4\xB8\xAD \xC3\xA9", narrow));
    EXPECT_EQ(narrow, "? \xE9");
}

// The code page does not follow the process's locale.
TEST(UnicodeTest, AnsiCodePageIgnoresTheLocale)
{
    // With a null locale the call just asks for the current setting. The answer is copied because
    // a later setlocale may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8"}) {
        // A locale that is not installed gives null and leaves the setting as it was, so it is
        // skipped rather than counted as a failure.
        if (!std::setlocale(LC_ALL, locale))
            continue;
        SCOPED_TRACE(locale);
        std::u16string wide;
        EXPECT_TRUE(U::AnsiToWide("\x80\xE9", wide));
        EXPECT_EQ(wide, u"\u20AC\u00E9");
        std::string narrow;
        EXPECT_TRUE(U::WideToAnsi(u"\u20AC\u00E9", narrow));
        EXPECT_EQ(narrow, "\x80\xE9");
    }
    // The locale belongs to the whole process and would carry over into later tests. The checks
    // above do not abort the test when they fail, so this line is still reached.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(UnicodeTest, ScriptClassesFollowTheirRanges)
{
    // Most rows sit on the edges of a range, the last unit inside and the first one outside:
    // 0x02FF is class 1 and 0x0300 class 0. One-unit gaps count too, such as 0x32FF between 0x32FE
    // and 0x3300.
    const std::map<int, int> cases = {
        {0x000A, 0}, {0x001F, 0}, {0x0020, 1}, {0x00E9, 1}, {0x02FF, 1}, {0x0300, 0}, {0x05FF, 0},
        {0x0600, 2}, {0x06FF, 2}, {0x0700, 0}, {0xFB4F, 0}, {0xFB50, 2}, {0xFDFD, 2}, {0xFDFE, 0},
        {0xFE6F, 0}, {0xFE70, 2}, {0xFEFC, 2}, {0xFEFD, 0}, {0x3000, 3}, {0x30FF, 3}, {0x3100, 0},
        {0x3200, 3}, {0x32FE, 3}, {0x32FF, 0}, {0x3300, 3}, {0x33FF, 3}, {0x3400, 3}, {0x4DBF, 3},
        {0x4DC0, 0}, {0x4E00, 3}, {0x9FFF, 3}, {0xA000, 0}, {0xF8FF, 0}, {0xF900, 3}, {0xFAFF, 3},
        {0xFB00, 0}, {0xFFFF, 0},
    };
    for (const auto& [unit, expected] : cases) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(U::GetScriptClass(char16_t(unit)), expected);
    }
}

TEST(UnicodeTest, CaseInsensitiveOrderFoldsOnlyAsciiLetters)
{
    // Two keys are equal for a map when neither is less than the other, so equality is checked in
    // both directions.
    const SYS::CaseInsensitiveLess less;
    EXPECT_FALSE(less("Texture", "TEXTURE"));
    EXPECT_FALSE(less("TEXTURE", "Texture"));
    EXPECT_TRUE(less("abc", "abcd"));
    EXPECT_FALSE(less("abcd", "abc"));
    // Folding decides this one: 'C' sorts before 'D', while the raw bytes would put 'a' (0x61)
    // after 'A' (0x41).
    EXPECT_TRUE(less("abc", "ABD"));
    EXPECT_FALSE(less("", ""));
    EXPECT_TRUE(less("", "a"));
    // Bytes from 0x80 compare as negative values, before ASCII letters.
    EXPECT_TRUE(less("\xC3\xA9", "a"));
    EXPECT_FALSE(less("a", "\xC3\xA9"));
    // Upper-casing puts '_' (0x5F) after letters: "A_" orders after "AB" once folded.
    EXPECT_TRUE(less("ab", "a_"));
    // Non-ASCII bytes do not fold: é and É stay different.
    EXPECT_TRUE(less("\xC3\x89", "\xC3\xA9") != less("\xC3\xA9", "\xC3\x89"));
}

TEST(UnicodeTest, CaseInsensitiveMapMergesKeysThatDifferInCase)
{
    std::map<std::string, int, SYS::CaseInsensitiveLess> textures;
    textures["Models/Wall.dds"] = 1;
    // The comparator finds the first key equal to this one, so the assignment replaces the value 1
    // by 2 and adds no entry.
    textures["MODELS/WALL.DDS"] = 2;
    textures["models/floor.dds"] = 3;
    // The size is checked before the lookup below, because operator[] inserts a key it does not
    // find.
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures["models/wall.DDS"], 2);
}
