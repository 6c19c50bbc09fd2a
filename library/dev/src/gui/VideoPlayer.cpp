/*
 * Builds and drives the DirectShow graph that decodes one video file into a TextureRenderer.
 * Opening adds the renderer, then the source, and lets the graph connect them; the player counts
 * as opened only if the renderer accepted a format on the way. Playback calls go through the
 * control and position interfaces, which are used only while the opened flag is set. Every failure
 * path ends in the same cleanup that an ordinary close uses.
 */
#include "library/dev/src/gui/VideoPlayer.h"

#include <codecvt>
#include <locale>

#include "platform/dshow/DShow.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/TextureRenderer.h"

namespace GUI {

namespace {

// The path whole, UTF-8 to UTF-16: no cut at 260 characters.
std::u16string WidePath(const std::string& path)
{
    try {
        return std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t>().from_bytes(path);
    } catch (const std::range_error&) {
        // Bytes that are not valid UTF-8 make the conversion throw; the path is then copied one
        // unit per byte, so it still reaches the graph instead of an exception leaving Open.
        return std::u16string(path.begin(), path.end());
    }
}

} // namespace

VideoPlayer::~VideoPlayer()
{
    Close();
}

// Works on a half-built player too, because each pointer is tested and then cleared; Open relies
// on this after a failure, and repeated calls do nothing. The interfaces are given back through
// the graph, so the graph must be released after them. The renderer pointer is only a second view
// of rendererFilter and is not released itself.
void VideoPlayer::Close()
{
    opened = false;
    renderer = nullptr;
    if (control)
        graph->ReleaseInterface(control);
    control = nullptr;
    if (position)
        graph->ReleaseInterface(position);
    position = nullptr;
    if (events)
        graph->ReleaseInterface(events);
    events = nullptr;
    if (rendererFilter)
        rendererFilter->Release();
    rendererFilter = nullptr;
    if (graph)
        graph->Release();
    graph = nullptr;
}

// Each step runs only if the one before it succeeded, and a failed call sets its pointer back to
// null so that the releases at the end touch only what was obtained.
void VideoPlayer::Open(const std::string& path)
{
    Close();
    SYS_LOG_INFO(logger, "VideoPlayer", "Trying to load video from %s", path.c_str());
    if (DShow::Failed(DShow::CoCreateInstance(DShow::CLSID_FilterGraph, &graph))) {
        graph = nullptr;
        return;
    }
    DShow::IBaseFilter* source = nullptr;
    DShow::IPin* pin = nullptr;
    DShow::HRESULT hr = DShow::S_OK;
    TextureRenderer* const created = new TextureRenderer(&hr);
    if (DShow::Failed(hr)) {
        SYS_LOG_ERROR(logger, "VideoPlayer", "Could not create texture renderer object!  hr=0x%x", unsigned(hr));
        // Released rather than deleted: the filter is reference counted and its destructor is
        // protected.
        created->Release();
    } else {
        rendererFilter = created;
        hr = graph->AddFilter(rendererFilter, "TEXTURERENDERER");
        if (DShow::Failed(hr)) {
            SYS_LOG_ERROR(logger, "VideoPlayer", "Could not add renderer filter to graph!  hr=0x%x", unsigned(hr));
        } else if (DShow::Failed(hr = graph->AddSourceFilter(WidePath(path), "SOURCE", &source))) {
            if (hr == DShow::VFW_E_NOT_FOUND)
                SYS_LOG_ERROR(logger, "VideoPlayer", "Could not add source filter to graph!  (hr==VFW_E_NOT_FOUND)");
            else
                SYS_LOG_ERROR(logger, "VideoPlayer", "Could not add source filter to graph!  hr=0x%x", unsigned(hr));
            source = nullptr;
        } else if (DShow::Failed(hr = source->FindPin("Output", &pin))) {
            SYS_LOG_ERROR(logger, "VideoPlayer", "Could not find output pin!  hr=0x%x", unsigned(hr));
            pin = nullptr;
        } else if (DShow::Failed(hr = graph->Render(pin))) {
            SYS_LOG_ERROR(logger, "VideoPlayer", "Could not render source output pin!  hr=0x%x", unsigned(hr));
        } else if (created->IsTypeAccepted()) {
            renderer = created;
            graph->QueryMediaControl(&control);
            graph->QueryMediaPosition(&position);
            graph->QueryMediaEvent(&events);
            SYS_LOG_INFO(logger, "VideoPlayer", "Loaded video from %s", path.c_str());
            opened = true;
        } else {
            SYS_LOG_ERROR(logger, "VideoPlayer", "No supported media type found");
        }
    }
    if (!opened) {
        SYS_LOG_ERROR(logger, "VideoPlayer", "Could not load video from %s", path.c_str());
        Close();
    }
    // The source and pin references are local to this function and are dropped on success and on
    // failure alike.
    if (pin)
        pin->Release();
    if (source)
        source->Release();
}

void VideoPlayer::Play()
{
    if (opened)
        control->Run();
}

void VideoPlayer::Pause()
{
    if (opened)
        control->Pause();
}

void VideoPlayer::Stop()
{
    if (!opened)
        return;
    // Stopped first: a rewind while running would stream again from 0 until
    // the stop lands, leaving the position (and even the end) past 0.
    control->Stop();
    position->put_CurrentPosition(0.0);
}

// Waits at most 10 milliseconds for a state change to settle. Only E_FAIL becomes -1; with other
// results the state that was written is returned, so a change still in progress reports a state
// rather than an error.
int32_t VideoPlayer::QueryState() const
{
    if (!opened)
        return -1;
    int32_t state = 0;
    return control->GetState(10, &state) == DShow::E_FAIL ? -1 : state;
}

bool VideoPlayer::IsPlaying() const
{
    return QueryState() == DShow::State_Running;
}

bool VideoPlayer::IsPaused() const
{
    return QueryState() == DShow::State_Paused;
}

bool VideoPlayer::IsStopped() const
{
    // Closed and unreadable both count as stopped, so this is the one state query that answers
    // true on a closed player.
    const int32_t state = QueryState();
    return state == -1 || state == DShow::State_Stopped;
}

bool VideoPlayer::IsAtEnd() const
{
    return renderer && renderer->IsEndOfStreamDelivered();
}

float VideoPlayer::GetDuration() const
{
    double seconds = 0.0;
    // The opened test comes first because the position interface is null on a closed player.
    return opened && !DShow::Failed(position->get_Duration(&seconds)) ? float(seconds) : 0.0f;
}

float VideoPlayer::GetPosition() const
{
    double seconds = 0.0;
    return opened && !DShow::Failed(position->get_CurrentPosition(&seconds)) ? float(seconds) : 0.0f;
}

void VideoPlayer::SetPosition(float seconds)
{
    if (opened)
        position->put_CurrentPosition(double(seconds));
}

// Const for the caller, yet it uploads the latest frame as a side effect. The upload result is
// ignored: with no new frame the texture is still returned with what it already holds.
Texture* VideoPlayer::GetTexture() const
{
    if (!renderer)
        return nullptr;
    renderer->UploadPendingFrame();
    return renderer->GetTexture();
}

} // namespace GUI
