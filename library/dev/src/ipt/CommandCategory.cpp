/*
 * Keeps a named group of commands, binds keys and mouse buttons to them and updates them together,
 * from C++ or Lua. The maps hold bare pointers to commands that come from a command manager and
 * may be shared with other categories. Removing a command only takes this category out of its
 * users and entries; the manager's Purge follows later, at the end of Update or on destruction.
 * GetCommandManager attaches on demand to the device manager's command manager, and
 * DetachFromManager brings the category back to the state where that happens again.
 */
#include "library/dev/src/ipt/CommandCategory.h"

#include <vector>

#include <lua.hpp>

#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/Device.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace IPT {

namespace {

// A missing name gives null and, unlike operator[], adds no entry to the map.
template <class Map>
typename Map::mapped_type Lookup(const Map& map, const std::string& name)
{
    const auto found = map.find(name);
    return found == map.end() ? nullptr : found->second;
}

template <class Map>
std::vector<std::string> NamesOf(const Map& map)
{
    std::vector<std::string> names;
    for (const auto& entry : map)
        names.push_back(entry.first);
    return names;
}

} // namespace

CommandCategory::CommandCategory(const std::string& name, const std::string& modifierList)
    : name(name), modifierList(modifierList), ownModifierList(true)
{
    // Called for its effect: it attaches the category and resolves the modifier list, which works
    // because ownModifierList is already set by the initializers.
    GetCommandManager();
}

CommandCategory::CommandCategory(const std::string& name, CommandManager* manager)
    : name(name), manager(manager), customManager(manager != nullptr)
{
    // With a manager given, GetCommandManager finds it set and does not attach, so that is done
    // here.
    GetCommandManager().Attach(*this);
}

CommandCategory::~CommandCategory()
{
    // After DetachFromManager there is no manager, and the commands it held must not be touched.
    if (!manager)
        return;
    // Walks the manager's commands and not this category's maps, so a leftover user or entry is
    // cleared even for a command the maps no longer list. Purge comes last, once this category is
    // no longer a user.
    const auto forget = [this](auto& commands) {
        for (auto& entry : commands) {
            entry.second->RemoveUser(*this);
            entry.second->ForgetCategory(*this);
        }
    };
    forget(manager->GetBinaryCommands());
    forget(manager->GetAnalogicCommands());
    forget(manager->GetAxisCommands());
    manager->Detach(*this);
    manager->Purge();
}

CommandManager& CommandCategory::GetCommandManager()
{
    if (!manager) {
        DeviceManager* const devices = DeviceManager::GetInstance();
        manager = &devices->GetCommandManager();
        manager->Attach(*this);
        if (ownModifierList) {
            // The names are resolved against the current global modifiers; forgetting first keeps
            // nothing from an earlier device manager.
            modifiers.Forget();
            modifiers.AddFromList(modifierList, devices->GetModifiers());
        }
    }
    return *manager;
}

void CommandCategory::AddModifiers(const std::string& list)
{
    if (list.empty())
        return;
    // Must run before the new list is stored. If it attaches now, it resolves the old list, and
    // the new names are then added once; with the list stored first they would be added twice.
    GetCommandManager();
    modifiers.AddFromList(list, DeviceManager::GetInstance()->GetModifiers());
    // Kept so the modifiers are found again after the device manager changed.
    modifierList = modifierList.empty() ? list : modifierList + "," + list;
    // Makes a later attach resolve the list even when the constructor was given none.
    ownModifierList = true;
}

void CommandCategory::SetCommandManager(CommandManager* value)
{
    // Null asks for the device manager's own command manager. Asking for the manager already in
    // use leaves the attachment alone.
    CommandManager* const wanted = value ? value : &DeviceManager::GetInstance()->GetCommandManager();
    if (wanted == manager)
        return;
    if (manager)
        manager->Detach(*this);
    manager = wanted;
    customManager = value != nullptr;
    manager->Attach(*this);
}

void CommandCategory::DetachFromManager(CommandManager& going)
{
    // A category that has moved to another manager ignores the call and keeps its commands.
    if (manager != &going)
        return;
    going.Detach(*this);
    // The pointers are dropped without a call on the commands. After this the category is empty,
    // and its commands have to be created again.
    binaryCommands.clear();
    analogicCommands.clear();
    axisCommands.clear();
    names.reset();
    // The global modifiers go with the device manager.
    modifiers.Forget();
    manager = nullptr;
    customManager = false;
}

BinaryCommand& CommandCategory::CreateBinaryCommand(const std::string& commandName)
{
    BinaryCommand& command = GetCommandManager().GetBinaryCommand(commandName, *this);
    // The manager may return a command that another category uses too. All its bindings go, that
    // category's included, so the latest creator decides the controls.
    command.ClearControls();
    binaryCommands[commandName] = &command;
    // The cached names no longer match the map; the next Update collects them again.
    names.reset();
    return command;
}

AnalogicCommand& CommandCategory::CreateAnalogicCommand(const std::string& commandName)
{
    AnalogicCommand& command = GetCommandManager().GetAnalogicCommand(commandName, *this);
    command.ClearControls();
    analogicCommands[commandName] = &command;
    names.reset();
    return command;
}

AxisCommand& CommandCategory::CreateAxisCommand(const std::string& commandName, float maximumSpeed)
{
    AxisCommand& command = GetCommandManager().GetAxisCommand(commandName, maximumSpeed, *this);
    command.ClearControls();
    axisCommands[commandName] = &command;
    names.reset();
    return command;
}

BinaryCommand& CommandCategory::GetBinaryCommand(const std::string& commandName) const
{
    BinaryCommand* const command = Lookup(binaryCommands, commandName);
    // An unknown name gives the shared default, so a caller can read the result without a check.
    // Ask HasBinaryCommand before changing it, because a change to the default reaches every user
    // of it.
    return command ? *command : BinaryCommand::GetDefault();
}

AnalogicCommand& CommandCategory::GetAnalogicCommand(const std::string& commandName) const
{
    AnalogicCommand* const command = Lookup(analogicCommands, commandName);
    return command ? *command : AnalogicCommand::GetDefault();
}

AxisCommand& CommandCategory::GetAxisCommand(const std::string& commandName) const
{
    AxisCommand* const command = Lookup(axisCommands, commandName);
    return command ? *command : AxisCommand::GetDefault();
}

bool CommandCategory::HasBinaryCommand(const std::string& commandName) const
{
    return binaryCommands.count(commandName) != 0;
}

bool CommandCategory::HasAnalogicCommand(const std::string& commandName) const
{
    return analogicCommands.count(commandName) != 0;
}

bool CommandCategory::HasAxisCommand(const std::string& commandName) const
{
    return axisCommands.count(commandName) != 0;
}

void CommandCategory::ForgetCommand(Command& command)
{
    command.RemoveUser(*this);
    command.ForgetCategory(*this);
}

void CommandCategory::RemoveCommand(const std::string& commandName)
{
    const auto remove = [this, &commandName](auto& commands) {
        const auto found = commands.find(commandName);
        if (found == commands.end())
            return;
        // Taken before the erase, which invalidates the iterator.
        Command& command = *found->second;
        commands.erase(found);
        names.reset();
        ForgetCommand(command);
    };
    // One name can exist in all three maps and is removed from each. Purge is not called here,
    // because a callback may be removing its own command while it still runs.
    remove(binaryCommands);
    remove(analogicCommands);
    remove(axisCommands);
}

void CommandCategory::Update()
{
    // By name: a callback may remove commands of this category.
    const auto update = [](const auto& commands, const std::vector<std::string>& walked) {
        for (const std::string& commandName : walked)
            if (Command* const command = Lookup(commands, commandName))
                command->UpdateOncePerFrame();
    };
    if (!names)
        names = std::make_shared<const Names>(
            Names{NamesOf(binaryCommands), NamesOf(analogicCommands), NamesOf(axisCommands)});
    // Held through the walk: a callback changing the commands makes new names.
    const std::shared_ptr<const Names> held = names;
    // Binary commands come first, then analogic, then axis, which gives binary commands the first
    // claim on inputs. A command that a callback creates under a new name is not in the held lists
    // and waits for the next Update.
    update(binaryCommands, held->binary);
    update(analogicCommands, held->analogic);
    update(axisCommands, held->axis);
    // Goes through GetCommandManager because a callback may have detached the category, which
    // leaves the pointer null.
    GetCommandManager().Purge();
}

void CommandCategory::Invalidate()
{
    for (auto& entry : binaryCommands)
        entry.second->Invalidate();
    for (auto& entry : analogicCommands)
        entry.second->Invalidate();
    for (auto& entry : axisCommands)
        entry.second->Invalidate();
}

// Ends the device frame and begins another one while the frame number stays the same. Without
// Invalidate the stamps would still match and Update would skip the commands: in frame 12, a stamp
// of 12 becomes 0 and then 12 again.
void CommandCategory::ForceUpdate()
{
    DeviceManager* const devices = DeviceManager::GetInstance();
    devices->EndFrameUpdate();
    devices->EndFrameReset();
    Invalidate();
    devices->BeginFrame();
    Update();
}

void CommandCategory::Bind(BinaryCommand& command, bool mouse, Edge edge, const std::string& binding)
{
    DeviceManager* const devices = DeviceManager::GetInstance();
    Device& device = mouse ? static_cast<Device&>(devices->GetMouse()) : devices->GetKeyboard();
    // Only the first plus splits. "Ctrl+A" gives modifier "Ctrl" and control "A", and "A" has no
    // modifier. "Ctrl+Shift+A" would look for a control named "Shift+A", so several modifiers go
    // before the plus, separated by commas.
    const std::string::size_type plus = binding.find('+');
    const std::string modifierText = plus == std::string::npos ? std::string() : binding.substr(0, plus);
    const std::string controlName = plus == std::string::npos ? binding : binding.substr(plus + 1);
    BinaryControl_ABC* const control = device.GetBinaryControl(controlName);
    // A name the device does not know yields the shared empty control; the binding is dropped and
    // the command keeps its others.
    if (control == &EmptyBinaryControl::GetShared())
        return;
    BinaryControl_ABC* const bound = edge == Edge::Pressed    ? control->GetPressed()
                                     : edge == Edge::Released ? control->GetReleased()
                                                              : control;
    // The category is stored with the entry so that ForgetCategory can find it later.
    command.AddControl(*bound, this, modifierText);
}

int CommandCategory::CreateCommandLua(lua_State* L, bool mouse, Edge edge)
{
    const std::string commandName = LuaPlus::CheckString(L, 2);
    // The arguments start at index 2, after the object itself. Without a function at 3 nothing is
    // created, and an existing command keeps its bindings and callback.
    if (lua_type(L, 3) != LUA_TFUNCTION)
        return 0;
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    BinaryCommand& command = CreateBinaryCommand(commandName);
    command.Connect(GetCommandManager(), LuaPlus::LuaObject(state, L, 3));
    std::vector<std::string> bindings;
    // Compares the exact type, since lua_isstring would also accept numbers. A table gives one
    // binding for each string value and its other values are skipped; with neither, the command
    // exists without controls.
    if (lua_type(L, 4) == LUA_TSTRING) {
        bindings.push_back(lua_tostring(L, 4));
    } else if (lua_type(L, 4) == LUA_TTABLE) {
        for (LuaPlus::LuaTableIterator it(LuaPlus::LuaObject(state, L, 4)); it; it.Next())
            if (it.GetValue().Type() == LUA_TSTRING)
                bindings.push_back(it.GetValue().GetString());
    }
    for (const std::string& binding : bindings)
        Bind(command, mouse, edge, binding);
    return 0;
}

void CommandCategory::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // Null, as it only supplies the class type for registration; BindObject ties the table to this
    // instance.
    CommandCategory* const self = nullptr;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("GetName", self, &CommandCategory::GetName);
    table.RegisterObjectDirect("RemoveCommand", self, &CommandCategory::RemoveCommand);
    table.RegisterObjectFunctor("CreateKeyCmdPressed", &CommandCategory::CreateKeyCmdPressed);
    table.RegisterObjectFunctor("CreateKeyCmdReleased", &CommandCategory::CreateKeyCmdReleased);
    table.RegisterObjectFunctor("CreateKeyCmdOn", &CommandCategory::CreateKeyCmdOn);
    table.RegisterObjectFunctor("CreateMouseButtonCmdPressed", &CommandCategory::CreateMouseButtonCmdPressed);
    table.RegisterObjectFunctor("CreateMouseButtonCmdReleased", &CommandCategory::CreateMouseButtonCmdReleased);
    table.RegisterObjectFunctor("CreateMouseButtonCmdOn", &CommandCategory::CreateMouseButtonCmdOn);
    table.RegisterObjectDirect("ForceUpdate", self, &CommandCategory::ForceUpdate);
}

} // namespace IPT
