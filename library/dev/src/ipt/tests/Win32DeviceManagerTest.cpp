// The input devices of the game window.
#include "ipt/Win32DeviceManager.h"

#include <gtest/gtest.h>

#include "ipt/Input.h"
#include "sys/Window.h"
#include "testsupport/WindowPumpHost.h"

// Checks one manager's whole life against a pumped window. The window is handed over before
// Initialize, then the keyboard's text mode is entered and left, and mouse messages are sent on
// the window's own thread. The inner scope destroys the manager while the window still exists, so
// the last two checks see both the current pointer and the cursor manager gone.
TEST(Win32DeviceManagerTest, TheMouseFollowsTheWindowAndTheKeyboardLeavesTextMode)
{
    TST::WindowPumpHost::Install();
    SYS::Window window("Input test", 320, 200);
    {
        IPT::Win32DeviceManager devices;
        EXPECT_EQ(IPT::Win32DeviceManager::GetCurrent(), &devices);
        devices.SetWindow(&window);
        devices.Initialize();
        IPT::Win32Keyboard& keyboard = devices.GetKeyboard();
        keyboard.EnterAsciiInputMode();
        keyboard.ExitAsciiInputMode();
        EXPECT_FALSE(keyboard.IsInAsciiInputMode());

        IPT::Win32Mouse& mouse = devices.GetMouse();
        EXPECT_EQ(mouse.GetCursorManager(), IPT::MouseCursorManager::PeekInstance());
        window.RunInWindowThread([&window] {
            // The position is packed with y in the high word and x in the low word: 57 and 123
            // here.
            window.HandleMessage(window.GetHandle(), 0x0200, 0, (57u << 16) | 123u);
        });
        EXPECT_EQ(mouse.GetX(), 123);
        EXPECT_EQ(mouse.GetY(), 57);
        // Outside the client area the position goes negative.
        window.RunInWindowThread([&window] {
            // Each word is read as a signed 16-bit number, so 0xFFFF gives x = -1 and 0xFFFE gives
            // y = -2.
            window.HandleMessage(window.GetHandle(), 0x0200, 0, (0xFFFEu << 16) | 0xFFFFu);
        });
        EXPECT_EQ(mouse.GetX(), -1);
        EXPECT_EQ(mouse.GetY(), -2);
    }
    EXPECT_EQ(IPT::Win32DeviceManager::GetCurrent(), nullptr);
    EXPECT_EQ(IPT::MouseCursorManager::PeekInstance(), nullptr);
}
