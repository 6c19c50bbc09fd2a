/*
 * Keeps one command per kind and name, shared by the categories that ask for it, and runs the Lua
 * code tied to commands. A request looks in the map of its kind, creates the command if needed and
 * registers the category as a user; Purge later deletes commands without users, but not while a
 * callback runs. The script runs again whenever the Lua state or the script text is set. Failures
 * to compile or run Lua code end in HandleLuaError.
 */
#include "library/dev/src/ipt/CommandManager.h"

#include <vector>

#include <lua.hpp>

#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/IptLog.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Log.h"

namespace IPT {

namespace {

template <class Map>
void PurgeMap(Map& commands)
{
    // The command is deleted while its entry still exists, and erase supplies the next iterator
    // because the old one becomes invalid.
    for (auto it = commands.begin(); it != commands.end();) {
        if (it->second->HasUsers()) {
            ++it;
            continue;
        }
        delete it->second;
        it = commands.erase(it);
    }
}

template <class Map>
void DestroyMap(Map& commands)
{
    for (auto& entry : commands)
        delete entry.second;
    commands.clear();
}

// The error value on top of the stack as text.
std::string ErrorOnTop(lua_State* L)
{
    // lua_tostring gives null for an error value that is neither string nor number, such as a
    // table. The text is copied, so it outlives the stack cleanup in the callers.
    const char* const text = lua_gettop(L) > 0 ? lua_tostring(L, -1) : nullptr;
    return text ? text : "<undefined error>";
}

} // namespace

CommandManager::~CommandManager()
{
    // Categories that outlive the manager must not reach its commands.
    const std::set<CommandCategory*> attached = categories;
    // Walking a copy lets a category call Detach during the loop. The commands are destroyed only
    // afterwards.
    for (CommandCategory* const category : attached)
        category->DetachFromManager(*this);
    DestroyMap(binaryCommands);
    DestroyMap(analogicCommands);
    DestroyMap(axisCommands);
}

void CommandManager::HandleLuaError(const std::string& message)
{
    SYS_LOG_ERROR(logger, "CommandManager", "Running command: %s", message.c_str());
}

BinaryCommand& CommandManager::GetBinaryCommand(const std::string& name, CommandCategory& category)
{
    // For a new name operator[] inserts a null pointer, and the reference lets the new command be
    // stored without a second lookup.
    BinaryCommand*& command = binaryCommands[name];
    if (!command)
        command = new BinaryCommand(name);
    command->AddUser(category);
    return *command;
}

AnalogicCommand& CommandManager::GetAnalogicCommand(const std::string& name, CommandCategory& category)
{
    AnalogicCommand*& command = analogicCommands[name];
    if (!command)
        command = new AnalogicCommand(name);
    command->AddUser(category);
    return *command;
}

AxisCommand& CommandManager::GetAxisCommand(const std::string& name, float maximumSpeed, CommandCategory& category)
{
    AxisCommand*& command = axisCommands[name];
    if (!command)
        command = new AxisCommand(name, maximumSpeed);
    command->AddUser(category);
    return *command;
}

void CommandManager::Purge()
{
    // A callback may end a category; its command is still running.
    if (callbackDepth != 0)
        return;
    PurgeMap(binaryCommands);
    PurgeMap(analogicCommands);
    PurgeMap(axisCommands);
}

void CommandManager::SetLuaState(LuaPlus::LuaState* state)
{
    // State and script may arrive in either order: the first call finds the other missing, the
    // second one runs the script.
    luaState = state;
    ExecuteScript();
}

void CommandManager::SetScript(const std::string& text)
{
    script = text;
    ExecuteScript();
}

void CommandManager::ExecuteScript()
{
    if (!luaState || script.empty())
        return;
    lua_State* const L = luaState->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    if (luaL_loadbuffer(L, script.data(), script.size(), "Commands") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        HandleLuaError(ErrorOnTop(L));
}

void CommandManager::BindLuaScript(const std::string& code, Command& command)
{
    // Without a state the code is dropped, and SetLuaState does not bind it later, so the state
    // must come first.
    if (!luaState)
        return;
    lua_State* const L = luaState->GetCState();
    const LuaPlus::LuaStackTopRestore restore(L);
    if (luaL_loadbuffer(L, code.data(), code.size(), code.c_str()) != 0) {
        HandleLuaError(ErrorOnTop(L));
        return;
    }
    // The object must take the compiled function before the pop removes it. The chunk is not run
    // here.
    const LuaPlus::LuaObject chunk(luaState, -1);
    lua_pop(L, 1);
    command.Connect(*this, chunk);
}

void CommandManager::RunLuaCallback(const Command& command, const LuaPlus::LuaObject& function, float value)
{
    if (!luaState)
        return;
    LuaPlus::LuaObject globals = luaState->GetGlobals();
    globals.SetNumber("value", value);
    globals.SetString("command", command.GetName().c_str());
    // A counter rather than a flag, so that Purge stays blocked until the outermost of nested
    // callbacks returns.
    ++callbackDepth;
    try {
        LuaPlus::LuaFunctionVoid call(function);
        call();
    } catch (const LuaPlus::LuaException& e) {
        --callbackDepth;
        // The globals keep their values for whoever reads the error.
        HandleLuaError(e.GetErrorMessage());
        return;
    }
    --callbackDepth;
    globals.SetNil("command");
    globals.SetNil("value");
}

} // namespace IPT
