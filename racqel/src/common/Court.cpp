/*
 * Publishes a tennis court to Lua scripts and lets them supply its measurements. RegisterLua
 * builds a table bound to this object, a script then calls InitializeFromParameters through it,
 * and later reads come from the stored values. The table refers to the court without owning it, so
 * the destructor cuts that link.
 */
#include "racqel/src/common/Court.h"

#include "racqel/src/common/DesignScript.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaState.h"

namespace Racqel {
namespace Common {

Court::Court() = default;

Court::~Court()
{
    // A table the scripts kept must not reach a deleted court.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
}

// Meant to be called once per court: luaTable remembers only the latest table, and that is the one
// the destructor detaches. With a null state no table is made and the destructor has nothing to
// undo.
void Court::RegisterLua(LuaPlus::LuaState* state)
{
    if (!state)
        return;
    luaTable.AssignNewTable(state);
    LuaPlus::BindObject(luaTable, this);
    luaTable.RegisterObjectDirect("InitializeFromParameters", this, &Court::InitializeFromParameters);
    luaTable.RegisterObjectDirect("GetNetHeight", this, &Court::GetNetHeight);
    luaTable.RegisterObjectDirect("GetLetZoneSize", this, &Court::GetLetZoneSize);
    luaTable.RegisterObjectDirect("GetNetRestitution", this, &Court::GetNetRestitution);
    luaTable.RegisterObjectDirect("GetNetRoll", this, &Court::GetNetRoll);
    luaTable.RegisterObjectDirect("GetNetRestitutionForLet", this, &Court::GetNetRestitutionForLet);
    luaTable.RegisterObjectDirect("GetNetRollForLet", this, &Court::GetNetRollForLet);
    luaTable.RegisterObjectDirect("GetCourtRestitution", this, &Court::GetCourtRestitution);
    luaTable.RegisterObjectDirect("GetCourtRollEffect", this, &Court::GetCourtRollEffect);
    luaTable.RegisterObjectDirect("GetWallRestitution", this, &Court::GetWallRestitution);
    luaTable.RegisterObjectDirect("GetWallDistance", this, &Court::GetWallDistanceLua);
}

// Replaces every value on each call. A key left out does not keep its former value but becomes 0,
// so scripts must pass complete tables.
void Court::InitializeFromParameters(const LuaPlus::LuaObject& dimensions, const LuaPlus::LuaObject& physics)
{
    netHeight = GetInt32Field(dimensions, "NetHeight");
    letZoneSize = GetInt32Field(dimensions, "LetZoneSize");
    netRestitution = GetFloatField(physics, "netRestitution");
    netRoll = GetFloatField(physics, "netRoll");
    netRestitutionForLet = GetFloatField(physics, "netRestitutionForLet");
    netRollForLet = GetFloatField(physics, "netRollForLet");
    courtRestitution = GetFloatField(physics, "courtRestitution");
    courtRollEffect = GetFloatField(physics, "courtRollEffect");
    wallRestitution = GetFloatField(physics, "wallRestitution");
    wallDistances.x = GetFloatField(physics, "sideWallDistance");
    wallDistances.y = 0.0f;
    wallDistances.z = GetFloatField(physics, "backWallDistance");
}

float Court::GetWallDistance(int axis) const
{
    // The range test comes before the index. With side walls at 600 and back walls at 900, axes 0,
    // 1 and 2 give 600, 0 and 900, and axis 3 gives 0.
    return axis >= 0 && axis <= 2 ? wallDistances[axis] : 0.0f;
}

// Script numbers arrive as doubles, so this converts the axis and leaves the range test to
// GetWallDistance.
double Court::GetWallDistanceLua(double axis) const
{
    return GetWallDistance(LuaPlus::NumberTo<int>(axis));
}

} // namespace Common
} // namespace Racqel
