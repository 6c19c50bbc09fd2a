/*
 * Creates 2D, cube and volume textures and standalone surfaces for the device, keeps their pixels
 * in memory and copies between surfaces. A creation call takes the device lock when needed, clears
 * the caller's pointer, checks the arguments against the adapter script and only then builds the
 * object. Constructors lay out the mip chain: 2D and cube levels are surfaces that point back to
 * their texture, volume levels are plain byte blocks. Locks hand out pointers into those bytes,
 * with pitches and offsets taken from the format helpers. A successful unlock marks the owning
 * texture as changed, so writers must unlock for their pixels to be noticed.
 */
#include "platform/d3d9/D3D9Textures.h"

#include <algorithm>
#include <cstring>
#include <mutex>


namespace D3D9 {

namespace {

// Halves the size once per level and stops at 1, so the short side of a narrow texture stays
// valid: for 256 x 64, level 7 is 2 x 1. The level must stay below 32, the width of the shifted
// type; chains cut to GetFullMipCount keep to that.
uint32_t LevelSize(uint32_t size, uint32_t level)
{
    return std::max(1u, size >> level);
}

// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 96 & 95 is 64. Zero would
// pass that test and is ruled out first.
bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// What the adapter's caps allow for a texture of that size.
int32_t CheckTextureSize(uint32_t width, uint32_t height, uint32_t depth)
{
    // The script is shared, so its lock is held for as long as the caps reference is read.
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    const Caps& caps = GetAdapterScript().caps;
    // The caps bound width and height only; depth is merely kept from being zero here, and
    // CreateVolumeTexture adds its own limit.
    if (width == 0 || height == 0 || depth == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight)
        return Result::INVALIDCALL;
    // The conditional cap lifts the power-of-two rule: 640 x 480 is refused under POW2 alone but
    // accepted when NONPOW2CONDITIONAL is set as well.
    if ((caps.TextureCaps & TextureCaps::POW2) && !(caps.TextureCaps & TextureCaps::NONPOW2CONDITIONAL) &&
        !(IsPowerOfTwo(width) && IsPowerOfTwo(height) && IsPowerOfTwo(depth)))
        return Result::INVALIDCALL;
    return Result::OK;
}

// Judges only how pool and usage combine; the creation calls add the usages their own kind of
// resource refuses. SCRATCH counts as the highest pool value.
int32_t CheckPoolAndUsage(uint32_t pool, uint32_t usage)
{
    if (pool > Pool::SCRATCH)
        return Result::INVALIDCALL;
    // Video-memory usages exist only in the default pool; a managed
    // resource cannot be dynamic.
    if ((usage & (Usage::RENDERTARGET | Usage::DEPTHSTENCIL)) && pool != Pool::DEFAULT)
        return Result::INVALIDCALL;
    if ((usage & Usage::DYNAMIC) && pool == Pool::MANAGED)
        return Result::INVALIDCALL;
    return Result::OK;
}

// Type 0 means no multisampling and passes whatever the script lists.
bool IsMultisampleAvailable(uint32_t type)
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    return type == 0 || GetAdapterScript().multisampleTypes.count(type) != 0;
}

// Default-pool textures that are neither dynamic nor system copies live in
// video memory: the device does not map them.
bool IsLevelLockable(uint32_t usage, uint32_t pool)
{
    // Tested first, so a render target or depth texture stays unlockable even if it is dynamic
    // too.
    if (usage & (Usage::RENDERTARGET | Usage::DEPTHSTENCIL))
        return false;
    return pool != Pool::DEFAULT || (usage & Usage::DYNAMIC);
}

// Builds one level of a 2D or cube texture. The new surface belongs to the texture, whose
// destructor detaches and releases it. Whether it can be locked is settled here once, from usage
// and pool.
Surface* MakeLevel(BaseTexture* container, uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                   uint32_t usage)
{
    // A texture's levels are counted through the texture, not one by one.
    Surface* const surface = new Surface(nullptr, width, height, format, pool);
    surface->SetContainer(container);
    surface->SetCreation(usage, 0, IsLevelLockable(usage, pool));
    return surface;
}

bool Is32BitFormat(uint32_t format)
{
    return format == Format::A8R8G8B8 || format == Format::X8R8G8B8;
}

} // namespace

// The 0 for an unlisted format doubles as the support test of the creation calls: a format missing
// here is refused with INVALIDCALL. A new format therefore needs its size here before anything can
// be created in it.
uint32_t GetFormatBitsPerPixel(uint32_t format)
{
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D24X8:
    case Format::D24S8:
    case Format::D32:
    case Format::R32F:
    case Format::G16R16F:
        return 32;
    case Format::R8G8B8:
        return 24;
    case Format::R5G6B5:
    case Format::A4R4G4B4:
    case Format::A8L8:
    case Format::D16:
    case Format::R16F:
        return 16;
    case Format::L8:
    case Format::A8:
    // A 4 x 4 block takes 16 bytes in these two formats, so 128 bits over 16 texels make 8 each; a
    // DXT1 block takes 8 bytes, hence 4.
    case Format::DXT3:
    case Format::DXT5:
        return 8;
    case Format::DXT1:
        return 4;
    case Format::A16B16G16R16F:
        return 64;
    default:
        return 0;
    }
}

bool IsBlockCompressedFormat(uint32_t format)
{
    return format == Format::DXT1 || format == Format::DXT3 || format == Format::DXT5;
}

// Compressed widths round up to whole blocks: 10 texels of DXT1 are 3 blocks of 8 bytes, a pitch
// of 24. Other rows are packed without padding, so 5 texels of R5G6B5 take 10 bytes. Code that
// steps through 32-bit pixels by width relies on this packing.
uint32_t GetFormatPitch(uint32_t format, uint32_t width)
{
    if (IsBlockCompressedFormat(format))
        return std::max(1u, (width + 3) / 4) * (format == Format::DXT1 ? 8 : 16);
    const uint32_t bits = GetFormatBitsPerPixel(format);
    // An unlisted format is measured as 32 bits, so the pitch does not collapse to zero.
    return width * (bits ? bits : 32) / 8;
}

// Pitch times rows gives the bytes of one 2D level. A DXT1 level of 10 x 10 has 3 block rows of 24
// bytes, 72 in all.
uint32_t GetFormatRows(uint32_t format, uint32_t height)
{
    return IsBlockCompressedFormat(format) ? std::max(1u, (height + 3) / 4) : height;
}

// The largest side decides: 256 x 64 gives 9 levels, since 256 takes eight halvings to reach 1. A
// size of 0 or 1 gives one level.
uint32_t GetFullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max(width, std::max(height, depth));
    uint32_t count = 1;
    while (largest > 1) {
        largest >>= 1;
        ++count;
    }
    return count;
}

// At least one byte is requested, so even an empty block gets a non-null pointer when the
// allocation succeeds. After a failure Data() is null and the size is 0; no exception is thrown
// here, which is why LockBox tests the pointer.
PixelBlock::PixelBlock(std::size_t bytes) : size(bytes)
{
    // Pixels hold no pointers: the collector never scans them.
    block.reset(static_cast<uint8_t*>(AllocateBytes(std::max<std::size_t>(1, bytes))));
    if (block)
        std::memset(block.get(), 0, std::max<std::size_t>(1, bytes));
    else
        size = 0;
}

// The memory came from AllocateBytes and has to go back through its counterpart, not through
// delete.
void PixelBlock::Free::operator()(uint8_t* pointer) const
{
    FreeBytes(pointer);
}

// Hands out a pointer into the surface's own bytes, without a copy. One lock may be open at a
// time; a second one is refused until UnlockRect.
int32_t Surface::LockRect(LockedRect* lockedRect, const Rect* rect, uint32_t)
{
    // Cleared ahead of the checks, so a refused lock resets it too.
    uniformKnown = false;
    if (!lockedRect || !lockable || locked || !pixels)
        return Result::INVALIDCALL;
    Rect area{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    if (rect)
        area = *rect;
    // Right and bottom are exclusive. A rectangle that is empty, inverted or partly outside is
    // refused rather than clipped.
    if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(width) ||
        area.bottom > static_cast<int32_t>(height) || area.right <= area.left || area.bottom <= area.top)
        return Result::INVALIDCALL;
    const uint32_t pitch = GetFormatPitch(format, width);
    std::size_t offset = 0;
    // Compressed corners round down to their block: in a DXT1 surface 16 wide (pitch 32), left 6
    // and top 9 give 2 * 32 + 1 * 8 = 72. In A8R8G8B8 of the same width (pitch 64), left 3 and top
    // 2 give 2 * 64 + 12 = 140.
    if (IsBlockCompressedFormat(format))
        offset = std::size_t(area.top / 4) * pitch + std::size_t(area.left / 4) * (format == Format::DXT1 ? 8 : 16);
    else
        offset = std::size_t(area.top) * pitch + std::size_t(area.left) * GetFormatBitsPerPixel(format) / 8;
    // The pitch is that of the whole surface even for a partial lock, since the next row of the
    // rectangle lies one full surface row further on.
    lockedRect->Pitch = static_cast<int32_t>(pitch);
    lockedRect->pBits = GetBytes() + offset;
    locked = true;
    return Result::OK;
}

// Needs an open lock. Writes through the locked pointer go unseen, so the texture is marked here,
// when they are finished. A surface without a texture has no container to mark.
int32_t Surface::UnlockRect()
{
    if (!locked)
        return Result::INVALIDCALL;
    locked = false;
    if (container)
        container->MarkChanged();
    return Result::OK;
}

int32_t Surface::GetDesc(SurfaceDesc* desc) const
{
    if (!desc)
        return Result::INVALIDCALL;
    desc->Format = format;
    desc->Type = ResourceType::SURFACE;
    desc->Usage = usage;
    desc->Pool = GetPool();
    desc->MultiSampleType = multisampleType;
    // Creation calls ignore the quality argument, so it is reported as 0.
    desc->MultiSampleQuality = 0;
    desc->Width = width;
    desc->Height = height;
    return Result::OK;
}

// Builds the levels from largest to smallest, so a level's number is its index in the vector.
Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage,
                 uint32_t format, uint32_t pool)
    : BaseTexture(device, width, height, format, pool), usage(usage)
{
    // An automatically generated chain shows one level to the caller.
    const uint32_t full = GetFullMipCount(width, height);
    // The request is capped at the full chain: for 256 x 64, 0 gives 9 levels, 3 gives 3 and 20
    // gives 9.
    const uint32_t count = (usage & Usage::AUTOGENMIPMAP) ? 1 : (levelCount == 0 ? full : std::min(levelCount, full));
    for (uint32_t level = 0; level < count; ++level)
        levels.push_back(MakeLevel(this, LevelSize(width, level), LevelSize(height, level), format, pool, usage));
}

Texture::~Texture()
{
    // The back pointer is cleared before the release. If someone still holds a reference to the
    // level, a later UnlockRect must not reach the destroyed texture through it.
    for (Surface* level : levels) {
        level->SetContainer(nullptr);
        level->Release();
    }
}

int32_t Texture::GetLevelDesc(uint32_t level, SurfaceDesc* desc)
{
    if (level >= levels.size())
        return Result::INVALIDCALL;
    return levels[level]->GetDesc(desc);
}

// The output is cleared before the level is checked, so a bad level leaves null behind. On success
// the caller has to release the surface.
int32_t Texture::GetSurfaceLevel(uint32_t level, Surface** surface)
{
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (level >= levels.size())
        return Result::INVALIDCALL;
    *surface = levels[level];
    levels[level]->AddRef();
    return Result::OK;
}

// A failure reported by LogCall is returned as is, before the level is touched. Rectangle and lock
// state are checked by the level's surface.
int32_t Texture::LockRect(uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags)
{
    const int32_t result = LogCall("LockRect");
    if (Failed(result))
        return result;
    if (level >= levels.size())
        return Result::INVALIDCALL;
    return levels[level]->LockRect(locked, rect, flags);
}

int32_t Texture::UnlockRect(uint32_t level)
{
    const int32_t result = LogCall("UnlockRect");
    if (Failed(result))
        return result;
    if (level >= levels.size())
        return Result::INVALIDCALL;
    return levels[level]->UnlockRect();
}

// Refused for textures made without AUTOGENMIPMAP. The value is stored and returned;
// GenerateMipSubLevels does not consult it.
int32_t Texture::SetAutoGenFilterType(uint32_t filter)
{
    if (!(usage & Usage::AUTOGENMIPMAP) || filter > Filter::ANISOTROPIC)
        return Result::INVALIDCALL;
    autoGenFilter = filter;
    return Result::OK;
}

// Fills each lower level by picking single texels from the level above, without averaging. The
// counter rises on every call, even if the format is not handled or there is one level, as with
// AUTOGENMIPMAP textures.
void Texture::GenerateMipSubLevels()
{
    ++generatedMips;
    if (!Is32BitFormat(GetFormat()))
        return;
    // Goes from large to small because each level is the source of the next.
    for (std::size_t level = 1; level < levels.size(); ++level) {
        const Surface* const above = levels[level - 1];
        Surface* const below = levels[level];
        const uint32_t* source = above->GetPixels();
        uint32_t* target = below->GetPixels();
        // Without pixels here the levels further down would have no source either, so the whole
        // pass ends.
        if (!source || !target)
            return;
        for (uint32_t y = 0; y < below->GetHeight(); ++y)
            for (uint32_t x = 0; x < below->GetWidth(); ++x) {
                // Doubled coordinates pick the top left texel of each 2 x 2 group: texel (3, 1)
                // below comes from (6, 2) above.
                const uint32_t sx = std::min(x * 2, above->GetWidth() - 1);
                const uint32_t sy = std::min(y * 2, above->GetHeight() - 1);
                // Rows are addressed by width alone, which holds because 32-bit rows have no
                // padding.
                target[std::size_t(y) * below->GetWidth() + x] = source[std::size_t(sy) * above->GetWidth() + sx];
            }
    }
}

// Makes six full sets of square levels in one vector. The surface of a face and level sits at face
// * levelCount + level: with 9 levels, face 2 level 3 is entry 21.
CubeTexture::CubeTexture(Device* device, uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool)
    : BaseTexture(device, edge, edge, format, pool), usage(usage)
{
    const uint32_t full = GetFullMipCount(edge, edge);
    // Kept as a member because it is the stride between faces; later lookups must use the same
    // value the loop below was built with.
    levelCount = levels == 0 ? full : std::min(levels, full);
    for (uint32_t face = 0; face < CubeFace::COUNT; ++face)
        for (uint32_t level = 0; level < levelCount; ++level)
            surfaces.push_back(MakeLevel(this, LevelSize(edge, level), LevelSize(edge, level), format, pool, usage));
}

// Detaches each surface before releasing it, for the same reason as in Texture.
CubeTexture::~CubeTexture()
{
    for (Surface* surface : surfaces) {
        surface->SetContainer(nullptr);
        surface->Release();
    }
}

int32_t CubeTexture::GetLevelDesc(uint32_t level, SurfaceDesc* desc)
{
    if (level >= levelCount)
        return Result::INVALIDCALL;
    // The first levelCount entries belong to face 0, and all faces share the same sizes, so no
    // face is needed.
    return surfaces[level]->GetDesc(desc);
}

// Like GetSurfaceLevel, it clears the output first and adds a reference the caller has to release.
// The level must be checked against levelCount, or the index would run into the next face.
int32_t CubeTexture::GetCubeMapSurface(uint32_t face, uint32_t level, Surface** surface)
{
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (face >= CubeFace::COUNT || level >= levelCount)
        return Result::INVALIDCALL;
    *surface = surfaces[face * levelCount + level];
    (*surface)->AddRef();
    return Result::OK;
}

int32_t CubeTexture::LockRect(uint32_t face, uint32_t level, LockedRect* locked, const Rect* rect, uint32_t flags)
{
    if (face >= CubeFace::COUNT || level >= levelCount)
        return Result::INVALIDCALL;
    return surfaces[face * levelCount + level]->LockRect(locked, rect, flags);
}

int32_t CubeTexture::UnlockRect(uint32_t face, uint32_t level)
{
    if (face >= CubeFace::COUNT || level >= levelCount)
        return Result::INVALIDCALL;
    return surfaces[face * levelCount + level]->UnlockRect();
}

// Levels own their bytes directly instead of being surfaces, so there is nothing to detach or
// release on destruction.
VolumeTexture::VolumeTexture(Device* device, uint32_t width, uint32_t height, uint32_t depth, uint32_t levelCount,
                             uint32_t usage, uint32_t format, uint32_t pool)
    : BaseTexture(device, width, height, format, pool), usage(usage), depth(depth)
{
    const uint32_t full = GetFullMipCount(width, height, depth);
    const uint32_t count = levelCount == 0 ? full : std::min(levelCount, full);
    for (uint32_t level = 0; level < count; ++level) {
        // Each side shrinks on its own and stops at 1: 32 x 32 x 8 has 6 levels, with depths 8, 4,
        // 2, 1, 1 and 1.
        const uint32_t w = LevelSize(width, level), h = LevelSize(height, level), d = LevelSize(depth, level);
        levels.push_back(Level{w, h, d,
                               PixelBlock(std::size_t(GetFormatPitch(format, w)) * GetFormatRows(format, h) * d)});
    }
}

int32_t VolumeTexture::GetLevelDesc(uint32_t level, VolumeDesc* desc)
{
    if (level >= levels.size() || !desc)
        return Result::INVALIDCALL;
    desc->Format = GetFormat();
    desc->Type = ResourceTypeMore::VOLUME;
    desc->Usage = usage;
    desc->Pool = GetPool();
    desc->Width = levels[level].width;
    desc->Height = levels[level].height;
    desc->Depth = levels[level].depth;
    return Result::OK;
}

// The rule for lockable levels is the one used for surfaces, but it is worked out at each lock
// because a volume level stores no such flag.
int32_t VolumeTexture::LockBox(uint32_t level, LockedBox* locked, const Box* box, uint32_t)
{
    if (level >= levels.size() || !locked || !levels[level].bytes.Data() || !IsLevelLockable(usage, GetPool()))
        return Result::INVALIDCALL;
    Level& chosen = levels[level];
    const uint32_t pitch = GetFormatPitch(GetFormat(), chosen.width);
    const uint32_t slice = pitch * GetFormatRows(GetFormat(), chosen.height);
    std::size_t offset = 0;
    if (box) {
        // Box coordinates are unsigned, so upper bounds and order are enough. Right, bottom and
        // back are exclusive.
        if (box->Right > chosen.width || box->Bottom > chosen.height || box->Back > chosen.depth ||
            box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back)
            return Result::INVALIDCALL;
        const bool blocks = IsBlockCompressedFormat(GetFormat());
        const std::size_t row = blocks ? box->Top / 4 : box->Top;
        const std::size_t column = blocks ? std::size_t(box->Left / 4) * (GetFormat() == Format::DXT1 ? 8 : 16)
                                          : std::size_t(box->Left) * GetFormatBitsPerPixel(GetFormat()) / 8;
        // Whole slices, then rows, then the column: in a DXT1 level 16 x 16 (pitch 32, slice 128),
        // front 1, top 4 and left 4 give 128 + 32 + 8 = 168.
        offset = std::size_t(box->Front) * slice + row * pitch + column;
    }
    locked->RowPitch = static_cast<int32_t>(pitch);
    locked->SlicePitch = static_cast<int32_t>(slice);
    locked->pBits = chosen.bytes.Data() + offset;
    return Result::OK;
}

// Volume levels keep no record of open locks, so this succeeds for any existing level and marks
// the texture each time.
int32_t VolumeTexture::UnlockBox(uint32_t level)
{
    if (level >= levels.size())
        return Result::INVALIDCALL;
    MarkChanged();
    return Result::OK;
}

const uint8_t* VolumeTexture::GetLevelBytes(uint32_t level) const
{
    return level < levels.size() ? levels[level].bytes.Data() : nullptr;
}

namespace {

// A format the adapter does not offer is refused as on a device without it.
bool IsFormatUnavailable(uint32_t format)
{
    // Guards the lookup in the script's set, which is shared between threads.
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    return GetAdapterScript().unavailableTextureFormats.count(format) != 0;
}

bool HasVolumeTextures()
{
    std::lock_guard<std::recursive_mutex> guard(GetAdapterScriptLock());
    return (GetAdapterScript().caps.TextureCaps & TextureCaps::VOLUMEMAP) != 0;
}

} // namespace

// Device calls for textures and surfaces.

int32_t Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                              uint32_t pool, Texture** texture, void*)
{
    // The lock object starts empty and takes the mutex only for a multithreaded device. If taken,
    // it is released on every return path.
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    // Called before the arguments are looked at, so invalid calls pass through it as well. Its
    // failure is returned only after the output has been cleared.
    const int32_t result = Enter("CreateTexture");
    if (!texture)
        return Result::INVALIDCALL;
    *texture = nullptr;
    if (Failed(result))
        return result;
    // Malformed requests are refused before availability is considered, so a bad size with an
    // unavailable format gives INVALIDCALL, not NOTAVAILABLE.
    if (Failed(CheckTextureSize(width, height, 1)) || Failed(CheckPoolAndUsage(pool, usage)) ||
        (usage & Usage::DEPTHSTENCIL) || GetFormatBitsPerPixel(format) == 0)
        return Result::INVALIDCALL;
    if (IsFormatUnavailable(format))
        return Result::NOTAVAILABLE;
    *texture = new Texture(this, width, height, levels, usage, format, pool);
    return Result::OK;
}

int32_t Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool,
                                  CubeTexture** texture, void*)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateCubeTexture");
    if (!texture)
        return Result::INVALIDCALL;
    *texture = nullptr;
    if (Failed(result))
        return result;
    // The edge serves as width and height, so it has to fit both limits of the caps.
    if (Failed(CheckTextureSize(edge, edge, 1)) || Failed(CheckPoolAndUsage(pool, usage)) ||
        GetFormatBitsPerPixel(format) == 0)
        return Result::INVALIDCALL;
    if (IsFormatUnavailable(format))
        return Result::NOTAVAILABLE;
    *texture = new CubeTexture(this, edge, levels, usage, format, pool);
    return Result::OK;
}

int32_t Device::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                    uint32_t format, uint32_t pool, VolumeTexture** texture, void*)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateVolumeTexture");
    if (!texture)
        return Result::INVALIDCALL;
    *texture = nullptr;
    if (Failed(result))
        return result;
    // The depth limit stands here because CheckTextureSize has no upper bound for it. Volumes
    // cannot be render targets or depth buffers.
    if (Failed(CheckTextureSize(width, height, depth)) || depth > 2048 || Failed(CheckPoolAndUsage(pool, usage)) ||
        (usage & (Usage::RENDERTARGET | Usage::DEPTHSTENCIL)) || GetFormatBitsPerPixel(format) == 0)
        return Result::INVALIDCALL;
    if (!HasVolumeTextures() || IsFormatUnavailable(format))
        return Result::NOTAVAILABLE;
    *texture = new VolumeTexture(this, width, height, depth, levels, usage, format, pool);
    return Result::OK;
}

int32_t Device::CreateRenderTarget(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample, uint32_t,
                                   bool lockable, Surface** surface, void*)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateRenderTarget");
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (Failed(result))
        return result;
    // Pool and usage are fixed by this call, so only size and format need checking.
    // Block-compressed formats have a known size and must be excluded by name.
    if (Failed(CheckTextureSize(width, height, 1)) || GetFormatBitsPerPixel(format) == 0 ||
        IsBlockCompressedFormat(format))
        return Result::INVALIDCALL;
    if (!IsMultisampleAvailable(multisample))
        return Result::NOTAVAILABLE;
    *surface = new Surface(this, width, height, format, Pool::DEFAULT);
    // A multisampled surface cannot be mapped.
    (*surface)->SetCreation(Usage::RENDERTARGET, multisample, lockable && multisample == 0);
    return Result::OK;
}

int32_t Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t multisample,
                                          uint32_t, bool, Surface** surface, void*)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateDepthStencilSurface");
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (Failed(result))
        return result;
    // Only these four formats count as depth formats. The caller's discard flag is ignored, and
    // the surface is created unlockable.
    const bool depthFormat = format == Format::D16 || format == Format::D24X8 || format == Format::D24S8 ||
                             format == Format::D32;
    if (Failed(CheckTextureSize(width, height, 1)) || !depthFormat)
        return Result::INVALIDCALL;
    if (!IsMultisampleAvailable(multisample))
        return Result::NOTAVAILABLE;
    *surface = new Surface(this, width, height, format, Pool::DEFAULT);
    (*surface)->SetCreation(Usage::DEPTHSTENCIL, multisample, false);
    return Result::OK;
}

int32_t Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                                            Surface** surface, void*)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("CreateOffscreenPlainSurface");
    if (!surface)
        return Result::INVALIDCALL;
    *surface = nullptr;
    if (Failed(result))
        return result;
    // Managed surfaces are refused, while the default, system and scratch pools pass.
    if (Failed(CheckTextureSize(width, height, 1)) || pool == Pool::MANAGED || pool > Pool::SCRATCH ||
        GetFormatBitsPerPixel(format) == 0)
        return Result::INVALIDCALL;
    *surface = new Surface(this, width, height, format, pool);
    return Result::OK;
}

int32_t Device::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("GetRenderTargetData");
    if (Failed(result))
        return result;
    // Copies from the default pool to system memory without scaling or conversion, so size and
    // format have to match exactly.
    if (!renderTarget || !destination || destination->GetPool() != Pool::SYSTEMMEM ||
        renderTarget->GetPool() != Pool::DEFAULT || renderTarget->GetWidth() != destination->GetWidth() ||
        renderTarget->GetHeight() != destination->GetHeight() ||
        renderTarget->GetFormat() != destination->GetFormat())
        return Result::INVALIDCALL;
    SurfaceDesc desc;
    renderTarget->GetDesc(&desc);
    if (desc.MultiSampleType != 0)
        return Result::INVALIDCALL;
    // Has to come before the copy, which takes the render target's bytes as they stand afterwards.
    ReadBack(renderTarget);
    // The smaller of the two sizes bounds the copy, so neither buffer is overrun.
    std::memcpy(destination->GetBytes(), renderTarget->GetBytes(),
                std::min(destination->GetByteSize(), renderTarget->GetByteSize()));
    return Result::OK;
}

int32_t Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* destination, const Rect* destinationRect,
                            uint32_t filter)
{
    std::unique_lock<std::recursive_mutex> held(lock, std::defer_lock);
    if (multithreaded)
        held.lock();
    const int32_t result = Enter("StretchRect");
    if (Failed(result))
        return result;
    // Source and destination must be different surfaces in the default pool, and filters above
    // LINEAR are refused.
    if (!source || !destination || source == destination || source->GetPool() != Pool::DEFAULT ||
        destination->GetPool() != Pool::DEFAULT || filter > Filter::LINEAR)
        return Result::INVALIDCALL;
    Rect from = sourceRect ? *sourceRect
                           : Rect{0, 0, int32_t(source->GetWidth()), int32_t(source->GetHeight())};
    Rect to = destinationRect ? *destinationRect
                              : Rect{0, 0, int32_t(destination->GetWidth()), int32_t(destination->GetHeight())};
    // Accepts only non-empty rectangles that lie fully within the surface; nothing is clipped.
    const auto inside = [](const Rect& r, const Surface* s) {
        return r.left >= 0 && r.top >= 0 && r.right <= int32_t(s->GetWidth()) && r.bottom <= int32_t(s->GetHeight()) &&
               r.left < r.right && r.top < r.bottom;
    };
    if (!inside(from, source) || !inside(to, destination))
        return Result::INVALIDCALL;
    // The copy moves whole 32-bit values. A8R8G8B8 to X8R8G8B8 passes, and so does R32F to itself,
    // but R5G6B5 to itself fails on the size test.
    const bool sameFormat = source->GetFormat() == destination->GetFormat();
    if (!(sameFormat || (Is32BitFormat(source->GetFormat()) && Is32BitFormat(destination->GetFormat()))) ||
        GetFormatBitsPerPixel(destination->GetFormat()) != 32)
        return Result::INVALIDCALL;
    ReadBack(source);
    if (BaseTexture* const container = destination->GetContainer())
        container->MarkChanged();
    // Surfaces, rectangles and filter are passed to Sign in a fixed order. The filter has no
    // effect on the copy below.
    Sign(26);
    Sign(source->GetSerial());
    Sign(destination->GetSerial());
    SignBytes(&from, sizeof from);
    SignBytes(&to, sizeof to);
    Sign(filter);
    // Nearest texel: enough to carry the pixels the display layer reads back.
    const uint32_t* in = source->GetPixels();
    uint32_t* out = destination->GetPixels();
    const int32_t fromW = from.right - from.left, fromH = from.bottom - from.top;
    const int32_t toW = to.right - to.left, toH = to.bottom - to.top;
    for (int32_t y = 0; y < toH; ++y)
        for (int32_t x = 0; x < toW; ++x) {
            // Scales the offset and rounds down: from 4 texels to 8, x = 5 reads 5 * 4 / 8 = 2. As
            // x stays below toW, the result stays inside the source rectangle. The 64-bit product
            // cannot overflow.
            const int32_t sx = from.left + int32_t(int64_t(x) * fromW / toW);
            const int32_t sy = from.top + int32_t(int64_t(y) * fromH / toH);
            out[std::size_t(to.top + y) * destination->GetWidth() + to.left + x] =
                in[std::size_t(sy) * source->GetWidth() + sx];
        }
    return Result::OK;
}

} // namespace D3D9
