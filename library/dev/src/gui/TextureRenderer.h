#pragma once

#include <cstdint>
#include <mutex>

#include "platform/dshow/DShow.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace DPY {
class AbstractTexture;
}

namespace GUI {

class Texture;

// The video renderer filter of the player: it accepts 24-bit RGB frames in
// a video-info block and keeps them for the display texture "videoTexture".
// Frames arrive on the streaming thread; they are copied under a lock and
// uploaded on the loop thread when the texture is asked for, so the texture
// is never written while it is drawn.
class TextureRenderer : public DShow::CBaseVideoRenderer
{
public:
    static const DShow::GUID kClassId; // {32FD5280-7F8F-476B-A57E-993D6F321F7A}

    explicit TextureRenderer(DShow::HRESULT* result);

    DShow::HRESULT SetMediaType(const DShow::CMediaType* type) override;
    DShow::HRESULT DoRenderSample(DShow::IMediaSample* sample) override;
    DShow::HRESULT CheckMediaType(const DShow::CMediaType* type) override;

    // The latest frame into the display texture (loop thread); false when
    // there was none or the upload failed.
    bool UploadPendingFrame();
    // Null until a media type was set.
    Texture* GetTexture() const { return texture; }
    DPY::AbstractTexture* GetDpyTexture() const { return dpyTexture; }
    bool IsTypeAccepted() const { return typeAccepted; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t GetPitch() const { return pitch; }

    // (3 x width + 3) rounded down to a multiple of 4.
    static int32_t PitchOf(int32_t width) { return (3 * width + 3) & ~3; }

protected:
    ~TextureRenderer() override;

private:
    void FreeTextures();

    bool typeAccepted = false;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    DPY::AbstractTexture* dpyTexture = nullptr;
    Texture* texture = nullptr;

    std::mutex frameLock;
    SYS::ByteBuffer pendingFrame;
    bool framePending = false;
};

} // namespace GUI
