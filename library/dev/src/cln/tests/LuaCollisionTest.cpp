#include "library/dev/src/cln/LuaCollision.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lua/Functions.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"

namespace {

class LuaCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLN::RegisterScriptFunctions();
        state = LUA::CreateGlobalState();
        ASSERT_NE(state, nullptr);
        LUA::Functions::Register(state);
    }
    void TearDown() override { LUA::DestroyGlobalState(); }

    // The value of an expression, or -1 (with a failure) when it raises.
    double Number(const std::string& expression)
    {
        lua_State* L = state->GetCState();
        const int top = lua_gettop(L);
        const std::string chunk = "return " + expression;
        double value = -1;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != 0 || lua_pcall(L, 0, 1, 0) != 0)
            ADD_FAILURE() << lua_tostring(L, -1);
        else if (lua_type(L, -1) != LUA_TNUMBER)
            ADD_FAILURE() << expression << " gives a " << lua_typename(L, lua_type(L, -1));
        else
            value = lua_tonumber(L, -1);
        lua_settop(L, top);
        return value;
    }

    LuaPlus::LuaState* state = nullptr;
};

} // namespace

TEST_F(LuaCollisionTest, CountsCrossingsOfTheRectangleBorder)
{
    const struct
    {
        const char* call;
        double count;
    } rows[] = {
        {"CLN:GetNumIntersectionsSegmentRectangle({-1, 0.5}, {2, 0.5}, {0, 0}, {1, 1})", 2},
        {"CLN.GetNumIntersectionsSegmentRectangle(CLN, {0.2, 0.2}, {0.8, 0.8}, {0, 0}, {1, 1})", 0},
        {"CLN:GetNumIntersectionsSegmentRectangle({0.5, 0.5}, {0.5, 3}, {0, 0}, {1, 1})", 1},
        {"CLN:GetNumIntersectionsSegmentRectangle({0.5, 1.5}, {1.5, 0.5}, {0, 0}, {1, 1})", 2},
        {"CLN:GetNumIntersectionsSegmentRectangle({-1, 1}, {2, 1}, {0, 0}, {1, 1})", 2},
        // Vector tables carry a third number; strings that read as numbers count.
        {"CLN:GetNumIntersectionsSegmentRectangle({-1, 0.5, 7}, {'2', 0.5}, {0, 0}, {1, 1})", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(Number(row.call), row.count);
    }
}

TEST_F(LuaCollisionTest, MissingOrMalformedPointsAreTheOrigin)
{
    // Without the table first the points shift: the start is the second point
    // given and the rectangle's max is (0, 0).
    EXPECT_EQ(Number("CLN.GetNumIntersectionsSegmentRectangle({-1, 0.5}, {2, 0.5}, {0, 0}, {1, 1})"),
              Number("CLN:GetNumIntersectionsSegmentRectangle({2, 0.5}, {0, 0}, {1, 1}, {0, 0})"));
    EXPECT_EQ(Number("CLN:GetNumIntersectionsSegmentRectangle({2, 0.5}, {0, 0}, {1, 1})"), 2);
    EXPECT_EQ(Number("CLN:GetNumIntersectionsSegmentRectangle('a', 5, {1, 1}, {2, 2})"), 0);
    EXPECT_EQ(Number("CLN:GetNumIntersectionsSegmentRectangle({0.5, 'y'}, {0.5, 0.5}, {x = 3}, {1, 1})"), 1);
    // Nothing given: a point at the origin on a rectangle shrunk to the origin,
    // found on two of its edges as a corner would be.
    EXPECT_EQ(Number("CLN:GetNumIntersectionsSegmentRectangle()"), 2);
    EXPECT_EQ(Number("CLN.GetNumIntersectionsSegmentRectangle()"), 2);
}
