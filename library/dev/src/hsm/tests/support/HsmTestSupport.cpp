/*
 * Runs Lua chunks in a private state and hands both compile and runtime failures back as text, so
 * a failing script does not stop the caller.
 */
#include "library/dev/src/hsm/tests/support/HsmTestSupport.h"

#include <lua.hpp>

namespace HSMTest {

ScriptState::ScriptState() : state(LuaPlus::LuaState::Create(true, false)) {}

ScriptState::~ScriptState()
{
    LuaPlus::LuaState::Destroy(state);
}

std::string ScriptState::Run(const std::string& code)
{
    lua_State* const L = state->GetCState();
    const int top = lua_gettop(L);
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), "test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        const char* const message = lua_tostring(L, -1);
        error = message ? message : "(non-string error)";
    }
    // Pops the error value; its text was copied first, as Lua may free it afterwards.
    lua_settop(L, top);
    return error;
}

} // namespace HSMTest
