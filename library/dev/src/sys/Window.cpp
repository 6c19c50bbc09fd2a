/*
 * Runs a native window, either its own or a hidden one that serves a host's window, and lets other
 * threads drive it. Construction posts the creation and the message pump to the main thread, then
 * waits until the window exists or has failed. Calls from elsewhere reach the pump's thread
 * through a posted message and one pending function, and the caller waits for the result. Messages
 * go from the pump through a window procedure to the object, which handles its own, then asks the
 * connected handlers, then falls back to the previous procedure. Before a frame, focus changes are
 * reported and dropped files move from the pump's queue to the frame's list. Destruction stops the
 * pump and waits for its end before it frees what the pump could still use.
 */
#include "library/dev/src/sys/Window.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <boost/signals2/signal.hpp>
#include <boost/thread/lock_guard.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Regex.h"
#include "library/dev/src/sys/Thread.h"
#include "library/dev/src/sys/Unicode.h"
#include "platform/window/CommandChannel.h"
#include "platform/window/HostChannel.h"
#include "platform/window/NativeWindow.h"
#include "platform/winconst/MessageNames.h"
#include "platform/winconst/WinConstants.h"

namespace SYS {

namespace {

using namespace WIN;
using Lock = boost::lock_guard<boost::recursive_mutex>;
using UniqueLock = boost::unique_lock<boost::recursive_mutex>;

static_assert(sizeof(Win32::WindowHandle) == sizeof(WND::WindowHandle), "one handle type on both sides");
static_assert(Win32::kHostThreadMessage == WND::kHostThreadMessage,
              "the host channel learns the message target from it");

const LoggerPtr& WindowLogger()
{
    static const LoggerPtr logger = Log::GetLogger("Quarrow.SYS.Window");
    return logger;
}

// Maps the window layer's levels 0, 1 and 2 to debug, info and warning; any other value, negative
// ones too, is logged as an error. The text goes through "%s", so a percent sign in it is not read
// as a format.
void ForwardWindowLayerReport(int level, const std::string& text)
{
    switch (level) {
    case 0: SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "%s", text.c_str()); break;
    case 1: SYS_LOG_INFO(WindowLogger(), "SYS_osWindow", "%s", text.c_str()); break;
    case 2: SYS_LOG_WARN(WindowLogger(), "SYS_osWindow", "%s", text.c_str()); break;
    default: SYS_LOG_ERROR(WindowLogger(), "SYS_osWindow", "%s", text.c_str()); break;
    }
}

std::mutex ddeNameMutex;
std::string ddeApplicationName;

// Not an owning pointer. The window's destructor clears it, but only while it still names that
// same window.
std::atomic<Window*> gameWindow{nullptr};

std::mutex posterMutex;
Window::MainThreadPoster mainThreadPoster;

void PostToMainThread(const std::function<void()>& f)
{
    Window::MainThreadPoster poster;
    {
        // Only the copy is made under the lock. The posted function may run for as long as the
        // window lives, and a poster that runs it at once would otherwise hold the mutex all that
        // time.
        std::lock_guard<std::mutex> lock(posterMutex);
        poster = mainThreadPoster;
    }
    if (poster)
        poster(f);
    else
        LoopHandler::Instance().RunInMainThread(f);
}

// What the window shows: the text as UTF-8, or its bytes as Latin-1 when it
// is not UTF-8.
std::string DisplayText(const std::string& text)
{
    std::u16string wide;
    Unicode::Utf8OrLatin1ToWide(text, wide);
    return Unicode::ToUtf8(wide);
}

bool IsOnProcessMainThread()
{
    // On Linux the first thread of a process has a thread id equal to the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

} // namespace

DroppedFileList::~DroppedFileList() = default;

namespace Win32 {

struct Window::Private
{
    using MessageSignal = boost::signals2::signal<BL::CbkReturnType(unsigned, unsigned, unsigned, int*),
                                                  StopOrContinueSignalCombiner>;
    // Emitted under the window lock; a combined result of 0 means that a handler has dealt with
    // the message and its reply stands.
    MessageSignal messageSignal;
    boost::signals2::signal<void()> activationSignal;
    boost::signals2::signal<void()> focusChangedSignal;
    // Stays null for the hidden window, in which case HandleMessage uses the default procedure.
    WND::WindowProcedure previousProcedure = nullptr;
    // The style last asked for. SetResizable and SetDecorated derive the next one from it, so a
    // change that bypasses it would be lost at their next call.
    uint32_t style = 0;
    // Carries an exception from the window thread to the caller waiting in RunInWindowThread; both
    // sides touch it under the run mutex.
    std::exception_ptr pendingError;
    std::mutex callerMutex;
    // Removal can come from a close message, the exit signal and the destructor; exchanging the
    // flag makes just the first of them count.
    std::atomic<bool> trayIconShown{false};

    std::mutex serverMutex;
    std::unique_ptr<WND::CommandServer> commandServer;
    // A host in another process: its channel, whose window stands for it here.
    std::unique_ptr<WND::HostChannel> hostChannel;

    boost::signals2::scoped_connection frameConnection;
    bool pumpEnded = false; // under the window lock
    boost::condition_variable_any pumpEndedCondition;
};

Window::Window(bool external, WindowHandle hostWindow)
    : p(new Private), windowHandle(hostWindow), active(!external), external(external)
{
}

Window::~Window()
{
    // Frees only the lists that no frame has taken yet. Once OnFrame has swapped them out they
    // belong to the derived class, so no list is deleted twice.
    for (DroppedFileList* list : droppedFileQueue)
        delete list;
}

bool Window::IsWindowThread() const
{
    // The id is 0 until HandleMessages starts, so before that no thread counts as the window
    // thread.
    return windowThreadId.load() != 0 && WND::GetCurrentThreadId() == windowThreadId.load();
}

// Runs the function on the window thread and returns when it is done; a call from that thread runs
// it directly, which lets such functions nest. Other threads must not hold the window lock here:
// the pump may need it for a message queued ahead of this one, and neither side would move on.
void Window::RunInWindowThread(const std::function<void()>& f)
{
    if (IsWindowThread()) {
        f();
        return;
    }
    // One caller at a time: the wait below releases the run mutex, and a second
    // caller would replace the pending function before the first one ran.
    std::lock_guard<std::mutex> oneCaller(p->callerMutex);
    UniqueLock lock(runMutex);
    // A pointer to the caller's function is enough, since the caller does not leave before the
    // function has run or the pointer is cleared.
    pendingFunction = &f;
    p->pendingError = nullptr;
    if (!WND::PostMessage(messageTarget, kRunPendingFunctionMessage, 0, 0)) {
        // The function is not run in this case. Clearing the pointer keeps a later message from
        // calling a function whose caller has gone.
        pendingFunction = nullptr;
        SYS_LOG_ERROR(WindowLogger(), "SYS_osWindow", "Cannot reach the window thread");
        return;
    }
    // Waiting releases the run mutex, which HandleMessage needs to run the function. The condition
    // is the cleared pointer, so a spurious wake-up only waits again.
    runCondition.wait(lock, [this] { return pendingFunction == nullptr; });
    // Thrown on the window thread, it would end the pump; the caller's guard reports it instead.
    if (p->pendingError) {
        std::exception_ptr error;
        std::swap(error, p->pendingError);
        std::rethrow_exception(error);
    }
}

boost::signals2::connection Window::ConnectMessageHandler(const MessageHandler& handler)
{
    // Messages are signalled under this lock, so a connection from another thread waits until the
    // running handlers are through. The mutex is recursive, so a handler may itself connect
    // another.
    Lock lock(windowLock);
    return p->messageSignal.connect(handler);
}

boost::signals2::connection Window::ConnectActivationHandler(const std::function<void()>& handler)
{
    Lock lock(windowLock);
    return p->activationSignal.connect(handler);
}

bool Window::IsActive()
{
    Lock lock(windowLock);
    return active.load();
}

// Signals only a real change: two calls with true in a row fire the handlers once at most. They
// run with the window lock held.
void Window::SetActive(bool nowActive)
{
    Lock lock(windowLock);
    const bool changed = active.exchange(nowActive) != nowActive;
    if (changed)
        p->activationSignal();
}

// Only records the cursor; the window thread applies it. If two cursors are set before the pump
// gets there, the first message applies the later one and the second finds nothing waiting.
void Window::SetCursor(CursorHandle cursor)
{
    Lock lock(windowLock);
    // Unchanged when it is waiting already, or shown already with none waiting.
    if (cursor == pendingCursor || (!pendingCursor && cursor == WND::GetClassCursor()))
        return;
    pendingCursor = cursor;
    WND::PostMessage(messageTarget, kApplyPendingCursorMessage, 0, 0);
}

void Window::ApplyPendingCursor()
{
    Lock lock(windowLock);
    if (!pendingCursor)
        return;
    // The cursor on screen changes at once only when the mouse is over the client area. The class
    // cursor is set in either case, and SetCursor compares against it.
    if (WND::IsMouseInClient(windowHandle))
        WND::SetCurrentCursor(pendingCursor);
    WND::SetClassCursor(pendingCursor);
    pendingCursor = nullptr;
}

void Window::SetTitle(const std::string& titleUtf8)
{
    const std::string shown = DisplayText(titleUtf8);
    RunInWindowThread([this, &shown] { WND::SetTitle(windowHandle, shown); });
}

std::string Window::GetTitle()
{
    std::u16string wide;
    Unicode::Utf8OrLatin1ToWide(WND::GetTitle(windowHandle), wide);
    // The window text is read into 256 units; a pair is not split.
    if (wide.size() > 256) {
        std::size_t length = 256;
        // If the unit at index 255 is the first half of a surrogate pair, 255 units are kept
        // instead of 256, since half a pair has no UTF-8 form.
        if (wide[length - 1] >= 0xD800 && wide[length - 1] <= 0xDBFF)
            --length;
        wide.resize(length);
    }
    return Unicode::ToUtf8(wide);
}

void Window::SetClientSize(int width, int height)
{
    if (external)
        return;
    RunInWindowThread([this, width, height] {
        // Already that size: nothing is resized nor moved (a window system
        // may place a window anew at a resize, which the player sees jump).
        int shownWidth = 0, shownHeight = 0;
        if (WND::GetClientSize(windowHandle, shownWidth, shownHeight) && shownWidth == width && shownHeight == height)
            return;
        // The position is read before the resize and put back after it, so a move caused by the
        // resize does not last. A negative y becomes 0, for example -20 becomes 0; x is kept as it
        // is.
        int x = 0, y = 0;
        WND::GetPosition(windowHandle, x, y);
        y = std::max(y, 0);
        WND::SetClientSize(windowHandle, width, height);
        WND::SetPosition(windowHandle, x, y);
    });
}

void Window::GetClientSize(int& width, int& height)
{
    // Zeroed first, so a query that fails without writing leaves 0 by 0 rather than the caller's
    // old values.
    width = height = 0;
    WND::GetClientSize(windowHandle, width, height);
}

void Window::SetPosition(int x, int y)
{
    if (external)
        return;
    RunInWindowThread([this, x, y] { WND::SetPosition(windowHandle, x, y); });
}

// Changes the frame but keeps the client area: its size is read before the style changes and set
// again afterwards. The inner SetClientSize is already on the window thread, so it runs directly
// instead of waiting for itself.
void Window::ApplyStyle(uint32_t newStyle)
{
    p->style = newStyle;
    RunInWindowThread([this, newStyle] {
        int width = 0, height = 0;
        WND::GetClientSize(windowHandle, width, height);
        WND::SetStyle(windowHandle, newStyle);
        SetClientSize(width, height);
    });
}

void Window::SetResizable(bool nowResizable)
{
    if (external)
        return;
    // Remembered even when the window has no frame; SetDecorated reads it when the frame comes
    // back.
    resizable = nowResizable;
    if (!decorated)
        return;
    const uint32_t frame = WS_THICKFRAME | WS_MAXIMIZEBOX;
    ApplyStyle(nowResizable ? (p->style | frame) : (p->style & ~frame));
}

void Window::SetDecorated(bool nowDecorated)
{
    if (external)
        return;
    decorated = nowDecorated;
    // A window that is not resizable gets a caption, system menu and minimize box, but no sizing
    // border or maximize box. Taking the frame away clears all five, as WS_OVERLAPPEDWINDOW
    // includes each of those bits.
    if (nowDecorated)
        ApplyStyle(p->style | (resizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX)));
    else
        ApplyStyle(p->style & ~WS_OVERLAPPEDWINDOW);
}

void Window::SetTopMost(bool topMost)
{
    SYS_LOG_INFO(SysLogger(), "SYS_osWindow", "Changing TOPMOST on window to: %s", topMost ? "true" : "false");
    RunInWindowThread([this, topMost] { WND::SetTopMost(windowHandle, topMost); });
}

void Window::Minimize()
{
    if (!external)
        RunInWindowThread([this] { WND::Minimize(windowHandle); });
}

void Window::Show()
{
    if (!external)
        RunInWindowThread([this] { WND::Show(windowHandle); });
}

void Window::Hide()
{
    if (!external)
        RunInWindowThread([this] { WND::Hide(windowHandle); });
}

// Does nothing until an application name has been set. The server is created once and given the
// message target, where its commands arrive as WM_DDE_EXECUTE.
void Window::RegisterDdeNames()
{
    const std::string name = GetDdeApplicationName();
    if (name.empty())
        return;
    WND::SetLogSink(&ForwardWindowLayerReport);
    std::lock_guard<std::mutex> lock(p->serverMutex);
    if (!p->commandServer)
        p->commandServer.reset(new WND::CommandServer);
    p->commandServer->Start(name, "System", messageTarget);
}

void Window::StopCommandServer()
{
    std::lock_guard<std::mutex> lock(p->serverMutex);
    // The server object is kept after stopping, so RegisterDdeNames can start it again. Stopping
    // without one is harmless, as happens when no name was ever registered.
    if (p->commandServer)
        p->commandServer->Stop();
}

void Window::SetIcon(int resourceId)
{
    if (external)
        return;
    // No resources in the program file here; the window keeps the default icon.
    SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "No icon resource %d on this platform", resourceId);
}

void Window::ShowBalloon(const std::string& title, const std::string& text, int seconds)
{
    if (external)
        return;
    // No notification area: the balloon is written to the log.
    SYS_LOG_INFO(WindowLogger(), "SYS_osWindow", "Notification (%d s): %s: %s", seconds, title.c_str(), text.c_str());
}

void Window::SendCopyData(const std::vector<uint8_t>& bytes)
{
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    std::vector<uint8_t> payload;
    payload.reserve(bytes.size() + 4);
    // Puts the length in front as four bytes, lowest first, not counting those four: 300 bytes of
    // data begin with 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        payload.push_back(static_cast<uint8_t>(length >> shift));
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    if (!WND::SendCopyData(windowHandle, messageTarget, kCopyDataTag, payload))
        SYS_LOG_WARN(WindowLogger(), "SYS_osWindow", "Copy data not delivered (%u bytes)", length);
}

// Turns "description=pattern" entries separated by bars into the list a file dialog expects,
// merging patterns that share a description. "Images=*.png|Images=*.jpg|All=*.*" becomes Images,
// NUL, *.png;*.jpg, NUL, All, NUL, *.*, NUL and a last NUL. Entries that do not match are skipped.
std::string Window::BuildFileDialogFilter(const std::string& filterText)
{
    static const SYS::Regex entryPattern("(.*)=(.*)");
    // A vector, not a map, so that the groups keep the order in which their descriptions first
    // appear.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = filterText.find('|', start);
        const std::string entry = filterText.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::vector<std::string> match;
        if (entryPattern.Matches(entry, match)) {
            const std::string description = match[1];
            auto group = std::find_if(groups.begin(), groups.end(),
                                      [&](const auto& g) { return g.first == description; });
            if (group == groups.end())
                group = groups.insert(groups.end(), {description, {}});
            group->second.push_back(match[2]);
        }
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    if (groups.empty())
        return "*.*";
    // The result holds NUL characters inside, so it must be passed on as a string with its length;
    // read as a C string it would end after the first description.
    std::string filter;
    for (const auto& group : groups) {
        filter += group.first;
        filter += '\0';
        for (std::size_t i = 0; i < group.second.size(); ++i) {
            if (i)
                filter += ';';
            filter += group.second[i];
        }
        filter += '\0';
    }
    filter += '\0';
    return filter;
}

bool Window::ShowFileDialog(const std::string& filter, const std::string& defaultExtension, std::string& path,
                            int mode)
{
    // Mode 0 opens and mode 1 saves; any other value returns false without a dialog.
    if (mode != 0 && mode != 1)
        return false;
    const std::string systemFilter = BuildFileDialogFilter(filter);
    // The dialog works on a copy, so the caller's path changes only when a choice was accepted.
    std::string chosen = path;
    const bool accepted = mode == 0 ? WND::ShowOpenFileDialog(windowHandle, systemFilter, defaultExtension, chosen)
                                    : WND::ShowSaveFileDialog(windowHandle, systemFilter, defaultExtension, chosen);
    if (!accepted) {
        SYS_LOG_INFO(WindowLogger(), "SYS_osWindow", "No file dialog on this platform: taken as cancelled");
        return false;
    }
    path = chosen;
    return true;
}

void Window::SetDdeApplicationName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(ddeNameMutex);
    ddeApplicationName = name;
}

std::string Window::GetDdeApplicationName()
{
    std::lock_guard<std::mutex> lock(ddeNameMutex);
    return ddeApplicationName;
}

// Runs on the window thread before its pump starts, called through Start. On failure it returns
// false and Start turns that into an exception for the constructor's caller.
bool Window::CreateRealWindow(int width, int height, const std::string& titleUtf8)
{
    WND::SetLogSink(&ForwardWindowLayerReport);
    if (!WND::Initialize()) {
        SYS_LOG_ERROR(WindowLogger(), "SYS_osWindow", "Cannot start the window system: %s",
                      WND::GetLastError().c_str());
        return false;
    }
    SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "Video driver: %s", WND::GetVideoDriverName().c_str());
    const std::string title = DisplayText(titleUtf8);
    Lock lock(windowLock);
    windowHandle = WND::CreateWindow(title, width, height, WS_OVERLAPPEDWINDOW);
    if (!windowHandle) {
        SYS_LOG_ERROR(WindowLogger(), "SYS_osWindow", "Cannot create the window: %s", WND::GetLastError().c_str());
        return false;
    }
    p->style = WS_OVERLAPPEDWINDOW;
    int clientWidth = 0, clientHeight = 0;
    WND::GetClientSize(windowHandle, clientWidth, clientHeight);
    int top = 0, left = 0, bottom = 0, right = 0;
    WND::GetBorderSizes(windowHandle, top, left, bottom, right);
    // Logs the requested client size plus the borders: a width of 800 with 8 on either side is
    // reported as 816.
    SYS_LOG_INFO(WindowLogger(), "SYS_osWindow", "Created window with %dx%d size", width + left + right,
                 height + top + bottom);
    SYS_LOG_INFO(WindowLogger(), "SYS_osWindow", "Created window with %dx%d client rect", clientWidth, clientHeight);
    // Set before the procedure, so that WndProc finds the object from its first message on. The
    // pointer stored is a Win32::Window, the type WndProc casts back to.
    WND::SetUserData(windowHandle, this);
    p->previousProcedure = WND::SetWindowProcedure(windowHandle, &WndProc);
    hasPreviousProcedure = true;
    AddTrayIcon();
    WND::AcceptDroppedFiles(windowHandle, true);
    return true;
}

bool Window::CreateHiddenWindow()
{
    WND::SetLogSink(&ForwardWindowLayerReport);
    if (!WND::Initialize()) {
        SYS_LOG_ERROR(WindowLogger(), "SYS_osWindow", "Cannot start the window system: %s",
                      WND::GetLastError().c_str());
        return false;
    }
    // This window only receives messages for an external window: posted functions, cursor changes
    // and focus notices reach this object through it.
    messageTarget = WND::CreateMessageWindow("Brisk Hidden Window");
    if (!messageTarget)
        return false;
    WND::SetUserData(messageTarget, this);
    WND::SetWindowProcedure(messageTarget, &WndProc);
    return true;
}

void Window::AddTrayIcon()
{
    if (external)
        return;
    // No notification area: the icon exists only as far as the log tells.
    p->trayIconShown = true;
    SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "Tray icon %u added: %s", kTrayIconId,
                  WND::GetTitle(windowHandle).c_str());
    // Takes down the icon and the command server when the program's exit is signalled before this
    // object is destroyed; the destructor cuts the connection.
    exitConnection = ConnectExitSignal([this] {
        RemoveTrayIcon();
        StopCommandServer();
    });
}

void Window::RemoveTrayIcon()
{
    if (external)
        return;
    if (p->trayIconShown.exchange(false))
        SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "Tray icon %u removed", kTrayIconId);
}

// Handles messages until none is waiting and never blocks, so both the pump loop and OnFrame can
// call it. A quit message stops the application's loop, but the messages behind it are still
// handled.
void Window::PumpMessages()
{
    WND::Message message;
    bool pumped = false;
    while (WND::PeekMessage(message)) {
        pumped = true;
        if (message.message == WM_QUIT)
            LoopHandler::Instance().Stop();
        // The window, or the host's window, is gone: the process ends at once, without running
        // destructors or exit handlers.
        if (!WND::IsWindow(windowHandle))
            _exit(0);
        // A message without a window has no procedure to be dispatched to, so it goes straight to
        // the object.
        if (message.window == 0) {
            HandleMessage(0, message.message, message.wParam, message.lParam);
        } else {
            WND::TranslateMessage(message);
            WND::DispatchMessage(message);
        }
        if (message.message == WM_TIMER && message.wParam == kClearTopMostTimerId)
            SetTopMost(false);
    }
    // Handled first: the frame this wakes sees what the messages changed.
    if (pumped)
        LoopHandler::Instance().Wake();
}

// Returns early for the messages the window answers itself; the connected handlers do not see
// those. The rest go to the handlers and, if none settles them, to the previous procedure.
int32_t Window::HandleMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    switch (message) {
    case WM_CLOSE:
    case WM_DESTROY:
        // The default processing would destroy the window; the application ends itself instead.
        LoopHandler::Instance().Stop();
        RemoveTrayIcon();
        return 0;
    // Only the low word tells the activation state: 0x00010000 has a low word of 0 and so means
    // inactive.
    case WM_ACTIVATE: SetActive(LowWord(wParam) != 0); return 0;
    case WM_DROPFILES:
        // The queue owns the list from here. An unknown drop gives null and is ignored.
        if (DroppedFileList* list = GetDroppedFiles(wParam)) {
            Lock lock(windowLock);
            droppedFileQueue.push_back(list);
        }
        return 0;
    // The command channel has matched the application and the topic already:
    // what reaches the window is the execute step of the conversation.
    case WM_DDE_EXECUTE: {
        std::string command;
        WND::QueryCommand(lParam, command);
        WND::AcknowledgeCommand(lParam);
        SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "DDE command %s", command.c_str());
        if (command == "[SetForeground]")
            WND::BringToForeground(windowHandle);
        else if (command == "[Quit]")
            LoopHandler::Instance().Stop();
        return 0;
    }
    case kRunPendingFunctionMessage: {
        // The caller's wait has released this mutex. It is held until the function has returned,
        // so the caller cannot wake to a half-finished run.
        Lock lock(runMutex);
        if (pendingFunction) {
            try {
                (*pendingFunction)();
            } catch (...) {
                p->pendingError = std::current_exception();
            }
            // Cleared after the error is stored and even after an exception, because this is what
            // the caller waits for. One notification is enough, since the caller mutex lets a
            // single thread wait at a time.
            pendingFunction = nullptr;
            runCondition.notify_one();
        }
        return 0;
    }
    case kApplyPendingCursorMessage: ApplyPendingCursor(); return 0;
    case kHostLostFocusMessage: SetActive(false); return 0;
    case kHostGotFocusMessage: SetActive(true); return 0;
    default: break;
    }
    int result = 0;
    {
        // The handlers run under the window lock, so they must not wait for another thread that
        // needs it.
        Lock lock(windowLock);
        if (p->messageSignal(message, wParam, lParam, &result) == 0)
            return result;
    }
    const WND::WindowProcedure previous = p->previousProcedure ? p->previousProcedure : &WND::DefaultWindowProcedure;
    return previous(window, message, wParam, lParam);
}

void Window::OnFrame()
{
    const bool nowActive = active.load();
    // Focus is compared once a frame, so a loss and a return between two frames are not reported
    // at all. The comparison comes before the pumping, so a change pumped here is reported at the
    // next frame.
    if (nowActive != lastReportedActive) {
        FocusChanged();
        lastReportedActive = nowActive;
    }
    PumpMessages();
    std::vector<DroppedFileList*> taken;
    {
        Lock lock(windowLock);
        // The swap empties the queue under the lock and hands over the lists, so the pump can go
        // on queueing while the frame works on them.
        taken.swap(droppedFileQueue);
    }
    SetDroppedFilesToProcess(taken);
}

// Names a message for the log. The table is built at the first call; if a value occurs twice in
// it, the later name wins. An unknown value such as 4660 gives "0x1234".
std::string GetMessageName(uint32_t message)
{
    static const std::map<uint32_t, std::string> names = [] {
        std::map<uint32_t, std::string> table;
        for (const MessageName& entry : kMessageNames)
            table[entry.value] = entry.name;
        return table;
    }();
    const auto it = names.find(message);
    if (it != names.end())
        return it->second;
    // The longest text is "0x" with eight digits and the final NUL, 11 characters, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", message);
    return text;
}

// Returns a new list that the caller must delete, or null when the drop is not known. The drop is
// released once its data has been read into the local copy.
DroppedFileList* GetDroppedFiles(uint32_t drop)
{
    WND::DropInfo info;
    if (!WND::QueryDrop(drop, info))
        return nullptr;
    WND::ReleaseDrop(drop);
    DroppedFileList* list = new DroppedFileList;
    list->SetX(info.x);
    list->SetY(info.y);
    SYS_LOG_INFO(SysLogger(), "SYS_osWindow", "Dropped file(s) at (%d,%d)", info.x, info.y);
    for (const std::string& file : info.files) {
        list->AddFile(file);
        SYS_LOG_INFO(SysLogger(), "SYS_osWindow", "Dropped %s", file.c_str());
    }
    return list;
}

bool GetCopyData(uint32_t block, uint32_t& tag, std::vector<uint8_t>& data)
{
    return WND::QueryCopyData(block, tag, data);
}

int32_t WndProc(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    SYS_LOG_DEBUG(WindowLogger(), "SYS_osWindow", "Processing message (message=%s, wParam=0x%x, lParam=0x%x",
                  GetMessageName(message).c_str(), wParam, lParam);
    // Characters from an input method are handled as ordinary ones from here on; the log line
    // above still shows the message as it came.
    if (message == WM_IME_CHAR)
        message = WM_CHAR;
    // Null for messages that arrive before the object is attached to its window; these get the
    // default processing.
    Window* object = static_cast<Window*>(WND::GetUserData(window));
    if (!object)
        return WND::DefaultWindowProcedure(window, message, wParam, lParam);
    return object->HandleMessage(window, message, wParam, lParam);
}

} // namespace Win32

Window::Window(const std::string& titleUtf8, int clientWidth, int clientHeight) : Win32::Window(false, 0)
{
    Start([this, titleUtf8, clientWidth, clientHeight] {
        if (!CreateRealWindow(clientWidth, clientHeight, titleUtf8))
            return false;
        // The program's own window receives its internal messages itself. This is set before Start
        // lets the constructor return, so other threads never post to an unset target.
        messageTarget = windowHandle;
        return true;
    });
}

Window::Window(Win32::WindowHandle hostWindow) : Win32::Window(true, hostWindow)
{
    // A handle that is no window here belongs to another process: the channel is opened and its
    // window takes the handle's place in all later calls.
    if (!WND::IsWindow(hostWindow)) {
        WND::SetLogSink(&ForwardWindowLayerReport);
        p->hostChannel.reset(new WND::HostChannel);
        // Only the program that started the game may drive it.
        if (!p->hostChannel->Open(hostWindow, ::getppid())) {
            p->hostChannel.reset();
            SYS_LOG_ERROR(WindowLogger(), "SYS_osWindow", "Cannot reach the host window %u", hostWindow);
            throw std::runtime_error("The host window could not be reached.");
        }
        windowHandle = p->hostChannel->GetHostWindow();
    }
    Start([this] { return CreateHiddenWindow(); });
}

// Hands creation and pump to the main thread and waits for the outcome. The calling thread must
// not be the one that has to run the posted work, or the wait would keep it from starting.
void Window::Start(const std::function<bool()>& create)
{
    p->frameConnection = ConnectBeforeFrame([this] { OnFrame(); });
    PostToMainThread([this, create] {
        if (!create()) {
            // Nothing of this object may be touched once the constructor sees this.
            Lock lock(windowLock);
            creationFailed = true;
            p->pumpEnded = true;
            createdCondition.notify_all();
            return;
        }
        // Returns only after the destructor has set quit, so the rest of this function is the
        // shutdown.
        HandleMessages();
        // Windows end with the pump of their thread.
        const WND::WindowHandle own = external ? 0 : windowHandle;
        const WND::WindowHandle hidden = external ? messageTarget : 0;
        WND::DestroyWindow(own);
        WND::DestroyWindow(hidden);
        // The last use of the object on this thread. The destructor cannot return from its wait
        // before the lock is released.
        Lock lock(windowLock);
        p->pumpEnded = true;
        p->pumpEndedCondition.notify_all();
    });
    UniqueLock lock(windowLock);
    createdCondition.wait(lock, [this] { return created || creationFailed; });
    if (creationFailed) {
        lock.unlock();
        p->frameConnection.disconnect();
        // Waiting for ever, as the original platform would, hangs the start-up.
        throw std::runtime_error("The game window could not be created.");
    }
}

void Window::HandleMessages()
{
    // Set before creation is announced, so that IsWindowThread already answers correctly when the
    // constructor returns.
    windowThreadId = WND::GetCurrentThreadId();
    // Renaming the first thread would rename the process itself.
    if (!IsOnProcessMainThread())
        SetCurrentThreadSystemName("HandleMessages");
    // Tells the host which thread pumps here and which window takes its messages.
    if (external)
        WND::SendMessage(windowHandle, Win32::kHostThreadMessage, windowThreadId, messageTarget);
    {
        Lock lock(windowLock);
        created = true;
        createdCondition.notify_all();
    }
    // WaitMessage blocks while nothing arrives, so setting quit alone does not end the loop; a
    // message must follow it.
    while (!quit.load()) {
        WND::WaitMessage();
        PumpMessages();
    }
}

void Window::WaitUntilPumpEnded()
{
    // The pump cannot end while its own thread waits here, so a destruction from that thread goes
    // on without waiting.
    if (IsWindowThread())
        return;
    UniqueLock lock(windowLock);
    p->pumpEndedCondition.wait(lock, [this] { return p->pumpEnded; });
}

Window::~Window()
{
    // Frames are disconnected first, so that no new one calls into an object being taken apart.
    // Later steps depend on their order too: quit is set before the pump is woken, and the drop
    // lists are freed after the wait.
    p->frameConnection.disconnect();
    RemoveTrayIcon();
    StopCommandServer();
    quit = true;
    if (hasPreviousProcedure)
        WND::SetWindowProcedure(windowHandle, p->previousProcedure);
    // Wakes the pump so that it sees quit.
    WND::PostMessage(messageTarget, WM_NULL, 0, 0);
    WaitUntilPumpEnded();
    exitConnection.disconnect();
    for (DroppedFileList* list : dropsToProcess)
        delete list;
    dropsToProcess.clear();
    // The exchange needs a variable it can overwrite on failure. If another window has been
    // registered since, it stays registered.
    Window* self = this;
    gameWindow.compare_exchange_strong(self, nullptr);
}

bool Window::IsActiveOrBackground() const
{
    return runInBackground.load() || active.load();
}

void Window::FocusChanged()
{
    SYS_LOG_DEBUG(SysLogger(), "SYS_Window", "Window is now %s", IsActive() ? "focused" : "blurred");
    p->focusChangedSignal();
}

// Takes ownership of the lists and deletes those left from before. OnFrame calls this every frame,
// even with no new drops, so a list that is kept lasts only until the next frame.
void Window::SetDroppedFilesToProcess(const std::vector<DroppedFileList*>& lists)
{
    if (!dropsToProcess.empty()) {
        SYS_LOG_INFO(SysLogger(), "SYS_Window", "%d drops unprocessed", static_cast<int>(dropsToProcess.size()));
        for (DroppedFileList* list : dropsToProcess)
            delete list;
    }
    dropsToProcess = lists;
}

boost::signals2::connection Window::ConnectFocusChanged(const std::function<void()>& handler)
{
    return p->focusChangedSignal.connect(handler);
}

void Window::ProcessDroppedFiles(const std::function<BL::CbkReturnType(DroppedFileList*)>& handler)
{
    std::vector<DroppedFileList*> kept;
    for (DroppedFileList* list : dropsToProcess) {
        // Returning 1 keeps a list for a later call; any other value deletes it, so the handler
        // must not hold on to the pointer. With results 1, 0, 1 the first and third lists remain,
        // in that order.
        if (handler(list) == 1)
            kept.push_back(list);
        else
            delete list;
    }
    dropsToProcess.swap(kept);
}

void Window::SetGameWindow(Window* window)
{
    gameWindow = window;
}

Window* Window::GetGameWindow()
{
    return gameWindow.load();
}

// Applies to windows constructed afterwards, since the poster is read when a window starts. An
// empty one goes back to the loop handler.
void Window::SetMainThreadPoster(const MainThreadPoster& poster)
{
    std::lock_guard<std::mutex> lock(posterMutex);
    mainThreadPoster = poster;
}

} // namespace SYS
