#pragma once

#include <memory>

#include "platform/dinput/DirectInput.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "platform/winuser/Accessibility.h"

namespace IPT {

class Win32Joypad;
class Win32Keyboard;
class Win32Mouse;

// The device manager of the game window. Default devices without hardware
// stand in for the devices not found, so callers always get one. While it
// exists the accessibility hot keys of features that are off are disabled.
class Win32DeviceManager : public DeviceManager
{
public:
    Win32DeviceManager();
    ~Win32DeviceManager() override;

    void Initialize() override;
    MouseDevice& GetDefaultMouse() override;
    KeyboardDevice_ABC& GetDefaultKeyboard() override;
    JoypadDevice_ABC& GetDefaultJoypad() override;

    bool IsInitialized() const { return initialized; }
    void SetDoubleClick(bool value) { doubleClick = value; }
    bool GetDoubleClick() const { return doubleClick; }

protected:
    // Makes the mouse; true when the other devices could be enumerated.
    virtual bool ScanDevices();

private:
    void AddDevice(const DInput::DeviceInstance& instance);
    void SaveAndAdjustAccessibility();
    void RestoreAccessibility();

    std::unique_ptr<DInput::DirectInput_ABC> directInput;
    bool doubleClick = true;
    bool initialized = false;
    bool accessibilitySaved = false;
    std::unique_ptr<Win32Mouse> defaultMouse;
    std::unique_ptr<Win32Joypad> defaultJoypad;
    std::unique_ptr<Win32Keyboard> defaultKeyboard;
    WinUser::StickyKeys stickyKeys;
    WinUser::ToggleKeys toggleKeys;
    WinUser::FilterKeys filterKeys;
};

} // namespace IPT
