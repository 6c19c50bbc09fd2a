#pragma once

// The platform window layer: windows, the message queue of the window thread
// and the operations the game window performs on them, over SDL2. Events of
// the platform arrive as the Windows messages of winconst/WinConstants.h with
// wParam and lParam laid out as there, so message handlers keep their shape.
// Everything here runs on the window thread unless said otherwise.

#include <cstdint>
#include <string>
#include <vector>

namespace WND {

// 0 names no window. Message-only windows have a handle but no surface.
using WindowHandle = uint32_t;
// A platform cursor object (an SDL cursor), null for none.
using CursorHandle = void*;

struct Message
{
    WindowHandle window = 0; // 0: a thread message
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

using WindowProcedure = int32_t (*)(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

// Where the window layer reports what it refused or failed to do
// (level: 0 debug, 1 info, 2 warn, 3 error). Unset: nothing is reported.
using LogSink = void (*)(int level, const std::string& text);
void SetLogSink(LogSink sink);
void Report(int level, const std::string& text);

// Told of every key event and focus change on the window thread, before the
// messages are queued (the input layer keeps its own key state from them).
using KeyObserver = void (*)(uint8_t dik, bool down);
using FocusObserver = void (*)(bool focused);
void SetKeyObserver(KeyObserver observer);
void SetFocusObserver(FocusObserver observer);

// Starts the video and event services on the calling thread, which becomes
// the window thread. Without a display (no DISPLAY, no WAYLAND_DISPLAY and
// no SDL_VIDEODRIVER) SDL's dummy driver is used. Idempotent; false when the
// platform refuses (the reason is in GetLastError).
bool Initialize();
bool IsInitialized();
std::string GetLastError();
// For the layer's own operations that fail.
void SetLastError(const std::string& text);
// The name of the video driver in use ("x11", "wayland", "dummy", ...).
std::string GetVideoDriverName();

// Small numbers naming threads; the window thread is the one that called
// Initialize.
uint32_t GetCurrentThreadId();
bool IsWindowThread();

// Creates a visible-later (hidden at first) window whose client area has the
// given size; `style` holds WS_ bits (WS_CAPTION: decorated, WS_THICKFRAME:
// resizable). 0 on failure.
WindowHandle CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight, uint32_t style);
// A window that only receives posted and sent messages.
WindowHandle CreateMessageWindow(const std::string& titleUtf8);
void DestroyWindow(WindowHandle window);
// Any thread.
bool IsWindow(WindowHandle window);
// The SDL_Window behind a window (null for a message-only one).
void* GetSdlWindow(WindowHandle window);

void SetUserData(WindowHandle window, void* data);
void* GetUserData(WindowHandle window);
// Returns the previous procedure (DefaultWindowProcedure for a new window).
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
WindowProcedure GetWindowProcedure(WindowHandle window);
// What the platform does with a message nobody consumed: nothing, 0.
int32_t DefaultWindowProcedure(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

// Any thread; false when the window does not exist or the queue is full.
bool PostMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);
// Window thread: calls the window's procedure at once.
int32_t SendMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);

// Window thread: takes the next message (platform events translated on the
// way). Any other thread has no queue of its own and gets false.
bool PeekMessage(Message& message);
// Window thread: blocks until a message can be taken.
void WaitMessage();
// Queues the character messages a key press makes (Return, Backspace, Tab and
// Escape; typed text arrives as WM_CHAR by itself).
void TranslateMessage(const Message& message);
int32_t DispatchMessage(const Message& message);

// Appearance.
void SetTitle(WindowHandle window, const std::string& titleUtf8);
std::string GetTitle(WindowHandle window);
bool GetClientSize(WindowHandle window, int& width, int& height);
void SetClientSize(WindowHandle window, int width, int height);
bool GetPosition(WindowHandle window, int& x, int& y);
void SetPosition(WindowHandle window, int x, int y);
// Border sizes around the client area (0 where the platform does not know).
void GetBorderSizes(WindowHandle window, int& top, int& left, int& bottom, int& right);
uint32_t GetStyle(WindowHandle window);
void SetStyle(WindowHandle window, uint32_t style);
bool IsTopMost(WindowHandle window);
void SetTopMost(WindowHandle window, bool topMost);
void Minimize(WindowHandle window);
void Show(WindowHandle window);
void Hide(WindowHandle window);
bool IsVisible(WindowHandle window);
void BringToForeground(WindowHandle window);
void AcceptDroppedFiles(WindowHandle window, bool accept);

// Cursors.
bool IsMouseInClient(WindowHandle window);
void SetCurrentCursor(CursorHandle cursor);
// The cursor shown whenever the mouse enters the window.
void SetClassCursor(CursorHandle cursor);
CursorHandle GetClassCursor();

// Files dropped on a window: WM_DROPFILES carries a drop handle in wParam.
struct DropInfo
{
    int32_t x = 0; // drop point in client coordinates
    int32_t y = 0;
    std::vector<std::string> files; // UTF-8 paths in the order the platform gave them
};
bool QueryDrop(uint32_t drop, DropInfo& info);
void ReleaseDrop(uint32_t drop);

// WM_COPYDATA: lParam carries a handle to the copied block, valid while the
// receiving procedure runs.
bool SendCopyData(WindowHandle target, WindowHandle sender, uint32_t tag, const std::vector<uint8_t>& data);
bool QueryCopyData(uint32_t block, uint32_t& tag, std::vector<uint8_t>& data);

// File dialogs: no dialog service on this platform; the user is taken to
// have cancelled.
bool ShowOpenFileDialog(WindowHandle owner, const std::string& filter, const std::string& defaultExtension,
                        std::string& path);
bool ShowSaveFileDialog(WindowHandle owner, const std::string& filter, const std::string& defaultExtension,
                        std::string& path);

} // namespace WND
