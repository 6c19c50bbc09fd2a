/*
 * Gives SDL windows Win32-style handles, a message queue and replaceable window procedures. SDL
 * events, and messages posted from other threads as SDL user events, are turned by PeekMessage
 * into entries of pendingMessages; TranslateMessage may add a character message, and
 * DispatchMessage calls the window's procedure. Initialize has to come first, and the thread that
 * calls it becomes the window thread, the one allowed to create SDL windows and to read messages.
 * Window records and the data blocks that messages refer to by id live in maps under
 * registryMutex.
 */
#include "platform/window/NativeWindow.h"
#include "platform/window/GlContext.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include <SDL.h>

#include "platform/window/Clipboard.h"
#include "platform/window/CommandChannel.h"
#include "platform/window/KeyTranslation.h"
#include "platform/window/MouseServices.h"
#include "platform/winconst/WinConstants.h"

namespace WND {

using namespace WIN;

namespace {

// How long the window thread sleeps between looks at the queue on a driver
// without an event wait. Posted messages end the sleep at once; the look
// is for what SDL queues by itself there (a quit on a signal).
constexpr uint32_t kHeadlessWaitMs = 100;

// Wakes the headless wait: set by every post.
std::mutex postedMutex;
std::condition_variable postedCondition;
// Remembers a post made while nobody was waiting, so that the next wait returns at once instead of
// sleeping through it. Guarded by postedMutex.
bool posted = false;

// Both observers are called on the window thread while an event is being translated, ahead of the
// dispatch of the message it causes. Null means nobody listens.
std::atomic<KeyObserver> keyObserver{nullptr};
std::atomic<FocusObserver> focusObserver{nullptr};


// What a handle stands for. The records are reached through FindLocked and changed under
// registryMutex.
struct WindowRecord
{
    SDL_Window* sdl = nullptr; // null for a message-only window
    std::string title;
    void* userData = nullptr;
    // Never null: SetWindowProcedure puts the default in place of a null one, so SendMessage can
    // call it without a check.
    WindowProcedure procedure = DefaultWindowProcedure;
    // The bits as the caller gave them. GetStyle answers from here, including bits that have no
    // effect on the SDL window.
    uint32_t style = 0;
    bool topMost = false;
    bool acceptFiles = false;
};

// The payload of a WM_COPYDATA message. Message parameters are 32 bits wide, too narrow for a
// pointer on 64-bit systems, so the message carries an id and the bytes wait here.
struct CopyBlock
{
    uint32_t tag = 0;
    std::vector<uint8_t> data;
};

// Shared between the window thread and posting threads.
std::mutex registryMutex;
std::map<WindowHandle, WindowRecord> windows;
// SDL events name windows by SDL's own id. Message-only windows have no entry, as no SDL event can
// be meant for them.
std::map<uint32_t, WindowHandle> handlesBySdlId;
// Counts up from 1, so 0 stays free to mean no window.
WindowHandle nextHandle = 1;
std::map<uint32_t, DropInfo> drops;
std::map<uint32_t, CopyBlock> copyBlocks;
// One counter serves both drops and copy blocks, starting at 1, so an id taken from it is never 0
// at first use and the two maps do not share ids.
uint32_t nextBlock = 1;

std::atomic<LogSink> logSink{nullptr};
std::atomic<bool> initialized{false};
// Set once by Initialize; IsWindowThread compares against it.
std::atomic<uint32_t> windowThreadId{0};
// The SDL event type that carries posted messages. It is 0 until Initialize has registered one,
// and PostMessage refuses to post until then.
std::atomic<uint32_t> userEventType{0};
std::string lastError;

// Window thread only.
std::deque<Message> pendingMessages;
// Changed only by button events; move and wheel messages read it for their button bits.
uint32_t mouseButtons = 0; // MK_ button bits as the events reported them
std::atomic<CursorHandle> classCursor{nullptr}; // read by SYS::Window::SetCursor on other threads
// Gathers the files of one drag, which SDL reports one event at a time, until the drop is complete
// and can go out as a single message.
struct
{
    WindowHandle window = 0;
    bool active = false;
    DropInfo info;
} dropInProgress;

// The caller must hold registryMutex, and may use the pointer only while holding it, since
// DestroyWindow can erase the record.
WindowRecord* FindLocked(WindowHandle window)
{
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : &it->second;
}

// Null both for an unknown handle and for a message-only window, so callers treat the two alike.
// It takes registryMutex itself and must not be called with it held.
SDL_Window* SdlWindow(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowRecord* record = FindLocked(window);
    return record ? record->sdl : nullptr;
}

// Gives 0 for an id that is not, or no longer, registered; the translators drop window-bound input
// in that case.
WindowHandle HandleOfSdlId(uint32_t sdlId)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto it = handlesBySdlId.find(sdlId);
    return it == handlesBySdlId.end() ? 0 : it->second;
}

// Only the presence of the variables counts: one that is set to an empty text still names a
// display here.
bool NoDisplayNamed()
{
    return !std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
}

// Caption and sizing frame are the two style bits that reach SDL; the others are merely remembered
// in the record.
void ApplyStyle(SDL_Window* sdl, uint32_t style)
{
    SDL_SetWindowBordered(sdl, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
}

// Reads the modifier state at the time of translation, because SDL's mouse events do not carry it.
uint32_t ModifierKeyBits()
{
    const SDL_Keymod mod = SDL_GetModState();
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT)
        bits |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        bits |= MK_CONTROL;
    return bits;
}

// A result of 0 marks a button that has no message; the caller ignores its events.
uint32_t ButtonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return MK_LBUTTON;
    case SDL_BUTTON_RIGHT: return MK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return MK_MBUTTON;
    case SDL_BUTTON_X1: return MK_XBUTTON1;
    case SDL_BUTTON_X2: return MK_XBUTTON2;
    default: return 0;
    }
}

// Packs x into the low and y into the high 16 bits, keeping the sign within each half: (-1, 5)
// becomes 0x0005FFFF. A receiver must read the halves as signed 16-bit numbers.
uint32_t PointLParam(int x, int y)
{
    return MakeLong(static_cast<uint32_t>(static_cast<int16_t>(x)) & 0xFFFF,
                    static_cast<uint32_t>(static_cast<int16_t>(y)) & 0xFFFF);
}

// Appends straight to the window thread's list without passing through SDL, so several messages
// made from one event stay together and in order.
void Queue(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    pendingMessages.push_back(Message{window, message, wParam, lParam});
}

// Finds the mouse in client coordinates at the start of a drop. During a drag from another program
// the window may not have the mouse focus, and then the point is worked out from the screen: a
// mouse at 500 over a window at 300 gives 200.
void DropPoint(WindowHandle window, int32_t& x, int32_t& y)
{
    SDL_Window* sdl = SdlWindow(window);
    int mx = 0, my = 0;
    // Without a screen (dummy driver) the mouse has only window coordinates.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool screenless = driver && std::strcmp(driver, "dummy") == 0;
    if (sdl && (SDL_GetMouseFocus() == sdl || screenless)) {
        SDL_GetMouseState(&mx, &my);
    } else if (sdl) {
        int wx = 0, wy = 0;
        SDL_GetGlobalMouseState(&mx, &my);
        SDL_GetWindowPosition(sdl, &wx, &wy);
        mx -= wx;
        my -= wy;
    }
    x = mx;
    y = my;
}

// Starts with an empty file list, discarding whatever an unfinished earlier drop had gathered, and
// fixes the drop point now rather than at the end.
void BeginDrop(WindowHandle window)
{
    dropInProgress.window = window;
    dropInProgress.active = true;
    dropInProgress.info = DropInfo();
    DropPoint(window, dropInProgress.info.x, dropInProgress.info.y);
}

// Turns the gathered files into one WM_DROPFILES message. Nothing is sent when there are no files,
// when the window is gone or when it does not accept files.
void CompleteDrop()
{
    if (!dropInProgress.active)
        return;
    // Cleared before the early returns below, so a refused drop is over as well and its files
    // cannot leak into the next one.
    dropInProgress.active = false;
    const WindowHandle window = dropInProgress.window;
    if (dropInProgress.info.files.empty())
        return;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const WindowRecord* record = FindLocked(window);
        if (!record || !record->acceptFiles)
            return;
        // From here the files belong to the drops map under this id. They stay until ReleaseDrop
        // is called, by the receiver or by the default procedure.
        id = nextBlock++;
        drops[id] = std::move(dropInProgress.info);
    }
    Queue(window, WM_DROPFILES, id, 0);
}

// Events for windows that are not registered are dropped. The observer calls and the cursor change
// happen right here; the rest becomes messages.
void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    const WindowHandle window = HandleOfSdlId(event.windowID);
    if (!window)
        return;
    SDL_Window* sdl = SdlWindow(window);
    int width = 0, height = 0;
    if (sdl)
        SDL_GetWindowSize(sdl, &width, &height);
    // The size as it is now, not as it was when the event arose, width in the low half: 800 x 600
    // becomes 0x02580320.
    const uint32_t sizeParam = MakeLong(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: Queue(window, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (FocusObserver observer = focusObserver.load())
            observer(true);
        Queue(window, WM_ACTIVATE, WA_ACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Keys released elsewhere never report here.
        ClearKeyStates();
        // Called after the key states are cleared, so an observer that looks at them finds no key
        // held.
        if (FocusObserver observer = focusObserver.load())
            observer(false);
        Queue(window, WM_ACTIVATE, WA_INACTIVE, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // A size change can reach a window that is already maximized; the flag keeps such a
        // message from calling it restored.
        const bool maximized = sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED);
        Queue(window, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, sizeParam);
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: Queue(window, WM_SIZE, SIZE_MINIMIZED, sizeParam); break;
    case SDL_WINDOWEVENT_MAXIMIZED: Queue(window, WM_SIZE, SIZE_MAXIMIZED, sizeParam); break;
    case SDL_WINDOWEVENT_RESTORED: Queue(window, WM_SIZE, SIZE_RESTORED, sizeParam); break;
    case SDL_WINDOWEVENT_MOVED: Queue(window, WM_MOVE, 0, PointLParam(event.data1, event.data2)); break;
    // A part of the window needs drawing again: what the display repaints on.
    case SDL_WINDOWEVENT_EXPOSED: Queue(window, WM_ERASEBKGND, 0, 0); break;
    case SDL_WINDOWEVENT_SHOWN: Queue(window, WM_SHOWWINDOW, 1, 0); break;
    case SDL_WINDOWEVENT_HIDDEN: Queue(window, WM_SHOWWINDOW, 0, 0); break;
    // No message is queued: the class cursor is simply put back when the mouse comes in. With no
    // class cursor set, the present one stays.
    case SDL_WINDOWEVENT_ENTER: SetCurrentCursor(classCursor.load()); break;
    case SDL_WINDOWEVENT_LEAVE: Queue(window, WM_MOUSELEAVE, 0, 0); break;
    default: break;
    }
}

// Updates the key state table, tells the observer, then queues the message. The table is thus
// already up to date when the window procedure gets to see the key.
void TranslateKeyEvent(const SDL_KeyboardEvent& event)
{
    const WindowHandle window = HandleOfSdlId(event.windowID);
    if (!window)
        return;
    const bool down = event.state == SDL_PRESSED;
    const int scancode = event.keysym.scancode;
    const uint32_t vk = KeyToVirtualKey(scancode, event.keysym.sym);
    SetKeyDown(vk, down);
    // A result of 0 means the key has no such code, and it is then not reported. Auto-repeat
    // reaches the observer as further presses, since the repeat flag is not passed on.
    if (KeyObserver observer = keyObserver.load())
        if (uint8_t dik = ScancodeToDik(scancode))
            observer(dik, down);
    const bool altDown = (event.keysym.mod & KMOD_ALT) != 0;
    // With Alt held (and for F10) the original platform sends the system key messages.
    const bool system = altDown || vk == VK_MENU || vk == VK_F10;
    // Alt+A pressed gives WM_SYSKEYDOWN for A. If Alt is let go first, the release of A arrives as
    // a plain WM_KEYUP, so a receiver must not expect the two kinds to pair up.
    const uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    Queue(window, message, vk, MakeKeyLParam(scancode, down, event.repeat != 0, altDown));
}

void TranslateTextEvent(const SDL_TextInputEvent& event)
{
    const WindowHandle window = HandleOfSdlId(event.windowID);
    if (!window)
        return;
    // UTF-8 to UTF-16 units, one WM_CHAR each.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(event.text);
    // The lead byte tells how many continuation bytes follow, and each of those adds six bits. C3
    // A9 starts as 0x03 and becomes (0x03 << 6) | 0x29 = 0xE9.
    while (*p) {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a lead, or a byte that cannot start a sequence, is
            // skipped alone and decoding goes on with the next.
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut short cannot run past
            // the end of the text. p stays on the offending byte, which is then read as a new
            // start.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
        }
        if (!valid)
            continue;
        // Above the 16-bit range a character takes two units: U+1F600 less 0x10000 is 0xF600,
        // which gives 0xD83D and then 0xDE00. They are queued back to back, high one first.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            Queue(window, WM_CHAR, 0xD800 + (cp >> 10), 1);
            Queue(window, WM_CHAR, 0xDC00 + (cp & 0x3FF), 1);
        } else {
            Queue(window, WM_CHAR, cp, 1);
        }
    }
}

void TranslateMouseButton(const SDL_MouseButtonEvent& event)
{
    const WindowHandle window = HandleOfSdlId(event.windowID);
    const uint32_t bit = ButtonBit(event.button);
    if (!window || !bit)
        return;
    const bool down = event.state == SDL_PRESSED;
    // Updated before the message is built: a press message already contains its own button bit,
    // and a release message no longer does.
    if (down)
        mouseButtons |= bit;
    else
        mouseButtons &= ~bit;
    // With the double-click class style every second press of a series is a
    // double click; without it, a plain press.
    const bool doubled = down && event.clicks >= 2 && event.clicks % 2 == 0 && (GetClassStyle(window) & CS_DBLCLKS);
    // With the double-click style, clicks counted 1, 2, 3, 4 come out as press, double click,
    // press, double click. A release is always the plain up message.
    uint32_t message = 0;
    uint32_t high = 0;
    switch (event.button) {
    case SDL_BUTTON_LEFT: message = doubled ? WM_LBUTTONDBLCLK : down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = doubled ? WM_RBUTTONDBLCLK : down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = doubled ? WM_MBUTTONDBLCLK : down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    case SDL_BUTTON_X1:
        message = doubled ? WM_XBUTTONDBLCLK : down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        // Both side buttons share the same messages; the high half of wParam tells them apart.
        high = XBUTTON1;
        break;
    case SDL_BUTTON_X2:
        message = doubled ? WM_XBUTTONDBLCLK : down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
        high = XBUTTON2;
        break;
    default: return;
    }
    Queue(window, message, MakeLong(mouseButtons | ModifierKeyBits(), high), PointLParam(event.x, event.y));
}

// Turns one SDL event into zero or more queued messages.
void TranslateEvent(const SDL_Event& event)
{
    const uint32_t userType = userEventType.load();
    // A posted message comes back out of SDL's queue. Its windowID field holds this layer's
    // handle, not an SDL id, so it must not be looked up in handlesBySdlId.
    if (userType && event.type == userType) {
        Queue(event.user.windowID, static_cast<uint32_t>(event.user.code),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.user.data1)),
              static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event.user.data2)));
        return;
    }
    switch (event.type) {
    // Quitting concerns no particular window, so the handle is 0. SendMessage finds no record for
    // 0 and calls no procedure, so the message has to be noticed in the loop that reads it.
    case SDL_QUIT: Queue(0, WM_CLOSE, 0, 0); break;
    case SDL_WINDOWEVENT: TranslateWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: TranslateKeyEvent(event.key); break;
    case SDL_TEXTINPUT: TranslateTextEvent(event.text); break;
    case SDL_MOUSEMOTION: {
        const WindowHandle window = HandleOfSdlId(event.motion.windowID);
        if (window)
            Queue(window, WM_MOUSEMOVE, mouseButtons | ModifierKeyBits(), PointLParam(event.motion.x, event.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: TranslateMouseButton(event.button); break;
    case SDL_MOUSEWHEEL: {
        const WindowHandle window = HandleOfSdlId(event.wheel.windowID);
        if (!window)
            break;
        // Fractional steps are kept: half a notch is 0.5 * 120 = 60. Flipped scrolling is turned
        // back, so a positive delta keeps one meaning whatever the system setting.
        float notches = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        const int delta = static_cast<int>(notches * WHEEL_DELTA);
        // Movement smaller than one delta unit is rounded to zero and sends nothing.
        if (delta == 0)
            break;
        // The wheel message carries screen coordinates.
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        Queue(window, WM_MOUSEWHEEL,
              MakeLong(mouseButtons | ModifierKeyBits(), static_cast<uint32_t>(static_cast<int16_t>(delta))),
              PointLParam(x, y));
        break;
    }
    case SDL_DROPBEGIN: BeginDrop(HandleOfSdlId(event.drop.windowID)); break;
    case SDL_DROPFILE:
        // Covers a file that arrives without a begin event before it.
        if (!dropInProgress.active)
            BeginDrop(HandleOfSdlId(event.drop.windowID));
        if (event.drop.file)
            dropInProgress.info.files.emplace_back(event.drop.file);
        break;
    case SDL_DROPCOMPLETE: CompleteDrop(); break;
    default: break;
    }
    // SDL passes ownership of this string to the receiver of the event. It is freed after the
    // switch, when the file name has been copied; dropped text is not used but must be freed as
    // well.
    if ((event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) && event.drop.file)
        SDL_free(event.drop.file);
}

} // namespace

void SetKeyObserver(KeyObserver observer)
{
    keyObserver.store(observer);
}

void SetFocusObserver(FocusObserver observer)
{
    focusObserver.store(observer);
}

void SetLogSink(LogSink sink)
{
    logSink.store(sink);
}

// Without a sink the text is discarded.
void Report(int level, const std::string& text)
{
    if (const LogSink sink = logSink.load())
        sink(level, text);
}

// Brings up SDL video, falling back to the dummy driver, and makes the calling thread the window
// thread. Further calls return true and change nothing, even from another thread.
bool Initialize()
{
    if (initialized.load())
        return true;
    // SDL reads the hint while it starts the video subsystem, so it has to be set before that.
    if (NoDisplayNamed())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // Kept even if the fallback below succeeds, so GetLastError can still tell why the display
        // was not used. A driver named through SDL_VIDEODRIVER is taken as a firm choice, and its
        // failure is final.
        lastError = SDL_GetError();
        // A display is named but cannot be reached: run without one rather than not at all.
        if (std::getenv("SDL_VIDEODRIVER"))
            return false;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            lastError = SDL_GetError();
            return false;
        }
    }
    const Uint32 type = SDL_RegisterEvents(1);
    if (type == static_cast<Uint32>(-1)) {
        lastError = "no user event type left";
        // Undoes the start of the video subsystem, so that a failed call leaves nothing running
        // and can be repeated.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // The event type and thread id are stored before the initialized flag, so a thread that sees
    // the flag set also sees both values.
    userEventType.store(type);
    windowThreadId.store(GetCurrentThreadId());
    initialized.store(true);
    return true;
}

bool IsInitialized()
{
    return initialized.load();
}

std::string GetLastError()
{
    return lastError;
}

void SetLastError(const std::string& text)
{
    lastError = text;
}

// Empty before Initialize has succeeded.
std::string GetVideoDriverName()
{
    const char* name = initialized.load() ? SDL_GetCurrentVideoDriver() : nullptr;
    return name ? name : "";
}

uint32_t GetCurrentThreadId()
{
    // The kernel's thread id, asked for once per thread and then remembered, as IsWindowThread
    // runs on every message read.
    static thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
    return id;
}

// False for every thread until Initialize has succeeded.
bool IsWindowThread()
{
    return initialized.load() && GetCurrentThreadId() == windowThreadId.load();
}

// Returns 0 when called off the window thread or when SDL cannot make the window; in the second
// case GetLastError holds SDL's reason.
WindowHandle CreateWindow(const std::string& titleUtf8, int clientWidth, int clientHeight, uint32_t style)
{
    if (!IsWindowThread())
        return 0;
    // Windows start hidden; they appear with Show.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    // Only a real driver can give a window a GL surface. The device's back
    // buffer is drawn straight into it: the depth and stencil of its depth
    // surface (24 and 8 bits) are the window's, chosen with its visual.
    if (HasRealVideoDriver()) {
        flags |= SDL_WINDOW_OPENGL;
        // The attributes take effect when a window is created, so they must be set before
        // SDL_CreateWindow below.
        SetGlSurfaceAttributes();
    }
    if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (!(style & WS_CAPTION))
        flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* sdl = SDL_CreateWindow(titleUtf8.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       clientWidth, clientHeight, flags);
    if (!sdl) {
        lastError = SDL_GetError();
        return 0;
    }
    // Taken only now, so that other threads are not held up while the window is being created.
    // Until the entry in handlesBySdlId exists, events for the new window find no handle.
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowHandle handle = nextHandle++;
    WindowRecord& record = windows[handle];
    record.sdl = sdl;
    record.title = titleUtf8;
    record.style = style;
    handlesBySdlId[SDL_GetWindowID(sdl)] = handle;
    return handle;
}

// Makes a handle with a procedure and user data but nothing on screen. Calls that need an SDL
// window do nothing or fail for it, while messages work as usual.
WindowHandle CreateMessageWindow(const std::string& titleUtf8)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowHandle handle = nextHandle++;
    windows[handle].title = titleUtf8;
    return handle;
}

// Removes the handle without sending any message. Messages still queued for it are harmless to
// dispatch, as SendMessage finds no record and returns 0.
void DestroyWindow(WindowHandle window)
{
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto it = windows.find(window);
        if (it == windows.end())
            return;
        sdl = it->second.sdl;
        // SDL's id has to be read while the SDL window still exists.
        if (sdl)
            handlesBySdlId.erase(SDL_GetWindowID(sdl));
        windows.erase(it);
    }
    // Done after the record is gone and the lock released, so other threads can no longer look the
    // window up while it is being torn down.
    if (sdl)
        SDL_DestroyWindow(sdl);
}

bool IsWindow(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return FindLocked(window) != nullptr;
}

void* GetSdlWindow(WindowHandle window)
{
    return SdlWindow(window);
}

// The pointer is only stored; whoever sets it keeps ownership, and DestroyWindow does not free it.
void SetUserData(WindowHandle window, void* data)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    if (WindowRecord* record = FindLocked(window))
        record->userData = data;
}

void* GetUserData(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowRecord* record = FindLocked(window);
    return record ? record->userData : nullptr;
}

// Returns the procedure used before, so that the new one can pass messages on to it. Null comes
// back only for an unknown window; passing null restores the default.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    WindowRecord* record = FindLocked(window);
    if (!record)
        return nullptr;
    const WindowProcedure previous = record->procedure;
    record->procedure = procedure ? procedure : DefaultWindowProcedure;
    return previous;
}

WindowProcedure GetWindowProcedure(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowRecord* record = FindLocked(window);
    return record ? record->procedure : nullptr;
}

// The end of the chain for unhandled messages. Note that a drop's id travels in wParam and a
// command's in lParam. Copied data needs no case here because DispatchMessage frees it.
int32_t DefaultWindowProcedure(WindowHandle, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    // Nobody took the dropped files or the copied block: free them.
    if (message == WM_DROPFILES)
        ReleaseDrop(wParam);
    else if (message == WM_DDE_EXECUTE)
        ReleaseCommand(lParam);
    return 0;
}

// Usable from any thread. The message goes through SDL's event queue, which makes it safe to hand
// over and wakes a window thread waiting in SDL; PeekMessage later unpacks it through
// TranslateEvent.
bool PostMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    const uint32_t type = userEventType.load();
    if (!type || !IsWindow(window))
        return false;
    SDL_Event event;
    SDL_zero(event);
    event.type = type;
    event.user.windowID = window;
    event.user.code = static_cast<Sint32>(message);
    event.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(wParam));
    event.user.data2 = reinterpret_cast<void*>(static_cast<uintptr_t>(lParam));
    // Anything but 1 means the event was not queued, either filtered out or failed.
    if (SDL_PushEvent(&event) != 1)
        return false;
    {
        std::lock_guard<std::mutex> lock(postedMutex);
        // Set after the event has been pushed, so a thread woken by the flag finds the event
        // already there.
        posted = true;
    }
    postedCondition.notify_one();
    return true;
}

// Calls the procedure at once, on the calling thread, whichever that is. An unknown window gives
// 0.
int32_t SendMessage(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    WindowProcedure procedure = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const WindowRecord* record = FindLocked(window);
        if (!record)
            return 0;
        // Copied out so that the lock is free during the call; the procedure may then use other
        // functions here, even DestroyWindow on its own window, without blocking itself.
        procedure = record->procedure;
    }
    return procedure(window, message, wParam, lParam);
}

// Never waits: false means there is nothing to read, or the caller is not the window thread.
bool PeekMessage(Message& message)
{
    if (!IsWindowThread())
        return false;
    SDL_Event event;
    // Stops at the first event that yields a message, since many yield none. Later events stay
    // with SDL, so key and button states do not run ahead of the messages by more than one event.
    while (pendingMessages.empty() && SDL_PollEvent(&event))
        TranslateEvent(event);
    if (pendingMessages.empty())
        return false;
    message = pendingMessages.front();
    pendingMessages.pop_front();
    return true;
}

void WaitMessage()
{
    // Messages already translated are invisible to SDL, so waiting for it now would leave them
    // lying until the next event.
    if (!IsWindowThread() || !pendingMessages.empty())
        return;
    // SDL's drivers without a display (dummy, offscreen) have no event wait:
    // SDL_WaitEvent spins on them. Nothing comes from outside there, so a
    // short sleep between looks is enough.
    const char* const driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
        std::unique_lock<std::mutex> lock(postedMutex);
        // A post after this look sets the flag and ends the wait.
        if (!posted && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
            postedCondition.wait_for(lock, std::chrono::milliseconds(kHeadlessWaitMs), [] { return posted; });
        // One clearing covers all posts so far; the caller is expected to read until PeekMessage
        // returns false before it waits again.
        posted = false;
        return;
    }
    // With a null argument SDL leaves the event in its queue, where PeekMessage will pick it up.
    SDL_WaitEvent(nullptr);
}

// Adds WM_CHAR for the four keys below, for which SDL sends no text event. Other characters come
// from TranslateTextEvent, so adding more keys here could deliver them twice.
void TranslateMessage(const Message& message)
{
    if (message.message != WM_KEYDOWN)
        return;
    switch (message.wParam) {
    case VK_RETURN:
    case VK_BACK:
    case VK_TAB:
    case VK_ESCAPE:
        // Right after the key press, before anything queued later.
        pendingMessages.push_front(Message{message.window, WM_CHAR, message.wParam, message.lParam});
        break;
    default: break;
    }
}

// Runs the procedure and then frees the block of a WM_COPYDATA message. A receiver must therefore
// fetch the data with QueryCopyData while it handles the message; afterwards the id is no longer
// known.
int32_t DispatchMessage(const Message& message)
{
    const int32_t result = SendMessage(message.window, message.message, message.wParam, message.lParam);
    if (message.message == WM_COPYDATA) {
        std::lock_guard<std::mutex> lock(registryMutex);
        copyBlocks.erase(message.lParam);
    }
    return result;
}

void SetTitle(WindowHandle window, const std::string& titleUtf8)
{
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        WindowRecord* record = FindLocked(window);
        if (!record)
            return;
        record->title = titleUtf8;
        // The pointer is taken out under the lock and used after it, here and in the setters
        // below, so SDL is not called with the registry locked.
        sdl = record->sdl;
    }
    if (sdl)
        SDL_SetWindowTitle(sdl, titleUtf8.c_str());
}

std::string GetTitle(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowRecord* record = FindLocked(window);
    return record ? record->title : std::string();
}

// Fails for unknown and message-only windows and then leaves width and height as they were.
bool GetClientSize(WindowHandle window, int& width, int& height)
{
    SDL_Window* sdl = SdlWindow(window);
    if (!sdl)
        return false;
    SDL_GetWindowSize(sdl, &width, &height);
    return true;
}

void SetClientSize(WindowHandle window, int width, int height)
{
    if (SDL_Window* sdl = SdlWindow(window))
        SDL_SetWindowSize(sdl, width, height);
}

bool GetPosition(WindowHandle window, int& x, int& y)
{
    SDL_Window* sdl = SdlWindow(window);
    if (!sdl)
        return false;
    SDL_GetWindowPosition(sdl, &x, &y);
    return true;
}

void SetPosition(WindowHandle window, int x, int y)
{
    if (SDL_Window* sdl = SdlWindow(window))
        SDL_SetWindowPosition(sdl, x, y);
}

void GetBorderSizes(WindowHandle window, int& top, int& left, int& bottom, int& right)
{
    top = left = bottom = right = 0;
    if (SDL_Window* sdl = SdlWindow(window)) {
        // SDL cannot always tell the border sizes, for instance without a window manager; they
        // then count as zero. Its order is top, left, bottom, right.
        if (SDL_GetWindowBordersSize(sdl, &top, &left, &bottom, &right) != 0)
            top = left = bottom = right = 0;
    }
}

uint32_t GetStyle(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowRecord* record = FindLocked(window);
    return record ? record->style : 0;
}

void SetStyle(WindowHandle window, uint32_t style)
{
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        WindowRecord* record = FindLocked(window);
        if (!record)
            return;
        // Recorded even if there is no SDL window to apply it to.
        record->style = style;
        sdl = record->sdl;
    }
    if (sdl)
        ApplyStyle(sdl, style);
}

bool IsTopMost(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const WindowRecord* record = FindLocked(window);
    return record && record->topMost;
}

// The flag is kept in the record because IsTopMost answers from there, not from SDL.
void SetTopMost(WindowHandle window, bool topMost)
{
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        WindowRecord* record = FindLocked(window);
        if (!record)
            return;
        record->topMost = topMost;
        sdl = record->sdl;
    }
    if (sdl)
        SDL_SetWindowAlwaysOnTop(sdl, topMost ? SDL_TRUE : SDL_FALSE);
}

void Minimize(WindowHandle window)
{
    if (SDL_Window* sdl = SdlWindow(window))
        SDL_MinimizeWindow(sdl);
}

void Show(WindowHandle window)
{
    if (SDL_Window* sdl = SdlWindow(window))
        SDL_ShowWindow(sdl);
}

void Hide(WindowHandle window)
{
    if (SDL_Window* sdl = SdlWindow(window))
        SDL_HideWindow(sdl);
}

bool IsVisible(WindowHandle window)
{
    SDL_Window* sdl = SdlWindow(window);
    return sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);
}

void BringToForeground(WindowHandle window)
{
    if (SDL_Window* sdl = SdlWindow(window))
        SDL_RaiseWindow(sdl);
}

// Off for a new window; files dropped while it is off are thrown away in CompleteDrop.
void AcceptDroppedFiles(WindowHandle window, bool accept)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    if (WindowRecord* record = FindLocked(window))
        record->acceptFiles = accept;
}

bool IsMouseInClient(WindowHandle window)
{
    SDL_Window* sdl = SdlWindow(window);
    return sdl && SDL_GetMouseFocus() == sdl;
}

// A null cursor leaves the present one in place. The check for this layer's own cursors must come
// first, since casting one of them to an SDL cursor would make SDL read a foreign object.
void SetCurrentCursor(CursorHandle cursor)
{
    if (!cursor)
        return;
    // This layer's own cursors are not SDL's.
    if (IsProcessCursor(cursor))
        GetScriptedMouse().current = cursor;
    else
        SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
}

void SetClassCursor(CursorHandle cursor)
{
    if (IsMouseScripted())
        ++GetScriptedMouse().classCursorSets;
    // Only remembered here: it shows the next time the mouse enters a window, or when someone
    // passes it to SetCurrentCursor.
    classCursor = cursor;
}

CursorHandle GetClassCursor()
{
    return classCursor;
}

// Copies the files out and keeps the original, so it can be asked repeatedly until ReleaseDrop.
bool QueryDrop(uint32_t drop, DropInfo& info)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto it = drops.find(drop);
    if (it == drops.end())
        return false;
    info = it->second;
    return true;
}

// An id that is unknown or already released is ignored.
void ReleaseDrop(uint32_t drop)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    drops.erase(drop);
}

// On the window thread the receiver has handled the data by the time this returns. From any other
// thread the message is only queued, and true means no more than that. The bytes are copied first,
// so the caller may reuse its buffer at once.
bool SendCopyData(WindowHandle target, WindowHandle sender, uint32_t tag, const std::vector<uint8_t>& data)
{
    uint32_t block = 0;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        if (!FindLocked(target))
            return false;
        block = nextBlock++;
        // Stored before the message goes out, so the receiver can find the block however soon it
        // runs.
        copyBlocks[block] = CopyBlock{tag, data};
    }
    if (IsWindowThread()) {
        DispatchMessage(Message{target, WM_COPYDATA, sender, block});
        return true;
    }
    if (PostMessage(target, WM_COPYDATA, sender, block))
        return true;
    std::lock_guard<std::mutex> lock(registryMutex);
    // The message will never be dispatched, which is where the block would otherwise be freed.
    copyBlocks.erase(block);
    return false;
}

// Hands out a copy, which stays usable after DispatchMessage has freed the block. False, with both
// outputs untouched, for an unknown id.
bool QueryCopyData(uint32_t block, uint32_t& tag, std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto it = copyBlocks.find(block);
    if (it == copyBlocks.end())
        return false;
    tag = it->second.tag;
    data = it->second.data;
    return true;
}

bool ShowOpenFileDialog(WindowHandle, const std::string&, const std::string&, std::string&)
{
    return false;
}

bool ShowSaveFileDialog(WindowHandle, const std::string&, const std::string&, std::string&)
{
    return false;
}

} // namespace WND
