// Text billboards: the layout, the distance rule that scales and fades them,
// the quads they draw, and the renderer's queue.
#include "library/dev/src/renderer/TextBillboard.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/renderer/TextBillboardRenderer.h"
#include "library/dev/src/renderer/tests/support/EngineTestDisplay.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Supplies a camera, a fixed-metric font and the shared quad queue. Each font glyph is 10 wide and
// 20 high at scale 1, so the expected sizes can be worked out by hand, and drawing is measured by
// counting queued quads.
class TextBillboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        quads = DPY::Immediate2dQuadRenderer::GetInstance();
        texture.SetWidth(256);
        texture.SetHeight(256);
        camera.SetViewportSize(800.0f, 600.0f);
        // The far plane lies beyond 70000, the greatest distance a test places a billboard at.
        camera.SetNearFar(1.0f, 100000.0f);
    }
    // The quad renderer is a singleton, so it is released here to keep queued quads out of the
    // next test.
    void TearDown() override { DPY::Immediate2dQuadRenderer::ReleaseInstance(); }

    // A one-line billboard `distance` in front of the camera, prepared with
    // the default distances.
    std::unique_ptr<Renderer::TextBillboard> At(float distance, const std::string& text = "Name")
    {
        auto billboard = std::make_unique<Renderer::TextBillboard>();
        billboard->SetFont(&font);
        billboard->AddLine(text, 1.0f, 0xFFFFFFFFu);
        // The camera stands at its default place and looks along z, so the z of the position is
        // the view distance.
        SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
        matrix.pos = SPM::V3d(0.0f, 0.0f, distance);
        billboard->SetMatrix(matrix);
        billboard->Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
        return billboard;
    }
    // Draw only queues quads, so the queue is flushed first to count from zero and flushed again
    // to leave nothing behind. The count is complete only while the quads share one texture,
    // because a change of texture sends out the batch.
    uint32_t QuadsDrawnBy(const Renderer::TextBillboard& billboard)
    {
        quads->FlushRender();
        billboard.Draw();
        const uint32_t count = quads->GetQueuedQuadCount();
        quads->FlushRender();
        return count;
    }

    RendererTest::EngineTestDisplay display{false};
    TST::LogCapture log;
    DPY::CountingTexture texture{"Glyphs"};
    GUI::FixedMetricFont font{12.0f, 10.0f, 20.0f, &texture};
    // Has the same metrics but no glyph texture, so its text takes up room without queuing quads.
    GUI::FixedMetricFont blankFont{12.0f, 10.0f, 20.0f, nullptr};
    DPY::Immediate2dQuadRenderer* quads = nullptr;
    SPM::CameraNode camera;
};

TEST_F(TextBillboardTest, DistanceRuleKeepsWorldSizeBetweenNearAndMiddleAndScreenSizeOutside)
{
    // A scale that grows with distance keeps the size on screen constant; a scale of 1 lets
    // perspective shrink the text.
    struct Row
    {
        float distance;
        float effectiveScale; // 0: not drawn
        float fade;
    };
    // Below 500 the scale is distance / 500, so 250 gives 0.5. From 500 to 1500 it is 1, and
    // beyond that distance / 1500, so 2812.5 gives 1.875. Fading takes the last 375 units before
    // 3000: 2812.5 is halfway and gives 0.5. Before that stretch the stored fade is not clamped:
    // 2000 gives 1 + 625 / 375, about 2.67. At 0 and from 3000 on nothing is drawn.
    const Row rows[] = {
        {3000.0f, 0.0f, 1.0f},   {0.0f, 0.0f, 1.0f},     {4000.0f, 0.0f, 1.0f},
        {500.0f, 1.0f, 1.0f},    {1000.0f, 1.0f, 1.0f},  {1500.0f, 1.0f, 1.0f},
        {250.0f, 0.5f, 1.0f},    {2000.0f, 2000.0f / 1500.0f, 1.0f - (2000.0f - 2625.0f) / 375.0f},
        {2812.5f, 1.875f, 0.5f}, {2625.0f, 1.75f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.distance);
        const auto billboard = At(row.distance);
        EXPECT_NEAR(billboard->GetEffectiveScale(), row.effectiveScale, 1e-4f);
        EXPECT_NEAR(billboard->GetFade(), row.fade, 1e-4f);
        EXPECT_NEAR(billboard->GetViewAnchor().z, row.distance, 1e-3f);
        // Compares two truth values: no quads exactly when the scale is 0.
        EXPECT_EQ(QuadsDrawnBy(*billboard) == 0, row.effectiveScale == 0.0f);
    }
}

TEST_F(TextBillboardTest, FieldOfViewReferenceScalesTheText)
{
    camera.SetFieldOfView(60.0f);
    Renderer::TextBillboard billboard;
    billboard.SetFont(&font);
    billboard.AddLine("A", 1.0f, 0xFFFFFFFFu);
    billboard.SetScale(2.0f);
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    matrix.pos = SPM::V3d(0.0f, 0.0f, 1000.0f);
    billboard.SetMatrix(matrix);
    // The last argument is the reference field of view. The angles are divided directly, 60 / 30 =
    // 2, and multiplied by the billboard's own scale of 2 to give 4. A distance of 1000 lies in
    // the band where the distance rule adds nothing. A reference of 0, as the other tests pass,
    // turns this factor off.
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 30.0f);
    EXPECT_FLOAT_EQ(billboard.GetEffectiveScale(), 4.0f);
}

TEST_F(TextBillboardTest, LayoutSumsAdvancesAndLineHeightsAndDirectionMarksTakeNoRoom)
{
    Renderer::TextBillboard billboard;
    billboard.SetFont(&font);
    // The literal is split after \xAD because a hex escape takes in all hex digits that follow,
    // and A and B are hex digits. The bytes are two direction overrides and a byte order mark
    // around AB, so only two glyphs of 10 count.
    EXPECT_EQ(billboard.AddLine("\xE2\x80\xAD" "AB\xE2\x80\xAE\xEF\xBB\xBF", 1.0f, 0xFFFFFFFFu), 0u);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 20.0f);
    EXPECT_FLOAT_EQ(billboard.GetBlockHeight(), 20.0f);
    EXPECT_EQ(billboard.AddLine("CDE", 2.0f, 0xFFFFFFFFu), 1u);
    billboard.SetLinesSpacing(5.0f);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 60.0f);
    // The spacing is added to each line, the last one included, and grows with the line's scale:
    // (20 + 5) x 1 + (20 + 5) x 2 = 75. The width is that of the widest line, 3 x 10 x 2 = 60.
    EXPECT_FLOAT_EQ(billboard.GetBlockHeight(), 25.0f + 2.0f * 25.0f);
    billboard.SetScale(0.5f);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 30.0f);

    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    matrix.pos = SPM::V3d(0.0f, 0.0f, 1000.0f);
    billboard.SetMatrix(matrix);
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    // Two glyphs on the first line (the marks draw nothing), three on the second.
    EXPECT_EQ(QuadsDrawnBy(billboard), 5u);
}

TEST_F(TextBillboardTest, IconWithoutLinesTakesItsFrameRectangleInTexels)
{
    DPY::CountingTexture icon("Icon");
    icon.SetWidth(64);
    icon.SetHeight(32);
    Renderer::TextBillboard billboard;
    billboard.SetFrameTexture(&icon);
    // The rectangle covers half the width and a quarter of the height of the 64 x 32 texture,
    // giving 32 x 8 texels. The size is known without a font, a line or a call to Prepare.
    billboard.SetFrameRectangle(SPM::V2d(0.0f, 0.0f), SPM::V2d(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 32.0f);
    EXPECT_FLOAT_EQ(billboard.GetBlockHeight(), 8.0f);
    billboard.SetScale(2.0f);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 64.0f);
    EXPECT_FLOAT_EQ(billboard.GetBlockHeight(), 16.0f);
}

TEST_F(TextBillboardTest, LineSettersRefuseWhatIsOutOfRangeAndOnlySetLineTextLogs)
{
    Renderer::TextBillboard billboard;
    billboard.SetFont(&font);
    // Empty text is refused, yet the result 0 is also the index of a first line, so only the line
    // count tells the two apart.
    EXPECT_EQ(billboard.AddLine("", 1.0f, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(billboard.GetLineCount(), 0u);
    billboard.AddLine("One", 1.0f, 0xFF0000FFu);
    billboard.SetLineText(1, "Two");
    EXPECT_EQ(log.Count("SetLineText used outside line count", "WARN", "Quarrow.Renderer"), 1);
    // The index is valid here, but empty text is turned down with the same warning and the old
    // text stays.
    billboard.SetLineText(0, "");
    EXPECT_EQ(log.Count("SetLineText used outside line count", "WARN", "Quarrow.Renderer"), 2);
    EXPECT_EQ(billboard.GetLineText(0), u"One");
    // These three calls are refused without a log entry: the count of warnings is still 2 at the
    // end, and the width of 30 shows that the negative scale was not taken.
    billboard.RemoveLine(3);
    billboard.SetLineScale(0, -1.0f);
    billboard.SetLineColor(5, 0xFF00FF00u);
    EXPECT_EQ(billboard.GetLineCount(), 1u);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 30.0f);
    EXPECT_EQ(billboard.GetLineColor(0), 0xFF0000FFu);
    billboard.SetLineText(0, "Four");
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 40.0f);
    // Setting the billboard's colour overwrites the colours its lines already have.
    billboard.SetColor(0xFF123456u);
    EXPECT_EQ(billboard.GetLineColor(0), 0xFF123456u);
    billboard.RemoveLine(0);
    EXPECT_EQ(billboard.GetLineCount(), 0u);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 0.0f);
    EXPECT_EQ(log.Count("SetLineText used outside line count"), 2);
}

TEST_F(TextBillboardTest, TextIsWidenedFromUtf8OrLatin1AndPutInDisplayOrder)
{
    Renderer::TextBillboard billboard;
    billboard.AddLine("caf\xC3\xA9", 1.0f, 0xFFFFFFFFu);
    // Not valid UTF-8: \xE9 opens a three-byte sequence and the t after it cannot continue one.
    // The whole line is then read as Latin-1, one character for each byte.
    billboard.AddLine("\xE9t\xE9", 1.0f, 0xFFFFFFFFu);
    // Hebrew alef then bet: shown right to left.
    billboard.AddLine("\xD7\x90\xD7\x91", 1.0f, 0xFFFFFFFFu);
    EXPECT_EQ(billboard.GetLineText(0), u"caf\u00e9");
    EXPECT_EQ(billboard.GetLineText(1), u"\u00e9t\u00e9");
    // The stored text is already in display order, so bet comes before alef, and GetLineText does
    // not return the order that was passed in.
    EXPECT_EQ(billboard.GetLineText(2), u"\u05d1\u05d0");
}

TEST_F(TextBillboardTest, FramesDrawOnePlainQuadOrFifteenBalloonCells)
{
    struct Row
    {
        bool plain;
        bool texture;
        bool font;
        uint32_t quads;
    };
    // The name has four glyphs, hence the + 4. A balloon takes fifteen cells but needs a texture;
    // without one it becomes a single plain quad. Without a font nothing is drawn, not even the
    // frame.
    const Row rows[] = {
        // The glyphs share the frame's texture; an untextured frame is
        // counted with a font of no glyph textures (a texture change would
        // draw the batch).
        {true, false, true, 1}, {true, true, true, 1 + 4},  {false, true, true, 15 + 4},
        {false, false, true, 1}, {false, true, false, 0},
    };
    for (const Row& row : rows) {
        // The three flags become the digits of one number: 101 is a plain frame without a texture
        // but with a font.
        SCOPED_TRACE(row.plain * 100 + row.texture * 10 + row.font);
        const auto billboard = At(1000.0f);
        // The frame is set up after At has prepared the billboard; Draw reads these settings
        // without another Prepare.
        billboard->SetFrameShown(true);
        billboard->SetPlainFrame(row.plain);
        if (row.texture)
            billboard->SetFrameTexture(&texture);
        else
            billboard->SetFont(&blankFont);
        if (!row.font)
            billboard->SetFont(nullptr);
        EXPECT_EQ(QuadsDrawnBy(*billboard), row.quads);
    }
}

TEST_F(TextBillboardTest, ImageAspectIsOneForEqualSecondCoordinates)
{
    Renderer::TextBillboard billboard;
    billboard.SetImageAfterFirstLine(&texture, SPM::V2d(0.0f, 0.0f), SPM::V2d(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(billboard.GetImageAspect(), 2.0f);
    // Equal second coordinates give the image no height, and dividing by it would fail, so the
    // aspect falls back to 1.
    billboard.SetImageAfterFirstLine(&texture, SPM::V2d(0.0f, 0.5f), SPM::V2d(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(billboard.GetImageAspect(), 1.0f);
    const auto named = At(1000.0f);
    named->SetImageAfterFirstLine(&texture, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, 1.0f));
    // Four glyphs and one image quad, which stay in one batch because they share a texture.
    EXPECT_EQ(QuadsDrawnBy(*named), 5u);
}

TEST_F(TextBillboardTest, FontsComeFromTheFontHandlerByName)
{
    GUI::FontHandler* const fonts = GUI::FontHandler::GetInstance();
    fonts->AddFont("FontNPC", new GUI::FixedMetricFont(16.0f, 8.0f, 16.0f, &texture));
    Renderer::TextBillboard billboard;
    billboard.AddLine("abc", 1.0f, 0xFFFFFFFFu);
    // The line was added while there was no font; setting one measures it again, 3 x 8 = 24.
    billboard.SetFont("FontNPC");
    EXPECT_NE(billboard.GetFont(), nullptr);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 24.0f);
    // An unknown name does not keep the former font. The billboard is left with none, so its width
    // drops to 0.
    billboard.SetFont("Missing");
    EXPECT_EQ(billboard.GetFont(), nullptr);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 0.0f);
    // The handler is a singleton too; releasing it keeps the fonts named here out of the other
    // tests.
    GUI::FontHandler::ReleaseInstance();
}

// The GUI's fonts are made anew at each change of game: a label may be made
// before the document that declares its font is read.
TEST_F(TextBillboardTest, AFontNotYetDeclaredIsTakenAtAPrepareOnceItIsWithOneWarning)
{
    GUI::FontHandler* const fonts = GUI::FontHandler::GetInstance();
    Renderer::TextBillboard billboard;
    billboard.AddLine("abc", 1.0f, 0xFFFFFFFFu);
    billboard.SetFont("Late");
    EXPECT_EQ(billboard.GetFont(), nullptr);
    // Prepare looks for the awaited font again each time. It is called twice so that a warning on
    // each attempt would show up in the count at the end.
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    EXPECT_EQ(billboard.GetFont(), nullptr);
    EXPECT_EQ(QuadsDrawnBy(billboard), 0u);

    GUI::FixedMetricFont* const late = new GUI::FixedMetricFont(16.0f, 8.0f, 16.0f, &texture);
    fonts->AddFont("Late", late);
    // Moved to 1000 because a billboard at distance 0 is not drawn, whatever its font.
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    matrix.pos = SPM::V3d(0.0f, 0.0f, 1000.0f);
    billboard.SetMatrix(matrix);
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    EXPECT_EQ(billboard.GetFont(), late);
    EXPECT_FLOAT_EQ(billboard.GetBlockWidth(), 24.0f);
    EXPECT_GT(QuadsDrawnBy(billboard), 0u);
    // Asked for once, not at every prepare.
    EXPECT_EQ(log.Count("Unable to load font \"Late\"", "WARN"), 1);

    // A font given afterwards replaces the one still awaited.
    Renderer::TextBillboard other;
    other.AddLine("abc", 1.0f, 0xFFFFFFFFu);
    other.SetFont("Later");
    other.SetFont(&font);
    // The awaited name now exists, so if SetFont with a pointer had not cancelled the wait, the
    // Prepare below would swap the font.
    fonts->AddFont("Later", new GUI::FixedMetricFont(16.0f, 8.0f, 16.0f, &texture));
    other.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    EXPECT_EQ(other.GetFont(), &font);
    GUI::FontHandler::ReleaseInstance();
}

TEST_F(TextBillboardTest, CountDownTellsWhetherTimeIsLeft)
{
    Renderer::TextBillboard billboard;
    billboard.SetDisplayTime(100);
    EXPECT_TRUE(billboard.CountDown(60));
    // 100 - 60 - 40 leaves exactly 0, which already counts as run out.
    EXPECT_FALSE(billboard.CountDown(40));
}

TEST_F(TextBillboardTest, RendererSortsBackToFrontOnWideKeysAndEmptiesItsQueue)
{
    Renderer::TextBillboardRenderer renderer;
    EXPECT_EQ(renderer.GetNameMinDistance(), 500.0f);
    EXPECT_EQ(renderer.GetNameMidDistance(), 1500.0f);
    EXPECT_EQ(renderer.GetNameMaxDistance(), 3000.0f);
    EXPECT_EQ(renderer.GetFovFor3DTextScaleComputation(), 0.0f);
    // 70000² is past 32 bits; the two close ones round to one key and keep
    // their order.
    const auto far = At(70000.0f);
    // The keys are squared distances: 10.02 and 10.01 give 100.40 and 100.20, both 100 once
    // rounded. 70000 gives 4900000000, above the 32-bit limit of 4294967295, and a key cut to 32
    // bits would sort it as nearer than it is.
    const auto closeA = At(10.02f);
    const auto closeB = At(10.01f);
    const auto middle = At(2000.0f);
    const auto gone = At(20.0f);
    // Added out of order, so the sorted result cannot come from the order of the calls. The queue
    // holds plain pointers, and the billboards have to live until it is emptied.
    renderer.AddTextBillboard(closeA.get());
    renderer.AddTextBillboard(far.get());
    renderer.AddTextBillboard(gone.get());
    renderer.AddTextBillboard(closeB.get());
    renderer.AddTextBillboard(middle.get());
    renderer.RemoveTextBillboard(gone.get());
    renderer.PrepareTextBillboards(camera);
    // The billboard at 70000 is beyond the greatest drawing distance and still in the list:
    // preparing sorts the queue but does not thin it out.
    EXPECT_EQ(renderer.GetTextBillboards(),
              (std::vector<Renderer::TextBillboard*>{far.get(), middle.get(), closeA.get(), closeB.get()}));
    renderer.RenderTextBillboards(camera);
    // Rendering empties the queue, so a billboard must be added again for each frame it should
    // appear in. The quads are flushed as well and do not wait for a later draw.
    EXPECT_TRUE(renderer.GetTextBillboards().empty());
    EXPECT_EQ(quads->GetQueuedQuadCount(), 0u);
}

} // namespace
