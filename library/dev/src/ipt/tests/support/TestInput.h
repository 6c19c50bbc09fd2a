#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/JoypadDevice.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/testsupport/ManualClock.h"

namespace TST {

// A key or button whose state the test sets.
class TestKey : public IPT::BinaryHardwareControl_ABC
{
public:
    TestKey(IPT::Device& device, int32_t slot) : device(device), slot(slot) {}

    bool IsOn() const override { return on; }
    IPT::Device* GetDevice() const override { return &device; }
    int GetCode() const override { return slot; }
    std::string GetName() const override { return device.GetBinaryControlName(*this); }

    bool on = false;

private:
    IPT::Device& device;
    int32_t slot;
};

class TestAxis : public IPT::AnalogicHardwareControl
{
public:
    TestAxis(IPT::Device& device, int32_t slot) : device(device), slot(slot) {}

    float GetValue() const override { return value; }
    IPT::Device* GetDevice() const override { return &device; }
    int GetCode() const override { return slot; }

    float value = 0.0f;

private:
    IPT::Device& device;
    int32_t slot;
};

// Every named slot is a test key; the others stay empty controls.
class TestKeyboard : public IPT::KeyboardDevice_ABC
{
public:
    TestKeyboard();
    void ReadHardwareState() override {}
    bool IsToggled(uint32_t) const override { return false; }
    bool GetKeyDisplayName(int32_t, std::string& text) const override
    {
        text = "Unknown Key";
        return false;
    }
    void SimulateKeyPress(int32_t, int32_t) override {}
    void EnterAsciiInputMode(AsciiInputConsumer, void*) override {}
    void ExitAsciiInputMode() override {}
    void BlockHeldKeys() override {}
    bool IsKeyDown(int32_t slot) const override { return slot >= 0 && slot < 255 && Key(slot).IsOn(); }
    TestKey& Key(int32_t slot) const { return static_cast<TestKey&>(*GetBinaryControlAt(slot)); }
};

class TestJoypad : public IPT::JoypadDevice_ABC
{
public:
    TestJoypad();
    void ReadHardwareState() override {}
    std::string GetInstanceName() const override { return "Test joypad"; }
    TestAxis& Axis(int32_t slot) const { return static_cast<TestAxis&>(*GetAnalogicControlAt(slot)); }
};

// The Win32 manager with a test keyboard and a number of test joypads in
// place of the enumeration.
class TestDeviceManager : public IPT::Win32DeviceManager
{
public:
    explicit TestDeviceManager(std::size_t joypadCount) : joypadCount(joypadCount) {}

    TestKeyboard& Keyboard() { return static_cast<TestKeyboard&>(GetKeyboard()); }
    TestJoypad& Joypad(std::size_t index) { return static_cast<TestJoypad&>(GetJoypad(index)); }

protected:
    bool ScanDevices() override;

private:
    std::size_t joypadCount;
};

// Installs a test manager as the global one on a manual frame clock and
// steps loop frames. Key codes as DirectInput numbers them.
class TestInput
{
public:
    enum : int32_t
    {
        kEscape = 1,
        kTab = 15,
        kW = 17,
        kLeftCtrl = 0x1D,
        kA = 30,
        kS = 31,
        kLeftShift = 0x2A,
        kB = 48,
        kC = 46,
        kF2 = 60,
    };

    explicit TestInput(std::size_t joypadCount = 0);
    ~TestInput();
    TestInput(const TestInput&) = delete;
    TestInput& operator=(const TestInput&) = delete;

    TestDeviceManager& Manager() { return *manager; }
    TestKeyboard& Keyboard() { return manager->Keyboard(); }
    TestKey& Key(int32_t slot) { return manager->Keyboard().Key(slot); }
    void Hold(int32_t slot, bool on = true) { Key(slot).on = on; }

    // A new loop frame at this time of the frame timer (milliseconds).
    void BeginFrame(uint32_t now);
    void EndFrame();
    // BeginFrame, then EndFrame.
    void Frame(uint32_t now);

private:
    ManualClock clock;
    TestDeviceManager* manager;
};

} // namespace TST
