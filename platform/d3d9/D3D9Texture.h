#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "d3d9/D3D9Device.h"

namespace D3D9 {

namespace Lock {
const uint32_t READONLY = 0x10;
const uint32_t NOSYSLOCK = 0x800;
const uint32_t NOOVERWRITE = 0x1000;
const uint32_t DISCARD = 0x2000;
} // namespace Lock

struct LockedRect
{
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

// A 2D texture with its mip chain, each level 32-bit texels row after row
// whatever the format, enough for the layer to lock and copy pixels.
class Texture : public BaseTexture
{
public:
    // Levels 0: the whole chain down to 1 x 1.
    Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
            uint32_t pool);
    ~Texture() override;

    uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels.size()); }
    uint32_t GetUsage() const { return usage; }
    // INVALIDCALL for a level that does not exist, is locked already, or a
    // rectangle reaching outside the level.
    int32_t LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    int32_t UnlockRect(uint32_t level);
    bool IsLocked(uint32_t level) const { return level < levels.size() && levels[level].locked; }

private:
    struct Level
    {
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t* texels = nullptr;
        bool locked = false;
    };
    uint32_t usage;
    std::vector<Level> levels;
};

} // namespace D3D9
