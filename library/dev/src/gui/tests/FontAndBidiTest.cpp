// Fonts by name, the fixed-metric font's glyph cells, and the display order
// of text in the GUI's direction.
#include <gtest/gtest.h>

#include "dpy/AbstractTexture.h"
#include "gui/BidiLayout.h"
#include "gui/FixedMetricFont.h"
#include "gui/FontHandler.h"
#include "gui/WindowHandler.h"
#include "testsupport/LogCapture.h"

namespace {

TEST(FontAndBidiTest, FontsAreFoundByTheNameTheyWereAddedUnder)
{
    TST::LogCapture log;
    GUI::FontHandler* const fonts = GUI::FontHandler::GetInstance();
    GUI::FixedMetricFont* const font = new GUI::FixedMetricFont(12.0f, 8.0f, 16.0f, nullptr);
    fonts->AddFont("FontNPC", font);
    EXPECT_EQ(fonts->GetFont("FontNPC"), font);
    EXPECT_EQ(fonts->GetFont("FontPlayer"), nullptr);
    EXPECT_EQ(log.Count("Unable to load font \"FontPlayer\"", "WARN", "Quarrow.GUI"), 1);
    fonts->RemoveFont("FontNPC");
    EXPECT_EQ(fonts->GetFont("FontNPC"), nullptr);
    GUI::FontHandler::ReleaseInstance();
}

TEST(FontAndBidiTest, FixedMetricGlyphsSitInCellsAndControlCharactersHaveNone)
{
    GUI::FixedMetricFont font(12.0f, 8.0f, 16.0f, nullptr);
    EXPECT_TRUE(font.HasGlyph(u'A'));
    EXPECT_EQ(font.GetGlyphTopLeft(u'A').x, float(0x41 % 16) * 8.0f);
    EXPECT_EQ(font.GetGlyphTopLeft(u'A').y, float(0x41 / 16) * 16.0f);
    EXPECT_EQ(font.GetGlyphBottomRight(u'A').x, font.GetGlyphTopLeft(u'A').x + 8.0f);
    EXPECT_EQ(font.GetAdvance(u'A'), 8.0f);
    EXPECT_EQ(font.GetSize(), 12.0f);
    // A character without a glyph: zero metrics and the unit rectangle.
    EXPECT_FALSE(font.HasGlyph(u'\n'));
    EXPECT_EQ(font.GetAdvance(u'\n'), 0.0f);
    EXPECT_EQ(font.GetGlyphHeight(u'\n'), 0.0f);
    EXPECT_EQ(font.GetGlyphTopLeft(u'\n').x, 0.0f);
    EXPECT_EQ(font.GetGlyphBottomRight(u'\n').y, 1.0f);
}

TEST(FontAndBidiTest, TextIsOrderedInTheWindowHandlersDirection)
{
    const std::u16string mixed = u"ab \u05d0\u05d1";
    EXPECT_FALSE(GUI::BidiLayout::IsDrawingRightToLeft());
    EXPECT_EQ(GUI::BidiLayout::Reorder(mixed), u"ab \u05d1\u05d0");
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->SetRightToLeft(true);
    EXPECT_TRUE(GUI::BidiLayout::IsDrawingRightToLeft());
    EXPECT_EQ(GUI::BidiLayout::Reorder(mixed), u"\u05d1\u05d0 ab");
    EXPECT_EQ(GUI::BidiLayout::Reorder(u""), u"");
    GUI::WindowHandler::ReleaseInstance();
}

} // namespace
