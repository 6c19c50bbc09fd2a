/*
 * Replaces the process-wide device manager and timer source with test ones for the life of a
 * GuiInput and puts the defaults back afterwards. Creating the manager through the factory leads
 * to ScanDevices, which installs the held mouse and keyboard.
 */
#include "library/dev/src/gui/tests/support/GuiInput.h"

#include "platform/dinput/ScriptedDirectInput.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/Timer.h"

namespace GUITEST {

PointedMouse::PointedMouse()
{
    for (int32_t slot : {0, 1, 2, 5, 6})
        binaryControls[static_cast<std::size_t>(slot)] = new HeldControl(*this, slot);
    FillEmptyControls();
    mounted = true;
}

HeldKeyboard::HeldKeyboard()
{
    for (const auto& entry : GetBinaryNames())
        if (!binaryControls[static_cast<std::size_t>(entry.second)])
            binaryControls[static_cast<std::size_t>(entry.second)] = new HeldControl(*this, entry.second);
    FillEmptyControls();
    mounted = true;
}

bool GuiDeviceManager::ScanDevices()
{
    // An empty enumeration: no device of this machine takes part.
    DInput::ScriptedDirectInput::Install();
    Win32DeviceManager::ScanDevices();
    SetMouse(std::unique_ptr<IPT::MouseDevice>(new PointedMouse));
    SetKeyboard(std::unique_ptr<IPT::KeyboardDevice_ABC>(new HeldKeyboard));
    return true;
}

GuiInput::GuiInput()
{
    // Any earlier manager must go first, so that GetInstance builds one with the new factory; the
    // cast below relies on that.
    IPT::DeviceManager::DestroyInstance();
    IPT::DeviceManager::SetFactory([] { return new GuiDeviceManager; });
    SYS::Timer::Instance().SetTimeSource(&clock);
    SYS::Timer::Instance().Reset();
    manager = static_cast<GuiDeviceManager*>(IPT::DeviceManager::GetInstance());
    manager->Initialize();
}

GuiInput::~GuiInput()
{
    IPT::DeviceManager::DestroyInstance();
    IPT::DeviceManager::SetFactory(nullptr);
    // The clock is a member, so the timer must let go of it before this object ends.
    SYS::Timer::Instance().SetTimeSource(nullptr);
    SYS::Timer::Instance().Reset();
}

void GuiInput::BeginFrame()
{
    now += 16;
    clock.Set(now);
    SYS::Timer::Instance().Update();
    SYS::AdvanceFrameNumber();
    manager->BeginFrame();
}

void GuiInput::EndFrame()
{
    manager->EndFrameUpdate();
    manager->EndFrameReset();
}

} // namespace GUITEST
