// Commands: activation once a frame, the used marks, the input lock, values.
#include <gtest/gtest.h>

#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/ControlModifiers.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using TST::TestInput;

// Supplies a Lua state and an input with one joypad, but no category. Each test makes its own as a
// local, so it is destroyed before TearDown releases the input and then the Lua state.
class CommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        input.reset(new TestInput(1));
        input->Manager().GetCommandManager().SetLuaState(state);
    }
    void TearDown() override
    {
        input.reset();
        LUA::DestroyGlobalState();
    }
    // Compiles the body as a Lua function and returns it. The global "f" is overwritten by each
    // call; the object returned earlier keeps its own function.
    LuaPlus::LuaObject Function(const std::string& body)
    {
        EXPECT_EQ(state->DoString(("f = function() " + body + " end").c_str()), 0);
        return state->GetGlobals()["f"];
    }
    // A global that was never assigned reads as 0, so a callback that did not run can be compared
    // with 0 directly.
    double Global(const char* name) { return state->GetGlobals()[name].ToNumber(); }

    LuaPlus::LuaState* state = nullptr;
    std::unique_ptr<TestInput> input;
};

TEST_F(CommandTest, OneKeyServesTheFirstCommandInNameOrder)
{
    IPT::CommandCategory category("Game", "SHFT,ALT,CTRL");
    IPT::CommandManager& manager = category.GetCommandManager();
    // Bravo is created first on purpose: if creation order decided, it would get the key instead
    // of Alpha.
    for (const char* name : {"Bravo", "Alpha"}) {
        IPT::BinaryCommand& command = category.CreateBinaryCommand(name);
        command.AddControl(input->Key(TestInput::kA), &category, "");
        command.Connect(manager, Function(std::string(name) + "_fired = (" + name + "_fired or 0) + 1"));
    }
    TST::LogCapture capture;
    input->Hold(TestInput::kA);
    input->BeginFrame(10);
    category.Update();
    input->EndFrame();
    EXPECT_EQ(Global("Alpha_fired"), 1);
    EXPECT_EQ(Global("Bravo_fired"), 0);
    EXPECT_TRUE(capture.Contains(
        "Binary command 'Bravo' could not be activated because of a control already used (KEY_A)", "DEBUG"));
    // A later update within the frame changes nothing; the next frame fires again.
    category.Update();
    EXPECT_EQ(Global("Alpha_fired"), 1);
    // A is still held and no new press is needed. The new frame frees the key, so Alpha takes it
    // again.
    input->BeginFrame(20);
    category.Update();
    input->EndFrame();
    EXPECT_EQ(Global("Alpha_fired"), 2);
}

TEST_F(CommandTest, ActivationNeedsAnUpdateInTheFrameAndConsumesTheInput)
{
    IPT::CommandCategory category("Game");
    IPT::BinaryCommand& jump = category.CreateBinaryCommand("Jump");
    jump.AddControl(input->Key(TestInput::kW), &category, "");
    input->Hold(TestInput::kW);
    input->BeginFrame(10);
    // The key is down and the frame is open, but without an update in this frame the command is
    // not active.
    EXPECT_FALSE(jump.IsActivated());
    category.Update();
    // Finding the activated control leaves it free, so it can be repeated. IsActivated uses it up,
    // which is why the second call in the same frame returns false.
    EXPECT_NE(jump.FindActivatedControl(), nullptr);
    EXPECT_NE(jump.FindActivatedControl(), nullptr);
    EXPECT_TRUE(jump.IsActivated());
    EXPECT_FALSE(jump.IsActivated());
    input->EndFrame();

    // The lock holds for the rest of the frame only.
    IPT::AxisCommand& axis = category.CreateAxisCommand("Turn", 100.0f);
    // The same key also feeds an axis with weight 1, so a held W gives 1.0 and the lock can be
    // checked on both kinds of command.
    axis.AddControl(*input->Key(TestInput::kW).GetAnalogic(), 1.0f, "", &category);
    input->BeginFrame(20);
    category.Update();
    // The lock comes after the update and still silences both commands, so it acts when they are
    // read.
    input->Manager().LockInput();
    EXPECT_FALSE(jump.IsActivated());
    EXPECT_EQ(axis.PeekValue(), 0.0f);
    input->EndFrame();
    input->BeginFrame(30);
    category.Update();
    // The axis is peeked first because peeking does not use up W, and the activation below still
    // finds the key free.
    EXPECT_EQ(axis.PeekValue(), 1.0f);
    EXPECT_TRUE(jump.IsActivated());
    input->EndFrame();
    // Slots are named by their alphabetically first name.
    EXPECT_EQ(jump.GetBindingText(), "KEY_AZERTY_Z");
}

TEST_F(CommandTest, ValuesOfAxisAndAnalogicCommands)
{
    IPT::CommandCategory category("Camera");
    TST::TestJoypad& joypad = input->Manager().Joypad(0);
    const struct
    {
        const char* name;
        float weightA, weightB;
        float value;
    } axes[] = {{"80 and 50 clamp to 100", 80.0f, 50.0f, 100.0f}, {"80 and -50", 80.0f, -50.0f, 30.0f},
                {"-80 and -50 clamp to -100", -80.0f, -50.0f, -100.0f}};
    // Both axes stay at full deflection, so each result is the sum of the weights held to plus or
    // minus 100: 80 + 50 = 130 becomes 100, while 80 - 50 = 30 passes unchanged.
    joypad.Axis(0).value = 1.0f;
    joypad.Axis(1).value = 1.0f;
    for (const auto& c : axes) {
        SCOPED_TRACE(c.name);
        IPT::AxisCommand& axis = category.CreateAxisCommand(c.name, 100.0f);
        axis.AddControl(joypad.Axis(0), c.weightA, "", &category);
        axis.AddControl(joypad.Axis(1), c.weightB, "", &category);
        input->BeginFrame(10);
        category.Update();
        EXPECT_EQ(axis.GetValue(), c.value);
        // Read once: the inputs are used now.
        EXPECT_EQ(axis.PeekValue(), 0.0f);
        input->EndFrame();
    }

    IPT::AnalogicCommand& analogic = category.CreateAnalogicCommand("Zoom");
    analogic.AddControl(joypad.Axis(2), "", &category);
    analogic.AddControl(joypad.Axis(3), "", &category);
    EXPECT_EQ(analogic.GetBindingText(), "( Joypad analog YUP ) or ( Joypad analog YDOWN )");
    // An analogic command takes the largest reading and not the sum, and never less than 0: -0.7
    // and 0.2 give 0.2, two negatives give 0, and 0.3 with 0.6 gives 0.6 instead of 0.9.
    const std::pair<float, float> readings[] = {{-0.7f, 0.2f}, {-0.7f, -0.2f}, {0.3f, 0.6f}};
    const float values[] = {0.2f, 0.0f, 0.6f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        joypad.Axis(2).value = readings[i].first;
        joypad.Axis(3).value = readings[i].second;
        input->BeginFrame(20 + 10 * i);
        category.Update();
        EXPECT_EQ(analogic.GetValue(), values[i]);
        input->EndFrame();
    }
}

TEST_F(CommandTest, BindingTextsShowRequiredModifiers)
{
    IPT::CommandCategory category("Game");
    IPT::BinaryCommand& save = category.CreateBinaryCommand("Save");
    save.AddControl(input->Key(TestInput::kS), &category, "SHFT,CTRL");
    save.AddControl(input->Key(TestInput::kF2), &category, "");
    // Alternatives are joined by "or", and required modifiers precede their own key only, so F2
    // stands bare.
    EXPECT_EQ(save.GetBindingText(), "SHFT,CTRL+KEY_AZERTY_S or KEY_F2");
    IPT::AxisCommand& axis = category.CreateAxisCommand("Move", 10.0f);
    axis.AddControl(input->Manager().Joypad(0).Axis(0), 1.0f, "", &category);
    axis.AddControl(input->Manager().Joypad(0).Axis(1), 1.0f, "", &category);
    // An axis joins its controls with "+" because their contributions are added up.
    EXPECT_EQ(axis.GetBindingText(), "Joypad analog XLEFT+Joypad analog XRIGHT");
}

TEST_F(CommandTest, DefaultCommandsNeverFire)
{
    IPT::CommandCategory category("Game");
    input->BeginFrame(10);
    category.Update();
    // Unknown names lead to default commands that can be queried like real ones. They read as
    // inactive or 0, and the default axis still reports a maximum speed of 100.
    EXPECT_EQ(category.GetBinaryCommand("Nowhere").GetName(), "DefaultBinaryCommand");
    EXPECT_FALSE(category.GetBinaryCommand("Nowhere").IsActivated());
    EXPECT_EQ(category.GetAnalogicCommand("Nowhere").GetValue(), 0.0f);
    EXPECT_EQ(category.GetAxisCommand("Nowhere").GetName(), "DefaultAxisCommand");
    EXPECT_EQ(category.GetAxisCommand("Nowhere").GetValue(), 0.0f);
    EXPECT_EQ(category.GetAxisCommand("Nowhere").GetMaximumSpeed(), 100.0f);
    input->EndFrame();
}

} // namespace
