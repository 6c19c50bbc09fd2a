/*
 * Packs four-byte pixels into an atlas texture that stays locked from StartPackingToTexture to
 * FinishPacking. AddTexture locks a source and passes its rows to AddBuffer, which checks the
 * bounds and copies them. A non-null `bits` means the atlas is locked; without it Clear does
 * nothing and AddBuffer returns false. Starting another atlas, or destroying the generator,
 * finishes the open one first.
 */
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/D3D9AtlasGenerator.h"

#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9Textures.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"

namespace DPY {

namespace {

// The device texture of a 2D texture, null for none or another kind.
D3D9::Texture* DeviceTexture2d(const AbstractTexture* texture)
{
    // The untyped pointer goes back to BaseTexture first, because dynamic_cast cannot start from
    // void*.
    void* const device = texture ? texture->GetDeviceTexture() : nullptr;
    return device ? dynamic_cast<D3D9::Texture*>(static_cast<D3D9::BaseTexture*>(device)) : nullptr;
}

} // namespace

D3D9AtlasGenerator::~D3D9AtlasGenerator()
{
    if (atlas)
        FinishPacking();
}

bool D3D9AtlasGenerator::StartPackingToTexture(AbstractTexture* texture)
{
    if (atlas)
        FinishPacking();
    // Set before the checks, so after a failed start FinishPacking still has an atlas to reset,
    // while the null `bits` makes additions fail.
    atlas = texture;
    D3D9::Texture* const device = DeviceTexture2d(texture);
    const char* const name = texture ? texture->GetName().c_str() : "";
    if (!device) {
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Cannot start packing to atlas %s, it is not loaded (d3d9ptr is NULL)",
                     name);
        return false;
    }
    D3D9::LockedRect locked;
    const int32_t result = device->LockRect(0, &locked, nullptr, 0);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Cannot LockRect atlas %s", name);
        return false;
    }
    lockedTexture = device;
    // This reference keeps the device texture alive until FinishPacking unlocks that same object,
    // even if the atlas drops its own pointer meanwhile.
    lockedTexture->AddRef();
    bits = static_cast<uint32_t*>(locked.pBits);
    pitch = static_cast<uint32_t>(locked.Pitch);
    width = device->GetWidth();
    height = device->GetHeight();
    return true;
}

void D3D9AtlasGenerator::Clear(uint32_t colour)
{
    if (!bits)
        return;
    // Pitch is in bytes, so a pitch of 1024 and a height of 256 fill 65536 pixels, row padding
    // included.
    std::fill(bits, bits + std::size_t(height) * pitch / 4, colour);
}

bool D3D9AtlasGenerator::AddTexture(AbstractTexture* texture, const Rect& destination, const Rect* source)
{
    if (!texture)
        return false;
    D3D9::Texture* const device = DeviceTexture2d(texture);
    if (!device) {
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Cannot AddTexture %s to atlas (d3d9ptr is NULL)",
                     texture->GetName().c_str());
        return false;
    }
    D3D9::Rect area;
    if (source) {
        if (source->width == 0 || source->height == 0)
            return false;
        // A region may touch the edge: in a texture 64 wide, x 48 with width 16 passes and width
        // 17 is refused.
        if (source->x < 0 || source->y < 0 || source->x + source->width > static_cast<int>(device->GetWidth()) ||
            source->y + source->height > static_cast<int>(device->GetHeight())) {
            SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Trying to pack texture %s with invalid coordinate (outside src)",
                         texture->GetName().c_str());
            return false;
        }
        // Position and size become left, top, right, bottom: (8, 4) sized 16 x 16 gives (8, 4, 24,
        // 20).
        area = D3D9::Rect{source->x, source->y, source->x + source->width, source->y + source->height};
    }
    D3D9::LockedRect locked;
    // With a region locked, pBits already points at its top left pixel, so AddBuffer needs no
    // source offset; Pitch still spans a full texture row.
    const int32_t result = device->LockRect(0, &locked, source ? &area : nullptr, D3D9::Lock::READONLY);
    if (D3D9::Failed(result)) {
        DPY_DisplayErrorMsg(result);
        SYS_LOG_ERROR(logger, "D3D9AtlasGenerator", "Cannot AddTexture %s to atlas (LockRect failed)",
                      texture->GetName().c_str());
        return false;
    }
    // The copy never reads past the source's locked rows: a destination
    // larger than the source is clipped to it.
    const int sourceWidth = source ? source->width : static_cast<int>(device->GetWidth());
    const int sourceHeight = source ? source->height : static_cast<int>(device->GetHeight());
    // Nothing is scaled: a 32 x 32 source with a 64 x 16 destination copies 32 x 16 pixels, at the
    // same position.
    const Rect clipped(destination.x, destination.y, std::min(destination.width, sourceWidth),
                       std::min(destination.height, sourceHeight));
    const bool added = AddBuffer(static_cast<const uint32_t*>(locked.pBits), static_cast<uint32_t>(locked.Pitch),
                                 clipped);
    // Runs whether or not AddBuffer accepted the pixels, so the source never stays locked.
    device->UnlockRect(0);
    return added;
}

bool D3D9AtlasGenerator::AddBuffer(const uint32_t* pixels, uint32_t bytesPerRow, const Rect& destination)
{
    if (destination.width <= 0 || destination.height <= 0) {
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Trying to AddBuffer with a null size rect");
        return false;
    }
    if (!bits || !pixels)
        return false;
    // Checked after any clipping by AddTexture; a rectangle that does not fit is refused whole,
    // leaving the atlas untouched.
    if (destination.x < 0 || destination.y < 0 || destination.x + destination.width > static_cast<int>(width) ||
        destination.y + destination.height > static_cast<int>(height)) {
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Trying to AddBuffer outside the atlas (%d, %d, %d x %d in %u x %u)",
                     destination.x, destination.y, destination.width, destination.height, width, height);
        return false;
    }
    const std::size_t sourceStep = bytesPerRow / 4;
    const std::size_t destinationStep = pitch / 4;
    const uint32_t* from = pixels;
    // With a pitch of 1024 bytes, destination (8, 2) starts at pixel 2 * 256 + 8 = 520.
    uint32_t* to = bits + std::size_t(destination.y) * destinationStep + std::size_t(destination.x);
    // Copied row by row because the two pitches may differ; each step skips the rest of its own
    // row.
    for (int row = 0; row < destination.height; ++row) {
        std::memcpy(to, from, std::size_t(destination.width) * 4);
        from += sourceStep;
        to += destinationStep;
    }
    return true;
}

void D3D9AtlasGenerator::FinishPacking()
{
    if (!atlas) {
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "FinishPacking failed : atlas is NULL");
        return;
    }
    if (lockedTexture) {
        const int32_t result = lockedTexture->UnlockRect(0);
        if (D3D9::Failed(result))
            DPY_DisplayErrorMsg(result);
        // Comes after the unlock, since it may drop the last reference to the texture.
        lockedTexture->Release();
    } else if (!DeviceTexture2d(atlas)) {
        SYS_LOG_WARN(logger, "D3D9AtlasGenerator", "Cannot UnlockRect on atlas %s (d3d9ptr is NULL)",
                     atlas->GetName().c_str());
    }
    // Cleared even if the unlock failed, so the destructor does not finish twice and later
    // additions are refused until the next start.
    atlas = nullptr;
    lockedTexture = nullptr;
    bits = nullptr;
    pitch = width = height = 0;
}

} // namespace DPY
