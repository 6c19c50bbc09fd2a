#include "library/dev/src/cln/LuaCollision.h"

#include "library/dev/src/cln/IntersectionCalculator2D.h"
#include "library/dev/src/lua/Functions.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"

namespace CLN {

namespace {

// A table gives (t[1], t[2]); anything else, or nothing, the point (0, 0).
SPM::V2d GetPoint(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        return SPM::V2d();
    return LPCD::Type<SPM::V2d>::Get(L, index);
}

// CLN:GetNumIntersectionsSegmentRectangle(start, end, min, max): how often the
// segment crosses the rectangle's border (0, 1 or 2). Argument 1, the table
// itself under the method syntax, is not read. Raises no error.
int GetNumIntersectionsSegmentRectangle(lua_State* L)
{
    Segment2D segment;
    segment.SetFromPoints(GetPoint(L, 2), GetPoint(L, 3));
    const AARect rectangle(GetPoint(L, 4), GetPoint(L, 5));
    IntersectionCalculator2D calculator;
    segment.Accept(calculator, rectangle);
    lua_pushinteger(L, lua_Integer(calculator.GetNumIntersections()));
    return 1;
}

void FillTable(LuaPlus::LuaObject& table)
{
    table.Register("GetNumIntersectionsSegmentRectangle", &GetNumIntersectionsSegmentRectangle);
}

} // namespace

void RegisterScriptFunctions()
{
    LUA::Functions::SetCollisionFunctions(&FillTable);
}

} // namespace CLN
