/*
 * Checks the engine's parameter block from both sides: direct access by position from C++, and
 * access by name through a Lua table. Publishing links the table to one Parameters object, so
 * script reads and writes go to that object and the table itself stores no values. The tests cover
 * defaults, conversion of written values to the parameter's kind, copies that must point at their
 * own values, and a table that outlives its object.
 */
#include "library/dev/src/lsd/Parameters.h"

#include <new>
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace {

using LSD::Parameters;

TEST(ParametersTest, DefaultsByPosition)
{
    const Parameters parameters;
    for (int i = 0; i < Parameters::Count; ++i) {
        const auto position = Parameters::Position(i);
        SCOPED_TRACE(i);
        // Three positions hold numbers; the loop requires all others up to Count to be Boolean, so
        // a new numeric parameter must be added to this condition.
        const bool number = position == Parameters::GameSpeed || position == Parameters::NbrFramesMaxTime ||
                            position == Parameters::NbrFramesAvgTime;
        if (!number) {
            EXPECT_EQ(parameters[position].kind, Parameters::Boolean);
        }
    }
    EXPECT_EQ(parameters[Parameters::GameSpeed].kind, Parameters::Float);
    EXPECT_EQ(parameters[Parameters::GameSpeed].real, 1.0f);
    EXPECT_EQ(parameters[Parameters::NbrFramesMaxTime].integer, 200);
    EXPECT_EQ(parameters[Parameters::NbrFramesAvgTime].integer, 50);
    EXPECT_TRUE(parameters.IsTrue(Parameters::RenderHumans));
    EXPECT_TRUE(parameters.IsTrue(Parameters::EnabledKeywords));
    // IsTrue also accepts a number: the speed of 1.0 counts as true.
    EXPECT_TRUE(parameters.IsTrue(Parameters::GameSpeed));
    EXPECT_FALSE(parameters.IsTrue(Parameters::DisplayDebugInfo));
    EXPECT_FALSE(parameters.IsTrue(Parameters::HideBillboards));
    EXPECT_FALSE(parameters.IsTrue(Parameters::LoadModelsOnCreate));
    EXPECT_FALSE(parameters.HasFirstLevel());
    // A null name marks a parameter that scripts cannot reach; the Lua test below sees such a one
    // as nil.
    EXPECT_EQ(Parameters::GetScriptName(Parameters::HideBillboards), nullptr);
    EXPECT_EQ(Parameters::GetScriptName(Parameters::LoadModelsOnCreate), nullptr);
    EXPECT_STREQ(Parameters::GetScriptName(Parameters::DeferedLevelLoading), "DeferedLevelLoading");
}

class ParametersLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true);
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("parameters");
        parameters.PublishParameters(table);
    }
    // The state goes first, while `parameters` is still alive, since fixture members are destroyed
    // after TearDown.
    void TearDown() override { LuaPlus::LuaState::Destroy(state); }

    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    std::string Read(const std::string& name)
    {
        // tostring turns any kind into text, so an unreachable parameter reads as "nil" and the
        // rows can compare plain strings.
        Run("value = tostring(parameters." + name + ")");
        return state->GetGlobals()["value"].ToString();
    }

    LuaPlus::LuaState* state = nullptr;
    Parameters parameters;
};

TEST_F(ParametersLuaTest, WritesKeepTheKindOfTheParameter)
{
    EXPECT_EQ(parameters.GetScriptIndex().size(), 25u);
    // The rows build on each other, as nothing is reset between them. GameSpeed stays 0.5 when
    // given a boolean or a numeric string. Integers round down, so 12.7 gives 12 and -0.5 gives
    // -1, and values out of range stop at the 32-bit limits, as with 1e10. Booleans follow Lua's
    // truth, where 0 is true and nil is false.
    const struct
    {
        const char* name;
        const char* written;
        const char* read;
    } rows[] = {
        {"GameSpeed", nullptr, "1"},
        {"GameSpeed", "0.5", "0.5"},
        {"GameSpeed", "true", "0.5"},
        {"GameSpeed", "'2'", "0.5"},
        {"NbrFramesMaxTime", "12.7", "12"},
        {"NbrFramesMaxTime", "-0.5", "-1"},
        {"NbrFramesMaxTime", "1e10", "2147483647"},
        {"NbrFramesMaxTime", "-1e10", "-2147483648"},
        {"NbrFramesAvgTime", "false", "50"},
        {"RenderHumans", "0", "true"},
        {"RenderHumans", "false", "false"},
        {"RenderHumans", "nil", "false"},
        {"DisplayDebugInfo", "true", "true"},
        {"LoadModelsOnCreate", "true", "nil"},
        {"Nothing", "1", "nil"},
    };
    for (const auto& row : rows) {
        // A row without a written value only reads; here that shows the default.
        SCOPED_TRACE(std::string(row.name) + " = " + (row.written ? row.written : "-"));
        if (row.written) {
            Run(std::string("parameters.") + row.name + " = " + row.written);
        }
        EXPECT_EQ(Read(row.name), row.read);
    }
    EXPECT_EQ(parameters[Parameters::NbrFramesMaxTime].integer, -2147483648);
    EXPECT_FALSE(parameters.IsTrue(Parameters::RenderHumans));
    EXPECT_TRUE(parameters.IsTrue(Parameters::DisplayDebugInfo));
    // Unreachable from scripts, and nothing is stored in the table itself.
    EXPECT_FALSE(parameters.IsTrue(Parameters::LoadModelsOnCreate));
    // rawget bypasses the metatable, so nil means the name has no entry of its own, even after
    // writes to GameSpeed.
    Run("rawNothing = rawget(parameters, 'Nothing') rawSpeed = rawget(parameters, 'GameSpeed')");
    EXPECT_TRUE(state->GetGlobals()["rawNothing"].IsNil());
    EXPECT_TRUE(state->GetGlobals()["rawSpeed"].IsNil());
    // The table finds its object through this raw address, which is why moving or destroying the
    // object matters to scripts.
    EXPECT_EQ(state->GetGlobals()["parameters"]["__object"].GetLightUserData(), &parameters);
}

TEST_F(ParametersLuaTest, ACopyPublishesItsOwnValues)
{
    Run("parameters.GameSpeed = 2");
    parameters.firstLevel = "Stadium";
    const Parameters copy(parameters);
    EXPECT_EQ(copy[Parameters::GameSpeed].real, 2.0f);
    EXPECT_TRUE(copy.HasFirstLevel());
    ASSERT_EQ(copy.GetScriptIndex().size(), 25u);
    // The index maps names to addresses inside the object. Copied as it stands it would still
    // point into the source, so it must be rebuilt for the copy, and likewise after the assignment
    // below.
    EXPECT_EQ(copy.GetScriptIndex().at("GameSpeed"), &copy[Parameters::GameSpeed]);
    Parameters assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetScriptIndex().at("GameSpeed"), &assigned[Parameters::GameSpeed]);
    assigned.SetDeferedLevelLoading();
    EXPECT_TRUE(assigned.IsTrue(Parameters::DeferedLevelLoading));
}

// A script keeps the table past its parameters, whose memory then holds
// other parameters: reads and writes are errors, not the other's values.
TEST(ParametersLifeTest, ATableKeptPastItsParametersReachesNothing)
{
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    // Raw storage allows a second object at exactly the address of the first, so a check that
    // looks at the address alone would take it for the old one.
    alignas(Parameters) unsigned char memory[sizeof(Parameters)];
    Parameters* const first = new (memory) Parameters;
    LuaPlus::LuaObject table = state->GetGlobals().CreateTable("kept");
    first->PublishParameters(table);
    ASSERT_EQ(state->DoString("assert(kept.GameSpeed == 1)"), 0);
    // The destructor is called by hand because the object was placed in the buffer; it has to cut
    // the table's link, as the table lives on.
    first->~Parameters();
    Parameters* const next = new (memory) Parameters;
    (*next)[Parameters::GameSpeed].real = 3.0f;
    for (const char* const code : {"return kept.GameSpeed", "kept.GameSpeed = 5"}) {
        SCOPED_TRACE(code);
        lua_State* const L = state->GetCState();
        // Loading only compiles the code; the error has to come from the protected call that
        // follows.
        ASSERT_EQ(luaL_loadstring(L, code), 0);
        ASSERT_NE(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_NE(std::string(lua_tostring(L, -1)).find("released LSD::Parameters: its object is gone"),
                  std::string::npos)
            << lua_tostring(L, -1);
        // Drops the error message, so the next round starts with an empty stack.
        lua_settop(L, 0);
    }
    // Still 3, so the failed write of 5 did not slip through to the new object.
    EXPECT_EQ((*next)[Parameters::GameSpeed].real, 3.0f);
    next->~Parameters();
    // The reference to the table is given up before its state is destroyed.
    table.Reset();
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
