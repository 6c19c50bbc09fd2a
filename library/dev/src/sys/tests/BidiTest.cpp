/*
 * Checks how BidiReorder turns logical UTF-16 text into screen order and how BidiSplitRuns cuts
 * text where the direction level changes. A reorder fills three outputs that belong together: the
 * visual text, a map from visual position to logical index, and the level at each visual position,
 * odd for right to left.
 */
#include "library/dev/src/sys/Bidi.h"

#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::u16string Hebrew = u"\u05D0\u05D1\u05D2";         // alef bet gimel
const std::u16string ArabicSalam = u"\u0633\u0644\u0627\u0645"; // seen lam alef meem

bool IsPresentationForm(char16_t unit)
{
    return (unit >= 0xFB50 && unit <= 0xFDFF) || (unit >= 0xFE70 && unit <= 0xFEFF);
}

} // namespace

TEST(BidiTest, LeftToRightTextIsUnchanged)
{
    for (const int direction : {1, 2}) {
        SCOPED_TRACE(direction);
        std::u16string visual;
        std::vector<int32_t> map;
        std::vector<uint8_t> levels;
        SYS::BidiReorder(u"Hello, world (1)", direction, visual, map, levels);
        EXPECT_EQ(visual, u"Hello, world (1)");
        std::vector<int32_t> identity(16);
        std::iota(identity.begin(), identity.end(), 0);
        EXPECT_EQ(map, identity);
        EXPECT_EQ(levels, std::vector<uint8_t>(16, 0));
    }
}

TEST(BidiTest, ArabicIsReversedAndShaped)
{
    std::u16string visual;
    std::vector<int32_t> map;
    std::vector<uint8_t> levels;
    SYS::BidiReorder(ArabicSalam, 0, visual, map, levels);
    ASSERT_EQ(visual.size(), 4u);
    for (const char16_t unit : visual)
        EXPECT_TRUE(IsPresentationForm(unit)) << std::hex << unsigned(unit);
    // Alef does not join to the letter after it, so the meem that follows it stands isolated. Lam
    // and alef stay two units here, not one ligature.
    EXPECT_EQ(visual[0], u'\uFEE1') << "isolated meem comes first on screen";
    EXPECT_EQ(visual[3], u'\uFEB3') << "initial seen comes last";
    EXPECT_EQ(map, (std::vector<int32_t>{3, 2, 1, 0}));
    EXPECT_EQ(levels, std::vector<uint8_t>(4, 1));
}

TEST(BidiTest, LatinWordKeepsItsOrderInsideRightToLeftLine)
{
    std::u16string visual;
    std::vector<int32_t> map;
    std::vector<uint8_t> levels;
    // Logical indexes: the first Hebrew word is 0 to 2, a space 3, abc 4 to 6, a space 7, the
    // second Hebrew word 8 and 9. Reversing the line puts 9 first, while abc at level 2 is
    // reversed twice and reads 4, 5, 6 again.
    const std::u16string text = Hebrew + u" abc " + u"\u05D3\u05D4";
    SYS::BidiReorder(text, 0, visual, map, levels);
    EXPECT_EQ(visual, u"\u05D4\u05D3 abc \u05D2\u05D1\u05D0");
    EXPECT_EQ(map, (std::vector<int32_t>{9, 8, 7, 4, 5, 6, 3, 2, 1, 0}));
    // Levels follow the visual positions.
    EXPECT_EQ(levels, (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 1, 1, 1, 1}));
}

TEST(BidiTest, DetectedDirectionAndMirroredBrackets)
{
    std::u16string visual;
    std::vector<int32_t> map;
    std::vector<uint8_t> levels;
    // The closing bracket, logical index 4, comes first on screen and is mirrored into an opening
    // one, so the visual text starts with an opening bracket again.
    SYS::BidiReorder(u"(" + Hebrew + u")", 7, visual, map, levels);
    EXPECT_EQ(visual, u"(\u05D2\u05D1\u05D0)");
    EXPECT_EQ(levels, std::vector<uint8_t>(5, 1));
}

TEST(BidiTest, EmptyAndUnusualTexts)
{
    std::u16string visual = u"old";
    std::vector<int32_t> map = {1};
    std::vector<uint8_t> levels = {1};
    SYS::BidiReorder(u"", 1, visual, map, levels);
    EXPECT_TRUE(visual.empty());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(levels.empty());

    // Indexes count code points: the emoji is one character.
    SYS::BidiReorder(u"a\U0001F600b", 1, visual, map, levels);
    EXPECT_EQ(visual, u"a\U0001F600b");
    EXPECT_EQ(map, (std::vector<int32_t>{0, 1, 2}));

    // A lone surrogate is replaced rather than breaking the line.
    SYS::BidiReorder(std::u16string(u"x") + char16_t(0xD800) + u"y", 1, visual, map, levels);
    EXPECT_EQ(visual, u"x\uFFFDy");
}

TEST(BidiTest, SplitRunsCutsWhereTheLevelChanges)
{
    // A space between the two scripts takes the level of the line, which follows the first letter:
    // it stays with abc in the first row and with the Hebrew in the second. The final dot of the
    // third row has the line's level too, so it is cut off from abc.
    const std::pair<std::u16string, std::vector<std::u16string>> rows[] = {
        {u"abc " + Hebrew, {u"abc ", Hebrew}},
        {Hebrew + u" abc", {Hebrew + u" ", u"abc"}},
        {Hebrew + u" abc.", {Hebrew + u" ", u"abc", u"."}},
        {u"plain", {u"plain"}},
    };
    for (const auto& row : rows) {
        std::vector<std::u16string> runs;
        SYS::BidiSplitRuns(row.first, runs);
        EXPECT_EQ(runs, row.second);
    }

    // A non-empty text appends its runs to what the vector holds, whereas an empty text clears the
    // vector.
    std::vector<std::u16string> runs = {u"kept"};
    SYS::BidiSplitRuns(u"more", runs);
    EXPECT_EQ(runs, (std::vector<std::u16string>{u"kept", u"more"}));
    SYS::BidiSplitRuns(u"", runs);
    EXPECT_TRUE(runs.empty());
}
