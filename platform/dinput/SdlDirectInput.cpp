/*
 * Answers the DirectInput calls through SDL: the keyboard from key events and focus changes,
 * controllers from SDL's joystick functions. DirectInput8Create runs the installed back end or
 * else CreateSdl, which hooks SdlKeyEvent and SdlFocusChanged into the window layer. Those two
 * write one shared keyboard record under its lock, and an SdlKeyboard compares that record with
 * its own memory of presses. Controllers bypass the record and are read from SDL directly. Both
 * kinds of device need SetDataFormat and a successful Acquire before GetDeviceState gives data.
 */
#include <SDL.h>

#include <cstring>
#include <mutex>

#include "platform/dinput/DirectInput.h"
#include "platform/window/KeyTranslation.h"

namespace DInput {

namespace {

constexpr uint32_t kKeyboardId = 0x4B455942; // first id of the enumeration: the one keyboard
// Controller identifiers are this base plus SDL's device index: 0x10002 is index 2.
constexpr uint32_t kJoystickIdBase = 0x10000;
// The keyboard's objects are key codes 1 to 254: 0xFF is no key code (the
// state's last byte stays unused), and keyboards keep no control for it.
constexpr uint32_t kLastKeyCode = 254;

struct KeyboardShared
{
    std::mutex lock;
    uint8_t keys[256] = {};
    // Presses of each key so far: a reader that polls once a frame (or less
    // while the loop idles) still sees a key pressed and released between
    // two of its reads.
    uint32_t presses[256] = {};
    bool focused = false;
};

KeyboardShared& Keyboard()
{
    // Allocated once and never deleted, so the lock and the keys stay usable while other statics
    // are destroyed at exit.
    static KeyboardShared* shared = new KeyboardShared;
    return *shared;
}

// Guards installed, which one thread may replace while another creates an interface.
std::mutex backEndLock;
BackEnd installed;

class SdlDeviceBase : public Device_ABC
{
public:
    Result SetCooperativeLevel(WND::WindowHandle, uint32_t flags) override
    {
        // Only the non-exclusive levels can be granted: the desktop keeps its devices.
        return (flags & kSclExclusive) ? kErrInvalidParam : kOk;
    }
    // The answer for controllers; SdlKeyboard overrides it.
    Result GetKeyName(uint32_t, std::string&) override { return kErrNotFound; }
    // Leaves the format alone, so a later Acquire needs no new SetDataFormat.
    Result Unacquire() override
    {
        acquired = false;
        return kOk;
    }

protected:
    DataFormat format = DataFormat::None;
    bool acquired = false;
};

class SdlKeyboard : public SdlDeviceBase
{
public:
    Result SetDataFormat(DataFormat value) override
    {
        if (value != DataFormat::Keyboard)
            return kErrInvalidParam;
        format = value;
        return kOk;
    }
    Result GetCapabilities(DeviceCaps& caps) override
    {
        if (caps.size != sizeof(DeviceCaps))
            return kErrInvalidParam;
        caps = DeviceCaps();
        caps.devType = kDevTypeKeyboard;
        caps.buttons = kLastKeyCode;
        return kOk;
    }
    Result EnumObjects(const ObjectCallback& callback) override
    {
        for (uint32_t code = 1; code <= kLastKeyCode; ++code) {
            ObjectInstance object;
            object.type = ObjectType::Key;
            object.offset = code;
            object.typeBits = kObjPushButton;
            // The key code above the type bits: code 0x1E gives 0x1E04.
            object.typeId = code << 8 | kObjPushButton;
            object.name = "Key " + std::to_string(code);
            if (!callback(object))
                break;
        }
        return kOk;
    }
    Result GetRange(uint32_t, int32_t&, int32_t&) override { return kErrInvalidParam; }
    Result GetKeyName(uint32_t offset, std::string& name) override
    {
        // The window layer maps SDL scancodes to these codes; ask SDL for the name back.
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
            // The lowest scancode that maps to the code decides; if SDL has no name for it, the
            // search ends there.
            if (WND::ScancodeToDik(scancode) != offset)
                continue;
            const char* text = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
            if (!text || !*text)
                return kErrNotFound;
            name = text;
            return kOk;
        }
        return kErrNotFound;
    }
    // Fails without the focus. A first Acquire levels this reader's press counts with the shared
    // ones, yet a key held at that moment still reads down, since its level comes from keys. A
    // repeated Acquire skips the levelling, so a press not yet read isn't lost.
    Result Acquire() override
    {
        KeyboardShared& shared = Keyboard();
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!shared.focused)
            return kErrOtherAppHasPrio;
        // Presses from before the acquisition are not this reader's.
        if (!acquired) {
            std::memcpy(seenPresses, shared.presses, sizeof seenPresses);
            std::memset(lastRead, 0, sizeof lastRead);
        }
        acquired = true;
        return kOk;
    }
    // There is nothing to fetch, as the window thread delivers the keys. kFalse still passes
    // Succeeded.
    Result Poll() override { return acquired ? kFalse : kErrNotAcquired; }
    Result GetDeviceState(uint32_t size, void* data) override
    {
        if (format != DataFormat::Keyboard || size != 256)
            return kErrInvalidParam;
        KeyboardShared& shared = Keyboard();
        std::lock_guard<std::mutex> hold(shared.lock);
        // The loss of focus is noticed here, at the read. From then on the reads fail until
        // Acquire is called again, even if the focus has come back.
        if (!shared.focused)
            acquired = false;
        if (!acquired)
            return kErrInputLost;
        // A key pressed since the last read reads down once, even when its
        // release came before this read. A key that read down last time and
        // was released and pressed again since reads up first, so that a
        // slow frame still sees the second press as one.
        uint8_t* const out = static_cast<uint8_t*>(data);
        // Each read uses up at most one press per key. Two presses and releases since the last
        // read leave presses 2 ahead of seenPresses: the reads give 0x80 (1 ahead), 0 (still 1
        // ahead), 0x80 (level), then the key's current state, 0. The counts are compared for
        // equality only, so wrapping does no harm.
        for (int key = 0; key < 256; ++key) {
            if (shared.presses[key] == seenPresses[key])
                out[key] = shared.keys[key];
            else if (lastRead[key] & 0x80)
                out[key] = 0;
            else {
                out[key] = 0x80;
                ++seenPresses[key];
            }
            lastRead[key] = out[key];
        }
        return kOk;
    }

private:
    // Kept per device, so several keyboards each see a press whichever reads first.
    uint32_t seenPresses[256] = {};
    uint8_t lastRead[256] = {};
};

// Hundredths of a degree, clockwise from up, in steps of 4500. The centre and any other
// combination give 0xFFFFFFFF, the value JoyState starts its hats with.
uint32_t HatToHundredths(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

class SdlJoystick : public SdlDeviceBase
{
public:
    // Takes over an opened joystick; the destructor closes it. SDL counts the opens, so two
    // devices on one controller don't close it under each other.
    explicit SdlJoystick(SDL_Joystick* joystick) : joystick(joystick) {}
    ~SdlJoystick() override { SDL_JoystickClose(joystick); }

    Result SetDataFormat(DataFormat value) override
    {
        if (value != DataFormat::Joystick)
            return kErrInvalidParam;
        format = value;
        return kOk;
    }
    Result GetCapabilities(DeviceCaps& caps) override
    {
        if (caps.size != sizeof(DeviceCaps))
            return kErrInvalidParam;
        caps = DeviceCaps();
        caps.devType = SDL_IsGameController(SDL_JoystickInstanceID(joystick)) ? kDevTypeGamepad : kDevTypeJoystick;
        caps.axes = static_cast<uint32_t>(SDL_JoystickNumAxes(joystick));
        caps.buttons = static_cast<uint32_t>(SDL_JoystickNumButtons(joystick));
        caps.povs = static_cast<uint32_t>(SDL_JoystickNumHats(joystick));
        return kOk;
    }
    Result EnumObjects(const ObjectCallback& callback) override
    {
        // In the order of JoyState's first six fields, so that axis i lies at offset 4 * i.
        static const ObjectType kAxes[] = {ObjectType::XAxis,  ObjectType::YAxis,  ObjectType::ZAxis,
                                           ObjectType::RxAxis, ObjectType::RyAxis, ObjectType::RzAxis};
        int axes = SDL_JoystickNumAxes(joystick);
        for (int i = 0; i < axes; ++i) {
            ObjectInstance object;
            object.type = i < 6 ? kAxes[i] : ObjectType::Slider;
            // Axis 2 gets offset 8, which is lZ; axes 6 and 7 get 24 and 28, the two sliders.
            object.offset = i < 6 ? 4u * i : 24u + 4u * (i - 6);
            object.typeBits = kObjAbsAxis;
            object.typeId = static_cast<uint32_t>(i) << 8 | kObjAbsAxis;
            object.name = "Axis " + std::to_string(i);
            // Returns rather than breaks: a callback that has had enough must not be offered the
            // hats and buttons either.
            if (!callback(object))
                return kOk;
        }
        int hats = SDL_JoystickNumHats(joystick);
        for (int i = 0; i < hats; ++i) {
            // Hats start at offset 32, where rgdwPOV lies, four bytes each: hat 1 is at 36.
            ObjectInstance object{ObjectType::Pov, 32u + 4u * i, kObjPov, static_cast<uint32_t>(i) << 8 | kObjPov,
                                  "Hat " + std::to_string(i)};
            if (!callback(object))
                return kOk;
        }
        int buttons = SDL_JoystickNumButtons(joystick);
        for (int i = 0; i < buttons; ++i) {
            // Buttons start at offset 48, one byte each: button 5 is at 53.
            ObjectInstance object{ObjectType::Button, 48u + i, kObjPushButton,
                                  static_cast<uint32_t>(i) << 8 | kObjPushButton, "Button " + std::to_string(i)};
            if (!callback(object))
                return kOk;
        }
        return kOk;
    }
    Result GetRange(uint32_t typeId, int32_t& minimum, int32_t& maximum) override
    {
        // Undoes the identifier from EnumObjects: 0x102 has an axis bit and names axis 1. A hat's
        // 0x110 has none and is refused.
        if (!(typeId & kObjAxis) || static_cast<int>(typeId >> 8) >= SDL_JoystickNumAxes(joystick))
            return kErrNotFound;
        // SDL reports axes as signed 16-bit values, and GetDeviceState passes them on unscaled.
        minimum = -32768;
        maximum = 32767;
        return kOk;
    }
    Result Acquire() override
    {
        if (!SDL_JoystickGetAttached(joystick))
            return kErrInputLost;
        acquired = true;
        return kOk;
    }
    Result Poll() override
    {
        if (!acquired)
            return kErrNotAcquired;
        if (!SDL_JoystickGetAttached(joystick)) {
            // Later polls answer kErrNotAcquired until an Acquire finds the controller attached.
            acquired = false;
            return kErrInputLost;
        }
        // Refreshes the values GetDeviceState reads; that method doesn't update them itself, so
        // poll before reading.
        SDL_JoystickUpdate();
        return kOk;
    }
    Result GetDeviceState(uint32_t size, void* data) override
    {
        if (format != DataFormat::Joystick || size != sizeof(JoyState))
            return kErrInvalidParam;
        if (!acquired)
            return kErrNotAcquired;
        JoyState state;
        int32_t* axes[8] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz,
                            &state.rglSlider[0], &state.rglSlider[1]};
        int axisCount = SDL_JoystickNumAxes(joystick);
        // The record holds 8 axes, 4 hats and 32 buttons, so a pad with 40 buttons reports its
        // first 32. What the controller lacks keeps its default: 0 for axes, 0xFFFFFFFF for hats.
        for (int i = 0; i < axisCount && i < 8; ++i)
            *axes[i] = SDL_JoystickGetAxis(joystick, i);
        int hats = SDL_JoystickNumHats(joystick);
        for (int i = 0; i < hats && i < 4; ++i)
            state.rgdwPOV[i] = HatToHundredths(SDL_JoystickGetHat(joystick, i));
        int buttons = SDL_JoystickNumButtons(joystick);
        for (int i = 0; i < buttons && i < 32; ++i)
            state.rgbButtons[i] = SDL_JoystickGetButton(joystick, i) ? 0x80 : 0;
        std::memcpy(data, &state, sizeof state);
        return kOk;
    }

private:
    SDL_Joystick* joystick;
};

class SdlInterface : public DirectInput_ABC
{
public:
    Result EnumDevices(const DeviceCallback& callback) override
    {
        // The keyboard is offered first, whether or not a controller is attached.
        DeviceInstance keyboard;
        keyboard.devType = kDevTypeKeyboard | 0x0400; // subtype: enhanced keyboard
        keyboard.id = kKeyboardId;
        keyboard.instanceName = keyboard.productName = "Keyboard";
        if (!callback(keyboard))
            return kOk;
        int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i) {
            DeviceInstance joystick;
            joystick.devType = SDL_IsGameController(i) ? kDevTypeGamepad : kDevTypeJoystick;
            // The index belongs to SDL's list as it stands now; enumerate again once a controller
            // has come or gone.
            joystick.id = kJoystickIdBase + static_cast<uint32_t>(i);
            const char* name = SDL_JoystickNameForIndex(i);
            // SDL may have no name and return null, which a std::string can't be built from.
            joystick.instanceName = joystick.productName = name ? name : "Joystick";
            if (!callback(joystick))
                break;
        }
        return kOk;
    }
    Result CreateDevice(const DeviceInstance& instance, std::unique_ptr<Device_ABC>& out) override
    {
        // Must be tested before the range: the keyboard's identifier is itself above
        // kJoystickIdBase and would be taken for a controller's index.
        if (instance.id == kKeyboardId) {
            out.reset(new SdlKeyboard);
            return kOk;
        }
        if (instance.id < kJoystickIdBase)
            return kErrNotFound;
        SDL_Joystick* joystick = SDL_JoystickOpen(static_cast<int>(instance.id - kJoystickIdBase));
        if (!joystick)
            return kErrNotFound;
        out.reset(new SdlJoystick(joystick));
        return kOk;
    }
};

Result CreateSdl(uint32_t version, std::unique_ptr<DirectInput_ABC>& out)
{
    if (version != kVersion)
        return kErrOldVersion;
    // Starts the joystick subsystem only when it isn't running yet, so repeated creates don't
    // raise SDL's count of starts.
    if (!(SDL_WasInit(SDL_INIT_JOYSTICK) & SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return kErrGeneric;
    // A focus gained before the observers are set would go unnoticed, and the keyboard's Acquire
    // would fail.
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetKeyboardFocus())
        SdlFocusChanged(true);
    WND::SetKeyObserver(&SdlKeyEvent);
    WND::SetFocusObserver(&SdlFocusChanged);
    out.reset(new SdlInterface);
    return kOk;
}

} // namespace

Result DirectInput8Create(uint32_t version, std::unique_ptr<DirectInput_ABC>& out)
{
    // Copied under the lock and called outside it, so a back end may itself call SetBackEnd
    // without a deadlock.
    BackEnd backEnd;
    {
        std::lock_guard<std::mutex> hold(backEndLock);
        backEnd = installed;
    }
    return backEnd ? backEnd(version, out) : CreateSdl(version, out);
}

void SetBackEnd(const BackEnd& backEnd)
{
    std::lock_guard<std::mutex> hold(backEndLock);
    // An empty function sends the next create to SDL; interfaces already made stay as they are.
    installed = backEnd;
}

// The count outlives the release: down, down, up adds one press and leaves the key at 0, and a
// reader still learns of it from the count.
void SdlKeyEvent(uint8_t dik, bool down)
{
    KeyboardShared& shared = Keyboard();
    std::lock_guard<std::mutex> hold(shared.lock);
    // A held key's repeats are no new presses.
    if (down && !(shared.keys[dik] & 0x80))
        ++shared.presses[dik];
    shared.keys[dik] = down ? 0x80 : 0;
}

void SdlFocusChanged(bool focused)
{
    KeyboardShared& shared = Keyboard();
    std::lock_guard<std::mutex> hold(shared.lock);
    // The press counts are left alone here; a reader that lost its acquisition takes them as seen
    // when it acquires again.
    shared.focused = focused;
    // Keys held when the focus goes never see their release.
    if (!focused)
        std::memset(shared.keys, 0, sizeof shared.keys);
}

} // namespace DInput
