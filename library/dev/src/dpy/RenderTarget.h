#pragma once

#include <cstdint>

namespace DPY {

// A surface drawn into: the back buffer, its depth surface, or an off-screen
// target.
class AbstractRenderTarget
{
public:
    virtual ~AbstractRenderTarget() = default;

    // type: 2 colour texture, 3 depth texture, 4 back buffer, 5 its depth surface.
    virtual bool Construct(uint32_t type, uint32_t width, uint32_t height, uint32_t format, uint32_t multisampleType,
                           bool lockable) = 0;
    virtual bool CopyFrom(const AbstractRenderTarget& source) = 0;
    // Packed 0xAARRGGBB.
    virtual uint32_t ReadPixel(uint32_t x, uint32_t y) = 0;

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

private:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t multisampleType = 0;
    uint32_t format = 14;
    uint32_t type = 0;
};

} // namespace DPY
