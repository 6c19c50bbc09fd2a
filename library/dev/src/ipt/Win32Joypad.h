#pragma once

#include "ipt/JoypadDevice.h"

namespace IPT {

// A joypad; without a device behind it, the device manager's default joypad.
class Win32Joypad : public JoypadDevice_ABC
{
public:
    Win32Joypad();
    void ReadHardwareState() override {}
};

} // namespace IPT
