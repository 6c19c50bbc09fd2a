// Drawing strings and wrapped lines through any font's DrawChar.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/AbstractFont.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace {

using Drawn = std::tuple<char16_t, int32_t, int32_t>;

// Every character advances 10 and lines are 14 apart; draws are recorded.
class RecordingFont : public GUI::AbstractFont
{
public:
    void DrawChar(char16_t c, int32_t x, int32_t y, uint32_t colour) const override
    {
        // DrawChar is const in the base class, so the record it writes to has to be mutable.
        drawn.emplace_back(c, x, y);
        lastColour = colour;
    }
    bool IsLoaded() const override { return loaded; }
    float GetCharAdvance(char16_t) const override { return 10.0f; }
    int32_t GetLineSpacing() const override { return 14; }
    uint8_t GetHeight() const override { return 12; }
    mutable std::vector<Drawn> drawn;
    mutable uint32_t lastColour = 0;
    bool loaded = true;
};

class FontDrawTest : public GUI::Testing::ScreenFixture
{
protected:
    // Clears the record first, so the result holds the draws of this call alone. It is returned as
    // a copy, which later draws leave unchanged.
    std::vector<Drawn> Draw(const std::u16string& text, int32_t x, int32_t y)
    {
        font.drawn.clear();
        GUI::AbstractFont::DrawString(font, text.data(), text.data() + text.size(), x, y, 0xFF112233u);
        return font.drawn;
    }
    RecordingFont font;
};

TEST_F(FontDrawTest, StringsAdvanceThePenSkipInvisiblesAndReturnAtLineFeeds)
{
    // The line feed draws nothing. It takes the pen back to the starting x of 5 and down by the
    // line spacing, 7 + 14 = 21.
    EXPECT_EQ(Draw(u"ab\ncd", 5, 7), (std::vector<Drawn>{{u'a', 5, 7}, {u'b', 15, 7}, {u'c', 5, 21}, {u'd', 15, 21}}));
    EXPECT_EQ(font.lastColour, 0xFF112233u);
    EXPECT_EQ(Draw(u"a\u202Eb\uFEFF\u202Dc", 0, 0), (std::vector<Drawn>{{u'a', 0, 0}, {u'b', 10, 0}, {u'c', 20, 0}}));
    font.loaded = false;
    EXPECT_TRUE(Draw(u"abc", 0, 0).empty());
}

TEST_F(FontDrawTest, RightToLeftRunsEndWhereALeftToRightOneWouldStart)
{
    gui->SetRightToLeft(true);
    // The run is 30 wide, so the first character is drawn at 30 - 10 = 20 and the pen steps back
    // until the last one lands on the given x.
    EXPECT_EQ(Draw(u"abc", 0, 0), (std::vector<Drawn>{{u'a', 20, 0}, {u'b', 10, 0}, {u'c', 0, 0}}));
    // Each line is a run of its own.
    EXPECT_EQ(Draw(u"ab\nc", 100, 0), (std::vector<Drawn>{{u'a', 110, 0}, {u'b', 100, 0}, {u'c', 100, 14}}));
    gui->SetRightToLeft(false);
}

TEST_F(FontDrawTest, LinesDrawAtTheOriginPlusTheirPlaceWithoutLineFeeds)
{
    // The values are text, width, x and y. The second line is drawn at 100 + 4 and 50 + 14, and
    // the line feed kept in the first text is not drawn.
    const std::vector<GUI::TextLine> lines{{u"ab\n", 20}, {u"c", 10, 4, 14}};
    GUI::AbstractFont::DrawTextLines(lines, font, 100, 50, 0xFFFFFFFFu);
    EXPECT_EQ(font.drawn, (std::vector<Drawn>{{u'a', 100, 50}, {u'b', 110, 50}, {u'c', 104, 64}}));
    font.drawn.clear();
    font.loaded = false;
    GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(font.drawn.empty());
}

// A label's lines are drawn every frame shown: lines without a break, longer
// than a string holds in place, take nothing from the heap.
TEST_F(FontDrawTest, LinesWithoutBreaksAreDrawnWithoutHeapBlocks)
{
    const std::vector<GUI::TextLine> lines{{u"Money: 1250 coins, Quest: none", 300},
                                           {u"Press Escape to leave the park", 300, 0, 14}};
    // Both texts have 30 characters, so the 21 calls record 21 * 60 = 1260 draws. The reserve of
    // 2400 keeps the recorder from growing and spoiling the measurement.
    font.drawn.reserve(40 * 60);
    // One call runs before the counter is read, so memory taken just once, on first use, is not
    // counted.
    GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 0; i < 20; ++i)
        GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    EXPECT_EQ(font.drawn.size(), 21u * 60u);
}

TEST_F(FontDrawTest, TextsDrawNothingWhileGuiDrawingIsOff)
{
    std::vector<GUI::TextLine> lines(1);
    lines[0].text = u"ab";
    lines[0].width = 20;
    gui->SetGuiDrawing(false);
    EXPECT_TRUE(Draw(u"abc", 0, 0).empty());
    GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    EXPECT_TRUE(font.drawn.empty());
    // The same lines draw both characters once drawing is on again, which shows that the switch,
    // and not the lines, kept the record empty.
    gui->SetGuiDrawing(true);
    GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    EXPECT_EQ(font.drawn.size(), 2u);
}

// The visibility test places the line where the root puts it on screen,
// while the pen stays in the root's own coordinates.
TEST_F(FontDrawTest, LinesAreClippedWhereTheRootPlacesThem)
{
    gui->SetScreenSize(800, 600);
    std::vector<GUI::TextLine> lines(2);
    lines[0].text = u"a";
    lines[0].width = 10;
    lines[1].text = u"b";
    lines[1].width = 10;
    lines[1].y = 300;
    GUI::WidgetRect clip;
    clip.x = 0;
    clip.y = 250;
    clip.width = 800;
    clip.height = 100;
    // The clip spans y 250 to 350 on screen. With the root at 0, the line at 300 is inside and the
    // one at 0 is not. With the root at 260 they stand at 560 and 260, so only the first is drawn,
    // still at pen position 0.
    gui->SetClipRect(clip);
    GUI::WidgetRect root;
    root.y = 0;
    {
        // The root's place holds only for this object's lifetime, so the draw has to stay inside
        // the braces.
        GUI::WindowHandler::ScopedRootRect placed(gui, root);
        GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    }
    EXPECT_EQ(font.drawn, (std::vector<Drawn>{{u'b', 0, 300}}));
    font.drawn.clear();
    root.y = 260;
    {
        GUI::WindowHandler::ScopedRootRect placed(gui, root);
        GUI::AbstractFont::DrawTextLines(lines, font, 0, 0, 0xFFFFFFFFu);
    }
    EXPECT_EQ(font.drawn, (std::vector<Drawn>{{u'a', 0, 0}}));
    // Puts an empty rectangle back, so this clip does not remain set on the handler.
    gui->SetClipRect(GUI::WidgetRect());
}

} // namespace
