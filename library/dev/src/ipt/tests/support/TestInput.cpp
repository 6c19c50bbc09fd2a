/*
 * Swaps the real input devices for ones whose state a test sets by hand, and steps the manager
 * through frames at chosen times. TestInput installs a factory that makes the global device
 * manager a TestDeviceManager, whose scan puts the test keyboard and joypads in place. The manager
 * and the timer are global, so the destructor has to undo both changes before the next test.
 */
#include "library/dev/src/ipt/tests/support/TestInput.h"

#include "platform/dinput/ScriptedDirectInput.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/Timer.h"

namespace TST {

TestKeyboard::TestKeyboard()
{
    // Names can share a slot; the first one creates the key and later ones leave it alone.
    for (const auto& entry : GetBinaryNames())
        if (!binaryControls[static_cast<std::size_t>(entry.second)])
            binaryControls[static_cast<std::size_t>(entry.second)] = new TestKey(*this, entry.second);
    // Key() casts to TestKey unchecked, so it is valid only for the slots named above, not for
    // these fillers.
    FillEmptyControls();
    mounted = true;
}

TestJoypad::TestJoypad()
{
    for (std::size_t slot = 0; slot < binaryControls.size(); ++slot)
        binaryControls[slot] = new TestKey(*this, static_cast<int32_t>(slot));
    for (std::size_t slot = 0; slot < analogicControls.size(); ++slot)
        analogicControls[slot] = new TestAxis(*this, static_cast<int32_t>(slot));
    mounted = true;
}

bool TestDeviceManager::ScanDevices()
{
    // An empty enumeration: no device of this machine takes part.
    DInput::ScriptedDirectInput::Install();
    Win32DeviceManager::ScanDevices();
    // Set after the base scan, so that the test keyboard is the one that stays.
    SetKeyboard(std::unique_ptr<IPT::KeyboardDevice_ABC>(new TestKeyboard));
    for (std::size_t i = 0; i < joypadCount; ++i)
        AddJoypad(std::unique_ptr<IPT::JoypadDevice_ABC>(new TestJoypad));
    return true;
}

TestInput::TestInput(std::size_t joypadCount)
{
    // An instance left from earlier would bypass the new factory, and the static_cast below would
    // then be wrong.
    IPT::DeviceManager::DestroyInstance();
    IPT::DeviceManager::SetFactory([joypadCount] { return new TestDeviceManager(joypadCount); });
    SYS::Timer::Instance().SetTimeSource(&clock);
    SYS::Timer::Instance().Reset();
    manager = static_cast<TestDeviceManager*>(IPT::DeviceManager::GetInstance());
    manager->Initialize();
}

TestInput::~TestInput()
{
    IPT::DeviceManager::DestroyInstance();
    IPT::DeviceManager::SetFactory(nullptr);
    // The clock is a member of this object, so the timer must drop its pointer before the object
    // goes.
    SYS::Timer::Instance().SetTimeSource(nullptr);
    SYS::Timer::Instance().Reset();
}

void TestInput::BeginFrame(uint32_t now)
{
    // Time and frame number move on before the manager begins its frame, so that input is handled
    // under the new values.
    clock.Set(now);
    SYS::Timer::Instance().Update();
    SYS::AdvanceFrameNumber();
    manager->BeginFrame();
}

void TestInput::EndFrame()
{
    manager->EndFrameUpdate();
    manager->EndFrameReset();
}

void TestInput::Frame(uint32_t now)
{
    BeginFrame(now);
    EndFrame();
}

} // namespace TST
