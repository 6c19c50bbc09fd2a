// A category as scripts see it.
#include <string>

#include <gtest/gtest.h>

#include "ipt/Input.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"

namespace {

// GoogleTest builds a new fixture for each test, so each one starts with an empty category and its
// own script state.
class CommandCategoryLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("category");
        category.RegisterLuaMethods(table);
    }
    void TearDown() override { LUA::DestroyGlobalState(); }

    // Runs the code under pcall and returns the error text, or an empty string on success. Code
    // that does not compile makes DoString itself fail, which the EXPECT reports.
    std::string Error(const std::string& code)
    {
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        EXPECT_EQ(state->DoString(guarded.c_str()), 0);
        LuaPlus::LuaObject globals = state->GetGlobals();
        return globals["ok"].GetBoolean() ? std::string() : globals["message"].ToString();
    }

    IPT::CommandCategory category{"COMMON"};
    LuaPlus::LuaState* state = nullptr;
};

TEST_F(CommandCategoryLuaTest, CreatedCommandsKeepTheirFunctionAndBindings)
{
    ASSERT_EQ(Error("name = category:GetName()\n"
                    "category:CreateKeyCmdPressed('Save', function() end, {'CTRL+S', 7, 'F2'})\n"
                    "category:CreateMouseButtonCmdOn('Look', function() end, 'RIGHT')\n"
                    "category:CreateKeyCmdReleased('Ignored', 'not a function', 'F3')"),
              "");
    EXPECT_EQ(state->GetGlobals()["name"].ToString(), "COMMON");
    IPT::BinaryCommand* const save = category.GetBinaryCommand("Save");
    ASSERT_NE(save, nullptr);
    // The 7 in the table is left out without an error, and the strings around it keep their order.
    EXPECT_EQ(save->GetControlNames(), (std::vector<std::string>{"CTRL+S", "F2"}));
    EXPECT_TRUE(save->GetFunction().IsFunction());
    ASSERT_NE(category.GetBinaryCommand("Look"), nullptr);
    EXPECT_EQ(category.GetBinaryCommand("Look")->GetControlNames(), std::vector<std::string>{"RIGHT"});
    EXPECT_EQ(category.GetBinaryCommand("Ignored"), nullptr);

    // Creating it again starts over.
    ASSERT_EQ(Error("category:CreateKeyCmdOn('Save', function() end, 'SHFT+W')"), "");
    // Read through the pointer fetched before the second creation, so the test also relies on the
    // existing command being reused.
    EXPECT_EQ(save->GetControlNames(), std::vector<std::string>{"SHFT+W"});

    // The command has to be gone only after ForceUpdate, and save is not used past this point.
    ASSERT_EQ(Error("category:RemoveCommand('Save') category:ForceUpdate()"), "");
    EXPECT_EQ(category.GetBinaryCommand("Save"), nullptr);
}

TEST_F(CommandCategoryLuaTest, NamesMustBeStrings)
{
    // The dot call passes the category as argument 1, which makes the name argument 2. With a
    // colon call Lua's argument errors leave self out of the count.
    EXPECT_NE(Error("category.CreateKeyCmdPressed(category, {}, function() end, 'F1')").find("bad argument #2"),
              std::string::npos);
    EXPECT_NE(Error("category.RemoveCommand(category, nil)").find("bad argument #2"), std::string::npos);
}

} // namespace
