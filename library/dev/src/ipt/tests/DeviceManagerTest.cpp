// The device manager, the control vocabularies and the accessibility keys.
#include <gtest/gtest.h>

#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/JoypadDevice.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/ipt/Win32Keyboard.h"
#include "library/dev/src/ipt/Win32Mouse.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/winuser/Accessibility.h"
#include "platform/dinput/ScriptedDirectInput.h"

namespace {

using TST::TestInput;

// Checks how devices and controls are found by name, kind and index, and what the device manager
// sets up at its start and undoes at its end. TestInput supplies a manager with a chosen number of
// joypads and steps it through frames. The tests that need a Win32DeviceManager of their own first
// destroy the current instance, because a new manager makes itself the one PeekInstance returns.
// Where a manager refers to a window or a Lua state, an inner scope ends the manager first.
TEST(DeviceVocabularyTest, KeyboardNamesFindTheirScanCodes)
{
    IPT::Win32Keyboard keyboard;
    EXPECT_EQ(keyboard.GetBinaryNames().size(), 199u);
    EXPECT_EQ(keyboard.GetBinaryControls().size(), 255u);
    // Lookup ignores case and takes the name with or without the KEY_ prefix, so the three
    // spellings reach the control in slot 1.
    for (const char* name : {"escape", "Key_Escape", "KEY_ESCAPE"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(keyboard.GetBinaryControl(name), keyboard.GetBinaryControlAt(1));
    }
    // A miss gives the shared empty control, not null. Callers tell it by comparing with
    // GetShared().
    EXPECT_EQ(keyboard.GetBinaryControl("nosuchkey"), &IPT::EmptyBinaryControl::GetShared());
    // Slots without a hardware key hold empty controls of the device's own.
    IPT::BinaryControl_ABC* const kana = keyboard.GetBinaryControl("KEY_KANA");
    EXPECT_NE(kana, &IPT::EmptyBinaryControl::GetShared());
    EXPECT_FALSE(kana->IsValid());

    const struct
    {
        int32_t slot;
        const char* name;
    } names[] = {{58, "KEY_CAPITAL"}, {53, "KEY_AZERTY_BANG"}, {14, "KEY_BACK"}, {1, "KEY_ESCAPE"}};
    // The way back goes from the control object to one fixed name: slot 14 reports KEY_BACK,
    // although KEY_BACKSPACE exists as its alias.
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(keyboard.GetBinaryControlName(*keyboard.GetBinaryControlAt(n.slot)), n.name);
    }
    EXPECT_EQ(keyboard.GetBinaryControlName(IPT::EmptyBinaryControl::GetShared()), "Unknown binary control");

    // Aliases run one way and need the exact case. KEY_BACK leads to KEY_BACKSPACE, but neither
    // the alias itself nor a lower-case spelling leads anywhere.
    EXPECT_EQ(keyboard.GetBinaryControlAlias("KEY_BACK"), "KEY_BACKSPACE");
    EXPECT_EQ(keyboard.GetBinaryControlAlias("KEY_BACKSPACE"), "Unknown binary control");
    EXPECT_EQ(keyboard.GetBinaryControlAlias("key_back"), "Unknown binary control");
}

TEST(DeviceVocabularyTest, JoypadAndMouseNames)
{
    TestInput input(1);
    IPT::JoypadDevice_ABC& joypad = input.Manager().Joypad(0);
    EXPECT_EQ(joypad.GetBinaryNames().size(), 48u);
    EXPECT_EQ(joypad.GetAnalogicNames().size(), 22u);
    // Underscores are ignored as well as case, so x_left and XLEFT are the same control.
    EXPECT_EQ(joypad.GetAnalogicControl("x_left"), joypad.GetAnalogicControl("XLEFT"));
    EXPECT_EQ(joypad.GetAnalogicControl("x_left"), joypad.GetAnalogicControlAt(0));
    // Buttons come first, then the hats. 32 buttons fill slots 0 to 31, and four hats with four
    // directions fill 32 to 47, which makes pov3_down the last of the 48.
    EXPECT_EQ(joypad.GetBinaryControl("pov3_down"), joypad.GetBinaryControlAt(47));
    EXPECT_EQ(joypad.GetBinaryControl("button_31"), joypad.GetBinaryControlAt(31));

    IPT::MouseDevice& mouse = input.Manager().GetMouse();
    EXPECT_EQ(mouse.GetKind(), "mouse");
    EXPECT_EQ(mouse.GetBinaryControls().size(), 7u);
    EXPECT_EQ(mouse.GetBinaryControlName(*mouse.GetBinaryControl("wheel_down")), "WHEEL_DOWN");
    EXPECT_EQ(mouse.GetAnalogicControlName(*mouse.GetAnalogicControl("Y_UP")), "Y_UP");
}

TEST(DeviceManagerTest, DevicesByKindAndIndexFallBackToTheDefaults)
{
    TestInput input(2);
    IPT::DeviceManager& manager = input.Manager();
    EXPECT_EQ(manager.GetDevice(1, "joypad"), &manager.GetJoypad(1));
    EXPECT_NE(manager.GetDevice(1, "joypad"), &manager.GetDefaultJoypad());
    // Two joypads hold the indices 0 and 1, so 3 is past the end and yields the default joypad
    // instead of null.
    EXPECT_EQ(manager.GetDevice(3, "joypad"), &manager.GetDefaultJoypad());
    EXPECT_EQ(manager.GetDevice(0, "keyboard"), &manager.GetKeyboard());
    // There is one mouse, so its index does not matter: 9 finds it as well as 0 would.
    EXPECT_EQ(manager.GetDevice(9, "mouse"), &manager.GetMouse());
    // The kind is compared with its exact case, and an unknown kind gives null. Callers that pass
    // a kind from outside need a null test, which a bad joypad index does not require.
    EXPECT_EQ(manager.GetDevice(0, "Joypad"), nullptr);
    EXPECT_EQ(manager.GetDevice(0, "tablet"), nullptr);
}

TEST(DeviceManagerTest, WithoutEnumerationOnlyTheMouseExists)
{
    IPT::DeviceManager::DestroyInstance();
    // With creation failing, no device is enumerated. Keyboard and joypads fall back to the
    // defaults, while the mouse does not depend on the enumeration.
    DInput::ScriptedDirectInput::Install().Fail("DirectInput8Create");
    IPT::Win32DeviceManager manager;
    // Construction alone publishes the manager; PeekInstance finds it before Initialize has run.
    EXPECT_EQ(IPT::DeviceManager::PeekInstance(), &manager);
    manager.Initialize();
    EXPECT_EQ(&manager.GetKeyboard(), &manager.GetDefaultKeyboard());
    EXPECT_EQ(&manager.GetJoypad(0), &manager.GetDefaultJoypad());
    EXPECT_NE(&manager.GetMouse(), &manager.GetDefaultMouse());
    EXPECT_EQ(manager.GetJoypadCount(), 0u);
    // The modifiers exist even over the default keyboard's empty keys.
    EXPECT_EQ(manager.GetModifiers().ToString(), "SHFT,CTRL,ALT,ANY");
}

TEST(DeviceManagerTest, TheLuaTableHoldsTheDevices)
{
    // The run with no joypads proves that IPT.Joypads is then an empty table: taking the length of
    // nil would make the script fail.
    for (const std::size_t joypads : {0u, 2u}) {
        SCOPED_TRACE(joypads);
        LuaPlus::LuaState* const state = LUA::CreateGlobalState();
        {
            // The manager lives in this inner scope so that it is gone before the Lua state it
            // registered in is destroyed.
            TestInput input(joypads);
            input.Frame(1000);
            input.Manager().RegisterInLua(state);
            input.Frame(1500);
            ASSERT_EQ(state->DoString("n = #IPT.Joypads\n"
                                      "idle = IPT:GetIdleTime()\n"
                                      "keyboardIdle = IPT.Keyboard:GetIdleTime()\n"
                                      "IPT:ResetButtonAndKeysIdleTime()\n"
                                      "after = IPT:GetIdleTime()\n"
                                      "mouse = IPT.Mouse.__object ~= nil"),
                      0);
            LuaPlus::LuaObject globals = state->GetGlobals();
            EXPECT_EQ(globals["n"].ToNumber(), double(joypads));
            // The idle time follows the last frame's 1500, not the sum 2500 of the two arguments.
            EXPECT_EQ(globals["idle"].ToNumber(), 1500);
            EXPECT_EQ(globals["keyboardIdle"].ToNumber(), 1500);
            // The reset takes effect at once, without another frame.
            EXPECT_EQ(globals["after"].ToNumber(), 0);
            EXPECT_TRUE(globals["mouse"].GetBoolean());
        }
        LUA::DestroyGlobalState();
    }
}

TEST(DeviceManagerTest, UsedMarksAndTheLockEndWithTheFrame)
{
    TestInput input;
    IPT::BinaryControl_ABC& key = input.Key(TestInput::kA);
    input.BeginFrame(10);
    key.SetUsed();
    input.Manager().LockInput();
    EXPECT_TRUE(input.Manager().IsInputLocked());
    input.EndFrame();
    // The used mark is gone as soon as EndFrame returns. The lock is looked at after the next
    // frame has begun.
    EXPECT_FALSE(key.IsUsed());
    input.BeginFrame(20);
    EXPECT_FALSE(input.Manager().IsInputLocked());
    input.EndFrame();
}

TEST(DeviceManagerTest, HotKeysOfFeaturesThatAreOffAreDisabledWhileTheManagerExists)
{
    WinUser::StickyKeys sticky;
    sticky.flags = WinUser::kHotKeyActive | WinUser::kConfirmHotKey;
    ASSERT_TRUE(WinUser::SetStickyKeys(sticky));
    WinUser::ToggleKeys toggle;
    // Toggle keys are the one feature switched on here, so their hot key has to survive. The other
    // two have a hot key but are off.
    toggle.flags = WinUser::kFeatureOn | WinUser::kHotKeyActive;
    ASSERT_TRUE(WinUser::SetToggleKeys(toggle));
    WinUser::FilterKeys filter;
    filter.flags = WinUser::kHotKeyActive;
    filter.waitMs = 300;
    ASSERT_TRUE(WinUser::SetFilterKeys(filter));
    {
        TestInput input;
        WinUser::StickyKeys stickyNow;
        WinUser::ToggleKeys toggleNow;
        WinUser::FilterKeys filterNow;
        ASSERT_TRUE(WinUser::GetStickyKeys(stickyNow) && WinUser::GetToggleKeys(toggleNow) &&
                    WinUser::GetFilterKeys(filterNow));
        // The confirm flag goes together with the hot key flag, which leaves 0.
        EXPECT_EQ(stickyNow.flags, 0u);
        EXPECT_EQ(toggleNow.flags, toggle.flags);
        EXPECT_EQ(filterNow.flags, 0u);
        // The manager changes the flags alone; the other settings of the structure keep their
        // values.
        EXPECT_EQ(filterNow.waitMs, 300u);
        // A second start keeps the settings saved at the first.
        input.Manager().Initialize();
    }
    // The end of the manager restores what it saved. Had the second Initialize saved again, it
    // would have stored the cleared flags, and 0 would be read here.
    WinUser::StickyKeys after;
    ASSERT_TRUE(WinUser::GetStickyKeys(after));
    EXPECT_EQ(after.flags, sticky.flags);
    WinUser::FilterKeys filterAfter;
    ASSERT_TRUE(WinUser::GetFilterKeys(filterAfter));
    EXPECT_EQ(filterAfter.flags, filter.flags);

    // The size field has to match the structure, for reading as well as for writing.
    WinUser::StickyKeys wrongSize;
    wrongSize.size = 12;
    EXPECT_FALSE(WinUser::SetStickyKeys(wrongSize));
    EXPECT_FALSE(WinUser::GetStickyKeys(wrongSize));
}

TEST(DeviceManagerTest, TheMouseFollowsTheWindow)
{
    TST::WindowPumpHost::Install();
    SYS::Window window("Input test", 320, 200);
    IPT::DeviceManager::DestroyInstance();
    {
        // The manager keeps a pointer to the window, so it is scoped to end before the window
        // does.
        IPT::Win32DeviceManager devices;
        devices.SetWindow(&window);
        devices.Initialize();
        IPT::KeyboardDevice_ABC& keyboard = devices.GetKeyboard();
        keyboard.LuaEnterAsciiInputMode();
        keyboard.LuaExitAsciiInputMode();
        EXPECT_FALSE(keyboard.IsInAsciiInputMode());

        IPT::MouseDevice& mouse = devices.GetMouse();
        EXPECT_NE(dynamic_cast<IPT::Win32Mouse*>(&mouse), nullptr);
        EXPECT_NE(mouse.GetCursorManager(), devices.GetDefaultMouse().GetCursorManager());
        window.RunInWindowThread([&window] {
            // 0x0200 is WM_MOUSEMOVE. Its lParam carries y in the high word and x in the low word,
            // here 57 and 123.
            window.HandleMessage(window.GetHandle(), 0x0200, 0, (57u << 16) | 123u);
        });
        // The frame's readers see what the end of the previous frame took.
        EXPECT_EQ(mouse.GetX(), -1);
        devices.EndFrameReset();
        EXPECT_EQ(mouse.GetX(), 123);
        EXPECT_EQ(mouse.GetY(), 57);
        EXPECT_EQ(mouse.GetPosition(), std::make_pair(123.0f, 57.0f));
        // Outside the client area there is no position.
        window.RunInWindowThread([&window] {
            // The words are signed 16-bit values: 0xFFFF is x = -1 and 0xFFFE is y = -2. GetY()
            // then giving -1 and not -2 shows that the raw coordinate is not passed on.
            window.HandleMessage(window.GetHandle(), 0x0200, 0, (0xFFFEu << 16) | 0xFFFFu);
        });
        devices.EndFrameReset();
        EXPECT_EQ(mouse.GetX(), -1);
        EXPECT_EQ(mouse.GetY(), -1);
        // The delta is -1 as well, not the difference of -124 between 123 and -1.
        EXPECT_EQ(mouse.GetDeltaX(), -1);
    }
    // The destructor withdraws the instance, so no stale pointer is left behind.
    EXPECT_EQ(IPT::DeviceManager::PeekInstance(), nullptr);
}

} // namespace
