/*
 * Keeps three effect switches and the bloom and weather parameters, and draws nothing. A switch
 * goes on when it is asked for and the core reports usable shaders; a parameter outside its range
 * leaves the previous value in place.
 */
#include "renderer/PostProcesses.h"

#include "dpy/Core.h"
#include "renderer/RendererLog.h"

namespace Renderer {

namespace {

bool PostProcessShadersUsable()
{
    // No core counts as no usable shaders, so an Enable call made before one exists leaves its
    // switch off.
    const DPY::Core* const core = DPY::Core::PeekInstance();
    return core && core->CanUseShaders();
}

} // namespace

void PostProcessEngine::InitializePostProcesses(uint32_t width, uint32_t height)
{
    SYS_LOG_INFO(logger, "PostProcesses", "Initializing PostProcesses %dx%d", int(width), int(height));
    if (DPY::Core* const core = DPY::Core::PeekInstance()) {
        const DPY::GraphicConfiguration& configuration = core->GetGraphicConfiguration();
        EnableBloom(configuration.UsesBloom());
        EnableMotionBlur(configuration.UsesMotionBlur());
        EnableWeather(configuration.UsesDynamicWeather());
    } else {
        EnableBloom(false);
        EnableMotionBlur(false);
        EnableWeather(false);
    }
    SYS_LOG_INFO(logger, "PostProcesses", "PostProcesses Initialized");
}

void PostProcessEngine::RenderPostProcesses(SPM::CameraNode&)
{
}

bool PostProcessEngine::EnableBloom(bool on)
{
    bloomOn = on && PostProcessShadersUsable();
    return bloomOn;
}

bool PostProcessEngine::EnableMotionBlur(bool on)
{
    motionBlurOn = on && PostProcessShadersUsable();
    return motionBlurOn;
}

bool PostProcessEngine::EnableWeather(bool on)
{
    weatherOn = on && PostProcessShadersUsable();
    return weatherOn;
}

void PostProcessEngine::SetBloomPower(float value)
{
    // A power of 4 is stored, while 0, 4.5 or a NaN leaves the old one, since a NaN fails both
    // comparisons.
    if (value > 0.0f && value <= 4.0f)
        bloomPower = value;
}

void PostProcessEngine::SetBloomBlurPassCount(uint32_t value)
{
    if (value < 10)
        bloomBlurPassCount = value;
}

void PostProcessEngine::SetWeatherTextureName(const std::string& name)
{
    // An empty name skips the assignment but still asks for the reload.
    if (!name.empty())
        weatherTextureName = name;
    ReloadWeatherTexture();
}

} // namespace Renderer
