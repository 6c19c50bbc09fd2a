/*
 * Holds what devices share: ownership of controls, the used-flag reset, idle time and the Lua
 * binding. The empty device answers every name with the shared empty controls.
 */
#include "library/dev/src/ipt/Device.h"

#include "library/dev/src/ipt/Control.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/Timer.h"

namespace IPT {

namespace {

uint32_t DeviceTime()
{
    return SYS::Timer::Instance().GetCurrentTime();
}

double DeviceIdleTime(Device& device)
{
    return device.GetIdleTime();
}

} // namespace

// Counts creation as activity, so idle time starts near zero.
Device::Device() : lastActivity(DeviceTime()) {}

Device::~Device()
{
    // Each slot is deleted, so a control may stand in one slot only and must not be a shared
    // instance; null slots are harmless.
    for (BinaryControl_ABC* control : binaryControls)
        delete control;
    for (AnalogicControl_ABC* control : analogicControls)
        delete control;
}

void Device::ResetControls()
{
    for (BinaryControl_ABC* control : binaryControls)
        if (control)
            control->ResetUsed();
    for (AnalogicControl_ABC* control : analogicControls)
        if (control)
            control->ResetUsed();
}

void Device::RegisterInLua(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    // The null pointer only supplies the type Device for the registration.
    table.RegisterObjectDirect("GetIdleTime", static_cast<Device*>(nullptr), &DeviceIdleTime);
}

uint32_t Device::GetIdleTime() const
{
    // Unsigned subtraction keeps the difference right across one wrap of the timer.
    return DeviceTime() - lastActivity;
}

void Device::ResetIdleTime()
{
    lastActivity = DeviceTime();
}

EmptyDevice& EmptyDevice::GetShared()
{
    static EmptyDevice* const shared = new EmptyDevice;
    return *shared;
}

BinaryControl_ABC* EmptyDevice::GetBinaryControl(const std::string&)
{
    return &EmptyBinaryControl::GetShared();
}

AnalogicControl_ABC* EmptyDevice::GetAnalogicControl(const std::string&)
{
    return &EmptyAnalogicControl::GetShared();
}

} // namespace IPT
