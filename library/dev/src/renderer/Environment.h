/*
 * Keeps the visual settings of a level in one object, so a caller can load, save, copy, blend or
 * reset a whole look at once. Plain settings are fields with defaults, the light is a separate
 * object owned through a unique_ptr, and free shader values sit in an ordered set of
 * EnvironmentParameter. The inline setters only change this object; EnvironmentHolder passes it to
 * ApplyEnvironment to make the values visible.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "library/dev/src/dpy/Light.h"
#include "library/dev/src/spm/V3d.h"

namespace DPY {
class AbstractShadingEffect;
class AbstractTexture;
} // namespace DPY
namespace XML {
class Element;
}

namespace Renderer {

// A free parameter of a named shading effect: up to four numbers (kind =
// how many were read) or a texture (kind 5).
class EnvironmentParameter
{
public:
    // Kinds 1 to 4 are also the number of floats in use, so the texture marker sits just past
    // them. Test for it before looping up to kind, because values has only four entries.
    static const int32_t kTextureKind = 5;

    EnvironmentParameter() = default;
    EnvironmentParameter(const std::string& effectName, const std::string& name);
    virtual ~EnvironmentParameter() = default;
    // Copies are memberwise: a copy points to the same effect and texture as its original. Neither
    // is owned, so destroying a parameter frees nothing but its strings.
    EnvironmentParameter(const EnvironmentParameter&) = default;
    EnvironmentParameter& operator=(const EnvironmentParameter&) = default;

    // The floats for kinds 1 to 4, the texture for kind 5.
    void ApplyToEffect() const;
    // The texture or the first `kind` floats toward the target's.
    void BlendToward(const EnvironmentParameter& target, float t);
    // As the file stores it: the texture's name, else each used float and a blank.
    std::string GetValueText() const;

    // A kind of 3 means values[0] to values[2] are in use and values[3] is not. The default 0
    // stands for a parameter that has no value yet.
    int32_t kind = 0;
    std::string effectName;
    std::string name;
    // Not owned, and null until it is set, so the effect must outlive each parameter that points
    // to it.
    DPY::AbstractShadingEffect* effect = nullptr;
    std::array<float, 4> values{};
    // Counts only when kind is kTextureKind; for the other kinds the floats hold the value.
    DPY::AbstractTexture* texture = nullptr;
};

// Decides what counts as a duplicate: when neither of two parameters orders before the other, the
// set keeps just one of them. Set elements are const in place, so changing a stored parameter
// normally means erasing it and inserting the changed copy.
struct EnvironmentParameterLess
{
    bool operator()(const EnvironmentParameter& a, const EnvironmentParameter& b) const;
};

using EnvironmentParameterSet = std::set<EnvironmentParameter, EnvironmentParameterLess>;

// The look of a level: its sky colour, fog, lights, highlight, bloom, shadow
// and weather settings and shader parameters, read from and written to ".env"
// files.
class Environment
{
public:
    Environment();
    ~Environment();
    // The light is uniquely owned, so a memberwise copy is not possible. CopyFrom carries the
    // settings across instead.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The result must be checked. On false, EnvironmentHolder overwrites a level's environment
    // with the defaults, or leaves a requested blend unstarted.
    bool LoadFromXML(const std::string& name);
    void SaveToXML(const std::string& name) const;
    void SetShaderParameter(const std::string& effectName, const std::string& parameterName,
                            const std::string& value);
    // Every field but the name.
    void CopyFrom(const Environment& other);
    // EnvironmentHolder calls this on its current environment with a saved start and a loaded end,
    // and t from 0 up to but not including 1. Both ends stay fixed during the blend, so a step
    // does not build on the result of the step before.
    void Blend(const Environment& source, const Environment& target, float t);
    void Reset();

    const std::string& GetName() const { return name; }
    // The colour behind the scene; alpha 0 (the default) keeps the game's
    // background colour.
    uint32_t GetSkyColor() const { return skyColor; }
    void SetSkyColor(uint32_t value) { skyColor = value; }
    // Alpha is the top byte: 0xFF204060 shifts down to 0xFF and counts as a colour, while
    // 0x00204060 shifts down to 0 and does not.
    bool HasSkyColor() const { return (skyColor >> 24) != 0; }
    uint32_t GetHighlightColor() const { return highlightColor; }
    void SetHighlightColor(uint32_t value) { highlightColor = value; }
    uint32_t GetAgentDistance() const { return agentDistance; }
    void SetAgentDistance(uint32_t value) { agentDistance = value; }
    uint32_t GetShadowDistance() const { return shadowDistance; }
    void SetShadowDistance(uint32_t value) { shadowDistance = value; }
    bool IsFogEnabled() const { return fogEnabled; }
    void SetFogEnabled(bool value) { fogEnabled = value; }
    uint32_t GetFogColor() const { return fogColor; }
    void SetFogColor(uint32_t value) { fogColor = value; }
    float GetFogDensity() const { return fogDensity; }
    void SetFogDensity(float value) { fogDensity = value; }
    float GetFogNearDistance() const { return fogNear; }
    void SetFogNearDistance(float value) { fogNear = value; }
    float GetFogFarDistance() const { return fogFar; }
    void SetFogFarDistance(float value) { fogFar = value; }
    const DPY::Colour4& GetAmbientColor() const { return ambientColor; }
    void SetAmbientColor(const DPY::Colour4& value) { ambientColor = value; }
    // Both overloads dereference the pointer unchecked, so the light has to exist whenever they
    // are called. The reference must not be kept beyond the life of this environment.
    DPY::AbstractLight& GetLight() { return *light; }
    const DPY::AbstractLight& GetLight() const { return *light; }
    // As given; the light builds its orientation from it.
    const SPM::V3d& GetLightDirection() const { return lightDirection; }
    void SetLightDirection(const SPM::V3d& value);
    const DPY::Colour4& GetShadowColor() const { return shadowColor; }
    void SetShadowColor(const DPY::Colour4& value) { shadowColor = value; }
    bool IsShadowEnabled() const { return shadowEnabled; }
    void SetShadowEnabled(bool value) { shadowEnabled = value; }
    bool IsLinkedToCameraUp() const { return linkedToCameraUp; }
    // The light casts its own shadow direction only when not linked.
    void SetLinkedToCameraUp(bool value);
    const DPY::Colour4& GetBloomFilterColor() const { return bloomFilterColor; }
    void SetBloomFilterColor(const DPY::Colour4& value) { bloomFilterColor = value; }
    float GetBloomPower() const { return bloomPower; }
    void SetBloomPower(float value) { bloomPower = value; }
    uint32_t GetBloomBlurPassCount() const { return bloomBlurPassCount; }
    void SetBloomBlurPassCount(uint32_t value) { bloomBlurPassCount = value; }
    float GetWeatherDensity() const { return weatherDensity; }
    void SetWeatherDensity(float value) { weatherDensity = value; }
    float GetWeatherSpeed() const { return weatherSpeed; }
    void SetWeatherSpeed(float value) { weatherSpeed = value; }
    float GetWeatherWidth() const { return weatherWidth; }
    void SetWeatherWidth(float value) { weatherWidth = value; }
    float GetWeatherHeight() const { return weatherHeight; }
    void SetWeatherHeight(float value) { weatherHeight = value; }
    float GetWeatherAlpha() const { return weatherAlpha; }
    void SetWeatherAlpha(float value) { weatherAlpha = value; }
    float GetWeatherWind() const { return weatherWind; }
    void SetWeatherWind(float value) { weatherWind = value; }
    const std::string& GetWeatherTexture() const { return weatherTexture; }
    void SetWeatherTexture(const std::string& value) { weatherTexture = value; }
    const EnvironmentParameterSet& GetShaderParameters() const { return shaderParameters; }

private:
    void ReadSections(const XML::Element& root, bool shaders);
    void ReadFog(const XML::Element& section);
    void ReadLight(const XML::Element& section, bool shaders);
    void ReadBloom(const XML::Element& section);
    void ReadShadow(const XML::Element& section);
    void ReadWeather(const XML::Element& section);
    void ReadShaders(const XML::Element& section);
    void WriteSections(XML::Element& root) const;

    std::string name;
    // The default has alpha 0, so HasSkyColor is false until a colour with some alpha is set.
    uint32_t skyColor = 0;
    uint32_t highlightColor = 0xFFFFFFFFu;
    uint32_t agentDistance = 0;
    uint32_t shadowDistance = 3000;
    bool fogEnabled = false;
    uint32_t fogColor = 0xFFFFFFFFu;
    float fogDensity = 0.0f;
    // Each distance setter stores its value alone, so keeping near below far is up to the caller.
    float fogNear = 1.0f;
    float fogFar = 1000.0f;
    // This colour, the shadow colour and the bloom filter colour are four floats, while the sky,
    // highlight and fog colours are packed 32-bit words. Moving a colour from one group to the
    // other needs a conversion.
    DPY::Colour4 ambientColor{0.5f, 0.5f, 0.5f, 1.0f};
    std::unique_ptr<DPY::AbstractLight> light;
    // Not of unit length: the default measures about 1.73. Code that takes it from
    // GetLightDirection and needs a unit vector must normalise it.
    SPM::V3d lightDirection{1.0f, -1.0f, -1.0f};
    DPY::Colour4 shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool shadowEnabled = false;
    bool linkedToCameraUp = false;
    DPY::Colour4 bloomFilterColor{0.4f, 0.4f, 0.4f, 1.0f};
    float bloomPower = 1.0f;
    uint32_t bloomBlurPassCount = 1;
    float weatherDensity = 0.0f;
    float weatherSpeed = 0.2f;
    float weatherWidth = 0.1f;
    float weatherHeight = 0.1f;
    float weatherAlpha = 0.0f;
    float weatherWind = 0.01f;
    std::string weatherTexture = "Blob";
    EnvironmentParameterSet shaderParameters;
};

} // namespace Renderer
