#include "sys/Unicode.h"

#include <clocale>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/LogCapture.h"

namespace U = SYS::Unicode;

namespace {

// "é€😀" in UTF-8 and UTF-16.
const std::string utf8Sample = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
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
    U::Utf8OrLatin1ToWide("\xE9", wide);
    EXPECT_EQ(wide, std::u16string(1, char16_t(0xE9)));
    U::Utf8OrLatin1ToWide(utf8Sample, wide);
    EXPECT_EQ(wide, utf16Sample);

    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += char(byte);
    U::Latin1ToWide(allBytes, wide);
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

// Under the "C" locale the code page is UTF-8 (the test programs never set a
// locale): ANSI texts are then UTF-8 texts.
TEST(UnicodeTest, AnsiCodePageOfTheCLocaleIsUtf8)
{
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    std::u16string wide;
    EXPECT_TRUE(U::AnsiToWide(utf8Sample, wide));
    EXPECT_EQ(wide, utf16Sample);
    std::string narrow;
    EXPECT_TRUE(U::WideToAnsi(utf16Sample, narrow));
    EXPECT_EQ(narrow, utf8Sample);
    EXPECT_TRUE(U::AnsiToUtf8(utf8Sample, narrow));
    EXPECT_EQ(narrow, utf8Sample);
    EXPECT_TRUE(U::Utf8ToAnsi(utf8Sample, narrow));
    EXPECT_EQ(narrow, utf8Sample);

    narrow = "stale";
    EXPECT_FALSE(U::AnsiToWide("caf\xE9", wide));
    EXPECT_TRUE(wide.empty());
    EXPECT_FALSE(U::AnsiToUtf8("caf\xE9", narrow));
    EXPECT_TRUE(narrow.empty());
    EXPECT_FALSE(U::Utf8ToAnsi("caf\xE9", narrow));
    EXPECT_TRUE(narrow.empty());
    // A character no code page can hold becomes the default character.
    EXPECT_TRUE(U::WideToAnsi(std::u16string(1, char16_t(0xDC00)), narrow));
    EXPECT_EQ(narrow, "?");
}

TEST(UnicodeTest, ScriptClassesFollowTheirRanges)
{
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
    const SYS::CaseInsensitiveLess less;
    EXPECT_FALSE(less("Texture", "TEXTURE"));
    EXPECT_FALSE(less("TEXTURE", "Texture"));
    EXPECT_TRUE(less("abc", "abcd"));
    EXPECT_FALSE(less("abcd", "abc"));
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
    textures["MODELS/WALL.DDS"] = 2;
    textures["models/floor.dds"] = 3;
    EXPECT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures["models/wall.DDS"], 2);
}
