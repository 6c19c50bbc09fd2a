// The on-screen half of the launcher window: the borderless skinned window,
// its fades, the mouse over the areas, OK and Cancel.
#include <algorithm>
#include <cctype>
#include <thread>

#include "msgbox/MsgBox.h"
#include "shell/Shell.h"
#include "src/LauncherDlg.h"
#include "src/LauncherLog.h"
#include "src/Texts.h"
#include "src/WorkerThread.h"
#include "winconst/WinConstants.h"
#include "window/LayeredWindow.h"
#include "window/NativeWindow.h"

namespace Launcher {

namespace {

constexpr std::chrono::milliseconds kFadeInPeriod(25);
constexpr std::chrono::milliseconds kFadeOutPeriod(12);

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int PointX(uint32_t lParam)
{
    return static_cast<int16_t>(lParam & 0xFFFF);
}

int PointY(uint32_t lParam)
{
    return static_cast<int16_t>(lParam >> 16);
}

// The area's image at its offset in the source, within its own region.
void CopyAreaImage(ArgbImage& target, const ArgbImage& source, const CArea& area, const int offset[2])
{
    int left = 0, top = 0, right = 0, bottom = 0;
    area.shape.Bounds(left, top, right, bottom);
    for (int y = std::max(top, 0); y <= bottom && y < target.Height(); ++y)
        for (int x = std::max(left, 0); x <= right && x < target.Width(); ++x) {
            const int sx = x + offset[0];
            const int sy = y + offset[1];
            if (sx < 0 || sy < 0 || sx >= source.Width() || sy >= source.Height() || !area.Contains(x, y))
                continue;
            target.Set(x, y, source.At(sx, sy));
        }
}

} // namespace

void CLauncherDlg::Post(uint32_t message)
{
    if (const uint32_t handle = window.load())
        WND::PostMessage(handle, message, 0, 0);
}

bool CLauncherDlg::RunWindow()
{
    if (!WND::Initialize()) {
        Log("No window: %s\n", WND::GetLastError().c_str());
        return false;
    }
    const std::vector<CArea>& areas = skin.Areas();
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const std::string target = LowerCase(areas[i].target);
        if (target == "launcher:start" && startArea < 0)
            startArea = static_cast<int>(i);
        else if (target == "launcher:update" && updateArea < 0)
            updateArea = static_cast<int>(i);
    }
    const WND::WindowHandle handle = WND::CreateWindow(skin.Caption(), skin.Width(), skin.Height(), 0);
    if (!handle) {
        Log("No window: %s\n", WND::GetLastError().c_str());
        return false;
    }
    int desktopWidth = 0, desktopHeight = 0;
    if (WND::GetDesktopSize(desktopWidth, desktopHeight))
        WND::SetPosition(handle, (desktopWidth - skin.Width()) / 2, (desktopHeight - skin.Height()) / 2);
    // Areas are the client; the rest of the skin drags the window.
    WND::SetClientTest(handle, [this](int x, int y) { return skin.AreaAt(x, y) != nullptr; });
    {
        // The workers' reports queue up from here on; the flags they set
        // before are drawn by the first picture.
        std::lock_guard<std::mutex> lock(mutex);
        window.store(handle);
    }
    constantAlpha = 0;
    RedrawBars();
    WND::Show(handle);
    UpdatePicture(true, -2, -2);
    fadeStep = 15;
    nextFade = std::chrono::steady_clock::now() + kFadeInPeriod;
    Log("Launcher window %dx%d \"%s\"\n", skin.Width(), skin.Height(), skin.Caption().c_str());

    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (result != 0)
                break;
        }
        WND::Message message;
        while (WND::PeekMessage(message))
            HandleWindowMessage(message.message, message.wParam, message.lParam);
        const auto now = std::chrono::steady_clock::now();
        if (fadeStep != 0 && now >= nextFade) {
            if (fadeStep > 0) {
                constantAlpha = std::min(255, constantAlpha + fadeStep);
                if (constantAlpha == 255) {
                    fadeStep = 0;
                    Log("Launcher window faded in\n");
                }
                nextFade = now + kFadeInPeriod;
            } else if (constantAlpha <= 15) {
                WND::Minimize(handle);
                constantAlpha = 255;
                fadeStep = 0;
            } else {
                constantAlpha += fadeStep;
                nextFade = now + kFadeOutPeriod;
            }
            Present();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        window.store(0);
    }
    WND::SetClientTest(handle, nullptr);
    WND::DestroyWindow(handle);
    return true;
}

void CLauncherDlg::HandleWindowMessage(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    switch (message) {
    case WIN::WM_MOUSEMOVE:
        pointerX = PointX(lParam);
        pointerY = PointY(lParam);
        UpdatePicture(false, pointerX, pointerY);
        break;
    case WIN::WM_LBUTTONDOWN:
        buttonDown = true;
        pointerX = PointX(lParam);
        pointerY = PointY(lParam);
        UpdatePicture(true, pointerX, pointerY);
        break;
    case WIN::WM_LBUTTONUP: {
        buttonDown = false;
        pointerX = PointX(lParam);
        pointerY = PointY(lParam);
        const std::vector<CArea>& areas = skin.Areas();
        if (currentArea >= 0 && areas[static_cast<std::size_t>(currentArea)].Contains(pointerX, pointerY))
            ActOnTarget(areas[static_cast<std::size_t>(currentArea)].target);
        UpdatePicture(true, pointerX, pointerY);
        break;
    }
    case WIN::WM_MOUSELEAVE:
        pointerX = pointerY = -1;
        UpdatePicture(false, -1, -1);
        break;
    case WIN::WM_KEYDOWN:
        if (wParam == WIN::VK_ESCAPE)
            Cancel();
        else if (wParam == WIN::VK_RETURN)
            Ok();
        break;
    case WIN::WM_CLOSE:
        Cancel();
        break;
    case kButtonsMessage:
        // The flags changed: the current area is forgotten.
        currentArea = -1;
        UpdatePicture(true, pointerX, pointerY);
        break;
    case kRedrawMessage:
        RedrawBars();
        UpdatePicture(true, pointerX, pointerY);
        break;
    case kActivateMessage:
        WND::Show(window.load());
        WND::BringToForeground(window.load());
        break;
    default: break;
    }
}

void CLauncherDlg::ActOnTarget(const std::string& target)
{
    if (target.compare(0, 9, "launcher:") == 0) {
        const std::string what = target.substr(9);
        if (what == "start") {
            Ok();
        } else if (what == "close") {
            Cancel();
        } else if (what == "minimize") {
            fadeStep = -15;
            nextFade = std::chrono::steady_clock::now() + kFadeOutPeriod;
        } else if (what == "update") {
            OnButtons(0);
            worker->SignalInstall();
        }
        return;
    }
    const std::string scheme = LowerCase(target.substr(0, target.find(':')));
    if ((scheme == "http" || scheme == "https") && target.find(':') != std::string::npos)
        Shell::OpenWebPage(target);
}

void CLauncherDlg::Ok()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!startActive)
            return;
    }
    SaveLastServer();
    End(kOk);
}

void CLauncherDlg::Cancel()
{
    bool installing = false;
    bool downloading = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        installing = listeningToInstaller || skinState.installingUpdate || skinState.installingDependency;
        downloading = skinState.total != 0 && skinState.received != skinState.total;
    }
    if (installing) {
        view.ShowMessage(LoadText(107) + "\r\n\r\n" + LoadText(513), MessageIcon::Error, false);
        return;
    }
    if (downloading &&
        MsgBox::Ask("Lumenfield Park", LoadText(108).c_str(), MsgBox::Icon::None, "Yes", "No") != 1)
        return;
    End(kCancel);
}

bool CLauncherDlg::IsActiveArea(std::size_t index)
{
    if (static_cast<int>(index) == startArea)
        return startActive;
    if (static_cast<int>(index) == updateArea)
        return updateActive;
    return true;
}

void CLauncherDlg::RedrawBars()
{
    SkinState state;
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = skinState;
    }
    skin.Draw(state, drawn);
}

void CLauncherDlg::UpdatePicture(bool force, int x, int y)
{
    const std::vector<CArea>& areas = skin.Areas();
    std::lock_guard<std::mutex> lock(mutex);
    bool changed = force;
    if (currentArea >= 0 && areas[static_cast<std::size_t>(currentArea)].Contains(x, y)) {
        // Still inside: it stays current.
    } else {
        if (currentArea >= 0) {
            currentArea = -1;
            changed = true;
        }
        if (!buttonDown)
            for (std::size_t i = 0; i < areas.size(); ++i)
                if (areas[i].Contains(x, y) && IsActiveArea(i)) {
                    currentArea = static_cast<int>(i);
                    changed = true;
                    break;
                }
    }
    if (!changed)
        return;
    shown = drawn;
    if (startArea >= 0 && !startActive)
        CopyAreaImage(shown, drawn, areas[static_cast<std::size_t>(startArea)],
                      areas[static_cast<std::size_t>(startArea)].disabled);
    if (updateArea >= 0 && !updateActive)
        CopyAreaImage(shown, drawn, areas[static_cast<std::size_t>(updateArea)],
                      areas[static_cast<std::size_t>(updateArea)].disabled);
    if (currentArea >= 0) {
        const CArea& area = areas[static_cast<std::size_t>(currentArea)];
        CopyAreaImage(shown, drawn, area, buttonDown ? area.pressed : area.hover);
    }
    const WND::WindowHandle handle = window.load();
    if (handle)
        WND::PresentArgb(handle, shown.Data(), shown.Width(), shown.Height(), static_cast<uint8_t>(constantAlpha));
}

void CLauncherDlg::Present()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (const WND::WindowHandle handle = window.load())
        WND::PresentArgb(handle, shown.Data(), shown.Width(), shown.Height(), static_cast<uint8_t>(constantAlpha));
}

} // namespace Launcher
