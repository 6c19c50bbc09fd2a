/*
 * Decides which of weather, bloom and motion blur are built and which are switched on, then runs
 * the ones that are on over the drawn scene. Building follows the request alone, while a switch
 * also needs usable shaders, so an effect can be built and still be off. InitializePostProcesses
 * sets both, the Enable methods move a switch later without building or releasing its effect, and
 * RenderPostProcesses reads the switches.
 */
#include "library/dev/src/renderer/PostProcessEngine.h"

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/renderer/Environment.h"
#include "library/dev/src/renderer/RendererLog.h"

namespace Renderer {

void PostProcessEngine::InitializePostProcesses(uint32_t width, uint32_t height)
{
    SYS_LOG_INFO(logger, "PostProcessEngine", "Initializing PostProcesses %dx%d", static_cast<int>(width),
                 static_cast<int>(height));
    // Without a core there is no configuration to ask: the current switches then decide what is
    // built and keep their values.
    bool buildBloom = bloomEnabled, buildMotionBlur = motionBlurEnabled, buildWeather = weatherEnabled;
    if (DPY::Core* const core = DPY::Core::PeekInstance()) {
        const DPY::GraphicConfiguration& configuration = core->GetGraphicConfiguration();
        buildBloom = configuration.UsesBloom();
        buildMotionBlur = configuration.UsesMotionBlur();
        buildWeather = configuration.UsesDynamicWeather();
        // Each effect is built as the configuration asks (it finds out itself
        // that it cannot run), but is on only where shaders are usable: the
        // configuration may still ask for one the render engine just turned off.
        const bool usable = ArePostProcessShadersUsable();
        bloomEnabled = buildBloom && usable;
        motionBlurEnabled = buildMotionBlur && usable;
        weatherEnabled = buildWeather && usable;
    }
    // With bloom asked for but shaders unusable, buildBloom is true and bloomEnabled false: the
    // effect is initialised here, yet RenderPostProcesses skips it.
    if (buildBloom)
        bloom.Initialize(width, height);
    else
        bloom.Release();
    if (buildMotionBlur)
        motionBlur.Initialize(0.0f, width, height);
    else
        motionBlur.Release();
    if (buildWeather)
        weather.Initialize();
    else
        weather.Release();
    SYS_LOG_INFO(logger, "PostProcessEngine", "PostProcesses Initialized");
}

void PostProcessEngine::RenderPostProcesses(SPM::CameraNode& camera)
{
    DPY::AbstractRenderer* const renderer = GetPostProcessRenderer();
    if (!renderer || !renderer->CheckDevice())
        return;
    if (weatherEnabled)
        weather.Render(camera);
    if (bloomEnabled)
        bloom.Render();
    if (motionBlurEnabled)
        motionBlur.Render();
}

void PostProcessEngine::ApplyPostProcessEnvironment(const Environment& environment)
{
    // The values are handed over whatever the switches say, so an effect switched on later already
    // holds them.
    bloom.SetFilterColor(environment.GetBloomFilterColor());
    bloom.SetPower(environment.GetBloomPower());
    bloom.SetBlurPassCount(environment.GetBloomBlurPassCount());
    weather.SetDensity(environment.GetWeatherDensity());
    weather.SetSpeed(environment.GetWeatherSpeed());
    weather.SetAlpha(environment.GetWeatherAlpha());
    weather.SetWind(environment.GetWeatherWind());
    weather.SetWidth(environment.GetWeatherWidth());
    weather.SetHeight(environment.GetWeatherHeight());
    weather.SetTextureName(environment.GetWeatherTexture());
}

bool PostProcessEngine::EnableBloom(bool requested)
{
    // The result can be false for a true request, so callers should use it rather than what they
    // asked for.
    bloomEnabled = requested && ArePostProcessShadersUsable();
    return bloomEnabled;
}

bool PostProcessEngine::EnableMotionBlur(bool requested)
{
    motionBlurEnabled = requested && ArePostProcessShadersUsable();
    return motionBlurEnabled;
}

bool PostProcessEngine::EnableWeather(bool requested)
{
    weatherEnabled = requested && ArePostProcessShadersUsable();
    return weatherEnabled;
}

} // namespace Renderer
