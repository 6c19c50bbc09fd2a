/*
 * Lets a GUI test play mouse and keyboard without hardware. A test sets keys, buttons and the
 * position through GuiInput, then runs Frame, which moves the clock on, has the manager read the
 * devices, calls the test's step and closes the frame. The devices keep their state in plain
 * fields, and their hardware reads do nothing, so what the test set is what the GUI finds.
 */
#pragma once

#include <cstdint>

#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace GUITEST {

// A key or button whose state the test sets: the input tests' own.
using HeldControl = TST::TestKey;

// Buttons 0 to 2 and the wheel slots 5 and 6 as held controls, the position
// as the test puts it.
class PointedMouse : public IPT::MouseDevice
{
public:
    PointedMouse();
    void ReadHardwareState() override {}
    bool IsCursorShown() const override { return shown; }
    void HideMouse() override { shown = false; }
    void ShowMouse() override { shown = true; }
    // Both coordinates start at -1, so there is no position until the test moves the mouse; (0, 0)
    // already counts as one.
    bool HasPosition() const override { return x >= 0 && y >= 0; }
    int32_t GetX() const override { return x; }
    int32_t GetY() const override { return y; }
    // The deltas stay 0 even after a move: code under test sees movement only as a changed
    // position.
    int32_t GetDeltaX() const override { return 0; }
    int32_t GetDeltaY() const override { return 0; }
    uint32_t GetMessageIdleTime() const override { return 0; }
    void SetPos(int32_t newX, int32_t newY) override
    {
        x = newX;
        y = newY;
    }
    bool IsInRelativeMode() const override { return false; }
    void EnterRelativeMode() override {}
    void ExitRelativeMode() override {}
    bool HasAxis(int32_t) const override { return false; }
    // Leaves out the wheel: slots 5 and 6 have controls but are not reported as buttons.
    bool HasButton(int32_t slot) const override { return slot >= 0 && slot < 3; }
    IPT::MouseCursor* CreateCurrentSystemCursor() override { return nullptr; }
    IPT::MouseCursor* LoadCursorFile(const std::string&) override { return nullptr; }
    IPT::MouseCursor* CreateArrowCursor() override { return nullptr; }
    IPT::MouseCursor* CreateAppStartingCursor() override { return nullptr; }
    IPT::MouseCursor* CreateWaitCursor() override { return nullptr; }
    IPT::MouseCursor* CreateTextCursor() override { return nullptr; }
    IPT::MouseCursor* LoadCursorResource(int32_t) override { return nullptr; }

    // Use only with slots 0, 1, 2, 5 and 6, which the constructor fills with held controls; the
    // cast is unchecked.
    HeldControl& Button(int32_t slot) const { return static_cast<HeldControl&>(*GetBinaryControlAt(slot)); }

    int32_t x = -1;
    int32_t y = -1;
    bool shown = true;
};

// Every named key is a held control; text mode is recorded.
class HeldKeyboard : public IPT::KeyboardDevice_ABC
{
public:
    HeldKeyboard();
    void ReadHardwareState() override {}
    bool IsToggled(uint32_t) const override { return false; }
    bool GetKeyDisplayName(int32_t, std::string& text) const override
    {
        text = "Unknown Key";
        return false;
    }
    void SimulateKeyPress(int32_t, int32_t) override {}
    void EnterAsciiInputMode(AsciiInputConsumer consumer, void* userData) override
    {
        textConsumer = consumer;
        textUser = userData;
    }
    void ExitAsciiInputMode() override
    {
        textConsumer = nullptr;
        textUser = nullptr;
    }
    void BlockHeldKeys() override {}
    bool IsKeyDown(int32_t slot) const override { return slot >= 0 && slot < 255 && Key(slot).IsOn(); }
    HeldControl& Key(int32_t slot) const { return static_cast<HeldControl&>(*GetBinaryControlAt(slot)); }
    // As the window thread would hand a typed character over.
    bool Type(uint32_t code) { return textConsumer && textConsumer(code, 0, eCharacter, textUser); }

    AsciiInputConsumer textConsumer = nullptr;
    void* textUser = nullptr;
};

class GuiDeviceManager : public IPT::Win32DeviceManager
{
public:
    // The unchecked casts here and below hold because ScanDevices installs exactly these two
    // types, so call them only after the manager is initialised.
    PointedMouse& Mouse() { return static_cast<PointedMouse&>(GetMouse()); }
    HeldKeyboard& Keyboard() { return static_cast<HeldKeyboard&>(GetKeyboard()); }

protected:
    bool ScanDevices() override;
};

// Installs the test devices as the global input on a manual frame clock.
class GuiInput
{
public:
    enum : int32_t
    {
        kEscape = 1,
        kTab = 15,
        kEnter = 28,
        kLeftShift = 0x2A,
        kSpace = 57,
    };

    GuiInput();
    ~GuiInput();
    // Not copyable, since the timer keeps the address of this object's clock.
    GuiInput(const GuiInput&) = delete;
    GuiInput& operator=(const GuiInput&) = delete;

    GuiDeviceManager& Manager() { return *manager; }
    PointedMouse& Mouse() { return manager->Mouse(); }
    HeldKeyboard& Keyboard() { return manager->Keyboard(); }
    // Nothing in this class clears the flag again, so a test lets go of the key with Hold(key,
    // false).
    void Hold(int32_t key, bool on = true) { Keyboard().Key(key).on = on; }
    void HoldButton(int32_t button, bool on = true) { Mouse().Button(button).on = on; }
    void MoveTo(int32_t x, int32_t y) { Mouse().SetPos(x, y); }

    // One loop frame: the devices read, the step runs, the frame ends.
    template <class Step>
    void Frame(Step step)
    {
        BeginFrame();
        step();
        EndFrame();
    }
    void BeginFrame();
    void EndFrame();
    uint32_t Now() const { return now; }
    // Moves only the counter. The clock follows at the next BeginFrame, which adds its own 16 ms:
    // Advance(500) on a new object makes the first frame run at 1000 + 500 + 16 = 1516.
    void Advance(uint32_t ms) { now += ms; }

private:
    TST::ManualClock clock;
    // Not owned here: the device manager singleton holds it, and the destructor ends it through
    // DestroyInstance.
    GuiDeviceManager* manager;
    uint32_t now = 1000;
};

} // namespace GUITEST
