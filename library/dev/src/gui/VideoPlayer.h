#pragma once

#include <string>

#include "library/dev/src/sys/GarbageCollector.h"

namespace DShow {
class IBaseFilter;
class IGraphBuilder;
class IMediaControl;
class IMediaEvent;
class IMediaPosition;
} // namespace DShow

namespace GUI {

class Texture;
class TextureRenderer;

// Plays one video file into a texture through a filter graph whose frames
// end in a TextureRenderer. Every call on a closed player is a no-op that
// answers false or 0. COM must be initialised on the opening thread.
class VideoPlayer : public SYS::GcObject
{
public:
    VideoPlayer() = default;
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // Closes first; opened when a frame format was accepted.
    void Open(const std::string& path);
    void Close();
    void Play();
    void Pause();
    // Stops, then rewinds to 0 and clears the end of the stream.
    void Stop();
    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsStopped() const;
    bool IsAtEnd() const;
    float GetDuration() const;
    float GetPosition() const;
    // Seconds from the start; the video widget seeks with it.
    void SetPosition(float seconds);
    // The renderer's texture with the latest frame uploaded; null without a
    // renderer or before a media type.
    Texture* GetTexture() const;
    bool IsOpened() const { return opened; }
    TextureRenderer* GetRenderer() const { return renderer; }

private:
    // -1 when closed or the query fails.
    int32_t QueryState() const;

    bool opened = false;
    DShow::IGraphBuilder* graph = nullptr;
    DShow::IMediaControl* control = nullptr;
    DShow::IMediaPosition* position = nullptr;
    DShow::IMediaEvent* events = nullptr;
    DShow::IBaseFilter* rendererFilter = nullptr;
    TextureRenderer* renderer = nullptr;
};

} // namespace GUI
