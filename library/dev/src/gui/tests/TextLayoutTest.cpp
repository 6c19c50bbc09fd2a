// Text blocks, widget texts and the debug stream over a fixed-metric font:
// advance 10, height 12, line spacing 14.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/Stream.h"
#include "library/dev/src/gui/TextBlock.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WidgetText.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/sys/Unicode.h"

namespace {

// Remembers what it draws and the clip it was drawn under.
class RecordingFont : public GUI::FixedMetricFont
{
public:
    // The numbers expected in the tests follow from these metrics: n characters are 10 * n wide,
    // and n lines are 12 + 14 * (n - 1) high, so two lines give 26.
    RecordingFont() : FixedMetricFont(12.0f, 10.0f, 12.0f, nullptr, 14) {}
    void DrawChar(char16_t c, int32_t x, int32_t y, uint32_t) const override
    {
        // Nothing reaches the screen; the character is only noted. The override is const, which is
        // why the lists are mutable. They grow until a test clears them, so a test that renders
        // twice has to clear what it wants to check again.
        drawn.push_back(c);
        positions.emplace_back(x, y);
        // Without a window handler no clip is noted, so clips can be shorter than drawn.
        if (const GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
            clips.push_back(gui->GetClipRect());
    }
    std::string Drawn() const { return SYS::Unicode::ToUtf8(drawn); }
    mutable std::u16string drawn;
    mutable std::vector<std::pair<int32_t, int32_t>> positions;
    mutable std::vector<GUI::WidgetRect> clips;
};

// Gives each test its own window handler with an 800 by 600 screen and a font whose records start
// out empty. The handler is a singleton and is released afterwards, so settings such as a
// switched-off GUI drawing do not reach the next test.
class TextLayoutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gui = GUI::WindowHandler::GetInstance();
        gui->SetScreenSize(800, 600);
    }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }
    // Widens byte by byte, without decoding, so it is meant for ASCII text only.
    static std::u16string W(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

    RecordingFont font;
    GUI::WindowHandler* gui = nullptr;
};

TEST_F(TextLayoutTest, BlocksSplitAtLineFeedsOrWrapKeepingThem)
{
    GUI::TextBlock block;
    // A line feed at the very end opens no third line here, and the lines do not contain their
    // line feeds. The wrapped text further down behaves differently in both respects.
    block.SetText(W("ab\ncd\n"), font);
    ASSERT_EQ(block.GetLines().size(), 2u);
    EXPECT_EQ(block.GetLines()[1].text, W("cd"));
    EXPECT_EQ(block.GetHeight(), 12 + 14);
    EXPECT_EQ(block.GetWidth(), 20u);
    block.SetText(W(""), font);
    EXPECT_TRUE(block.GetLines().empty());
    EXPECT_EQ(block.GetHeight(), 0);
    block.SetText(W("a\r\n"), font);
    EXPECT_EQ(block.GetLines()[0].text, W("a\r")) << "carriage returns stay";

    // A width of 0 sets no limit, so the words stay together. The line keeps its line feed, and
    // the feed at the end opens an empty last line, which counts in the height.
    // GetLengthWithoutLineFeed then gives 7 of the 8 characters.
    block.SetWrappedText(W("one two\n"), font, 0);
    ASSERT_EQ(block.GetLines().size(), 2u);
    EXPECT_EQ(block.GetLines()[0].text, W("one two\n"));
    EXPECT_EQ(block.GetLines()[1].text, W(""));
    EXPECT_EQ(block.GetHeight(), 12 + 14);
    EXPECT_EQ(GUI::GetLengthWithoutLineFeed(block.GetLines()[0]), 7u);
}

TEST_F(TextLayoutTest, ElidingCutsOnlyWhatIsTooWideAndANarrowWidthCutsTheEllipsis)
{
    GUI::TextBlock block;
    block.SetText(W("abcdefgh\nab"), font);
    // 60 pixels hold six characters; the ellipsis takes three of them, which leaves abc.
    block.Elide(font, 60);
    EXPECT_TRUE(block.IsElided());
    EXPECT_EQ(block.GetLines()[0].text, W("abc..."));
    EXPECT_EQ(block.GetLines()[0].width, 60u);
    EXPECT_EQ(block.GetLines()[1].text, W("ab")) << "a line that fits keeps its text";
    EXPECT_EQ(block.GetWidth(), 60u);

    block.SetText(W("abcdefgh"), font);
    block.Elide(font, 20);
    EXPECT_EQ(block.GetLines()[0].text, W("..")) << "the ellipsis itself is cut";
    block.SetText(W("ab"), font);
    block.Elide(font, 60);
    EXPECT_FALSE(block.IsElided());

    // Cuts the string in place and returns the width that is left: 25 pixels hold two whole
    // characters, so 20.
    std::u16string text = W("abcd");
    EXPECT_EQ(GUI::TextBlock::TruncateToWidth(text, font, 25), 20u);
    EXPECT_EQ(text, W("ab"));
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesAndNeverGoesNegative)
{
    GUI::TextBlock block;
    block.SetText(W("abcde\nabcdefghijkl"), font);
    GUI::WidgetRect rectangle;
    rectangle.width = 101;
    rectangle.height = 10;
    // The first argument is horizontal, with 2 for centred and 3 for right; the second is
    // vertical, with 2 for centred and 3 for bottom. Centring 50 in 101 gives 51 / 2 = 25, rounded
    // down. The second line is 120 wide and the whole text 26 high in a height of 10, so both
    // offsets would be negative and become 0.
    block.Align(2, 3, font, rectangle);
    EXPECT_EQ(block.GetLines()[0].x, 25) << "50 pixels centred in 101";
    EXPECT_EQ(block.GetLines()[1].x, 0) << "wider than the rectangle";
    EXPECT_EQ(block.GetLines()[0].y, 0) << "a taller text at the bottom starts at the top";
    EXPECT_EQ(block.GetLines()[1].y, 14);
    rectangle.height = 100;
    // Right-aligned, the first line starts at 101 - 50 = 51.
    block.Align(3, 2, font, rectangle);
    EXPECT_EQ(block.GetLines()[0].x, 51);
    EXPECT_EQ(block.GetLines()[0].y, (100 - 26) / 2);
}

TEST_F(TextLayoutTest, WidgetTextMarksOnlyRealChangesAndUpdatesOnDemand)
{
    GUI::WidgetText text;
    text.SetFont(&font);
    text.SetWordWrap(false);
    text.SetText(std::string("ab\ncd\n"));
    text.SetRect(0, 0, 200, 100);
    // No update is asked for: the getter itself brings the layout up to date with the text, font
    // and rectangle set before.
    EXPECT_EQ(text.GetTextHeight(), 26);
    EXPECT_EQ(text.GetBlock().GetLines().size(), 2u);
    EXPECT_EQ(text.GetUtf8Text(), "ab\ncd\n");
    // In UTF-8 the byte E9 opens a three-byte sequence, but t cannot continue one, so decoding
    // fails and each byte becomes the code point of the same value.
    text.SetText(std::string("\xE9t\xE9")); // not UTF-8: Latin-1
    EXPECT_EQ(text.GetText(), std::u16string(u"\u00e9t\u00e9"));

    GUI::WidgetText empty;
    empty.SetFont(&font);
    empty.SetRect(5, 7, 100, 20);
    // With no line to stand on, the caret takes the corner of the rectangle.
    EXPECT_TRUE(empty.GetBlock().GetLines().empty());
    EXPECT_EQ(empty.GetCaretX(), 5);
    EXPECT_EQ(empty.GetCaretY(), 7);

    text.SetAlignment("Qt::AlignHCenter|Qt::AlignBottom");
    EXPECT_EQ(text.GetHorizontalAlignment(), 2);
    EXPECT_EQ(text.GetVerticalAlignment(), 3);
    // A null font is ignored and the font set before stays.
    text.SetFont(nullptr);
    EXPECT_EQ(text.GetFont(), &font);
}

TEST_F(TextLayoutTest, ACaretOutsideALineEditsRectangleScrollsTheText)
{
    GUI::WidgetText edit;
    edit.SetFont(&font);
    edit.SetWordWrap(false);
    edit.SetCaretMode(true);
    edit.SetText(std::string(40, 'x'));
    edit.SetRect(0, 0, 200, 20);
    // The caret stands at 30 * 10 = 300, which is 100 beyond the right edge, so the content moves
    // left by 100 and the caret lands on the edge at 200.
    edit.SetCaretIndex(30);
    EXPECT_EQ(edit.GetContentRect().x, -100) << "caret at 300 in 200";
    EXPECT_EQ(edit.GetCaretX(), 200);
    // The shift is worked out afresh for the new index: 5 * 10 = 50 lies inside without any shift,
    // so the earlier -100 does not linger.
    edit.SetCaretIndex(5);
    EXPECT_EQ(edit.GetContentRect().x, 0) << "inside: no shift";
    edit.SetCaretIndex(1000);
    EXPECT_EQ(edit.GetCaretLine(), 0);
    EXPECT_EQ(edit.GetCaretX(), 200) << "past the end: at the end of the line";
}

TEST_F(TextLayoutTest, CaretLinesAndIndexesAcrossLines)
{
    GUI::WidgetText text;
    text.SetFont(&font);
    // The line feeds count as characters: the lines start at 0, 4 and 8, and the text length is
    // 10.
    text.SetText(std::string("abc\ndef\ngh"));
    text.SetRect(0, 0, 300, 100);
    ASSERT_EQ(text.GetBlock().GetLines().size(), 3u);
    text.SetCaretIndex(100);
    EXPECT_EQ(text.GetCaretLine(), 2) << "past the end lies on the last line";
    EXPECT_EQ(text.GetCaretLineStart(), 8u);
    EXPECT_EQ(text.IndexBelow(1), 10u) << "below the last line: the text length";
    text.SetCaretIndex(1);
    EXPECT_EQ(text.IndexAbove(1), 0u) << "above the first line: 0";
    // Index 1 is the second character of its line, and so is 5 in the line that starts at 4.
    EXPECT_EQ(text.IndexBelow(1), 5u);
    EXPECT_EQ(text.GetCaretLineStart(), 0u);
    // The end of a line lies before its line feed, which is at index 3.
    EXPECT_EQ(text.GetCaretLineEnd(), 3u);
    text.SetCaretIndex(5);
    EXPECT_EQ(text.GetCaretLineStart(), 4u);
    EXPECT_EQ(text.GetCaretY(), 14);

    // Between two characters the nearer gap wins, and the exact middle goes to the left: 15 gives
    // 1, 16 gives 2. Values beyond either side are clamped, and 1000 stops at 3, before the line
    // feed.
    struct Row
    {
        int32_t x;
        uint32_t index;
    } const rows[] = {{15, 1}, {16, 2}, {0, 0}, {-3, 0}, {1000, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(text.IndexAtX(0, row.x), row.index);
    }
    EXPECT_EQ(text.IndexAtX(2, 1000), 10u) << "the last line gives its end";
}

TEST_F(TextLayoutTest, DividingKeepsTheLinesThatFit)
{
    GUI::WidgetText text;
    text.SetFont(&font);
    text.SetWordWrap(false);
    text.SetText(std::string("a\nb\nc\nd"));
    // Divide leaves the first lines in the text and returns the rest. The third line starts at 28,
    // within 30, so it is kept although it ends at 40. The kept lines are joined without their
    // line feeds.
    text.SetRect(0, 0, 100, 100);
    // ceil((14 + 30 - 12) / 14) = 3 lines.
    EXPECT_EQ(text.Divide(30), std::u16string(u"d"));
    EXPECT_EQ(text.GetText(), std::u16string(u"abc"));

    // The last argument is the line spacing. The line count above comes from dividing by it, so a
    // value of -1 needs its own answer: nothing is cut off and the remainder is empty.
    GUI::FixedMetricFont flat(12.0f, 10.0f, 12.0f, nullptr, -1);
    GUI::WidgetText unspaced;
    unspaced.SetFont(&flat);
    unspaced.SetWordWrap(false);
    unspaced.SetText(std::string("a\nb"));
    unspaced.SetRect(0, 0, 100, 100);
    EXPECT_EQ(unspaced.Divide(1), std::u16string()) << "a spacing below 1 keeps every line";
}

TEST_F(TextLayoutTest, RenderingClipsATextLargerThanItsRectangle)
{
    GUI::WidgetText text;
    text.SetFont(&font);
    text.SetWordWrap(false);
    text.SetText(std::string("abcdefghij"));
    // The text is 100 wide in a rectangle of 50. A recorded clip of width 0 stands for no clip.
    text.SetRect(10, 20, 50, 12);
    text.Render(0xFFFFFFFFu);
    ASSERT_FALSE(font.clips.empty());
    EXPECT_EQ(font.clips[0].x, 10);
    EXPECT_EQ(font.clips[0].width, 50u);
    EXPECT_EQ(gui->GetClipRect().width, 0u) << "popped afterwards";
    // Characters outside the rectangle are still handed to the font; cutting them off is left to
    // the clip.
    EXPECT_EQ(font.Drawn(), "abcdefghij");

    font.clips.clear();
    text.SetRect(10, 20, 200, 12);
    text.Render(0xFFFFFFFFu);
    ASSERT_FALSE(font.clips.empty());
    EXPECT_EQ(font.clips[0].width, 0u) << "a text that fits needs no clip";

    font.drawn.clear();
    gui->SetGuiDrawing(false);
    text.Render(0xFFFFFFFFu);
    EXPECT_TRUE(font.drawn.empty());
}

TEST_F(TextLayoutTest, StreamsFormatNumbersAndMoveTheirCursor)
{
    {
        GUI::Stream stream(5, 6);
        stream.SetFont(&font);
        // Numbers are written with one decimal, so 3.14159 becomes 3.1.
        stream << 3.14159 << ' ' << SPM::V2d(1.0f, 2.0f);
        EXPECT_EQ(font.Drawn(), "3.1 (1.0,2.0)");
        EXPECT_EQ(stream.GetLineHeight(), 12u);
        const int32_t before = stream.GetX();
        // The four letters advance 40 and the line feed adds no width, but the text counts as two
        // lines, which raises the line height to 26. The single '\n' character below moves down by
        // that height.
        stream << std::string("ab\ncd");
        EXPECT_EQ(stream.GetX(), before + 40) << "a line feed inside a string does not break the line";
        EXPECT_EQ(stream.GetLineHeight(), 26u);
        stream << '\n';
        EXPECT_EQ(stream.GetX(), 5);
        EXPECT_EQ(stream.GetY(), 6 + 26);
        // Replaces the font's advance of 10, so the cursor goes from 5 to 8.
        stream.SetAdvance(3);
        stream << 'z';
        EXPECT_EQ(stream.GetX(), 8);
        // The casts choose the overload. A null string or texture leaves the cursor where it is.
        stream << static_cast<const char*>(nullptr);
        stream << static_cast<const GUI::Texture*>(nullptr);
        EXPECT_EQ(stream.GetX(), 8);
    }
    font.drawn.clear();
    GUI::Stream silent(0, 0);
    // Without a font, output neither draws nor moves the cursor.
    silent.SetFont(nullptr);
    silent << "nothing";
    EXPECT_EQ(silent.GetX(), 0);
    silent.SetDebugFont();
    EXPECT_EQ(silent.GetFont(), nullptr) << "no debug font: the current one stays";
    EXPECT_TRUE(font.drawn.empty());
}

} // namespace
