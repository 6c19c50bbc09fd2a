/*
 * Keeps each mip level in its own zeroed block and lends out pointers straight into it. The
 * constructor allocates the chain, LockRect marks a level locked and UnlockRect clears that mark,
 * so levels lock independently. The blocks stay in place until the destructor frees them.
 */
#include "d3d9/D3D9Texture.h"

#include <algorithm>
#include <cstring>

#include <gc.h>

namespace D3D9 {

Texture::Texture(Device* device, uint32_t width, uint32_t height, uint32_t levelCount, uint32_t usage,
                 uint32_t format, uint32_t pool)
    : BaseTexture(device, width, height, format, pool), usage(usage)
{
    uint32_t w = width;
    uint32_t h = height;
    while (true) {
        Level level;
        level.width = w;
        level.height = h;
        const std::size_t bytes = std::size_t(w) * h * 4;
        // Texels hold no pointers: the collector never scans them.
        level.texels = static_cast<uint32_t*>(GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes));
        if (level.texels)
            std::memset(level.texels, 0, bytes);
        levels.push_back(level);
        // An 8 x 2 texture with levelCount 0 gets 8 x 2, 4 x 1, 2 x 1 and 1 x 1; a count above 4
        // still stops there.
        if ((levelCount != 0 && levels.size() >= levelCount) || (w == 1 && h == 1))
            break;
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
}

Texture::~Texture()
{
    for (Level& level : levels)
        GC_FREE(level.texels);
}

int32_t Texture::LockRect(uint32_t index, LockedRect* locked, const Rect* rect, uint32_t)
{
    const int32_t result = LogCall("LockRect");
    if (Failed(result))
        return result;
    // A level whose allocation failed has null texels and is refused here.
    if (!locked || index >= levels.size() || levels[index].locked || !levels[index].texels)
        return Result::INVALIDCALL;
    Level& level = levels[index];
    Rect area{0, 0, static_cast<int32_t>(level.width), static_cast<int32_t>(level.height)};
    if (rect)
        area = *rect;
    if (area.left < 0 || area.top < 0 || area.right > static_cast<int32_t>(level.width) ||
        area.bottom > static_cast<int32_t>(level.height) || area.right <= area.left || area.bottom <= area.top)
        return Result::INVALIDCALL;
    // The pitch spans the whole level even for a smaller rectangle: at width 8, left 2 and top 3
    // give 32 bytes and start at texel 26.
    locked->Pitch = static_cast<int32_t>(level.width * 4);
    locked->pBits = level.texels + std::size_t(area.top) * level.width + std::size_t(area.left);
    level.locked = true;
    return Result::OK;
}

int32_t Texture::UnlockRect(uint32_t index)
{
    const int32_t result = LogCall("UnlockRect");
    if (Failed(result))
        return result;
    if (index >= levels.size() || !levels[index].locked)
        return Result::INVALIDCALL;
    levels[index].locked = false;
    return Result::OK;
}

} // namespace D3D9
