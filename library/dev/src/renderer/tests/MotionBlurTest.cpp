/*
 * Drives MotionBlur over a counting renderer that records quads, target copies and bound states
 * instead of showing them. Initialize builds a frame copy and a blur source, SetVelocity and
 * SetCenter fill the effect's parameters, and Render copies the frame twice and draws one quad. A
 * disabled flag links these steps: a failed build or a failed copy sets it, Render then does
 * nothing, and a later successful Initialize clears it.
 */
#include "library/dev/src/renderer/MotionBlur.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/renderer/tests/support/PostProcessFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Renderer::MotionBlur;

// The base fixture supplies the display, the driver and the named effects. The blur starts
// uninitialised, so a test that wants targets calls Initialize itself.
class MotionBlurTest : public RendererTest::PostProcessFixture
{
protected:
    MotionBlur blur;
};

TEST_F(MotionBlurTest, AVelocityNotAtLeastZeroIsLoggedAndTakenAsZero)
{
    struct Row
    {
        float given;
        float stored;
        const char* logged;
    };
    // NaN compares false with everything, so a plain "less than zero" check would let it through.
    // The NaN row pins the rule as "not at least zero", while 0 itself is accepted without a
    // message.
    const Row rows[] = {
        {-3.0f, 0.0f, "Trying to force negative velocity on MotionBlur, ( -3.000000 ) fall back to 0"},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, "Trying to force negative velocity on MotionBlur, ( nan ) fall back to 0"},
        {0.0f, 0.0f, nullptr},
        {2.5f, 2.5f, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        TST::LogCapture log;
        // A known 1 goes in first, so a stored 0 proves that the bad value replaced it and that
        // the old velocity was not kept.
        blur.SetVelocity(1.0f);
        blur.SetVelocity(row.given);
        EXPECT_EQ(blur.GetVelocity(), row.stored);
        if (row.logged) {
            EXPECT_EQ(log.Count(row.logged, "ERROR", "Quarrow.Renderer"), 1) << log.Dump();
        } else {
            EXPECT_TRUE(log.Entries().empty());
        }
    }
}

TEST_F(MotionBlurTest, InitializationBuildsTwoTargetsOrDisables)
{
    blur.Initialize(0.0f, 1024, 768);
    EXPECT_FALSE(blur.IsDisabled());
    for (DPY::AbstractRenderTarget* target : {blur.GetBlurSource(), blur.GetFrameCopy()}) {
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetType(), uint32_t(DPY::eRenderTarget_ColorTexture));
        EXPECT_EQ(target->GetWidth(), 1024u);
        EXPECT_EQ(target->GetHeight(), 768u);
        EXPECT_EQ(target->GetFormat(), uint32_t(DPY::TextureFormat::A8R8G8B8));
        // The cast relies on the test renderer making CountingRenderTarget objects.
        EXPECT_FALSE(static_cast<DPY::CountingRenderTarget*>(target)->IsGeneratingMips());
    }

    // successes is how many target constructions still work before one fails. With 0 the first
    // target fails, with 1 the second does, and each case has its own message.
    struct Row
    {
        uint32_t successes;
        const char* message;
    };
    for (const Row& row : {Row{0, "Unable to create color rendertarget"}, Row{1, "Unable to get current color surface"}}) {
        SCOPED_TRACE(row.message);
        TST::LogCapture log;
        display.renderer->FailTargetConstruction(row.successes);
        blur.Initialize(0.0f, 1024, 768);
        EXPECT_TRUE(blur.IsDisabled());
        EXPECT_EQ(log.Count(row.message, "ERROR", "Quarrow.Renderer"), 1);
        // The forced failure is used up by the previous call, so the same arguments now succeed.
        blur.Initialize(0.0f, 1024, 768);
        EXPECT_FALSE(blur.IsDisabled()) << "success clears the flag";
    }

    // A zero width cannot give a target, so the blur that was enabled a moment ago ends up
    // disabled.
    blur.Initialize(0.0f, 0, 768);
    EXPECT_TRUE(blur.IsDisabled());

    display.SetShaders(false);
    blur.Initialize(0.0f, 1024, 768);
    EXPECT_TRUE(blur.IsDisabled());
}

TEST(MotionBlurWithoutEffect, StaysDisabled)
{
    // Built without the fixture, whose display provides the MotionBlur effect.
    RendererTest::RenderTestDisplay bare(true);
    MotionBlur blur;
    blur.Initialize(0.0f, 1024, 768);
    EXPECT_TRUE(blur.IsDisabled());
}

TEST_F(MotionBlurTest, VelocityZeroOrDisabledDrawsNothing)
{
    blur.Initialize(0.0f, 1024, 768);
    blur.Render();
    EXPECT_TRUE(display.renderer->GetQuadDraws().empty());
    EXPECT_TRUE(display.renderer->GetTargetCopies().empty());

    // The velocity must be above zero here, or Render would stop before it reaches the copy that
    // is made to fail.
    blur.SetVelocity(1.0f);
    display.renderer->SetTargetCopiesFail(true);
    blur.Render();
    EXPECT_TRUE(blur.IsDisabled()) << "a failed copy disables";
    display.renderer->SetTargetCopiesFail(false);
    // Copies work again, but the flag stays set until the next Initialize, so there is still no
    // quad.
    blur.Render();
    EXPECT_TRUE(display.renderer->GetQuadDraws().empty());
}

TEST_F(MotionBlurTest, ADrawBlursTheFrameCopyAroundTheCentre)
{
    blur.Initialize(0.0f, 1024, 768);
    blur.SetVelocity(2.0f);
    blur.SetCenter(0.25f, 0.75f);
    SetSceneStates();
    const auto before = States();
    // A small viewport is left behind on purpose: the quad must still cover the full 1024 by 768.
    Driver().SetViewport(SPM::Rectangle<int, int>(0, 0, 16, 16));
    blur.Render();

    const auto& draws = display.renderer->GetQuadDraws();
    ASSERT_EQ(draws.size(), 1u);
    const auto& draw = draws[0];
    EXPECT_EQ(draw.effect, Effect("MotionBlur"));
    EXPECT_EQ(draw.renderTarget, Driver().GetFrameBufferColourTarget());
    EXPECT_EQ(draw.stageTargets[0], blur.GetBlurSource());
    ExpectViewport(draw.viewport, {0, 0, 1024, 768});
    // pixelSize is the step of one texel, the reciprocal of the target's width and height.
    EXPECT_FLOAT_EQ(draw.values.at("pixelSize")[0], 1.0f / 1024);
    EXPECT_FLOAT_EQ(draw.values.at("pixelSize")[1], 1.0f / 768);
    EXPECT_FLOAT_EQ(draw.values.at("velocityFactor")[0], 2.0f);
    EXPECT_FLOAT_EQ(draw.values.at("motionCenter")[0], 0.25f);
    EXPECT_FLOAT_EQ(draw.values.at("motionCenter")[1], 0.75f);
    ExpectScreenPassStates(draw.renderStates);

    using Copy = std::pair<const DPY::AbstractRenderTarget*, const DPY::AbstractRenderTarget*>;
    // The order matters: the frame goes to the frame copy first, then from there to the blur
    // source. The quad samples the blur source while it writes to the frame buffer, so it never
    // reads the surface it is drawing on.
    const std::vector<Copy> copies = {{Driver().GetFrameBufferColourTarget(), blur.GetFrameCopy()},
                                      {blur.GetFrameCopy(), blur.GetBlurSource()}};
    EXPECT_EQ(display.renderer->GetTargetCopies(), copies);
    EXPECT_EQ(Driver().GetStageTarget(0), nullptr);
    EXPECT_GE(Driver().GetResetShadersCount(), 1u);
    // Compares with the snapshot taken before Render, so a state the pass changes has to be put
    // back.
    EXPECT_EQ(States(), before);
}

TEST_F(MotionBlurTest, ReleaseDeletesTheTargets)
{
    blur.Initialize(0.0f, 1024, 768);
    blur.Release();
    EXPECT_EQ(blur.GetBlurSource(), nullptr);
    EXPECT_EQ(blur.GetFrameCopy(), nullptr);
}

} // namespace
