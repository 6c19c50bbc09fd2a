#include "ipt/Win32Keyboard.h"

namespace IPT {

Win32Keyboard::Win32Keyboard()
{
    FillEmptyControls();
}

} // namespace IPT
