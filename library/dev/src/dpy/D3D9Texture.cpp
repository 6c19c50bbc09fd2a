/*
 * Manages Direct3D 9 textures of three kinds, 2D, cube and volume: creating, loading, updating,
 * reading back and saving them. A new device texture enters through SetDeviceTexture, which stores
 * it in the resource object first and then reads format, size and byte count back from it.
 * ApplyAddressMode and ApplyFilter store sampler settings, which ApplySamplerStates sends to the
 * driver. A 2D texture with a file path can be unloaded; one filled from memory gives up its path
 * and keeps its pixels. While a 2D texture has no pixels, GetDeviceTexture offers a small coloured
 * placeholder.
 */
#include "library/dev/src/dpy/D3D9Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <boost/algorithm/string/case_conv.hpp>

#include "platform/d3d9/D3DXTextureFile.h"
#include "platform/d3d9/DdsFile.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9DeviceHandler.h"
#include "library/dev/src/dpy/D3D9RenderTarget.h"
#include "library/dev/src/dpy/DpyLog.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/HardwareCapabilities.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/TextureLoadingMutex.h"
#include "library/dev/src/sys/Log.h"

namespace DPY {

namespace {

struct FormatPair
{
    uint32_t format;
    uint32_t d3dFormat;
};

// Searched in both directions, by GetD3DTextureFormat and GetTextureFormatFromD3D, so a format
// must appear once on each side for the two to be inverses. A new format needs just one line here.
const FormatPair kFormatPairs[] = {
    {TextureFormat::A8R8G8B8, D3D9::Format::A8R8G8B8}, {TextureFormat::X8R8G8B8, D3D9::Format::X8R8G8B8},
    {TextureFormat::L8, D3D9::Format::L8},             {TextureFormat::A8L8, D3D9::Format::A8L8},
    {TextureFormat::G16R16F, D3D9::Format::G16R16F},   {TextureFormat::R16F, D3D9::Format::R16F},
    {TextureFormat::R32F, D3D9::Format::R32F},         {TextureFormat::D16, D3D9::Format::D16},
    {TextureFormat::D32, D3D9::Format::D32},           {TextureFormat::D24X8, D3D9::Format::D24X8},
    {TextureFormat::DXT1, D3D9::Format::DXT1},         {TextureFormat::DXT3, D3D9::Format::DXT3},
    {TextureFormat::DXT5, D3D9::Format::DXT5},
};

D3D9::Device* TextureDevice()
{
    return D3D9DeviceHandler::GetDevice();
}

// Without a renderer to ask, non-power-of-two sizes are taken as supported and no rounding takes
// place.
bool HasNonPowerOfTwo()
{
    AbstractRenderer* const renderer = CurrentRenderer();
    return !renderer || renderer->GetHardwareCapabilities().HasNonPowerOfTwoTextures();
}

// Doubles from 1 until the value is reached: 300 gives 512, 256 stays 256 and 0 gives 1. The
// second test stops at the top bit, since one more shift would make the result 0 and the loop
// endless.
uint32_t RoundUpToPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value && result < 0x80000000u)
        result <<= 1;
    return result;
}

// Adds up pitch times rows times slices for each mip level, with every dimension halved per level
// but never below 1. A 256x256 A8R8G8B8 texture takes 262144 bytes at level 0 and 65536 at level
// 1. A level count of 0 is counted as one level, and flat textures pass a depth of 1.
std::size_t LevelByteSize(uint32_t d3dFormat, uint32_t width, uint32_t height, uint32_t depth, uint32_t levels)
{
    std::size_t total = 0;
    for (uint32_t level = 0; level < std::max(1u, levels); ++level) {
        const uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        total += std::size_t(D3D9::GetFormatPitch(d3dFormat, w)) * D3D9::GetFormatRows(d3dFormat, h) *
                 std::max(1u, depth >> level);
    }
    return total;
}

void ReportTextureFailure(int32_t result, const char* message, const std::string& name)
{
    DPY_DisplayErrorMsg(result);
    SYS_LOG_ERROR(logger, "D3D9Texture", "%s %s", message, name.c_str());
}

// The default pool is chosen only for dynamic textures, and only when the configuration does not
// ask for managed ones. Without a Core the answer is the managed pool, which needs no handling
// when the device is reset.
bool UseDefaultPool(bool dynamic)
{
    Core* const core = Core::PeekInstance();
    return dynamic && core && !core->GetGraphicConfiguration().UsesManagedTextures();
}

} // namespace

// An unlisted format is logged and replaced by A8R8G8B8, so creation goes on with a texture of
// another format than the one asked for. SetDeviceTexture then records the format really used.
uint32_t GetD3DTextureFormat(uint32_t format)
{
    for (const FormatPair& pair : kFormatPairs)
        if (pair.format == format)
            return pair.d3dFormat;
    SYS_LOG_ERROR(logger, "D3D9Texture", "Unrecognized DPY texture format : %d ", static_cast<int>(format));
    return D3D9::Format::A8R8G8B8;
}

// Unlike the opposite lookup, this has no usable fallback: an unlisted device format is logged and
// reported as Unknown.
uint32_t GetTextureFormatFromD3D(uint32_t d3dFormat)
{
    for (const FormatPair& pair : kFormatPairs)
        if (pair.d3dFormat == d3dFormat)
            return pair.format;
    SYS_LOG_ERROR(logger, "D3D9Texture", "Unrecognized D3D texture format : %d ", static_cast<int>(d3dFormat));
    return TextureFormat::Unknown;
}

// Chooses the encoder by extension, in either case, and falls back to PNG when there is none or it
// is not listed: "a.JPG" gives JPG, "a.xyz" gives PNG.
uint32_t GetImageFileFormatFromPath(const std::string& path)
{
    const std::string::size_type dot = path.find_last_of('.');
    const std::string::size_type slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: "shots.v2/capture" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return D3D9::ImageFileFormat::PNG;
    const std::string extension = boost::algorithm::to_lower_copy(path.substr(dot));
    static const std::map<std::string, uint32_t> formats = {
        {".png", D3D9::ImageFileFormat::PNG}, {".jpg", D3D9::ImageFileFormat::JPG},
        {".jpeg", D3D9::ImageFileFormat::JPG}, {".bmp", D3D9::ImageFileFormat::BMP},
        {".dds", D3D9::ImageFileFormat::DDS}, {".dib", D3D9::ImageFileFormat::DIB},
        {".hdr", D3D9::ImageFileFormat::HDR}, {".pfm", D3D9::ImageFileFormat::PFM},
        {".tga", D3D9::ImageFileFormat::TGA},
    };
    const auto found = formats.find(extension);
    return found == formats.end() ? D3D9::ImageFileFormat::PNG : found->second;
}

D3D9AbstractTexture::D3D9AbstractTexture(const std::string& name) : AbstractTexture(name) {}

// Sends the stored settings to one sampler stage. Nothing is sent without a driver or a device
// texture, so the stage then keeps what it had. The one address mode serves all three coordinates.
void D3D9AbstractTexture::ApplySamplerStates(uint32_t stage)
{
    AbstractRenderer* const renderer = CurrentRenderer();
    AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    if (!driver || !GetDeviceTexture())
        return;
    driver->SetSamplerState(stage, D3D9::SamplerState::ADDRESSU, address);
    driver->SetSamplerState(stage, D3D9::SamplerState::ADDRESSV, address);
    driver->SetSamplerState(stage, D3D9::SamplerState::ADDRESSW, address);
    driver->SetSamplerState(stage, D3D9::SamplerState::MIPFILTER, mipFilter);
    driver->SetSamplerState(stage, D3D9::SamplerState::MINFILTER, minFilter);
    driver->SetSamplerState(stage, D3D9::SamplerState::MAGFILTER, magFilter);
    // The anisotropy limit matters only to the anisotropic filter, so other filters leave the
    // stage's value alone.
    if (minFilter == D3D9::Filter::ANISOTROPIC)
        driver->SetSamplerState(stage, D3D9::SamplerState::MAXANISOTROPY, GetMaxAnisotropy());
}

// Modes from WRAP to BORDER, 1 to 4 in Direct3D 9, are kept; anything else, 0 included, becomes
// MIRRORONCE. The mode is just stored here and takes effect at the next ApplySamplerStates.
void D3D9AbstractTexture::ApplyAddressMode(uint32_t mode)
{
    address = (mode >= D3D9::TextureAddress::WRAP && mode <= D3D9::TextureAddress::BORDER)
                  ? mode
                  : D3D9::TextureAddress::MIRRORONCE;
}

// Decodes three packed fields: bits 0-1 choose the minification filter, bit 4 the magnification
// filter and bits 8-9 the mip filter. For example, 0x211 is linear in all three, while 0 is point
// sampling without mip levels. The value 3 in either two-bit field leaves that filter as it was.
void D3D9AbstractTexture::ApplyFilter(uint32_t flags)
{
    switch (flags & 0x3) {
    case 0:
        minFilter = D3D9::Filter::POINT;
        break;
    case 1:
        minFilter = D3D9::Filter::LINEAR;
        break;
    case 2: {
        AbstractRenderer* const renderer = CurrentRenderer();
        const HardwareCapabilities* const caps = renderer ? &renderer->GetHardwareCapabilities() : nullptr;
        // Anisotropy is held to 4 even where the hardware offers more, and to 1 when no
        // capabilities can be read. Without hardware support the filter falls back to linear
        // below.
        SetMaxAnisotropy(caps ? std::min(4u, caps->GetMaxAnisotropy()) : 1u);
        const bool anisotropic = caps && (caps->GetTextureFilterCaps() & D3D9::FilterCaps::MINFANISOTROPIC);
        minFilter = anisotropic ? D3D9::Filter::ANISOTROPIC : D3D9::Filter::LINEAR;
        break;
    }
    default:
        break;
    }
    magFilter = (flags & 0x10) ? D3D9::Filter::LINEAR : D3D9::Filter::POINT;
    switch (flags & 0x300) {
    case 0x000:
        mipFilter = D3D9::Filter::NONE;
        break;
    case 0x100:
        mipFilter = D3D9::Filter::POINT;
        break;
    case 0x200:
        mipFilter = D3D9::Filter::LINEAR;
        break;
    default:
        break;
    }
}

// Goes through system memory: the target's pixels are read into an image and a texture is built
// from that. A caller that passes an image also keeps the pixels; otherwise they live in a
// temporary. An image left empty makes LoadFromImage return false.
bool D3D9AbstractTexture::CopyFromRenderTarget(AbstractRenderTarget* target, Image* image)
{
    if (!target)
        return false;
    Image temporary;
    Image& into = image ? *image : temporary;
    target->ReadPixels(into, 0, 0, target->GetWidth(), target->GetHeight());
    return LoadFromImage(into);
}

// Shares the render target's own texture instead of copying it, so later drawing to the target
// shows in this texture. It works only for a D3D9RenderTarget whose surface belongs to a texture.
bool D3D9AbstractTexture::LinkToRenderTarget(AbstractRenderTarget* target)
{
    D3D9RenderTarget* const d3dTarget = dynamic_cast<D3D9RenderTarget*>(target);
    if (!d3dTarget || !d3dTarget->GetSurface()) {
        SYS_LOG_WARN(logger, "D3D9Texture", "Trying to link texture on uninitialized RenderTarget");
        return false;
    }
    D3D9::BaseTexture* const container = d3dTarget->GetSurface()->GetContainer();
    const bool linked = container != nullptr;
    if (linked) {
        // SetDeviceTexture takes over a reference, as it does for a newly created texture, so one
        // is added here for this object to hold beside the target's own.
        container->AddRef();
        SetDeviceTexture(container);
    } else {
        DPY_DisplayErrorMsg(D3D9::Result::INVALIDCALL);
    }
    // The size is taken from the target even when no container was found, so a false result can
    // still leave width and height changed.
    SetWidth(target->GetWidth());
    SetHeight(target->GetHeight());
    UpdateFormat();
    return linked;
}

// The name doubles as the file path, which makes the texture loadable and unloadable from the
// start. MarkFilledFromMemory later clears the path if the pixels come from elsewhere.
D3D9Texture::D3D9Texture(const std::string& name) : D3D9AbstractTexture(name), resource(new D3D9TextureResource)
{
    SetFilePath(name);
    SetAsynchronous(true);
}

D3D9Texture::~D3D9Texture()
{
    // The reset handler holds a pointer to this object, so it must go before the resource and the
    // rest of the object do.
    resetHandler.reset();
    delete resource;
}

// Null when there is no device texture, and also when the one held is not a plain 2D texture, so
// callers must check the result.
D3D9::Texture* D3D9Texture::GetD3DTexture() const
{
    return dynamic_cast<D3D9::Texture*>(resource->Get());
}

// Takes over the caller's reference. A null texture clears the resource but leaves the last known
// format and size in place.
void D3D9Texture::SetDeviceTexture(D3D9::BaseTexture* texture)
{
    // Must come first: UpdateFormat, UpdateSize and GetD3DTexture read the texture back through
    // the resource.
    resource->Set(texture);
    if (!texture)
        return;
    UpdateFormat();
    UpdateSize();
    const D3D9::Texture* const d3d = GetD3DTexture();
    if (!d3d)
        return;
    // Records the bytes of the whole mip chain, computed from the real texture and not from the
    // size that was requested.
    resource->SetSize(LevelByteSize(d3d->GetFormat(), d3d->GetWidth(), d3d->GetHeight(), 1, d3d->GetLevelCount()));
}

void D3D9Texture::UpdateFormat()
{
    D3D9::SurfaceDesc desc;
    if (D3D9::Texture* const texture = GetD3DTexture())
        if (!D3D9::Failed(texture->GetLevelDesc(0, &desc)))
            SetFormat(GetTextureFormatFromD3D(desc.Format));
}

// Records the size the device really made: a 300-pixel width rounded up for older hardware is
// reported as 512. If the description cannot be read, the former size stays.
void D3D9Texture::UpdateSize()
{
    D3D9::SurfaceDesc desc;
    if (D3D9::Texture* const texture = GetD3DTexture())
        if (!D3D9::Failed(texture->GetLevelDesc(0, &desc))) {
            SetWidth(desc.Width);
            SetHeight(desc.Height);
        }
}

void D3D9Texture::ReleaseDeviceTexture()
{
    resource->Release();
}

// During compression in LoadFromFileInMemory the loadingFromFile flag is set, so pixels written
// back at that point do not cost the texture its path.
void D3D9Texture::MarkFilledFromMemory()
{
    // Pixels from memory have no file to come back from: the texture keeps
    // no path, so it is never unloaded and never reloaded over them.
    if (loadingFromFile)
        return;
    filledFromMemory = true;
    SetFilePath(std::string());
}

// Pixels that came from memory rule out loading, whatever the base class would answer.
bool D3D9Texture::NeedsLoading() const
{
    return !filledFromMemory && D3D9AbstractTexture::NeedsLoading();
}

// Makes a managed texture without setting its pixels; the unnamed last parameter is the depth,
// which a 2D texture has no use for. On older hardware both sides are rounded up, so 300x200
// becomes 512x256 and callers must read the size back. A level count of 0 asks Direct3D for the
// full mip chain. On failure the previous device texture stays.
bool D3D9Texture::CreateEmpty(uint32_t width, uint32_t height, uint32_t format, uint32_t levels, uint32_t)
{
    D3D9::Device* const device = TextureDevice();
    if (!device)
        return false;
    if (!HasNonPowerOfTwo()) {
        width = RoundUpToPowerOfTwo(width);
        height = RoundUpToPowerOfTwo(height);
    }
    D3D9::Texture* texture = nullptr;
    const int32_t result = device->CreateTexture(width, height, levels, 0, GetD3DTextureFormat(format),
                                                 D3D9::Pool::MANAGED, &texture, nullptr);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to create texture", GetName());
        return false;
    }
    SetDeviceTexture(texture);
    return true;
}

// Replaces the device texture with a new one-level texture and copies the image into it under a
// lock. The old texture is gone once CreateEmpty succeeds, so a later failure leaves the new one
// in place with its pixels not properly filled.
bool D3D9Texture::LoadFromImage(const Image& image)
{
    if (image.IsEmpty())
        return false;
    if (!CreateEmpty(image.GetWidth(), image.GetHeight(), image.GetFormat(), 1, 1))
        return false;
    D3D9::Texture* const texture = GetD3DTexture();
    D3D9::LockedRect locked;
    int32_t result = texture->LockRect(0, &locked, nullptr, 0);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to lock texture", GetName());
        return false;
    }
    // A texture rounded up to powers of two has more rows than the image.
    D3D9::SurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    const std::size_t levelBytes = std::size_t(locked.Pitch) * D3D9::GetFormatRows(desc.Format, desc.Height);
    // Equal sizes let the image copy itself using the level's pitch. Otherwise the texture was
    // rounded up, and the rows are copied one at a time into its top left corner.
    if (desc.Width == image.GetWidth() && desc.Height == image.GetHeight()) {
        // A compressed image is copied whole: it may not be larger than the level.
        if (DPY::IsCompressedFormat(image.GetFormat()) && image.GetPixels().size() > levelBytes) {
            texture->UnlockRect(0);
            SYS_LOG_ERROR(logger, "D3D9Texture", "Image larger than texture %s", GetName().c_str());
            return false;
        }
        image.CopyTo(locked.pBits, static_cast<uint32_t>(locked.Pitch));
    } else {
        // Compressed images keep a pitch per pixel row; their rows of blocks
        // are four of those.
        const bool blocks = D3D9::IsBlockCompressedFormat(desc.Format);
        const uint32_t rows = D3D9::GetFormatRows(desc.Format, image.GetHeight());
        // A 64-pixel-wide DXT1 image has 16 blocks of 8 bytes in a block row, 128 bytes; its pitch
        // per pixel row is 32, and 4 * 32 gives 128.
        const uint32_t sourcePitch = blocks ? image.GetPitch() * 4 : image.GetPitch();
        const uint32_t bytes = std::min<uint32_t>(sourcePitch, static_cast<uint32_t>(locked.Pitch));
        // The second test ends the copy before a row that would run past the image's data. Texture
        // rows beyond the image are not written.
        for (uint32_t row = 0; row < rows && std::size_t(row + 1) * sourcePitch <= image.GetPixels().size(); ++row)
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + std::size_t(row) * locked.Pitch,
                        image.GetPixels().data() + std::size_t(row) * sourcePitch, bytes);
    }
    result = texture->UnlockRect(0);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to unlock texture", GetName());
        return false;
    }
    // Comes last, so that a failed copy does not take away the path from which the file could be
    // loaded.
    MarkFilledFromMemory();
    return true;
}

// Decodes a complete image file held in memory while the texture loading lock is held. A failed
// decode leaves the former device texture untouched; success replaces it. The size is limited to
// 32 bits because D3DX takes no more.
bool D3D9Texture::LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic)
{
    TextureLoadingLock lock;
    SYS_LOG_DEBUG(logger, "D3D9Texture", "LoadFromFileInMemory for texture %s, with path %s", GetName().c_str(),
                  GetFilePath().c_str());
    D3D9::Device* const device = TextureDevice();
    if (!device || !data || size == 0 || size > 0xFFFFFFFFu)
        return false;
    // DDS data keeps the mip levels and format stored in the file. Other files get a single level
    // and a format chosen by D3DX.
    const bool dds = D3D9::IsDdsData(data, size);
    const bool defaultPool = UseDefaultPool(dynamic);
    // D3DX_DEFAULT rounds the file's size up to powers of two, while D3DX_DEFAULT_NONPOW2 keeps it
    // as it is.
    const uint32_t side = HasNonPowerOfTwo() ? D3D9::D3DX_DEFAULT_NONPOW2 : D3D9::D3DX_DEFAULT;
    D3D9::Texture* texture = nullptr;
    const int32_t result = D3D9::D3DXCreateTextureFromFileInMemoryEx(
        device, data, static_cast<uint32_t>(size), side, side, dds ? D3D9::D3DX_FROM_FILE : 1,
        defaultPool ? D3D9::Usage::DYNAMIC : 0, dds ? D3D9::D3DFMT_FROM_FILE : D3D9::Format::UNKNOWN,
        defaultPool ? D3D9::Pool::DEFAULT : D3D9::Pool::MANAGED, D3D9::D3DX_DEFAULT, D3D9::D3DX_DEFAULT, 0, nullptr,
        nullptr, &texture);
    if (D3D9::Failed(result)) {
        // The error text alone does not say which of many files it was.
        ReportTextureFailure(result, "Could not load texture file", GetFilePath().empty() ? GetName() : GetFilePath());
        return false;
    }
    SetDeviceTexture(texture);
    // The pixels now come from file data again, so NeedsLoading goes back to the base class's
    // answer.
    filledFromMemory = false;
    // Default-pool textures do not survive a device reset, unlike managed ones, so the object has
    // to hear of it. One handler serves later loads too.
    if (defaultPool && !resetHandler)
        resetHandler = std::make_unique<DeviceResetHandler<D3D9Texture>>(this, &D3D9Texture::OnDeviceLost,
                                                                         &D3D9Texture::OnDeviceReset);
    if (markedForCompression) {
        // Cleared before the compressor runs, so that a load started from there would not ask for
        // compression again.
        markedForCompression = false;
        if (AbstractRenderer* const renderer = CurrentRenderer()) {
            // Tells MarkFilledFromMemory to keep the file path while the compressor works on this
            // texture.
            loadingFromFile = true;
            renderer->GetTextureHandler().GetTextureCompressor().CompressIfPossible(this);
            loadingFromFile = false;
        }
    }
    return true;
}

// Derives the row length from the buffer: 65536 bytes for a height of 64 gives 1024 per row. A
// size that does not divide evenly by the height is refused, as is a texture whose height is still
// 0. The data must be in the texture's own format and goes to level 0.
bool D3D9Texture::UpdateFromBuffer(const void* data, std::size_t size)
{
    if (!data || GetHeight() == 0 || size % GetHeight() != 0)
        return false;
    const uint32_t bytesPerRow = static_cast<uint32_t>(size / GetHeight());
    return UpdateFromBuffer(data, GetWidth(), GetHeight(), bytesPerRow, GetFormat(), 0);
}

// Writes rows from the top of one mip level, either unchanged in the same format or expanded from
// R8G8B8 to A8R8G8B8; other conversions return false. Fewer rows than the level has leave the
// remaining ones as they were. The caller must supply rows * bytesPerSourceRow readable bytes,
// since the buffer's length is not known here.
bool D3D9Texture::UpdateFromBuffer(const void* data, uint32_t pixelsPerRow, uint32_t rows,
                                   uint32_t bytesPerSourceRow, uint32_t sourceFormat, uint32_t level)
{
    D3D9::Texture* const texture = GetD3DTexture();
    if (!texture || !data)
        return false;
    const bool sameFormat = sourceFormat == GetFormat();
    const bool expand = sourceFormat == TextureFormat::R8G8B8 && GetFormat() == TextureFormat::A8R8G8B8;
    if (!sameFormat && !expand)
        return false;
    D3D9::SurfaceDesc desc;
    if (D3D9::Failed(texture->GetLevelDesc(level, &desc)))
        return false;
    // The source may not run past the level.
    const uint32_t levelRows = D3D9::GetFormatRows(desc.Format, desc.Height);
    if (rows > levelRows || pixelsPerRow > desc.Width ||
        (expand && bytesPerSourceRow < pixelsPerRow * 3))
        return false;
    D3D9::LockedRect locked;
    const int32_t result = texture->LockRect(level, &locked, nullptr, 0);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to lock texture", GetName());
        return false;
    }
    const uint8_t* source = static_cast<const uint8_t*>(data);
    uint8_t* target = static_cast<uint8_t*>(locked.pBits);
    for (uint32_t row = 0; row < rows; ++row) {
        if (sameFormat) {
            // The smaller of the two row lengths is copied, as the device may pad its rows and the
            // source may be padded as well.
            std::memcpy(target, source, std::min<uint32_t>(bytesPerSourceRow, static_cast<uint32_t>(locked.Pitch)));
        } else {
            for (uint32_t x = 0; x < pixelsPerRow; ++x) {
                // Three source bytes become four: pixel 2 is read from bytes 6-8 and written to
                // bytes 8-11, with alpha set to opaque.
                target[x * 4 + 0] = source[x * 3 + 0];
                target[x * 4 + 1] = source[x * 3 + 1];
                target[x * 4 + 2] = source[x * 3 + 2];
                target[x * 4 + 3] = 0xFF;
            }
        }
        source += bytesPerSourceRow;
        // Steps by the level's pitch, not by width times pixel size, because the device may add
        // padding after each row.
        target += locked.Pitch;
    }
    texture->UnlockRect(level);
    NotifyChange();
    return true;
}

// Copies a rectangle of level 0 into the image. The corners may come in either order and are
// clamped to the texture: with a width of 256, x1 = 300 and x2 = 200 read columns 200 to 255. A
// region left with no width or height returns false.
bool D3D9Texture::ReadRegion(Image& image, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2)
{
    D3D9::Texture* const texture = GetD3DTexture();
    if (!texture)
        return false;
    x1 = std::min(x1, GetWidth());
    x2 = std::min(x2, GetWidth());
    y1 = std::min(y1, GetHeight());
    y2 = std::min(y2, GetHeight());
    if (x1 == x2 || y1 == y2)
        return false;
    const D3D9::Rect rect{int32_t(std::min(x1, x2)), int32_t(std::min(y1, y2)), int32_t(std::max(x1, x2)),
                          int32_t(std::max(y1, y2))};
    D3D9::LockedRect locked;
    // The lock covers just the rectangle, so pBits already points at its first pixel and no offset
    // is added. Read-only access spares the managed texture from being marked as changed.
    const int32_t result = texture->LockRect(0, &locked, &rect, D3D9::Lock::READONLY);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to lock texture", GetName());
        return false;
    }
    const uint32_t width = uint32_t(rect.right - rect.left), height = uint32_t(rect.bottom - rect.top);
    const bool copied =
        image.WriteRegion(GetFormat(), height, locked.pBits, static_cast<uint32_t>(locked.Pitch), width, 0, 0);
    texture->UnlockRect(0);
    return copied;
}

bool D3D9Texture::SaveToFile(const std::string& path)
{
    D3D9::Texture* const texture = GetD3DTexture();
    if (!texture)
        return false;
    const int32_t result = D3D9::D3DXSaveTextureToFile(path, GetImageFileFormatFromPath(path), texture, nullptr);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to save texture", path);
        return false;
    }
    return true;
}

// Saves part of level 0, with the extension choosing the format. The rectangle's right and bottom
// edges are exclusive: x = 10 and width = 20 cover columns 10 to 29. The region is not clamped
// here, unlike in ReadRegion.
bool D3D9Texture::SaveRegionToFile(const std::string& path, uint32_t x, uint32_t y, uint32_t width, uint32_t height)
{
    D3D9::Texture* const texture = GetD3DTexture();
    D3D9::Surface* surface = nullptr;
    if (!texture || D3D9::Failed(texture->GetSurfaceLevel(0, &surface)))
        return false;
    const D3D9::Rect rect{int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
    const int32_t result = D3D9::D3DXSaveSurfaceToFile(path, GetImageFileFormatFromPath(path), surface, nullptr, &rect);
    // GetSurfaceLevel added a reference, which is given back before the result is checked so that
    // both outcomes release it.
    surface->Release();
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to save texture", path);
        return false;
    }
    return true;
}

// Encodes the region as SaveRegionToFile does, but returns the bytes. The path serves only for its
// extension; no file is written. Null means there is no texture or the encoding failed.
std::unique_ptr<SYS::ByteBuffer> D3D9Texture::SaveRegionToBuffer(const std::string& path, uint32_t x, uint32_t y,
                                                                  uint32_t width, uint32_t height)
{
    D3D9::Texture* const texture = GetD3DTexture();
    D3D9::Surface* surface = nullptr;
    if (!texture || D3D9::Failed(texture->GetSurfaceLevel(0, &surface)))
        return nullptr;
    const D3D9::Rect rect{int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
    D3D9::PixelBlock bytes;
    const int32_t result =
        D3D9::D3DXSaveSurfaceToFileInMemory(&bytes, GetImageFileFormatFromPath(path), surface, nullptr, &rect);
    surface->Release();
    if (D3D9::Failed(result) || !bytes.Data()) {
        DPY_DisplayErrorMsg(result);
        return nullptr;
    }
    // Copied out, because the D3DX block is local and ends with this call.
    return std::make_unique<SYS::ByteBuffer>(bytes.Data(), bytes.Data() + bytes.Size());
}

bool D3D9Texture::SaveRegionToMemory(const std::string& path, uint32_t x, uint32_t y, uint32_t width,
                                     uint32_t height)
{
    return SaveRegionToBuffer(path, x, y, width, height) != nullptr;
}

void* D3D9Texture::GetDeviceTexture() const
{
    // Drawing counts as use, and brings an unloaded texture back.
    const_cast<D3D9Texture*>(this)->MarkUsed();
    if (D3D9::BaseTexture* const own = resource->Get())
        return own;
    // The placeholder's own texture is taken directly, since asking it through GetDeviceTexture
    // could lead back to GetPlaceholder. A placeholder that has no pixels itself yields null here.
    D3D9Texture* const placeholder = GetPlaceholder(GetLoadingColour());
    return placeholder && placeholder != this ? placeholder->GetOwnDeviceTexture() : nullptr;
}

// Frees the pixels but keeps path, format and size, so the texture can be loaded again. Without a
// path there would be nothing to reload from, so textures filled from memory refuse, as do those
// already unloaded.
bool D3D9Texture::Unload()
{
    if (!HasFilePath() || !resource->Get())
        return false;
    SYS_LOG_INFO(logger, "D3D9Texture", "Unloading texture %s", GetName().c_str());
    ReleaseDeviceTexture();
    return true;
}

// Returns the shared 2x2 texture for a colour, making it on first request. The lock is held
// throughout and is not recursive, so code run under it must not come back here, which
// GetDeviceTexture can do.
D3D9Texture* D3D9Texture::GetPlaceholder(uint32_t argb)
{
    struct Placeholder
    {
        D3D9Texture* texture = nullptr;
        // The device the pixels were made on, compared with the current one to notice a
        // replacement.
        D3D9::Device* device = nullptr;
    };
    static std::mutex lock;
    // Made once a colour and kept until the process ends.
    static std::map<uint32_t, Placeholder>* placeholders = new std::map<uint32_t, Placeholder>;
    std::lock_guard<std::mutex> guard(lock);
    Placeholder& placeholder = (*placeholders)[argb];
    if (!placeholder.texture) {
        char name[64];
        // The name lists red, green, blue, then alpha: 0xFF102030 gives "LoadingColor[16 32 48
        // 255]".
        std::snprintf(name, sizeof name, "LoadingColor[%u %u %u %u]", argb >> 16 & 0xFF, argb >> 8 & 0xFF,
                      argb & 0xFF, argb >> 24);
        placeholder.texture = new D3D9Texture(name);
        placeholder.texture->SetFilter(0);
        placeholder.texture->SetAddressMode(D3D9::TextureAddress::WRAP);
    }
    // Pixels again for a device made since (or first there now): a texture
    // of another device cannot be bound to this one.
    D3D9::Device* const device = TextureDevice();
    if (device && (placeholder.device != device || !placeholder.texture->GetOwnDeviceTexture())) {
        Image image;
        image.Construct(2, 2, TextureFormat::A8R8G8B8);
        image.Fill(argb);
        // The device is remembered only on success, so after a failure the next request tries
        // again. LoadFromImage also clears the path taken from the name, which keeps Unload from
        // dropping the placeholder.
        if (placeholder.texture->LoadFromImage(image))
            placeholder.device = device;
    }
    return placeholder.texture;
}

D3D9TextureCube::D3D9TextureCube(const std::string& name)
    : D3D9AbstractTexture(name), resource(new D3D9CubeTextureResource)
{
}

D3D9TextureCube::~D3D9TextureCube()
{
    // The handler refers to this object, so it is removed while the resource still exists.
    resetHandler.reset();
    delete resource;
}

// Cube faces are square, so the width alone sets their size; height and depth are unnamed and
// ignored.
bool D3D9TextureCube::CreateEmpty(uint32_t width, uint32_t, uint32_t format, uint32_t levels, uint32_t)
{
    D3D9::Device* const device = TextureDevice();
    if (!device)
        return false;
    D3D9::CubeTexture* texture = nullptr;
    const int32_t result = device->CreateCubeTexture(width, levels, 0, GetD3DTextureFormat(format),
                                                     D3D9::Pool::MANAGED, &texture, nullptr);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to create cube texture", GetName());
        return false;
    }
    SetDeviceTexture(texture);
    return true;
}

// Follows the 2D loader's rules for DDS data, pool choice and device resets, but has no
// compression step. The former texture stays if decoding fails.
bool D3D9TextureCube::LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic)
{
    TextureLoadingLock lock;
    D3D9::Device* const device = TextureDevice();
    if (!device || !data || size == 0 || size > 0xFFFFFFFFu)
        return false;
    const bool dds = D3D9::IsDdsData(data, size);
    const bool defaultPool = UseDefaultPool(dynamic);
    D3D9::CubeTexture* texture = nullptr;
    const int32_t result = D3D9::D3DXCreateCubeTextureFromFileInMemoryEx(
        device, data, static_cast<uint32_t>(size), D3D9::D3DX_DEFAULT, dds ? D3D9::D3DX_FROM_FILE : 1,
        defaultPool ? D3D9::Usage::DYNAMIC : 0, dds ? D3D9::D3DFMT_FROM_FILE : D3D9::Format::UNKNOWN,
        defaultPool ? D3D9::Pool::DEFAULT : D3D9::Pool::MANAGED, D3D9::D3DX_DEFAULT, D3D9::D3DX_DEFAULT, 0, nullptr,
        nullptr, &texture);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Could not load texture file", GetName());
        return false;
    }
    SetDeviceTexture(texture);
    if (defaultPool && !resetHandler)
        resetHandler = std::make_unique<DeviceResetHandler<D3D9TextureCube>>(
            this, &D3D9TextureCube::OnDeviceLost, &D3D9TextureCube::OnDeviceReset);
    return true;
}

void D3D9TextureCube::ReleaseDeviceTexture()
{
    resource->Release();
}

// Stores the texture before reading it back, as the 2D version does. A texture of another kind is
// still held, but its byte count is not set.
void D3D9TextureCube::SetDeviceTexture(D3D9::BaseTexture* texture)
{
    resource->Set(texture);
    if (!texture)
        return;
    UpdateFormat();
    UpdateSize();
    const auto* const cube = dynamic_cast<D3D9::CubeTexture*>(texture);
    if (!cube)
        return;
    // Six faces, each with its own mip chain: one level of 256x256 A8R8G8B8 takes 6 * 262144 =
    // 1572864 bytes.
    resource->SetSize(6 * LevelByteSize(cube->GetFormat(), cube->GetWidth(), cube->GetWidth(), 1,
                                        cube->GetLevelCount()));
}

void D3D9TextureCube::UpdateFormat()
{
    D3D9::SurfaceDesc desc;
    if (auto* const cube = dynamic_cast<D3D9::CubeTexture*>(resource->Get()))
        if (!D3D9::Failed(cube->GetLevelDesc(0, &desc)))
            SetFormat(GetTextureFormatFromD3D(desc.Format));
}

void D3D9TextureCube::UpdateSize()
{
    D3D9::SurfaceDesc desc;
    if (auto* const cube = dynamic_cast<D3D9::CubeTexture*>(resource->Get()))
        if (!D3D9::Failed(cube->GetLevelDesc(0, &desc))) {
            SetWidth(desc.Width);
            SetHeight(desc.Height);
        }
}

D3D9Texture3d::D3D9Texture3d(const std::string& name)
    : D3D9AbstractTexture(name), resource(new D3D9VolumeTextureResource)
{
}

D3D9Texture3d::~D3D9Texture3d()
{
    resetHandler.reset();
    delete resource;
}

// Depth is rounded up along with width and height on older hardware: 60x60x5 becomes 64x64x8. The
// parameter order differs from Direct3D's, with depth last, to match the shared CreateEmpty
// signature.
bool D3D9Texture3d::CreateEmpty(uint32_t width, uint32_t height, uint32_t format, uint32_t levels, uint32_t depth)
{
    D3D9::Device* const device = TextureDevice();
    if (!device)
        return false;
    if (!HasNonPowerOfTwo()) {
        width = RoundUpToPowerOfTwo(width);
        height = RoundUpToPowerOfTwo(height);
        depth = RoundUpToPowerOfTwo(depth);
    }
    D3D9::VolumeTexture* texture = nullptr;
    const int32_t result = device->CreateVolumeTexture(width, height, depth, levels, 0, GetD3DTextureFormat(format),
                                                       D3D9::Pool::MANAGED, &texture, nullptr);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Unable to create volume texture", GetName());
        return false;
    }
    SetDeviceTexture(texture);
    return true;
}

// Mirrors the cube loader with depth as a third size that D3DX takes from the file. Non-DDS data
// again gets a single mip level.
bool D3D9Texture3d::LoadFromFileInMemory(const void* data, std::size_t size, bool dynamic)
{
    TextureLoadingLock lock;
    D3D9::Device* const device = TextureDevice();
    if (!device || !data || size == 0 || size > 0xFFFFFFFFu)
        return false;
    const bool dds = D3D9::IsDdsData(data, size);
    const bool defaultPool = UseDefaultPool(dynamic);
    D3D9::VolumeTexture* texture = nullptr;
    const int32_t result = D3D9::D3DXCreateVolumeTextureFromFileInMemoryEx(
        device, data, static_cast<uint32_t>(size), D3D9::D3DX_DEFAULT, D3D9::D3DX_DEFAULT, D3D9::D3DX_DEFAULT,
        dds ? D3D9::D3DX_FROM_FILE : 1, defaultPool ? D3D9::Usage::DYNAMIC : 0,
        dds ? D3D9::D3DFMT_FROM_FILE : D3D9::Format::UNKNOWN, defaultPool ? D3D9::Pool::DEFAULT : D3D9::Pool::MANAGED,
        D3D9::D3DX_DEFAULT, D3D9::D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
    if (D3D9::Failed(result)) {
        ReportTextureFailure(result, "Could not load texture file", GetName());
        return false;
    }
    SetDeviceTexture(texture);
    // Registered once, and only for the default pool, whose contents are lost when the device is
    // reset.
    if (defaultPool && !resetHandler)
        resetHandler = std::make_unique<DeviceResetHandler<D3D9Texture3d>>(this, &D3D9Texture3d::OnDeviceLost,
                                                                           &D3D9Texture3d::OnDeviceReset);
    return true;
}

void D3D9Texture3d::ReleaseDeviceTexture()
{
    resource->Release();
}

void D3D9Texture3d::SetDeviceTexture(D3D9::BaseTexture* texture)
{
    resource->Set(texture);
    if (!texture)
        return;
    UpdateFormat();
    UpdateSize();
    const auto* const volume = dynamic_cast<D3D9::VolumeTexture*>(texture);
    if (!volume)
        return;
    // Depth shrinks with each level too: 64x64x64 in A8R8G8B8 takes 1048576 bytes at level 0 and
    // an eighth of that, 131072, at level 1.
    resource->SetSize(LevelByteSize(volume->GetFormat(), volume->GetWidth(), volume->GetHeight(), volume->GetDepth(),
                                    volume->GetLevelCount()));
}

void D3D9Texture3d::UpdateFormat()
{
    D3D9::VolumeDesc desc;
    if (auto* const volume = dynamic_cast<D3D9::VolumeTexture*>(resource->Get()))
        if (!D3D9::Failed(volume->GetLevelDesc(0, &desc)))
            SetFormat(GetTextureFormatFromD3D(desc.Format));
}

// Volumes are described by VolumeDesc, which adds the depth; all three sizes come from level 0 and
// stay unchanged if it cannot be read.
void D3D9Texture3d::UpdateSize()
{
    D3D9::VolumeDesc desc;
    if (auto* const volume = dynamic_cast<D3D9::VolumeTexture*>(resource->Get()))
        if (!D3D9::Failed(volume->GetLevelDesc(0, &desc))) {
            SetWidth(desc.Width);
            SetHeight(desc.Height);
            SetDepth(desc.Depth);
        }
}

} // namespace DPY
