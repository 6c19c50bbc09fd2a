#include "ipt/Win32Joypad.h"

namespace IPT {

Win32Joypad::Win32Joypad()
{
    FillEmptyControls();
}

} // namespace IPT
