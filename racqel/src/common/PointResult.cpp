/*
 * Copies the four flags of a point into a Lua table; false is written as well, not left nil.
 */
#include "racqel/src/common/PointResult.h"

#include "platform/luaplus/LuaObject.h"

namespace Racqel {
namespace Score {

void PointResult::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetBoolean("hasWonGame", hasWonGame);
    table.SetBoolean("hasWonSet", hasWonSet);
    table.SetBoolean("hasWonMatch", hasWonMatch);
    table.SetBoolean("isLoveGame", isLoveGame);
}

} // namespace Score
} // namespace Racqel
