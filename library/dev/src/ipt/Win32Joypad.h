#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dinput/DirectInput.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/JoypadDevice.h"

namespace IPT {

class Win32Joypad;

class Win32JoypadButtonOn : public BinaryHardwareControl_ABC
{
public:
    Win32JoypadButtonOn(Win32Joypad& joypad, uint32_t offset) : joypad(joypad), offset(offset) {}
    bool IsOn() const override;
    Device* GetDevice() const override;
    std::string GetName() const override;

private:
    Win32Joypad& joypad;
    uint32_t offset;
};

// One direction of a hat.
class Win32BinaryJoypadControl : public BinaryHardwareControl_ABC
{
public:
    Win32BinaryJoypadControl(Win32Joypad& joypad, uint32_t offset, int32_t angle)
        : joypad(joypad), offset(offset), angle(angle)
    {
    }
    bool IsOn() const override;
    Device* GetDevice() const override;
    std::string GetName() const override;

private:
    Win32Joypad& joypad;
    uint32_t offset;
    int32_t angle;
};

// One half of an absolute axis, with a dead zone.
class Win32AnalogicJoypadControl : public AnalogicHardwareControl
{
public:
    static constexpr float kDeadZone = 0.09f;

    Win32AnalogicJoypadControl(Win32Joypad& joypad, uint32_t offset, float scale, float sign)
        : joypad(joypad), offset(offset), scale(scale), sign(sign)
    {
    }
    float GetValue() const override;
    Device* GetDevice() const override;

private:
    Win32Joypad& joypad;
    uint32_t offset;
    float scale;
    float sign;
};

// A game controller read in the standard joystick format once a frame.
// Without a device: the device manager's default joypad, which never reads.
class Win32Joypad : public JoypadDevice_ABC
{
public:
    Win32Joypad();
    Win32Joypad(std::unique_ptr<DInput::Device_ABC> device, const DInput::DeviceInstance& instance);
    ~Win32Joypad() override;

    void ReadHardwareState() override;
    void UpdateControls() override;
    std::string GetInstanceName() const override { return instance.instanceName; }

    bool IsButtonDown(uint32_t offset) const;
    bool IsPovInDirection(uint32_t offset, int32_t angle) const;
    float GetAxisRaw(uint32_t offset) const;

    // Binary control names with the joypad's number when several are attached.
    std::string DecoratedName(const std::string& middle, const Control_ABC& control) const;

private:
    // False: the object is not accepted.
    bool AcceptObject(const DInput::ObjectInstance& object);
    bool AcceptAxis(const DInput::ObjectInstance& object);
    bool AcceptHat(const DInput::ObjectInstance& object);
    bool AcceptButton(const DInput::ObjectInstance& object);
    uint32_t Word(const DInput::JoyState& state, uint32_t offset) const;

    std::unique_ptr<DInput::Device_ABC> device;
    DInput::DeviceInstance instance;
    DInput::DeviceCaps caps;
    DInput::JoyState current;
    DInput::JoyState previous;
    int32_t firstButtonOffset = -1;
    uint32_t hatCount = 0;
    uint32_t sliderCount = 0;
};

} // namespace IPT
