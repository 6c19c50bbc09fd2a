#pragma once

#include <map>
#include <set>
#include <string>

namespace LuaPlus {
class LuaObject;
class LuaState;
} // namespace LuaPlus

namespace IPT {

class AnalogicCommand;
class AxisCommand;
class BinaryCommand;
class Command;
class CommandCategory;

// Owns the commands by kind and name and runs their Lua side: a start-up
// script and the callbacks. Lua errors never leave it.
class CommandManager
{
public:
    CommandManager() = default;
    virtual ~CommandManager();
    CommandManager(const CommandManager&) = delete;
    CommandManager& operator=(const CommandManager&) = delete;

    virtual void HandleLuaError(const std::string& message);

    // Made on first request; the category becomes one of its users.
    BinaryCommand& GetBinaryCommand(const std::string& name, CommandCategory& category);
    AnalogicCommand& GetAnalogicCommand(const std::string& name, CommandCategory& category);
    // An existing command keeps its own maximum speed.
    AxisCommand& GetAxisCommand(const std::string& name, float maximumSpeed, CommandCategory& category);
    // Destroys the commands no category lists.
    void Purge();

    void SetLuaState(LuaPlus::LuaState* state);
    LuaPlus::LuaState* GetLuaState() const { return luaState; }
    void SetScript(const std::string& text);
    const std::string& GetScript() const { return script; }
    void ExecuteScript();
    // Compiles the code and connects it as the command's callback.
    void BindLuaScript(const std::string& code, Command& command);
    // With the globals "value" and "command" set around the call.
    void RunLuaCallback(const Command& command, const LuaPlus::LuaObject& function, float value);

    const std::map<std::string, BinaryCommand*>& GetBinaryCommands() const { return binaryCommands; }
    const std::map<std::string, AnalogicCommand*>& GetAnalogicCommands() const { return analogicCommands; }
    const std::map<std::string, AxisCommand*>& GetAxisCommands() const { return axisCommands; }

    // The categories drawing their commands from this manager; they forget
    // them when the manager goes first.
    void Attach(CommandCategory& category) { categories.insert(&category); }
    void Detach(CommandCategory& category) { categories.erase(&category); }

private:
    std::map<std::string, BinaryCommand*> binaryCommands;
    std::map<std::string, AnalogicCommand*> analogicCommands;
    std::map<std::string, AxisCommand*> axisCommands;
    std::set<CommandCategory*> categories;
    LuaPlus::LuaState* luaState = nullptr;
    std::string script;
    int callbackDepth = 0;
};

} // namespace IPT
