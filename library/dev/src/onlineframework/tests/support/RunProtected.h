#pragma once

#include <string>

#include <gtest/gtest.h>

#include "luaplus/LuaState.h"

namespace OFWTEST {

// Runs the code in a protected call: the error text, empty when it ran. The
// code may end in a line comment.
inline std::string RunProtected(LuaPlus::LuaState* state, const std::string& code)
{
    const std::string wrapped = "local ok, e = pcall(function() " + code + "\nend) runError = (not ok) and tostring(e) or ''";
    EXPECT_EQ(state->DoString(wrapped.c_str()), 0) << code;
    return state->GetGlobal("runError").ToString();
}

} // namespace OFWTEST
