#include "common/IngameStatus.h"

#include "luaplus/LuaObject.h"

namespace Racqel {

IngameStatus::IngameStatus() = default;
IngameStatus::~IngameStatus() = default;

void IngameStatus::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetBoolean("isInAftermatch", inAftermatch);
}

} // namespace Racqel
