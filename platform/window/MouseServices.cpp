/*
 * Answers Win32-style mouse, cursor, capture and focus calls in one of two forms, chosen by an
 * atomic flag: the live form passes them to SDL, the scripted form reads and writes one
 * ScriptedMouse record. SetMouseScripted switches the form and throws away the shared cursors of
 * the old one. Window handles are resolved through the native window layer, which keeps its own
 * lock. Where both locks are needed, stateMutex is taken first and the window registry's second,
 * so code that holds the registry lock must not call in here.
 */
#include "platform/window/MouseServices.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include <SDL.h>

#include "platform/window/CursorImage.h"
#include "platform/winconst/WinConstants.h"

namespace WND {

using namespace WIN;

namespace {

// Registered ids run from here to 0xFFFF, which leaves room for 16384 names.
constexpr uint32_t kFirstRegisteredMessage = 0xC000;
// SDL does not tell how many buttons the mouse has.
constexpr int kMouseButtons = 5;
constexpr uint32_t kWheelScrollLines = 3;

// Guards the maps, the cursor set and the capture, focus and clip state below. It is not
// recursive, so a function that holds it must not call another one here that locks it.
std::mutex stateMutex;
std::map<WindowHandle, uint32_t> classStyles;
std::map<std::string, uint32_t> registeredMessages;
// One cursor per system id, made on first request and kept until the form changes. An entry holds
// either an SDL cursor or a ScriptedCursor; membership in processCursors tells which, and so how
// it is freed.
std::map<uint32_t, CursorHandle> systemCursors;
// Cursors this layer keeps itself (scripted, or where the video driver has
// none): never handed to SDL.
std::set<CursorHandle> processCursors;
WindowHandle capture = 0;
WindowHandle focus = 0;
// The SDL window that carries the present mouse confinement, remembered so that the next
// ClipCursor call can lift it there even if the focus has moved since.
SDL_Window* clippedWindow = nullptr;
Rect clipRect;
bool clipped = false;
std::atomic<bool> scripted{false};
ScriptedMouse scriptedMouse;

// Starts at 0, which counts as shown.
thread_local int cursorDisplayCount = 0;

// Sets known to false for an id without an SDL counterpart. The arrow returned then is a filler
// value, so callers must test known first.
SDL_SystemCursor SdlSystemCursor(uint32_t id, bool& known)
{
    known = true;
    switch (id) {
    case IDC_ARROW: return SDL_SYSTEM_CURSOR_ARROW;
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_APPSTARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    default: known = false; return SDL_SYSTEM_CURSOR_ARROW;
    }
}

SDL_Window* Sdl(WindowHandle window)
{
    return static_cast<SDL_Window*>(GetSdlWindow(window));
}

// Finds the screen position of the client's top left corner, the base for all coordinate
// conversion here. In the scripted form any existing window gets the same configured origin; in
// the live form a window without an SDL window fails. On failure x and y stay as they were.
bool ClientOrigin(WindowHandle window, int32_t& x, int32_t& y)
{
    if (!IsWindow(window))
        return false;
    if (scripted.load()) {
        x = scriptedMouse.clientOriginX;
        y = scriptedMouse.clientOriginY;
        return true;
    }
    int wx = 0, wy = 0;
    if (!GetPosition(window, wx, wy))
        return false;
    x = wx;
    y = wy;
    return true;
}

} // namespace

// Gives 0, meaning no style bits, for a window whose class style was never set.
uint32_t GetClassStyle(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    const auto it = classStyles.find(window);
    return it == classStyles.end() ? 0 : it->second;
}

void SetClassStyle(WindowHandle window, uint32_t style)
{
    if (!IsWindow(window))
        return;
    std::lock_guard<std::mutex> lock(stateMutex);
    classStyles[window] = style;
}

bool GetClientRect(WindowHandle window, Rect& rect)
{
    int width = 0, height = 0;
    if (!GetClientSize(window, width, height))
        return false;
    rect = Rect{0, 0, width, height};
    return true;
}

// Grows the client area by the window borders. A 640 x 480 client at (100, 50) with a top border
// of 30 and 4 on the other sides gives (96, 20, 744, 534). The scripted form has no borders, so
// there the result is the client area in screen coordinates.
bool GetWindowRect(WindowHandle window, Rect& rect)
{
    int32_t x = 0, y = 0;
    int width = 0, height = 0;
    if (!ClientOrigin(window, x, y) || !GetClientSize(window, width, height))
        return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!scripted.load())
        GetBorderSizes(window, top, left, bottom, right);
    rect = Rect{x - left, y - top, x + width + right, y + height + bottom};
    return true;
}

// Adds the client origin in place; on failure the point is left unchanged. ScreenToClient is the
// exact inverse.
bool ClientToScreen(WindowHandle window, int32_t& x, int32_t& y)
{
    int32_t ox = 0, oy = 0;
    if (!ClientOrigin(window, ox, oy))
        return false;
    x += ox;
    y += oy;
    return true;
}

bool ScreenToClient(WindowHandle window, int32_t& x, int32_t& y)
{
    int32_t ox = 0, oy = 0;
    if (!ClientOrigin(window, ox, oy))
        return false;
    x -= ox;
    y -= oy;
    return true;
}

bool GetCursorPos(int32_t& x, int32_t& y)
{
    if (scripted.load()) {
        std::lock_guard<std::mutex> lock(stateMutex);
        x = scriptedMouse.cursorX;
        y = scriptedMouse.cursorY;
        return true;
    }
    int gx = 0, gy = 0;
    SDL_GetGlobalMouseState(&gx, &gy);
    x = gx;
    y = gy;
    return true;
}

// The live form only warps the pointer and leaves the move event to SDL. The scripted form clamps
// the point, records it, counts the warp and posts the move message itself.
bool SetCursorPos(int32_t x, int32_t y)
{
    if (!scripted.load())
        return SDL_WarpMouseGlobal(x, y) == 0;
    // The target and the client point are copied out under the lock, so that posting, which takes
    // other locks, happens after it is released.
    WindowHandle target = 0;
    int32_t cx = 0, cy = 0;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        ScriptedMouse& mouse = scriptedMouse;
        if (mouse.clipped) {
            // Right and bottom are exclusive: with a clip from 0 to 100, an x of 150 becomes 99.
            // For an empty clip the outer max wins and the point lands on the left or top edge.
            x = std::max(mouse.clip.left, std::min(x, mouse.clip.right - 1));
            y = std::max(mouse.clip.top, std::min(y, mouse.clip.bottom - 1));
        }
        mouse.cursorX = x;
        mouse.cursorY = y;
        ++mouse.warps;
        target = mouse.moveTarget;
        // May be negative when the cursor is left of or above the client; the mask keeps the low
        // 16 bits, so -5 travels as 0xFFFB.
        cx = x - mouse.clientOriginX;
        cy = y - mouse.clientOriginY;
    }
    // A warp is a motion like any other: the window hears of it as a move.
    if (target)
        PostMessage(target, WM_MOUSEMOVE, 0,
                    MakeLong(static_cast<uint32_t>(cx) & 0xFFFF, static_cast<uint32_t>(cy) & 0xFFFF));
    return true;
}

bool ClipCursor(const Rect* rect)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    if (scripted.load()) {
        scriptedMouse.clipped = rect != nullptr;
        scriptedMouse.clip = rect ? *rect : Rect();
        return true;
    }
    // The old confinement is lifted before anything else, so at most one window is confined
    // through here at a time, and a null rect needs no further work.
    if (clippedWindow) {
        SDL_SetWindowMouseRect(clippedWindow, nullptr);
        SDL_SetWindowMouseGrab(clippedWindow, SDL_FALSE);
        clippedWindow = nullptr;
    }
    clipped = rect != nullptr;
    clipRect = rect ? *rect : Rect();
    if (!rect)
        return true;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        window = SDL_GetMouseFocus();
    if (!window)
        return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    // SDL wants the area relative to the window, while the caller gives screen coordinates: left
    // 300 and right 500 with the window at 200 become x 100 and width 200.
    const SDL_Rect area{rect->left - wx, rect->top - wy, rect->right - rect->left, rect->bottom - rect->top};
    SDL_SetWindowMouseRect(window, &area);
    SDL_SetWindowMouseGrab(window, SDL_TRUE);
    clippedWindow = window;
    return true;
}

// Returns whether a clip is set. Without one, rect is left untouched, so the caller must look at
// the result first.
bool GetClipCursor(Rect& rect)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    const bool on = scripted.load() ? scriptedMouse.clipped : clipped;
    if (on)
        rect = scripted.load() ? scriptedMouse.clip : clipRect;
    return on;
}

// Records the new holder and returns the one before it, 0 if there was none. In the live form SDL
// is also told to report the mouse outside the window.
WindowHandle SetCapture(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // A reference to the slot of the active form, so that reading the old holder and writing the
    // new one touch the same record.
    WindowHandle& holder = scripted.load() ? scriptedMouse.capture : capture;
    const WindowHandle previous = holder;
    holder = window;
    if (!scripted.load())
        SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

bool ReleaseCapture()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    (scripted.load() ? scriptedMouse.capture : capture) = 0;
    if (!scripted.load())
        SDL_CaptureMouse(SDL_FALSE);
    return true;
}

WindowHandle GetCapture()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return scripted.load() ? scriptedMouse.capture : capture;
}

WindowHandle GetFocus()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    if (scripted.load())
        return scriptedMouse.focus;
    // The remembered handle counts only while its SDL window really has the keyboard. Once the
    // user switches to another program the answer is 0, though the handle stays stored and is
    // valid again on return.
    return focus && Sdl(focus) == SDL_GetKeyboardFocus() ? focus : 0;
}

// Stores the handle and returns the previous one as stored, without the keyboard check that
// GetFocus makes.
WindowHandle SetFocus(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    WindowHandle& holder = scripted.load() ? scriptedMouse.focus : focus;
    const WindowHandle previous = holder;
    holder = window;
    if (!scripted.load())
        if (SDL_Window* sdl = Sdl(window))
            SDL_SetWindowInputFocus(sdl);
    return previous;
}

// SDL is called only when the count crosses between -1 and 0. Two hides give -2 and one SDL call;
// it then takes two shows to get back to 0 and make the cursor visible again.
int ShowCursor(bool show)
{
    const bool wasShown = cursorDisplayCount >= 0;
    cursorDisplayCount += show ? 1 : -1;
    const bool nowShown = cursorDisplayCount >= 0;
    if (wasShown != nowShown && !scripted.load())
        SDL_ShowCursor(nowShown ? SDL_ENABLE : SDL_DISABLE);
    return cursorDisplayCount;
}

int GetCursorDisplayCount()
{
    return cursorDisplayCount;
}

bool TrackMouseLeave(WindowHandle window)
{
    if (!IsWindow(window))
        return false;
    std::lock_guard<std::mutex> lock(stateMutex);
    if (scripted.load())
        ++scriptedMouse.leaveRequests;
    return true;
}

uint32_t RegisterWindowMessage(const std::string& name)
{
    if (name.empty())
        return 0;
    std::lock_guard<std::mutex> lock(stateMutex);
    const auto it = registeredMessages.find(name);
    if (it != registeredMessages.end())
        return it->second;
    // Names are never removed, so the map's size is the next free offset: the first name gets
    // 0xC000, the second 0xC001. Asking for a known name again returns its old id.
    const uint32_t id = kFirstRegisteredMessage + static_cast<uint32_t>(registeredMessages.size());
    // Past the last id the name is not stored and the caller gets 0, as for an empty name.
    if (id > 0xFFFF)
        return 0;
    registeredMessages.emplace(name, id);
    return id;
}

int GetSystemMetrics(int index)
{
    if (index != SM_CMOUSEBUTTONS)
        return 0;
    std::lock_guard<std::mutex> lock(stateMutex);
    return scripted.load() ? scriptedMouse.buttons : kMouseButtons;
}

bool GetWheelScrollLines(uint32_t& lines)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    lines = scripted.load() ? scriptedMouse.wheelLines : kWheelScrollLines;
    return true;
}

// A fixed answer; the running system is not asked.
VersionInfo GetVersion()
{
    VersionInfo info;
    info.platformId = VER_PLATFORM_WIN32_NT;
    info.major = 6;
    info.minor = 1;
    return info;
}

CursorHandle LoadSystemCursor(uint32_t id)
{
    bool known = false;
    const SDL_SystemCursor which = SdlSystemCursor(id, known);
    if (!known)
        return nullptr;
    std::lock_guard<std::mutex> lock(stateMutex);
    // Indexing creates an empty entry on first use, and the reference lets both branches below
    // fill it in place. Later calls for the same id return the same handle.
    CursorHandle& cached = systemCursors[id];
    if (cached)
        return cached;
    if (!scripted.load())
        cached = SDL_CreateSystemCursor(which);
    // Without cursors in the video driver the choice is still remembered.
    if (!cached) {
        // Kept out of cursorsAlive, which counts image cursors only.
        ScriptedCursor* cursor = new ScriptedCursor;
        cursor->systemId = id;
        processCursors.insert(cursor);
        cached = cursor;
    }
    return cached;
}

bool IsSharedCursor(CursorHandle cursor)
{
    if (!cursor)
        return false;
    std::lock_guard<std::mutex> lock(stateMutex);
    for (const auto& entry : systemCursors)
        if (entry.second == cursor)
            return true;
    return false;
}

// Tries a real SDL cursor first and falls back to a record held by this layer, so an image that
// decodes and has its hot spot inside yields a cursor even if SDL refuses. The caller ends its
// life with DestroyCursor.
CursorHandle CreateCursorFromImage(const uint8_t* data, std::size_t size, uint16_t hotX, uint16_t hotY)
{
    IconImage image;
    if (!DecodeIconImage(data, size, image))
        return nullptr;
    // A hot spot off the image would be refused by the platform.
    if (hotX >= image.width || hotY >= image.height)
        return nullptr;
    if (!scripted.load()) {
        // The surface borrows the decoded pixels, with a row length of width * 4 bytes, so image
        // must outlive it. SDL copies them into the cursor, after which the surface can go.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image.pixels.data(), image.width, image.height,
                                                                  32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
            SDL_FreeSurface(surface);
            if (cursor)
                return cursor;
        }
    }
    ScriptedCursor* cursor = new ScriptedCursor;
    cursor->width = image.width;
    cursor->height = image.height;
    cursor->hotX = hotX;
    cursor->hotY = hotY;
    // The pixels are moved out, so image must not be used for them after this.
    cursor->pixels = std::move(image.pixels);
    std::lock_guard<std::mutex> lock(stateMutex);
    processCursors.insert(cursor);
    ++scriptedMouse.cursorsAlive;
    return cursor;
}

bool IsProcessCursor(CursorHandle cursor)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return processCursors.count(cursor) != 0;
}

CursorHandle GetCurrentCursor()
{
    if (scripted.load()) {
        std::lock_guard<std::mutex> lock(stateMutex);
        return scriptedMouse.current;
    }
    return SDL_GetCursor();
}

void DestroyCursor(CursorHandle cursor)
{
    // IsSharedCursor takes stateMutex itself, so it has to run before the lock below. Shared
    // cursors stay because systemCursors would go on handing out the freed handle.
    if (!cursor || IsSharedCursor(cursor))
        return;
    {
        std::lock_guard<std::mutex> lock(stateMutex);
        // Membership decides the kind: what was in the set is a ScriptedCursor and is deleted,
        // anything else is treated as an SDL cursor and freed by SDL.
        if (processCursors.erase(cursor)) {
            delete static_cast<ScriptedCursor*>(cursor);
            --scriptedMouse.cursorsAlive;
            return;
        }
    }
    SDL_FreeCursor(static_cast<SDL_Cursor*>(cursor));
}

void SetMouseScripted(bool value)
{
    std::lock_guard<std::mutex> lock(stateMutex);
    // Shared cursors belong to one form: the other one makes its own.
    if (scripted.load() != value) {
        for (auto& entry : systemCursors) {
            // Erasing tells in one step whether this layer owned the cursor and removes it from
            // the set before it is deleted.
            if (processCursors.erase(entry.second))
                delete static_cast<ScriptedCursor*>(entry.second);
            else if (entry.second)
                SDL_FreeCursor(static_cast<SDL_Cursor*>(entry.second));
        }
        systemCursors.clear();
    }
    // Image cursors survive the switch in processCursors, so their count is carried over the
    // reset; otherwise destroying them later would drive it below zero.
    const int alive = scriptedMouse.cursorsAlive;
    scriptedMouse = ScriptedMouse();
    scriptedMouse.cursorsAlive = alive;
    // Stored last and under the lock, so a caller that holds stateMutex sees the flag and the
    // fresh record together. Setting the same value again still resets the record but keeps the
    // shared cursors.
    scripted.store(value);
}

bool IsMouseScripted()
{
    return scripted.load();
}

// Hands out the record itself without a lock.
ScriptedMouse& GetScriptedMouse()
{
    return scriptedMouse;
}

} // namespace WND
