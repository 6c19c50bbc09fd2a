#include "launcher/src/SplashWindow.h"

#include <algorithm>

#include <gd.h>

#include "launcher/src/LauncherLog.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/NativeWindow.h"

namespace Launcher {

namespace {
constexpr std::chrono::milliseconds kSplashFade(200);
}

CSplashWindow::~CSplashWindow()
{
    Destroy();
}

bool CSplashWindow::Create(const unsigned char* jpeg, std::size_t size)
{
    gdImagePtr image = gdImageCreateFromJpegPtr(static_cast<int>(size), const_cast<unsigned char*>(jpeg));
    if (!image) {
        Log("Splash: the picture cannot be read\n");
        return false;
    }
    const int width = gdImageSX(image);
    const int height = gdImageSY(image);
    picture.Create(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.Set(x, y, 0xFF000000u | (static_cast<uint32_t>(gdImageGetTrueColorPixel(image, x, y)) & 0xFFFFFFu));
    gdImageDestroy(image);

    if (!WND::Initialize()) {
        Log("Splash: %s\n", WND::GetLastError().c_str());
        return false;
    }
    handle = WND::CreateWindow("Lumenfield Park", width, height, 0);
    if (!handle) {
        Log("Splash: %s\n", WND::GetLastError().c_str());
        return false;
    }
    int desktopWidth = 0, desktopHeight = 0;
    if (WND::GetDesktopSize(desktopWidth, desktopHeight))
        WND::SetPosition(handle, (desktopWidth - width) / 2, (desktopHeight - height) / 2);
    return true;
}

void CSplashWindow::Pump()
{
    if (!handle || !fadeRequested.load())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!shown) {
        shown = true;
        fadeStart = now;
        WND::Show(handle);
    }
    // Drawn on every pump: nothing else repaints it after an exposure.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - fadeStart);
    alpha = static_cast<int>(std::min<long long>(255, elapsed.count() * 255 / kSplashFade.count()));
    WND::PresentArgb(handle, picture.Data(), picture.Width(), picture.Height(), static_cast<uint8_t>(alpha));
}

void CSplashWindow::Destroy()
{
    if (!handle)
        return;
    WND::DestroyWindow(handle);
    handle = 0;
    Log("Splash removed\n");
}

} // namespace Launcher
