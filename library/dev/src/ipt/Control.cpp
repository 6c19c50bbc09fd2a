/*
 * Derives new views of a control and display names for analog inputs. Pressed, released,
 * double-clicked and converted views are adapters the device manager makes around the control. The
 * empty controls answer with the empty device, so a missing input can be queried like a real one.
 */
#include "library/dev/src/ipt/Control.h"

#include <cstdio>

#include "library/dev/src/ipt/ControlAdapters.h"
#include "library/dev/src/ipt/Device.h"
#include "library/dev/src/ipt/DeviceManager.h"

namespace IPT {

BinaryControl_ABC* BinaryControl_ABC::GetPressed()
{
    return DeviceManager::GetInstance()->CreatePressed(*this);
}

BinaryControl_ABC* BinaryControl_ABC::GetReleased()
{
    return DeviceManager::GetInstance()->CreateReleased(*this);
}

BinaryControl_ABC* BinaryControl_ABC::GetDoubleClicked()
{
    return DeviceManager::GetInstance()->CreateDoubleClicked(*this);
}

AnalogicControl_ABC* BinaryControl_ABC::GetAnalogic()
{
    return DeviceManager::GetInstance()->CreateBinary2Analogic(*this);
}

BinaryControl_ABC* AnalogicControl_ABC::GetBinary()
{
    return DeviceManager::GetInstance()->CreateAnalogic2Binary(*this);
}

// The press is detected on the thresholded value: the first adapter turns the analog value into on
// or off, the second compares frames.
BinaryControl_ABC* AnalogicControl_ABC::GetPressed()
{
    return GetBinary()->GetPressed();
}

BinaryControl_ABC* AnalogicControl_ABC::GetReleased()
{
    return GetBinary()->GetReleased();
}

BinaryControl_ABC* AnalogicControl_ABC::GetDoubleClicked()
{
    return GetBinary()->GetDoubleClicked();
}

std::string AnalogicControl_ABC::GetName() const
{
    Device* const device = GetDevice();
    const std::string controlName = device->GetAnalogicControlName(*this);
    if (device->GetKind() != "joypad")
        return controlName;
    DeviceManager* const manager = DeviceManager::GetInstance();
    // The number appears only when several joypads need telling apart: index 1 with control
    // ROT_XLEFT gives "Joypad #1 analog ROT_XLEFT".
    if (manager->GetJoypadCount() < 2)
        return "Joypad analog " + controlName;
    const int index = manager->GetJoypadIndex(*device);
    char number[40];
    std::snprintf(number, sizeof number, "Joypad #%d", index < 0 ? 0 : index);
    return std::string(number) + " analog " + controlName;
}

EmptyBinaryControl& EmptyBinaryControl::GetShared()
{
    // Allocated once and never deleted, so the reference stays valid while other statics are
    // destroyed at exit.
    static EmptyBinaryControl* const shared = new EmptyBinaryControl;
    return *shared;
}

Device* EmptyBinaryControl::GetDevice() const
{
    return &EmptyDevice::GetShared();
}

EmptyAnalogicControl& EmptyAnalogicControl::GetShared()
{
    static EmptyAnalogicControl* const shared = new EmptyAnalogicControl;
    return *shared;
}

Device* EmptyAnalogicControl::GetDevice() const
{
    return &EmptyDevice::GetShared();
}

} // namespace IPT
