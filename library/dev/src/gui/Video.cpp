/*
 * Shows a video as a widget and ties playback to whether the widget is actually being drawn or
 * animated. Play only records a request; the next draw or tick starts the player and connects a
 * pair of frame callbacks. The first callback clears a per-frame mark, drawing or ticking sets it,
 * and the second pauses the player and renews the request if the mark is still clear. Explicit
 * pause, stop and close drop those callbacks, so the automatic resume cannot be triggered by them
 * afterwards.
 */
#include "library/dev/src/gui/Video.h"

#include <algorithm>

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/VideoPlayer.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WidgetLuaMethods.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/sys/LoopHandler.h"

namespace GUI {

namespace {

struct VideoFileConversion
{
    static std::string FromString(const std::string& text) { return text; }
    static std::string ToString(const std::string& text) { return text; }
};

} // namespace

Video::Video()
{
    // Ticks are needed as well as draws: the end of the video is detected in OnAnimate.
    SetAnimated(true);
    ConnectOnAnimate([this](Widget*, float) { OnAnimate(); });
    player = new VideoPlayer;
}

Video::~Video()
{
    // Also disconnects the frame callbacks, which use the player deleted below.
    Stop();
    player->Close();
    delete player;
    player = nullptr;
}

// The video brings no natural size of its own: 0 goes into the clamp whatever maximum is offered,
// and the height is treated the same way.
void Video::ComputeWidth(uint32_t)
{
    SetClampedWidth(0);
}

void Video::ComputeHeight(uint32_t)
{
    SetClampedHeight(0);
}

void Video::Open(const std::string& file)
{
    // The name is kept as given, while the player gets forward slashes: "movies\intro.avi" is
    // opened as "movies/intro.avi", but GetFileName still returns the first form.
    fileName = file;
    Stop();
    player->Close();
    std::string path = file;
    std::replace(path.begin(), path.end(), '\\', '/');
    player->Open(path);
}

// An empty name is ignored, so a video that is already open stays as it is. The request is raised
// even if opening failed.
void Video::OpenAndPlay(const std::string& file)
{
    if (file.empty())
        return;
    Open(file);
    playRequested = true;
}

void Video::ConnectFrameSignals()
{
    // Assigning to a scoped connection disconnects the one it held, so connecting twice does not
    // leave two callbacks running per frame.
    beforeFrameConnection = SYS::ConnectBeforeFrame([this] { OnBeforeFrame(); });
    afterFrameConnection = SYS::ConnectAfterFrame([this] { OnAfterFrame(); });
}

void Video::DisconnectFrameSignals()
{
    beforeFrameConnection.disconnect();
    afterFrameConnection.disconnect();
}

void Video::Pause()
{
    if (player->IsOpened())
        player->Pause();
    // Without this, the first frame in which the widget is not drawn would raise a new play
    // request and undo the pause at the next draw.
    DisconnectFrameSignals();
}

void Video::Stop()
{
    // The player rewinds to 0, then stops.
    if (player->IsOpened())
        player->Stop();
    DisconnectFrameSignals();
}

void Video::Close()
{
    Stop();
    player->Close();
}

bool Video::IsOpened() const
{
    return player->IsOpened();
}

bool Video::IsPlaying() const
{
    return player->IsOpened() && player->IsPlaying();
}

bool Video::IsPaused() const
{
    return player->IsOpened() && player->IsPaused();
}

// A player with nothing opened counts as stopped, whereas IsPlaying and IsPaused answer false for
// it.
bool Video::IsStopped() const
{
    return !player->IsOpened() || player->IsStopped();
}

float Video::GetDuration() const
{
    return player->GetDuration();
}

float Video::GetPosition() const
{
    return player->GetPosition();
}

void Video::SetPosition(float seconds)
{
    if (player->IsOpened())
        player->SetPosition(seconds);
}

// Runs after each frame while connected. Turning the pause into a new play request is what lets
// the video continue from the same place when the widget comes back.
void Video::OnAfterFrame()
{
    if (drawnThisFrame)
        return;
    if (player->IsOpened())
        player->Pause();
    DisconnectFrameSignals();
    playRequested = true;
}

// Shared by Draw and OnAnimate, so either one keeps the video alive for the frame. The mark is set
// before the callbacks are connected, so the after-frame check of this same frame does not pause a
// video that has just started.
void Video::BeginDrawOrTick()
{
    drawnThisFrame = true;
    if (!playRequested)
        return;
    if (player->IsOpened())
        player->Play();
    ConnectFrameSignals();
    playRequested = false;
}

void Video::Draw()
{
    BeginDrawOrTick();
    if (!player->IsOpened() || !player->GetRenderer())
        return;
    // Asking the player for its texture also uploads the waiting frame, so this call belongs on
    // the loop thread and is made once per draw.
    if (const Texture* const texture = player->GetTexture()) {
        const WidgetRect geometry = GetEffectiveGeometry();
        texture->Render(geometry.x, geometry.y, static_cast<int32_t>(geometry.width),
                        static_cast<int32_t>(geometry.height), GetCurrentColor());
    }
}

void Video::OnAnimate()
{
    BeginDrawOrTick();
    if (!player->GetRenderer() || !player->IsAtEnd())
        return;
    Call(XMLVocabulary::Get().endedSignal);
    // The player's Stop rewinds first and clears the end-of-stream report.
    if (player->IsOpened())
        player->Stop();
}

void Video::RegisterClassLuaMethods(LuaPlus::LuaObject& methods)
{
    Widget::RegisterClassLuaMethods(methods);
    // Scripts get the plain Open, so they must call Play themselves; the "file" XML property goes
    // through OpenAndPlay instead.
    LuaMethods::Register(methods, "Open", &Video::Open);
    LuaMethods::Register(methods, "Play", &Video::Play);
    LuaMethods::Register(methods, "Pause", &Video::Pause);
    LuaMethods::Register(methods, "Stop", &Video::Stop);
    LuaMethods::Register(methods, "Close", &Video::Close);
    LuaMethods::Register(methods, "IsPlaying", &Video::IsPlaying);
    LuaMethods::Register(methods, "IsPaused", &Video::IsPaused);
    LuaMethods::Register(methods, "IsStopped", &Video::IsStopped);
    LuaMethods::Register(methods, "GetDuration", &Video::GetDuration);
    LuaMethods::Register(methods, "GetPosition", &Video::GetPosition);
    LuaMethods::Register(methods, "SetPosition", &Video::SetPosition);
}

void Video::RegisterXMLProperties()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    using namespace Registration;
    using V = Video;
    using FilePolicy =
        GuiBasePropertyPolicy<V, std::string, &V::OpenAndPlay, &V::GetFileNameCopy, eStringKind,
                              GuiBasePropertyStringPolicy<V, std::string, &V::OpenAndPlay, &V::GetFileNameCopy,
                                                          VideoFileConversion>>;
    VideoFactory::Instance()->AddProperty<V>("file", &FilePolicy::SetByXml, &FilePolicy::WriteToXml);
}

} // namespace GUI
