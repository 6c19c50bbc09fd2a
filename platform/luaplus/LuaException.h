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
    // `onStack`: `arg` is the stack position, self counting as #1 in colon
    // calls (the kind errors), instead of Lua's count that leaves self out.
    LuaArgumentError(int arg, const std::string& message, bool onStack = false)
        : arg(arg), message(message), onStack(onStack)
    {
    }
    const char* what() const noexcept override { return message.c_str(); }
    int GetArgument() const noexcept { return arg; }
    bool IsOnStack() const noexcept { return onStack; }

private:
    int arg;
    std::string message;
    bool onStack;
};

} // namespace LuaPlus
