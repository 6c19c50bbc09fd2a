#include "ipt/Win32Mouse.h"

#include "sys/Window.h"

namespace IPT {

namespace {

const unsigned kMouseMove = 0x0200;

} // namespace

Win32Mouse::Win32Mouse(SYS::Window* window, bool doubleClick) : doubleClick(doubleClick)
{
    FillEmptyControls();
    if (!window)
        return;
    // On the window thread; the loop thread reads the position.
    messages = window->ConnectMessageHandler([this](unsigned message, unsigned, unsigned lParam, int*) {
        if (message == kMouseMove) {
            x.store(static_cast<int16_t>(lParam & 0xFFFF));
            y.store(static_cast<int16_t>((lParam >> 16) & 0xFFFF));
        }
        return BL::eCbkContinue;
    });
}

Win32Mouse::~Win32Mouse()
{
    messages.disconnect();
}

} // namespace IPT
