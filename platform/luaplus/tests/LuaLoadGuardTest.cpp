// Precompiled chunks are refused by every loader of the process, the Lua
// library's own included, in a bare state of the kit.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaState.h"

namespace {

using LuaPlus::LuaState;

class LuaLoadGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaState::Create(true);
        L = state->GetCState();
        ASSERT_EQ(luaL_dostring(L, "chunk = string.dump(function() ran = true end)"), 0);
        lua_getglobal(L, "chunk");
        std::size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        chunk.assign(bytes, size);
        lua_pop(L, 1);
        path = testing::TempDir() + "luaplus-compiled-" + std::to_string(::getpid()) + ".luac";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(chunk.data(), 1, chunk.size(), file);
        std::fclose(file);
        lua_pushstring(L, path.c_str());
        lua_setglobal(L, "path");
    }
    void TearDown() override
    {
        std::remove(path.c_str());
        LuaState::Destroy(state);
    }

    // The first result of the expression, as text.
    std::string Text(const std::string& expression)
    {
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0) {
            const std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return "error: " + error;
        }
        const std::string text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    LuaState* state = nullptr;
    lua_State* L = nullptr;
    std::string chunk;
    std::string path;
};

TEST_F(LuaLoadGuardTest, EveryLoaderRefusesPrecompiledChunks)
{
    ASSERT_EQ(chunk.compare(0, 4, "\x1bLua"), 0);
    const char* const expressions[] = {
        "select(2, loadstring(chunk))",
        "select(2, load(function() local piece = chunk chunk = nil return piece end))",
        // The library's own file loaders, not replaced in a bare state.
        "select(2, loadfile(path))",
        "select(2, pcall(dofile, path))",
    };
    for (const char* expression : expressions) {
        SCOPED_TRACE(expression);
        lua_pushlstring(L, chunk.data(), chunk.size());
        lua_setglobal(L, "chunk");
        EXPECT_EQ(Text(expression), "binary chunk refused");
    }
    // Native callers.
    EXPECT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "native"), LUA_ERRSYNTAX);
    EXPECT_STREQ(lua_tostring(L, -1), "binary chunk refused");
    lua_settop(L, 0);
    EXPECT_EQ(state->LoadBuffer(chunk.data(), chunk.size(), "kit"), LUA_ERRSYNTAX);
    lua_settop(L, 0);
    EXPECT_NE(state->DoString(chunk.c_str()), 0);
    EXPECT_EQ(Text("ran"), "nil");
    // Source chunks load as before, in one piece or byte by byte.
    EXPECT_EQ(Text("loadstring('return 1 + 1')()"), "2");
    EXPECT_EQ(Text("load(coroutine.wrap(function() for c in ('return 40 + 2'):gmatch('.') do "
                   "coroutine.yield(c) end end))()"),
              "42");
}

} // namespace
