/*
 * Turns the window's mouse messages into values for the mouse controls and creates cursor objects.
 * Messages collect in buffer through OnMessage, and ResetControls takes them into state, which the
 * axis and button queries read until the next take. The thread that built the mouse reads
 * positions from state, while other threads go to buffer under its lock. Relative mode hides the
 * cursor, clips it to the window and returns it to the client centre at each take, and is
 * suspended while the window is inactive.
 */
#include "library/dev/src/ipt/InputClock.h"
#include "library/dev/src/ipt/IptLog.h"
#include "library/dev/src/ipt/Win32Mouse.h"

#include <cmath>
#include <memory>

#include <boost/regex.hpp>

#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseCursor.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Window.h"
#include "platform/winconst/WinConstants.h"
#include "platform/window/MouseServices.h"

namespace IPT {

using namespace WIN;

namespace {

// Slots in binaryControls. The button order differs from that of Win32MouseState, where right
// comes before middle, so slots go through MouseSlotToStateIndex before they index a state.
enum : int32_t
{
    kButtonLeft = 0,
    kButtonMiddle = 1,
    kButtonRight = 2,
    kButtonX1 = 3,
    kButtonX2 = 4,
    kWheelUp = 5,
    kWheelDown = 6
};

bool HasCursorExtension(const std::string& name)
{
    // Compiled once on first use. The match is at the end of the name and ignores case: "hand.CUR"
    // has the extension, "hand.cur.bak" does not.
    static const boost::regex extension("\\.(cur|ani)$", boost::regex::perl | boost::regex::icase);
    return boost::regex_search(name, extension);
}

} // namespace

int32_t MouseSlotToStateIndex(int32_t slot)
{
    switch (slot) {
    case kButtonLeft: return 0;
    case kButtonMiddle: return 2;
    case kButtonRight: return 1;
    case kButtonX1: return 3;
    case kButtonX2: return 4;
    // The wheel slots have no button state, so they give -1 and callers must test for it before
    // indexing.
    default: return -1;
    }
}

bool Win32MouseButtonOn::IsOn() const
{
    const std::vector<Win32MouseState::Button>& buttons = mouse.GetState().buttons;
    // The size test covers states with fewer buttons than there are slots; a missing button is
    // simply up.
    return stateIndex >= 0 && static_cast<std::size_t>(stateIndex) < buttons.size() &&
           buttons[static_cast<std::size_t>(stateIndex)].down;
}

BinaryControl_ABC* Win32MouseButtonOn::GetDoubleClicked()
{
    const auto& controls = mouse.GetBinaryControls();
    // The control knows only its state index, so its slot is found by looking for itself in the
    // mouse. If it is in no slot, the caller gets the shared empty control instead of null.
    for (std::size_t slot = 0; slot < controls.size(); ++slot)
        if (controls[slot] == this)
            return mouse.CreateDoubleClicked(static_cast<int32_t>(slot));
    return &EmptyBinaryControl::GetShared();
}

Device* Win32MouseButtonOn::GetDevice() const
{
    return &mouse;
}

std::string Win32MouseButtonOn::GetName() const
{
    return "Mouse " + mouse.GetBinaryControlName(*this);
}

bool Win32MouseButtonDoubleClicked::IsOn() const
{
    const int32_t index = MouseSlotToStateIndex(slot);
    const std::vector<Win32MouseState::Button>& buttons = mouse.GetState().buttons;
    return index >= 0 && static_cast<std::size_t>(index) < buttons.size() &&
           buttons[static_cast<std::size_t>(index)].doubleClicked;
}

Device* Win32MouseButtonDoubleClicked::GetDevice() const
{
    return &mouse;
}

std::string Win32MouseButtonDoubleClicked::GetName() const
{
    return "Mouse " + mouse.GetBinaryControlName(*this);
}

bool Win32MouseWheel::IsOn() const
{
    const int32_t delta = mouse.GetState().wheelDelta;
    if (delta == 0)
        return false;
    // A wheel turn switches on just one of the two controls: a delta of 120 sets direction +1 and
    // leaves -1 off, and no turn sets neither.
    return direction < 1 ? delta < 0 : delta > 0;
}

Device* Win32MouseWheel::GetDevice() const
{
    return &mouse;
}

std::string Win32MouseWheel::GetName() const
{
    return mouse.GetBinaryControlName(*this);
}

float Win32MouseRelativeModeControl::GetValue() const
{
    if (!mouse.IsInRelativeMode())
        return 0.0f;
    // The weight is -1 or +1, so one signed delta feeds two one-sided controls. A delta of 5 on X
    // gives 0 in slot 0 and 5 in slot 1.
    const float value = static_cast<float>(mouse.GetAxisDelta(axis)) * weight;
    return value > 0.0f ? value : 0.0f;
}

Device* Win32MouseRelativeModeControl::GetDevice() const
{
    return &mouse;
}

// Must run on the thread that later runs the input cycle: its id is stored here and decides who
// may use state without a lock.
Win32Mouse::Win32Mouse(SYS::Window* window, bool doubleClicks)
    : window(window), loopThread(std::this_thread::get_id())
{
    const uint32_t handle = Handle();
    // Windows sends double-click messages only to windows whose class has this style. The existing
    // styles are kept by adding the bit to them.
    if (doubleClicks && handle)
        WND::SetClassStyle(handle, WND::GetClassStyle(handle) | CS_DBLCLKS);
    SYS_LOG_DEBUG(logger, "Win32Mouse", "Mouse Init.");
    // Windows reports the mouse leaving a window only when asked to.
    if (handle)
        WND::TrackMouseLeave(handle);
    buffer.Initialize(window);
    // The frame state has the buttons and axes from the start, not only after
    // the first take.
    buffer.TakeInto(state);
    CreateControls();
    mounted = true;
    SYS_LOG_DEBUG(logger, "Win32Mouse", "Mouse mounted.");
    FillEmptyControls();
    // Connected last, so that no message or activation change reaches a mouse whose buffer and
    // controls are not set up.
    if (window) {
        activationConnection = window->ConnectActivationHandler([this] { OnActivation(); });
        messageConnection = window->ConnectMessageHandler(
            [this](unsigned message, unsigned wParam, unsigned lParam, int* result) {
                return OnMessage(message, wParam, lParam, result);
            });
    }
}

Win32Mouse::~Win32Mouse()
{
    // The handlers capture this, so they are cut off before the rest of the object goes.
    activationConnection.disconnect();
    messageConnection.disconnect();
    window = nullptr;
}

uint32_t Win32Mouse::Handle() const
{
    return window ? window->GetHandle() : 0;
}

void Win32Mouse::CreateControls()
{
    // The second argument is the state index, not the slot, which is why middle gets 2 and right
    // gets 1.
    binaryControls[kButtonLeft] = new Win32MouseButtonOn(*this, 0);
    binaryControls[kButtonMiddle] = new Win32MouseButtonOn(*this, 2);
    binaryControls[kButtonRight] = new Win32MouseButtonOn(*this, 1);
    binaryControls[kButtonX1] = new Win32MouseButtonOn(*this, 3);
    binaryControls[kButtonX2] = new Win32MouseButtonOn(*this, 4);
    binaryControls[kWheelUp] = new Win32MouseWheel(*this, +1);
    binaryControls[kWheelDown] = new Win32MouseWheel(*this, -1);
    // Each axis takes two slots, negative direction first; HasAxis relies on this layout.
    analogicControls[0] = new Win32MouseRelativeModeControl(*this, Win32MouseState::kAxisX, -1.0f);
    analogicControls[1] = new Win32MouseRelativeModeControl(*this, Win32MouseState::kAxisX, +1.0f);
    analogicControls[2] = new Win32MouseRelativeModeControl(*this, Win32MouseState::kAxisY, -1.0f);
    analogicControls[3] = new Win32MouseRelativeModeControl(*this, Win32MouseState::kAxisY, +1.0f);
}

BinaryControl_ABC* Win32Mouse::CreateDoubleClicked(int32_t slot)
{
    // The device manager takes ownership, so the pointer returned is for use only and must not be
    // deleted by the caller.
    return DeviceManager::GetInstance()->KeepDoubleClicked(
        std::unique_ptr<BinaryControl_ABC>(new Win32MouseButtonDoubleClicked(*this, slot)));
}

BL::CbkReturnType Win32Mouse::OnMessage(uint32_t message, uint32_t wParam, uint32_t lParam, int* result)
{
    return buffer.ProcessMessages(message, wParam, lParam, result);
}

void Win32Mouse::OnActivation()
{
    // EnterRelativeMode and ExitRelativeMode take this lock again, which works because it is
    // recursive.
    std::lock_guard<std::recursive_mutex> guard(relativeLock);
    if (!window)
        return;
    // The flag separates a mode interrupted by losing the window from one that was never on, so
    // activation brings back only what was suspended here.
    if (!window->IsActive() && IsInRelativeMode() && !suspendedByDeactivation) {
        suspendedByDeactivation = true;
        ExitRelativeMode();
    } else if (window->IsActive() && suspendedByDeactivation) {
        suspendedByDeactivation = false;
        EnterRelativeMode();
    }
}

void Win32Mouse::ApplyCursorShown(bool shown)
{
    if (!window)
        return;
    // The display count belongs to the window thread.
    window->RunInWindowThread([shown] {
        // ShowCursor changes a counter and returns its new value; the cursor is visible from 0 up.
        // Hiding from a count of 2 passes 1 and 0 and stops at -1, so the result does not depend
        // on how often it was shown before.
        if (shown)
            while (WND::ShowCursor(true) < 0) {
            }
        else
            while (WND::ShowCursor(false) >= 0) {
            }
    });
}

void Win32Mouse::HideMouse()
{
    cursorShown = false;
    ApplyCursorShown(false);
}

void Win32Mouse::ShowMouse()
{
    cursorShown = true;
    ApplyCursorShown(true);
}

int32_t Win32Mouse::ReadPosition(std::size_t axis) const
{
    // The loop thread sees the position of its last take, unlocked. Other threads get the newest
    // buffered position instead. Both give -1 while the cursor is outside the window.
    if (OnLoopThread())
        return axis < state.axes.size() && state.inside ? state.axes[axis].current : -1;
    std::lock_guard<std::recursive_mutex> guard(buffer.GetLock());
    return axis < buffer.axes.size() && buffer.inside ? buffer.axes[axis].current : -1;
}

bool Win32Mouse::HasPosition() const
{
    return !IsInRelativeMode() && state.inside;
}

int32_t Win32Mouse::GetX() const
{
    // The cursor is pinned near the centre in relative mode, so its position means nothing and -1
    // is given.
    return IsInRelativeMode() ? -1 : ReadPosition(Win32MouseState::kAxisX);
}

int32_t Win32Mouse::GetY() const
{
    return IsInRelativeMode() ? -1 : ReadPosition(Win32MouseState::kAxisY);
}

int32_t Win32Mouse::GetAxisPosition(std::size_t axis) const
{
    return axis < state.axes.size() ? state.axes[axis].current : 0;
}

int32_t Win32Mouse::GetAxisDelta(std::size_t axis) const
{
    return axis < state.axes.size() ? state.axes[axis].delta : 0;
}

uint32_t Win32Mouse::GetMessageIdleTime() const
{
    // Unsigned subtraction keeps the difference right when the clock has wrapped past zero since
    // the last message.
    return Now() - state.lastMessageTime;
}

void Win32Mouse::SetPos(int32_t x, int32_t y)
{
    // Sets previous and current to the same point and clears the delta, so that a jump made by the
    // program does not count as mouse motion.
    const auto place = [x, y](Win32MouseState& target) {
        if (target.axes.size() <= Win32MouseState::kAxisY)
            return;
        Win32MouseState::Axis& ax = target.axes[Win32MouseState::kAxisX];
        Win32MouseState::Axis& ay = target.axes[Win32MouseState::kAxisY];
        ax.previous = ax.current = x;
        ay.previous = ay.current = y;
        ax.delta = ay.delta = 0;
    };
    // Off the loop thread the state is not ours: the next take carries it over.
    if (OnLoopThread())
        place(state);
    // The buffered states must move as well, or the next take would bring back the old position.
    buffer.ForEachState(place);
    int32_t sx = x, sy = y;
    // Converts the client position to screen coordinates in place. Without a successful conversion
    // the system cursor stays where it is.
    if (WND::ClientToScreen(Handle(), sx, sy))
        WND::SetCursorPos(sx, sy);
}

bool Win32Mouse::IsInRelativeMode() const
{
    std::lock_guard<std::recursive_mutex> guard(relativeLock);
    return relative;
}

void Win32Mouse::EnterRelativeMode()
{
    {
        std::lock_guard<std::recursive_mutex> guard(relativeLock);
        if (relative)
            return;
        cursorShown = false;
        // Read before relative is set, because GetX and GetY give -1 from then on.
        // ExitRelativeMode puts the cursor back at this point.
        savedX = static_cast<float>(GetX());
        savedY = static_cast<float>(GetY());
        WND::Rect area;
        // Keeps a fast movement from carrying the cursor out of the window between two
        // recentrings.
        if (WND::GetWindowRect(Handle(), area))
            WND::ClipCursor(&area);
        WND::Rect client;
        WND::GetClientRect(Handle(), client);
        // A client area of 800 by 600 puts the cursor at 400, 300, leaving room to move in every
        // direction.
        SetPos((client.right - client.left) / 2, (client.bottom - client.top) / 2);
        relative = true;
        // Tells the next ResetControls to discard motion that was queued before the cursor was
        // centred.
        entryPending = true;
    }
    // Outside the lock: waiting for the window thread while holding it would
    // block an activation handler that waits for it there.
    ApplyCursorShown(false);
}

void Win32Mouse::ExitRelativeMode()
{
    {
        std::lock_guard<std::recursive_mutex> guard(relativeLock);
        if (!relative)
            return;
        cursorShown = true;
        SetPos(static_cast<int32_t>(std::lround(savedX)), static_cast<int32_t>(std::lround(savedY)));
        // A null rectangle removes the clipping, so the cursor can leave the window again.
        WND::ClipCursor(nullptr);
        relative = false;
    }
    ApplyCursorShown(true);
}

void Win32Mouse::ResetControls()
{
    // A press that moves the focus out of a line edit ends text input, whose
    // cycle runs inside the frame: taking the next state there would spend
    // the click's release on no frame, and the button would never click.
    if (const DeviceManager* const devices = DeviceManager::PeekInstance();
        devices && devices->IsCyclingWithinFrame()) {
        MouseDevice::ResetControls();
        return;
    }
    uint32_t bufferedNonMove = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(buffer.GetLock());
        bufferedNonMove = buffer.lastNonMoveMessageTime;
    }
    // Motion alone does not count as activity.
    if (bufferedNonMove != state.lastNonMoveMessageTime)
        ResetIdleTime();
    buffer.TakeInto(state);
    {
        std::lock_guard<std::recursive_mutex> guard(relativeLock);
        if (relative) {
            WND::Rect client;
            WND::GetClientRect(Handle(), client);
            const int32_t cx = (client.right - client.left) / 2;
            const int32_t cy = (client.bottom - client.top) / 2;
            int32_t px = 0, py = 0;
            // Asks the system for the cursor's real place, which may be ahead of the last message
            // handled.
            WND::GetCursorPos(px, py);
            WND::ScreenToClient(Handle(), px, py);
            const int32_t dx = cx - px;
            const int32_t dy = cy - py;
            // Moves both ends of the buffered motion by the same amount as the cursor, so
            // recentring adds no motion. With the centre at 400 and the cursor at 410, dx is -10;
            // a move message then arriving for 400 matches the shifted current position.
            buffer.ForEachState([dx, dy](Win32MouseState& shifted) {
                if (shifted.axes.size() > Win32MouseState::kAxisY) {
                    shifted.axes[Win32MouseState::kAxisX].previous += dx;
                    shifted.axes[Win32MouseState::kAxisX].current += dx;
                    shifted.axes[Win32MouseState::kAxisY].previous += dy;
                    shifted.axes[Win32MouseState::kAxisY].current += dy;
                }
            });
            int32_t sx = cx, sy = cy;
            if (WND::ClientToScreen(Handle(), sx, sy))
                WND::SetCursorPos(sx, sy);
            if (entryPending) {
                // Entered again at the centre: moves queued before the
                // recentring give no motion in the first frame.
                entryPending = false;
                SetPos(cx, cy);
            }
        }
    }
    // The base step comes last, when state already holds the new input.
    MouseDevice::ResetControls();
}

bool Win32Mouse::HasAxis(int32_t slot) const
{
    std::size_t axis = 0;
    // Slots 0 and 1 are the two directions of X, 2 and 3 those of Y, as set up in CreateControls.
    if (slot == 0 || slot == 1)
        axis = Win32MouseState::kAxisX;
    else if (slot == 2 || slot == 3)
        axis = Win32MouseState::kAxisY;
    else
        return false;
    return axis < state.axes.size() && state.axes[axis].present;
}

bool Win32Mouse::HasButton(int32_t slot) const
{
    const int32_t index = MouseSlotToStateIndex(slot);
    return index >= 0 && static_cast<std::size_t>(index) < state.buttons.size() &&
           state.buttons[static_cast<std::size_t>(index)].present;
}

MouseCursor* Win32Mouse::SystemCursor(uint32_t id)
{
    void* const handle = WND::LoadSystemCursor(id);
    // Each call makes a new cursor object that is not kept here. Null means the system cursor
    // could not be loaded, so callers must test the result.
    return handle ? new Win32MouseCursor(handle, window) : nullptr;
}

MouseCursor* Win32Mouse::CreateCurrentSystemCursor()
{
    void* const handle = WND::GetCurrentCursor();
    // The platform's own object: shown, never destroyed here.
    return handle ? new Win32MouseCursor(handle, window, false) : nullptr;
}

MouseCursor* Win32Mouse::LoadCursorFile(const std::string& name)
{
    // A name without a known extension is taken as a static cursor: "hand" opens "hand.cur", while
    // "wait.ani" is used unchanged.
    const std::string path = HasCursorExtension(name) ? name : name + ".cur";
    std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(path));
    if (!file)
        return nullptr;
    const uint8_t* const data = reinterpret_cast<const uint8_t*>(file->GetData());
    // The size is the distance between the start and end pointers. The data belongs to file, so it
    // can be used only until this function returns.
    const std::size_t size = static_cast<std::size_t>(file->GetDataEnd() - file->GetData());
    void* const handle = CreateCursorFromFileBytes(data, size);
    // A missing file and bytes that give no cursor both end in null, so the caller cannot tell
    // them apart.
    return handle ? new Win32MouseCursor(handle, window) : nullptr;
}

MouseCursor* Win32Mouse::CreateArrowCursor()
{
    return SystemCursor(IDC_ARROW);
}

MouseCursor* Win32Mouse::CreateAppStartingCursor()
{
    return SystemCursor(IDC_APPSTARTING);
}

MouseCursor* Win32Mouse::CreateWaitCursor()
{
    return SystemCursor(IDC_WAIT);
}

MouseCursor* Win32Mouse::CreateTextCursor()
{
    return SystemCursor(IDC_IBEAM);
}

MouseCursor* Win32Mouse::LoadCursorResource(int32_t)
{
    // The program carries no cursor resources here.
    return nullptr;
}

} // namespace IPT
