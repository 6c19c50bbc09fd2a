#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/spm/V3d.h"

namespace DPY {
class AbstractShadingEffect;
class AbstractTexture;
} // namespace DPY
namespace SPM {
class CameraNode;
}

namespace Renderer {

// Textured particles drifting in a box that follows the camera, drawn as
// five layers of one pre-built mesh; the shader spreads each quad's corners
// and moves the layers.
class WeatherEffect
{
public:
    static constexpr uint32_t kQuadCount = 10000;
    static constexpr uint32_t kLayerCount = 5;
    // x, y, z, then one pair of texture coordinates.
    static constexpr uint32_t kVertexFormat = 0x102;
    static constexpr uint32_t kBufferCaps = 0x208;

    WeatherEffect() = default;
    virtual ~WeatherEffect() = default;
    WeatherEffect(const WeatherEffect&) = delete;
    WeatherEffect& operator=(const WeatherEffect&) = delete;

    // Builds the mesh and resets once, when not constructed and shaders are
    // usable; stays not constructed without "DynamicWeather".
    void Initialize();
    // The texture and the effect forgotten; the next Initialize builds again.
    void Release();
    // Density, speed and sizes back to their start, new layers.
    void Reset();
    // dt in milliseconds.
    void Update(float dt);
    void Render(SPM::CameraNode& camera);
    // The texture of the name, unless the one held already has it.
    void ReloadTexture();

    bool IsConstructed() const { return constructed; }
    float GetBoxSize() const { return boxSize; }
    float GetDensity() const { return density; }
    void SetDensity(float value) { density = value; }
    float GetSpeed() const { return speed; }
    void SetSpeed(float value) { speed = value; }
    float GetWidth() const { return width; }
    void SetWidth(float value) { width = value; }
    float GetHeight() const { return height; }
    void SetHeight(float value) { height = value; }
    float GetAlpha() const { return alpha; }
    void SetAlpha(float value) { alpha = value; }
    float GetWind() const { return wind; }
    void SetWind(float value) { wind = value; }
    const std::string& GetTextureName() const { return textureName; }
    // An empty name changes nothing; the texture is reloaded either way.
    void SetTextureName(const std::string& name);
    DPY::AbstractTexture* GetTexture() const { return texture; }
    DPY::AbstractShadingEffect* GetEffect() const { return effect; }
    DPY::Mesh& GetMesh() { return mesh; }

    int32_t GetNoiseCursor(uint32_t index) const { return noiseCursors[index]; }
    const SPM::V3d& GetLayerOffset(uint32_t layer) const { return layerOffsets[layer]; }
    void SetLayerOffset(uint32_t layer, const SPM::V3d& value) { layerOffsets[layer] = value; }
    const SPM::V3d& GetLayerWindVelocity(uint32_t layer) const { return layerWindVelocities[layer]; }
    float GetLayerSizeFactor(uint32_t layer) const { return layerSizeFactors[layer]; }
    float GetLayerAlphaFactor(uint32_t layer) const { return layerAlphaFactors[layer]; }
    // Triangles a layer draws for the density, at most the mesh's.
    uint32_t GetPrimitiveCount() const;

    // N(n) of the value noise, in [-1, 1).
    static double Noise(int32_t n);
    // The smooth noise at a cursor: 16 bits of integer part, 16 of fraction.
    static double SmoothNoise(int32_t cursor);

private:
    bool BuildMesh();

    bool constructed = false;
    float boxSize = 3000.0f;
    float density = 0.0f;
    float speed = 0.0f;
    float width = 1.0f;
    float height = 1.0f;
    float alpha = 0.0f;
    float wind = 0.0f;
    int32_t noiseCursors[3] = {0, 10000, 20000};
    SPM::V3d layerOffsets[kLayerCount];
    SPM::V3d layerWindVelocities[kLayerCount];
    float layerSizeFactors[kLayerCount] = {};
    float layerAlphaFactors[kLayerCount] = {};
    DPY::Mesh mesh;
    std::string textureName = "Blob";
    DPY::AbstractTexture* texture = nullptr;
    DPY::AbstractShadingEffect* effect = nullptr;
};

} // namespace Renderer
