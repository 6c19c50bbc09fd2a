// Categories built from input-binding files, and commands once per frame.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/tests/support/TestInput.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Parser.h"

namespace {

using TST::TestInput;

// Comes from the build as a macro; the tests append names that begin with a slash.
const std::string kData = LUMEN_TEST_DATA_DIR;

class CommandParserTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the XML library is ready before a parser
    // loads a file.
    static void SetUpTestSuite() { XML::Initialize(); }
};

TEST_F(CommandParserTest, CategoryGathersEveryGroupOfItsName)
{
    // Declared first and so destroyed last: the categories below take their commands from this
    // input's command manager and must go before it.
    TestInput input;
    IPT::CommandParser parser;
    ASSERT_TRUE(parser.LoadFile(kData + "/Commands.xml"));
    // CreateCategory hands over a raw pointer that the caller owns, hence the unique_ptr here and
    // in the other tests.
    std::unique_ptr<IPT::CommandCategory> common(parser.CreateCategory("COMMON"));
    EXPECT_EQ(common->GetName(), "COMMON");
    for (const char* name : {"CheckMemory", "DisplayVersion", "ReloadCommands"})
        EXPECT_TRUE(common->HasBinaryCommand(name)) << name;
    EXPECT_FALSE(common->HasBinaryCommand("ScreenShot"));
    // A missing command is answered with the shared default object, compared here by address, so
    // callers always get a valid reference.
    EXPECT_EQ(&common->GetBinaryCommand("ScreenShot"), &IPT::BinaryCommand::GetDefault());

    // Comma lists feed every category named, never a prefix; a trailing comma is ignored.
    const struct
    {
        const char* category;
        const char* command;
        bool present;
    } cases[] = {{"Game", "Jump", true},   {"Replay", "Jump", true},   {"Gam", "Jump", false},
                 {"Gam", "PrefixOnly", true}, {"Menu", "Hold", true}, {"Game,Replay", "Jump", false},
                 {"Nowhere", "CheckMemory", false}};
    // The argument of CreateCategory is one whole name: "Game,Replay" is not split, although the
    // lists in the file are. An unknown name such as "Nowhere" still gives a category, just an
    // empty one.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.command);
        std::unique_ptr<IPT::CommandCategory> category(parser.CreateCategory(c.category));
        EXPECT_EQ(category->HasBinaryCommand(c.command), c.present);
    }
    // The names come out sorted and without repeats, with the comma lists already split into their
    // parts.
    EXPECT_EQ(parser.GetCategoryNames(),
              (std::vector<std::string>{"COMMON", "Debug", "Defaults", "Gam", "Game", "Menu", "Own", "Replay"}));
}

TEST_F(CommandParserTest, CommandsFollowTheirControlsModifiersAndTimings)
{
    TestInput input;
    // Capture starts before the load, so the counts below cover reading the file and building both
    // categories.
    TST::LogCapture capture;
    IPT::CommandParser parser;
    ASSERT_TRUE(parser.LoadFile(kData + "/Commands.xml"));
    std::unique_ptr<IPT::CommandCategory> game(parser.CreateCategory("Game"));
    std::unique_ptr<IPT::CommandCategory> menu(parser.CreateCategory("Menu"));
    EXPECT_EQ(game->GetModifiers().ToString(), "SHFT,ALT,CTRL");
    EXPECT_EQ(game->GetBinaryCommand("Jump").GetDescription(), "Jump up");
    EXPECT_EQ(capture.Count("Could not bind Lua function, no custom command manager found", "WARN"), 1);
    EXPECT_EQ(capture.Count("Parse XML [Modifier] [FIRE] missing DeviceName tag", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Parse XML [Command] [Lost] missing DeviceName tag", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Parse XML [Command] [Lost] missing ControlName tag", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Parse XML [Command] [Lost] unknown device [tablet]", "ERROR"), 1);
    EXPECT_EQ(capture.Count("Parse XML [AllControl] [] missing DeviceName tag", "ERROR"), 1);

    uint32_t now = 1000;
    auto frame = [&] {
        game->Update();
        menu->Update();
    };
    // Advances the clock, opens a frame and updates both categories, but leaves the frame open
    // because activations and values must be read inside it. Each caller has to end the frame
    // itself.
    auto step = [&](uint32_t ms) {
        now += ms;
        input.BeginFrame(now);
        frame();
    };
    const int32_t kLeft = 0xCB, kRight = 0xCD, kUp = 0xC8, kSpace = 57, kH = 35, kD = 32;
    IPT::AxisCommand& turn = game->GetAxisCommand("Turn");
    EXPECT_FLOAT_EQ(turn.GetMaximumSpeed(), 2.0f);
    input.Hold(kLeft);
    step(16);
    EXPECT_FLOAT_EQ(turn.GetValue(), -1.0f);
    input.EndFrame();
    input.Hold(TestInput::kLeftShift);
    // Left stays down from the frame before. With Shift and Right added the value moves from -1 to
    // 2, which is also the command's maximum speed.
    input.Hold(kRight);
    step(16);
    EXPECT_FLOAT_EQ(turn.GetValue(), 2.0f);
    input.EndFrame();
    input.Hold(kLeft, false);
    input.Hold(kRight, false);
    input.Hold(TestInput::kLeftShift, false);

    // The file's own "SHFT" changed nothing: A is no Shift.
    input.Hold(TestInput::kA);
    input.Hold(kRight);
    step(16);
    EXPECT_FLOAT_EQ(turn.GetValue(), 0.0f);
    input.EndFrame();
    input.Hold(TestInput::kA, false);
    input.Hold(kRight, false);

    // One frame each: Up serves one command a frame.
    input.Hold(kUp);
    for (const auto& axis : {std::make_pair("Clamped", 1.0f), std::make_pair("Broken", 0.0f),
                             std::make_pair("Free", 1000.0f)}) {
        // GetValue marks Up as used for the rest of the frame, so a second axis read in the same
        // frame would get 0 from it.
        step(16);
        EXPECT_FLOAT_EQ(game->GetAxisCommand(axis.first).GetValue(), axis.second) << axis.first;
        input.EndFrame();
    }
    input.Hold(kUp, false);

    input.Hold(kSpace);
    step(16);
    EXPECT_TRUE(game->GetBinaryCommand("Jump").IsActivated());
    input.EndFrame();
    input.Hold(kSpace, false);

    // Released after 200 ms: too short for "min_pressed_time" 500; after 600 ms it fires.
    for (const auto& hold : {std::make_pair(200u, false), std::make_pair(600u, true)}) {
        // The press is seen at some time t and the release at t plus the listed time, as step adds
        // exactly that. 200 stays under the limit of 500 and 600 passes it.
        SCOPED_TRACE(hold.first);
        input.Hold(kH);
        step(16);
        input.EndFrame();
        input.Hold(kH, false);
        step(hold.first);
        EXPECT_EQ(menu->GetBinaryCommand("Hold").IsActivated(), hold.second);
        input.EndFrame();
    }

    // The double-click wait took its second child, D; the empty chord is never on.
    input.Hold(kD);
    step(16);
    input.EndFrame();
    input.Hold(kD, false);
    bool fired = false;
    for (int i = 0; i < 100 && !fired; ++i) {
        step(16);
        fired = menu->GetBinaryCommand("Double").IsActivated();
        EXPECT_FALSE(menu->GetBinaryCommand("Never").IsActivated());
        input.EndFrame();
    }
    EXPECT_TRUE(fired);
}

TEST_F(CommandParserTest, UseModifiersReachesOnlyGroupsWithoutTheirOwn)
{
    TestInput input;
    IPT::CommandParser parser;
    ASSERT_TRUE(parser.LoadFile(kData + "/Commands.xml"));
    std::unique_ptr<IPT::CommandCategory> defaults(parser.CreateCategory("Defaults"));
    std::unique_ptr<IPT::CommandCategory> own(parser.CreateCategory("Own"));
    // The default fills a gap and is not merged: Own keeps ALT alone, without CTRL.
    EXPECT_EQ(defaults->GetModifiers().ToString(), "CTRL");
    EXPECT_EQ(own->GetModifiers().ToString(), "ALT");
}

TEST_F(CommandParserTest, NumbersReadUpToTheFirstCharacterThatCannotContinueOne)
{
    const struct
    {
        const char* text;
        float value;
    } cases[] = {{"500", 500.0f}, {"2.5ms", 2.5f}, {"-1", -1.0f}, {"+3", 3.0f},    {"1e3junk", 1000.0f},
                 {"x", 0.0f},     {"", 0.0f},      {" 4", 0.0f},  {"0x10", 0.0f}, {"1e99", 3.4028235e38f}};
    // Reading is stricter than strtod: a leading space gives 0, and "0x10" stops at the x and
    // gives 0. Text after a number is dropped, so "2.5ms" is 2.5, and an overflow such as "1e99"
    // becomes the largest float instead of infinity.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(IPT::CommandParser::ReadNumber(c.text), c.value) << c.text;
}

TEST_F(CommandParserTest, MissingOrTruncatedFileIsRefusedWithALogLine)
{
    TestInput input;
    // A missing file and a damaged one are reported alike: LoadFile returns false and one message
    // form carries the full path, followed by the reason on a second line.
    for (const std::string file : {"/Absent.xml", "/Truncated.xml"}) {
        SCOPED_TRACE(file);
        TST::LogCapture capture;
        IPT::CommandParser parser;
        EXPECT_FALSE(parser.LoadFile(kData + file));
        bool logged = false;
        for (const TST::LogEntry& entry : capture.Entries())
            logged = logged || (entry.level == "ERROR" &&
                                entry.message.rfind("The file does not exist or is corrupt : " + kData + file +
                                                        "\nError message : ",
                                                    0) == 0);
        EXPECT_TRUE(logged) << capture.Dump();
        // A parser whose load failed can still be asked for categories; they come out empty
        // instead of null.
        std::unique_ptr<IPT::CommandCategory> category(parser.CreateCategory("COMMON"));
        EXPECT_FALSE(category->HasBinaryCommand("CheckMemory"));
    }
    IPT::CommandParser parser;
    EXPECT_FALSE(parser.LoadFile(""));
}

TEST_F(CommandParserTest, EverySeedOfTheFuzzCorpusLoadsWithoutHarm)
{
    TestInput input;
    const std::string corpus = kData + "/../../fuzz/corpus/CommandParserFuzz";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        IPT::CommandParser parser;
        // The result is ignored on purpose, since a seed may be refused. What matters is that
        // loading, building each category and updating it all run through.
        parser.LoadFile(entry.path().string());
        for (const std::string& name : parser.GetCategoryNames()) {
            std::unique_ptr<IPT::CommandCategory> category(parser.CreateCategory(name));
            // Time moves on by 16 ms per seed, so the categories of one seed share the same time.
            input.Frame(1000 + 16 * seeds);
            category->Update();
        }
        ++seeds;
    }
    // Keeps the test from passing on an almost empty directory: at least four seeds must have been
    // read.
    EXPECT_GT(seeds, 3);
}

TEST_F(CommandParserTest, AFileDeclaringAStyleSheetIsTransformedWithTheParameters)
{
    TestInput input;
    EXPECT_TRUE(IPT::CommandParser::DeclaresStyleSheet(kData + "/Styled.xml"));
    EXPECT_FALSE(IPT::CommandParser::DeclaresStyleSheet(kData + "/Commands.xml"));
    // Values are expressions of the transformation: quotes make a string.
    for (const auto& c : {std::make_pair("", "Plain"), std::make_pair("'Game'", "Game")}) {
        SCOPED_TRACE(c.second);
        IPT::CommandParser parser;
        if (*c.first)
            parser.SetStyleSheetParameter("category", c.first);
        ASSERT_TRUE(parser.LoadFile(kData + "/Styled.xml"));
        EXPECT_EQ(parser.GetCategoryNames(), std::vector<std::string>{c.second});
        std::unique_ptr<IPT::CommandCategory> category(parser.CreateCategory(c.second));
        EXPECT_TRUE(category->HasBinaryCommand("Fire"));
    }
}

TEST_F(CommandParserTest, CategoriesDrawTheirCommandsFromTheParsersManager)
{
    TestInput input;
    IPT::CommandManager custom;
    TST::LogCapture capture;
    // This constructor takes the manager and loads the file itself, so no LoadFile call follows.
    IPT::CommandParser parser(&custom, kData + "/Commands.xml");
    std::unique_ptr<IPT::CommandCategory> common(parser.CreateCategory("COMMON"));
    EXPECT_EQ(&common->GetCommandManager(), &custom);
    // Only COMMON has been built so far, so the manager holds just the commands of that category,
    // not those of the whole file.
    EXPECT_EQ(custom.GetBinaryCommands().size(), 3u);
    EXPECT_EQ(custom.GetScript(), "loaded = 1");
    std::unique_ptr<IPT::CommandCategory> game(parser.CreateCategory("Game"));
    // With a manager of its own the parser can bind the file's Lua functions, so the warning that
    // the global manager causes in the earlier test is absent.
    EXPECT_FALSE(capture.Contains("Could not bind Lua function, no custom command manager found"));
    // Destroying the categories is enough to empty the manager. No update is needed, unlike after
    // RemoveCommand.
    common.reset();
    game.reset();
    EXPECT_TRUE(custom.GetBinaryCommands().empty());
}

} // namespace
