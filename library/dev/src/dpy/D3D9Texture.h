#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3d9/D3D9Textures.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/D3D9CleanableResource.h"
#include "library/dev/src/dpy/DeviceResetHandler.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {

using D3D9CubeTextureResource =
    D3D9CleanableResource<D3D9::BaseTexture, kD3D9CubeTextureCountKey, kD3D9CubeTextureSizeKey>;
using D3D9VolumeTextureResource =
    D3D9CleanableResource<D3D9::BaseTexture, kD3D93DTextureCountKey, kD3D93DTextureSizeKey>;

// The display layer's texture formats and the device's, both ways; an
// unknown value is logged and becomes A8R8G8B8 (to the device) or 14.
uint32_t GetD3DTextureFormat(uint32_t format);
uint32_t GetTextureFormatFromD3D(uint32_t d3dFormat);
// The save format of a path by its extension, without regard to case:
// ".png", ".jpg"/".jpeg", ".bmp", ".dds", ".dib", ".hdr", ".pfm", ".tga";
// PNG for any other.
uint32_t GetImageFileFormatFromPath(const std::string& path);

// Sampler settings, format mapping and render-target linking of the three
// texture forms. Filters and address mode are the device's values.
class D3D9AbstractTexture : public AbstractTexture
{
public:
    explicit D3D9AbstractTexture(const std::string& name);

    void ApplySamplerStates(uint32_t stage) override;
    bool IsValid() const override { return GetDeviceTexture() != nullptr; }
    bool CopyFromRenderTarget(AbstractRenderTarget* target, Image* image) override;
    bool LinkToRenderTarget(AbstractRenderTarget* target) override;

    // The device texture without side effects (GetDeviceTexture may queue a load).
    virtual D3D9::BaseTexture* GetOwnDeviceTexture() const = 0;
    // Takes the caller's reference; format and size follow it.
    virtual void SetDeviceTexture(D3D9::BaseTexture* texture) = 0;
    virtual void UpdateFormat() = 0;
    virtual void UpdateSize() = 0;

    uint32_t GetMinFilter() const { return minFilter; }
    uint32_t GetMagFilter() const { return magFilter; }
    uint32_t GetMipFilter() const { return mipFilter; }
    uint32_t GetD3DAddressMode() const { return address; }

protected:
    void ApplyFilter(uint32_t flags) override;
    void ApplyAddressMode(uint32_t mode) override;

private:
    uint32_t minFilter = D3D9::Filter::LINEAR;
    uint32_t magFilter = D3D9::Filter::LINEAR;
    uint32_t mipFilter = D3D9::Filter::POINT;
    uint32_t address = D3D9::TextureAddress::WRAP;
};

// A two-dimensional texture: loaded from file data (possibly on the loading
// thread), from an image or a render target; drawn with the placeholder of
// its loading colour while it has no pixels.
class D3D9Texture : public D3D9AbstractTexture
{
public:
    // The name is also the file path; loadable in the background.
    explicit D3D9Texture(const std::string& name);
    ~D3D9Texture() override;

    bool LoadFromImage(const Image& image) override;
    bool CreateEmpty(uint32_t width, uint32_t height, uint32_t format, uint32_t levels, uint32_t depth) override;
    bool LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic) override;
    // The whole of level 0 in the texture's own format, rows of size / height bytes.
    bool UpdateFromBuffer(const void* data, std::size_t size) override;
    // Source format 0 is 3-byte colour, expanded into an A8R8G8B8 texture.
    bool UpdateFromBuffer(const void* data, uint32_t pixelsPerRow, uint32_t rows, uint32_t bytesPerSourceRow,
                          uint32_t sourceFormat, uint32_t level);
    // Corners (x1, y1) and (x2, y2) in texels, clamped to the texture.
    bool ReadRegion(Image& image, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) override;
    bool SaveToFile(const std::string& path) override;
    bool SaveRegionToFile(const std::string& path, uint32_t x, uint32_t y, uint32_t width, uint32_t height) override;
    bool SaveRegionToMemory(const std::string& path, uint32_t x, uint32_t y, uint32_t width,
                            uint32_t height) override;
    // The file's bytes in the format of the path; null on failure.
    std::unique_ptr<SYS::ByteBuffer> SaveRegionToBuffer(const std::string& path, uint32_t x, uint32_t y,
                                                        uint32_t width, uint32_t height) override;
    eTextureType GetKind() const override { return eTextureType_2D; }
    void ReleaseDeviceTexture() override;
    // Marks the texture used; the placeholder's while there are no pixels.
    void* GetDeviceTexture() const override;

    bool Unload() override;
    bool IsLoaded() const override { return GetOwnDeviceTexture() != nullptr; }
    // Never for pixels that came from memory: they could not be reloaded.
    bool NeedsLoading() const override;

    D3D9::BaseTexture* GetOwnDeviceTexture() const override { return resource->Get(); }
    D3D9::Texture* GetD3DTexture() const;
    void SetDeviceTexture(D3D9::BaseTexture* texture) override;
    void UpdateFormat() override;
    void UpdateSize() override;

    // Compressed to DXT1 by the next load from file data.
    void MarkForCompression(bool value) { markedForCompression = value; }
    bool IsMarkedForCompression() const { return markedForCompression; }
    bool IsFilledFromMemory() const { return filledFromMemory; }
    bool HasDeviceResetHandler() const { return resetHandler != nullptr; }

    // The shared 2x2 texture of a colour, "LoadingColor[r g b a]".
    static D3D9Texture* GetPlaceholder(uint32_t argb);

private:
    void OnDeviceLost() { ReleaseDeviceTexture(); }
    void OnDeviceReset() { Reload(); }
    void MarkFilledFromMemory();

    D3D9TextureResource* resource;
    std::unique_ptr<DeviceResetHandler<D3D9Texture>> resetHandler;
    bool markedForCompression = false;
    bool filledFromMemory = false;
    bool loadingFromFile = false;
};

// Six square faces; loaded from DDS cube files only.
class D3D9TextureCube : public D3D9AbstractTexture
{
public:
    explicit D3D9TextureCube(const std::string& name);
    ~D3D9TextureCube() override;

    bool LoadFromImage(const Image&) override { return false; }
    // The width is the edge length.
    bool CreateEmpty(uint32_t width, uint32_t height, uint32_t format, uint32_t levels, uint32_t depth) override;
    bool LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic) override;
    eTextureType GetKind() const override { return eTextureType_Cube; }
    void ReleaseDeviceTexture() override;
    void* GetDeviceTexture() const override { return resource->Get(); }
    bool IsLoaded() const override { return resource->Get() != nullptr; }
    bool SaveToFile(const std::string&) override { return false; }

    D3D9::BaseTexture* GetOwnDeviceTexture() const override { return resource->Get(); }
    void SetDeviceTexture(D3D9::BaseTexture* texture) override;
    void UpdateFormat() override;
    void UpdateSize() override;

private:
    void OnDeviceLost() { ReleaseDeviceTexture(); }
    void OnDeviceReset() { Reload(); }

    D3D9CubeTextureResource* resource;
    std::unique_ptr<DeviceResetHandler<D3D9TextureCube>> resetHandler;
};

// A volume; loaded from DDS volume files only.
class D3D9Texture3d : public D3D9AbstractTexture
{
public:
    explicit D3D9Texture3d(const std::string& name);
    ~D3D9Texture3d() override;

    bool LoadFromImage(const Image&) override { return false; }
    bool CreateEmpty(uint32_t width, uint32_t height, uint32_t format, uint32_t levels, uint32_t depth) override;
    bool LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic) override;
    eTextureType GetKind() const override { return eTextureType_Volume; }
    void ReleaseDeviceTexture() override;
    void* GetDeviceTexture() const override { return resource->Get(); }
    bool IsLoaded() const override { return resource->Get() != nullptr; }
    bool SaveToFile(const std::string&) override { return false; }

    D3D9::BaseTexture* GetOwnDeviceTexture() const override { return resource->Get(); }
    void SetDeviceTexture(D3D9::BaseTexture* texture) override;
    void UpdateFormat() override;
    void UpdateSize() override;

private:
    void OnDeviceLost() { ReleaseDeviceTexture(); }
    void OnDeviceReset() { Reload(); }

    D3D9VolumeTextureResource* resource;
    std::unique_ptr<DeviceResetHandler<D3D9Texture3d>> resetHandler;
};

} // namespace DPY
