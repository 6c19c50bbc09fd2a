#pragma once

#include <exception>
#include <string>

struct lua_State;

namespace LuaPlus {

class LuaState;

// A failed protected call or a violated precondition of the kit. Carries the
// state in which it was raised when there is one.
class LuaException : public std::exception
{
public:
    explicit LuaException(const char* message, LuaState* state = nullptr);
    LuaException(const std::string& message, LuaState* state = nullptr);
    // The error value at `index` of `L` as text (a non-string value is named
    // by its type).
    LuaException(LuaState* state, lua_State* L, int index);

    const char* what() const noexcept override { return message.c_str(); }
    const char* GetErrorMessage() const noexcept { return message.c_str(); }
    LuaState* GetState() const noexcept { return state; }

private:
    std::string message;
    LuaState* state;
};

// Thrown by native code that Lua calls to raise the standard argument error
// of Lua for argument `arg` once the native frames are unwound.
class LuaArgumentError : public std::exception
{
public:
    LuaArgumentError(int arg, const std::string& message) : arg(arg), message(message) {}
    const char* what() const noexcept override { return message.c_str(); }
    int GetArgument() const noexcept { return arg; }

private:
    int arg;
    std::string message;
};

} // namespace LuaPlus
