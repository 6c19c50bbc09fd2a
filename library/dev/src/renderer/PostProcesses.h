#pragma once

#include <cstdint>
#include <string>

#include "dpy/Light.h"

namespace SPM {
class CameraNode;
}

namespace Renderer {

// Least form of the post-processing chain: the switches, the bloom and
// weather parameters the environments set and the initialisation messages.
// The bloom, motion blur and weather passes themselves draw nothing yet.
class PostProcessEngine
{
public:
    PostProcessEngine() = default;
    virtual ~PostProcessEngine() = default;
    PostProcessEngine(const PostProcessEngine&) = delete;
    PostProcessEngine& operator=(const PostProcessEngine&) = delete;

    // The switches follow the graphic configuration, each kept only when
    // shaders are usable.
    void InitializePostProcesses(uint32_t width, uint32_t height);
    void RenderPostProcesses(SPM::CameraNode& camera);

    // On only when asked for and shaders are usable; the new value.
    bool EnableBloom(bool on);
    bool EnableMotionBlur(bool on);
    bool EnableWeather(bool on);
    bool IsBloomEnabled() const { return bloomOn; }
    bool IsMotionBlurEnabled() const { return motionBlurOn; }
    bool IsWeatherEnabled() const { return weatherOn; }

    void SetBloomFilterColor(const DPY::Colour4& value) { bloomFilterColor = value; }
    const DPY::Colour4& GetBloomFilterColor() const { return bloomFilterColor; }
    // Kept only when 0 < power <= 4.
    void SetBloomPower(float value);
    float GetBloomPower() const { return bloomPower; }
    // Kept only below 10.
    void SetBloomBlurPassCount(uint32_t value);
    uint32_t GetBloomBlurPassCount() const { return bloomBlurPassCount; }

    void SetWeatherDensity(float value) { weatherDensity = value; }
    float GetWeatherDensity() const { return weatherDensity; }
    void SetWeatherSpeed(float value) { weatherSpeed = value; }
    float GetWeatherSpeed() const { return weatherSpeed; }
    void SetWeatherAlpha(float value) { weatherAlpha = value; }
    float GetWeatherAlpha() const { return weatherAlpha; }
    void SetWeatherWind(float value) { weatherWind = value; }
    float GetWeatherWind() const { return weatherWind; }
    void SetWeatherWidth(float value) { weatherWidth = value; }
    float GetWeatherWidth() const { return weatherWidth; }
    void SetWeatherHeight(float value) { weatherHeight = value; }
    float GetWeatherHeight() const { return weatherHeight; }
    // An empty name keeps the current one; the texture is reloaded.
    void SetWeatherTextureName(const std::string& name);
    const std::string& GetWeatherTextureName() const { return weatherTextureName; }
    void ReloadWeatherTexture() {}
    void UpdateWeather(float) {}

private:
    bool bloomOn = true;
    bool motionBlurOn = true;
    bool weatherOn = true;
    DPY::Colour4 bloomFilterColor{0.4f, 0.4f, 0.4f, 1.0f};
    float bloomPower = 1.0f;
    uint32_t bloomBlurPassCount = 3;
    float weatherDensity = 0.0f;
    float weatherSpeed = 0.0f;
    float weatherAlpha = 0.0f;
    float weatherWind = 0.0f;
    float weatherWidth = 1.0f;
    float weatherHeight = 1.0f;
    std::string weatherTextureName = "Blob";
};

} // namespace Renderer
