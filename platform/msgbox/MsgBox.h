#pragma once

// Modal message boxes over SDL2, usable before any window exists and from
// any thread. Texts are UTF-8.
namespace MsgBox {

enum class Icon
{
    None,
    Warning,
    Error
};

// True when a display is there to show a box on (not the dummy or offscreen
// video driver, and an X11 or Wayland display is named).
bool HasDisplay();

// Blocks until the box is closed; false when no box could be shown. Takes
// plain strings so that the out-of-memory box needs no allocation of its own.
bool Show(const char* title, const char* text, Icon icon);

// A question with two buttons: 1 the first (also Enter), 0 the second (also
// Escape), -1 when no box could be shown.
int Ask(const char* title, const char* text, Icon icon, const char* first, const char* second);

} // namespace MsgBox
