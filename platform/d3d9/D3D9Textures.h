#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Memory.h"

// Textures with their mip levels (2D, cube, volume) and the layout of each
// surface format: the device keeps every level's bytes in memory, in the
// pitch a lock hands out.
namespace D3D9 {

namespace Format {
const uint32_t A8L8 = 51;
const uint32_t D32 = 71;
const uint32_t R16F = 111;
const uint32_t G16R16F = 112;
} // namespace Format

namespace ResourceTypeMore {
const uint32_t VOLUME = 2;
const uint32_t VOLUMETEXTURE = 4;
const uint32_t CUBETEXTURE = 5;
const uint32_t VERTEXBUFFER = 6;
const uint32_t INDEXBUFFER = 7;
} // namespace ResourceTypeMore

namespace Lock {
const uint32_t READONLY = 0x00000010;
const uint32_t NOSYSLOCK = 0x00000800;
const uint32_t NOOVERWRITE = 0x00001000;
const uint32_t DISCARD = 0x00002000;
const uint32_t DONOTWAIT = 0x00004000;
const uint32_t NO_DIRTY_UPDATE = 0x00008000;
} // namespace Lock

namespace CubeFace {
const uint32_t POSITIVE_X = 0;
const uint32_t COUNT = 6;
} // namespace CubeFace

namespace BackBufferType {
const uint32_t MONO = 0;
} // namespace BackBufferType

namespace Filter {
const uint32_t ANISOTROPIC = 3;
} // namespace Filter

namespace TextureCaps {
const uint32_t NONPOW2CONDITIONAL = 0x00000100;
} // namespace TextureCaps

namespace FilterCaps {
const uint32_t MINFANISOTROPIC = 0x00000400;
} // namespace FilterCaps

namespace SamplerState {
const uint32_t ADDRESSW = 3;
const uint32_t MAXANISOTROPY = 10;
} // namespace SamplerState

struct LockedRect
{
    int32_t Pitch = 0;
    void* pBits = nullptr;
};

struct LockedBox
{
    int32_t RowPitch = 0;
    int32_t SlicePitch = 0;
    void* pBits = nullptr;
};

struct Box
{
    uint32_t Left = 0, Top = 0, Right = 0, Bottom = 0, Front = 0, Back = 0;
};

struct SurfaceDesc
{
    uint32_t Format = 0;
    uint32_t Type = 0;
    uint32_t Usage = 0;
    uint32_t Pool = 0;
    uint32_t MultiSampleType = 0;
    uint32_t MultiSampleQuality = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
};

struct VolumeDesc
{
    uint32_t Format = 0;
    uint32_t Type = 0;
    uint32_t Usage = 0;
    uint32_t Pool = 0;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t Depth = 0;
};

// Bits per pixel of a format (4 for DXT1, 8 for DXT3/5); 0 when unknown.
uint32_t GetFormatBitsPerPixel(uint32_t format);
bool IsBlockCompressedFormat(uint32_t format);
// Bytes of one row of pixels (of 4x4 blocks for the compressed formats).
uint32_t GetFormatPitch(uint32_t format, uint32_t width);
// Rows of the pitch (block rows for the compressed formats).
uint32_t GetFormatRows(uint32_t format, uint32_t height);
// Levels of a full chain down to 1 x 1.
uint32_t GetFullMipCount(uint32_t width, uint32_t height, uint32_t depth = 1);

// Storage outside the collector's scan, for containers of bytes.

template <typename T>
struct PointerFreeBytesAllocator
{
    using value_type = T;
    PointerFreeBytesAllocator() noexcept = default;
    template <typename U>
    PointerFreeBytesAllocator(const PointerFreeBytesAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count)
    {
        void* const block = AllocateBytes(count * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { FreeBytes(block); }
    template <typename U>
    bool operator==(const PointerFreeBytesAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const PointerFreeBytesAllocator<U>&) const noexcept
    {
        return false;
    }
};

// File contents and level bytes.
using ByteVector = std::vector<uint8_t, PointerFreeBytesAllocator<uint8_t>>;

// Zeroed memory outside the collector's scan.
class PixelBlock
{
public:
    PixelBlock() = default;
    explicit PixelBlock(std::size_t bytes);
    uint8_t* Data() { return block.get(); }
    const uint8_t* Data() const { return block.get(); }
    std::size_t Size() const { return size; }

private:
    struct Free
    {
        void operator()(uint8_t* pointer) const;
    };
    std::unique_ptr<uint8_t, Free> block;
    std::size_t size = 0;
};

// Levels 0 means the whole chain. Render-target and depth usages leave the
// levels unlockable, as the device's video memory would be.
class Texture : public BaseTexture
{
public:
    Texture(Device* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
            uint32_t pool);
    ~Texture() override;

    uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels.size()); }
    uint32_t GetUsage() const { return usage; }
    int32_t GetLevelDesc(uint32_t level, SurfaceDesc* desc);
    // Adds a reference to the surface given out.
    int32_t GetSurfaceLevel(uint32_t level, Surface** surface);
    int32_t LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    int32_t UnlockRect(uint32_t level);
    bool IsLocked(uint32_t level) const { return level < levels.size() && levels[level]->IsLocked(); }
    int32_t SetAutoGenFilterType(uint32_t filter);
    uint32_t GetAutoGenFilterType() const { return autoGenFilter; }
    // Box-filters level 0 into the levels below (32-bit formats only).
    void GenerateMipSubLevels();
    uint32_t GetGeneratedMipCount() const { return generatedMips; }

private:
    uint32_t usage;
    uint32_t autoGenFilter = Filter::LINEAR;
    uint32_t generatedMips = 0;
    std::vector<Surface*> levels;
};

class CubeTexture : public BaseTexture
{
public:
    CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);
    ~CubeTexture() override;

    uint32_t GetLevelCount() const { return levelCount; }
    uint32_t GetUsage() const { return usage; }
    int32_t GetLevelDesc(uint32_t level, SurfaceDesc* desc);
    int32_t GetCubeMapSurface(uint32_t face, uint32_t level, Surface** surface);
    int32_t LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags);
    int32_t UnlockRect(uint32_t face, uint32_t level);

private:
    uint32_t usage;
    uint32_t levelCount;
    // Face after face, each with its levels.
    std::vector<Surface*> surfaces;
};

class VolumeTexture : public BaseTexture
{
public:
    VolumeTexture(Device* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                  uint32_t format, uint32_t pool);

    uint32_t GetLevelCount() const { return static_cast<uint32_t>(levels.size()); }
    uint32_t GetDepth() const { return depth; }
    int32_t GetLevelDesc(uint32_t level, VolumeDesc* desc);
    int32_t LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t flags);
    int32_t UnlockBox(uint32_t level);
    // A level's slices, rows in the format's pitch, for a drawing back end
    // (whatever the pool); null past the last level.
    const uint8_t* GetLevelBytes(uint32_t level) const;

private:
    struct Level
    {
        uint32_t width, height, depth;
        PixelBlock bytes;
    };
    uint32_t usage;
    uint32_t depth;
    std::vector<Level> levels;
};

} // namespace D3D9
