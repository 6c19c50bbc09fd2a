#include "ipt/Win32DeviceManager.h"

#include "ipt/Control.h"
#include "ipt/Win32Joypad.h"
#include "ipt/Win32Keyboard.h"
#include "ipt/Win32Mouse.h"

namespace IPT {

namespace {

struct ModifierKeys
{
    const char* name;
    int32_t left;
    int32_t right;
};

const ModifierKeys kModifierKeys[] = {{"SHFT", 0x2A, 0x36}, {"CTRL", 0x1D, 0x9D}, {"ALT", 0x38, 0xB8}};

template <class Record>
void SwitchHotKeyOffUnlessOn(const Record& saved, bool (*set)(const Record&))
{
    if (saved.flags & WinUser::kFeatureOn)
        return;
    Record adjusted = saved;
    adjusted.flags &= ~(WinUser::kHotKeyActive | WinUser::kConfirmHotKey);
    set(adjusted);
}

} // namespace

Win32DeviceManager::Win32DeviceManager()
    : defaultMouse(new Win32Mouse(nullptr, true)), defaultJoypad(new Win32Joypad),
      defaultKeyboard(new Win32Keyboard)
{
}

Win32DeviceManager::~Win32DeviceManager()
{
    RestoreAccessibility();
    defaultKeyboard.reset();
    defaultJoypad.reset();
    defaultMouse.reset();
}

void Win32DeviceManager::Initialize()
{
    if (initialized)
        RestoreAccessibility();
    ScanDevices();
    ModifierManager& globals = GetModifiers();
    KeyboardDevice_ABC& keyboard = GetKeyboard();
    for (const ModifierKeys& keys : kModifierKeys) {
        if (globals.Has(keys.name))
            continue;
        Modifier& modifier = globals.GetOrCreate(keys.name);
        modifier.AddControl(*keyboard.GetBinaryControlAt(keys.left));
        modifier.AddControl(*keyboard.GetBinaryControlAt(keys.right));
    }
    globals.GetOrCreate(ModifierAny::kName);
    SaveAndAdjustAccessibility();
    initialized = true;
}

bool Win32DeviceManager::ScanDevices()
{
    // No DirectInput here: only the mouse exists, the default keyboard and
    // joypad stand in.
    SetMouse(std::unique_ptr<MouseDevice>(new Win32Mouse(GetWindow(), doubleClick)));
    return false;
}

MouseDevice& Win32DeviceManager::GetDefaultMouse()
{
    return *defaultMouse;
}

KeyboardDevice_ABC& Win32DeviceManager::GetDefaultKeyboard()
{
    return *defaultKeyboard;
}

JoypadDevice_ABC& Win32DeviceManager::GetDefaultJoypad()
{
    return *defaultJoypad;
}

void Win32DeviceManager::SaveAndAdjustAccessibility()
{
    accessibilitySaved = WinUser::GetStickyKeys(stickyKeys) && WinUser::GetToggleKeys(toggleKeys) &&
                         WinUser::GetFilterKeys(filterKeys);
    if (!accessibilitySaved)
        return;
    SwitchHotKeyOffUnlessOn(stickyKeys, &WinUser::SetStickyKeys);
    SwitchHotKeyOffUnlessOn(toggleKeys, &WinUser::SetToggleKeys);
    SwitchHotKeyOffUnlessOn(filterKeys, &WinUser::SetFilterKeys);
}

void Win32DeviceManager::RestoreAccessibility()
{
    if (!accessibilitySaved)
        return;
    WinUser::SetStickyKeys(stickyKeys);
    WinUser::SetToggleKeys(toggleKeys);
    WinUser::SetFilterKeys(filterKeys);
    accessibilitySaved = false;
}

} // namespace IPT
