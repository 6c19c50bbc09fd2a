// Fonts by name, the fixed-metric font's glyph cells, and the display order
// of text in the GUI's direction.
#include <algorithm>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/gui/BidiLayout.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

TEST(FontAndBidiTest, FontsAreFoundByTheNameTheyWereAddedUnder)
{
    // The capture has to exist before the failing lookup, or the warning counted below would be
    // missed.
    TST::LogCapture log;
    GUI::FontHandler* const fonts = GUI::FontHandler::GetInstance();
    GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(12.0f, 8.0f, 16.0f, nullptr);
    fonts->AddFont("FontNPC", font);
    EXPECT_EQ(fonts->GetFont("FontNPC"), font);
    EXPECT_EQ(fonts->GetFont("FontPlayer"), nullptr);
    // The message names the font, so the lookup of "FontNPC" after its removal has no part in this
    // count.
    EXPECT_EQ(log.Count("Unable to load font \"FontPlayer\"", "WARN", "Quarrow.GUI"), 1);
    fonts->RemoveFont("FontNPC");
    EXPECT_EQ(fonts->GetFont("FontNPC"), nullptr);
    // Drops the shared handler, so fonts registered here do not reach later tests.
    GUI::FontHandler::ReleaseInstance();
}

TEST(FontAndBidiTest, FixedMetricGlyphsSitInCellsAndControlCharactersHaveNone)
{
    GUI::FixedMetricFont font(12.0f, 8.0f, 16.0f, nullptr);
    EXPECT_TRUE(font.HasGlyph(u'A'));
    // Cells lie 16 to a row. 'A' is 0x41 = 65, which gives column 1 and row 4, so the cell starts
    // at x 8 and y 64. The division is done on integers, before the conversion to float, to get a
    // whole row.
    EXPECT_EQ(font.GetGlyphSourceMin(u'A').x, float(0x41 % 16) * 8.0f);
    EXPECT_EQ(font.GetGlyphSourceMin(u'A').y, float(0x41 / 16) * 16.0f);
    EXPECT_EQ(font.GetGlyphSourceMax(u'A').x, font.GetGlyphSourceMin(u'A').x + 8.0f);
    EXPECT_EQ(font.GetCharAdvance(u'A'), 8.0f);
    EXPECT_EQ(font.GetSize(), 12.0f);
    // A character without a glyph: zero metrics and the unit rectangle.
    EXPECT_FALSE(font.HasGlyph(u'\n'));
    EXPECT_EQ(font.GetCharAdvance(u'\n'), 0.0f);
    EXPECT_EQ(font.GetCharHeight(u'\n'), 0.0f);
    EXPECT_EQ(font.GetGlyphSourceMin(u'\n').x, 0.0f);
    EXPECT_EQ(font.GetGlyphSourceMax(u'\n').y, 1.0f);
}

TEST(FontAndBidiTest, TextIsOrderedInTheWindowHandlersDirection)
{
    // The string is in reading order: Latin letters, a space, then two Hebrew letters. Left to
    // right, only the Hebrew pair is turned round. Right to left, the pair also moves to the left
    // end, while "ab" still reads forwards.
    const std::u16string mixed = u"ab \u05d0\u05d1";
    EXPECT_FALSE(GUI::BidiLayout::IsDrawingRightToLeft());
    EXPECT_EQ(GUI::BidiLayout::Reorder(mixed), u"ab \u05d1\u05d0");
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->SetRightToLeft(true);
    EXPECT_TRUE(GUI::BidiLayout::IsDrawingRightToLeft());
    EXPECT_EQ(GUI::BidiLayout::Reorder(mixed), u"\u05d1\u05d0 ab");
    EXPECT_EQ(GUI::BidiLayout::Reorder(u""), u"");
    // The direction lives in the shared handler. Releasing it keeps right-to-left from leaking
    // into tests that expect the default, such as the first check of this one.
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace

namespace {

// Every visible character advances 10; lines are 12 high, 14 apart.
const GUI::FixedMetricFont& TenPixelFont()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid in every test.
    static const GUI::FixedMetricFont font(12.0f, 10.0f, 12.0f, nullptr, 14);
    return font;
}

TEST(TextMeasureTest, WidthsSkipTheInvisibleCharacters)
{
    // U+202E adds no width, but U+202C counts like a visible character: with 'a' and 'b' it makes
    // three advances of 10. On the next line U+202D and U+FEFF are both skipped.
    EXPECT_EQ(GUI::AbstractFont::GetTextWidth(u"\u202Eab\u202C", TenPixelFont()), 30u);
    EXPECT_EQ(GUI::AbstractFont::GetTextWidth(u"\u202D\uFEFF", TenPixelFont()), 0u);
}

TEST(TextMeasureTest, TextsWrapAtWordsAndLongWordsAtCharacters)
{
    struct Row
    {
        std::u16string text;
        // A width of 0 means no limit, so only line feeds break the text.
        uint32_t width;
        std::vector<std::u16string> lines;
    };
    // Seven characters fill 70 exactly and stay whole. At 60 the break comes after the space,
    // which remains on the first line. A line feed also stays with the line it ends, and one at
    // the end of the text opens an empty last line.
    const std::vector<Row> rows = {
        {u"aaa bbb", 70, {u"aaa bbb"}},
        {u"aaa bbb", 60, {u"aaa ", u"bbb"}},
        {u"abcdefghijkl", 50, {u"abcde", u"fghij", u"kl"}},
        {u"aaa bbb ccc ddd eee", 0, {u"aaa bbb ccc ddd eee"}},
        {u"ab\n", 0, {u"ab\n", u""}},
        {u"a\nb", 100, {u"a\n", u"b"}},
        {u"", 50, {}},
        // Characters wider than the line: one a line, no empty line first.
        {u"ab", 5, {u"a", u"b"}},
        {u"x abc", 5, {u"x", u" ", u"a", u"b", u"c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()) + " at " + std::to_string(row.width));
        std::vector<std::u16string> lines;
        std::vector<std::vector<int32_t>> maps;
        std::vector<std::vector<uint8_t>> levels;
        GUI::AbstractFont::SplitTextInLines(row.text, TenPixelFont(), row.width, lines, maps, levels);
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(maps.size(), lines.size());
        EXPECT_EQ(levels.size(), lines.size());
    }
    // The last line counts its height of 12 and each line before it the spacing of 14. An empty
    // text still measures one line, though splitting it yields none.
    EXPECT_EQ(GUI::AbstractFont::GetTextHeight(u"ab\n", TenPixelFont(), 0), 14 + 12);
    EXPECT_EQ(GUI::AbstractFont::GetTextHeight(u"", TenPixelFont(), 0), 12);
    EXPECT_EQ(GUI::AbstractFont::GetLineCount(u"abcdefghijkl", TenPixelFont(), 50), 3);
    // A part of a text wraps on its own: "cdefgh" at 50 is two lines.
    const std::u16string text = u"abcdefghijkl";
    EXPECT_EQ(GUI::AbstractFont::GetTextHeight(text.data() + 2, text.data() + 8, TenPixelFont(), 50), 14 + 12);
    EXPECT_EQ(GUI::AbstractFont::GetTextHeight(text.data() + 2, text.data() + 2, TenPixelFont(), 50), 12);
    // The end pointer is exclusive: indices 2 to 4 are "cde", three advances of 10.
    EXPECT_EQ(GUI::AbstractFont::GetTextWidth(text.data() + 2, text.data() + 5, TenPixelFont()), 30u);
}

TEST(TextMeasureTest, LineMapsFollowTheWindowHandlersDirection)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    std::vector<std::u16string> lines;
    std::vector<std::vector<int32_t>> maps;
    std::vector<std::vector<uint8_t>> levels;
    GUI::AbstractFont::SplitTextInLines(u"ab \u05d0\u05d1", TenPixelFont(), 0, lines, maps, levels);
    ASSERT_EQ(lines.size(), 1u);
    // Each entry gives the index in the text of the character shown at that place. The levels are
    // in the same test: odd ones run right to left, so the two Hebrew letters have 1.
    EXPECT_EQ(maps[0], (std::vector<int32_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(levels[0], (std::vector<uint8_t>{0, 0, 0, 1, 1}));
    // Right to left, the Latin word is embedded in a right-to-left paragraph.
    gui->SetRightToLeft(true);
    // The same vectors are passed again. The size of 1 checked next shows that old results are
    // replaced, not added to.
    GUI::AbstractFont::SplitTextInLines(u"ab \u05d0\u05d1", TenPixelFont(), 0, lines, maps, levels);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(maps[0], (std::vector<int32_t>{4, 3, 2, 0, 1}));
    EXPECT_EQ(std::count(levels[0].begin(), levels[0].end(), uint8_t(2)), 2);
    GUI::WindowHandler::ReleaseInstance();
}

TEST(TextMeasureTest, MinimumWrapWidthAndScrollOffsets)
{
    // The widest part that cannot be broken decides, and its trailing space counts: "hello " needs
    // 60, "world" only 50. The Chinese text can break between any two characters, so one advance
    // is enough.
    EXPECT_EQ(GUI::AbstractFont::GetMinimumWrapWidth(TenPixelFont(), u"hello world"), 60u);
    EXPECT_EQ(GUI::AbstractFont::GetMinimumWrapWidth(TenPixelFont(), u"\u4F60\u597D\u4E16\u754C"), 10u);
    EXPECT_EQ(GUI::AbstractFont::GetMinimumWrapWidth(TenPixelFont(), u""), 0u);
    // The offset centres the caret in the view, 50 minus its position, held between 0 and 100 -
    // 300 = -200. Position 40 would give 10 and is held at 0, 120 gives -70, and 260 would give
    // -210 and is held at -200.
    EXPECT_EQ(GUI::AbstractFont::GetLineScrollOffset(100, 40, 300), 0);
    EXPECT_EQ(GUI::AbstractFont::GetLineScrollOffset(100, 120, 300), -70);
    EXPECT_EQ(GUI::AbstractFont::GetLineScrollOffset(100, 260, 300), -200);
}

} // namespace
