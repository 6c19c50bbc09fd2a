// Render parameters, layout item alignment and image pixel access.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gui/Alignment.h"
#include "library/dev/src/gui/ImagePixels.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/RenderParameters.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"

namespace {

using GUI::Testing::QuadRecorder;

// Fills in the pure virtual functions with zeros, so that the alignment code of the base class can
// be tested without a real widget or layout.
class TestItem : public GUI::LayoutItem
{
public:
    void Animate(float) override {}
    int32_t GetHorizontalStretch() const override { return 0; }
    int32_t GetVerticalStretch() const override { return 0; }
    int32_t ComputeWidth(int32_t) override { return 0; }
    int32_t ComputeHeight(int32_t) override { return 0; }
};

GUI::WidgetRect Rect(int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    GUI::WidgetRect r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

// Code 1 puts the item at the start, 2 in the centre and 3 at the end. The centre is (space -
// size) / 2 cut to an integer, so 100 and 41 give 29. An item larger than its space gets a
// negative offset: 40 and 100 give -30 when centred and -60 at the end. The unknown code 7 acts as
// centre.
TEST(LayoutItemTest, OffsetsFollowTheEffectiveAlignment)
{
    struct Row
    {
        int32_t alignment, space, size, expected;
    } const rows[] = {{3, 100, 40, 60}, {2, 100, 40, 30}, {1, 100, 40, 0}, {2, 100, 41, 29},
                      {2, 40, 100, -30}, {7, 100, 40, 30}, {3, 40, 100, -60}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.alignment << " " << row.space << " " << row.size);
        TestItem item;
        item.SetHorizontalAlignment(row.alignment);
        item.SetVerticalAlignment(row.alignment);
        EXPECT_EQ(item.GetHorizontalOffset(row.space, row.size), row.expected);
        EXPECT_EQ(item.GetVerticalOffset(row.space, row.size), row.expected);
    }
}

// An alignment of 0 means not given, and the item then takes the nearest value found up its
// parents. Here middle's 3 wins over outer's 1.
TEST(LayoutItemTest, AlignmentInheritsUpTheParentsAndDefaultsToCentre)
{
    TestItem outer;
    TestItem middle;
    TestItem item;
    middle.AttachToLayout(&outer);
    item.AttachToLayout(&middle);
    outer.SetHorizontalAlignment(1);
    middle.SetHorizontalAlignment(3);
    EXPECT_EQ(item.GetEffectiveHorizontalAlignment(), 3);
    EXPECT_EQ(item.GetEffectiveVerticalAlignment(), 2) << "only zeros up the chain";
    // The search must stop at a layout that is its own parent, or it would go round for ever. With
    // no vertical value found it again ends at 2, the centre.
    outer.AttachToLayoutWithoutRecompute(&outer); // a top layout points to itself
    EXPECT_EQ(outer.GetEffectiveVerticalAlignment(), 2);

    item.SetAlignment("Qt::AlignBottom");
    EXPECT_EQ(item.GetHorizontalAlignment(), 0) << "an axis not given is kept";
    EXPECT_EQ(item.GetVerticalAlignment(), 3);
    // The text gives the effective values, not the stored ones: the horizontal 3 is inherited from
    // middle, while the item's own value is still 0.
    EXPECT_EQ(item.GetAlignmentAsString(), GUI::AlignmentToString(3, 3));

    item.SetMeasuredSize(5, 6);
    item.SetMaximumSize(7, 8);
    // Puts back the measured size to 0, both maximum sizes to 6666 and the alignment to 0, which
    // lets the item inherit again.
    item.ReloadProperties();
    EXPECT_EQ(item.GetMeasuredWidth(), 0);
    EXPECT_EQ(item.GetMaximumWidth(), 6666);
    EXPECT_EQ(item.GetMaximumHeight(), 6666);
    EXPECT_EQ(item.GetVerticalAlignment(), 0);
    EXPECT_EQ(item.GetParentLayout(), &middle) << "a reset keeps the parent";
    EXPECT_EQ(item.SetHorizontalGeometry(4, 50), 50);
}

// The recorder is a member, so it is in place before a test body draws. The 64 x 32 image gives
// width and height different scales, which would show up swapped axes.
class RenderParametersTest : public testing::Test
{
protected:
    RenderParametersTest() : image("sheet")
    {
        image.SetWidth(64);
        image.SetHeight(32);
    }
    DPY::CountingTexture image;
    QuadRecorder recorder;
};

// Pins the corner order that the other tests index by: 0 is top-left, 1 bottom-left, 2 top-right
// and 3 bottom-right. The rectangle at (10, 20) with size 30 x 40 reaches to (40, 60).
TEST_F(RenderParametersTest, QuadCornersRunTopLeftBottomLeftTopRightBottomRight)
{
    const GUI::RenderParameters parameters(&image, SPM::V2d(0.25f, 0.5f), SPM::V2d(0.75f, 1.0f), 0x80112233u);
    parameters.Render(Rect(10, 20, 30, 40));
    ASSERT_EQ(recorder.quads.size(), 1u);
    const QuadRecorder::Quad& quad = recorder.quads[0];
    EXPECT_EQ(quad.texture, &image);
    const float xs[4] = {10, 10, 40, 40}, ys[4] = {20, 60, 20, 60};
    const float us[4] = {0.25f, 0.25f, 0.75f, 0.75f}, vs[4] = {0.5f, 1.0f, 0.5f, 1.0f};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(quad.x[i], xs[i]) << i;
        EXPECT_FLOAT_EQ(quad.y[i], ys[i]) << i;
        EXPECT_FLOAT_EQ(quad.u[i], us[i]) << i;
        EXPECT_FLOAT_EQ(quad.v[i], vs[i]) << i;
    }
    EXPECT_EQ(quad.colour, 0x80112233u);
}

TEST_F(RenderParametersTest, PartsCountPixelsAlongTheWindowsOwnDirection)
{
    const GUI::RenderParameters whole(&image, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f), 0xFFFFFFFFu);
    // The first rectangle picks the part in pixels and the second says where it is drawn.
    whole.RenderPart(Rect(0, 0, 64, 32), Rect(0, 0, 10, 10));
    const GUI::RenderParameters inverted(&image, SPM::V2d(0.0f, 1.0f), SPM::V2d(1.0f, 0.0f), 0xFFFFFFFFu);
    // The window runs from v = 1 down to 0. Pixels 16 to 48 of 64 give u 0.25 to 0.75. Rows 8 to
    // 16 of 32 are taken off from 1, so v goes from 1 - 0.25 = 0.75 to 1 - 0.5 = 0.5.
    inverted.RenderPart(Rect(16, 8, 32, 8), Rect(0, 0, 10, 10));
    ASSERT_EQ(recorder.quads.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.quads[0].u[0], 0.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].v[0], 0.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].u[3], 1.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].v[3], 1.0f);
    // Rows run upwards in the texture.
    EXPECT_FLOAT_EQ(recorder.quads[1].u[0], 0.25f);
    EXPECT_FLOAT_EQ(recorder.quads[1].v[0], 0.75f);
    EXPECT_FLOAT_EQ(recorder.quads[1].u[3], 0.75f);
    EXPECT_FLOAT_EQ(recorder.quads[1].v[3], 0.5f);
}

TEST_F(RenderParametersTest, RotationBelowTheThresholdDrawsThePlainQuadAndAboveItTurnsAboutTheCentre)
{
    GUI::RotationRenderParameters rotation;
    rotation.dpyTexture = &image;
    rotation.windowBottomRight = SPM::V2d(1.0f, 1.0f);
    rotation.centre = SPM::V2d(100.0f, 100.0f);
    rotation.halfSize = SPM::V2d(20.0f, 10.0f);
    // So small an angle counts as none. The quad then comes from the rectangle passed to Render,
    // and centre and halfSize play no part.
    rotation.angle = 0.00005f;
    rotation.Render(Rect(0, 0, 8, 4));
    // With a real angle the roles change: the quad is built from centre and halfSize, and the 8 x
    // 4 rectangle is not used for the corners.
    rotation.angle = 90.0f;
    rotation.Render(Rect(0, 0, 8, 4));
    ASSERT_EQ(recorder.quads.size(), 2u);
    EXPECT_FLOAT_EQ(recorder.quads[0].Left(), 0.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].Width(), 8.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].Height(), 4.0f);
    // Counter-clockwise on screen: the top-left corner (-20, -10) goes to (-10, +20).
    const QuadRecorder::Quad& turned = recorder.quads[1];
    EXPECT_NEAR(turned.x[0], 90.0f, 1e-4);
    EXPECT_NEAR(turned.y[0], 120.0f, 1e-4);
    // The bottom-right corner (20, 10) goes to (10, -20), which around the centre (100, 100) is
    // (110, 80).
    EXPECT_NEAR(turned.x[3], 110.0f, 1e-4);
    EXPECT_NEAR(turned.y[3], 80.0f, 1e-4);
}

TEST_F(RenderParametersTest, SegmentsRunFromTheSecondPointToTheFirst)
{
    const GUI::RenderParameters parameters(&image, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f), 0xFF0000FFu);
    // A width of 4 reaches 2 to each side of the line, hence y = 2 and y = -2. Corners 0 and 1 lie
    // at the second point, 2 and 3 at the first.
    parameters.DrawSegment(SPM::V2d(10.0f, 0.0f), SPM::V2d(0.0f, 0.0f), 4.0f);
    // Both points are the same, so the segment has length 0 and no direction. Dividing by that
    // length would give NaN corners.
    parameters.DrawSegment(SPM::V2d(5.0f, 5.0f), SPM::V2d(5.0f, 5.0f), 4.0f);
    ASSERT_EQ(recorder.quads.size(), 2u);
    const QuadRecorder::Quad& band = recorder.quads[0];
    EXPECT_FLOAT_EQ(band.x[0], 0.0f);
    EXPECT_FLOAT_EQ(band.y[0], 2.0f);
    EXPECT_FLOAT_EQ(band.y[1], -2.0f);
    EXPECT_FLOAT_EQ(band.x[2], 10.0f);
    EXPECT_FLOAT_EQ(band.y[3], -2.0f);
    EXPECT_FALSE(std::isnan(recorder.quads[1].x[0])) << "a point gives a degenerate quad, not NaN";
}

TEST_F(RenderParametersTest, RightToLeftMirrorsTheRectangleButNotTheWindow)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    // The screen width is part of the mirroring: 800 - 10 - 20 = 770 is the new left edge. The
    // texture window keeps u = 0 on the left, so the image itself is not flipped.
    gui->SetScreenSize(800, 600);
    gui->SetRightToLeft(true);
    const GUI::RenderParameters parameters(&image, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f), 0xFFFFFFFFu);
    parameters.Render(Rect(10, 0, 20, 20));
    // Released before the first assertion, because a failing ASSERT leaves the test at once and
    // the mirrored instance would stay for later tests.
    GUI::WindowHandler::ReleaseInstance();
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.quads[0].Left(), 770.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].u[0], 0.0f);
}

TEST(ImagePixelsTest, AccessIsCheckedAndScriptsTruncateTheirCoordinates)
{
    const std::unique_ptr<DPY::Image> image(GUI::ImagePixels::CreateImage(4, 2, DPY::TextureFormat::A8R8G8B8, 0xFF00FF00u));
    GUI::ImagePixels pixels(image.get());
    EXPECT_TRUE(pixels.IsValid());
    EXPECT_EQ(pixels.GetPixel(3, 1), 0xFF00FF00u);
    // Valid columns are 0 to 3. Reading outside the image gives 0 and does not touch memory beyond
    // it.
    EXPECT_EQ(pixels.GetPixel(4, 0), 0u);
    EXPECT_EQ(pixels.GetPixel(-1, 0), 0u);
    // C++ callers get rounding to the nearest pixel: (1.6, 0.4) writes (2, 0), and (2.2, -0.3)
    // below reads the same one.
    EXPECT_TRUE(pixels.SetPixelAt(SPM::V2d(1.6f, 0.4f), 0x12345678u));
    EXPECT_EQ(pixels.GetPixel(2, 0), 0x12345678u);
    EXPECT_EQ(pixels.GetPixelAt(SPM::V2d(2.2f, -0.3f)), 0x12345678u);
    EXPECT_FLOAT_EQ(pixels.GetSize().x, 4.0f);

    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    lua_State* const L = state->GetCState();
    pixels.PushToLua(L);
    lua_setglobal(L, "image");
    // Scripts cut coordinates towards zero instead of rounding, so -0.7 lands on column 0 and the
    // write succeeds. Rounding would give -1 and a refused write. The pcall turns the argument
    // error into a false result at stack index 3.
    ASSERT_EQ(luaL_dostring(L, "return image:SetPixel(4, 0, 1), image:SetPixel(-0.7, 0, 7), "
                               "pcall(image.SetPixel, image, 'x', 0, 1)"),
              0);
    EXPECT_FALSE(lua_toboolean(L, 1));
    EXPECT_TRUE(lua_toboolean(L, 2));
    EXPECT_FALSE(lua_toboolean(L, 3)) << "a non-number is a Lua argument error";
    EXPECT_EQ(pixels.GetPixel(0, 0), 7u);
    // The Lua state goes first, while the pixels object and its image are still alive for anything
    // the script holds.
    LuaPlus::LuaState::Destroy(state);

    // A narrower format is never touched.
    const std::unique_ptr<DPY::Image> grey(GUI::ImagePixels::CreateImage(4, 2, DPY::TextureFormat::L8, 0xFFu));
    GUI::ImagePixels greyPixels(grey.get());
    EXPECT_FALSE(greyPixels.SetPixel(0, 0, 1));
    // The image was filled with 0xFF, so the 0 shows that reading is refused as well as writing.
    EXPECT_EQ(greyPixels.GetPixel(0, 0), 0u);
    EXPECT_FALSE(GUI::ImagePixels(nullptr).IsValid());
}

} // namespace
