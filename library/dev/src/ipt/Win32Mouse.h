/*
 * Presents the mouse of one window to the input system as a device with small polled controls
 * around it. The button, wheel and relative-axis controls store no input themselves: they hold a
 * reference to the mouse and an index or direction. The mouse keeps its data twice, as a buffer
 * shared with the window thread and as a state for the loop thread, and position reads pick one by
 * the calling thread. Controls refer to the mouse without owning it, so it must outlive them.
 */
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/ipt/Win32MouseState.h"

namespace SYS { class Window; }

namespace IPT {

// Declared early because the control classes below hold references to it before its definition.
class Win32Mouse;

// Device slot of a button to its index in the window-message order.
int32_t MouseSlotToStateIndex(int32_t slot);

// Takes the index in message order, whereas Win32MouseButtonDoubleClicked takes the device slot.
// Both are int32_t, so passing the wrong one still compiles; MouseSlotToStateIndex converts from
// slot to index.
class Win32MouseButtonOn : public BinaryHardwareControl_ABC
{
public:
    Win32MouseButtonOn(Win32Mouse& mouse, int32_t stateIndex) : mouse(mouse), stateIndex(stateIndex) {}

    bool IsOn() const override;
    BinaryControl_ABC* GetDoubleClicked() override;
    Device* GetDevice() const override;
    std::string GetName() const override;
    bool IsMouseControl() const { return true; }

private:
    Win32Mouse& mouse;
    int32_t stateIndex;
};

class Win32MouseButtonDoubleClicked : public BinaryHardwareControl_ABC
{
public:
    Win32MouseButtonDoubleClicked(Win32Mouse& mouse, int32_t slot) : mouse(mouse), slot(slot) {}

    bool IsOn() const override;
    // Asking a double-click control for its double-click form gives the same object back, so the
    // chain ends here.
    BinaryControl_ABC* GetDoubleClicked() override { return this; }
    Device* GetDevice() const override;
    int GetCode() const override { return slot; }
    std::string GetName() const override;
    bool IsMouseControl() const { return true; }

private:
    Win32Mouse& mouse;
    int32_t slot;
};

class Win32MouseWheel : public BinaryHardwareControl_ABC
{
public:
    Win32MouseWheel(Win32Mouse& mouse, int32_t direction) : mouse(mouse), direction(direction) {}

    bool IsOn() const override;
    Device* GetDevice() const override;
    std::string GetName() const override;
    int32_t GetDirection() const { return direction; }

private:
    Win32Mouse& mouse;
    int32_t direction;
};

class Win32MouseRelativeModeControl : public AnalogicHardwareControl
{
public:
    Win32MouseRelativeModeControl(Win32Mouse& mouse, std::size_t axis, float weight)
        : mouse(mouse), axis(axis), weight(weight)
    {
    }

    float GetValue() const override;
    Device* GetDevice() const override;

private:
    Win32Mouse& mouse;
    std::size_t axis;
    float weight;
};

// The mouse of the game window, built from its messages: the window thread
// fills the buffer, each frame's end takes it into the state the controls
// and scripts read.
class Win32Mouse : public MouseDevice
{
public:
    // Without a window nothing is heard and no cursor is shown.
    Win32Mouse(SYS::Window* window, bool doubleClicks);
    ~Win32Mouse() override;

    void ResetControls() override;
    BinaryControl_ABC* CreateDoubleClicked(int32_t slot) override;

    bool IsCursorShown() const override { return cursorShown; }
    void HideMouse() override;
    void ShowMouse() override;
    bool HasPosition() const override;
    int32_t GetX() const override;
    int32_t GetY() const override;
    int32_t GetDeltaX() const override { return GetAxisDelta(Win32MouseState::kAxisX); }
    int32_t GetDeltaY() const override { return GetAxisDelta(Win32MouseState::kAxisY); }
    uint32_t GetMessageIdleTime() const override;
    void SetPos(int32_t x, int32_t y) override;
    bool IsInRelativeMode() const override;
    void EnterRelativeMode() override;
    void ExitRelativeMode() override;
    bool HasAxis(int32_t slot) const override;
    bool HasButton(int32_t slot) const override;
    MouseCursor* CreateCurrentSystemCursor() override;
    MouseCursor* LoadCursorFile(const std::string& name) override;
    MouseCursor* CreateArrowCursor() override;
    MouseCursor* CreateAppStartingCursor() override;
    MouseCursor* CreateWaitCursor() override;
    MouseCursor* CreateTextCursor() override;
    MouseCursor* LoadCursorResource(int32_t id) override;

    void CreateControls();
    int32_t GetAxisPosition(std::size_t axis) const;
    int32_t GetAxisDelta(std::size_t axis) const;

    // Handed out without a lock, so it is for the loop thread.
    const Win32MouseState& GetState() const { return state; }
    // The buffer's own methods take its lock, but its inherited fields are public: code that
    // touches them directly must hold GetLock() meanwhile.
    Win32MouseMessageBuffer& GetBuffer() { return buffer; }
    SYS::Window* GetWindow() const { return window; }

private:
    void OnActivation();
    BL::CbkReturnType OnMessage(uint32_t message, uint32_t wParam, uint32_t lParam, int* result);
    // Raises or lowers the window thread's display count to match the flag.
    void ApplyCursorShown(bool shown);
    bool OnLoopThread() const { return std::this_thread::get_id() == loopThread; }
    // The state on the loop thread; the buffer (locked) elsewhere.
    int32_t ReadPosition(std::size_t axis) const;
    MouseCursor* SystemCursor(uint32_t id);
    uint32_t Handle() const;

    SYS::Window* window;
    // A scoped_connection disconnects when it is destroyed or assigned over.
    boost::signals2::scoped_connection activationConnection;
    boost::signals2::scoped_connection messageConnection;
    bool suspendedByDeactivation = false;
    // The first take after entering: what was queued before the recentring
    // is dropped.
    bool entryPending = false;
    bool cursorShown = true;
    float savedX = 0.0f;
    float savedY = 0.0f;
    bool relative = false;
    Win32MouseState state;
    // Mutable so that const reads such as ReadPosition can take the lock, which GetLock() hands
    // out only from a non-const buffer.
    mutable Win32MouseMessageBuffer buffer;
    mutable std::recursive_mutex relativeLock;
    // Const, so threads may compare against it without a lock.
    const std::thread::id loopThread;
};

} // namespace IPT
