// Joypads over the scripted DirectInput: axes, hats, buttons and names.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dinput/ScriptedDirectInput.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/ipt/Win32Joypad.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using namespace DInput;

// Feeds joypad states through a scripted DirectInput and checks what the joypad controls make of
// them. A test adds its devices to the script, calls Start, which enumerates and mounts them, then
// writes raw values through Joy() and runs Frame before it reads a control. ScriptedManager owns
// the manager and keeps the script installed for as long as the manager lives. Several tests open
// a LogCapture before Start, because refused objects and failed mounts are reported during
// Initialize.
struct ScriptedManager
{
    explicit ScriptedManager() : script(ScriptedDirectInput::Install())
    {
        // A manager left by an earlier test has to go, since the one made in Start becomes the
        // current instance.
        IPT::DeviceManager::DestroyInstance();
    }
    ~ScriptedManager()
    {
        // The manager goes first because its devices belong to the script that is uninstalled
        // next.
        manager.reset();
        ScriptedDirectInput::Uninstall();
    }
    IPT::Win32DeviceManager& Start()
    {
        manager.reset(new IPT::Win32DeviceManager);
        // Devices are enumerated here; one added to the script later would not be found by this
        // call.
        manager->Initialize();
        return *manager;
    }
    // Runs one whole frame in the order the manager expects. Raw values written before the call
    // are what the controls show after it.
    void Frame()
    {
        manager->BeginFrame();
        manager->EndFrameUpdate();
        manager->EndFrameReset();
    }

    ScriptedDirectInput& script;
    std::unique_ptr<IPT::Win32DeviceManager> manager;
};

// Makes a pad whose object offsets follow the DirectInput joystick state: X at 0, Y at 4, the
// first hat at 32 and the buttons from 48. The second button sits at 51, which is 48 + 3, so it
// becomes BUTTON_3 and leaves 1 and 2 without hardware.
std::shared_ptr<ScriptedDevice> AddPad(ScriptedDirectInput& script, const std::string& name)
{
    auto pad = script.AddDevice(kDevTypeGamepad, name);
    pad->AddObject(ObjectType::XAxis, 0, kObjAbsAxis, "X", 0, 65535);
    pad->AddObject(ObjectType::YAxis, 4, kObjAbsAxis, "Y", -100, 100);
    pad->AddObject(ObjectType::Pov, 32, kObjPov, "Hat");
    pad->AddObject(ObjectType::Button, 48, kObjPushButton, "Button 0");
    pad->AddObject(ObjectType::Button, 51, kObjPushButton, "Button 3");
    return pad;
}

TEST(JoypadTest, HalfAxesSplitTheRangeWithADeadZone)
{
    ScriptedManager input;
    auto pad = AddPad(input.script, "Pad");
    IPT::DeviceManager& manager = input.Start();
    ASSERT_EQ(manager.GetJoypadCount(), 1u);
    IPT::JoypadDevice_ABC& joypad = manager.GetJoypad(0);
    EXPECT_TRUE(joypad.IsMounted());
    EXPECT_EQ(pad->format, DataFormat::Joystick);
    EXPECT_EQ(pad->cooperativeFlags, kSclNonExclusive | kSclForeground);

    IPT::AnalogicControl_ABC* left = joypad.GetAnalogicControl("X_LEFT");
    IPT::AnalogicControl_ABC* right = joypad.GetAnalogicControl("X_RIGHT");
    // A value is scaled to -1..1 and split by its sign. 36000 gives 2 * 36000 / 65535 - 1 = 0.0987
    // and passes unchanged, while 35000 gives 0.068 and falls into the dead zone. Values beyond
    // the range are held at 1.
    const struct
    {
        int32_t raw;
        float left, right;
    } cases[] = {{32767, 0.0f, 0.0f}, {0, 1.0f, 0.0f}, {65535, 0.0f, 1.0f}, {36000, 0.0f, 0.0987f},
                 {35000, 0.0f, 0.0f}, {-5000, 1.0f, 0.0f}, {90000, 0.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        pad->Joy().lX = c.raw;
        input.Frame();
        EXPECT_NEAR(left->GetValue(), c.left, 1e-4);
        EXPECT_NEAR(right->GetValue(), c.right, 1e-4);
    }
    // The range minimum is not subtracted: a centred -100..100 axis reads full down.
    pad->Joy().lY = 0;
    input.Frame();
    EXPECT_NEAR(joypad.GetAnalogicControl("Y_UP")->GetValue(), 1.0f, 1e-6);
}

TEST(JoypadTest, AHatTurnsOnTheDirectionsWithinFortyFiveDegrees)
{
    ScriptedManager input;
    auto pad = AddPad(input.script, "Pad");
    IPT::JoypadDevice_ABC& joypad = input.Start().GetJoypad(0);
    // Hats report hundredths of a degree, clockwise from up, and 0xFFFFFFFF when centred. The
    // limit of 45 degrees is inclusive, so 4500 turns on both up and right. 35999 lies 0.01
    // degrees from up across the wrap and still counts as up.
    const struct
    {
        uint32_t value;
        bool up, right, down, left;
    } cases[] = {{4500, true, true, false, false},     {0xFFFFFFFFu, false, false, false, false},
                 {31500, true, false, false, true},    {0, true, false, false, false},
                 {18000, false, false, true, false},   {22500, false, false, true, true},
                 {35999, true, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pad->Joy().rgdwPOV[0] = c.value;
        input.Frame();
        EXPECT_EQ(joypad.GetBinaryControl("POV0_UP")->IsOn(), c.up);
        EXPECT_EQ(joypad.GetBinaryControl("POV0_RIGHT")->IsOn(), c.right);
        EXPECT_EQ(joypad.GetBinaryControl("POV0_DOWN")->IsOn(), c.down);
        EXPECT_EQ(joypad.GetBinaryControl("POV0_LEFT")->IsOn(), c.left);
    }
}

TEST(JoypadTest, ObjectsBeyondTheSlotsAreRefusedWithAWarning)
{
    ScriptedManager input;
    auto pad = input.script.AddDevice(kDevTypeJoystick, "Stick");
    // There are 32 button slots, so the buttons 32 to 35 find no place.
    for (uint32_t i = 0; i < 36; ++i)
        pad->AddObject(ObjectType::Button, 48 + i, kObjPushButton, "Button " + std::to_string(i));
    // The three sliders share one offset, as do the five hats below. Their slots therefore follow
    // the order of enumeration: two sliders and four hats fit, and the last of each is refused.
    for (uint32_t i = 0; i < 3; ++i)
        pad->AddObject(ObjectType::Slider, 24, kObjAbsAxis, "Slider " + std::to_string(i), 0, 255);
    for (uint32_t i = 0; i < 5; ++i)
        pad->AddObject(ObjectType::Pov, 32, kObjPov, "Hat " + std::to_string(i));
    // A relative axis has no fixed position to scale, so it is refused.
    pad->AddObject(ObjectType::ZAxis, 8, kObjRelAxis, "Wheel");
    // A range from 7 to 7 has a width of zero, which leaves nothing to divide by.
    pad->AddObject(ObjectType::RzAxis, 20, kObjAbsAxis, "Flat", 7, 7);
    TST::LogCapture capture;
    IPT::JoypadDevice_ABC& joypad = input.Start().GetJoypad(0);

    for (const char* refused : {"Button 32", "Button 33", "Button 34", "Button 35", "Slider 2", "Hat 4", "Wheel",
                                "Flat"}) {
        EXPECT_EQ(capture.Count(std::string("Joypad(Stick) control(") + refused + ") init failed.", "WARN",
                                "Quarrow.IPT"),
                  1)
            << refused << capture.Dump();
    }
    EXPECT_EQ(capture.Count("Joypad \"Stick\" mounted.", "INFO"), 1);
    // A refused object costs its own control and nothing else; the joypad is mounted and the slots
    // filled before stay valid.
    EXPECT_TRUE(joypad.GetBinaryControl("BUTTON_31")->IsValid());
    EXPECT_TRUE(joypad.GetBinaryControl("POV3_DOWN")->IsValid());
    EXPECT_TRUE(joypad.GetAnalogicControl("SLIDER1_RIGHT")->IsValid());
    EXPECT_FALSE(joypad.GetAnalogicControl("Z_FAR")->IsValid());
    EXPECT_FALSE(joypad.GetAnalogicControl("ROT_ZNEAR")->IsValid());

    // The high bit of a button's byte means pressed.
    pad->Joy().rgbButtons[31] = 0x80;
    pad->Joy().rglSlider[1] = 255;
    input.Frame();
    EXPECT_TRUE(joypad.GetBinaryControl("BUTTON_31")->IsOn());
    EXPECT_FALSE(joypad.GetBinaryControl("BUTTON_30")->IsOn());
    EXPECT_NEAR(joypad.GetAnalogicControl("SLIDER1_RIGHT")->GetValue(), 1.0f, 1e-6);
}

TEST(JoypadTest, ButtonsCountFromTheFirstOneReported)
{
    ScriptedManager input;
    auto pad = input.script.AddDevice(kDevTypeFlight, "Flight");
    // The first button reported sets the base. With 50 as base, 49 would be index -1 and is
    // refused, while 53 becomes index 3.
    pad->AddObject(ObjectType::Button, 50, kObjPushButton, "First");
    pad->AddObject(ObjectType::Button, 49, kObjPushButton, "Before the first");
    pad->AddObject(ObjectType::Button, 53, kObjToggleButton, "Fourth");
    TST::LogCapture capture;
    IPT::JoypadDevice_ABC& joypad = input.Start().GetJoypad(0);
    EXPECT_TRUE(capture.Contains("Joypad(Flight) control(Before the first) init failed."));
    // Button i reads the state byte 48 + i, whatever offset the object had.
    pad->Joy().rgbButtons[3] = 0x80;
    input.Frame();
    // Byte 48 + 3 = 51 drives this button, although its object was reported at offset 53.
    EXPECT_TRUE(joypad.GetBinaryControl("BUTTON_3")->IsOn());
    EXPECT_FALSE(joypad.GetBinaryControl("BUTTON_0")->IsOn());
}

TEST(JoypadTest, NamesCarryTheNumberWhenSeveralAreAttached)
{
    {
        // The inner scope removes this manager and its script before the second pair is set up.
        ScriptedManager input;
        AddPad(input.script, "One");
        IPT::JoypadDevice_ABC& joypad = input.Start().GetJoypad(0);
        EXPECT_EQ(joypad.GetBinaryControl("BUTTON_3")->GetName(), "Joypad button BUTTON_3");
        EXPECT_EQ(joypad.GetBinaryControl("POV0_UP")->GetName(), "Joypad POV0_UP");
        // Axis names are shown without the underscore, whatever spelling was used to find them.
        EXPECT_EQ(joypad.GetAnalogicControl("X_LEFT")->GetName(), "Joypad analog XLEFT");
    }
    ScriptedManager input;
    AddPad(input.script, "One");
    AddPad(input.script, "Two");
    IPT::DeviceManager& manager = input.Start();
    ASSERT_EQ(manager.GetJoypadCount(), 2u);
    IPT::JoypadDevice_ABC& second = manager.GetJoypad(1);
    EXPECT_EQ(second.GetInstanceName(), "Two");
    EXPECT_EQ(second.GetBinaryControl("BUTTON_3")->GetName(), "Joypad #1  button BUTTON_3");
    EXPECT_EQ(second.GetBinaryControl("POV0_LEFT")->GetName(), "Joypad #1 POV0_LEFT");
    // With two pads the first one is numbered too, so a control's name depends on how many pads
    // were found.
    EXPECT_EQ(manager.GetJoypad(0).GetBinaryControl("BUTTON_0")->GetName(), "Joypad #0  button BUTTON_0");
}

TEST(JoypadTest, FailuresKeepThePreviousReadings)
{
    ScriptedManager input;
    auto pad = AddPad(input.script, "Pad");
    auto blind = AddPad(input.script, "Blind");
    // The failure is limited to this one device; the pad before it mounts as usual.
    blind->Fail("GetCapabilities");
    TST::LogCapture capture;
    IPT::DeviceManager& manager = input.Start();
    EXPECT_EQ(capture.Count("Joypad \"Blind\" not mounted.", "ERROR"), 1);
    // Index 1 can still be asked for. What comes back is suspended and has no valid controls.
    IPT::JoypadDevice_ABC& broken = manager.GetJoypad(1);
    EXPECT_FALSE(broken.IsMounted());
    EXPECT_TRUE(broken.IsSuspended());
    EXPECT_FALSE(broken.GetBinaryControl("BUTTON_0")->IsValid());

    IPT::BinaryControl_ABC* button = manager.GetJoypad(0).GetBinaryControl("BUTTON_0");
    pad->Joy().rgbButtons[0] = 0x80;
    input.Frame();
    EXPECT_TRUE(button->IsOn());
    // Unplugged: neither poll nor acquire works, the button stays as read.
    pad->Fail("Poll");
    pad->Fail("Acquire");
    // The raw byte says released now, so a button that still reads on proves that the old reading
    // was kept.
    pad->Joy().rgbButtons[0] = 0;
    input.Frame();
    EXPECT_TRUE(button->IsOn());
    pad->Succeed("Poll");
    pad->Succeed("Acquire");
    // This time polling works and the read itself fails. The error is logged with its code, and
    // the reading is again kept.
    pad->Fail("GetDeviceState", kErrInputLost);
    input.Frame();
    EXPECT_EQ(capture.Count("Joypad read hardware state failed 8007001e", "ERROR"), 1) << capture.Dump();
    EXPECT_TRUE(button->IsOn());
}

} // namespace
