/*
 * Reads the game window's keyboard through DirectInput for key controls and passes window messages
 * to a text consumer while text is typed. ReadHardwareState fills current, overlays simulated
 * presses and removes blocked keys; UpdateControls then keeps the result as previous. IsKeyDown is
 * the gate for the key controls and reports nothing while a consumer is set or the window is
 * inactive. The consumer, its data and the suspended flag are shared with the window thread under
 * the text lock, while consumerCallLock covers the consumer's call itself.
 */
#include "library/dev/src/ipt/Win32Keyboard.h"
#include "library/dev/src/ipt/InputClock.h"
#include "library/dev/src/ipt/IptLog.h"

#include <cstring>

#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Window.h"
#include "platform/winconst/WinConstants.h"

namespace IPT {

namespace {

struct LockKey
{
    uint8_t virtualKey;
    uint8_t scanCode;
};

// The index is shared with toggles in Win32LedStateRestorer, so both must keep the same order and
// length.
const LockKey kLockKeys[3] = {{20, 58}, {144, 69}, {145, 70}};

} // namespace

bool Win32KeyboardKeyOn::IsOn() const
{
    return !keyboard.IsRawModeRequested() && keyboard.IsKeyDown(scanCode);
}

Device* Win32KeyboardKeyOn::GetDevice() const
{
    return &keyboard;
}

std::string Win32KeyboardKeyOn::GetName() const
{
    return keyboard.GetBinaryControlName(*this);
}

void Win32LedStateRestorer::Save()
{
    // The low bit of GetKeyState is the toggle state; the high bit would tell whether the key is
    // held.
    for (int i = 0; i < 3; ++i)
        toggles[i] = WinUser::GetKeyState(kLockKeys[i].virtualKey) & 1;
}

void Win32LedStateRestorer::Restore() const
{
    for (int i = 0; i < 3; ++i) {
        const LockKey& key = kLockKeys[i];
        // A simulated press flips the toggle, so a key already in the saved state must be skipped
        // or it would be changed away from it.
        if ((WinUser::GetKeyState(key.virtualKey) & 1) == toggles[i])
            continue;
        WinUser::keybd_event(key.virtualKey, key.scanCode, WinUser::kKeyEventExtendedKey, 0);
        WinUser::keybd_event(key.virtualKey, key.scanCode, WinUser::kKeyEventExtendedKey | WinUser::kKeyEventKeyUp,
                             0);
    }
}

Win32Keyboard::Win32Keyboard()
{
    FillEmptyControls();
}

Win32Keyboard::Win32Keyboard(std::unique_ptr<DInput::Device_ABC> deviceIn, const DInput::DeviceInstance& instanceIn,
                             SYS::Window* windowIn)
    : device(std::move(deviceIn)), instance(instanceIn), window(windowIn)
{
    SYS_LOG_DEBUG(logger, "Win32Keyboard", "Keyboard Init.");
    caps.size = sizeof caps;
    if (!device || !DInput::Succeeded(device->GetCapabilities(caps))) {
        SYS_LOG_ERROR(logger, "Win32Keyboard", "Keyboard \"%s\" not mounted.", instance.instanceName.c_str());
    } else {
        device->EnumObjects([this](const DInput::ObjectInstance& object) {
            if (!AcceptObject(object))
                SYS_LOG_WARN(logger, "Win32Keyboard", "Keyboard(%s) control(%s) init failed.",
                             instance.instanceName.c_str(), object.name.c_str());
            return true;
        });
        device->Acquire();
        // Set without the text lock: no window handler is connected yet, so no other thread can
        // reach this object through one.
        suspended = false;
        mounted = true;
        SYS_LOG_INFO(logger, "Win32Keyboard", "Keyboard \"%s\" mounted.", instance.instanceName.c_str());
    }
    FillEmptyControls();
    if (window)
        activationConnection = window->ConnectActivationHandler([this] { windowActive = window->IsActive(); });
    AttachToWindow();
}

Win32Keyboard::~Win32Keyboard()
{
    // Both handlers capture this, so they are disconnected before the device and the members they
    // use go away.
    activationConnection.disconnect();
    DetachFromWindow();
    if (device)
        device->Unacquire();
}

bool Win32Keyboard::AcceptObject(const DInput::ObjectInstance& object)
{
    return (object.typeBits & DInput::kObjButton) && CreateKeyControl(object);
}

bool Win32Keyboard::CreateKeyControl(const DInput::ObjectInstance& object)
{
    // Offset 255 and above have no slot.
    if (object.type != DInput::ObjectType::Key || object.offset >= 255)
        return false;
    delete binaryControls[object.offset];
    binaryControls[object.offset] = new Win32KeyboardKeyOn(*this, static_cast<int32_t>(object.offset));
    return true;
}

void Win32Keyboard::AttachToWindow()
{
    // The toggles found now are what ResetControls puts back later.
    restorer.Save();
    // Drops an earlier connection, so that attaching again does not deliver each message twice.
    messageConnection.disconnect();
    if (window)
        messageConnection = window->ConnectMessageHandler(
            [this](unsigned message, unsigned wParam, unsigned lParam, int* result) {
                return OnMessage(message, wParam, lParam, result);
            });
    // Only a keyboard with a device publishes its changes.
    if (device) {
        std::string error;
        if (sharedMemory.Open(kSharedMemoryName, sizeof(uint32_t), error)) {
            const uint32_t now = Now();
            // The block holds the time of the last key change. Writing it here gives readers a
            // valid start value before the first key is pressed.
            std::memcpy(sharedMemory.Data(), &now, sizeof now);
        } else {
            SYS_LOG_ERROR(logger, "Win32Keyboard", "Shared memory \"%s\" not usable: %s", kSharedMemoryName,
                          error.c_str());
        }
    }
    std::memset(simulated, 0, sizeof simulated);
}

void Win32Keyboard::DetachFromWindow()
{
    messageConnection.disconnect();
    sharedMemory.Close();
}

bool Win32Keyboard::HasTextConsumer() const
{
    std::lock_guard<std::mutex> hold(GetTextLock());
    return consumer != nullptr;
}

bool Win32Keyboard::IsSuspended() const
{
    std::lock_guard<std::mutex> hold(GetTextLock());
    return suspended;
}

void Win32Keyboard::SetSuspended(bool value)
{
    bool was;
    {
        // Old and new value are exchanged in one locked step, so of two threads asking for the
        // same change only one goes on to the device call. That call is made after the lock is
        // released.
        std::lock_guard<std::mutex> hold(GetTextLock());
        was = suspended;
        suspended = value;
    }
    if (!device)
        return;
    if (value && !was)
        device->Unacquire();
    else if (!value && was)
        device->Acquire();
}

void Win32Keyboard::ReadHardwareState()
{
    KeyboardDevice_ABC::ReadHardwareState();
    if (IsSuspended() || !device)
        return;
    // When neither polling nor acquiring works the keyboard cannot be read, so all keys count as
    // up instead of staying stuck in their last state.
    if (!DInput::Succeeded(device->Poll()) && !DInput::Succeeded(device->Acquire())) {
        std::memset(current, 0, sizeof current);
    } else {
        const DInput::Result result = device->GetDeviceState(sizeof current, current);
        if (result == DInput::kErrInputLost || result == DInput::kErrNotAcquired) {
            // The window lost the focus: no key is down here, and the next
            // read acquires the keyboard again once the focus is back.
            SYS_LOG_DEBUG(logger, "Win32Keyboard", "Keyboard lost with the focus (%x), acquired again on focus",
                          static_cast<unsigned>(result));
            std::memset(current, 0, sizeof current);
        } else if (!DInput::Succeeded(result)) {
            SYS_LOG_ERROR(logger, "Win32Keyboard", "Keyboard get device state failed %x",
                          static_cast<unsigned>(result));
        }
    }
    // Runs after the device read, so a simulated press wins over a key that is physically up. 255
    // includes the 0x80 bit that means down. A count of 3 holds the key for three reads; suspended
    // frames return earlier and use none up.
    for (int n = 0; n < 256; ++n) {
        if (simulated[n]) {
            current[n] = 255;
            --simulated[n];
        }
    }
    // Scan codes of typed text (passwords) stay out of the log.
    const bool typing = HasTextConsumer();
    bool changed = false;
    for (int n = 0; n < 256; ++n) {
        // Kept apart because current may be cleared below, while the release test and the log need
        // the value as read.
        const uint8_t read = current[n];
        // A key held when BlockHeldKeys ran stays hidden until it has been seen up once. Held key
        // 30 reads 0x80 and is cleared each frame; its first read of 0 lifts the block, and the
        // next press gets through.
        if (!(read & 0x80))
            blocked[n] = 0;
        else if (blocked[n] & 0x80)
            current[n] = 0;
        if (current[n] != previous[n])
            changed = true;
        if ((read & 0x80) && !typing)
            SYS_LOG_DEBUG(logger, "Win32Keyboard", "Key %d [ %x ] is down", n, n);
    }
    if (changed) {
        ResetIdleTime();
        if (sharedMemory.IsMapped()) {
            const uint32_t now = Now();
            std::memcpy(sharedMemory.Data(), &now, sizeof now);
        }
    }
}

void Win32Keyboard::UpdateControls()
{
    // A suspended keyboard reads nothing new, so previous stays as it was.
    if (!IsSuspended())
        std::memcpy(previous, current, sizeof previous);
}

void Win32Keyboard::ResetControls()
{
    KeyboardDevice_ABC::ResetControls();
    // The toggles are left alone during text input, where Caps Lock is the user's choice, and
    // while another window is active, because the simulated presses would go there.
    if (!HasTextConsumer() && windowActive && restoreLockKeys)
        restorer.Restore();
}

bool Win32Keyboard::IsKeyDown(int32_t scanCode) const
{
    if (scanCode < 0 || scanCode > 255 || HasTextConsumer() || !windowActive)
        return false;
    return (current[scanCode] & 0x80) != 0;
}

void Win32Keyboard::BlockHeldKeys()
{
    // Copies the held keys before clearing them; ReadHardwareState uses the copy to keep them up
    // until released.
    std::memcpy(blocked, current, sizeof blocked);
    std::memset(current, 0, sizeof current);
}

void Win32Keyboard::SimulateKeyPress(int32_t scanCode, int32_t frames)
{
    if (scanCode < 0 || scanCode > 255)
        return;
    // The count is kept in one byte, so frames must lie within 0 to 255. 0 cancels a running
    // simulation.
    simulated[scanCode] = static_cast<uint8_t>(frames);
}

bool Win32Keyboard::IsToggled(uint32_t virtualKey) const
{
    return (WinUser::GetKeyState(virtualKey) & 1) != 0;
}

bool Win32Keyboard::GetKeyDisplayName(int32_t scanCode, std::string& text) const
{
    // Only kOk counts, not other success codes. text is filled in either way, so callers may show
    // it without testing the result.
    if (!device || scanCode < 0 || device->GetKeyName(static_cast<uint32_t>(scanCode), text) != DInput::kOk) {
        text = "Unknown Key";
        return false;
    }
    return true;
}

void Win32Keyboard::RunInputCycle()
{
    if (DeviceManager* manager = DeviceManager::PeekInstance())
        manager->RunCycleWithinFrame();
}

void Win32Keyboard::EnterAsciiInputMode(AsciiInputConsumer newConsumer, void* userData)
{
    SYS_LOG_DEBUG(logger, "Win32Keyboard", "Keyboard enter ascii input mode");
    {
        std::lock_guard<std::mutex> hold(GetTextLock());
        // Entering again with the same consumer changes nothing, and the user data of the first
        // call stays in force.
        if (!window || consumer == newConsumer)
            return;
    }
    // No key command may stay active while text is typed.
    RunInputCycle();
    {
        std::lock_guard<std::mutex> hold(GetTextLock());
        // Data and consumer change under one lock, so OnMessage never pairs a consumer with
        // another one's data.
        consumerData = userData;
        consumer = newConsumer;
    }
    SetSuspended(true);
}

void Win32Keyboard::ExitAsciiInputMode()
{
    SYS_LOG_DEBUG(logger, "Win32Keyboard", "Keyboard exit ascii input mode");
    if (!window || !HasTextConsumer())
        return;
    SetSuspended(false);
    {
        std::lock_guard<std::mutex> hold(GetTextLock());
        // Cleared before waiting below: later messages then find no consumer, so only a call
        // already running is left to wait for. The text lock is released first, as OnMessage takes
        // the two locks in the opposite order.
        consumer = nullptr;
        consumerData = nullptr;
    }
    // A call in progress on the window thread ends before its receiver may go.
    { std::lock_guard<std::recursive_mutex> waitForCall(consumerCallLock); }
    // Takes over the toggles as typing left them, so a Caps Lock pressed during text input is not
    // undone by the next ResetControls.
    restorer.Save();
    RunInputCycle();
}

BL::CbkReturnType Win32Keyboard::OnMessage(unsigned message, unsigned wParam, unsigned lParam, int*)
{
    // Stopping these two messages keeps Windows from opening the window menu, which would
    // otherwise take the input when Alt or F10 is used.
    if (message == WIN::WM_SYSKEYUP)
        return BL::eCbkStop;
    if (message == WIN::WM_SYSCOMMAND && wParam == WIN::SC_KEYMENU)
        return BL::eCbkStop;
    if (message == WIN::WM_MOUSEMOVE)
        SetSuspended(true);
    else if (message == WIN::WM_KEYDOWN)
        SetSuspended(false);
    if (message != WIN::WM_CHAR && message != WIN::WM_KEYDOWN)
        return BL::eCbkContinue;
    // Taken before the consumer is looked up and held through its call, so ExitAsciiInputMode can
    // wait for it. It is recursive so that the consumer itself may end text mode from within the
    // call.
    std::lock_guard<std::recursive_mutex> calling(consumerCallLock);
    AsciiInputConsumer taker;
    void* data;
    {
        std::lock_guard<std::mutex> hold(GetTextLock());
        taker = consumer;
        data = consumerData;
    }
    if (!taker)
        return BL::eCbkContinue;
    ResetIdleTime();
    // The text lock is no longer held here, so the consumer may call keyboard methods that take
    // it. Its true result stops the message from going further.
    return taker(wParam, lParam, message == WIN::WM_CHAR ? eCharacter : eKey, data) ? BL::eCbkStop
                                                                                    : BL::eCbkContinue;
}

} // namespace IPT
