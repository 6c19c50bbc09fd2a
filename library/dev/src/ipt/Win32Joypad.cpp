/*
 * Reads a game controller through DirectInput and offers its axes, hats and buttons as control
 * objects. Construction sorts the enumerated objects by kind and gives the accepted ones controls
 * in fixed slots, each holding a byte offset into the joystick state. ReadHardwareState fetches a
 * new state into current, and the controls look up their value there through the joypad instead of
 * keeping one. UpdateControls then makes current the previous state, which the next read is
 * compared with to detect activity.
 */
#include "library/dev/src/ipt/Win32Joypad.h"
#include "library/dev/src/ipt/IptLog.h"

#include <cstdio>
#include <cstring>

#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/sys/Log.h"

namespace IPT {

namespace {

struct AxisEntry
{
    DInput::ObjectType type;
    uint32_t offset;
    // Slot of the half that reports the negative direction. The positive half takes the next slot,
    // so RxAxis uses 6 and 7.
    int32_t negativeSlot;
};

const AxisEntry kAxes[] = {
    {DInput::ObjectType::XAxis, 0, 0},   {DInput::ObjectType::YAxis, 4, 2},   {DInput::ObjectType::ZAxis, 8, 4},
    {DInput::ObjectType::RxAxis, 12, 6}, {DInput::ObjectType::RyAxis, 16, 8}, {DInput::ObjectType::RzAxis, 20, 10},
};

constexpr uint32_t kButtonBase = 48;
// Serves both as the byte offset of the first hat in the state and as the first hat slot in
// binaryControls, after the 32 button slots.
constexpr uint32_t kPovBase = 32;

} // namespace

bool Win32JoypadButtonOn::IsOn() const
{
    return joypad.IsButtonDown(offset);
}

Device* Win32JoypadButtonOn::GetDevice() const
{
    return &joypad;
}

std::string Win32JoypadButtonOn::GetName() const
{
    return joypad.DecoratedName(" button ", *this);
}

bool Win32BinaryJoypadControl::IsOn() const
{
    return joypad.IsPovInDirection(offset, angle);
}

Device* Win32BinaryJoypadControl::GetDevice() const
{
    return &joypad;
}

std::string Win32BinaryJoypadControl::GetName() const
{
    return joypad.DecoratedName("", *this);
}

float Win32AnalogicJoypadControl::GetValue() const
{
    // Maps the raw value to -1..1. With a range of 0 to 65535 the scale is 2/65535, so raw 0 gives
    // -1, the middle about 0 and 65535 gives 1.
    float value = scale * joypad.GetAxisRaw(offset) - 1.0f;
    if (value < -1.0f)
        value = -1.0f;
    else if (value > 1.0f)
        value = 1.0f;
    // The sign makes this half's own direction positive. The opposite direction turns negative, so
    // it falls below the dead zone and reads 0. Values past the dead zone are not rescaled: output
    // jumps from 0 to 0.09.
    value *= sign;
    return value < kDeadZone ? 0.0f : value;
}

Device* Win32AnalogicJoypadControl::GetDevice() const
{
    return &joypad;
}

Win32Joypad::Win32Joypad()
{
    FillEmptyControls();
}

Win32Joypad::Win32Joypad(std::unique_ptr<DInput::Device_ABC> deviceIn, const DInput::DeviceInstance& instanceIn)
    : device(std::move(deviceIn)), instance(instanceIn)
{
    SYS_LOG_DEBUG(logger, "Win32Joypad", "Joypad Init.");
    // DirectInput expects the structure size to be filled in before the call.
    caps.size = sizeof caps;
    if (!device || !DInput::Succeeded(device->GetCapabilities(caps))) {
        SYS_LOG_ERROR(logger, "Win32Joypad", "Joypad \"%s\" not mounted.", instance.instanceName.c_str());
    } else {
        device->EnumObjects([this](const DInput::ObjectInstance& object) {
            if (!AcceptObject(object))
                SYS_LOG_WARN(logger, "Win32Joypad", "Joypad(%s) control(%s) init failed.",
                             instance.instanceName.c_str(), object.name.c_str());
            // True continues the enumeration, so one rejected object does not cost the joypad the
            // remaining ones.
            return true;
        });
        device->Acquire();
        suspended = false;
        mounted = true;
        SYS_LOG_INFO(logger, "Win32Joypad", "Joypad \"%s\" mounted.", instance.instanceName.c_str());
    }
    FillEmptyControls();
}

Win32Joypad::~Win32Joypad()
{
    if (device)
        device->Unacquire();
}

bool Win32Joypad::AcceptObject(const DInput::ObjectInstance& object)
{
    // Relative axes are turned down, since the scaling in AcceptAxis needs fixed limits.
    if (object.typeBits & DInput::kObjAxis)
        return (object.typeBits & DInput::kObjAbsAxis) && AcceptAxis(object);
    if (object.typeBits & DInput::kObjPov)
        return AcceptHat(object);
    if (object.typeBits & DInput::kObjButton)
        return AcceptButton(object);
    return false;
}

bool Win32Joypad::AcceptAxis(const DInput::ObjectInstance& object)
{
    uint32_t offset = 0;
    int32_t negativeSlot = -1;
    bool slider = false;
    for (const AxisEntry& axis : kAxes) {
        if (axis.type == object.type) {
            offset = axis.offset;
            negativeSlot = axis.negativeSlot;
        }
    }
    if (object.type == DInput::ObjectType::Slider) {
        if (sliderCount >= 2)
            return false;
        // The two sliders follow the six axes: the second one gets offset 28 and slots 14 and 15.
        offset = 24 + 4 * sliderCount;
        negativeSlot = static_cast<int32_t>(12 + 2 * sliderCount);
        slider = true;
    }
    if (negativeSlot < 0)
        return false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    // Checked before any slot is touched, so a rejected axis leaves the existing controls alone.
    // Equal limits would make the scale below a division by zero.
    if (!DInput::Succeeded(device->GetRange(object.typeId, minimum, maximum)) || maximum == minimum)
        return false;
    const float scale = 2.0f / (static_cast<float>(maximum) - static_cast<float>(minimum));
    delete analogicControls[negativeSlot];
    delete analogicControls[negativeSlot + 1];
    analogicControls[negativeSlot] = new Win32AnalogicJoypadControl(*this, offset, scale, -1.0f);
    analogicControls[negativeSlot + 1] = new Win32AnalogicJoypadControl(*this, offset, scale, +1.0f);
    // Counted only on success, so a slider that failed the range query does not use up one of the
    // two places.
    if (slider)
        ++sliderCount;
    return true;
}

bool Win32Joypad::AcceptHat(const DInput::ObjectInstance& object)
{
    if (object.type != DInput::ObjectType::Pov || hatCount >= 4)
        return false;
    const uint32_t n = hatCount;
    // The slots of a hat start at the same number as its state offset: hat 1 is read at offset 36
    // and fills slots 36 to 39.
    const uint32_t offset = kPovBase + 4 * n;
    const int32_t angles[4] = {270, 90, 0, 180}; // left, right, up, down
    for (uint32_t i = 0; i < 4; ++i) {
        delete binaryControls[kPovBase + 4 * n + i];
        binaryControls[kPovBase + 4 * n + i] = new Win32BinaryJoypadControl(*this, offset, angles[i]);
    }
    hatCount = n + 1;
    return true;
}

bool Win32Joypad::AcceptButton(const DInput::ObjectInstance& object)
{
    if (object.type != DInput::ObjectType::Button)
        return false;
    // The first button enumerated defines slot 0, and later buttons are placed by their distance
    // from it.
    if (firstButtonOffset == -1)
        firstButtonOffset = static_cast<int32_t>(object.offset);
    // Subtracted in 64 bits, so a button below the first one gives a negative index and is refused
    // instead of wrapping to a large number.
    const int64_t i = static_cast<int64_t>(object.offset) - firstButtonOffset;
    if (i < 0 || i >= 32)
        return false;
    delete binaryControls[i];
    binaryControls[i] = new Win32JoypadButtonOn(*this, kButtonBase + static_cast<uint32_t>(i));
    return true;
}

void Win32Joypad::ReadHardwareState()
{
    if (suspended || !device)
        return;
    // A failed poll usually means the device was lost, so acquiring it is tried at once. If that
    // fails too, current keeps the last state read.
    if (!DInput::Succeeded(device->Poll()) && !DInput::Succeeded(device->Acquire()))
        return;
    // Read into a local first, so a failed read cannot leave current half written.
    DInput::JoyState state;
    const DInput::Result result = device->GetDeviceState(sizeof state, &state);
    if (!DInput::Succeeded(result)) {
        SYS_LOG_ERROR(logger, "Win32Joypad", "Joypad read hardware state failed %x", static_cast<unsigned>(result));
        return;
    }
    current = state;
    if (std::memcmp(&current, &previous, sizeof current) != 0)
        ResetIdleTime();
}

void Win32Joypad::UpdateControls()
{
    previous = current;
}

uint32_t Win32Joypad::Word(const DInput::JoyState& state, uint32_t offset) const
{
    uint32_t value = 0;
    // Offsets that would reach past the end of the state read as 0. The copy avoids an unaligned
    // or wrongly typed access.
    if (offset + sizeof value <= sizeof state)
        std::memcpy(&value, reinterpret_cast<const uint8_t*>(&state) + offset, sizeof value);
    return value;
}

bool Win32Joypad::IsButtonDown(uint32_t offset) const
{
    if (offset >= sizeof current)
        return false;
    return (reinterpret_cast<const uint8_t*>(&current)[offset] & 0x80) != 0;
}

bool Win32Joypad::IsPovInDirection(uint32_t offset, int32_t angle) const
{
    const uint32_t value = Word(current, offset);
    // DirectInput reports a centred hat with all bits set.
    if (value == 0xFFFFFFFFu)
        return false;
    // The hat reports hundredths of a degree clockwise from up. Adding 45 lets each direction
    // cover 45 degrees to both sides, limits included, so diagonals switch on two directions: 4500
    // gives 90, which matches up (0..90) and right (90..180). The second test handles the wrap at
    // north: 31500 gives 360, which matches left directly and up as 0.
    const int32_t a = static_cast<int32_t>(value) / 100 + 45;
    return (angle <= a && a <= angle + 90) || (angle <= a - 360 && a - 360 <= angle + 90);
}

float Win32Joypad::GetAxisRaw(uint32_t offset) const
{
    return static_cast<float>(static_cast<int32_t>(Word(current, offset)));
}

std::string Win32Joypad::DecoratedName(const std::string& middle, const Control_ABC& control) const
{
    const std::string controlName = GetBinaryControlName(control);
    DeviceManager* const manager = DeviceManager::PeekInstance();
    // With fewer than two joypads the number is left out, and middle only decides whether the word
    // button appears.
    if (!manager || manager->GetJoypadCount() < 2)
        return (middle.empty() ? "Joypad " : "Joypad button ") + controlName;
    const int index = manager->GetJoypadIndex(*this);
    char number[40];
    std::snprintf(number, sizeof number, "Joypad #%d ", index < 0 ? 0 : index);
    return number + middle + controlName;
}

} // namespace IPT
