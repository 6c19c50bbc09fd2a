#pragma once

// The user services the mouse and its cursors call, in their Windows shapes,
// over SDL2. A scripted form replaces the desktop for tests: the cursor,
// capture, focus, confinement, metrics and cursor objects then live in the
// process, and moving the cursor posts the move message the platform would.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/NativeWindow.h"

namespace WND {

struct Rect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// The window class style (CS_ bits). With CS_DBLCLKS a second press within
// the double-click time arrives as the button's double-click message.
uint32_t GetClassStyle(WindowHandle window);
void SetClassStyle(WindowHandle window, uint32_t style);

// The client rectangle starts at (0, 0); the window rectangle is in screen
// coordinates, borders included.
bool GetClientRect(WindowHandle window, Rect& rect);
bool GetWindowRect(WindowHandle window, Rect& rect);
bool ClientToScreen(WindowHandle window, int32_t& x, int32_t& y);
bool ScreenToClient(WindowHandle window, int32_t& x, int32_t& y);

// Screen coordinates.
bool GetCursorPos(int32_t& x, int32_t& y);
bool SetCursorPos(int32_t x, int32_t y);
// Confines the cursor to a screen rectangle; null releases it.
bool ClipCursor(const Rect* rect);
bool GetClipCursor(Rect& rect);

WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
WindowHandle GetFocus();
WindowHandle SetFocus(WindowHandle window);

// The cursor display count of the calling thread: the cursor shows while it
// is 0 or more. Returns the new count.
int ShowCursor(bool show);
int GetCursorDisplayCount();

// Asks for WM_MOUSELEAVE once the cursor leaves the client area (SDL reports
// leaving anyway; the request is only counted).
bool TrackMouseLeave(WindowHandle window);

// Unique ids from 0xC000 by name; 0 for an empty name.
uint32_t RegisterWindowMessage(const std::string& name);
// SM_CMOUSEBUTTONS only (SDL does not know the count: 5); 0 for others.
int GetSystemMetrics(int index);
// SPI_GETWHEELSCROLLLINES.
bool GetWheelScrollLines(uint32_t& lines);

struct VersionInfo
{
    uint32_t platformId = 0;
    uint32_t major = 0;
    uint32_t minor = 0;
};
VersionInfo GetVersion();

// The shared cursor of IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_APPSTARTING or IDC_HAND;
// null for any other id or when the platform has no cursors.
CursorHandle LoadSystemCursor(uint32_t id);
bool IsSharedCursor(CursorHandle cursor);
// A colour cursor from the bytes of one icon image (a DIB with its AND mask,
// or a PNG); null when the bytes are not a valid image.
CursorHandle CreateCursorFromImage(const uint8_t* data, std::size_t size, uint16_t hotX, uint16_t hotY);
// True for cursors this layer keeps itself (scripted, or made where the video
// driver has no cursors); they are recorded as current, not shown.
bool IsProcessCursor(CursorHandle cursor);
// The cursor shown now (null when none is known).
CursorHandle GetCurrentCursor();
// Shared cursors are left alone.
void DestroyCursor(CursorHandle cursor);

// The scripted desktop.
struct ScriptedCursor
{
    uint32_t systemId = 0; // 0: made from an image
    int32_t width = 0;
    int32_t height = 0;
    uint16_t hotX = 0;
    uint16_t hotY = 0;
    std::vector<uint32_t> pixels; // ARGB, top row first
};

struct ScriptedMouse
{
    int32_t cursorX = 0; // screen
    int32_t cursorY = 0;
    int32_t clientOriginX = 100; // screen position of every window's client area
    int32_t clientOriginY = 50;
    int buttons = 5;
    uint32_t wheelLines = 3;
    bool clipped = false;
    Rect clip;
    WindowHandle capture = 0;
    WindowHandle focus = 0;
    // The window that SetCursorPos posts its move message to (0: none).
    WindowHandle moveTarget = 0;
    int leaveRequests = 0;
    int warps = 0;
    CursorHandle current = nullptr;
    int classCursorSets = 0;
    int cursorsAlive = 0; // image cursors kept by this layer
};

// Switching resets the scripted desktop.
void SetMouseScripted(bool scripted);
bool IsMouseScripted();
// Window thread and test thread; the test keeps its calls apart from the
// window thread's itself.
ScriptedMouse& GetScriptedMouse();

} // namespace WND
