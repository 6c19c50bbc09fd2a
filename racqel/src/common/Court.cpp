#include "common/Court.h"

#include "luaplus/LuaState.h"

namespace Racqel {
namespace Common {

Court::Court() = default;

Court::~Court()
{
    // A table the scripts kept must not reach a deleted court.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
}

void Court::BuildLuaTable(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    luaTable.AssignNewTable(state);
    luaTable.SetLightUserData("__object", this);
}

} // namespace Common
} // namespace Racqel
