#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d9/D3D9Textures.h"
#include "library/dev/src/dpy/DeviceResetHandler.h"
#include "library/dev/src/dpy/RenderTarget.h"

namespace DPY {

// Colour textures, off-screen surfaces, depth surfaces and the frame
// buffer. All live in the default pool: released on device loss, built
// again with the same parameters after the reset.
class D3D9RenderTarget : public AbstractRenderTarget
{
public:
    // Follows the loss and reset of the renderer's device (the current
    // renderer's when none is given).
    explicit D3D9RenderTarget(AbstractRenderer* renderer = nullptr) : renderer(renderer) {}
    ~D3D9RenderTarget() override;
    D3D9RenderTarget(const D3D9RenderTarget&) = delete;
    D3D9RenderTarget& operator=(const D3D9RenderTarget&) = delete;

    bool CopyFrom(const AbstractRenderTarget& source) override;
    bool StretchFrom(const RenderTargetRect* sourceRect, const AbstractRenderTarget& source,
                     const RenderTargetRect* destinationRect) override;
    bool Construct(uint32_t type, uint32_t width, uint32_t height, uint32_t format, uint32_t multisampleType,
                   bool mipGeneration) override;
    void GenerateMipMaps() override;
    void Release() override;
    bool ReadPixels(Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    bool SaveToFile(const std::string& path, uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    // Opaque black outside the target or without a usable device.
    uint32_t ReadPixel(uint32_t x, uint32_t y) override;
    void* GetDeviceSurface() const override { return surface; }
    void* GetDeviceTexture() const override { return texture; }

    D3D9::Surface* GetSurface() const { return surface; }
    D3D9::Texture* GetTexture() const { return texture; }
    const D3D9::SurfaceDesc& GetDescription() const { return description; }
    uint32_t GetLevelCount() const { return levelCount; }
    bool HasDeviceResetHandler() const { return resetHandler != nullptr; }

private:
    bool Create(uint32_t type, uint32_t width, uint32_t height, uint32_t d3dFormat, uint32_t multisampleType,
                bool mipGeneration);
    // A system-memory copy of a rectangle of the surface; null on failure.
    D3D9::Surface* CopyToSystemMemory(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
    // The device lets a default-pool surface go only once nothing binds it.
    void OnDeviceLost();
    void Unbind();
    void OnDeviceReset();

    D3D9::Texture* texture = nullptr;
    D3D9::Surface* surface = nullptr;
    D3D9::SurfaceDesc description;
    uint32_t levelCount = 0;
    // As asked: the level count a texture target reports says nothing of it.
    bool generatesMips = false;
    AbstractRenderer* renderer;
    std::unique_ptr<DeviceResetHandler<D3D9RenderTarget>> resetHandler;
};

} // namespace DPY
