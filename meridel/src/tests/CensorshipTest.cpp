#include "meridel/src/Censorship.h"

#include <string>

#include <gtest/gtest.h>

#include "meridel/src/CensorshipComponent.h"
#include "meridel/src/CensorshipCreator.h"
#include "meridel/src/CodePoints.h"
#include "meridel/src/RadixTree.h"
#include "meridel/src/tests/support/CityFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Meridel::Censorship;
using Meridel::CodePoints;
using TST::LogCapture;

CodePoints Decode(const std::string& text)
{
    return Meridel::DecodeUtf8(text.data(), text.size());
}

TEST(CensorshipUtf8Test, DecodesEveryLengthAndSkipsMalformedBytes)
{
    // 1 to 4 byte forms, and the old 5- and 6-byte ones.
    const std::string text = "a\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\xF8\x88\x80\x80\x80\xFC\x84\x80\x80\x80\x80";
    const CodePoints decoded = Decode(text);
    ASSERT_EQ(decoded.size(), 6u);
    EXPECT_EQ(decoded[1], 0xE9u);
    EXPECT_EQ(decoded[2], 0x2028u);
    EXPECT_EQ(decoded[3], 0x1F600u);
    EXPECT_EQ(decoded[4], 0x200000u);
    EXPECT_EQ(decoded[5], 0x4000000u);
    EXPECT_EQ(Meridel::EncodeUtf8(decoded), text);

    // A stray continuation, a cut sequence, an overlong form and 0xFF: each
    // bad lead byte goes, what follows it still decodes.
    EXPECT_EQ(Meridel::EncodeUtf8(Decode("x\x80y\xC3z\xC0\xAFw\xFF")), "xyzw");
    const CodePoints kept = Meridel::DecodeUtf8("a\x80", 2, true);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], Meridel::kMalformedCodePoint);
}

TEST(RadixTreeTest, LongestMatch)
{
    Meridel::RadixTree tree;
    EXPECT_EQ(tree.LongestMatch(Decode("abc"), 0), -1);
    EXPECT_EQ(tree.Insert(Decode("ab")), 2u);
    tree.Insert(Decode("xabcd"), 1);
    const CodePoints text = Decode("zabcdx");
    EXPECT_EQ(tree.LongestMatch(text, 0), -1);
    EXPECT_EQ(tree.LongestMatch(text, 1), 4);
    EXPECT_EQ(tree.LongestMatch(Decode("abcx"), 0), 2);
    EXPECT_EQ(tree.LongestMatch(text, 6), -1);
}

class CensorshipTest : public ::testing::Test
{
protected:
    std::string Apply(const std::string& line) { return censorship.ApplyCensorship(line); }

    Censorship censorship;
    TST::TempDir dir;
};

TEST_F(CensorshipTest, FilteringCases)
{
    struct Case
    {
        const char* words;
        const char* white;
        const char* replacement;
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        // The repeated letters collapse for matching; the whole stretch is one replacement.
        {"bad", "", "***", "so baaad", "so ***"},
        {"bad", "", "***", "bad bad", "*** ***"},
        // Without a replacement the word disappears, its neighbours stay.
        {"bad", "", "", "a bad day", "a  day"},
        // Zeros at the end are not collapsed: "10" does not match "1000" ...
        {"10$", "", "#", "pay 1000", "pay 1000"},
        {"10\\b", "", "#", "pay 1000", "pay 1000"},
        // ... while before a letter they are, and the output still shows them.
        {"10a", "", "#", "1000a", "#"},
        {"ba", "", "#", "xbbaa", "x#"},
        // A white-listed word containing a censored one is kept.
        {"bad", "badge", "***", "my badge is bad", "my badge is ***"},
        {"bad", "badge", "***", "badges", "badges"},
        // Comments and empty lines.
        {"## bad\n\nfox", "", "!", "bad fox", "bad !"},
        {"#x", "", "!", "a#x", "a!"},
        // A run before a digit keeps its repeats, a run of digits before a
        // letter does not; a final run of CJK characters is kept.
        {"a1", "", "!", "aa1", "a!"},
        {"1a", "", "!", "11a", "!"},
        {"^\xE4\xB8\x80$", "", "!", "\xE4\xB8\x80\xE4\xB8\x80", "\xE4\xB8\x80\xE4\xB8\x80"},
        {"^a$", "", "!", "aa", "!"},
        {"", "", "!", "", ""},
    };
    for (const Case& c : cases) {
        Censorship filter;
        filter.AddCensorshipStr(c.words);
        filter.AddWhiteListStr(c.white);
        filter.SetReplacementString(c.replacement);
        EXPECT_EQ(filter.ApplyCensorship(c.line), c.expected) << c.words << " / " << c.white << " on " << c.line;
    }
}

TEST_F(CensorshipTest, WordFileWithByteOrderMarkAndCrLf)
{
    const std::string path = dir.WriteFile("words.txt", "\xEF\xBB\xBF" "bad\r\nugly\r\n(\r\nworse");
    LogCapture log;
    censorship.AddCensorship(path);
    EXPECT_EQ(censorship.GetPatternCount(), 0u);  // read at the next apply
    censorship.SetReplacementString("-");
    EXPECT_EQ(Apply("bad ugly worse ok"), "- - - ok");
    EXPECT_EQ(censorship.GetPatternCount(), 3u);
    // CR LF ends two lines: "(" is the fifth.
    EXPECT_TRUE(log.Contains("Censorship: error when compiling regex \"(\"; at line 5", "ERROR",
                             "Quarrow.Meridel.Censorship"))
        << log.Dump();
    bool detail = false;
    for (const TST::LogEntry& entry : log.Entries())
        detail = detail || entry.message.rfind("Regex error is: ", 0) == 0;
    EXPECT_TRUE(detail) << log.Dump();
    // The queue is emptied: a second apply does not read the file again.
    Apply("x");
    EXPECT_EQ(censorship.GetPatternCount(), 3u);
}

TEST_F(CensorshipTest, UnreadableAndMissingFiles)
{
    LogCapture log;
    censorship.AddCensorship(dir.Join("missing.txt"));
    censorship.AddWhiteList(dir.MakeDir("folder"));
    censorship.AddCharacterTransformation(dir.Join("missing.txt"));
    censorship.AddCharacterTransformation(dir.WriteFile("short.txt", "a"));
    EXPECT_EQ(Apply("abc"), "abc");
    EXPECT_EQ(censorship.GetTransformationCount(), 0u);
    EXPECT_EQ(log.Count("Cannot open file \"" + dir.Join("folder") + "\"", "ERROR"), 1) << log.Dump();
}

TEST_F(CensorshipTest, TransformationsInOrderAndResetKeepsWhiteList)
{
    censorship.AddCensorshipStr("c");
    censorship.AddCharacterTransformationStr("ab\n");
    censorship.AddCharacterTransformation(dir.WriteFile("t.txt", "bc\n"));
    censorship.SetReplacementString("*");
    // a -> b -> c matches; elsewhere the typed character comes back.
    EXPECT_EQ(Apply("xay"), "x*y");
    censorship.AddCensorshipStr("zzz");
    EXPECT_EQ(Apply("xdy"), "xdy");

    censorship.AddWhiteListStr("keep");
    censorship.ResetCensorship();
    EXPECT_EQ(censorship.GetPatternCount(), 0u);
    EXPECT_EQ(censorship.GetTransformationCount(), 0u);
    EXPECT_EQ(censorship.GetWhitePatternCount(), 1u);
    censorship.AddCensorshipStr("e");
    EXPECT_EQ(Apply("keep ee"), "keep *");
}

TEST_F(CensorshipTest, TransformationFormat)
{
    // Later pairs replace earlier ones; equal pairs, "##" and malformed pairs
    // are dropped; a single character pairs with its line end; the rest of
    // a line is ignored; blank lines are skipped.
    censorship.AddCharacterTransformationStr("xy\n##\nqq\n\xFFz\nxw and more\n\n\np\nuv");
    censorship.AddCensorshipStr("w\nu\n#");
    censorship.SetReplacementString("!");
    EXPECT_EQ(Apply("x u q z v #"), "! u q z v !");
    // "p" became a line end, which matches nothing here.
    EXPECT_EQ(Apply("p"), "p");
}

TEST_F(CensorshipTest, WordTrieAfterPatterns)
{
    censorship.GetWordTrie().Insert(Decode("fish"));
    censorship.SetReplacementString("~");
    EXPECT_EQ(Apply("big fiiish"), "big ~");
}

TEST_F(CensorshipTest, MalformedLineAndReplacementDoNotFail)
{
    censorship.AddCensorshipStr("bad");
    censorship.SetReplacementString("\xFF*\xC3");
    EXPECT_EQ(Apply("\x80so \xFE" "bad\xC3"), "so *");

    // Old 5- and 6-byte forms give values beyond Unicode; the ICU traits
    // still match around them.
    Censorship wide;
    wide.AddCensorshipStr("(?i)x\\W\n\\Wz");
    wide.SetReplacementString("!");
    EXPECT_EQ(wide.ApplyCensorship("X\xFC\x84\x80\x80\x80\x80 \xF8\x88\x80\x80\x80z"), "! !");
}

TEST_F(CensorshipTest, OutputIsValidUtf8)
{
    censorship.AddCensorshipStr("bad");
    censorship.SetReplacementString("\xF8\x88\x80\x80\x80*");
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        const char* line;
        std::string out;
    } rows[] = {
        {"a\xF8\x88\x80\x80\x80z", "a" + fffd + "z"},          // 5-byte form
        {"a\xFC\x84\x80\x80\x80\x80z", "a" + fffd + "z"},      // 6-byte form
        {"a\xF4\x90\x80\x80z", "a" + fffd + "z"},              // above U+10FFFF
        {"a\xED\xA0\x80z", "a" + fffd + "z"},                  // lone surrogate
        {"\xED\xBF\xBF bad", fffd + " " + fffd + "*"},          // and in the replacement
        {"a\xF4\x8F\xBF\xBFz", "a\xF4\x8F\xBF\xBFz"},          // U+10FFFF stays
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Apply(row.line), row.out);
    }
}

TEST_F(CensorshipTest, MatcherLimitIsCaughtPerPattern)
{
    // Catastrophic backtracking exceeds the matcher's limit on this line.
    censorship.AddCensorshipStr("(a*)*b");
    censorship.SetReplacementString("#");
    LogCapture log;
    // A run before a digit is not collapsed, so the pattern sees all of it.
    const std::string line = std::string(40, 'a') + "1 xy";
    censorship.AddCensorshipStr("xy");
    const std::string filtered = Apply(line);
    EXPECT_EQ(filtered, std::string(40, 'a') + "1 #");
    bool reported = false;
    for (const TST::LogEntry& entry : log.Entries())
        reported = reported || (entry.level == "ERROR" && entry.logger == "Quarrow.Meridel.Censorship");
    EXPECT_TRUE(reported) << log.Dump();
}

class CensorshipLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        creator = Meridel::CensorshipCreator::GetInstance();
        creator->RegisterLuaFunctions(lua.state);
    }
    void TearDown() override
    {
        while (Meridel::CensorshipCreator::PeekInstance())
            Meridel::CensorshipCreator::ReleaseInstance();
    }

    MeridelTest::LuaFixture lua;
    Meridel::CensorshipCreator* creator = nullptr;
};

TEST_F(CensorshipLuaTest, ScriptsCreateUseAndRemove)
{
    ASSERT_TRUE(lua.Run("c = Meridel.Censorship:CreateCensorship()\n"
                        "c:AddCensorshipStr('bad')\n"
                        "c:SetReplacementString('***')\n"
                        "out = c:ApplyCensorship('so baaad')\n"))
        << lua.lastError;
    EXPECT_STREQ(lua.Global("out").GetString(), "so ***");
    EXPECT_EQ(creator->GetCensorshipCount(), 1u);

    EXPECT_FALSE(lua.Run("c:AddCensorshipStr({})"));

    ASSERT_TRUE(lua.Run("Meridel.Censorship:RemoveCensorship(5)\n"
                        "Meridel.Censorship:RemoveCensorship({__object = 1})"))
        << lua.lastError;
    EXPECT_EQ(creator->GetCensorshipCount(), 1u);
    ASSERT_TRUE(lua.Run("Meridel.Censorship:RemoveCensorship(c)")) << lua.lastError;
    EXPECT_EQ(creator->GetCensorshipCount(), 0u);
    // The kept table is refused rather than reaching the deleted filter.
    EXPECT_FALSE(lua.Run("c:ApplyCensorship('x')"));
    EXPECT_TRUE(lua.Run("Meridel.Censorship:RemoveCensorship(c)")) << lua.lastError;
}

TEST_F(CensorshipLuaTest, ExistingTablesAreKept)
{
    Meridel::CensorshipCreator::ReleaseInstance();
    ASSERT_TRUE(lua.Run("Meridel = { other = 1 }")) << lua.lastError;
    creator = Meridel::CensorshipCreator::GetInstance();
    creator->RegisterLuaFunctions(lua.state);
    ASSERT_TRUE(lua.Run("assert(Meridel.other == 1)\n"
                        "local c = Meridel.Censorship:CreateCensorship()\n"
                        "assert(c:ApplyCensorship('hi') == 'hi')"))
        << lua.lastError;
}

TEST(CensorshipComponentTest, CountedCreator)
{
    ASSERT_EQ(Meridel::CensorshipCreator::PeekInstance(), nullptr);
    Meridel::CensorshipComponent component;
    EXPECT_STREQ(component.GetName(), "Censorship");
    EXPECT_EQ(component.GetPriority(), 1001u);
    // The component reads nothing of the initializer.
    GAF::GameInitializer& initializer = *static_cast<GAF::GameInitializer*>(static_cast<void*>(&component));
    EXPECT_TRUE(component.Initialize(initializer));
    EXPECT_TRUE(component.Initialize(initializer));
    Meridel::CensorshipCreator* creator = Meridel::CensorshipCreator::PeekInstance();
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->GetReferenceCount(), 2);
    component.Release();
    EXPECT_EQ(Meridel::CensorshipCreator::PeekInstance(), creator);
    component.Release();
    EXPECT_EQ(Meridel::CensorshipCreator::PeekInstance(), nullptr);
}

} // namespace
