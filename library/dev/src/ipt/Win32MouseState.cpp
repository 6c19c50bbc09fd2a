/*
 * Turns a window's mouse messages into snapshots that a frame loop takes one at a time. Initialize
 * has to run first: until it has made the buttons and axes, move and button messages are passed on
 * unhandled. ProcessMessages then updates the live state under the lock, and button changes also
 * queue a copy of it, up to a limit. TakeInto hands out the queued copies oldest first, then the
 * live state. Deltas and double-click flags are cleared once copied, so that one motion is not
 * delivered twice.
 */
#include "library/dev/src/ipt/InputClock.h"
#include "library/dev/src/ipt/IptLog.h"
#include "library/dev/src/ipt/Win32MouseState.h"

#include <cstdlib>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Window.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/MouseServices.h"

namespace IPT {

using namespace WIN;

namespace {

// Keeps indices 0 to 4, which ProcessMessages uses, valid on any system: a reported count of 3
// still gives 5 buttons.
constexpr std::size_t kMinimumButtons = 5;

enum ButtonKind
{
    kDown,
    kUp,
    kDouble
};

// ShowCursor returns the new display count, and the cursor is visible from 0 up. From a count of
// -3 the loop makes three calls, returning -2, -1 and 0.
void ShowCursorUntilVisible()
{
    while (WND::ShowCursor(true) < 0) {
    }
}

} // namespace

// The second initializer reads the first member, so lastMessageTime must stay declared before
// lastNonMoveMessageTime.
Win32MouseState::Win32MouseState() : lastMessageTime(Now()), lastNonMoveMessageTime(lastMessageTime) {}

Win32MouseState::~Win32MouseState() = default;

void Win32MouseState::ReadButtonsCapabilities()
{
    buttons.clear();
    int count = WND::GetSystemMetrics(SM_CMOUSEBUTTONS);
    SYS_LOG_INFO(logger, "Win32MouseState", "Detected %d mouse buttons", count);
    if (count < static_cast<int>(kMinimumButtons))
        count = static_cast<int>(kMinimumButtons);
    Button button;
    button.present = 1;
    buttons.assign(static_cast<std::size_t>(count), button);
}

void Win32MouseState::ReadWheelScrollLines()
{
    // Stays in force when the version test or the query fails.
    wheelLines = 3;
    const WND::VersionInfo version = WND::GetVersion();
    if (version.platformId == VER_PLATFORM_WIN32_NT && version.major >= 4) {
        uint32_t lines = 0;
        if (WND::GetWheelScrollLines(lines))
            wheelLines = lines;
    }
    // Older systems asked the "Magellan MSWHEEL" window; none runs here.
}

void Win32MouseState::CreateAxes()
{
    // Grows the list by three, so from an empty one kAxisWheel is the last valid index. Wheel
    // motion itself is kept in wheelDelta and wheelPosition, not in an Axis.
    axes.resize(axes.size() + 3);
    axes[kAxisX].present = 1;
    axes[kAxisY].present = 1;
}

void Win32MouseMessageBuffer::Initialize(SYS::Window* newWindow)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    window = newWindow;
    rollMessage = WND::RegisterWindowMessage("MSWHEEL_ROLLMSG");
    if (rollMessage != 0)
        ReadWheelScrollLines();
    ReadButtonsCapabilities();
    CreateAxes();
}

uint32_t Win32MouseMessageBuffer::WindowHandle() const
{
    return window ? window->GetHandle() : 0;
}

BL::CbkReturnType Win32MouseMessageBuffer::ProcessMessages(uint32_t message, uint32_t wParam, uint32_t lParam,
                                                           int* result)
{
    // Recursive, so a message that arrives on this thread while a window call below is still
    // running does not block on itself.
    std::lock_guard<std::recursive_mutex> guard(lock);
    bool move = false;
    bool consumed = false;
    switch (message) {
    case WM_WININICHANGE:
        if (wParam == SPI_SETWHEELSCROLLLINES) {
            ReadWheelScrollLines();
            consumed = true;
        }
        break;
    case WM_MOUSEMOVE: consumed = MoveMessage(lParam); move = true; break;
    case WM_LBUTTONDOWN: consumed = ButtonMessage(0, kDown); break;
    case WM_LBUTTONUP: consumed = ButtonMessage(0, kUp); break;
    case WM_LBUTTONDBLCLK: consumed = ButtonMessage(0, kDouble); break;
    case WM_RBUTTONDOWN: consumed = ButtonMessage(1, kDown); break;
    case WM_RBUTTONUP: consumed = ButtonMessage(1, kUp); break;
    case WM_RBUTTONDBLCLK: consumed = ButtonMessage(1, kDouble); break;
    case WM_MBUTTONDOWN: consumed = ButtonMessage(2, kDown); break;
    case WM_MBUTTONUP: consumed = ButtonMessage(2, kUp); break;
    case WM_MBUTTONDBLCLK: consumed = ButtonMessage(2, kDouble); break;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK: {
        // The extra buttons share their messages; the high word tells which one it was. Other
        // values leave the message unconsumed.
        const uint32_t which = HighWord(wParam);
        if (which != XBUTTON1 && which != XBUTTON2)
            break;
        const int kind = message == WM_XBUTTONDOWN ? kDown : message == WM_XBUTTONUP ? kUp : kDouble;
        consumed = ButtonMessage(which == XBUTTON1 ? 3 : 4, kind);
        break;
    }
    case WM_MOUSEWHEEL:
        // The high word is signed: 0xFF88 becomes -120, one notch backwards. With zero scroll
        // lines the message is still consumed but moves nothing.
        if (wheelLines > 0)
            WheelRule(static_cast<int16_t>(HighWord(wParam)));
        consumed = true;
        break;
    case WM_MOUSELEAVE:
        SYS_LOG_INFO(logger, "Win32MouseMessageBuffer", "Mouse left the window");
        inside = false;
        move = true;
        consumed = true;
        break;
    default:
        // The number is registered at run time, so it cannot be a case label. Without the test for
        // 0, a failed registration would make message 0 count as a wheel roll.
        if (rollMessage != 0 && message == rollMessage) {
            WheelRule(static_cast<int32_t>(wParam));
            consumed = true;
        }
        break;
    }
    if (!consumed)
        return BL::eCbkContinue;
    if (result)
        *result = 0;
    lastMessageTime = Now();
    if (!move)
        lastNonMoveMessageTime = lastMessageTime;
    return BL::eCbkStop;
}

bool Win32MouseMessageBuffer::MoveMessage(uint32_t lParam)
{
    if (axes.size() <= kAxisY)
        return false;
    // The halves are signed, since a captured mouse can be left of or above the client area:
    // 0xFFFB is -5.
    const int32_t x = static_cast<int16_t>(lParam & 0xFFFF);
    const int32_t y = static_cast<int16_t>(HighWord(lParam));
    Axis& ax = axes[kAxisX];
    Axis& ay = axes[kAxisY];
    // Against previous before it advances: see the accumulation rule.
    ax.delta += x - ax.previous;
    ay.delta += y - ay.previous;
    // previous trails current by one message. Starting from 0, moves to 10 and then 15 within one
    // take leave previous 10, current 15 and delta 10 + 15 = 25.
    ax.previous = ax.current;
    ay.previous = ay.current;
    WND::Rect client;
    WND::GetClientRect(WindowHandle(), client);
    const int32_t w = client.right - client.left;
    const int32_t h = client.bottom - client.top;
    const bool wasInside = inside;
    inside = x >= client.left && x < w && y >= client.top && y < h;
    // An empty client area keeps the coordinate rather than divide by zero.
    ax.current = w != 0 ? static_cast<int32_t>(static_cast<int64_t>(w) * x / w) : x;
    ay.current = h != 0 ? static_cast<int32_t>(static_cast<int64_t>(h) * y / h) : y;
    if (inside != wasInside) {
        if (inside) {
            SYS_LOG_INFO(logger, "Win32MouseMessageBuffer", "Mouse entered the window");
            // Win32 reports a leave once per request, so each entry has to ask again.
            WND::TrackMouseLeave(WindowHandle());
        } else {
            SYS_LOG_INFO(logger, "Win32MouseMessageBuffer", "Mouse left the window");
            // Visible outside the game window.
            ShowCursorUntilVisible();
        }
    }
    return true;
}

bool Win32MouseMessageBuffer::AnyButtonDown() const
{
    for (const Button& button : buttons)
        if (button.present && button.down)
            return true;
    return false;
}

bool Win32MouseMessageBuffer::ButtonMessage(std::size_t index, int kind)
{
    if (index >= buttons.size())
        return false;
    Button& button = buttons[index];
    switch (kind) {
    case kDown: {
        button.down = 1;
        const uint32_t handle = WindowHandle();
        // Capture keeps the moves and the release coming when the pointer is dragged out of the
        // window.
        WND::SetCapture(handle);
        if (WND::GetFocus() != handle)
            WND::SetFocus(handle);
        break;
    }
    case kUp:
        button.down = 0;
        // With two buttons held, releasing one keeps the capture for the other.
        if (!AnyButtonDown())
            WND::ReleaseCapture();
        break;
    default:
        button.doubleClicked = 1;
        // Windows sends the double-click message in place of the second down message, so it has to
        // count as a press too.
        button.down = 1;
        if (!AnyButtonDown())
            WND::ReleaseCapture();
        break;
    }
    KeepButtonChange();
    return true;
}

void Win32MouseMessageBuffer::KeepButtonChange()
{
    // When the queue is full the clearing below is skipped as well, so motion and double clicks
    // stay in the live state for a later take.
    if (kept.size() >= kMaximumKept)
        return;
    kept.push_back(static_cast<const Win32MouseState&>(*this));
    // What the kept state carries is not counted again by the next take.
    for (Button& button : buttons)
        button.doubleClicked = 0;
    for (Axis& axis : axes)
        axis.delta = 0;
    wheelDelta = 0;
}

void Win32MouseMessageBuffer::ForEachState(const std::function<void(Win32MouseState&)>& change)
{
    // Held while the callback runs. The callback must not call TakeInto, which would pop from the
    // queue being walked.
    std::lock_guard<std::recursive_mutex> guard(lock);
    change(*this);
    for (Win32MouseState& state : kept)
        change(state);
}

void Win32MouseMessageBuffer::WheelRule(int32_t amount)
{
    // Partial notches add up. With 3 lines, amounts of 50, 50 and 50 do nothing twice, then reach
    // 150: one notch, remainder 30, position up by 3. Division truncates toward zero, so -150
    // gives -1 and -30.
    wheelRemainder += amount;
    if (std::abs(wheelRemainder) < WHEEL_DELTA)
        return;
    const int32_t notches = wheelRemainder / WHEEL_DELTA;
    wheelRemainder = wheelRemainder % WHEEL_DELTA;
    wheelPosition += notches * static_cast<int32_t>(wheelLines);
    wheelDelta = wheelPosition - wheelLastPosition;
    wheelLastPosition = wheelPosition;
}

void Win32MouseMessageBuffer::TakeInto(Win32MouseState& state)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A press and release in one frame give down = 1 on the first take, down = 0 on the second and
    // the live state on the third. Nothing is cleared here, because KeepButtonChange did so when
    // it queued the copy.
    if (!kept.empty()) {
        state = kept.front();
        kept.pop_front();
        return;
    }
    state = static_cast<const Win32MouseState&>(*this);
    for (Button& button : buttons)
        button.doubleClicked = 0;
    for (Axis& axis : axes)
        axis.delta = 0;
    wheelDelta = 0;
}

} // namespace IPT
