/*
 * Takes decoded RGB24 frames from a DirectShow graph and turns them into a texture the GUI can
 * draw. Format checking comes first and records that a usable type was seen; setting the type then
 * derives the frame size and rebuilds both texture objects. After that, two threads meet at one
 * buffer: the streaming thread copies each sample into it under the lock, and the loop thread
 * uploads it from there. The buffer holds a single frame, so a newer sample replaces one that was
 * not uploaded yet.
 */
#include "library/dev/src/gui/TextureRenderer.h"

#include <cstdlib>
#include <cstring>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"

namespace GUI {

const DShow::GUID TextureRenderer::kClassId = {0x32FD5280, 0x7F8F, 0x476B,
                                               {0xA5, 0x7E, 0x99, 0x3D, 0x6F, 0x32, 0x1F, 0x7A}};

TextureRenderer::TextureRenderer(DShow::HRESULT* result) : CBaseVideoRenderer(kClassId, nullptr, nullptr, result) {}

TextureRenderer::~TextureRenderer()
{
    FreeTextures();
}

// Both texture objects are owned here. The GUI texture is pointed at null before it is deleted, so
// it does not go through its own destruction holding the display texture freed just above. Both
// pointers end null, which makes a second call harmless.
void TextureRenderer::FreeTextures()
{
    delete dpyTexture;
    dpyTexture = nullptr;
    if (texture) {
        texture->SetDpyTexture(nullptr);
        delete texture;
        texture = nullptr;
    }
}

DShow::HRESULT TextureRenderer::CheckMediaType(const DShow::CMediaType* type)
{
    if (!type || type->formattype != DShow::FORMAT_VideoInfo)
        return DShow::E_INVALIDARG;
    const std::string subtype = DShow::GuidToString(type->subtype);
    // The acceptance flag is not reset by a later rejection: one match during negotiation is
    // enough for VideoPlayer::Open to keep the graph.
    if (type->majortype == DShow::MEDIATYPE_Video && type->subtype == DShow::MEDIASUBTYPE_RGB24) {
        typeAccepted = true;
        SYS_LOG_INFO(logger, "TextureRenderer", "Found supported subtype GUID: %s", subtype.c_str());
        return DShow::S_OK;
    }
    SYS_LOG_INFO(logger, "TextureRenderer", "Rejecting unsupported subtype GUID: %s", subtype.c_str());
    return DShow::E_FAIL;
}

DShow::HRESULT TextureRenderer::SetMediaType(const DShow::CMediaType* type)
{
    const DShow::BITMAPINFOHEADER& header = type->Format()->bmiHeader;
    width = header.biWidth;
    // A bitmap header may carry a negative height to mark top-down rows, so only the magnitude is
    // used for sizes.
    height = std::abs(header.biHeight);
    // Rows are padded to 4 bytes: a width of 638 gives 3 * 638 + 3 = 1917, rounded down to a pitch
    // of 1916.
    pitch = PitchOf(width);
    {
        // Sized on the loop thread: the streaming thread only copies.
        std::lock_guard<std::mutex> guard(frameLock);
        // A frame still waiting was copied with the previous size, and uploading it with the new
        // width and pitch would misread it.
        framePending = false;
        pendingFrame.reserve(std::size_t(pitch) * std::size_t(height));
    }
    FreeTextures();
    DPY::Core* const core = DPY::Core::PeekInstance();
    dpyTexture = core ? core->CreateEmptyTexture("videoTexture", 0) : nullptr;
    SYS_LOG_INFO(logger, "TextureRenderer", "Video size: %dx%d", width, height);
    BasicTextureProperties* const properties = new BasicTextureProperties;
    properties->SetName("videoTexture");
    // Top and bottom swapped: bottom-up frames are drawn upright.
    properties->SetRectangle(0.0f, float(height), float(width), 0.0f);
    texture = new Texture(properties, dpyTexture);
    if (!dpyTexture || !dpyTexture->CreateEmpty(uint32_t(width), uint32_t(height), 1, 1, 1)) {
        SYS_LOG_ERROR(logger, "TextureRenderer", "Could not create the D3DX texture!");
        return DShow::VFW_E_TYPE_NOT_ACCEPTED;
    }
    if (dpyTexture->GetFormat() != 1) {
        SYS_LOG_ERROR(logger, "TextureRenderer", "Texture is format we can't handle! Format = 0x%x",
                      dpyTexture->GetFormat());
        return DShow::VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Handed over again now that the storage exists and its format has been checked; the
    // constructor above received the object while it was still empty.
    texture->SetDpyTexture(dpyTexture);
    return DShow::S_OK;
}

DShow::HRESULT TextureRenderer::DoRenderSample(DShow::IMediaSample* sample)
{
    uint8_t* data = nullptr;
    if (!sample || DShow::Failed(sample->GetPointer(&data)) || !data)
        return DShow::E_FAIL;
    const std::size_t bytes = std::size_t(pitch) * std::size_t(height);
    // The copy below reads pitch times height bytes, for example 1920 * 480 = 921600 for 640x480,
    // so a shorter sample is refused instead of being read past its end.
    if (std::size_t(sample->GetActualDataLength()) < bytes)
        return DShow::E_FAIL;
    std::lock_guard<std::mutex> guard(frameLock);
    pendingFrame.assign(data, data + bytes);
    framePending = true;
    return DShow::S_OK;
}

bool TextureRenderer::UploadPendingFrame()
{
    std::lock_guard<std::mutex> guard(frameLock);
    if (!framePending)
        return false;
    // Cleared before the upload, so a failed upload is not retried and the next attempt waits for
    // a new frame. The lock stays held throughout, which keeps the streaming thread from replacing
    // the buffer while it is read.
    framePending = false;
    DPY::D3D9Texture* const target = dynamic_cast<DPY::D3D9Texture*>(dpyTexture);
    return target && target->UpdateFromBuffer(pendingFrame.data(), uint32_t(width), uint32_t(height),
                                              uint32_t(pitch), 0, 0);
}

} // namespace GUI
