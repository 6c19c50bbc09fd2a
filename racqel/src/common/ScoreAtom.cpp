/*
 * Writes the two counters as a Lua sequence, so scripts index them by side number.
 */
#include "racqel/src/common/ScoreAtom.h"

#include "platform/luaplus/LuaObject.h"

namespace Racqel {
namespace Score {

void ScoreAtom::ToLua(LuaPlus::LuaObject& table) const
{
    table.SetNumber(1, first);
    table.SetNumber(2, second);
}

} // namespace Score
} // namespace Racqel
