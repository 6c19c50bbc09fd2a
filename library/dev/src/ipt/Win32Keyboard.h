#pragma once

#include "ipt/KeyboardDevice.h"

namespace IPT {

// The keyboard of the game window. Until it reads a key state its slots hold
// empty controls: the device manager's default keyboard.
class Win32Keyboard : public KeyboardDevice_ABC
{
public:
    Win32Keyboard();
    void ReadHardwareState() override {}
};

} // namespace IPT
