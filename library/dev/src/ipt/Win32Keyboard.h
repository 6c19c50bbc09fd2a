#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include <boost/signals2/connection.hpp>

#include "platform/dinput/DirectInput.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/sys/CbkReturnType.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "platform/winuser/Keyboard.h"

namespace SYS { class Window; }

namespace IPT {

class Win32Keyboard;

class Win32KeyboardKeyOn : public BinaryHardwareControl_ABC
{
public:
    Win32KeyboardKeyOn(Win32Keyboard& keyboard, int32_t scanCode) : keyboard(keyboard), scanCode(scanCode) {}
    bool IsOn() const override;
    Device* GetDevice() const override;
    int GetCode() const override { return scanCode; }
    std::string GetName() const override;

private:
    Win32Keyboard& keyboard;
    int32_t scanCode;
};

// The lock toggles (Caps, Num and Scroll Lock) saved when play started, and
// put back when play changed them.
class Win32LedStateRestorer
{
public:
    void Save();
    void Restore() const;

private:
    int toggles[3] = {0, 0, 0};
};

// The keyboard of the game window over a DirectInput device. Without device
// and window: the device manager's default keyboard, which stays suspended.
class Win32Keyboard : public KeyboardDevice_ABC
{
public:
    static constexpr const char* kSharedMemoryName = "AutoBrisk Memory Name";

    Win32Keyboard();
    Win32Keyboard(std::unique_ptr<DInput::Device_ABC> device, const DInput::DeviceInstance& instance,
                  SYS::Window* window);
    ~Win32Keyboard() override;

    void ReadHardwareState() override;
    void ResetControls() override;
    void UpdateControls() override;
    void SetSuspended(bool value) override;
    bool IsSuspended() const override;

    bool IsToggled(uint32_t virtualKey) const override;
    bool GetKeyDisplayName(int32_t scanCode, std::string& text) const override;
    void SimulateKeyPress(int32_t scanCode, int32_t frames) override;
    void StopRestoringLockKeys() override { restoreLockKeys = false; }
    void EnterAsciiInputMode(AsciiInputConsumer consumer, void* userData) override;
    void ExitAsciiInputMode() override;
    void BlockHeldKeys() override;
    bool IsKeyDown(int32_t scanCode) const override;

    bool AcceptObject(const DInput::ObjectInstance& object);
    bool CreateKeyControl(const DInput::ObjectInstance& object);
    std::string GetInstanceName() const { return instance.instanceName; }
    void AttachToWindow();
    void DetachFromWindow();

    bool HasTextConsumer() const;
    bool IsSharedMemoryMapped() const { return sharedMemory.IsMapped(); }
    // Window thread.
    BL::CbkReturnType OnMessage(unsigned message, unsigned wParam, unsigned lParam, int* result);

private:
    void RunInputCycle();

    std::unique_ptr<DInput::Device_ABC> device;
    DInput::DeviceInstance instance;
    DInput::DeviceCaps caps;
    SYS::Window* window = nullptr;
    boost::signals2::connection messageConnection;
    boost::signals2::connection activationConnection;
    AsciiInputConsumer consumer = nullptr;
    // Held while the consumer runs, so that leaving text mode waits for it.
    std::recursive_mutex consumerCallLock;
    void* consumerData = nullptr;
    uint8_t current[256] = {};
    uint8_t previous[256] = {};
    uint8_t simulated[256] = {};
    uint8_t blocked[256] = {};
    Win32LedStateRestorer restorer;
    bool restoreLockKeys = true;
    std::atomic<bool> windowActive{true}; // written on the thread raising the activation signal
    WinUser::SharedMemoryBlock sharedMemory;
};

} // namespace IPT
