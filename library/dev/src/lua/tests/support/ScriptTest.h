#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace LUATEST {

// A global state as the client makes it, with the global functions.
class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk (chunk name "=test"); the error text, or "" when it ran.
    std::string Run(const std::string& chunk);
    // The first value of "return <expression>".
    LuaPlus::LuaObject Eval(const std::string& expression);
    double Number(const std::string& expression) { return Eval(expression).GetNumber(); }
    std::string Text(const std::string& expression);
    bool Boolean(const std::string& expression) { return Eval(expression).GetBoolean(); }

    LuaPlus::LuaState* state = nullptr;
};

} // namespace LUATEST
