// The on-screen half of the launcher window: the borderless skinned window,
// its fades, the mouse over the areas, OK and Cancel.
#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/msgbox/MsgBox.h"
#include "platform/shell/Shell.h"
#include "platform/webcore/WebCore.h"
#include "launcher/src/LauncherApp.h"
#include "launcher/src/LauncherDlg.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/Texts.h"
#include "launcher/src/WorkerThread.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/LayeredWindow.h"
#include "platform/window/MouseServices.h"
#include "platform/window/NativeWindow.h"

namespace Launcher {

namespace {

constexpr std::chrono::milliseconds kFadeInPeriod(25);
constexpr std::chrono::milliseconds kFadeOutPeriod(12);
constexpr int kTreeRowHeight = 18;
constexpr int kTreeIndent = 14;

void AddRows(const ServerTreeItem& parent, int depth, std::vector<const ServerTreeItem*>& items, std::vector<int>& depths)
{
    for (const ServerTreeItem& child : parent.children) {
        items.push_back(&child);
        depths.push_back(depth);
        if (child.expanded)
            AddRows(child, depth + 1, items, depths);
    }
}

// The item whose server is the given one.
const ServerTreeItem* ItemOfServer(const ServerTreeItem& parent, const xercesc::DOMElement* server)
{
    for (const ServerTreeItem& child : parent.children) {
        if (child.server && child.server == server)
            return &child;
        if (const ServerTreeItem* found = ItemOfServer(child, server))
            return found;
    }
    return nullptr;
}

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
    // Areas and controls are the client; the rest of the skin drags the window.
    WND::SetClientTest(handle, [this](int x, int y) { return skin.AreaAt(x, y) != nullptr || InControls(x, y); });
    BuildControls();
    {
        // The workers' reports queue up from here on; the flags they set
        // before are drawn by the first picture.
        std::lock_guard<std::mutex> lock(mutex);
        window.store(handle);
    }
    MessageWindow::SetHost([this](MessageWindow& box) { return HostMessageWindow(box); });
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
        if (frame) {
            WebEngine::WebCore::Get()->update();
            if (frame->isDirty()) {
                DrawFrame(drawn);
                UpdatePicture(true, pointerX, pointerY);
            }
        }
        app.GetSplash().Pump();
        const auto now = std::chrono::steady_clock::now();
        if (fadeStep != 0 && now >= nextFade) {
            if (fadeStep > 0) {
                constantAlpha = std::min(255, constantAlpha + fadeStep);
                ++fadeTicks;
                if (constantAlpha == 255) {
                    fadeStep = 0;
                    Log("Launcher window faded in after %d ticks\n", fadeTicks);
                    app.GetSplash().Destroy();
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
    MessageWindow::SetHost(nullptr);
    {
        std::lock_guard<std::mutex> lock(hostedMutex);
        hostingEnded = true;
        for (auto& entry : hosted)
            if (entry.second == 0)
                entry.second = -1;
    }
    hostedDone.notify_all();
    {
        std::lock_guard<std::mutex> lock(mutex);
        window.store(0);
    }
    app.GetSplash().Destroy();
    WND::SetClientTest(handle, nullptr);
    WND::DestroyWindow(handle);
    if (frame) {
        frame->destroy();
        frame = nullptr;
    }
    return true;
}

void CLauncherDlg::HandleWindowMessage(uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Disabled while a message box is open, as the box's owner.
    if (boxesOpen.load() > 0) {
        switch (message) {
        case WIN::WM_LBUTTONUP:
            buttonDown = false;
            UpdatePicture(true, pointerX, pointerY);
            return;
        case WIN::WM_MOUSEMOVE:
        case WIN::WM_LBUTTONDOWN:
        case WIN::WM_KEYDOWN:
        case WIN::WM_CLOSE: return;
        default: break;
        }
    }
    switch (message) {
    case WIN::WM_MOUSEMOVE:
        pointerX = PointX(lParam);
        pointerY = PointY(lParam);
        UpdatePicture(false, pointerX, pointerY);
        break;
    case WIN::WM_LBUTTONDOWN:
        pointerX = PointX(lParam);
        pointerY = PointY(lParam);
        if (InControls(pointerX, pointerY)) {
            ClickTree(pointerX, pointerY);
            break;
        }
        buttonDown = true;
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
    case kMessageWindowMessage:
        ShowHostedMessageWindows();
        break;
    case kActivateMessage:
        WND::Show(window.load());
        WND::BringToForeground(window.load());
        break;
    default: break;
    }
}

bool CLauncherDlg::HostMessageWindow(MessageWindow& box)
{
    std::unique_lock<std::mutex> lock(hostedMutex);
    if (hostingEnded)
        return false;
    hosted[&box] = 0;
    if (!WND::PostMessage(window.load(), kMessageWindowMessage, 0, 0)) {
        hosted.erase(&box);
        return false;
    }
    hostedDone.wait(lock, [&] { return hosted[&box] != 0; });
    const bool shown = hosted[&box] > 0;
    hosted.erase(&box);
    return shown;
}

void CLauncherDlg::ShowHostedMessageWindows()
{
    for (;;) {
        MessageWindow* box = nullptr;
        {
            std::lock_guard<std::mutex> lock(hostedMutex);
            for (const auto& entry : hosted)
                if (entry.second == 0)
                    box = entry.first;
        }
        if (!box)
            break;
        // The window is the box's owner meanwhile: its input waits.
        ++boxesOpen;
        const bool shown = box->RunHere();
        --boxesOpen;
        {
            std::lock_guard<std::mutex> lock(hostedMutex);
            hosted[box] = shown ? 1 : -1;
        }
        hostedDone.notify_all();
    }
    // What was posted to the window while the box pumped went elsewhere.
    currentArea = -1;
    RedrawBars();
    UpdatePicture(true, pointerX, pointerY);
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
    DrawTree(drawn);
    DrawFrame(drawn);
}

bool CLauncherDlg::InControls(int x, int y) const
{
    const auto inside = [x, y](const int* r) { return x >= r[0] && x < r[2] && y >= r[1] && y < r[3]; };
    return (skin.HasServerTree() && inside(skin.TreeRect())) || (frame && inside(skin.FrameRect()));
}

void CLauncherDlg::BuildControls()
{
    if (skin.HasServerTree() && serverList) {
        treeRoot = ServerTreeItem();
        AddServerTree(treeRoot, serverList, std::string());
        std::vector<const ServerTreeItem*> items;
        std::vector<int> depths;
        AddRows(treeRoot, 0, items, depths);
        for (std::size_t i = 0; i < items.size(); ++i)
            treeRows.push_back({items[i], depths[i]});
        treeSelection = ItemOfServer(treeRoot, chosenServer);
    }
    const int* r = skin.FrameRect();
    if (skin.HasFrame() && r[2] > r[0] && r[3] > r[1]) {
        WebEngine::WebCore* core = WebEngine::WebCore::Get();
        if (!core)
            core = WebEngine::WebCore::GetCreate(0, false, 0);
        if (core)
            frame = core->createWebView(r[2] - r[0], r[3] - r[1], false, false, 0);
        if (frame) {
            frame->loadURL("about:blank", "", "");
            if (!skin.FrameSource().empty())
                frame->loadURL(skin.FrameSource(), "", "");
        }
    }
}

void CLauncherDlg::DrawTree(ArgbImage& picture)
{
    if (!skin.HasServerTree())
        return;
    const int* r = skin.TreeRect();
    const int w = r[2] - r[0];
    picture.FillRect(r[0], r[1], w, r[3] - r[1], 0xFF808080u);
    picture.FillRect(r[0] + 1, r[1] + 1, w - 2, r[3] - r[1] - 2, 0xFFFFFFFFu);
    int y = r[1] + 1;
    for (const TreeRow& row : treeRows) {
        if (y + kTreeRowHeight > r[3] - 1)
            break;
        const bool selected = row.item == treeSelection;
        const int x = r[0] + 4 + row.depth * kTreeIndent;
        if (selected)
            picture.FillRect(x - 2, y, r[2] - 1 - (x - 2), kTreeRowHeight, 0xFF0078D7u);
        skin.DrawText(picture, (row.item->server ? "" : "- ") + row.item->title, x, y, r[2] - 1 - x, kTreeRowHeight,
                      selected ? 0xFFFFFFFFu : 0xFF000000u, 12);
        y += kTreeRowHeight;
    }
}

void CLauncherDlg::DrawFrame(ArgbImage& picture)
{
    if (!frame)
        return;
    const int* r = skin.FrameRect();
    const int w = frame->GetWidth();
    const int h = frame->GetHeight();
    std::vector<uint8_t, WebEngine::PixelAllocator<uint8_t>> page(static_cast<std::size_t>(w) * h * 4);
    frame->render(page.data(), w * 4, 4, nullptr);
    for (int y = 0; y < h && r[1] + y < picture.Height(); ++y)
        for (int x = 0; x < w && r[0] + x < picture.Width(); ++x) {
            const uint8_t* p = &page[(static_cast<std::size_t>(y) * w + x) * 4];
            picture.Set(r[0] + x, r[1] + y,
                        0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0]);
        }
}

void CLauncherDlg::ClickTree(int x, int y)
{
    const int* r = skin.TreeRect();
    if (!skin.HasServerTree() || x < r[0] || x >= r[2] || y < r[1] + 1)
        return;
    const std::size_t index = static_cast<std::size_t>((y - r[1] - 1) / kTreeRowHeight);
    if (index >= treeRows.size())
        return;
    const ServerTreeItem* item = treeRows[index].item;
    // A group selects its first child instead.
    while (item && !item->server)
        item = item->children.empty() ? nullptr : &item->children.front();
    if (!item || item == treeSelection)
        return;
    treeSelection = item;
    Log("Server chosen: %s\n", item->title.c_str());
    SelectServer(item->server);
    RedrawBars();
    UpdatePicture(true, x, y);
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
    // The hand over an area whose target came from "href".
    const bool hand = currentArea >= 0 && areas[static_cast<std::size_t>(currentArea)].clickable;
    WND::SetCurrentCursor(WND::LoadSystemCursor(hand ? WIN::IDC_HAND : WIN::IDC_ARROW));
}

void CLauncherDlg::Present()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (const WND::WindowHandle handle = window.load())
        WND::PresentArgb(handle, shown.Data(), shown.Width(), shown.Height(), static_cast<uint8_t>(constantAlpha));
}

} // namespace Launcher
