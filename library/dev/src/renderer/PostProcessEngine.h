#pragma once

#include <cstdint>

#include "library/dev/src/renderer/AdaptiveBloom.h"
#include "library/dev/src/renderer/MotionBlur.h"
#include "library/dev/src/renderer/WeatherEffect.h"

namespace SPM {
class CameraNode;
}

namespace Renderer {

class Environment;

// The screen effects run after the scene: weather, bloom and motion blur,
// with their switches.
class PostProcessEngine
{
public:
    PostProcessEngine() = default;
    virtual ~PostProcessEngine() = default;
    PostProcessEngine(const PostProcessEngine&) = delete;
    PostProcessEngine& operator=(const PostProcessEngine&) = delete;

    // Switches from the graphic configuration, then each effect built for
    // the size or let go.
    void InitializePostProcesses(uint32_t width, uint32_t height);
    // Weather, bloom, motion blur, each when on; nothing while the device is
    // lost or without usable shaders.
    void RenderPostProcesses(SPM::CameraNode& camera);
    // The environment's bloom and weather values (the bloom's bounds
    // apply), its weather texture name when it has one, then the texture
    // reloaded: the render engine's per-frame environment step for these.
    void ApplyPostProcessEnvironment(const Environment& environment);

    // On only when asked and shaders are usable; the new value.
    bool EnableBloom(bool requested);
    bool EnableMotionBlur(bool requested);
    bool EnableWeather(bool requested);
    bool IsBloomEnabled() const { return bloomEnabled; }
    bool IsMotionBlurEnabled() const { return motionBlurEnabled; }
    bool IsWeatherEnabled() const { return weatherEnabled; }

    AdaptiveBloom& GetBloom() { return bloom; }
    MotionBlur& GetMotionBlur() { return motionBlur; }
    WeatherEffect& GetWeatherEffect() { return weather; }

private:
    AdaptiveBloom bloom;
    MotionBlur motionBlur;
    WeatherEffect weather;
    bool bloomEnabled = true;
    bool motionBlurEnabled = true;
    bool weatherEnabled = true;
};

} // namespace Renderer
