#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/Modifier.h"
#include "platform/luaplus/LuaKind.h"

namespace LuaPlus { class LuaState; }
namespace SYS { class Window; }

namespace IPT {

class AllBinaryControl;
class AnalogicControl_ABC;
class BinaryControl_ABC;
class Control_ABC;
class Device;
class JoypadDevice_ABC;
class KeyboardDevice_ABC;
class MouseDevice;

// The input subsystem's root: the devices, the frame cycle of their controls,
// the adapters, the global modifiers and command manager, the input lock.
// At most one exists; the first request makes it through the factory.
class DeviceManager : public virtual LuaPlus::Bound
{
public:
    using Factory = std::function<DeviceManager*()>;

    // Made on first request.
    static DeviceManager* GetInstance();
    // The live manager, or null.
    static DeviceManager* PeekInstance();
    static void DestroyInstance();
    // Tests install their own manager and devices; null restores the default.
    static void SetFactory(const Factory& factory);

    DeviceManager();
    virtual ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    virtual void Initialize() = 0;
    virtual MouseDevice& GetDefaultMouse() = 0;
    virtual KeyboardDevice_ABC& GetDefaultKeyboard() = 0;
    virtual JoypadDevice_ABC& GetDefaultJoypad() = 0;
    virtual std::size_t GetJoypadCount() const { return joypads.size(); }
    // "joypad", "mouse" or "keyboard"; null for any other kind.
    virtual Device* GetDevice(std::size_t index, const std::string& kind);
    // No command is activated and every value reads 0 until BeginFrame.
    virtual void LockInput() { inputLocked = true; }

    void SetWindow(SYS::Window* value) { window = value; }
    SYS::Window* GetWindow() const { return window; }
    // The device found, else the default one.
    MouseDevice& GetMouse();
    KeyboardDevice_ABC& GetKeyboard();
    JoypadDevice_ABC& GetJoypad(std::size_t index);
    // Position in the joypad list, or -1.
    int GetJoypadIndex(const Device& device) const;
    bool IsInputLocked() const { return inputLocked; }

    // The frame cycle: devices read, then at the end adapters record the
    // frame and every used mark is cleared.
    void BeginFrame();
    void EndFrameUpdate();
    void EndFrameReset();
    // The three steps at once inside a frame (the keyboard entering or
    // leaving text input): devices keep what the loop's own end of frame
    // hands over, so no button change is spent on a frame nobody reads.
    void RunCycleWithinFrame();
    bool IsCyclingWithinFrame() const { return cyclingWithinFrame; }

    BinaryControl_ABC* CreatePressed(BinaryControl_ABC& control);
    BinaryControl_ABC* CreateReleased(BinaryControl_ABC& control);
    AnalogicControl_ABC* CreateBinary2Analogic(BinaryControl_ABC& control);
    BinaryControl_ABC* CreateAnalogic2Binary(AnalogicControl_ABC& control);
    AllBinaryControl* CreateAllBinary();
    BinaryControl_ABC* CreateDoubleClicked(BinaryControl_ABC& control);
    BinaryControl_ABC* CreateOnDoubleClick(BinaryControl_ABC& control);
    // A device's own double-click control, kept with the double-click adapters.
    BinaryControl_ABC* KeepDoubleClicked(std::unique_ptr<BinaryControl_ABC> control);

    // The smallest of the devices in use.
    uint32_t GetIdleTime();
    void ResetIdleTime();
    // The "IPT" table of the state's globals.
    void RegisterInLua(LuaPlus::LuaState* state);
    // Destroys the devices and the adapters.
    void ReleaseDevices();

    CommandManager& GetCommandManager() { return commandManager; }
    ModifierManager& GetModifiers() { return modifiers; }

protected:
    void SetMouse(std::unique_ptr<MouseDevice> device);
    void SetKeyboard(std::unique_ptr<KeyboardDevice_ABC> device);
    void AddJoypad(std::unique_ptr<JoypadDevice_ABC> device);
    bool HasMouse() const { return mouse != nullptr; }
    bool HasKeyboard() const { return keyboard != nullptr; }

private:
    template <class Function>
    void ForEachDeviceFound(Function function);
    template <class Function>
    void ForEachAdapter(Function function);

    SYS::Window* window = nullptr;
    std::unique_ptr<MouseDevice> mouse;
    std::unique_ptr<KeyboardDevice_ABC> keyboard;
    std::vector<std::unique_ptr<JoypadDevice_ABC>> joypads;
    bool inputLocked = false;
    bool cyclingWithinFrame = false;
    std::vector<std::unique_ptr<Control_ABC>> onDoubleClickAdapters;
    std::vector<std::unique_ptr<Control_ABC>> adapters;
    std::vector<std::unique_ptr<Control_ABC>> doubleClickAdapters;
    CommandManager commandManager;
    ModifierManager modifiers;
};

} // namespace IPT
