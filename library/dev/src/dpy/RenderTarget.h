#pragma once

#include <cstdint>
#include <string>

namespace DPY {

class Image;

// What a render target's Construct makes.
enum eRenderTarget_Type : uint32_t
{
    eRenderTarget_ColorTexture = 1,
    eRenderTarget_ColorSurface = 2,
    eRenderTarget_DepthSurface = 3,
    eRenderTarget_BackBuffer = 4,
    eRenderTarget_BackBufferDepth = 5,
    eRenderTarget_SystemMemoryTexture = 6,
};

// A rectangle of a target in pixels.
struct RenderTargetRect
{
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A surface drawn into: the back buffer, its depth surface, or an off-screen
// target.
class AbstractRenderTarget
{
public:
    virtual ~AbstractRenderTarget() = default;

    // type: eRenderTarget_Type. The last flag asks a colour texture for
    // generated mip levels.
    virtual bool Construct(uint32_t type, uint32_t width, uint32_t height, uint32_t format, uint32_t multisampleType,
                           bool lockable) = 0;
    virtual bool CopyFrom(const AbstractRenderTarget& source) = 0;
    // Null rectangles mean the whole surfaces.
    virtual bool StretchFrom(const RenderTargetRect*, const AbstractRenderTarget&, const RenderTargetRect*)
    {
        return false;
    }
    virtual void GenerateMipMaps() {}
    // Gives the device objects up; Construct makes them again.
    virtual void Release() {}
    // The rectangle into the image, in the target's format.
    virtual bool ReadPixels(Image&, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    virtual bool SaveToFile(const std::string&, uint32_t, uint32_t, uint32_t, uint32_t) { return false; }
    // Packed 0xAARRGGBB.
    virtual uint32_t ReadPixel(uint32_t x, uint32_t y) = 0;
    bool IsMultisampled() const { return multisampled; }
    // The back end's surface and the texture over it, bound by the driver;
    // null when the back end has none.
    virtual void* GetDeviceSurface() const { return nullptr; }
    virtual void* GetDeviceTexture() const { return nullptr; }

    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }
    uint32_t GetMultisampleType() const { return multisampleType; }
    uint32_t GetFormat() const { return format; }
    uint32_t GetType() const { return type; }

protected:
    void Store(uint32_t newType, uint32_t newWidth, uint32_t newHeight, uint32_t newFormat, uint32_t newMultisample)
    {
        type = newType;
        width = newWidth;
        height = newHeight;
        format = newFormat;
        multisampleType = newMultisample;
    }
    void SetMultisampled(bool value) { multisampled = value; }

private:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t multisampleType = 0;
    uint32_t format = 14;
    uint32_t type = 0;
    bool multisampled = false;
};

} // namespace DPY
