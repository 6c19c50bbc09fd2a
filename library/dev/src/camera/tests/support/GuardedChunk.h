#pragma once

#include <string>

#include "platform/luaplus/LuaState.h"

namespace CameraTest {

// Runs a chunk in a protected call; its failure text, or "" when it ran.
inline std::string RunGuardedChunk(LuaPlus::LuaState* state, const std::string& code)
{
    const std::string wrapped =
        "local ok, e = pcall(function() " + code + " end) lastError = ok and '' or tostring(e)";
    if (state->DoString(wrapped.c_str()) != 0)
        return "does not compile";
    return state->GetGlobals()["lastError"].ToString();
}

} // namespace CameraTest
