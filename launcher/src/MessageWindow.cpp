#include "launcher/src/MessageWindow.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "launcher/src/LauncherLog.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/NativeWindow.h"

namespace Launcher {

namespace {

constexpr int kBoxMargin = 18;
constexpr int kBoxLineHeight = 20;
constexpr int kBoxTextSize = 10;
constexpr int kBoxButtonWidth = 90;
constexpr int kBoxButtonHeight = 28;
// Characters a line at the text size, kept short of the width.
constexpr std::size_t kBoxColumns = 58;
constexpr std::size_t kBoxMaxLines = 30;

uint32_t BoxAccentOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return 0xFFC0392Bu;
    case MessageIcon::Warning: return 0xFFE0A020u;
    case MessageIcon::Information: break;
    }
    return 0xFF2E6DB4u;
}

int ClickX(uint32_t lParam)
{
    return static_cast<int16_t>(lParam & 0xFFFF);
}

int ClickY(uint32_t lParam)
{
    return static_cast<int16_t>((lParam >> 16) & 0xFFFF);
}

} // namespace

std::vector<std::string> WrapMessage(const std::string& text, std::size_t columns)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.pop_back();
        if (paragraph.empty())
            lines.emplace_back();
        while (!paragraph.empty()) {
            if (paragraph.size() <= columns) {
                lines.push_back(paragraph);
                break;
            }
            std::size_t cut = paragraph.rfind(' ', columns);
            const bool atBlank = cut != std::string::npos && cut > 0;
            if (!atBlank)
                cut = columns;
            lines.push_back(paragraph.substr(0, cut));
            paragraph.erase(0, atBlank ? cut + 1 : cut);
        }
        start = end + 1;
    }
    return lines;
}

MessageWindow::MessageWindow(std::string title_, const std::string& text, MessageIcon icon_)
    : title(std::move(title_))
    , lines(WrapMessage(text, kBoxColumns))
    , icon(icon_)
{
    if (lines.size() > kBoxMaxLines) {
        lines.resize(kBoxMaxLines);
        lines.back() = "...";
    }
    Draw();
}

void MessageWindow::Draw()
{
    const int textHeight = static_cast<int>(lines.size()) * kBoxLineHeight;
    const int height = kBoxMargin + textHeight + kBoxMargin + kBoxButtonHeight + kBoxMargin;
    picture.Create(kWidth, height, 0xFFF4F4F4u);
    picture.FillRect(0, 0, 6, height, BoxAccentOf(icon));
    const SkinInterface painter;
    for (std::size_t i = 0; i < lines.size(); ++i)
        painter.DrawText(picture, lines[i], kBoxMargin, kBoxMargin + static_cast<int>(i) * kBoxLineHeight, kWidth - 2 * kBoxMargin,
                         kBoxLineHeight, 0xFF202020u, kBoxTextSize);
    okRect[0] = kWidth - kBoxMargin - kBoxButtonWidth;
    okRect[1] = height - kBoxMargin - kBoxButtonHeight;
    okRect[2] = okRect[0] + kBoxButtonWidth;
    okRect[3] = okRect[1] + kBoxButtonHeight;
    picture.FillRect(okRect[0], okRect[1], kBoxButtonWidth, kBoxButtonHeight, 0xFF808080u);
    picture.FillRect(okRect[0] + 1, okRect[1] + 1, kBoxButtonWidth - 2, kBoxButtonHeight - 2, 0xFFE6E6E6u);
    painter.DrawText(picture, "OK", okRect[0] + kBoxButtonWidth / 2 - 9, okRect[1], kBoxButtonWidth / 2, kBoxButtonHeight,
                     0xFF202020u, kBoxTextSize);
}

bool MessageWindow::OnOk(int x, int y) const
{
    return x >= okRect[0] && x < okRect[2] && y >= okRect[1] && y < okRect[3];
}

void MessageWindow::Close()
{
    closing = true;
}

namespace {

std::mutex hostMutex;
MessageWindow::Host host;

} // namespace

void MessageWindow::SetHost(Host newHost)
{
    std::lock_guard<std::mutex> lock(hostMutex);
    host = std::move(newHost);
}

bool MessageWindow::Run()
{
    if (!WND::IsInitialized() || WND::IsWindowThread())
        return RunHere();
    Host current;
    {
        std::lock_guard<std::mutex> lock(hostMutex);
        current = host;
    }
    if (current && current(*this))
        return true;
    Log("No message window: not the window thread\n");
    return false;
}

bool MessageWindow::RunHere()
{
    if (!WND::Initialize()) {
        Log("No message window: %s\n", WND::GetLastError().c_str());
        return false;
    }
    const WND::WindowHandle handle = WND::CreateWindow(title, picture.Width(), picture.Height(), WIN::WS_CAPTION);
    if (!handle) {
        Log("No message window: %s\n", WND::GetLastError().c_str());
        return false;
    }
    int desktopWidth = 0, desktopHeight = 0;
    if (WND::GetDesktopSize(desktopWidth, desktopHeight))
        WND::SetPosition(handle, (desktopWidth - picture.Width()) / 2, (desktopHeight - picture.Height()) / 2);
    WND::Show(handle);
    WND::BringToForeground(handle);
    WND::PresentArgb(handle, picture.Data(), picture.Width(), picture.Height(), 255);
    open = true;
    bool pressed = false;
    while (!closing.load()) {
        WND::Message message;
        while (!closing.load() && WND::PeekMessage(message)) {
            if (message.window != handle) {
                WND::DispatchMessage(message);
                continue;
            }
            switch (message.message) {
            case WIN::WM_LBUTTONDOWN:
                pressed = OnOk(ClickX(message.lParam), ClickY(message.lParam));
                break;
            case WIN::WM_LBUTTONUP:
                if (pressed && OnOk(ClickX(message.lParam), ClickY(message.lParam)))
                    closing = true;
                pressed = false;
                break;
            case WIN::WM_KEYDOWN:
                if (message.wParam == WIN::VK_RETURN || message.wParam == WIN::VK_ESCAPE || message.wParam == WIN::VK_SPACE)
                    closing = true;
                break;
            case WIN::WM_CLOSE: closing = true; break;
            case WIN::WM_PAINT:
                WND::PresentArgb(handle, picture.Data(), picture.Width(), picture.Height(), 255);
                break;
            default: break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    WND::DestroyWindow(handle);
    open = false;
    return true;
}

} // namespace Launcher
