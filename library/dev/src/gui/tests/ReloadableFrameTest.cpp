// The reloadable frame: the step's clamp and the radial wipe, quadrant by
// quadrant, in both directions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gui/ReloadableFrame.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GUI::Testing::QuadRecorder;

// Sets up a 40 x 20 frame at the origin with a normal and a disabled texture, both cut from one 64
// x 64 sheet. The tests read the quads of a draw and compare corners and texture coordinates with
// numbers worked out from these sizes.
class ReloadableFrameTest : public GUI::Testing::ScreenFixture
{
protected:
    ReloadableFrameTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(64);
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        gui->SetScreenSize(800, 600);
        // On the 64-pixel sheet Normal covers u 0 to 0.5 and v 0.5 to 1, while Disabled covers u
        // 0.5 to 1 and v 0.25 to 0.75. The ranges differ on both axes, so the coordinates show
        // which texture was drawn.
        normal = Make("Normal", 0, 32);
        disabled = Make("Disabled", 32, 16);
        frame.SetPosition(0, 0);
        frame.SetMinimumSize(40, 20);
        frame.SetClampedWidth(40);
        frame.SetClampedHeight(20);
        frame.SetDefaultTextureIfNotSetByUser(normal);
        frame.SetDisabledTextureIfNotSetByUser(disabled);
        frame.StyleApplied();
    }
    void TearDown() override
    {
        // Each texture leaves the handler before it is deleted, so the handler holds no dangling
        // pointer. This comes before the base TearDown because the handler instance is still
        // needed here.
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        ScreenFixture::TearDown();
    }
    // A 32 x 32 texture whose rectangle starts at (left, top) of the sheet.
    GUI::Texture* Make(const std::string& name, float left, float top)
    {
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName(name);
        properties->SetRectangle(left, top, left + 32.0f, top + 32.0f);
        GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
        made.push_back(texture);
        return texture;
    }
    // The recorder exists for this one draw, so the result holds the quads of that draw and
    // nothing from earlier ones.
    std::vector<QuadRecorder::Quad> Draw()
    {
        QuadRecorder recorder;
        frame.Draw();
        return recorder.quads;
    }
    // Vertices A, P, C, B of a quad as (x, y) pairs.
    static std::vector<std::pair<float, float>> Points(const QuadRecorder::Quad& q)
    {
        return {{q.x[0], q.y[0]}, {q.x[1], q.y[1]}, {q.x[2], q.y[2]}, {q.x[3], q.y[3]}};
    }
    using Points4 = std::vector<std::pair<float, float>>;

    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
    GUI::Texture* normal = nullptr;
    GUI::Texture* disabled = nullptr;
    GUI::ReloadableFrame frame;
};

TEST_F(ReloadableFrameTest, StepsAreClampedWithAWarning)
{
    EXPECT_FALSE(frame.IsReloading());
    EXPECT_TRUE(Draw().empty()) << "step 0 draws nothing";
    // The message carries the refused value, not the clamped one, printed with six decimals.
    const char* const warning = "Forcing an invalid value 1.500000, I clamped it between 0 and 1";
    TST::LogCapture capture;
    frame.SetCurrentStep(1.5f);
    EXPECT_EQ(capture.Count(warning), 1);
    EXPECT_EQ(frame.GetCurrentStep(), 1.0f);
    frame.SetCurrentStep(-0.2f);
    EXPECT_EQ(frame.GetCurrentStep(), 0.0f);
    // A step clamped to 0 counts as not reloading, just like the initial state.
    EXPECT_FALSE(frame.IsReloading());
    frame.SetCurrentStep(0.5f);
    EXPECT_TRUE(frame.IsReloading());
    EXPECT_EQ(capture.Count("Forcing an invalid value -0.200000, I clamped it between 0 and 1"), 1);
    EXPECT_EQ(capture.Count(warning), 1) << "0.5 logs nothing";
}

TEST_F(ReloadableFrameTest, TheWipeStartsAtTwelveInEitherDirection)
{
    // The frame is 40 x 20: centre (20, 10).
    frame.SetCurrentStep(0.25f);
    // A quarter step fills one whole quadrant, so the wipe gives a single full 20 x 10 quad. The
    // direction alone decides whether it lies left or right of twelve o'clock.
    auto quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Points(quads[0]), (Points4{{0, 10}, {0, 0}, {20, 10}, {20, 0}})) << "counter-clockwise: top-left";

    frame.SetRenderClockWise(true);
    quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Points(quads[0]), (Points4{{20, 0}, {40, 0}, {20, 10}, {40, 10}})) << "clockwise: top-right";

    // A sixteenth is a quarter of the first quadrant's 0.25. P and B fall together at (30, 0), so
    // the quad shrinks to a triangle between twelve o'clock, that point and the centre.
    frame.SetCurrentStep(0.0625f);
    quads = Draw();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(Points(quads[0]), (Points4{{20, 0}, {30, 0}, {20, 10}, {30, 0}}))
        << "half-way from twelve towards the corner";
    // x = 30 is three quarters of the way across the 40-pixel frame. Normal covers u 0 to 0.5, so
    // u is 0.75 * 0.5 = 0.375. The point lies on the top edge, where v is 0.5.
    EXPECT_FLOAT_EQ(quads[0].u[1], 0.375f) << "texture coordinates move with the positions";
    EXPECT_FLOAT_EQ(quads[0].v[1], 0.5f);

    frame.SetCurrentStep(1.0f);
    quads = Draw();
    ASSERT_EQ(quads.size(), 4u);
    for (const auto& q : quads)
        EXPECT_EQ(q.colour, 0xFFFFFFFFu);
    EXPECT_EQ(Points(quads[2]), (Points4{{20, 20}, {0, 20}, {20, 10}, {0, 10}})) << "the bottom-left, third";
}

TEST_F(ReloadableFrameTest, StateTexturesOddWidthsAndIgnoredZoomAndAngle)
{
    frame.SetCurrentStep(1.0f);
    const auto plain = Draw();
    // Zoom and angle are set between two draws of the same step. Equal corners and u values show
    // that this frame does not use them.
    frame.SetZoom(2.0f);
    frame.SetAngle(30.0f);
    const auto turned = Draw();
    ASSERT_EQ(turned.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(Points(turned[i]), Points(plain[i]));
        EXPECT_EQ(turned[i].u, plain[i].u);
    }

    frame.Disable();
    const auto off = Draw();
    ASSERT_EQ(off.size(), 4u);
    // Index 2 is vertex C, the centre. Disabled covers v 0.25 to 0.75 and u 0.5 to 1, so its
    // middle is v 0.5 and u 0.75.
    EXPECT_FLOAT_EQ(off[0].v[2], 0.5f) << "the centre of the disabled texture's rectangle";
    EXPECT_FLOAT_EQ(off[0].u[2], 0.75f);
    frame.Enable();

    frame.SetClampedWidth(5);
    frame.SetMinimumSize(5, 20);
    // SetUp gave the frame a minimum width of 40, so the width is set again once the minimum is
    // down to 5.
    frame.SetClampedWidth(5);
    const auto odd = Draw();
    ASSERT_EQ(odd.size(), 4u);
    // The centre uses integer division, 5 / 2 = 2, but the half width stays 2.5. The edges are
    // therefore 2 + 2.5 = 4.5 and 2 - 2.5 = -0.5, half a pixel left of the frame's own edges.
    EXPECT_FLOAT_EQ(odd[0].x[2], 2.0f) << "centre at the integer half";
    EXPECT_FLOAT_EQ(odd[0].x[1], 4.5f);
    EXPECT_FLOAT_EQ(odd[3].x[1], -0.5f);
}

class ReloadableFrameLuaTest : public GUITEST::LuaWidgetFixture
{
};

TEST_F(ReloadableFrameLuaTest, OnlyItsFourMethodsBesideTheWidgets)
{
    GUI::ReloadableFrame frame;
    Expose("frame", frame);
    Run("frame:SetCurrentStep(0.5) frame:SetRenderClockWise(true) s = frame:GetCurrentStep() r = frame:IsReloading()");
    EXPECT_EQ(Global("s").GetNumber(), 0.5);
    EXPECT_TRUE(Global("r").GetBoolean());
    EXPECT_TRUE(frame.IsRenderClockWise());
    EXPECT_NE(Fail("frame:SetCurrentStep('x')").find("bad argument"), std::string::npos);
    // The C++ test above calls SetZoom on the same class, but scripts do not get it: the call from
    // Lua has to fail.
    EXPECT_NE(Fail("frame:SetZoom(2)"), "");
}

} // namespace
