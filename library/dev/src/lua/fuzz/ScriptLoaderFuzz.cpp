// Script files come from data directories and archives: compiling any bytes
// must fail cleanly or succeed, and a precompiled chunk is always refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <lua.hpp>

#include "library/dev/src/lua/ScriptLoader.h"
#include "platform/luaplus/LuaState.h"

namespace {

// Compiling asks for memory as the chunk grows; a refused allocation becomes
// a memory error of the load.
const std::size_t kBudget = 256u << 20;
std::size_t allocated = 0;

void* BudgetAllocate(void*, void* block, std::size_t oldSize, std::size_t newSize)
{
    if (newSize == 0) {
        allocated -= block ? oldSize : 0;
        std::free(block);
        return nullptr;
    }
    const std::size_t before = block ? oldSize : 0;
    if (newSize > before && newSize - before > kBudget - allocated)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (grown)
        allocated = allocated - before + newSize;
    return grown;
}

LuaPlus::LuaState* MakeState()
{
    LuaPlus::LuaState::SetDefaultAllocator(&BudgetAllocate, nullptr);
    return LuaPlus::LuaState::Create(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static LuaPlus::LuaState* state = MakeState();
    lua_State* L = state->GetCState();
    const int top = lua_gettop(L);
    const int status = LUA::LoadChunk(L, reinterpret_cast<const char*>(data), size, "=fuzz");
    if (status != 0 && !lua_isstring(L, -1))
        __builtin_trap();
    if (size > 0 && data[0] == LUA_SIGNATURE[0] && status == 0)
        __builtin_trap();
    lua_settop(L, top);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
