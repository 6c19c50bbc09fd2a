#include "library/dev/src/ipt/DeviceManager.h"

#include <algorithm>

#include "library/dev/src/ipt/ControlAdapters.h"
#include "library/dev/src/ipt/JoypadDevice.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/ipt/Win32DeviceManager.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace IPT {

namespace {

DeviceManager* current = nullptr;

DeviceManager::Factory& TheFactory()
{
    static DeviceManager::Factory factory;
    return factory;
}

double ManagerIdleTime(DeviceManager& manager)
{
    return manager.GetIdleTime();
}

void ResetButtonAndKeysIdleTime(DeviceManager& manager)
{
    manager.ResetIdleTime();
}

template <class Adapter, class List, class Control>
Adapter* Keep(List& list, Control& control)
{
    Adapter* const adapter = new Adapter(control);
    list.emplace_back(adapter);
    return adapter;
}

} // namespace

DeviceManager* DeviceManager::GetInstance()
{
    if (!current) {
        const Factory& factory = TheFactory();
        DeviceManager* const made = factory ? factory() : new Win32DeviceManager;
        // The constructor made it current unless another one appeared meanwhile.
        current = made;
    }
    return current;
}

DeviceManager* DeviceManager::PeekInstance()
{
    return current;
}

void DeviceManager::DestroyInstance()
{
    delete current;
}

void DeviceManager::SetFactory(const Factory& factory)
{
    TheFactory() = factory;
}

DeviceManager::DeviceManager()
{
    if (!current)
        current = this;
}

DeviceManager::~DeviceManager()
{
    onDoubleClickAdapters.clear();
    adapters.clear();
    doubleClickAdapters.clear();
    ReleaseDevices();
    modifiers.Clear();
    if (current == this)
        current = nullptr;
}

MouseDevice& DeviceManager::GetMouse()
{
    return mouse ? *mouse : GetDefaultMouse();
}

KeyboardDevice_ABC& DeviceManager::GetKeyboard()
{
    return keyboard ? *keyboard : GetDefaultKeyboard();
}

JoypadDevice_ABC& DeviceManager::GetJoypad(std::size_t index)
{
    if (index < joypads.size() && joypads[index])
        return *joypads[index];
    return GetDefaultJoypad();
}

int DeviceManager::GetJoypadIndex(const Device& device) const
{
    for (std::size_t i = 0; i < joypads.size(); ++i)
        if (joypads[i].get() == &device)
            return static_cast<int>(i);
    return -1;
}

Device* DeviceManager::GetDevice(std::size_t index, const std::string& kind)
{
    if (kind == "joypad")
        return &GetJoypad(index);
    if (kind == "mouse")
        return &GetMouse();
    if (kind == "keyboard")
        return &GetKeyboard();
    return nullptr;
}

template <class Function>
void DeviceManager::ForEachDeviceFound(Function function)
{
    if (mouse)
        function(*mouse);
    if (keyboard)
        function(*keyboard);
    for (const std::unique_ptr<JoypadDevice_ABC>& joypad : joypads)
        function(*joypad);
}

template <class Function>
void DeviceManager::ForEachAdapter(Function function)
{
    for (auto* list : {&doubleClickAdapters, &adapters, &onDoubleClickAdapters})
        for (const std::unique_ptr<Control_ABC>& adapter : *list)
            function(*adapter);
}

void DeviceManager::BeginFrame()
{
    inputLocked = false;
    ForEachDeviceFound([](Device& device) { device.ReadHardwareState(); });
}

void DeviceManager::EndFrameUpdate()
{
    ForEachDeviceFound([](Device& device) { device.UpdateControls(); });
    ForEachAdapter([](Control_ABC& adapter) { adapter.Update(); });
}

void DeviceManager::EndFrameReset()
{
    ForEachDeviceFound([](Device& device) { device.ResetControls(); });
    ForEachAdapter([](Control_ABC& adapter) { adapter.ResetUsed(); });
}

void DeviceManager::RunCycleWithinFrame()
{
    struct Flag
    {
        bool& value;
        explicit Flag(bool& flag) : value(flag) { value = true; }
        ~Flag() { value = false; }
    } const within(cyclingWithinFrame);
    BeginFrame();
    EndFrameUpdate();
    EndFrameReset();
}

BinaryControl_ABC* DeviceManager::CreatePressed(BinaryControl_ABC& control)
{
    return Keep<BinaryControlPressed>(adapters, control);
}

BinaryControl_ABC* DeviceManager::CreateReleased(BinaryControl_ABC& control)
{
    return Keep<BinaryControlReleased>(adapters, control);
}

AnalogicControl_ABC* DeviceManager::CreateBinary2Analogic(BinaryControl_ABC& control)
{
    return Keep<Binary2AnalogicControlAdapter>(adapters, control);
}

BinaryControl_ABC* DeviceManager::CreateAnalogic2Binary(AnalogicControl_ABC& control)
{
    return Keep<Analogic2BinaryControlAdapter>(adapters, control);
}

AllBinaryControl* DeviceManager::CreateAllBinary()
{
    AllBinaryControl* const chord = new AllBinaryControl;
    adapters.emplace_back(chord);
    return chord;
}

BinaryControl_ABC* DeviceManager::CreateDoubleClicked(BinaryControl_ABC& control)
{
    return Keep<BinaryControlDoubleClicked>(doubleClickAdapters, control);
}

BinaryControl_ABC* DeviceManager::KeepDoubleClicked(std::unique_ptr<BinaryControl_ABC> control)
{
    BinaryControl_ABC* const kept = control.get();
    doubleClickAdapters.emplace_back(std::move(control));
    return kept;
}

BinaryControl_ABC* DeviceManager::CreateOnDoubleClick(BinaryControl_ABC& control)
{
    return Keep<BinaryControlOnDoubleClickAdapter>(onDoubleClickAdapters, control);
}

uint32_t DeviceManager::GetIdleTime()
{
    uint32_t idle = std::min(GetMouse().GetIdleTime(), GetKeyboard().GetIdleTime());
    for (const std::unique_ptr<JoypadDevice_ABC>& joypad : joypads)
        idle = std::min(idle, joypad->GetIdleTime());
    return idle;
}

void DeviceManager::ResetIdleTime()
{
    GetMouse().ResetIdleTime();
    GetKeyboard().ResetIdleTime();
    for (const std::unique_ptr<JoypadDevice_ABC>& joypad : joypads)
        joypad->ResetIdleTime();
}

void DeviceManager::RegisterInLua(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject table = globals["IPT"];
    if (!table.IsTable())
        table = globals.CreateTable("IPT");
    DeviceManager* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("GetIdleTime", self, &ManagerIdleTime);
    table.RegisterObjectDirect("ResetButtonAndKeysIdleTime", self, &ResetButtonAndKeysIdleTime);
    LuaPlus::LuaObject mouseTable = table.CreateTable("Mouse");
    GetMouse().RegisterInLua(mouseTable);
    LuaPlus::LuaObject keyboardTable = table.CreateTable("Keyboard");
    GetKeyboard().RegisterInLua(keyboardTable);
    LuaPlus::LuaObject joypadTables = table.CreateTable("Joypads");
    for (std::size_t i = 0; i < joypads.size(); ++i) {
        LuaPlus::LuaObject joypadTable = joypadTables.CreateTable(static_cast<int>(i + 1));
        joypads[i]->RegisterInLua(joypadTable);
    }
}

void DeviceManager::ReleaseDevices()
{
    mouse.reset();
    keyboard.reset();
    joypads.clear();
    onDoubleClickAdapters.clear();
    adapters.clear();
    doubleClickAdapters.clear();
}

void DeviceManager::SetMouse(std::unique_ptr<MouseDevice> device)
{
    mouse = std::move(device);
}

void DeviceManager::SetKeyboard(std::unique_ptr<KeyboardDevice_ABC> device)
{
    keyboard = std::move(device);
}

void DeviceManager::AddJoypad(std::unique_ptr<JoypadDevice_ABC> device)
{
    joypads.push_back(std::move(device));
}

} // namespace IPT
