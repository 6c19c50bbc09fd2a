#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace DPY {

struct VideoMode
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t refreshRate = 0;
};

// What the adapter can do, filled by the back end when the device is made.
class HardwareCapabilities
{
public:
    // Index = multisample type; the set's size counts the types examined.
    const std::vector<bool>& GetMultisampleTypes() const { return multisampleTypes; }
    void SetMultisampleTypes(const std::vector<bool>& types) { multisampleTypes = types; }
    bool IsMultisampleTypeSupported(uint32_t type) const;
    // The highest supported type not above the requested one; 0 when none.
    uint32_t GetBestMultisampleType(uint32_t requested) const;

    const std::vector<VideoMode>& GetVideoModes() const { return videoModes; }
    void SetVideoModes(const std::vector<VideoMode>& modes) { videoModes = modes; }

    uint32_t GetMaxTextureWidth() const { return maxTextureWidth; }
    uint32_t GetMaxTextureHeight() const { return maxTextureHeight; }
    void SetMaxTextureSize(uint32_t width, uint32_t height)
    {
        maxTextureWidth = width;
        maxTextureHeight = height;
    }
    uint32_t GetMaxTextureBlendStages() const { return maxTextureBlendStages; }
    void SetMaxTextureBlendStages(uint32_t value) { maxTextureBlendStages = value; }

    uint32_t GetVertexShaderLevel() const { return vertexShaderLevel; }
    uint32_t GetPixelShaderLevel() const { return pixelShaderLevel; }
    void SetShaderLevels(uint32_t vertex, uint32_t pixel)
    {
        vertexShaderLevel = vertex;
        pixelShaderLevel = pixel;
    }
    // Off when the user forces low graphics.
    bool AreShadersAllowed() const { return shadersAllowed; }
    void SetShadersAllowed(bool value) { shadersAllowed = value; }
    // The shader test of the whole display layer.
    bool CanUseShaders() const { return shadersAllowed && vertexShaderLevel > 0 && pixelShaderLevel > 0; }

    uint32_t GetMaxAnisotropy() const { return maxAnisotropy; }
    void SetMaxAnisotropy(uint32_t value) { maxAnisotropy = value; }
    // Direct3D filter capability bits.
    uint32_t GetTextureFilterCaps() const { return textureFilterCaps; }
    void SetTextureFilterCaps(uint32_t value) { textureFilterCaps = value; }
    bool HasNonPowerOfTwoTextures() const { return nonPowerOfTwo; }
    void SetNonPowerOfTwoTextures(bool value) { nonPowerOfTwo = value; }
    uint32_t GetMaxPrimitiveCount() const { return maxPrimitiveCount; }
    void SetMaxPrimitiveCount(uint32_t value) { maxPrimitiveCount = value; }
    bool HasCubeTextures() const { return cubeTextures; }
    void SetCubeTextures(bool value) { cubeTextures = value; }
    bool HasVolumeTextures() const { return volumeTextures; }
    void SetVolumeTextures(bool value) { volumeTextures = value; }
    bool HasPointSprites() const { return pointSprites; }
    void SetPointSprites(bool value) { pointSprites = value; }
    bool HasPointSizeInVertices() const { return pointSizeInVertices; }
    void SetPointSizeInVertices(bool value) { pointSizeInVertices = value; }

    // False (logged) for a format never registered.
    bool CanAlphaBlendRenderTarget(uint32_t format) const;
    void SetCanAlphaBlendRenderTarget(uint32_t format, bool supported);

    // MiB used since the device was made: memory at start minus what the
    // current renderer still has.
    uint32_t GetUsedTextureMemory() const;

    const std::array<uint8_t, 16>& GetDeviceIdentifier() const { return deviceIdentifier; }
    void SetDeviceIdentifier(const std::array<uint8_t, 16>& value) { deviceIdentifier = value; }

    // MiB available when the device was created.
    uint32_t GetTextureMemoryAtStart() const { return textureMemoryAtStart; }
    void SetTextureMemoryAtStart(uint32_t mib) { textureMemoryAtStart = mib; }

    const std::string& GetAdapterDescription() const { return adapterDescription; }
    void SetAdapterDescription(const std::string& text) { adapterDescription = text; }

private:
    std::vector<bool> multisampleTypes;
    std::vector<VideoMode> videoModes;
    uint32_t maxTextureWidth = 1024;
    uint32_t maxTextureHeight = 1024;
    uint32_t maxTextureBlendStages = 8;
    uint32_t maxAnisotropy = 0;
    uint32_t textureFilterCaps = 0;
    bool nonPowerOfTwo = false;
    uint32_t maxPrimitiveCount = 0xFFFF;
    bool cubeTextures = false;
    bool volumeTextures = false;
    bool pointSprites = false;
    bool pointSizeInVertices = false;
    uint32_t vertexShaderLevel = 0;
    uint32_t pixelShaderLevel = 0;
    bool shadersAllowed = true;
    uint32_t textureMemoryAtStart = 0;
    std::map<uint32_t, bool> alphaBlendSupport;
    std::string adapterDescription;
    std::array<uint8_t, 16> deviceIdentifier{};
};

} // namespace DPY
