/*
 * Drives the bloom post-process against a recording renderer and checks what it creates, draws,
 * copies and leaves behind. The fixture supplies the display and its effects; a test initializes
 * the bloom, may set filter, power or pass count, calls Render() and then reads the quads and
 * target copies the renderer recorded. Render() is expected to capture the frame, draw a bright
 * pass from it, blur that and combine the result with the frame. The tests never clear the
 * recorded draws, so a count taken after several steps relies on the earlier ones drawing nothing.
 */
#include "library/dev/src/renderer/AdaptiveBloom.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/renderer/tests/support/PostProcessFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Renderer::AdaptiveBloom;
using Value = std::array<float, 4>;
const uint32_t kARGB = DPY::TextureFormat::A8R8G8B8;
const uint32_t kD16 = DPY::TextureFormat::D16;

// Compares with gtest's tolerance of four units in the last place, so offsets worked out in a
// different order of operations still match.
void ExpectValue(const Value& actual, const Value& expected)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(actual[i], expected[i]) << "component " << i;
}

// As a member of the derived class, bloom is destroyed before the base fixture and the display it
// draws on.
class AdaptiveBloomTest : public RendererTest::PostProcessFixture
{
protected:
    DPY::AbstractRenderTarget* Frame() { return Driver().GetFrameBufferColourTarget(); }

    AdaptiveBloom bloom;
};

TEST_F(AdaptiveBloomTest, SurfacesFollowTheScreenSize)
{
    bloom.Initialize(1024, 768);
    ASSERT_TRUE(bloom.IsConstructed());
    struct Row
    {
        const char* name;
        DPY::AbstractRenderTarget* target;
        uint32_t type, width, height, format;
        bool mips;
    };
    // Sizes derive from the 1024 x 768 screen: the resized surface is half of it (512 x 384), the
    // bloom and blured surfaces an eighth (128 x 96), and the depth surface matches it in full.
    // The blured surface is the one colour target without mips.
    const Row rows[] = {
        {"background", bloom.GetBackgroundSurface(), DPY::eRenderTarget_ColorTexture, 1024, 768, kARGB, true},
        {"bloom", bloom.GetBloomSurface(), DPY::eRenderTarget_ColorTexture, 128, 96, kARGB, true},
        {"resized", bloom.GetResizedSurface(), DPY::eRenderTarget_ColorTexture, 512, 384, kARGB, true},
        {"depth", bloom.GetDepthStencilSurface(), DPY::eRenderTarget_DepthSurface, 1024, 768, kD16, false},
        {"blured", bloom.GetBluredSurface(), DPY::eRenderTarget_ColorTexture, 128, 96, kARGB, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The cast also gives null for a surface that was never made, so the assertion below stops
        // the test before a null pointer is read.
        const auto* const target = dynamic_cast<const DPY::CountingRenderTarget*>(row.target);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetType(), row.type);
        EXPECT_EQ(target->GetWidth(), row.width);
        EXPECT_EQ(target->GetHeight(), row.height);
        EXPECT_EQ(target->GetFormat(), row.format);
        EXPECT_EQ(target->IsGeneratingMips(), row.mips);
    }
}

TEST_F(AdaptiveBloomTest, AFailedTargetLogsItsLineAndDrawingThenComplains)
{
    const char* const messages[] = {
        "Unable to construct background surface", "Unable to construct bloom surface",
        "Unable to construct resized surface", "Unable to construct depth stencil surface",
        "Unable to construct blured surface",
    };
    // The index picks both the target that fails and its message, so the messages must stay in the
    // order in which Initialize() creates the targets.
    for (uint32_t failing = 0; failing < 5; ++failing) {
        SCOPED_TRACE(messages[failing]);
        // A new capture per round keeps the counts of exactly one from including lines of earlier
        // rounds.
        TST::LogCapture log;
        display.renderer->FailTargetConstruction(failing);
        bloom.Initialize(1024, 768);
        EXPECT_FALSE(bloom.IsConstructed());
        EXPECT_EQ(log.Count(messages[failing], "ERROR", "Quarrow.Renderer"), 1);
        // Creation stops at the first failure.
        for (uint32_t later = failing + 1; later < 5; ++later)
            EXPECT_FALSE(log.Contains(messages[later]));
        // Drawing on an unconstructed bloom must log one error and leave the renderer without a
        // quad.
        bloom.Render();
        EXPECT_EQ(log.Count("Bloom has not been constructed correctly", "ERROR", "Quarrow.Renderer"), 1);
        EXPECT_TRUE(display.renderer->GetQuadDraws().empty());
    }
    // Nothing is reset here, so the last requested failure must not outlast the initialization it
    // was meant for.
    bloom.Initialize(1024, 768);
    EXPECT_TRUE(bloom.IsConstructed()) << "a later initialization makes every target again";
}

TEST_F(AdaptiveBloomTest, NotConstructedWithoutShadersSizeOrUsableEffects)
{
    {
        SCOPED_TRACE("no shaders");
        display.SetShaders(false);
        bloom.Initialize(1024, 768);
        EXPECT_FALSE(bloom.IsConstructed());
        // Switched back on so that the following cases fail for their own reason and not for
        // missing shaders.
        display.SetShaders(true);
    }
    // A zero in either dimension is enough to refuse; the other one is valid in both pairs.
    for (const auto& size : {std::make_pair(0u, 768u), std::make_pair(1024u, 0u)}) {
        SCOPED_TRACE(size.first);
        bloom.Initialize(size.first, size.second);
        EXPECT_FALSE(bloom.IsConstructed());
    }
    {
        SCOPED_TRACE("invalid effect");
        Effect("Blur")->SetValid(false);
        bloom.Initialize(1024, 768);
        EXPECT_FALSE(bloom.IsConstructed());
        Effect("Blur")->SetValid(true);
    }
}

// A display of its own: a second one inside a fixture would replace the
// fixture's renderer.
TEST(AdaptiveBloomWithoutFinalEffect, IsNotConstructed)
{
    // Two of the three effects the passes use are registered; "BloomFinal" is left out.
    RendererTest::RenderTestDisplay bare(true);
    bare.AddEffect("Blur");
    bare.AddEffect("Bloom");
    AdaptiveBloom bloom;
    bloom.Initialize(1024, 768);
    EXPECT_FALSE(bloom.IsConstructed());
}

TEST_F(AdaptiveBloomTest, PowerAndPassCountKeepOnlyValuesInTheirBounds)
{
    struct Row
    {
        float power;
        float kept;
    };
    // The rows run in order on one object, and a refused value leaves the previous one in place.
    // 4.0 is accepted as the upper bound, so 0, -1 and 4.5 after it all read back as 4.0.
    for (const Row& row : {Row{2.5f, 2.5f}, Row{4.0f, 4.0f}, Row{0.0f, 4.0f}, Row{-1.0f, 4.0f}, Row{4.5f, 4.0f}}) {
        SCOPED_TRACE(row.power);
        bloom.SetPower(row.power);
        EXPECT_EQ(bloom.GetPower(), row.kept);
    }
    // Nine is the highest count kept: 10 leaves the 9 from the row before. Zero is valid here,
    // unlike for the power.
    for (const auto& row : {std::make_pair(9u, 9u), std::make_pair(10u, 9u), std::make_pair(0u, 0u)}) {
        SCOPED_TRACE(row.first);
        bloom.SetBlurPassCount(row.first);
        EXPECT_EQ(bloom.GetBlurPassCount(), row.second);
    }
}

TEST_F(AdaptiveBloomTest, PassesDrawBrightBlurredAndFinalQuadsWithTheirValues)
{
    bloom.Initialize(1024, 768);
    ASSERT_TRUE(bloom.IsConstructed());
    bloom.SetBlurPassCount(2);
    bloom.SetFilterColor(DPY::Colour4{0.2f, 0.3f, 0.4f, 0.5f});
    bloom.SetPower(2.0f);
    SetSceneStates();
    // Taken after the scene states are set and before Render(), as the reference for the restore
    // check at the end.
    const auto before = States();
    bloom.Render();

    const auto& draws = display.renderer->GetQuadDraws();
    // One bright pass, two blur passes and one final pass.
    ASSERT_EQ(draws.size(), 4u);
    DPY::AbstractRenderTarget* const bloomSurface = bloom.GetBloomSurface();
    {
        SCOPED_TRACE("bright pass");
        const auto& draw = draws[0];
        EXPECT_EQ(draw.effect, Effect("Bloom"));
        EXPECT_EQ(draw.renderTarget, bloomSurface);
        EXPECT_EQ(draw.depthSurface, bloom.GetDepthStencilSurface());
        ExpectViewport(draw.viewport, {0, 0, 128, 96});
        EXPECT_EQ(draw.stageTargets[0], bloom.GetResizedSurface());
        // Half a texel of the source, the 512 x 384 resized surface, not of the 128 x 96 target
        // being drawn.
        const float hx = 0.5f / 512, hy = 0.5f / 384;
        ExpectValue(draw.values.at("vOffset01"), {hx, hy, hx, hy});
        ExpectValue(draw.values.at("vOffset02"), {hx, hy, hx, hy});
        // The power travels in the first component; the other three must be zero.
        ExpectValue(draw.values.at("bloomPower"), {2.0f, 0, 0, 0});
        ExpectValue(draw.values.at("vParams"), {0.2f, 0.3f, 0.4f, 0.5f});
        ExpectScreenPassStates(draw.renderStates);
    }
    // From here on, half a texel of the 128 x 96 bloom surface.
    const float hx = 0.5f / 128, hy = 0.5f / 96;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto& draw = draws[1 + i];
        EXPECT_EQ(draw.effect, Effect("Blur"));
        EXPECT_EQ(draw.renderTarget, bloom.GetBluredSurface());
        ExpectViewport(draw.viewport, {0, 0, 128, 96});
        EXPECT_EQ(draw.stageTargets[0], bloomSurface);
        // The offsets widen with the pass. Pass 0 expects {hx, hy, -hx, hy} and pass 1 {2hx, 3hy,
        // -3hx, 2hy}; vOffset02 is the same with the signs turned round.
        ExpectValue(draw.values.at("vOffset01"), {(i + 1) * hx, hy + 2 * i * hy, -2 * i * hx - hx, (i + 1) * hy});
        ExpectValue(draw.values.at("vOffset02"), {-(i + 1) * hx, -2 * i * hy - hy, hx + 2 * i * hx, -(i + 1) * hy});
        ExpectScreenPassStates(draw.renderStates);
    }
    {
        SCOPED_TRACE("final pass");
        const auto& draw = draws[3];
        EXPECT_EQ(draw.effect, Effect("BloomFinal"));
        EXPECT_EQ(draw.renderTarget, Frame());
        EXPECT_EQ(draw.depthSurface, Driver().GetFrameBufferDepthTarget());
        ExpectViewport(draw.viewport, {0, 0, 1024, 768});
        EXPECT_EQ(draw.stageTargets[0], bloom.GetBackgroundSurface());
        EXPECT_EQ(draw.stageTargets[1], bloomSurface);
        // The first pair is half a texel of the background. The second is half a bloom texel times
        // the blur pass count, here 2, so 0.5 * 2 / 128 = 0.0078125 across.
        ExpectValue(draw.values.at("vOffset01"), {0.5f / 1024, 0.5f / 768, 0.5f * 2 / 128, 0.5f * 2 / 96});
        ExpectValue(draw.values.at("vOffset02"), {0, 0, 0, 0});
        ExpectScreenPassStates(draw.renderStates);
    }

    using Copy = std::pair<const DPY::AbstractRenderTarget*, const DPY::AbstractRenderTarget*>;
    // The order matters: the frame is captured and shrunk first, then the bloom goes to the blured
    // surface and back. Two blur passes still make one copy each way.
    const std::vector<Copy> copies = {
        {Frame(), bloom.GetBackgroundSurface()},
        {bloom.GetBackgroundSurface(), bloom.GetResizedSurface()},
        {bloomSurface, bloom.GetBluredSurface()},
        {bloom.GetBluredSurface(), bloomSurface},
    };
    EXPECT_EQ(display.renderer->GetTargetCopies(), copies);
    EXPECT_EQ(static_cast<DPY::CountingRenderTarget*>(bloom.GetBackgroundSurface())->GetMipGenerationCount(), 1u);

    EXPECT_EQ(States(), before) << "the pass states are restored";
    // Both stages must be emptied, or the surfaces would still be bound as textures when a later
    // Render() writes to them.
    EXPECT_EQ(Driver().GetStageTarget(0), nullptr);
    EXPECT_EQ(Driver().GetStageTarget(1), nullptr);
    ExpectViewport(Driver().GetViewport(), {0, 0, 1024, 768});
    EXPECT_GE(Driver().GetResetShadersCount(), 1u);
    EXPECT_EQ(Driver().GetRenderTarget(), Frame());
}

TEST_F(AdaptiveBloomTest, NoBlurPassLeavesTheBrightPassUnblurred)
{
    bloom.Initialize(1024, 768);
    bloom.SetBlurPassCount(0);
    bloom.Render();
    const auto& draws = display.renderer->GetQuadDraws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].effect, Effect("Bloom"));
    EXPECT_EQ(draws[1].effect, Effect("BloomFinal"));
    EXPECT_EQ(draws[1].stageTargets[1], bloom.GetBloomSurface());
    // With no passes the second offset pair falls to zero, as it scales with the pass count.
    ExpectValue(draws[1].values.at("vOffset01"), {0.5f / 1024, 0.5f / 768, 0, 0});
    EXPECT_EQ(display.renderer->GetTargetCopies().size(), 2u) << "only the capture";
}

TEST_F(AdaptiveBloomTest, OpaqueWhiteFilterSkipsTheBloom)
{
    bloom.Initialize(1024, 768);
    TST::LogCapture log;
    bloom.SetFilterColor(DPY::Colour4{1.0f, 1.0f, 1.0f, 1.0f});
    bloom.Render();
    EXPECT_TRUE(display.renderer->GetQuadDraws().empty());
    // The skip comes before the capture, so not even a copy is made. It is no error either:
    // nothing is logged and the bloom stays constructed.
    EXPECT_TRUE(display.renderer->GetTargetCopies().empty());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(bloom.IsConstructed());

    // Nearly white is still drawn.
    bloom.SetFilterColor(DPY::Colour4{1.0f, 1.0f, 1.0f, 0.99f});
    bloom.Render();
    // The pass count is left at its default, so five quads mean three blur passes between the
    // bright and the final one.
    EXPECT_EQ(display.renderer->GetQuadDraws().size(), 5u);
}

TEST_F(AdaptiveBloomTest, AFailedCaptureSetsTheFrameBackAndUnconstructs)
{
    bloom.Initialize(1024, 768);
    display.renderer->SetTargetCopiesFail(true);
    // Binds another target first; otherwise the frame buffer would be current anyway and the check
    // below would prove nothing.
    Driver().SetRenderTarget(0, bloom.GetBloomSurface());
    bloom.Render();
    EXPECT_TRUE(display.renderer->GetQuadDraws().empty());
    // A failed capture counts as lost construction, so the bloom needs a new Initialize() before
    // it can draw again.
    EXPECT_FALSE(bloom.IsConstructed());
    EXPECT_EQ(Driver().GetRenderTarget(), Frame());
    EXPECT_EQ(Driver().GetDepthStencilSurface(), Driver().GetFrameBufferDepthTarget());
    ExpectViewport(Driver().GetViewport(), {0, 0, 1024, 768});
    EXPECT_GE(Driver().GetResetShadersCount(), 1u);
}

TEST_F(AdaptiveBloomTest, ReleaseLetsTheTargetsAndEffectsGo)
{
    bloom.Initialize(1024, 768);
    bloom.Release();
    EXPECT_FALSE(bloom.IsConstructed());
    // After Release() the getters must give null and not the old pointers.
    EXPECT_EQ(bloom.GetBackgroundSurface(), nullptr);
    EXPECT_EQ(bloom.GetBluredSurface(), nullptr);
    EXPECT_EQ(bloom.GetDepthStencilSurface(), nullptr);
}

} // namespace
