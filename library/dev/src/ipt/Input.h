#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sys/Singleton.h"

namespace LuaPlus { class LuaState; }

namespace IPT {

class CommandCategory;

// A named command of a category; active when one of its controls fired in
// this input frame. Until devices are bound it never fires by itself.
class BinaryCommand
{
public:
    explicit BinaryCommand(const std::string& name) : name(name) {}

    const std::string& GetName() const { return name; }
    bool IsActivated() const { return activated && !used; }
    void Update(uint32_t frame);
    // Stands for a control firing (devices and tests).
    void SetActivated(bool value) { activated = value; }
    void MarkUsed() { used = true; }
    void ClearControls() { activated = false; }

private:
    std::string name;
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
    // Each command once per input frame.
    void Update();

private:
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
