#include "gaf/LuaGlobals.h"

#include "lua/Functions.h"
#include "lua/GlobalState.h"

namespace GAF {

void RegisterLuaGlobals()
{
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState())
        LUA::Functions::Register(state);
}

} // namespace GAF
