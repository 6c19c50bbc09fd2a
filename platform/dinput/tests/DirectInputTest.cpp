// The DirectInput stand-in: the scripted back end and SDL's keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <SDL.h>

#include "platform/dinput/DirectInput.h"
#include "platform/dinput/ScriptedDirectInput.h"

namespace {

using namespace DInput;

// Takes one scripted device through its whole life: create, enumerate, format, acquire, read,
// forced failures, release. The refusals before the format and before the acquisition depend on
// this order.
TEST(ScriptedDirectInputTest, DevicesEnumerateAndReadTheirScriptedState)
{
    ScriptedDirectInput& script = ScriptedDirectInput::Install();
    auto pad = script.AddDevice(kDevTypeGamepad, "Pad");
    pad->AddObject(ObjectType::XAxis, 0, kObjAbsAxis, "X", 0, 65535);
    std::unique_ptr<DirectInput_ABC> input;
    ASSERT_EQ(DirectInput8Create(kVersion, input), kOk);
    // A refused version leaves input as it was, still holding the interface made above.
    EXPECT_EQ(DirectInput8Create(0x0700, input), kErrOldVersion);
    ASSERT_EQ(DirectInput8Create(kVersion, input), kOk);

    std::vector<DeviceInstance> found;
    ASSERT_EQ(input->EnumDevices([&](const DeviceInstance& instance) {
        found.push_back(instance);
        return true;
    }), kOk);
    ASSERT_EQ(found.size(), 1u);
    std::unique_ptr<Device_ABC> device;
    ASSERT_EQ(input->CreateDevice(found[0], device), kOk);

    JoyState state;
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), kErrInvalidParam) << "no data format yet";
    ASSERT_EQ(device->SetDataFormat(DataFormat::Joystick), kOk);
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), kErrNotAcquired);
    ASSERT_EQ(device->Acquire(), kOk);
    // Set after Acquire and read without a Poll: the handle shares the pad's state, so the next
    // read sees it.
    pad->Joy().lX = 1234;
    pad->Joy().rgbButtons[2] = 0x80;
    ASSERT_EQ(device->GetDeviceState(sizeof state, &state), kOk);
    EXPECT_EQ(state.lX, 1234);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    // The test never set the hat; the device's constructor put this default there.
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);

    // Both start at 1, so the 0 and 65535 below can only come from the call.
    int32_t minimum = 1, maximum = 1;
    ASSERT_EQ(device->GetRange(pad->objects[0].typeId, minimum, maximum), kOk);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 65535);
    DeviceCaps caps;
    // Any size but the record's 44 bytes is refused.
    caps.size = 20;
    EXPECT_EQ(device->GetCapabilities(caps), kErrInvalidParam);

    // The device is acquired and has its format, so the forced code alone explains the failure.
    pad->Fail("GetDeviceState", kErrInputLost);
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), kErrInputLost);
    script.Fail("EnumDevices", kErrGeneric);
    EXPECT_EQ(input->EnumDevices([](const DeviceInstance&) { return true; }), kErrGeneric);
    device.reset();
    // The pad outlives the handle because the test holds its own share.
    EXPECT_TRUE(pad->released);
    // Without this the SDL tests in the same process would be given the scripted back end. The
    // script reference is dead afterwards.
    ScriptedDirectInput::Uninstall();
}

TEST(SdlDirectInputTest, TheKeyboardFollowsTheWindowThreadsKeysAndNeedsTheFocus)
{
    // Has to be set before the create below, which may start SDL's joysticks. The last argument,
    // 0, keeps a value the environment already has.
    setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 0);
    std::unique_ptr<DirectInput_ABC> input;
    ASSERT_EQ(DirectInput8Create(kVersion, input), kOk) << SDL_GetError();
    std::unique_ptr<Device_ABC> keyboard;
    ASSERT_EQ(input->EnumDevices([&](const DeviceInstance& instance) {
        // The keyboard's type carries a subtype above the low byte (0x0413), so only the low byte
        // is compared.
        if ((instance.devType & 0xFF) == kDevTypeKeyboard) {
            EXPECT_EQ(input->CreateDevice(instance, keyboard), kOk);
        }
        return true;
    }), kOk);
    ASSERT_TRUE(keyboard);
    // Key codes 1 to 254, each a push button: no object at 255.
    uint32_t objects = 0, highest = 0;
    ASSERT_EQ(keyboard->EnumObjects([&](const ObjectInstance& object) {
        ++objects;
        highest = std::max(highest, object.offset);
        EXPECT_EQ(object.type, ObjectType::Key);
        return true;
    }), kOk);
    EXPECT_EQ(objects, 254u);
    EXPECT_EQ(highest, 254u);
    DeviceCaps caps;
    caps.size = sizeof caps;
    ASSERT_EQ(keyboard->GetCapabilities(caps), kOk);
    EXPECT_EQ(caps.buttons, 254u);
    EXPECT_NE(keyboard->SetDataFormat(DataFormat::Joystick), kOk);
    ASSERT_EQ(keyboard->SetDataFormat(DataFormat::Keyboard), kOk);
    // The exclusive bit alone causes the refusal; the next call differs only in that bit.
    EXPECT_EQ(keyboard->SetCooperativeLevel(0, kSclExclusive | kSclForeground), kErrInvalidParam);
    EXPECT_EQ(keyboard->SetCooperativeLevel(0, kSclNonExclusive | kSclForeground), kOk);

    // The create may have found the focus already held, so it is taken away first to give a known
    // start.
    SdlFocusChanged(false);
    EXPECT_FALSE(Succeeded(keyboard->Acquire()));
    SdlFocusChanged(true);
    ASSERT_EQ(keyboard->Acquire(), kOk);
    SdlKeyEvent(0x1E, true);
    uint8_t keys[256] = {};
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), kOk);
    EXPECT_EQ(keys[0x1E], 0x80);
    EXPECT_EQ(keys[0x1F], 0);
    // Losing the focus drops the held keys and the acquisition.
    SdlFocusChanged(false);
    EXPECT_FALSE(Succeeded(keyboard->GetDeviceState(256, keys)));
    SdlFocusChanged(true);
    // The returned focus alone isn't enough: the failed read dropped the acquisition.
    ASSERT_EQ(keyboard->Acquire(), kOk);
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), kOk);
    // No release was ever sent for this key; losing the focus cleared it.
    EXPECT_EQ(keys[0x1E], 0);
}

// The SDL keyboard of one test, focused and acquired, and its reads.
class SdlKeyboardReads
{
public:
    SdlKeyboardReads()
    {
        setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 0);
        std::unique_ptr<DirectInput_ABC> input;
        EXPECT_EQ(DirectInput8Create(kVersion, input), kOk) << SDL_GetError();
        // EXPECT_EQ records a failure but goes on, so stop here. The keyboard stays null, which
        // the tests check for before they read.
        if (!input)
            return;
        DeviceInstance instance;
        input->EnumDevices([&](const DeviceInstance& found) {
            instance = found;
            return false; // the keyboard comes first
        });
        EXPECT_EQ(input->CreateDevice(instance, keyboard), kOk);
        // Acquire is refused without the focus, so this has to come first.
        SdlFocusChanged(true);
        EXPECT_EQ(keyboard->SetDataFormat(DataFormat::Keyboard), kOk);
        EXPECT_EQ(keyboard->Acquire(), kOk);
    }
    // A real read of the device, which can use up a waiting press; how often it is called changes
    // what later calls return.
    uint8_t Read(uint8_t key)
    {
        uint8_t keys[256] = {};
        EXPECT_EQ(keyboard->GetDeviceState(256, keys), kOk);
        return keys[key];
    }
    std::unique_ptr<Device_ABC> keyboard;
};

TEST(SdlDirectInputTest, APressReleasedBeforeTheNextReadReadsDownOnce)
{
    constexpr uint8_t kKey = 0x2C;
    struct Case
    {
        const char* name;
        std::vector<bool> events; // down or up, all before the reads
        std::vector<uint8_t> reads;
    };
    // Each press reads down once; two presses between two reads come out as
    // down, up, down.
    const Case cases[] = {
        {"press and release", {true, false}, {0x80, 0, 0}},
        {"two presses and releases", {true, false, true, false}, {0x80, 0, 0x80, 0}},
        {"held", {true}, {0x80, 0x80}},
        {"held with repeats", {true, true, true}, {0x80, 0x80}},
        {"released, pressed again, held", {true, false, true}, {0x80, 0, 0x80, 0x80}},
        {"nothing", {}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A new reader for each case takes the presses of earlier cases as seen when it acquires.
        SdlKeyboardReads reads;
        ASSERT_TRUE(reads.keyboard);
        // The key record is shared by the whole process, so the key is put up, and one read makes
        // up the last value this reader remembers.
        SdlKeyEvent(kKey, false);
        reads.Read(kKey);
        for (bool down : c.events)
            SdlKeyEvent(kKey, down);
        // For "released, pressed again, held" two presses wait: the reads give 0x80, then 0, then
        // 0x80 for the second press, then 0x80 because the key is still down.
        for (size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(reads.Read(kKey), c.reads[i]) << c.name << ", read " << i;
        // The record outlives the reader: a key left down would turn a following press into a mere
        // repeat, which isn't counted.
        SdlKeyEvent(kKey, false);
    }

    // Released and pressed again between two reads of it held: the reader
    // sees the release, then the new press, then the key held.
    {
        SdlKeyboardReads reads;
        ASSERT_TRUE(reads.keyboard);
        SdlKeyEvent(kKey, true);
        EXPECT_EQ(reads.Read(kKey), 0x80);
        SdlKeyEvent(kKey, false);
        SdlKeyEvent(kKey, true);
        // The last read was down and a new press waits, so this read shows up without using the
        // press; the next one uses it.
        EXPECT_EQ(reads.Read(kKey), 0);
        EXPECT_EQ(reads.Read(kKey), 0x80);
        // No press waits any more, so this is the key's current state.
        EXPECT_EQ(reads.Read(kKey), 0x80);
        SdlKeyEvent(kKey, false);
        EXPECT_EQ(reads.Read(kKey), 0);
    }

    // Each reader sees the press once, whoever read first; a reader acquired
    // after the press does not.
    SdlKeyboardReads first, second;
    // Both readers acquired before the press, so for each of them it is still to come.
    ASSERT_TRUE(first.keyboard && second.keyboard);
    SdlKeyEvent(kKey, true);
    SdlKeyEvent(kKey, false);
    // Acquires after the press and release, so its counts start level with the shared ones.
    SdlKeyboardReads late;
    ASSERT_TRUE(late.keyboard);
    EXPECT_EQ(first.Read(kKey), 0x80);
    // The first reader's read raised only its own count, so the press still waits here.
    EXPECT_EQ(second.Read(kKey), 0x80);
    EXPECT_EQ(first.Read(kKey), 0);
    EXPECT_EQ(late.Read(kKey), 0);
}

} // namespace
