/*
 * The fixture gives each test a fresh global Lua state with the functions registered, and drops it
 * afterwards. Run reports a failure as text for the test to check, while Eval records a test
 * failure itself, so Text goes through Eval and needs no error handling of its own. Both compile
 * their chunk on the state's C stack and take their values off it again.
 */
#include "library/dev/src/lua/tests/support/ScriptTest.h"

#include "library/dev/src/lua/Functions.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"

namespace LUATEST {

void ScriptTest::SetUp()
{
    state = LUA::CreateGlobalState();
    ASSERT_NE(state, nullptr);
    LUA::Functions::Register(state);
}

void ScriptTest::TearDown()
{
    LUA::DestroyGlobalState();
    state = nullptr;
}

std::string ScriptTest::Run(const std::string& chunk)
{
    lua_State* L = state->GetCState();
    const int top = lua_gettop(L);
    std::string error;
    // Load and runtime errors both leave their value on the stack; lua_tostring gives null for one
    // such as a table.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
    lua_settop(L, top);
    return error;
}

LuaPlus::LuaObject ScriptTest::Eval(const std::string& expression)
{
    lua_State* L = state->GetCState();
    const std::string chunk = "return " + expression;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
        return LuaPlus::LuaObject(state);
    }
    LuaPlus::LuaObject function(state, -1);
    lua_pop(L, 1);
    try {
        return LuaPlus::LuaFunction<LuaPlus::LuaObject>(function)();
    } catch (const LuaPlus::LuaException& e) {
        ADD_FAILURE() << expression << ": " << e.what();
        return LuaPlus::LuaObject(state);
    }
}

std::string ScriptTest::Text(const std::string& expression)
{
    const LuaPlus::LuaObject value = Eval(expression);
    // Only a string yields its text; another value shows its type, so nil gives "<nil>".
    return value.IsString() ? std::string(value.GetString(), value.StrLen()) : "<" + std::string(value.TypeName()) + ">";
}

} // namespace LUATEST
