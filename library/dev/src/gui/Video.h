#pragma once

#include <string>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/gui/Widget.h"

namespace GUI {

class VideoPlayer;

// A video file shown in a screen through the owned player's texture. It
// plays while the widget is on screen: a frame in which it is neither drawn
// nor animated pauses it, and the next draw or tick resumes.
class Video : public Widget
{
public:
    Video();
    ~Video() override;

    void ComputeWidth(uint32_t maximumWidth) override;
    void ComputeHeight(uint32_t maximumHeight) override;
    void Draw() override;
    void RegisterClassLuaMethods(LuaPlus::LuaObject& methods) override;
    const char* GetLuaClassName() const override { return "Video"; }

    // Stops and closes the previous video first; does not start playing.
    void Open(const std::string& file);
    // "file": opens and asks to play at the next draw or tick.
    void OpenAndPlay(const std::string& file);
    const std::string& GetFileName() const { return fileName; }
    std::string GetFileNameCopy() const { return fileName; }
    void Play() { playRequested = true; }
    void Pause();
    void Stop();
    void Close();
    bool IsOpened() const;
    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsStopped() const;
    float GetDuration() const;
    float GetPosition() const;
    void SetPosition(float seconds);
    bool IsPlayRequested() const { return playRequested; }
    VideoPlayer& GetPlayer() const { return *player; }

    void OnBeforeFrame() { drawnThisFrame = false; }
    void OnAfterFrame();

    // The video's XML property, into its factory's register; once.
    static void RegisterXMLProperties();

private:
    void ConnectFrameSignals();
    void DisconnectFrameSignals();
    void BeginDrawOrTick();
    void OnAnimate();

    VideoPlayer* player = nullptr;
    std::string fileName;
    boost::signals2::scoped_connection beforeFrameConnection;
    boost::signals2::scoped_connection afterFrameConnection;
    bool drawnThisFrame = false;
    bool playRequested = false;
};

} // namespace GUI
