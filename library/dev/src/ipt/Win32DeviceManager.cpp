#include "ipt/Win32DeviceManager.h"

#include "ipt/Input.h"
#include "sys/Window.h"

namespace IPT {

namespace {

const unsigned kMouseMove = 0x0200;

Win32DeviceManager* current = nullptr;

} // namespace

Win32Mouse::Win32Mouse(SYS::Window* window) : cursorManager(MouseCursorManager::GetInstance())
{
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
    MouseCursorManager::ReleaseInstance();
}

Win32DeviceManager::Win32DeviceManager()
{
    current = this;
}

Win32DeviceManager::~Win32DeviceManager()
{
    if (current == this)
        current = nullptr;
}

Win32DeviceManager* Win32DeviceManager::GetCurrent()
{
    return current;
}

void Win32DeviceManager::Initialize()
{
    keyboard.reset(new Win32Keyboard);
    mouse.reset(new Win32Mouse(window));
    initialized = true;
}

Win32Keyboard& Win32DeviceManager::GetKeyboard()
{
    if (!keyboard)
        keyboard.reset(new Win32Keyboard);
    return *keyboard;
}

Win32Mouse& Win32DeviceManager::GetMouse()
{
    if (!mouse)
        mouse.reset(new Win32Mouse(window));
    return *mouse;
}

} // namespace IPT
