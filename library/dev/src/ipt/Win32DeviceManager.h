#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include <boost/signals2/connection.hpp>

namespace SYS { class Window; }

namespace IPT {

class MouseCursorManager;

// The keyboard of the game window. Text input mode sends typed characters
// to a consumer instead of to key commands.
class Win32Keyboard
{
public:
    bool IsInAsciiInputMode() const { return asciiInputMode; }
    void EnterAsciiInputMode() { asciiInputMode = true; }
    void ExitAsciiInputMode() { asciiInputMode = false; }

private:
    bool asciiInputMode = false;
};

// The mouse, built from the game window's messages: its position in window
// pixels (vertical axis down) and its cursor manager.
class Win32Mouse
{
public:
    // Without a window the position stays at the origin.
    explicit Win32Mouse(SYS::Window* window);
    ~Win32Mouse();
    Win32Mouse(const Win32Mouse&) = delete;
    Win32Mouse& operator=(const Win32Mouse&) = delete;

    int32_t GetX() const { return x.load(); }
    int32_t GetY() const { return y.load(); }
    MouseCursorManager* GetCursorManager() const { return cursorManager; }

private:
    boost::signals2::scoped_connection messages;
    std::atomic<int32_t> x{0};
    std::atomic<int32_t> y{0};
    MouseCursorManager* cursorManager;
};

// The input devices of the game window. One at a time: the input component
// creates it at start and deletes it when released. The frame cycle and the
// command categories stay with DeviceManager.
class Win32DeviceManager
{
public:
    // Becomes the current manager.
    Win32DeviceManager();
    ~Win32DeviceManager();
    Win32DeviceManager(const Win32DeviceManager&) = delete;
    Win32DeviceManager& operator=(const Win32DeviceManager&) = delete;

    static Win32DeviceManager* GetCurrent();

    void SetWindow(SYS::Window* value) { window = value; }
    SYS::Window* GetWindow() const { return window; }
    // Scans and prepares the devices again; the mouse follows the window.
    void Initialize();
    bool IsInitialized() const { return initialized; }
    // Created when missing.
    Win32Keyboard& GetKeyboard();
    Win32Mouse& GetMouse();

private:
    SYS::Window* window = nullptr;
    std::unique_ptr<Win32Keyboard> keyboard;
    std::unique_ptr<Win32Mouse> mouse;
    bool initialized = false;
};

} // namespace IPT
