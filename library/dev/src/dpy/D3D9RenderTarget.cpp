/*
 * Creates Direct3D 9 colour, depth and back-buffer surfaces, copies between them and reads their
 * pixels back. Construct frees what was held, has Create make the device objects, then replaces
 * the stored size and format with what the device reports. A device loss unbinds and frees the
 * surface, and the following reset runs Construct again from the stored values. The reading
 * methods share CopyToSystemMemory and release the surface it hands them.
 */
#include "library/dev/src/dpy/D3D9RenderTarget.h"

#include <cstring>

#include "platform/d3d9/D3DXTextureFile.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

// Turns origin and size into edges, with right and bottom exclusive: x 10, y 20, width 30, height
// 40 becomes 10, 20, 40, 60.
D3D9::Rect ToRect(const RenderTargetRect& r)
{
    return D3D9::Rect{int32_t(r.x), int32_t(r.y), int32_t(r.x + r.width), int32_t(r.y + r.height)};
}

// Success codes pass silently, so callers may hand over a result without testing it first.
void ReportTargetFailure(int32_t result)
{
    if (D3D9::Failed(result))
        DPY_DisplayErrorMsg(result);
}

} // namespace

D3D9RenderTarget::~D3D9RenderTarget()
{
    // Dropped before the surfaces, so a device reset cannot rebuild a target that is being
    // destroyed.
    resetHandler.reset();
    Release();
}

// Surface and texture each hold a reference of their own, as GetSurfaceLevel adds one, so both are
// given up. Nulling the pointers makes a repeated call harmless. The description is kept, because
// OnDeviceReset still takes the multisample type from it.
void D3D9RenderTarget::Release()
{
    if (surface)
        surface->Release();
    surface = nullptr;
    if (texture)
        texture->Release();
    texture = nullptr;
    levelCount = 0;
}

// Makes the device objects for one target type and leaves the bookkeeping to Construct. A failure
// can leave the texture set without a surface; Construct then calls Release to clear it.
bool D3D9RenderTarget::Create(uint32_t type, uint32_t width, uint32_t height, uint32_t d3dFormat,
                              uint32_t multisampleType, bool mipGeneration)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device)
        return false;
    const int w = static_cast<int>(width), h = static_cast<int>(height), f = static_cast<int>(d3dFormat);
    int32_t result = D3D9::Result::OK;
    switch (type) {
    case eRenderTarget_ColorTexture:
    case eRenderTarget_SystemMemoryTexture: {
        // A system-memory texture cannot be a render target: type 6 is the
        // lockable copy a target's pixels are read into.
        const bool systemMemory = type == eRenderTarget_SystemMemoryTexture;
        const uint32_t usage = systemMemory ? 0
                                            : D3D9::Usage::RENDERTARGET |
                                                  (mipGeneration ? D3D9::Usage::AUTOGENMIPMAP : 0);
        result = device->CreateTexture(width, height, 1, usage, d3dFormat,
                                       systemMemory ? D3D9::Pool::SYSTEMMEM : D3D9::Pool::DEFAULT, &texture, nullptr);
        if (D3D9::Failed(result)) {
            ReportTargetFailure(result);
            SYS_LOG_ERROR(logger, "D3D9RenderTarget", "Unable to create color texture %dx%d format %d", w, h, f);
            return false;
        }
        result = texture->GetSurfaceLevel(0, &surface);
        if (D3D9::Failed(result)) {
            ReportTargetFailure(result);
            SYS_LOG_ERROR(logger, "D3D9RenderTarget", "Unable to get D3D9Surface from D3D9Texture %dx%d format %d", w,
                          h, f);
            return false;
        }
        return true;
    }
    case eRenderTarget_ColorSurface:
        // The surface is created as not lockable, which is why its pixels are read through a
        // system-memory copy.
        result = device->CreateRenderTarget(width, height, d3dFormat, multisampleType, 0, false, &surface, nullptr);
        if (D3D9::Failed(result)) {
            ReportTargetFailure(result);
            SYS_LOG_ERROR(logger, "D3D9RenderTarget", "Unable to create offscreen color texture %dx%d format %d", w, h,
                          f);
            return false;
        }
        return true;
    case eRenderTarget_DepthSurface:
    case eRenderTarget_BackBufferDepth:
        result = device->CreateDepthStencilSurface(width, height, d3dFormat, multisampleType, 0, false, &surface,
                                                   nullptr);
        if (D3D9::Failed(result)) {
            ReportTargetFailure(result);
            SYS_LOG_ERROR(logger, "D3D9RenderTarget",
                          type == eRenderTarget_DepthSurface ? "Unable to create depth surface %dx%d format %d"
                                                             : "Unable to create frame buffer depth surface %dx%d format %d",
                          w, h, f);
            return false;
        }
        return true;
    case eRenderTarget_BackBuffer:
        // Nothing is created here: the requested size and format are ignored and the existing
        // buffer is taken with an added reference, which Release gives back.
        result = device->GetBackBuffer(0, 0, D3D9::BackBufferType::MONO, &surface);
        if (D3D9::Failed(result)) {
            ReportTargetFailure(result);
            SYS_LOG_ERROR(logger, "D3D9RenderTarget", "Unable to get back buffer surface");
            return false;
        }
        return true;
    default:
        SYS_LOG_ERROR(logger, "D3D9RenderTarget", "Invalid RenderTarget type");
        return false;
    }
}

bool D3D9RenderTarget::Construct(uint32_t type, uint32_t width, uint32_t height, uint32_t format,
                                 uint32_t multisampleType, bool mipGeneration)
{
    Release();
    Store(type, width, height, format, multisampleType);
    generatesMips = mipGeneration;
    // The test relies on the numeric order of the target types: those from ColorTexture to
    // SystemMemoryTexture have the caller's format translated.
    const uint32_t d3dFormat = type >= eRenderTarget_ColorTexture && type <= eRenderTarget_SystemMemoryTexture
                                   ? GetD3DTextureFormat(format)
                                   : D3D9::Format::A8R8G8B8;
    const bool created = Create(type, width, height, d3dFormat, multisampleType, mipGeneration);
    if (surface) {
        surface->GetDesc(&description);
        // The back buffer may be in a format the display layer has no name for.
        const uint32_t known =
            description.Format == D3D9::Format::UNKNOWN ? format : GetTextureFormatFromD3D(description.Format);
        // The real size replaces the requested one: a back buffer asked for as 0 x 0 on a 1280 x
        // 720 device is stored as 1280 x 720. ReadPixel checks its coordinates against these
        // values.
        Store(type, description.Width, description.Height, known, multisampleType);
        // Comes after Store, since GenerateMipMaps looks at the stored type.
        if (description.Usage & D3D9::Usage::AUTOGENMIPMAP)
            GenerateMipMaps();
        levelCount = texture ? texture->GetLevelCount() : 0;
        SetMultisampled(multisampleType != 0);
    }
    if (!created) {
        Release();
        return false;
    }
    // Made once, after the first success, and kept through later rebuilds. OnDeviceReset arrives
    // here from the handler's own callback, so replacing it would destroy the handler while it is
    // running.
    if (!resetHandler) {
        resetHandler = std::make_unique<DeviceResetHandler<D3D9RenderTarget>>(this, &D3D9RenderTarget::OnDeviceLost,
                                                                              &D3D9RenderTarget::OnDeviceReset);
        if (renderer)
            resetHandler->Connect(renderer);
    }
    return true;
}

// Takes this surface off the device wherever it is bound as depth buffer or as one of four colour
// targets. The Get calls add a reference to what they return, so each surface found is released
// again, whether it matches or not.
void D3D9RenderTarget::Unbind()
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device || !surface)
        return;
    D3D9::Surface* bound = nullptr;
    if (!D3D9::Failed(device->GetDepthStencilSurface(&bound)) && bound) {
        if (bound == surface)
            device->SetDepthStencilSurface(nullptr);
        bound->Release();
    }
    for (uint32_t index = 0; index < 4; ++index) {
        bound = nullptr;
        if (D3D9::Failed(device->GetRenderTarget(index, &bound)) || !bound)
            continue;
        if (bound == surface) {
            // Direct3D 9 does not accept a null target at index 0, so the back buffer takes its
            // place there; the other indices can simply be emptied.
            if (index != 0) {
                device->SetRenderTarget(index, nullptr);
            } else {
                D3D9::Surface* backBuffer = nullptr;
                if (!D3D9::Failed(device->GetBackBuffer(0, 0, D3D9::BackBufferType::MONO, &backBuffer))) {
                    device->SetRenderTarget(0, backBuffer);
                    backBuffer->Release();
                }
            }
        }
        bound->Release();
    }
}

void D3D9RenderTarget::OnDeviceLost()
{
    // Unbinding comes first because the device keeps its own reference to a bound surface, and a
    // default-pool surface still referenced would make the device reset fail.
    Unbind();
    Release();
}

void D3D9RenderTarget::OnDeviceReset()
{
    // The size and format are those stored by the last Construct, so the target returns as it was
    // actually made.
    Construct(GetType(), GetWidth(), GetHeight(), GetFormat(), description.MultiSampleType, generatesMips);
}

void D3D9RenderTarget::GenerateMipMaps()
{
    if (GetType() == eRenderTarget_ColorTexture && texture) {
        texture->SetAutoGenFilterType(D3D9::Filter::LINEAR);
        texture->GenerateMipSubLevels();
        return;
    }
    SYS_LOG_ERROR(logger, "D3D9RenderTarget", "No MipMap supported on depth stencil surface !");
}

bool D3D9RenderTarget::CopyFrom(const AbstractRenderTarget& source)
{
    return StretchFrom(nullptr, source, nullptr);
}

// A null rectangle stands for the whole surface. Areas of different size are scaled with linear
// filtering. A source of another renderer's class fails the cast and gives false, as does a
// missing surface on either side.
bool D3D9RenderTarget::StretchFrom(const RenderTargetRect* sourceRect, const AbstractRenderTarget& source,
                                   const RenderTargetRect* destinationRect)
{
    const D3D9RenderTarget* const other = dynamic_cast<const D3D9RenderTarget*>(&source);
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device || !other || !other->surface || !surface)
        return false;
    D3D9::Rect from, to;
    if (sourceRect)
        from = ToRect(*sourceRect);
    if (destinationRect)
        to = ToRect(*destinationRect);
    const int32_t result = device->StretchRect(other->surface, sourceRect ? &from : nullptr, surface,
                                               destinationRect ? &to : nullptr, D3D9::Filter::LINEAR);
    ReportTargetFailure(result);
    return !D3D9::Failed(result);
}

// Returns a surface carrying a reference that the caller must release, or null on failure or an
// empty rectangle.
D3D9::Surface* D3D9RenderTarget::CopyToSystemMemory(uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    D3D9::Device* const device = D3D9DeviceHandler::GetDevice();
    if (!device || !surface || width == 0 || height == 0)
        return nullptr;
    const bool whole = x == 0 && y == 0 && width == description.Width && height == description.Height;
    // A system-memory target is its own copy.
    if (description.Pool == D3D9::Pool::SYSTEMMEM && whole) {
        // The added reference lets the caller release this result just like a fresh copy, without
        // freeing the target's own surface.
        surface->AddRef();
        return surface;
    }
    D3D9::Surface* copy = nullptr;
    int32_t result =
        device->CreateOffscreenPlainSurface(width, height, description.Format, D3D9::Pool::SYSTEMMEM, &copy, nullptr);
    if (D3D9::Failed(result)) {
        ReportTargetFailure(result);
        return nullptr;
    }
    // GetRenderTargetData needs a single-sampled source of exactly the copy's size. Reading 1 x 1
    // at (5, 7) therefore stretches the rectangle 5, 7, 6, 8 into a 1 x 1 target and fetches that.
    if (IsMultisampled() || !whole) {
        // Read back goes through a single-sampled target of the rectangle's size.
        D3D9::Surface* temporary = nullptr;
        result = device->CreateRenderTarget(width, height, description.Format, 0, 0, false, &temporary, nullptr);
        if (!D3D9::Failed(result)) {
            const D3D9::Rect rect{int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
            result = device->StretchRect(surface, &rect, temporary, nullptr, D3D9::Filter::LINEAR);
            if (!D3D9::Failed(result))
                result = device->GetRenderTargetData(temporary, copy);
            temporary->Release();
        }
    } else {
        result = device->GetRenderTargetData(surface, copy);
    }
    if (D3D9::Failed(result)) {
        ReportTargetFailure(result);
        copy->Release();
        return nullptr;
    }
    return copy;
}

bool D3D9RenderTarget::ReadPixels(Image& image, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    D3D9::Surface* const copy = CopyToSystemMemory(x, y, width, height);
    if (!copy)
        return false;
    D3D9::LockedRect locked;
    const int32_t result = copy->LockRect(&locked, nullptr, D3D9::Lock::READONLY);
    bool read = false;
    if (!D3D9::Failed(result)) {
        // The image is given the device's row pitch, so rows are copied in one block with any
        // padding kept. The smaller of the two sizes limits the copy.
        image.Construct(static_cast<uint32_t>(locked.Pitch), width, height, GetFormat());
        std::memcpy(image.GetPixels().data(), locked.pBits,
                    std::min<std::size_t>(image.GetPixels().size(), std::size_t(height) * locked.Pitch));
        copy->UnlockRect();
        read = true;
    } else {
        ReportTargetFailure(result);
    }
    copy->Release();
    return read;
}

bool D3D9RenderTarget::SaveToFile(const std::string& path, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    if (!surface)
        return false;
    // The surface may be video memory only: the rectangle is read back first.
    D3D9::Surface* const copy = CopyToSystemMemory(x, y, width, height);
    if (!copy)
        return false;
    const int32_t result = D3D9::D3DXSaveSurfaceToFile(path, GetImageFileFormatFromPath(path), copy, nullptr, nullptr);
    copy->Release();
    ReportTargetFailure(result);
    return result == D3D9::Result::OK;
}

// Opaque black is the answer for coordinates outside the target and for every failed step, so it
// does not prove that the pixel is black.
uint32_t D3D9RenderTarget::ReadPixel(uint32_t x, uint32_t y)
{
    const uint32_t opaqueBlack = 0xFF000000u;
    if (x >= GetWidth() || y >= GetHeight() || !surface)
        return opaqueBlack;
    AbstractRenderer* const renderer = CurrentRenderer();
    if (!renderer || !renderer->CheckDevice())
        return opaqueBlack;
    // A multisampled target has just the one pixel resolved, which then lies at (0, 0) of the
    // copy. Otherwise the whole surface is requested, which costs no copy for a system-memory
    // target.
    D3D9::Surface* const copy =
        IsMultisampled() ? CopyToSystemMemory(x, y, 1, 1) : CopyToSystemMemory(0, 0, GetWidth(), GetHeight());
    if (!copy)
        return opaqueBlack;
    uint32_t value = opaqueBlack;
    D3D9::LockedRect locked;
    if (!D3D9::Failed(copy->LockRect(&locked, nullptr, D3D9::Lock::READONLY))) {
        const uint32_t cx = IsMultisampled() ? 0 : x, cy = IsMultisampled() ? 0 : y;
        // Rows are pitch bytes apart and pixels four: with a pitch of 2560, pixel (3, 2) starts at
        // 2 x 2560 + 3 x 4 = 5132.
        std::memcpy(&value, static_cast<const uint8_t*>(locked.pBits) + std::size_t(cy) * locked.Pitch + cx * 4, 4);
        copy->UnlockRect();
    }
    copy->Release();
    return value;
}

} // namespace DPY
