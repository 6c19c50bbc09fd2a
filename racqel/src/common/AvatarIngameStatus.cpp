/*
 * Compares avatar status records and fills Lua tables from them, with the numeric state turned
 * into text for scripts.
 */
#include "racqel/src/common/AvatarIngameStatus.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"

namespace Racqel {

namespace {

const char* StateText(std::int32_t state)
{
    switch (state) {
    case AvatarIngameStatus::kService:
        return "service";
    case AvatarIngameStatus::kReception:
        return "reception";
    case AvatarIngameStatus::kExchange:
        return "exchange";
    default:
        return "none";
    }
}

} // namespace

AvatarIngameStatus::AvatarIngameStatus() = default;
AvatarIngameStatus::~AvatarIngameStatus() = default;

// Coordinates are compared exactly, so the smallest move makes two records differ, and a NaN
// coordinate makes a record unequal even to itself.
bool AvatarIngameStatus::operator==(const AvatarIngameStatus& other) const
{
    return pos.x == other.pos.x && pos.y == other.pos.y && pos.z == other.pos.z && state == other.state &&
           isReplacedByAi == other.isReplacedByAi;
}

void AvatarIngameStatus::ToLua(LuaPlus::LuaObject& table) const
{
    // The vector table is created in the target table's own Lua state, so both belong together.
    table.SetObject("pos", LUA::CreateVectorTable(table.GetState(), pos));
    table.SetString("state", StateText(state));
    table.SetBoolean("isReplacedByAi", isReplacedByAi);
}

} // namespace Racqel
