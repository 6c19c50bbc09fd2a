/*
 * Drives the depth shadow map and the engine that owns it against a counting display, which
 * records the calls that reach the driver instead of drawing. The tests follow one life cycle: a
 * map is built, its texture sits in texture stage 5, a pass begins and ends around it, and
 * disabling or a device loss takes it away again. Stage 5 is the shared state to watch, so it is
 * read both from the effect handler and from the driver. The last tests check only geometry:
 * fitting the light camera to a set of points and extending points along the light.
 */
#include "library/dev/src/renderer/ShadowEngine.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/renderer/Environment.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/renderer/tests/support/RenderTestDisplay.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Renderer::DepthShadowMap;
using Renderer::ShadowEngine;

class ShadowEngineTest : public ::testing::Test
{
protected:
    // Building a map needs this effect. The members are constructed before this body runs, so the
    // display already has its renderer here.
    ShadowEngineTest() { display.AddEffect("DepthShadow"); }

    DPY::CountingDriver& Driver() { return *static_cast<DPY::CountingDriver*>(display.renderer->GetDriver()); }
    // The handler keeps its own record of what is bound at a stage, apart from the driver's. A
    // stale pointer could survive in either one, so the tests compare both.
    DPY::AbstractTexture* HandlerStage5() { return display.renderer->GetShadingEffectHandler()->GetStageTexture(5); }

    RendererTest::RenderTestDisplay display{true};
};

TEST_F(ShadowEngineTest, ColourFormatFallsBackWithTheBlendingCapability)
{
    struct Row
    {
        bool r32;
        bool r16;
        uint32_t format;
    };
    // The order of preference is R32F, then R16F, then A8R8G8B8, which is taken when neither float
    // format can be blended into.
    const Row rows[] = {
        {true, true, DPY::TextureFormat::R32F},
        {false, true, DPY::TextureFormat::R16F},
        {false, false, DPY::TextureFormat::A8R8G8B8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        DPY::HardwareCapabilities& caps = display.renderer->GetHardwareCapabilities();
        // Both flags are written on each pass because the display is shared by all rows; the
        // capabilities must be in place before Build picks its format.
        caps.SetCanAlphaBlendRenderTarget(DPY::TextureFormat::R32F, row.r32);
        caps.SetCanAlphaBlendRenderTarget(DPY::TextureFormat::R16F, row.r16);
        DepthShadowMap map;
        ASSERT_TRUE(map.Build());
        EXPECT_EQ(map.GetColorTarget()->GetFormat(), row.format);
        EXPECT_EQ(map.GetColorTarget()->GetWidth(), 2048u);
        EXPECT_EQ(map.GetDepthSurface()->GetType(), uint32_t(DPY::eRenderTarget_DepthSurface));
        EXPECT_EQ(map.GetDepthSurface()->GetFormat(), uint32_t(DPY::TextureFormat::D16));
        // An assertion rather than an expectation, since the lines below dereference the texture.
        ASSERT_NE(map.GetShadowTexture(), nullptr);
        EXPECT_EQ(map.GetShadowTexture()->GetName(), "ShadowMapTexture");
        EXPECT_EQ(map.GetShadowTexture()->GetFilter(), 17u);
        // Build leaves the new texture bound, so it can be sampled before a shadow pass has run.
        EXPECT_EQ(Driver().GetStageTexture(5), map.GetShadowTexture());
        EXPECT_EQ(HandlerStage5(), map.GetShadowTexture());
    }
}

TEST_F(ShadowEngineTest, EnablingBuildsTheMapAndDisablingReleasesIt)
{
    ShadowEngine engine;
    engine.SetShadowEngineEnabled(true);
    EXPECT_TRUE(engine.IsShadowEngineEnabled());
    EXPECT_TRUE(engine.IsDepthShadowMapConstructed());
    EXPECT_NE(HandlerStage5(), nullptr);

    // Disabling has to clear the stage as well as release the map, or the handler and driver would
    // keep a pointer to a deleted texture.
    engine.SetShadowEngineEnabled(false);
    EXPECT_FALSE(engine.IsShadowEngineEnabled());
    EXPECT_FALSE(engine.IsDepthShadowMapConstructed());
    EXPECT_EQ(engine.GetDepthShadowMap().GetShadowTexture(), nullptr);
    EXPECT_EQ(HandlerStage5(), nullptr);
    EXPECT_EQ(Driver().GetStageTexture(5), nullptr);
}

TEST_F(ShadowEngineTest, NoShadersFailsSilently)
{
    TST::LogCapture log;
    // The effect is still registered by the fixture, so the missing shader support alone makes
    // enabling fail. That case is expected on some hardware and writes no error, unlike a missing
    // effect.
    display.SetShaders(false);
    ShadowEngine engine;
    engine.SetShadowEngineEnabled(true);
    EXPECT_FALSE(engine.IsShadowEngineEnabled());
    EXPECT_FALSE(log.Contains("Unable to ConstructDepthShadowMap"));
}

TEST(ShadowEngineWithoutEffect, MissingDepthShadowLogsAndStaysDisabled)
{
    // The display is made here instead of by the fixture, whose constructor would add the
    // DepthShadow effect. Shaders are on, so the missing effect is the only reason to fail.
    RendererTest::RenderTestDisplay bare(true);
    TST::LogCapture log;
    ShadowEngine engine;
    engine.SetShadowEngineEnabled(true);
    EXPECT_FALSE(engine.IsShadowEngineEnabled());
    EXPECT_EQ(log.Count("Unable to ConstructDepthShadowMap", "ERROR", "Quarrow.Renderer"), 1);
}

TEST_F(ShadowEngineTest, DeviceLossDeletesTheTextureAndResetRecreatesIt)
{
    DepthShadowMap map;
    ASSERT_TRUE(map.Build());
    EXPECT_TRUE(map.IsDeviceResetHandled());
    // The map listens to the renderer's device signals. On loss it gives up its texture and
    // unbinds it; on reset it makes a new one under the same name and binds it again. Code that
    // kept the old texture pointer across the two signals would hold a deleted object.
    display.renderer->SignalDeviceLost();
    EXPECT_EQ(map.GetShadowTexture(), nullptr);
    EXPECT_EQ(HandlerStage5(), nullptr);
    display.renderer->SignalDeviceReset();
    ASSERT_NE(map.GetShadowTexture(), nullptr);
    EXPECT_EQ(map.GetShadowTexture()->GetName(), "ShadowMapTexture");
    EXPECT_EQ(HandlerStage5(), map.GetShadowTexture());
}

TEST_F(ShadowEngineTest, DisabledEnvironmentShadowsClearTheMapEachFrameAndStillBindIt)
{
    ShadowEngine engine;
    engine.SetShadowEngineEnabled(true);
    Renderer::Environment environment;
    // Shadows are off in the environment while the engine stays enabled. The map must then read as
    // unshadowed, so each frame clears it to white, the farthest depth, instead of leaving the
    // last casters in it.
    environment.SetShadowEnabled(false);
    Renderer::RenderList shadowList;
    SPM::CameraNode camera;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        display.renderer->ResetCounts();
        // Taken as a difference, so the check does not depend on ResetCounts touching the driver's
        // own counter.
        const uint32_t matrices = Driver().GetShadowMatrixCount();
        engine.RenderShadows(camera, {}, environment, shadowList);
        EXPECT_EQ(display.renderer->GetClearCount(), 1u);
        EXPECT_EQ(display.renderer->GetLastClearColor(), 0xFFFFFFFFu);
        EXPECT_EQ(Driver().GetStageTexture(5), engine.GetDepthShadowMap().GetShadowTexture());
        EXPECT_EQ(Driver().GetShadowMatrixCount(), matrices + 1);
        // The view camera is the current one when RenderShadows returns, so the scene drawn next
        // does not see through the light's camera.
        EXPECT_EQ(Driver().GetCamera(), &camera);
    }
    // The adjustment turns clip coordinates from -1..1 into texture coordinates 0..1, with y
    // flipped because texture rows run downwards. The extra 0.5 / 2048 is half a texel: x = -1
    // gives -0.5 + 0.5 + 0.000244, the centre of the first texel.
    const SPM::Mtx4x3& adjustment = Driver().GetShadowAdjustment();
    EXPECT_FLOAT_EQ(adjustment.right.x, 0.5f);
    EXPECT_FLOAT_EQ(adjustment.up.y, -0.5f);
    EXPECT_FLOAT_EQ(adjustment.at.z, 1.0f);
    EXPECT_FLOAT_EQ(adjustment.pos.x, 0.5f + 0.5f / 2048.0f);
    EXPECT_FLOAT_EQ(adjustment.pos.y, 0.5f + 0.5f / 2048.0f);
}

TEST_F(ShadowEngineTest, BeginningLeavesAOneTexelBorderAndOverridesWithTheDepthEffect)
{
    DepthShadowMap map;
    ASSERT_TRUE(map.Build());
    SPM::CameraNode camera;
    const std::vector<SPM::V3d> points = {{0, 0, 0}, {10, 0, 0}, {0, 10, 10}};
    ASSERT_TRUE(map.Begin(camera, SPM::V3d(0, -1, 0.2f), points));
    // One texel is left out on each side of the 2048 map: 2048 - 2 = 2046. Casters cannot draw
    // into that border, so it keeps the clear value and clamped lookups outside the map find no
    // shadow.
    const SPM::Rectangle<int, int> viewport = Driver().GetViewport();
    EXPECT_EQ(viewport.x, 1);
    EXPECT_EQ(viewport.y, 1);
    EXPECT_EQ(viewport.width, 2046);
    EXPECT_EQ(viewport.height, 2046);
    EXPECT_EQ(Driver().GetRenderTarget(), map.GetColorTarget());
    EXPECT_EQ(Driver().GetDepthStencilSurface(), map.GetDepthSurface());
    EXPECT_EQ(Driver().GetCamera(), &map.GetLightCamera());
    DPY::ShadingEffectHandler* const handler = display.renderer->GetShadingEffectHandler();
    DPY::ShaderConstants* constants = nullptr;
    EXPECT_EQ(handler->GetOverrideEffect(constants), map.GetDepthEffect());
    // The map is the render target now, and Direct3D does not allow a texture to be read while it
    // is drawn into, so stage 5 is emptied for the pass.
    EXPECT_EQ(HandlerStage5(), nullptr);
    map.End();
    // A region with no height across the light begins nothing.
    const std::vector<SPM::V3d> flat = {{0, 0, 0}, {0, 0, 0}};
    display.renderer->ResetCounts();
    // Both points coincide, so there is nothing to fit. A Begin that returns false has already
    // taken back the override effect and the render target, which is why no End follows it.
    EXPECT_FALSE(map.Begin(camera, SPM::V3d(0, -1, 0.2f), flat));
    EXPECT_EQ(display.renderer->GetLastClearColor(), 0xFFFFFFFFu);
    EXPECT_EQ(handler->GetOverrideEffect(constants), nullptr);
    EXPECT_EQ(handler->GetOverrideEffect(constants), nullptr);
    EXPECT_NE(Driver().GetRenderTarget(), map.GetColorTarget());
}

TEST_F(ShadowEngineTest, LightCameraFit)
{
    // The map is not built in this test: fitting works on the light camera alone and needs no
    // device resources.
    DepthShadowMap map;
    SPM::CameraNode camera;
    // The default camera looks along its at row; a light along it takes world up.
    camera.GetNode().UpdateWorldMatrix();
    const SPM::V3d forward = camera.GetWorldMatrix().at.GetNormalized();
    const std::vector<SPM::V3d> shallow = {{0, 0, 0}, {40, 0, 0}, {0, 20, 0}, {0, 0, 10}};
    ASSERT_TRUE(map.FitLightCamera(camera, forward, shallow));
    const SPM::Mtx4x3& frame = map.GetLightCamera().GetLocalMatrix();
    // The absolute value accepts an up row pointing either way along the world's y axis.
    EXPECT_NEAR(std::fabs(SPM::V3d::Dot(frame.up, SPM::V3d(0, 1, 0))), 1.0f, 1e-4f)
        << "up row is world up when the light runs along the view";
    // 10 deep along the light: far stays 3 x 50.
    EXPECT_FLOAT_EQ(map.GetLightCamera().GetNear(), 50.0f);
    EXPECT_FLOAT_EQ(map.GetLightCamera().GetFar(), 150.0f);

    // This region is 100 deep, past the minimum of 50, so far becomes 3 x 100. Its extent of 1 in
    // x and y keeps it from being flat, which would make the fit fail.
    ASSERT_TRUE(map.FitLightCamera(camera, forward, {{0, 0, 0}, {1, 1, 100}}));
    EXPECT_FLOAT_EQ(map.GetLightCamera().GetFar(), 300.0f);
}

TEST(ShadowEngineFollowedPoints, OnlyPointsBelowTheCastersTopAreFollowedUpToIt)
{
    // Worked for the last point (1, 2, 0): it lies 1 below the top of 3 and the light falls 1 per
    // step, so one step back along the light subtracts (0, -1, 1) and gives (1, 3, -1).
    const SPM::V3d light(0.0f, -1.0f, 1.0f);
    std::vector<SPM::V3d> points = {{0, 10, 0}, {5, 3, 0}, {1, 2, 0}};
    Renderer::AddPointsFollowedAlongLight(points, light, 3.0f);
    // Points at or above the top add none; the one below is followed back
    // towards the light up to the top.
    ASSERT_EQ(points.size(), 4u);
    EXPECT_FLOAT_EQ(points[3].x, 1.0f);
    EXPECT_FLOAT_EQ(points[3].y, 3.0f);
    EXPECT_FLOAT_EQ(points[3].z, -1.0f);

    std::vector<SPM::V3d> level = {{0, 10, 0}};
    Renderer::AddPointsFollowedAlongLight(level, SPM::V3d(1.0f, 1e-7f, 0.0f), 0.0f);
    EXPECT_EQ(level.size(), 1u) << "a level light adds no point";
}

} // namespace
