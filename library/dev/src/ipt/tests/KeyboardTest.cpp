// The keyboard over the scripted DirectInput, and device enumeration.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <SDL.h>

#include "platform/dinput/ScriptedDirectInput.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/ipt/Win32Joypad.h"
#include "library/dev/src/ipt/Win32Keyboard.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/WaitUntil.h"
#include "library/dev/src/testsupport/WindowPumpHost.h"
#include "platform/winconst/WinConstants.h"
#include "platform/winuser/Keyboard.h"

namespace {

using namespace DInput;

// Drives the Win32 keyboard from three sides: scripted DirectInput states, window messages for
// text input and mouse clicks, and SDL events for the sleeping loop. In most tests ScriptedInput
// owns the script, the optional window and the manager; a test adds devices, calls Start, changes
// raw state and runs Frame. LuaKeyboard puts the same keyboard into a Lua state so that scripts
// can be checked against it. The last test works without the script and runs the manager on a loop
// thread of its own. The constants are scan codes, which are also the slots of the keyboard's
// controls.
constexpr uint8_t kSpace = 57;
constexpr uint8_t kA = 30;
// The keyboard reports the control in this slot as KEY_AZERTY_A.
constexpr uint8_t kQ = 16;
constexpr uint8_t kCapsLock = 58;

// Makes a keyboard with a key object for the codes 1 to 255 and one object that is no key. A
// single key gets a display name, which leaves the others to show what happens without one.
std::shared_ptr<ScriptedDevice> AddKeyboard(ScriptedDirectInput& script, const std::string& name)
{
    // The type carries extra bits above the device class, so the enumeration has to recognise a
    // keyboard with those bits set.
    auto keyboard = script.AddDevice(kDevTypeKeyboard | 0x0400, name);
    for (uint32_t code = 1; code < 256; ++code)
        keyboard->AddObject(ObjectType::Key, code, kObjPushButton, "Key " + std::to_string(code));
    keyboard->AddObject(ObjectType::Unknown, 0, 0x80, "Collection");
    keyboard->SetKeyName(kA, "A");
    return keyboard;
}

// A Win32 manager over a scripted enumeration, with a window when asked.
class ScriptedInput
{
public:
    explicit ScriptedInput(bool withWindow = false) : script(ScriptedDirectInput::Install())
    {
        IPT::DeviceManager::DestroyInstance();
        if (withWindow) {
            // The host that runs the window thread has to be in place before the window is made.
            TST::WindowPumpHost::Install();
            window.reset(new SYS::Window("Keyboard test", 320, 200));
        }
    }
    ~ScriptedInput()
    {
        // The manager points at the window and its devices come from the script, so it goes before
        // both.
        manager.reset();
        window.reset();
        ScriptedDirectInput::Uninstall();
    }
    IPT::Win32DeviceManager& Start()
    {
        manager.reset(new IPT::Win32DeviceManager);
        // Without a window this passes null, and the keyboard has to start all the same.
        manager->SetWindow(window.get());
        manager->Initialize();
        return *manager;
    }
    // The cast throws std::bad_cast when the manager fell back to its default keyboard, so a test
    // whose keyboard did not mount stops here. Start has to come first.
    IPT::Win32Keyboard& Keyboard() { return dynamic_cast<IPT::Win32Keyboard&>(manager->GetKeyboard()); }
    void Frame()
    {
        manager->BeginFrame();
        manager->EndFrameUpdate();
        manager->EndFrameReset();
    }
    // Handles a message in the window thread and returns when the handler is done. It needs a
    // fixture made with a window. A handler that blocks also blocks the caller, which is why one
    // test below sends from a thread of its own.
    void Send(uint32_t message, uint32_t wParam, uint32_t lParam = 0)
    {
        window->RunInWindowThread([&] { window->HandleMessage(window->GetHandle(), message, wParam, lParam); });
    }

    ScriptedDirectInput& script;
    std::unique_ptr<SYS::Window> window;
    std::unique_ptr<IPT::Win32DeviceManager> manager;
};

// The keyboard's Lua table in a fresh global state.
class LuaKeyboard
{
public:
    // Registers the keyboard under the global name Keyboard. The tests declare this object after
    // the ScriptedInput, so the Lua state is destroyed while the keyboard is still there.
    explicit LuaKeyboard(IPT::KeyboardDevice_ABC& keyboard) : state(LUA::CreateGlobalState())
    {
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Keyboard");
        keyboard.RegisterInLua(table);
    }
    ~LuaKeyboard() { LUA::DestroyGlobalState(); }
    // DoString gives 0 on success. A failed ASSERT leaves this helper alone, so the calling test
    // carries on after a script error.
    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    // Not owned as a pointer: the state ends through DestroyGlobalState, so LuaObjects taken from
    // it must not be used after this object.
    LuaPlus::LuaState* state;
};

TEST(DeviceEnumerationTest, DevicesAreClassifiedAndTheLastKeyboardWins)
{
    ScriptedInput input;
    auto first = AddKeyboard(input.script, "First keyboard");
    auto mouse = input.script.AddDevice(kDevTypeMouse, "Mouse");
    auto wheel = input.script.AddDevice(kDevTypeDriving, "Wheel");
    auto pad = input.script.AddDevice(kDevTypeFirstPerson, "Pad");
    auto broken = input.script.AddDevice(kDevTypeGamepad, "Broken");
    // A device that refuses its data format is released and does not count as a joypad, as the
    // count of 1 below shows.
    broken->Fail("SetDataFormat");
    auto second = AddKeyboard(input.script, "Second keyboard");
    IPT::DeviceManager& manager = input.Start();

    EXPECT_EQ(input.Keyboard().GetInstanceName(), "Second keyboard");
    EXPECT_TRUE(first->released) << "the replaced keyboard is deleted";
    EXPECT_FALSE(second->released);
    EXPECT_EQ(second->format, DataFormat::Keyboard);
    EXPECT_EQ(second->cooperativeFlags, kSclNonExclusive | kSclForeground);
    EXPECT_EQ(mouse->format, DataFormat::Mouse2);
    EXPECT_TRUE(mouse->released) << "the mouse comes from window messages";
    // A driving device gets no format at all and is let go, while the first-person device is taken
    // as a joypad.
    EXPECT_EQ(wheel->format, DataFormat::None);
    EXPECT_TRUE(wheel->released);
    EXPECT_TRUE(broken->released);
    ASSERT_EQ(manager.GetJoypadCount(), 1u);
    EXPECT_EQ(manager.GetJoypad(0).GetInstanceName(), "Pad");
}

TEST(DeviceEnumerationTest, FailuresLeaveTheMouseAndTheDefaults)
{
    {
        // Creation succeeds here and the enumeration fails, which is logged. The second half fails
        // one step earlier, so the enumeration message must not appear there.
        ScriptedInput input;
        AddKeyboard(input.script, "Keyboard");
        input.script.Fail("EnumDevices", kErrGeneric);
        TST::LogCapture capture;
        IPT::DeviceManager& manager = input.Start();
        EXPECT_EQ(capture.Count("EnumDevice failed 80004005", "ERROR", "Quarrow.IPT"), 1) << capture.Dump();
        EXPECT_EQ(&manager.GetKeyboard(), &manager.GetDefaultKeyboard());
        EXPECT_NE(&manager.GetMouse(), &manager.GetDefaultMouse());
    }
    ScriptedInput input;
    AddKeyboard(input.script, "Keyboard");
    input.script.AddDevice(kDevTypeJoystick, "Stick");
    input.script.Fail("DirectInput8Create");
    TST::LogCapture capture;
    IPT::DeviceManager& manager = input.Start();
    EXPECT_EQ(&manager.GetKeyboard(), &manager.GetDefaultKeyboard());
    EXPECT_EQ(manager.GetJoypadCount(), 0u);
    EXPECT_NE(&manager.GetMouse(), &manager.GetDefaultMouse());
    EXPECT_FALSE(capture.Contains("EnumDevice failed 80004005"));
    // The default keyboard counts as suspended, so callers can tell that no real device stands
    // behind it.
    EXPECT_TRUE(manager.GetDefaultKeyboard().IsSuspended());
}

TEST(KeyboardTest, KeysReadFromTheDeviceStateAndUnknownObjectsAreRefused)
{
    ScriptedInput input;
    // The capture has to be open before Start, since the mount messages are written during
    // Initialize.
    TST::LogCapture capture;
    auto device = AddKeyboard(input.script, "Keys");
    input.Start();
    IPT::Win32Keyboard& keyboard = input.Keyboard();
    EXPECT_EQ(capture.Count("Keyboard Init.", "DEBUG"), 1);
    EXPECT_EQ(capture.Count("Keyboard \"Keys\" mounted.", "INFO"), 1);
    // The keyboard has 255 slots, 0 to 254, so scan code 255 is one past the end and is refused.
    EXPECT_EQ(capture.Count("Keyboard(Keys) control(Key 255) init failed.", "WARN"), 1);
    EXPECT_EQ(capture.Count("Keyboard(Keys) control(Collection) init failed.", "WARN"), 1);

    IPT::BinaryControl_ABC* space = keyboard.GetBinaryControl("KEY_SPACE");
    EXPECT_EQ(space->GetName(), "KEY_SPACE");
    device->SetKey(kSpace, true);
    input.Frame();
    EXPECT_TRUE(space->IsOn());
    // The code is logged in decimal and in hexadecimal: 57 is 0x39.
    EXPECT_EQ(capture.Count("Key 57 [ 39 ] is down", "DEBUG"), 1);

    // Losing the keyboard with the focus is no fault: no key stays down, and
    // the next read takes it back.
    device->Fail("GetDeviceState", kErrInputLost);
    input.Frame();
    EXPECT_FALSE(space->IsOn());
    EXPECT_EQ(capture.Count("Keyboard lost with the focus (8007001e), acquired again on focus", "DEBUG"), 1)
        << capture.Dump();
    EXPECT_FALSE(capture.Contains("Keyboard get device state failed 8007001e")) << capture.Dump();
    // An error other than lost input does count as a fault and is logged as one.
    device->Fail("GetDeviceState", kErrGeneric);
    input.Frame();
    EXPECT_EQ(capture.Count("Keyboard get device state failed 80004005", "ERROR"), 1) << capture.Dump();
    device->Succeed("GetDeviceState");
    input.Frame();
    // The script still holds the key down, so it reads on again with the first successful read and
    // needs no new press.
    EXPECT_TRUE(space->IsOn());
    // Neither poll nor acquire: every key reads up.
    device->Fail("Poll");
    device->Fail("Acquire");
    input.Frame();
    EXPECT_FALSE(space->IsOn());

    std::string name;
    EXPECT_TRUE(keyboard.GetKeyDisplayName(kA, name));
    EXPECT_EQ(name, "A");
    // Without a display name the result is false, yet the string is still overwritten with a text
    // fit to show.
    EXPECT_FALSE(keyboard.GetKeyDisplayName(kQ, name));
    EXPECT_EQ(name, "Unknown Key");
}

TEST(KeyboardTest, SimulatedPressesLastTheirFramesModulo256)
{
    ScriptedInput input;
    AddKeyboard(input.script, "Keys");
    input.Start();
    LuaKeyboard lua(input.Keyboard());
    IPT::BinaryControl_ABC* space = input.Keyboard().GetBinaryControl("KEY_SPACE");
    // Each pair holds the frames asked for and the frames seen. The count is kept modulo 256, so
    // 300 becomes 300 - 256 = 44. A negative number stands for a call without the argument, which
    // lasts one frame.
    for (const auto& c : {std::make_pair(3, 3), std::make_pair(300, 44), std::make_pair(-1, 1)}) {
        SCOPED_TRACE(c.first);
        if (c.first < 0)
            lua.Run("Keyboard:SimulateKeyPress('KEY_SPACE')");
        else
            lua.Run("Keyboard:SimulateKeyPress('KEY_SPACE', " + std::to_string(c.first) + ")");
        int frames = 0;
        // 400 frames outlast the longest request, so a count that did not wrap would show as 300.
        // They also let one press run out before the next case starts.
        for (int i = 0; i < 400; ++i) {
            input.Frame();
            if (space->IsOn())
                ++frames;
        }
        EXPECT_EQ(frames, c.second);
    }
    // Only exact names of the map.
    lua.Run("Keyboard:SimulateKeyPress('space', 5) Keyboard:SimulateKeyPress('NOPE', 5)");
    // 'space' would find the key through GetBinaryControl, but the simulation wants KEY_SPACE.
    // Unknown names are ignored without raising a Lua error.
    input.Frame();
    EXPECT_FALSE(space->IsOn());
}

TEST(KeyboardTest, RawModeCapturesAKeyThatThenStaysBlockedUntilReleased)
{
    ScriptedInput input;
    auto device = AddKeyboard(input.script, "Keys");
    input.Start();
    LuaKeyboard lua(input.Keyboard());
    IPT::BinaryControl_ABC* q = input.Keyboard().GetBinaryControlAt(kQ);

    // Scripts poll in the frame that enables raw mode and in every one after.
    lua.Run("Keyboard:EnableRawMode() name = Keyboard:GetCurrentInputControlName()");
    EXPECT_TRUE(lua.Global("name").IsNil());
    input.Frame();
    device->SetKey(kA, true);
    device->SetKey(kQ, true);
    // This query keeps raw mode alive for the coming frame; its result does not matter.
    lua.Run("Keyboard:GetCurrentInputControlName()");
    input.Frame();
    EXPECT_FALSE(q->IsOn()) << "keys read off in raw mode";
    lua.Run("name = Keyboard:GetCurrentInputControlName() shown = Keyboard:GetCurrentInputName()"
            " pressed = Keyboard:IsKeyPressed('KEY_Q')");
    // The codes 16 and 30 are both down, and the lower one is reported.
    EXPECT_EQ(std::string(lua.Global("name").GetString()), "KEY_AZERTY_A");
    EXPECT_TRUE(lua.Global("shown").IsNil()) << "no display name for scan code 16";
    EXPECT_FALSE(lua.Global("pressed").GetBoolean());
    // The query above still covers this frame, so raw mode is requested until the next one passes
    // without a query.
    input.Frame();
    EXPECT_TRUE(input.Keyboard().IsRawModeRequested());
    // A frame without a query ends raw mode with the held keys blocked.
    input.Frame();
    EXPECT_FALSE(input.Keyboard().IsRawModeRequested());
    EXPECT_FALSE(q->IsOn());
    input.Frame();
    EXPECT_FALSE(q->IsOn());
    // The block ends when a frame has seen the key up. Without the frame between release and
    // press, the keyboard would not notice the release.
    device->SetKey(kQ, false);
    input.Frame();
    device->SetKey(kQ, true);
    input.Frame();
    EXPECT_TRUE(q->IsOn());
    // Names need their exact case here: a wrong one gives false, while an argument that is not a
    // string gives nil.
    lua.Run("pressed = Keyboard:IsKeyPressed('KEY_Q') lower = Keyboard:IsKeyPressed('key_q')"
            " none = Keyboard:IsKeyPressed(3)");
    EXPECT_TRUE(lua.Global("pressed").GetBoolean());
    EXPECT_FALSE(lua.Global("lower").GetBoolean());
    EXPECT_TRUE(lua.Global("none").IsNil());

    lua.Run("a = Keyboard:GetKeyName('KEY_A') lower = Keyboard:GetKeyName('a') caps = Keyboard.togglableKeys.CAPS_LOCK");
    EXPECT_EQ(std::string(lua.Global("a").GetString()), "A");
    // An unknown name gives an empty string, not nil, so scripts can join it to other text.
    EXPECT_EQ(std::string(lua.Global("lower").GetString()), "");
    // The togglable keys are given as virtual key codes, 20 for caps lock, and not as the scan
    // code 58.
    EXPECT_EQ(lua.Global("caps").GetInteger(), 20);
}

// A text consumer that holds the window thread until the test lets it go.
struct HeldConsumer
{
    // The window thread sets entered and reads release while the test does the reverse, so both
    // are atomic.
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    // Static so that it fits the plain callback; the object travels through userData and has to
    // outlive the text input mode.
    static bool Take(uint32_t, uint32_t, IPT::KeyboardDevice_ABC::eAsciiInputType, void* userData)
    {
        HeldConsumer* const self = static_cast<HeldConsumer*>(userData);
        // Set before the wait, so the test knows that the call is in progress and not merely on
        // its way.
        self->entered = true;
        // Until released: a ceiling only, should the test fail before it lets go.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!self->release && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
};

TEST(KeyboardTest, LeavingTextInputWaitsForACallInProgress)
{
    ScriptedInput input(true);
    auto device = AddKeyboard(input.script, "Keys");
    input.Start();
    IPT::Win32Keyboard& keyboard = input.Keyboard();
    HeldConsumer consumer;
    keyboard.EnterAsciiInputMode(&HeldConsumer::Take, &consumer);
    // Send returns only when the consumer does, so it needs its own thread while the test holds
    // the consumer.
    std::thread typing([&] { input.Send(WIN::WM_CHAR, 'x'); });
    const bool entered = TST::WaitUntil([&consumer] { return consumer.entered.load(); }, 30000);
    EXPECT_TRUE(entered) << "the character never reached the consumer";
    // If the character comes late after all, the consumer must not hold the window thread up to
    // its ceiling.
    if (!entered)
        consumer.release = true;
    std::atomic<bool> left{false};
    // Leaving has to block while the consumer runs, so it gets a thread too. The flag is set after
    // the call has returned.
    std::thread leaving([&] {
        keyboard.ExitAsciiInputMode();
        left = true;
    });
    // Gives ExitAsciiInputMode time to return too early. On a slow machine the check may miss a
    // fault, but it does not fail without one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(left) << "the receiver may go only once the call returned";
    // Both threads wait for the consumer, so the release has to come before the joins.
    consumer.release = true;
    leaving.join();
    typing.join();
    EXPECT_TRUE(left);
    EXPECT_FALSE(keyboard.HasTextConsumer());
}

// A click whose press and release came within one frame, and whose press
// moves the focus into or out of a line edit: the text input switch cycles
// the devices inside the frame, and the release still reaches the next one.
TEST(KeyboardTest, AQuickClickSurvivesTheTextInputSwitchItsPressCauses)
{
    for (const bool entering : {false, true}) {
        SCOPED_TRACE(entering ? "entering text input" : "leaving text input");
        ScriptedInput input(true);
        auto device = AddKeyboard(input.script, "Keys");
        input.Start();
        IPT::Win32Keyboard& keyboard = input.Keyboard();
        IPT::BinaryControl_ABC* const left = input.manager->GetMouse().GetBinaryControl("BUTTON_LEFT");
        // These two controls are derived from the button: one is on in the frame it goes down, the
        // other in the frame it goes up.
        IPT::BinaryControl_ABC* const pressed = left->GetPressed();
        IPT::BinaryControl_ABC* const released = left->GetReleased();
        const auto consumer = [](uint32_t, uint32_t, IPT::KeyboardDevice_ABC::eAsciiInputType, void*) { return true; };
        // For the leaving case the mode has to be on before the click, so that the switch inside
        // the frame is the one that ends it.
        if (!entering)
            keyboard.EnterAsciiInputMode(consumer, nullptr);
        input.Frame();
        input.Send(WIN::WM_LBUTTONDOWN, 0, WIN::MakeLong(40, 30));
        input.Send(WIN::WM_LBUTTONUP, 0, WIN::MakeLong(40, 30));
        // Both messages are in before this frame ends. The next one shows the press, and the one
        // after it the release.
        input.Frame();

        input.manager->BeginFrame();
        EXPECT_TRUE(pressed->IsOn());
        if (entering)
            keyboard.EnterAsciiInputMode(consumer, nullptr);
        else
            keyboard.ExitAsciiInputMode();
        EXPECT_TRUE(left->IsOn()) << "the frame keeps the press it was handed";
        input.manager->EndFrameUpdate();
        input.manager->EndFrameReset();

        input.manager->BeginFrame();
        EXPECT_FALSE(left->IsOn());
        EXPECT_TRUE(released->IsOn()) << "the release was spent inside the frame before";
        input.manager->EndFrameUpdate();
        input.manager->EndFrameReset();
        // Leaves the mode again, so that the keyboard has no consumer when the fixture is torn
        // down.
        if (entering)
            keyboard.ExitAsciiInputMode();
    }
}

TEST(KeyboardTest, TextInputCollectsCharactersAndKeepsTypedKeysOutOfTheLog)
{
    ScriptedInput input(true);
    auto device = AddKeyboard(input.script, "Keys");
    input.Start();
    IPT::Win32Keyboard& keyboard = input.Keyboard();
    LuaKeyboard lua(keyboard);
    TST::LogCapture capture;

    lua.Run("Keyboard:EnterAsciiInputMode() on = Keyboard:IsInAsciiInputMode()");
    EXPECT_TRUE(lua.Global("on").GetBoolean());
    // Entering the mode suspends the keyboard at once, before a frame has passed.
    EXPECT_TRUE(keyboard.IsSuspended());
    input.Send(WIN::WM_CHAR, 233);
    input.Send(WIN::WM_CHAR, 'x');
    input.Send(WIN::WM_CHAR, 8); // not collected
    // A key press lifts the suspension, but typed keys stay out of commands and the log.
    input.Send(WIN::WM_KEYDOWN, 'A');
    EXPECT_FALSE(keyboard.IsSuspended());
    device->SetKey(kA, true);
    input.Frame();
    EXPECT_FALSE(keyboard.GetBinaryControlAt(kA)->IsOn());
    // The key is down in the device state, yet neither the control nor the log shows it. This
    // keeps typed text out of the log file.
    EXPECT_EQ(capture.Count("Key 30 [ 1e ] is down"), 0) << capture.Dump();

    // Characters come out in the order they were typed, one for each call, and nil follows when
    // none is left. The backspace, code 8, would have shown up as the third.
    lua.Run("first = Keyboard:GetCurrentAsciiInputCode() second = Keyboard:GetCurrentAsciiInputCode()"
            " third = Keyboard:GetCurrentAsciiInputCode()");
    // The code is handed over as a signed byte: 233 - 256 = -23. Scripts have to expect negative
    // numbers for characters above 127.
    EXPECT_EQ(lua.Global("first").GetInteger(), -23);
    EXPECT_EQ(lua.Global("second").GetInteger(), 'x');
    EXPECT_TRUE(lua.Global("third").IsNil());

    // Escape under the Lua collection ends the mode.
    input.Send(WIN::WM_KEYDOWN, WIN::VK_ESCAPE);
    lua.Run("on = Keyboard:IsInAsciiInputMode()");
    EXPECT_FALSE(lua.Global("on").GetBoolean());
    EXPECT_FALSE(keyboard.HasTextConsumer());
    input.Frame();
    // The key was held down throughout and reads on in the first frame after the mode. Unlike raw
    // mode, text input does not block held keys until their release.
    EXPECT_TRUE(keyboard.GetBinaryControlAt(kA)->IsOn());
    EXPECT_GE(capture.Count("Key 30 [ 1e ] is down", "DEBUG"), 1);
    EXPECT_EQ(capture.Count("Keyboard exit ascii input mode", "DEBUG"), 1);
}

TEST(KeyboardTest, LockKeysChangedInPlayAreToggledBack)
{
    ScriptedInput input(true);
    auto device = AddKeyboard(input.script, "Keys");
    // The low bit of the key state is the toggle. It is read before Start, while the keyboard
    // cannot have changed it yet.
    const bool capsAtStart = WinUser::GetKeyState(WIN::VK_CAPITAL) & 1;
    input.Start();
    IPT::Win32Keyboard& keyboard = input.Keyboard();
    // A lock key toggles by a full press, so down and up are sent together: virtual key 20 with
    // scan code 58.
    auto pressCaps = [] {
        WinUser::keybd_event(20, kCapsLock, 0, 0);
        WinUser::keybd_event(20, kCapsLock, WinUser::kKeyEventKeyUp, 0);
    };

    pressCaps();
    // Drops the test's own two events, so the record below holds what the keyboard sends to undo
    // them.
    WinUser::ClearRecordedKeyEvents();
    input.Frame();
    EXPECT_EQ(keyboard.IsToggled(WIN::VK_CAPITAL), capsAtStart);
    // Toggling back takes one press, which is a key down followed by a key up.
    ASSERT_EQ(WinUser::RecordedKeyEvents().size(), 2u);
    EXPECT_EQ(WinUser::RecordedKeyEvents()[1].flags, WinUser::kKeyEventExtendedKey | WinUser::kKeyEventKeyUp);

    // During text input the toggle stays, and becomes the saved one after it.
    keyboard.LuaEnterAsciiInputMode();
    pressCaps();
    input.Frame();
    EXPECT_EQ(keyboard.IsToggled(WIN::VK_CAPITAL), !capsAtStart);
    keyboard.LuaExitAsciiInputMode();
    input.Frame();
    // Had the keyboard kept the state from its start, this frame would have toggled the lock back.
    EXPECT_EQ(keyboard.IsToggled(WIN::VK_CAPITAL), !capsAtStart);

    // From here a change stays. The lock stood opposite to its first state, so one more press
    // brings it back there.
    keyboard.StopRestoringLockKeys();
    pressCaps();
    input.Frame();
    EXPECT_EQ(keyboard.IsToggled(WIN::VK_CAPITAL), capsAtStart);
    // The lock state outlives the fixture. This presses the key just when the check above has
    // failed, so that later tests find the lock as it was.
    if (keyboard.IsToggled(WIN::VK_CAPITAL) != capsAtStart)
        pressCaps();
}

TEST(KeyboardTest, TheSharedBlockIsPrivateAndGoesWithTheKeyboard)
{
    // Other test programs running at the same time open the block too.
    WinUser::SharedMemoryBlock::SetNamePrefix("lumen-test-" + std::to_string(getpid()) + "-");
    // The name is worked out after the prefix is set, so it matches the block the keyboard will
    // open.
    const std::string path = WinUser::SharedMemoryBlock::PlatformName(IPT::Win32Keyboard::kSharedMemoryName);
    {
        ScriptedInput input;
        auto device = AddKeyboard(input.script, "Keys");
        input.Start();
        ASSERT_TRUE(input.Keyboard().IsSharedMemoryMapped());
        // The block is opened by name while the keyboard is alive, which shows that it exists as a
        // named block and with which rights.
        const int fd = shm_open(path.c_str(), O_RDONLY, 0);
        ASSERT_GE(fd, 0);
        struct stat info;
        ASSERT_EQ(fstat(fd, &info), 0);
        // Read and write for the owner and nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(info.st_size, 4);
        close(fd);
    }
    // The open has to fail: the keyboard removes the name and does not merely unmap the memory.
    EXPECT_LT(shm_open(path.c_str(), O_RDONLY, 0), 0) << "removed with the keyboard";

    // A block open to others is not used.
    const int fd = shm_open(path.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // fchmod sets these bits exactly, whereas a mode given to shm_open is cut down by the umask.
    fchmod(fd, 0666);
    // The named block stays after its descriptor is closed, so the keyboard finds it below.
    close(fd);
    {
        ScriptedInput input;
        AddKeyboard(input.script, "Keys");
        TST::LogCapture capture;
        input.Start();
        // The keyboard starts all the same and does without the block.
        EXPECT_FALSE(input.Keyboard().IsSharedMemoryMapped());
        EXPECT_EQ(capture.Count("Shared memory \"AutoBrisk Memory Name\" not usable: owned by another user or open "
                                "to others",
                                "ERROR"),
                  1)
            << capture.Dump();
    }
    // The test created this block itself, so it also removes it.
    shm_unlink(path.c_str());
    WinUser::SharedMemoryBlock::SetNamePrefix("");
}

// The client's two threads around SDL's keyboard: the window thread pumps
// SDL's events, the loop thread reads the keyboard once a frame and sleeps
// between frames until something wakes it.
namespace idle {

// The loop callback is a plain function without user data, so its state lives at namespace level.
// The values are atomic because the loop thread and the test thread share them.
std::atomic<IPT::Win32DeviceManager*> input{nullptr};
std::atomic<int> frames{0};
std::atomic<int> spaceFrames{0};

// Runs one frame on the loop thread and then asks for a long sleep, so a further frame soon after
// has to come from a wake-up.
void Frame()
{
    SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
    IPT::Win32DeviceManager* const manager = input.load();
    // Counted at the start of the frame, so a higher count tells that a frame has begun and not
    // that it is finished.
    ++frames;
    manager->BeginFrame();
    if (manager->GetKeyboard().GetBinaryControl("KEY_SPACE")->IsOn())
        ++spaceFrames;
    manager->EndFrameUpdate();
    manager->EndFrameReset();
    // Nothing to do for a minute unless woken.
    loop.IdleUntil(static_cast<uint64_t>(SYS::GetPreciseTime()) + 60000);
}

SDL_Event KeyEvent(Uint32 windowId, bool down)
{
    SDL_Event event;
    // Clears the fields not set below, among them the repeat count, so the event reads as a first
    // press and not as a repeat.
    SDL_zero(event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = windowId;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    event.key.keysym.sym = SDLK_SPACE;
    return event;
}

} // namespace idle

TEST(KeyboardTest, AQuickPressAndReleaseWhileTheLoopSleepsIsSeenOnce)
{
    // The last argument 0 keeps a value that the environment already has.
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 0);
    // Without a script in place the manager finds the keyboard that is backed by SDL.
    ScriptedDirectInput::Uninstall();
    IPT::DeviceManager::DestroyInstance();
    TST::WindowPumpHost::Install();
    auto window = std::make_unique<SYS::Window>("Idle keyboard test", 320, 200);
    Uint32 windowId = 0;
    // The events need SDL's own window id, so the window is looked up by its title, in the thread
    // that owns it.
    window->RunInWindowThread([&] {
        for (Uint32 id = 1; id < 256 && !windowId; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id))
                if (std::string(SDL_GetWindowTitle(w)) == "Idle keyboard test")
                    windowId = id;
    });
    ASSERT_NE(windowId, 0u);
    auto manager = std::make_unique<IPT::Win32DeviceManager>();
    manager->SetWindow(window.get());
    manager->Initialize();
    // With the default keyboard in its place the pushed events would lead nowhere, so the test
    // stops here.
    ASSERT_NE(dynamic_cast<IPT::Win32Keyboard*>(&manager->GetKeyboard()), nullptr) << "no SDL keyboard";
    SDL_Event focus;
    SDL_zero(focus);
    // The focus is given by an event, so the test does not depend on the desktop activating its
    // window.
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = windowId;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    // RunInWindowThread returns after the job has run, as the use of windowId above relies on. An
    // empty job therefore waits until the window thread has come round.
    window->RunInWindowThread([] {});

    SYS::InitPreciseTime();
    SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
    // The loop handler is shared by the whole program, so its callback is kept here and put back
    // at the end.
    const SYS::LoopHandler::VoidCallback previous = loop.loopCallback;
    // The manager is published before the callback is set and the thread starts, because Frame
    // uses the pointer without a null test.
    idle::input = manager.get();
    idle::frames = 0;
    idle::spaceFrames = 0;
    loop.loopCallback = &idle::Frame;
    std::atomic<bool> done{false};
    std::thread loopThread([&] {
        while (!done)
            loop.Step();
    });
    // Asleep after its first frames (the focus message wakes it once more).
    ASSERT_TRUE(TST::WaitUntil([&] { return idle::frames.load() >= 1 && loop.GetIdleUntil() != 0; }));
    // Lets the window thread come round once more before the key events are pushed.
    window->RunInWindowThread([] {});

    // Pressed and released before the loop can run a frame: the window
    // thread pumps both, then wakes the loop, which reads the key once.
    SDL_Event down = idle::KeyEvent(windowId, true);
    SDL_Event up = idle::KeyEvent(windowId, false);
    ASSERT_EQ(SDL_PushEvent(&down), 1);
    ASSERT_EQ(SDL_PushEvent(&up), 1);
    // The release must not cancel a press that no frame has read yet: if it did, the count would
    // stay at 0 until the wait runs out.
    EXPECT_TRUE(TST::WaitUntil([] { return idle::spaceFrames.load() == 1; }, 20000)) << "the press was lost";
    const int seenAt = idle::frames.load();
    // The loop has asked to sleep for a minute, longer than the 20 seconds waited below, so the
    // next frame has to be woken.
    loop.Wake();
    EXPECT_TRUE(TST::WaitUntil([&] { return idle::frames.load() > seenAt; }, 20000));
    EXPECT_EQ(idle::spaceFrames.load(), 1) << "the released key reads up in the next frame";

    // The flag is set before the wake-up. The other way round, the loop could look at the old flag
    // and go back to sleep for up to a minute.
    done = true;
    loop.Wake();
    // Frame uses the manager, so the thread has to be finished before the manager is destroyed
    // below.
    loopThread.join();
    loop.loopCallback = previous;
    // Takes back the sleep the last frame asked for, so later users of the shared loop do not
    // inherit it.
    loop.IdleUntil(0);
    idle::input = nullptr;
    // The manager points at the window and therefore goes first.
    manager.reset();
    window.reset();
}

} // namespace
