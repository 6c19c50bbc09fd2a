#pragma once

// Key codes of the platform (SDL scancodes and keycodes) in the terms the
// client's input code uses: DirectInput keyboard codes and virtual keys.

#include <cstdint>

namespace WND {

// DirectInput code (set-1 scan code, 0x80 added for extended keys) of an SDL
// scancode; 0 for a key that has none.
uint8_t ScancodeToDik(int scancode);
// Virtual-key code of a key: letters and digits after the keyboard layout
// (the SDL keycode), the other keys after their position; 0 when unknown.
uint32_t KeyToVirtualKey(int scancode, int keycode);
// lParam of a key message: repeat count 1, scan code, extended, context
// (Alt held), previous-state and transition bits.
uint32_t MakeKeyLParam(int scancode, bool down, bool repeat, bool altDown);

} // namespace WND
