#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/ipt/Modifier.h"
#include "platform/luaplus/LuaKind.h"

struct lua_State;
namespace LuaPlus { class LuaObject; }

namespace IPT {

class AnalogicCommand;
class AxisCommand;
class BinaryCommand;
class Command;
class CommandManager;

// A named group of commands with the modifiers that matter to it. Its owner
// updates it once a frame, then polls its commands.
class CommandCategory : public virtual LuaPlus::Bound
{
public:
    // The global command manager; the modifiers of the list.
    CommandCategory(const std::string& name, const std::string& modifierList);
    // No manager means the global one; no modifiers.
    explicit CommandCategory(const std::string& name, CommandManager* manager = nullptr);
    virtual ~CommandCategory();
    CommandCategory(const CommandCategory&) = delete;
    CommandCategory& operator=(const CommandCategory&) = delete;

    const std::string& GetName() const { return name; }
    void SetCommandManager(CommandManager* manager);
    CommandManager& GetCommandManager();
    const ModifierManager& GetModifiers() const { return modifiers; }
    // Adds the global modifiers of a comma-separated list.
    void AddModifiers(const std::string& list);

    // Made or shared through the manager, its controls cleared.
    BinaryCommand& CreateBinaryCommand(const std::string& commandName);
    AnalogicCommand& CreateAnalogicCommand(const std::string& commandName);
    AxisCommand& CreateAxisCommand(const std::string& commandName, float maximumSpeed);
    // The default command of the kind for names the category does not list.
    BinaryCommand& GetBinaryCommand(const std::string& commandName) const;
    AnalogicCommand& GetAnalogicCommand(const std::string& commandName) const;
    AxisCommand& GetAxisCommand(const std::string& commandName) const;
    bool HasBinaryCommand(const std::string& commandName) const;
    bool HasAnalogicCommand(const std::string& commandName) const;
    bool HasAxisCommand(const std::string& commandName) const;
    void RemoveCommand(const std::string& commandName);

    // Every command once per frame, then the manager's purge.
    void Update();
    void Invalidate();
    // Reads the input again within the current frame.
    void ForceUpdate();
    // Fills the table as the category's Lua object.
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    // The manager is going: its commands are forgotten.
    void DetachFromManager(CommandManager& manager);

private:
    enum class Edge
    {
        Pressed,
        Released,
        On
    };
    int CreateKeyCmdPressed(lua_State* L) { return CreateCommandLua(L, false, Edge::Pressed); }
    int CreateKeyCmdReleased(lua_State* L) { return CreateCommandLua(L, false, Edge::Released); }
    int CreateKeyCmdOn(lua_State* L) { return CreateCommandLua(L, false, Edge::On); }
    int CreateMouseButtonCmdPressed(lua_State* L) { return CreateCommandLua(L, true, Edge::Pressed); }
    int CreateMouseButtonCmdReleased(lua_State* L) { return CreateCommandLua(L, true, Edge::Released); }
    int CreateMouseButtonCmdOn(lua_State* L) { return CreateCommandLua(L, true, Edge::On); }
    int CreateCommandLua(lua_State* L, bool mouse, Edge edge);
    void Bind(BinaryCommand& command, bool mouse, Edge edge, const std::string& binding);
    void ForgetCommand(Command& command);

    std::string name;
    std::map<std::string, BinaryCommand*> binaryCommands;
    std::map<std::string, AnalogicCommand*> analogicCommands;
    std::map<std::string, AxisCommand*> axisCommands;
    // The commands' names as Update walks them, every frame; made again
    // after the commands change.
    struct Names
    {
        std::vector<std::string> binary, analogic, axis;
    };
    std::shared_ptr<const Names> names;
    ModifierManager modifiers;
    // Kept to find the global modifiers again after the device manager changed.
    std::string modifierList;
    bool ownModifierList = false;
    // Null: the global manager, found again when needed.
    CommandManager* manager = nullptr;
    bool customManager = false;
};

} // namespace IPT
