#pragma once

// The splash: a hidden popup of the splash picture, centred on the desktop,
// faded in over 200 ms when the worker asks and removed once the launcher
// window has faded in. Its window lives on the thread that created it.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "launcher/src/SkinInterface.h"

namespace Launcher {

// Resource 140: the embedded JPEG.
extern const unsigned char kSplashJpeg[];
extern const std::size_t kSplashJpegSize;

class CSplashWindow
{
public:
    CSplashWindow() = default;
    CSplashWindow(const CSplashWindow&) = delete;
    CSplashWindow& operator=(const CSplashWindow&) = delete;
    ~CSplashWindow();

    // Decodes the picture and makes the hidden window; false (logged) when either fails.
    bool Create(const unsigned char* jpeg, std::size_t size);
    // Any thread: starts the fade-in at the next Pump.
    void FadeIn() { fadeRequested.store(true); }
    // The window thread: shows and fades the window once asked.
    void Pump();
    void Destroy();
    bool Exists() const { return handle != 0; }

private:
    ArgbImage picture;
    uint32_t handle = 0;
    std::atomic<bool> fadeRequested{false};
    bool shown = false;
    int alpha = 0;
    std::chrono::steady_clock::time_point fadeStart;
};

} // namespace Launcher
