// Categories: shared commands, the purge, the Lua face and Lua errors.
#include <gtest/gtest.h>

#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/ControlModifiers.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using TST::TestInput;

// Every test runs against one global Lua state, one simulated input and one category exposed to
// Lua as the global "category". The input's command manager gets the Lua state before the category
// registers its methods, so commands made from scripts have a state to run in.
class CommandCategoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        input.reset(new TestInput);
        input->Manager().GetCommandManager().SetLuaState(state);
        category.reset(new IPT::CommandCategory("COMMON", "SHFT,ALT,CTRL"));
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("category");
        category->RegisterLuaMethods(table);
    }
    void TearDown() override
    {
        // Teardown reverses SetUp: the category goes while the command manager holding its
        // commands still exists, and the Lua state goes last because command callbacks are
        // functions of that state.
        category.reset();
        input.reset();
        LUA::DestroyGlobalState();
    }
    // Runs the code inside pcall and returns "" on success or the Lua error message on failure. A
    // syntax error is different: DoString itself fails the expectation, and ok and message keep
    // what an earlier call left. The code shares its line with the closing "end)", so it must not
    // finish with a Lua comment.
    std::string Run(const std::string& code)
    {
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        EXPECT_EQ(state->DoString(guarded.c_str()), 0);
        LuaPlus::LuaObject globals = state->GetGlobals();
        return globals["ok"].GetBoolean() ? std::string() : globals["message"].ToString();
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }
    // Plays one whole frame. Keys must be set with Hold beforehand, and the category is updated
    // between BeginFrame and EndFrame, so callbacks have already run when this returns.
    void Frame(uint32_t now)
    {
        input->BeginFrame(now);
        category->Update();
        input->EndFrame();
    }

    LuaPlus::LuaState* state = nullptr;
    std::unique_ptr<TestInput> input;
    std::unique_ptr<IPT::CommandCategory> category;
};

TEST_F(CommandCategoryTest, KeyCommandsFromLuaBindEveryStringOfTheirTable)
{
    // The table mixes two usable bindings with a number and an unknown key, both of which are
    // skipped without a Lua error. A callback that is not a function is harsher: the command is
    // not created at all.
    ASSERT_EQ(Run("name = category:GetName()\n"
                  "category:CreateKeyCmdPressed('Save', function() saved = (saved or 0) + 1 end,"
                  " {'CTRL+S', 7, 'F2', 'NOSUCHKEY'})\n"
                  "category:CreateKeyCmdReleased('Ignored', 'not a function', 'F3')"),
              "");
    EXPECT_EQ(Global("name").ToString(), "COMMON");
    ASSERT_TRUE(category->HasBinaryCommand("Save"));
    EXPECT_FALSE(category->HasBinaryCommand("Ignored"));
    IPT::BinaryCommand& save = category->GetBinaryCommand("Save");
    EXPECT_EQ(save.GetBindingText(), "CTRL+KEY_AZERTY_S pressed or KEY_F2 pressed");

    // S alone does not satisfy CTRL+S, so the callback has not run and "saved" is still nil.
    input->Hold(TestInput::kS);
    Frame(10);
    EXPECT_TRUE(Global("saved").IsNil());
    // S is let go for a frame while Ctrl goes down, so that S at time 30 is a new press. The
    // command reacts to the press, and an S held since time 10 would offer none.
    input->Hold(TestInput::kS, false);
    input->Hold(TestInput::kLeftCtrl);
    Frame(20);
    input->Hold(TestInput::kS);
    Frame(30);
    EXPECT_EQ(Global("saved").ToNumber(), 1);
    // F2 is an alternative binding without modifiers, so it fires with Ctrl released and takes the
    // count from 1 to 2.
    input->Hold(TestInput::kLeftCtrl, false);
    input->Hold(TestInput::kS, false);
    input->Hold(TestInput::kF2);
    Frame(40);
    EXPECT_EQ(Global("saved").ToNumber(), 2);
}

TEST_F(CommandCategoryTest, LevelKeyCommandRequiresItsModifiersAndUnknownKeysBindNothing)
{
    // An unknown key still leaves a command with its callback and an empty control list, unlike a
    // bad callback, which leaves no command.
    ASSERT_EQ(Run("category:CreateKeyCmdOn('Walk', function() walked = (walked or 0) + 1 end, 'SHFT+W')\n"
                  "category:CreateKeyCmdOn('Nothing', function() end, 'NOSUCHKEY')"),
              "");
    IPT::BinaryCommand& walk = category->GetBinaryCommand("Walk");
    ASSERT_EQ(walk.GetControls().size(), 1u);
    EXPECT_EQ(walk.GetControls()[0]->GetRequired().ToString(), "SHFT");
    // The entry holds the key itself rather than a pressed edge, which is why the command fires in
    // each frame the key is down.
    EXPECT_EQ(&walk.GetControls()[0]->GetControl(), &input->Key(TestInput::kW));
    EXPECT_TRUE(category->GetBinaryCommand("Nothing").GetControls().empty());
    EXPECT_TRUE(category->GetBinaryCommand("Nothing").HasCallback());

    input->Hold(TestInput::kW);
    Frame(10);
    EXPECT_TRUE(Global("walked").IsNil());
    // W has been down since time 10; adding Shift is enough. Frames 20 and 30 each run the
    // callback, giving 2.
    input->Hold(TestInput::kLeftShift);
    Frame(20);
    Frame(30);
    EXPECT_EQ(Global("walked").ToNumber(), 2);
}

TEST_F(CommandCategoryTest, AFailingCallbackIsLoggedAndLeavesItsGlobals)
{
    // While a callback runs, the globals "command" and "value" hold the command's name and its
    // value, so Fine builds the text "Fine 0".
    ASSERT_EQ(Run("category:CreateKeyCmdOn('Boom', function() error('boom') end, 'A')\n"
                  "category:CreateKeyCmdOn('Fine', function() seen = command .. ' ' .. value end, 'B')"),
              "");
    TST::LogCapture capture;
    input->Hold(TestInput::kB);
    Frame(10);
    EXPECT_EQ(Global("seen").ToString(), "Fine 0");
    // After a callback that succeeds both globals are nil again. The failing one below leaves them
    // set, which tells a maintainer which command broke.
    EXPECT_TRUE(Global("command").IsNil());
    EXPECT_TRUE(Global("value").IsNil());

    // B is released so that Fine does not run in the same frame as Boom and disturb the globals
    // checked at the end.
    input->Hold(TestInput::kB, false);
    input->Hold(TestInput::kA);
    Frame(20);
    const std::vector<TST::LogEntry> entries = capture.Entries();
    const auto failed = std::find_if(entries.begin(), entries.end(), [](const TST::LogEntry& e) {
        // rfind with position 0 matches at the start of the message only, so this is a prefix
        // test. The Lua error text may stand anywhere after it.
        return e.level == "ERROR" && e.logger == "Quarrow.IPT" && e.message.rfind("Running command: ", 0) == 0 &&
               e.message.find("boom") != std::string::npos;
    });
    EXPECT_NE(failed, entries.end()) << capture.Dump();
    EXPECT_EQ(Global("command").ToString(), "Boom");
    EXPECT_EQ(Global("value").ToNumber(), 0);
}

TEST_F(CommandCategoryTest, ScriptsAndCompiledBindingsReportLuaErrors)
{
    IPT::CommandManager& manager = category->GetCommandManager();
    TST::LogCapture capture;
    // Neither text is valid Lua. Both calls report this at once, without a frame being played, and
    // with the same prefix as a failing callback, hence the count of 2.
    manager.SetScript("this is not lua");
    manager.BindLuaScript("neither is this", category->CreateBinaryCommand("Broken"));
    int errors = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        errors += entry.message.rfind("Running command: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(errors, 2) << capture.Dump();

    IPT::BinaryCommand& ok = category->CreateBinaryCommand("Ok");
    // A command bound to script text sees the same "command" global as one bound to a Lua
    // function, so the script copies "Ok" into "bound".
    manager.BindLuaScript("bound = command", ok);
    ok.AddControl(input->Key(TestInput::kA), category.get(), "");
    input->Hold(TestInput::kA);
    Frame(10);
    EXPECT_EQ(Global("bound").ToString(), "Ok");
}

TEST_F(CommandCategoryTest, SharedCommandsLiveWhileACategoryListsThem)
{
    IPT::CommandManager& manager = category->GetCommandManager();
    IPT::BinaryCommand& first = category->CreateBinaryCommand("Jump");
    first.AddControl(input->Key(TestInput::kA), category.get(), "");
    {
        IPT::CommandCategory other("Other");
        // Creating a name that another category already has returns the same object but empties
        // its controls, so the binding to A made above is lost for both categories.
        IPT::BinaryCommand& second = other.CreateBinaryCommand("Jump");
        EXPECT_EQ(&second, &first);
        EXPECT_TRUE(first.GetControls().empty());
        second.AddControl(input->Key(TestInput::kB), &other, "");
        // The update after the removal purges commands that no category lists. Jump survives it
        // because the fixture's category still lists it.
        other.RemoveCommand("Jump");
        other.Update();
        EXPECT_EQ(manager.GetBinaryCommands().count("Jump"), 1u);
        // Removed: its entries no longer point at the category.
        EXPECT_EQ(first.GetControls()[0]->GetCategory(), nullptr);
        // Listing the command again gives its new entry a category once more, so the end of the
        // scope tests the destructor and not the earlier removal.
        other.CreateBinaryCommand("Jump").AddControl(input->Key(TestInput::kB), &other, "");
    }
    // The category that bound the entry is gone: the rule skips its list.
    ASSERT_EQ(manager.GetBinaryCommands().count("Jump"), 1u);
    EXPECT_EQ(first.GetControls()[0]->GetCategory(), nullptr);
    input->Hold(TestInput::kB);
    // Shift is held although the entry requires no modifier. With no category left on the entry,
    // the extra modifier does not block it.
    input->Hold(TestInput::kLeftShift);
    input->BeginFrame(10);
    category->Update();
    EXPECT_TRUE(first.IsActivated());
    input->EndFrame();

    // Removal only takes the command off the category's list. The manager keeps the object until
    // the next update, and from then on the reference "first" must not be used.
    category->RemoveCommand("Jump");
    EXPECT_EQ(manager.GetBinaryCommands().count("Jump"), 1u);
    category->Update();
    EXPECT_EQ(manager.GetBinaryCommands().count("Jump"), 0u);
}

TEST_F(CommandCategoryTest, ForceUpdateSeesInputChangedWithinTheFrame)
{
    ASSERT_EQ(Run("category:CreateKeyCmdOn('Go', function() went = (went or 0) + 1 end, 'A')"), "");
    // The frame's ordinary update sees A up. A second Update in the same frame would change
    // nothing, so only ForceUpdate can notice the key pressed afterwards and bring the count to 1.
    input->BeginFrame(10);
    category->Update();
    input->Hold(TestInput::kA);
    ASSERT_EQ(Run("category:ForceUpdate()"), "");
    input->EndFrame();
    EXPECT_EQ(Global("went").ToNumber(), 1);
}

// A callback may end its own command; the command is destroyed only once it
// has returned.
TEST_F(CommandCategoryTest, ACallbackRemovingItsOwnCommandFinishesFirst)
{
    // The callback drops its command, forces a nested update that would purge it, then still reads
    // "command". It gets "Once", so the purge has to wait for the running callback.
    ASSERT_EQ(Run("category:CreateKeyCmdOn('Once', function()\n"
                  "  category:RemoveCommand('Once') category:ForceUpdate() after = command end, 'A')"),
              "");
    input->Hold(TestInput::kA);
    Frame(10);
    EXPECT_EQ(Global("after").ToString(), "Once");
    EXPECT_FALSE(category->HasBinaryCommand("Once"));
    EXPECT_EQ(category->GetCommandManager().GetBinaryCommands().count("Once"), 0u);
}

// The walk of every frame keeps the commands' names from frame to frame: a
// command made or removed since, even by a callback of the walk, counts from
// the next frame, and a steady frame takes nothing from the heap.
TEST_F(CommandCategoryTest, CommandsMadeOrRemovedCountFromTheNextFrame)
{
    // The "made" flag lets First create Third just once. Without it each frame would create Third
    // again and reset its controls.
    ASSERT_EQ(Run("category:CreateKeyCmdOn('First', function() first = (first or 0) + 1\n"
                  "  if not made then made = true\n"
                  "    category:CreateKeyCmdOn('Third', function() third = (third or 0) + 1 end, 'C') end end, 'A')"),
              "");
    input->Hold(TestInput::kA);
    input->Hold(TestInput::kC);
    // C is already down, yet Third stays silent in the frame that creates it. At time 20 it fires
    // together with First and with Second, which was made between the frames.
    Frame(10);
    EXPECT_EQ(Global("first").ToNumber(), 1);
    EXPECT_TRUE(Global("third").IsNil());
    ASSERT_EQ(Run("category:CreateKeyCmdOn('Second', function() second = (second or 0) + 1 end, 'B')"), "");
    input->Hold(TestInput::kB);
    Frame(20);
    EXPECT_EQ(Global("first").ToNumber(), 2);
    EXPECT_EQ(Global("second").ToNumber(), 1);
    EXPECT_EQ(Global("third").ToNumber(), 1);
    // A is still held, so only the removal can keep "first" at 2 while Second goes on to 2.
    ASSERT_EQ(Run("category:RemoveCommand('First')"), "");
    Frame(30);
    EXPECT_EQ(Global("first").ToNumber(), 2);
    EXPECT_EQ(Global("second").ToNumber(), 2);

    input->Hold(TestInput::kA, false);
    input->Hold(TestInput::kB, false);
    input->Hold(TestInput::kC, false);
    // One frame with all keys up lets the walk take in the removal of First before allocations are
    // measured.
    Frame(40);
    input->BeginFrame(50);
    // The counter covers this thread only, so what other threads allocate cannot disturb the
    // difference. A hundred updates within one open frame must add 0 bytes.
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 0; i < 100; ++i)
        category->Update();
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    input->EndFrame();
}

TEST_F(CommandCategoryTest, NamesMustBeStrings)
{
    // Called with a dot, the category is passed by hand as argument 1, so the name is argument 2
    // in the error text. A table and nil are both refused.
    EXPECT_NE(Run("category.CreateKeyCmdPressed(category, {}, function() end, 'F1')").find("bad argument #2"),
              std::string::npos);
    EXPECT_NE(Run("category.RemoveCommand(category, nil)").find("bad argument #2"), std::string::npos);
}

TEST_F(CommandCategoryTest, CategoriesOutliveTheirCommandManager)
{
    auto custom = std::make_unique<IPT::CommandManager>();
    IPT::CommandCategory own("Own", custom.get());
    own.CreateBinaryCommand("Fire");
    // The manager dies before the category that uses it. The lookup below must then answer false
    // instead of reaching into the destroyed manager.
    custom.reset();
    EXPECT_FALSE(own.HasBinaryCommand("Fire"));
    // It falls back to the global manager.
    own.CreateBinaryCommand("Fire");
    EXPECT_EQ(input->Manager().GetCommandManager().GetBinaryCommands().count("Fire"), 1u);
}

} // namespace
