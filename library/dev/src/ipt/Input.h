#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "luaplus/LuaObject.h"
#include "sys/Singleton.h"

struct lua_State;
namespace LuaPlus { class LuaState; }

namespace IPT {

class CommandCategory;
class CommandManager;

// A named command of a category; active when one of its controls fired in
// this input frame. Until devices are bound it never fires by itself.
class BinaryCommand
{
public:
    explicit BinaryCommand(const std::string& name) : name(name) {}

    const std::string& GetName() const { return name; }
    bool IsActivated() const { return activated && !used; }
    void Update(uint32_t frame);
    // The next Update runs even within the same frame.
    void Invalidate() { lastFrame = UINT32_MAX; }
    // Stands for a control firing (devices and tests).
    void SetActivated(bool value) { activated = value; }
    void MarkUsed() { used = true; }
    void ClearControls()
    {
        activated = false;
        controlNames.clear();
    }

    // The script function run when the command fires, in the manager's state.
    void Connect(CommandManager* manager, const LuaPlus::LuaObject& function);
    const LuaPlus::LuaObject& GetFunction() const { return function; }
    // Bindings as scripts gave them ("SHFT+W"): kept until the devices can
    // turn them into controls.
    void AddControlName(const std::string& binding) { controlNames.push_back(binding); }
    const std::vector<std::string>& GetControlNames() const { return controlNames; }

private:
    std::string name;
    CommandManager* commandManager = nullptr;
    LuaPlus::LuaObject function;
    std::vector<std::string> controlNames;
    bool activated = false;
    bool used = false;
    uint32_t lastFrame = UINT32_MAX;
};

class CommandCategory
{
public:
    // Registers with the device manager; the destructor removes it.
    explicit CommandCategory(const std::string& name);
    ~CommandCategory();
    CommandCategory(const CommandCategory&) = delete;
    CommandCategory& operator=(const CommandCategory&) = delete;

    const std::string& GetName() const { return name; }
    // Created when missing; its controls emptied.
    BinaryCommand* CreateBinaryCommand(const std::string& commandName);
    BinaryCommand* GetBinaryCommand(const std::string& commandName) const;
    void RemoveCommand(const std::string& commandName);
    // Each command once per input frame.
    void Update();
    // Reads the input again within the current frame.
    void ForceUpdate();
    // Fills the table as the category's Lua object: "__object" and its methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

private:
    // The Create...Cmd... methods: name, function, one binding or a table of them.
    int CreateCommandLua(lua_State* L);

    std::string name;
    std::map<std::string, std::unique_ptr<BinaryCommand>> commands;
};

class CommandManager
{
public:
    void SetLuaState(LuaPlus::LuaState* state) { luaState = state; }
    LuaPlus::LuaState* GetLuaState() const { return luaState; }
    void SetScript(const std::string& text) { script = text; }
    const std::string& GetScript() const { return script; }
    // Errors are reported, not thrown.
    void ExecuteScript();

private:
    LuaPlus::LuaState* luaState = nullptr;
    std::string script;
};

// Reads an input-binding file and builds categories from its "command_group"
// elements.
class CommandParser
{
public:
    void SetCommandManager(CommandManager* manager) { commandManager = manager; }
    CommandManager* GetCommandManager() const { return commandManager; }
    const std::string& GetScript() const { return script; }
    bool LoadFile(const std::string& path);
    // The caller owns the category.
    CommandCategory* CreateCategory(const std::string& name) const;

private:
    CommandManager* commandManager = nullptr;
    std::string script;
    std::map<std::string, std::vector<std::string>> groups;
};

class MouseCursorManager : public SYS::Singleton<MouseCursorManager>
{
public:
    void SetCurrentCursor(const std::string& name);
    const std::string& GetCurrentCursor() const { return current; }
    // Where cursor files are looked for, in the order added.
    void AddDirectory(const std::string& path) { directories.push_back(path); }
    const std::vector<std::string>& GetDirectories() const { return directories; }

private:
    std::string current = "Default";
    std::vector<std::string> directories;
};

class DeviceManager : public SYS::Singleton<DeviceManager>
{
public:
    void SetLuaState(LuaPlus::LuaState* state) { commandManager.SetLuaState(state); }
    CommandManager& GetCommandManager() { return commandManager; }

    void BeginFrame();
    void UpdateFrame();
    void EndFrame();
    uint32_t GetFrame() const { return frame; }

    void RegisterCategory(CommandCategory* category);
    void UnregisterCategory(CommandCategory* category);
    const std::vector<CommandCategory*>& GetCategories() const { return categories; }

    // Mouse: leave relative mode, show the cursor.
    void LeaveRelativeMode() {}
    void ShowCursor() {}

private:
    uint32_t frame = 0;
    std::vector<CommandCategory*> categories;
    CommandManager commandManager;
};

} // namespace IPT
