/*
 * Finds input devices through DirectInput, sets up the standard modifiers and switches off Windows
 * accessibility hot keys while the manager is in use. Initialize runs the sequence of scan,
 * modifiers and accessibility, and RestoreAccessibility later puts the saved settings back. The
 * mouse works from window messages and needs no DirectInput, and default devices exist from
 * construction on.
 */
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "library/dev/src/ipt/IptLog.h"

#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/Win32Joypad.h"
#include "library/dev/src/ipt/Win32Keyboard.h"
#include "library/dev/src/ipt/Win32Mouse.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Window.h"

namespace IPT {

namespace {

struct ModifierKeys
{
    const char* name;
    int32_t left;
    int32_t right;
};

// Left and right DirectInput scan codes; for Ctrl and Alt the right key is the left code plus
// 0x80, as in 0x1D and 0x9D.
const ModifierKeys kModifierKeys[] = {{"SHFT", 0x2A, 0x36}, {"CTRL", 0x1D, 0x9D}, {"ALT", 0x38, 0xB8}};

template <class Record>
void SwitchHotKeyOffUnlessOn(const Record& saved, bool (*set)(const Record&))
{
    // A feature that is already switched on is in use, so its settings stay untouched.
    if (saved.flags & WinUser::kFeatureOn)
        return;
    // The change goes to a copy, because the saved record is what RestoreAccessibility writes
    // back.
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
    ReleaseDevices();
    // Released last, after the devices that were created through it.
    directInput.reset();
}

void Win32DeviceManager::Initialize()
{
    // Without this, a second call would save the already adjusted flags as the user's own and lose
    // the real ones.
    if (initialized)
        RestoreAccessibility();
    // The scan comes before the modifiers, which take their controls from the keyboard that is
    // current after it. A failed scan does not stop the set-up.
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
    directInput.reset();
    const DInput::Result created = DInput::DirectInput8Create(DInput::kVersion, directInput);
    // Set before the result is tested, so the mouse is there even when DirectInput is not.
    SetMouse(std::unique_ptr<MouseDevice>(new Win32Mouse(GetWindow(), doubleClick)));
    if (!DInput::Succeeded(created)) {
        // Only the mouse exists; the default keyboard and joypad stand in.
        directInput.reset();
        return false;
    }
    const DInput::Result enumerated =
        directInput->EnumDevices([this](const DInput::DeviceInstance& instance) {
            // The callback answers true whatever AddDevice did, so a rejected device does not stop
            // the enumeration.
            AddDevice(instance);
            return true;
        });
    if (!DInput::Succeeded(enumerated)) {
        SYS_LOG_ERROR(logger, "Win32DeviceManager", "EnumDevice failed %x", static_cast<unsigned>(enumerated));
        directInput.reset();
        return false;
    }
    return true;
}

void Win32DeviceManager::AddDevice(const DInput::DeviceInstance& instance)
{
    std::unique_ptr<DInput::Device_ABC> device;
    if (!DInput::Succeeded(directInput->CreateDevice(instance, device)) || !device)
        return;
    SYS::Window* const window = GetWindow();
    // Windows of this platform have no parents, so the game window owns the
    // input even when it carries the child style.
    const WND::WindowHandle handle = window ? window->GetHandle() : 0;
    device->SetCooperativeLevel(handle, DInput::kSclNonExclusive | DInput::kSclForeground);
    enum class Kind { Keyboard, Mouse, Joypad };
    Kind kind;
    DInput::DataFormat format;
    // The low byte holds the main device type and the next byte a subtype, so 0x0213 is matched as
    // 0x13. For an unlisted type the function returns and the unique_ptr releases the device.
    switch (instance.devType & 0xFF) {
    case DInput::kDevTypeKeyboard: kind = Kind::Keyboard; format = DInput::DataFormat::Keyboard; break;
    case DInput::kDevTypeMouse: kind = Kind::Mouse; format = DInput::DataFormat::Mouse2; break;
    case DInput::kDevTypeJoystick:
    case DInput::kDevTypeGamepad:
    case DInput::kDevTypeFlight:
    case DInput::kDevTypeFirstPerson: kind = Kind::Joypad; format = DInput::DataFormat::Joystick; break;
    default: return;
    }
    if (!DInput::Succeeded(device->SetDataFormat(format)))
        return;
    if (kind == Kind::Keyboard)
        SetKeyboard(std::unique_ptr<KeyboardDevice_ABC>(new Win32Keyboard(std::move(device), instance, window)));
    else if (kind == Kind::Joypad)
        AddJoypad(std::unique_ptr<JoypadDevice_ABC>(new Win32Joypad(std::move(device), instance)));
    // A mouse-type device is not used: the mouse comes from window messages.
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
    // All three reads must succeed before anything is changed; if one fails, no hot key is touched
    // and RestoreAccessibility does nothing.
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
    // The flag lets both Initialize and the destructor call this freely: one save is written back
    // once.
    if (!accessibilitySaved)
        return;
    WinUser::SetStickyKeys(stickyKeys);
    WinUser::SetToggleKeys(toggleKeys);
    WinUser::SetFilterKeys(filterKeys);
    accessibilitySaved = false;
}

} // namespace IPT
