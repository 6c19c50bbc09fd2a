// The progress bar: the fill fraction, where the bar goes and which window
// of its texture it shows, signals and the set-by-user rules.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/ProgressBar.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"

namespace {

using GUI::Testing::QuadRecorder;

class ProgressBarTest : public GUI::Testing::ScreenFixture
{
protected:
    ProgressBarTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(32);
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        gui->SetScreenSize(800, 600);
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName("Bar");
        properties->SetRectangle(0.0f, 0.0f, 64.0f, 32.0f);
        barTexture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(barTexture);
    }
    void TearDown() override
    {
        GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(barTexture);
        delete barTexture;
        ScreenFixture::TearDown();
    }
    static void Place(GUI::Widget& widget, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        widget.SetPosition(x, y);
        widget.SetMinimumSize(w, h);
        widget.SetClampedWidth(w);
        widget.SetClampedHeight(h);
    }
    // The bar's quad: the frame itself draws nothing without texture or colour.
    static std::vector<QuadRecorder::Quad> Draw(GUI::ProgressBar& bar)
    {
        QuadRecorder recorder;
        bar.Draw();
        return recorder.quads;
    }

    DPY::CountingTexture sheet;
    GUI::Texture* barTexture = nullptr;
};

TEST_F(ProgressBarTest, FillFractionClampsAndCopesWithEmptyOrInvertedRanges)
{
    struct Case
    {
        float minimum, maximum, value, fraction;
    };
    const Case cases[] = {
        {0.0f, 100.0f, 50.0f, 0.5f},   {0.0f, 100.0f, 150.0f, 1.0f}, {0.0f, 100.0f, -5.0f, 0.0f},
        {5.0f, 5.0f, 5.5f, 0.5f},      {5.0f, 5.0f, 9.0f, 1.0f},     {10.0f, 0.0f, 10.25f, 0.25f},
        {10.0f, 0.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        GUI::ProgressBar bar;
        bar.SetMinimum(c.minimum);
        bar.SetMaximum(c.maximum);
        bar.SetValue(c.value);
        EXPECT_FLOAT_EQ(bar.GetFraction(), c.fraction) << c.minimum << ".." << c.maximum << " at " << c.value;
    }
}

TEST_F(ProgressBarTest, BarRectangleAndTextureWindowFollowOrientationReversalAndDirection)
{
    struct Case
    {
        uint32_t orientation;
        bool reversed;
        bool rightToLeft;
        uint32_t w, h;
        float value;
        float left, top, width, height;
        float u0, v0, u1, v1;
    };
    const Case cases[] = {
        {1, false, false, 200, 20, 50.0f, 10, 20, 100, 20, 0.0f, 0.0f, 0.5f, 1.0f},
        {1, false, false, 200, 20, 150.0f, 10, 20, 200, 20, 0.0f, 0.0f, 1.0f, 1.0f},
        {0, false, false, 40, 100, 30.0f, 10, 90, 40, 30, 0.0f, 0.7f, 1.0f, 1.0f},
        {0, true, false, 40, 100, 30.0f, 10, 20, 40, 30, 0.0f, 0.0f, 1.0f, 0.3f},
        {1, true, false, 200, 20, 25.0f, 160, 20, 50, 20, 0.75f, 0.0f, 1.0f, 1.0f},
        // Mirrored on the screen: the reversed bar's rectangle goes left, its
        // window keeps the texture's start.
        {1, true, true, 200, 20, 25.0f, 800 - 10 - 200, 20, 50, 20, 0.0f, 0.0f, 0.25f, 1.0f},
    };
    for (const Case& c : cases) {
        gui->SetRightToLeft(c.rightToLeft);
        GUI::ProgressBar bar;
        Place(bar, 10, 20, c.w, c.h);
        bar.SetOrientation(c.orientation);
        bar.SetReversed(c.reversed);
        bar.SetBarTexture(barTexture);
        bar.SetValue(c.value);
        const auto quads = Draw(bar);
        ASSERT_EQ(quads.size(), 1u) << c.orientation << c.reversed << c.rightToLeft;
        const QuadRecorder::Quad& q = quads[0];
        EXPECT_FLOAT_EQ(q.Left(), c.left) << c.orientation << c.reversed << c.rightToLeft;
        EXPECT_FLOAT_EQ(q.Top(), c.top);
        EXPECT_FLOAT_EQ(q.Width(), c.width);
        EXPECT_FLOAT_EQ(q.Height(), c.height);
        EXPECT_NEAR(q.u[0], c.u0, 1e-5f);
        EXPECT_NEAR(q.v[0], c.v0, 1e-5f);
        EXPECT_NEAR(q.u[3], c.u1, 1e-5f);
        EXPECT_NEAR(q.v[3], c.v1, 1e-5f);
    }
    gui->SetRightToLeft(false);
}

TEST_F(ProgressBarTest, NothingAtTheMinimumAndAPlainRectangleWithoutTexture)
{
    GUI::ProgressBar bar;
    Place(bar, 0, 0, 200, 20);
    bar.SetBarColor(0xFF00FF00u);
    EXPECT_TRUE(Draw(bar).empty()) << "value at the minimum";
    bar.SetValue(0.1f);
    auto quads = Draw(bar);
    ASSERT_EQ(quads.size(), 1u) << "slightly above: a bar truncated to 0 pixels is still drawn";
    EXPECT_FLOAT_EQ(quads[0].Width(), 0.0f);
    bar.SetValue(50.0f);
    quads = Draw(bar);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].colour, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(quads[0].Width(), 100.0f);

    // A nine-patch along the bar is stretched whole over the filled part.
    auto* const patch = new GUI::Tile3x3TextureProperties;
    patch->SetName("Patch");
    patch->SetRectangle(0.0f, 0.0f, 24.0f, 24.0f);
    patch->SetBlockSize(8, 8);
    GUI::Texture* const tiled = GUI::MakeTexture(&sheet, patch);
    bar.SetBarTexture(tiled);
    quads = Draw(bar);
    EXPECT_EQ(quads.size(), 9u);
    bar.SetBarTexture(nullptr);
    delete tiled;
}

// The loading card's bar sits in a dialog away from the screen's corner: the
// fill goes where the bar is on the screen, not at its offset in the parent.
TEST_F(ProgressBarTest, FillOfANestedBarIsDrawnInsideTheBarOnTheScreen)
{
    GUI::Container card;
    Place(card, 300, 200, 400, 100);
    GUI::ProgressBar* const bar = new GUI::ProgressBar;
    card.Insert(bar);
    Place(*bar, 20, 40, 200, 20);
    bar->SetBarColor(0xFF00FF00u);
    bar->SetValue(50.0f);
    const GUI::WidgetRect onScreen = bar->GetGlobalRect();
    ASSERT_EQ(onScreen.x, 320);
    ASSERT_EQ(onScreen.y, 240);
    const auto quads = Draw(*bar);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_FLOAT_EQ(quads[0].Left(), 320.0f);
    EXPECT_FLOAT_EQ(quads[0].Top(), 240.0f);
    EXPECT_FLOAT_EQ(quads[0].Width(), float(onScreen.width / 2)) << "half of the bar as it is drawn";
    EXPECT_FLOAT_EQ(quads[0].Height(), float(onScreen.height));
}

TEST_F(ProgressBarTest, SignalsAndSetByUserRules)
{
    GUI::ProgressBar bar;
    int changes = 0;
    bar.Connect(GUI::XMLVocabulary::Get().changedSignal, [&changes] { ++changes; });
    bar.SetValue(40.0f);
    bar.SetValue(40.0f);
    EXPECT_EQ(changes, 1);
    bar.SetValueIfNotSetByUser(70.0f);
    EXPECT_FLOAT_EQ(bar.GetValue(), 40.0f);
    bar.SetMaximum(80.0f);
    bar.SetMinimum(20.0f);
    EXPECT_EQ(changes, 1) << "the range emits nothing";
    EXPECT_FLOAT_EQ(bar.GetFraction(), 20.0f / 60.0f);
    bar.SetOrientation(7);
    EXPECT_EQ(bar.GetOrientation(), 0u);
    EXPECT_EQ(bar.GetHStretch(), 1u);
    EXPECT_EQ(bar.GetVStretch(), 0u);
}

TEST_F(ProgressBarTest, ScreenFilePropertiesAndARestyleKeepUserValues)
{
    GUI::ParsedXML* const parsed = Load(
        "bars.ui",
        "<widget class=\"QProgressBar\" name=\"Bar\">"
        "<property name=\"maximum\"><number>200</number></property>"
        "<property name=\"value\"><double>20</double></property>"
        "<property name=\"minimum\"><double>abc</double></property>"
        "<property name=\"orientation\"><enum>foo</enum></property>"
        "<property name=\"reversed\"><bool>True</bool></property>"
        "<property name=\"barColor\"><string>ff20c040</string></property>"
        "<property name=\"barTexture\"><pixmap>Bar</pixmap></property></widget>"
        "<widget class=\"QProgressBar\" name=\"Flat\">"
        "<property name=\"orientation\"><enum>Qt::Horizontal</enum></property></widget>");
    ASSERT_NE(parsed, nullptr);
    std::unique_ptr<GUI::Widget> loaded(parsed->LoadWidget("Bar", static_cast<GUI::Container*>(nullptr)));
    std::unique_ptr<GUI::Widget> flat(parsed->LoadWidget("Flat", static_cast<GUI::Container*>(nullptr)));
    auto* const bar = dynamic_cast<GUI::ProgressBar*>(loaded.get());
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->MaxValue(), 200.0f);
    EXPECT_FLOAT_EQ(bar->GetValue(), 20.0f);
    EXPECT_FLOAT_EQ(bar->MinValue(), 0.0f) << "a bad number leaves the minimum";
    EXPECT_EQ(bar->GetOrientation(), 0u);
    EXPECT_FALSE(bar->GetReversed()) << "only the exact text true";
    EXPECT_EQ(bar->GetBarTexture(), barTexture);
    EXPECT_EQ(bar->GetBarColor(), 0xFF20C040u) << "the fill's own colour";
    EXPECT_EQ(dynamic_cast<GUI::ProgressBar*>(flat.get())->GetOrientation(), 1u);

    bar->SetValue(100.0f);
    bar->Restyle();
    EXPECT_FLOAT_EQ(bar->GetValue(), 100.0f);
    EXPECT_FLOAT_EQ(bar->MaxValue(), 200.0f);
    EXPECT_FLOAT_EQ(bar->GetFraction(), 0.5f);
    EXPECT_EQ(bar->GetBarTexture(), barTexture);
}

class ProgressBarLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(ProgressBarLuaTest, MethodsReadNumbers)
{
    GUI::ProgressBar bar;
    Expose("bar", bar);
    Run("bar:SetMaxValue(10) bar:SetMinimum(2) bar:SetValue(6) v = bar:Value() m = bar:MaxValue() n = bar:GetMinimum()");
    EXPECT_EQ(Global("v").GetNumber(), 6);
    EXPECT_EQ(Global("m").GetNumber(), 10);
    EXPECT_EQ(Global("n").GetNumber(), 2);
    EXPECT_FLOAT_EQ(bar.GetFraction(), 0.5f);
    EXPECT_NE(Fail("bar:SetValue('x')").find("bad argument"), std::string::npos);
    EXPECT_FLOAT_EQ(bar.GetValue(), 6.0f);
}

} // namespace
