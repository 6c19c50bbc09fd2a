#pragma once

// The DirectInput 8 operations the input devices call, with their codes,
// records and data formats. Two back ends: SDL2 (the keyboard of the window
// layer and every game controller) and a scripted one for tests.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window/NativeWindow.h"

namespace DInput {

using Result = int32_t;

constexpr uint32_t kVersion = 0x0800;

constexpr Result kOk = 0;
constexpr Result kFalse = 1; // succeeded, nothing to do
constexpr Result kErrGeneric = static_cast<Result>(0x80004005);
constexpr Result kErrInvalidParam = static_cast<Result>(0x80070057);
constexpr Result kErrNotAcquired = static_cast<Result>(0x8007000C);
constexpr Result kErrInputLost = static_cast<Result>(0x8007001E);
constexpr Result kErrOldVersion = static_cast<Result>(0x8007047E);
constexpr Result kErrNotFound = static_cast<Result>(0x80070002);
constexpr Result kErrOtherAppHasPrio = static_cast<Result>(0x80070005);

inline bool Succeeded(Result result) { return result >= 0; }

// Low byte of a device type.
constexpr uint32_t kDevTypeMouse = 0x12;
constexpr uint32_t kDevTypeKeyboard = 0x13;
constexpr uint32_t kDevTypeJoystick = 0x14;
constexpr uint32_t kDevTypeGamepad = 0x15;
constexpr uint32_t kDevTypeDriving = 0x16;
constexpr uint32_t kDevTypeFlight = 0x17;
constexpr uint32_t kDevTypeFirstPerson = 0x18;

// Type bits of an object.
constexpr uint32_t kObjRelAxis = 0x01;
constexpr uint32_t kObjAbsAxis = 0x02;
constexpr uint32_t kObjPushButton = 0x04;
constexpr uint32_t kObjToggleButton = 0x08;
constexpr uint32_t kObjPov = 0x10;
constexpr uint32_t kObjAxis = kObjRelAxis | kObjAbsAxis;
constexpr uint32_t kObjButton = kObjPushButton | kObjToggleButton;

// Cooperative level flags.
constexpr uint32_t kSclExclusive = 0x01;
constexpr uint32_t kSclNonExclusive = 0x02;
constexpr uint32_t kSclForeground = 0x04;
constexpr uint32_t kSclBackground = 0x08;

// Object type identifiers.
enum class ObjectType { XAxis, YAxis, ZAxis, RxAxis, RyAxis, RzAxis, Slider, Button, Key, Pov, Unknown };

// The three data formats and the size of the state each fills.
enum class DataFormat { None = 0, Keyboard = 256, Mouse2 = 20, Joystick = 80 };

// Joystick state (DIJOYSTATE): axes, sliders, hats, buttons at fixed offsets.
struct JoyState
{
    int32_t lX = 0, lY = 0, lZ = 0, lRx = 0, lRy = 0, lRz = 0;
    int32_t rglSlider[2] = {0, 0};
    uint32_t rgdwPOV[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t rgbButtons[32] = {};
};
static_assert(sizeof(JoyState) == 80, "the standard joystick format is 80 bytes");

struct DeviceInstance
{
    uint32_t devType = 0;
    uint32_t id = 0; // stands for the instance GUID
    std::string instanceName;
    std::string productName;
};

struct DeviceCaps
{
    uint32_t size = 44;
    uint32_t flags = 0;
    uint32_t devType = 0;
    uint32_t axes = 0;
    uint32_t buttons = 0;
    uint32_t povs = 0;
    uint32_t ffSamplePeriod = 0;
    uint32_t ffMinTimeResolution = 0;
    uint32_t firmwareRevision = 0;
    uint32_t hardwareRevision = 0;
    uint32_t ffDriverVersion = 0;
};
static_assert(sizeof(DeviceCaps) == 44, "the capabilities record is 44 bytes");

struct ObjectInstance
{
    ObjectType type = ObjectType::Unknown;
    uint32_t offset = 0;
    uint32_t typeBits = 0;
    uint32_t typeId = 0; // addresses the object's properties
    std::string name;
};

// true: go on with the next one.
using DeviceCallback = std::function<bool(const DeviceInstance&)>;
using ObjectCallback = std::function<bool(const ObjectInstance&)>;

class Device_ABC
{
public:
    virtual ~Device_ABC() = default;
    virtual Result SetCooperativeLevel(WND::WindowHandle window, uint32_t flags) = 0;
    virtual Result SetDataFormat(DataFormat format) = 0;
    virtual Result GetCapabilities(DeviceCaps& caps) = 0;
    virtual Result EnumObjects(const ObjectCallback& callback) = 0;
    // DIPROP_RANGE of the object with that type identifier.
    virtual Result GetRange(uint32_t typeId, int32_t& minimum, int32_t& maximum) = 0;
    // DIPROP_KEYNAME of the key at that offset.
    virtual Result GetKeyName(uint32_t offset, std::string& name) = 0;
    virtual Result Acquire() = 0;
    virtual Result Unacquire() = 0;
    virtual Result Poll() = 0;
    // size must be the data format's.
    virtual Result GetDeviceState(uint32_t size, void* data) = 0;
};

class DirectInput_ABC
{
public:
    virtual ~DirectInput_ABC() = default;
    // Every attached device of every class.
    virtual Result EnumDevices(const DeviceCallback& callback) = 0;
    virtual Result CreateDevice(const DeviceInstance& instance, std::unique_ptr<Device_ABC>& device) = 0;
};

// The interface of the back end in use (SDL unless a test installed another).
Result DirectInput8Create(uint32_t version, std::unique_ptr<DirectInput_ABC>& out);

using BackEnd = std::function<Result(uint32_t version, std::unique_ptr<DirectInput_ABC>& out)>;
// Null restores SDL.
void SetBackEnd(const BackEnd& backEnd);

// SDL back end: the window thread feeds the keyboard its key events and the
// focus; the state lives under a lock. A key pressed and released between
// two reads of the keyboard's state reads down in the second.
void SdlKeyEvent(uint8_t dik, bool down);
void SdlFocusChanged(bool focused);

} // namespace DInput
