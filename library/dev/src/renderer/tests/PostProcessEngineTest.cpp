/*
 * Checks how PostProcessEngine steers its bloom, motion blur and weather stages.
 * InitializePostProcesses reads the switches from the shared graphic configuration and builds or
 * releases the stages, the Enable calls change a switch later, and RenderPostProcesses runs what
 * is on, in a fixed order. ApplyPostProcessEnvironment copies scene settings into the live stages.
 * Draws are observed through the counting renderer, so the tests give the stages visible settings
 * before they expect any output.
 */
#include "library/dev/src/renderer/PostProcessEngine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/renderer/Environment.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/renderer/tests/support/PostProcessFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Renderer::PostProcessEngine;

class PostProcessEngineTest : public RendererTest::PostProcessFixture
{
protected:
    // The configuration may outlive the display: the switches are put back.
    ~PostProcessEngineTest() override
    {
        Configuration().SetBloom(true);
        Configuration().SetMotionBlur(true);
        Configuration().SetDynamicWeather(true);
    }
    DPY::GraphicConfiguration& Configuration() { return DPY::Core::GetInstance()->GetGraphicConfiguration(); }
    // Lists the effects in the order of their quads, which lets a test compare the whole chain at
    // once.
    std::vector<const DPY::CountingShadingEffect*> QuadEffects() const
    {
        std::vector<const DPY::CountingShadingEffect*> effects;
        for (const auto& draw : display.renderer->GetQuadDraws())
            effects.push_back(draw.effect);
        return effects;
    }

    PostProcessEngine engine;
    SPM::CameraNode camera;
};

TEST_F(PostProcessEngineTest, InitializationIsFramedByItsTwoLines)
{
    TST::LogCapture log;
    engine.InitializePostProcesses(1024, 768);
    const auto entries = log.Entries();
    // The stages may log lines of their own in between, so only the first and last entries are
    // fixed.
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().message, "Initializing PostProcesses 1024x768");
    EXPECT_EQ(entries.front().level, "INFO");
    EXPECT_EQ(entries.front().logger, "Quarrow.Renderer");
    EXPECT_EQ(entries.back().message, "PostProcesses Initialized");
    EXPECT_EQ(entries.back().level, "INFO");
    EXPECT_TRUE(engine.GetBloom().IsConstructed());
    EXPECT_FALSE(engine.GetMotionBlur().IsDisabled());
    // Motion blur is built and enabled but starts at velocity 0, so it draws nothing until a
    // velocity is set.
    EXPECT_EQ(engine.GetMotionBlur().GetVelocity(), 0.0f);
    EXPECT_TRUE(engine.GetWeatherEffect().IsConstructed());
}

TEST_F(PostProcessEngineTest, SwitchesComeFromTheConfigurationAndOffReleases)
{
    // The first run builds the stages with the switches on. Without it, the null pointers below
    // would only show that nothing had ever been built.
    engine.InitializePostProcesses(1024, 768);
    Configuration().SetBloom(false);
    Configuration().SetMotionBlur(false);
    Configuration().SetDynamicWeather(false);
    engine.InitializePostProcesses(1024, 768);
    EXPECT_FALSE(engine.IsBloomEnabled());
    EXPECT_FALSE(engine.IsMotionBlurEnabled());
    EXPECT_FALSE(engine.IsWeatherEnabled());
    EXPECT_FALSE(engine.GetBloom().IsConstructed());
    EXPECT_EQ(engine.GetBloom().GetBackgroundSurface(), nullptr);
    EXPECT_EQ(engine.GetMotionBlur().GetBlurSource(), nullptr);
    EXPECT_FALSE(engine.GetWeatherEffect().IsConstructed());
    EXPECT_EQ(engine.GetWeatherEffect().GetTexture(), nullptr);

    // One switch comes back on its own, which shows that a released stage can be built again by
    // the next initialisation.
    Configuration().SetBloom(true);
    engine.InitializePostProcesses(1024, 768);
    EXPECT_TRUE(engine.IsBloomEnabled());
    EXPECT_TRUE(engine.GetBloom().IsConstructed());
}

TEST_F(PostProcessEngineTest, WithoutShadersEverythingStaysOff)
{
    display.SetShaders(false);
    engine.InitializePostProcesses(1024, 768);
    EXPECT_FALSE(engine.GetBloom().IsConstructed());
    EXPECT_TRUE(engine.GetMotionBlur().IsDisabled());
    EXPECT_FALSE(engine.GetWeatherEffect().IsConstructed());
    // The Enable calls return the state that results, not the one requested, so without shaders
    // both requests give false.
    for (bool requested : {true, false}) {
        SCOPED_TRACE(requested);
        EXPECT_FALSE(engine.EnableBloom(requested));
        EXPECT_FALSE(engine.EnableMotionBlur(requested));
        EXPECT_FALSE(engine.EnableWeather(requested));
        EXPECT_FALSE(engine.IsBloomEnabled());
    }
    // Once shaders are back the request is granted at once, with no new initialisation, and the
    // return value follows the argument again.
    display.SetShaders(true);
    EXPECT_TRUE(engine.EnableBloom(true));
    EXPECT_TRUE(engine.EnableMotionBlur(true));
    EXPECT_TRUE(engine.EnableWeather(true));
    EXPECT_FALSE(engine.EnableWeather(false));
}

TEST_F(PostProcessEngineTest, TheChainRunsWeatherBloomThenMotionBlur)
{
    engine.InitializePostProcesses(1024, 768);
    // Density, alpha and velocity are set so that each stage has something to draw. With the
    // velocity left at 0, the motion blur quad would be missing from the list below.
    engine.GetWeatherEffect().SetDensity(0.5f);
    engine.GetWeatherEffect().SetAlpha(1.0f);
    engine.GetMotionBlur().SetVelocity(1.0f);
    engine.RenderPostProcesses(camera);
    // The weather mesh is drawn once for each of its five layers. These draws are counted apart
    // from the quads.
    EXPECT_EQ(display.renderer->GetDrawCount(), 5u);
    ASSERT_FALSE(display.renderer->GetQuadDraws().empty());
    // Mesh draws and quads are numbered in one common sequence, so the last weather draw can be
    // compared with the first bloom quad.
    EXPECT_LT(display.renderer->GetLastDraw().sequence, display.renderer->GetQuadDraws().front().sequence)
        << "the weather is drawn into the scene before the bloom captures it";
    // Bloom gives five quads: the bright pass, three blur passes and the final pass. Motion blur
    // comes last, so it smears a frame that already contains the bloom.
    EXPECT_EQ(QuadEffects(), (std::vector<const DPY::CountingShadingEffect*>{
                                 Effect("Bloom"), Effect("Blur"), Effect("Blur"), Effect("Blur"),
                                 Effect("BloomFinal"), Effect("MotionBlur")}));

    struct Row
    {
        const char* name;
        bool weather, bloom, motionBlur;
        uint32_t meshDraws;
        std::size_t quads;
    };
    // Each row leaves one stage on. The counts add up to the full chain above: 5 mesh draws, and 5
    // + 1 quads.
    const Row rows[] = {
        {"weather only", true, false, false, 5, 0},
        {"bloom only", false, true, false, 0, 5},
        {"motion blur only", false, false, true, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Mesh counts and recorded quads are kept separately, so both are cleared before each row.
        display.renderer->ResetCounts();
        display.renderer->ClearQuadDraws();
        engine.EnableWeather(row.weather);
        engine.EnableBloom(row.bloom);
        engine.EnableMotionBlur(row.motionBlur);
        engine.RenderPostProcesses(camera);
        EXPECT_EQ(display.renderer->GetDrawCount(), row.meshDraws);
        EXPECT_EQ(display.renderer->GetQuadDraws().size(), row.quads);
    }
}

TEST_F(PostProcessEngineTest, NothingRunsWhileTheDeviceIsLostOrShadersAreOff)
{
    engine.InitializePostProcesses(1024, 768);
    engine.GetWeatherEffect().SetDensity(0.5f);
    engine.GetWeatherEffect().SetAlpha(1.0f);
    // With these values the stages would draw, so the zero counts below can only come from the
    // engine holding back.
    engine.GetMotionBlur().SetVelocity(1.0f);
    TST::LogCapture log;
    // The two conditions are tried one after the other, and the device is restored before the
    // shaders go off, so neither hides the other.
    display.renderer->SetCanRender(false);
    engine.RenderPostProcesses(camera);
    display.renderer->SetCanRender(true);
    display.SetShaders(false);
    engine.RenderPostProcesses(camera);
    EXPECT_EQ(display.renderer->GetDrawCount(), 0u);
    EXPECT_TRUE(display.renderer->GetQuadDraws().empty());
    EXPECT_TRUE(display.renderer->GetTargetCopies().empty());
    // Skipping a frame is silent: a lost device can last many frames and must not fill the log.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(PostProcessEngineTest, TheEnvironmentSetsBloomAndWeatherWithinTheBloomsBounds)
{
    engine.InitializePostProcesses(1024, 768);
    Renderer::Environment environment;
    environment.SetBloomFilterColor(DPY::Colour4{0.1f, 0.2f, 0.3f, 0.4f});
    environment.SetBloomPower(3.0f);
    environment.SetBloomBlurPassCount(5);
    environment.SetWeatherDensity(0.7f);
    environment.SetWeatherSpeed(0.4f);
    environment.SetWeatherAlpha(0.6f);
    environment.SetWeatherWind(0.05f);
    environment.SetWeatherWidth(2.0f);
    environment.SetWeatherHeight(3.0f);
    environment.SetWeatherTexture("Snow");
    engine.ApplyPostProcessEnvironment(environment);
    // These are references to the live stages, so the checks after the second apply read the
    // current values and not old copies.
    const Renderer::AdaptiveBloom& bloom = engine.GetBloom();
    EXPECT_EQ(bloom.GetFilterColor().blue, 0.3f);
    EXPECT_EQ(bloom.GetPower(), 3.0f);
    EXPECT_EQ(bloom.GetBlurPassCount(), 5u);
    const Renderer::WeatherEffect& weather = engine.GetWeatherEffect();
    EXPECT_EQ(weather.GetDensity(), 0.7f);
    EXPECT_EQ(weather.GetSpeed(), 0.4f);
    EXPECT_EQ(weather.GetAlpha(), 0.6f);
    EXPECT_EQ(weather.GetWind(), 0.05f);
    EXPECT_EQ(weather.GetWidth(), 2.0f);
    EXPECT_EQ(weather.GetHeight(), 3.0f);
    EXPECT_EQ(weather.GetTextureName(), "Snow");
    // The weather uses the very texture that the shared handler holds under that name.
    EXPECT_EQ(weather.GetTexture(), display.renderer->GetTextureHandler().FindTexture("Snow"));

    // Out of the bloom's bounds and an empty name: the live values stay.
    environment.SetBloomPower(0.0f);
    // A count of 10 is refused outright and not cut down to a limit: the 5 from the first apply
    // remains, just as the power stays at 3 when 0 is given.
    environment.SetBloomBlurPassCount(10);
    environment.SetWeatherTexture("");
    engine.ApplyPostProcessEnvironment(environment);
    EXPECT_EQ(bloom.GetPower(), 3.0f);
    EXPECT_EQ(bloom.GetBlurPassCount(), 5u);
    EXPECT_EQ(weather.GetTextureName(), "Snow");
}

TEST(PostProcessEngineWithoutBloomEffects, AnUnbuiltBloomComplainsEachFrame)
{
    RendererTest::RenderTestDisplay bare(true);
    // This test has no fixture, so it opens and closes the scene itself.
    bare.renderer->BeginRender();
    PostProcessEngine engine;
    engine.InitializePostProcesses(1024, 768);
    // Enabled and constructed are separate states: the switch stays on although the bloom could
    // not be built, which is why rendering reaches it and complains.
    ASSERT_TRUE(engine.IsBloomEnabled());
    // Capturing starts after the initialisation, so only messages from rendering are counted.
    TST::LogCapture log;
    SPM::CameraNode camera;
    engine.RenderPostProcesses(camera);
    engine.RenderPostProcesses(camera);
    // Two frames give two errors. The bloom does not switch itself off after the first, unlike
    // motion blur, which disables itself when a copy fails.
    EXPECT_EQ(log.Count("Bloom has not been constructed correctly", "ERROR", "Quarrow.Renderer"), 2);
    bare.renderer->EndRender();
}

} // namespace
