/*
 * Tests the key bindings of LSD::CustomCommands, both directly and through the Lua table it
 * registers under GameEngine. Default bindings come from the "Commands" root and the player's own
 * from Commands.xml in the user directory, which the fixture places in a temporary folder. A
 * custom entry, even an empty one, takes precedence over the default for the same command. Load
 * reads both sets, and its result tells whether the player's file was read. Save writes the custom
 * set, and the last test hands that file to a command parser as a style sheet parameter.
 */
#include "library/dev/src/lsd/CustomCommands.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/GameCommandCustomization.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Keys = std::vector<std::string>;

class CustomCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        information.roots["Commands"] = LUMEN_TEST_DATA_DIR;
        information.userDirectory = user.Path();
        state = LuaPlus::LuaState::Create(true);
        LuaPlus::LuaObject engine = state->GetGlobals().CreateTable("GameEngine");
        // The engine table has to exist first, because the commands add their own Commands table
        // to it. No bindings are read here: each test calls Load itself.
        commands.RegisterLua(engine);
    }
    void TearDown() override { LuaPlus::LuaState::Destroy(state); }

    // A failed ASSERT leaves this helper only; the calling test goes on with its next line.
    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }
    Keys Global(const char* name)
    {
        Keys keys;
        const LuaPlus::LuaObject table = state->GetGlobals()[name];
        // Lua arrays start at 1, and the first entry that is not a string ends the list, so an
        // empty table gives an empty result.
        for (int i = 1; table[i].IsString(); ++i)
            keys.push_back(table[i].GetString());
        return keys;
    }

    TST::TempDir user;
    LSDTest::TestLoaderInformation information;
    // Built from information, so it must stay declared after it. Tests change the roots and the
    // user directory later and the next call sees the change, so information is still read after
    // construction.
    LSD::CustomCommands commands{information};
    LuaPlus::LuaState* state = nullptr;
};

TEST_F(CustomCommandsTest, LoadWithoutPlayerFileKeepsTheDefaultsOnly)
{
    // False reports the missing player file, although the defaults have been loaded, as the next
    // checks show.
    EXPECT_FALSE(commands.Load());
    ASSERT_EQ(commands.GetDefaultBindings().size(), 3u);
    EXPECT_EQ(commands.GetDefaultBindings().at("Forward"), (Keys{"W", "Up"}));
    EXPECT_TRUE(commands.GetCustomBindings().empty());
    EXPECT_EQ(commands.GetKeys("Jump"), Keys{"Space"});
    EXPECT_TRUE(commands.GetKeys("Nothing").empty());

    // No default file: false and nothing changes.
    information.roots["Commands"] = user.Join("none");
    // A failed read leaves the three defaults of the earlier Load in place instead of emptying
    // them.
    EXPECT_FALSE(commands.LoadDefault());
    EXPECT_EQ(commands.GetDefaultBindings().size(), 3u);
}

TEST_F(CustomCommandsTest, ScriptsSetKeysFromArgumentsOrATable)
{
    Run("GameEngine.Commands:Load()");
    // Empty and repeated keys are dropped, so 'Space', '', 'Space', 'Enter' gives Space and Enter.
    // A value that is not a string ends the list: {'A', 5, 'B'} gives A. A command without a
    // default, or a name that is not a string, stores nothing. The rows share one object, so the
    // second Forward row empties what the first one set.
    const struct
    {
        const char* call;
        const char* command;
        Keys keys;
    } rows[] = {
        {"GameEngine.Commands:SetKeys('Jump', 'Space', '', 'Space', 'Enter')", "Jump", {"Space", "Enter"}},
        {"GameEngine.Commands:SetKeys('Talk', {'A', 5, 'B'})", "Talk", {"A"}},
        {"GameEngine.Commands:SetKeys('Forward', 'Z', 7, 'Q')", "Forward", {"Z"}},
        {"GameEngine.Commands:SetKeys('Forward')", "Forward", {}},
        {"GameEngine.Commands:SetKeys('Unknown', 'X')", "Unknown", {}},
        {"GameEngine.Commands:SetKeys(12, 'X')", "", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        Run(row.call);
        Run(std::string("keys = GameEngine.Commands:GetKeys('") + row.command + "')");
        EXPECT_EQ(Global("keys"), row.keys);
    }
    EXPECT_EQ(commands.GetCustomBindings().count("Unknown"), 0u);
    EXPECT_EQ(commands.GetCustomBindings().count(""), 0u);
    // An emptied custom list hides the default one.
    ASSERT_EQ(commands.GetCustomBindings().count("Forward"), 1u);
    // The list is empty although the default is W and Up, because the entry exists; a lookup that
    // tested for keys and not for the entry would bring the defaults back.
    EXPECT_TRUE(commands.GetKeys("Forward").empty());
    Run("other = GameEngine.Commands:GetKeys(nil)");
    EXPECT_TRUE(Global("other").empty());

    // LoadDefault forgets the custom keys.
    Run("ok = GameEngine.Commands:LoadDefault()");
    EXPECT_TRUE(state->GetGlobals()["ok"].GetBoolean());
    EXPECT_EQ(commands.GetKeys("Forward"), (Keys{"W", "Up"}));
    // The table reaches the object through a plain address, so commands must not move or be
    // destroyed while scripts can still call it.
    EXPECT_EQ(state->GetGlobals()["GameEngine"]["Commands"]["__object"].GetLightUserData(), &commands);
}

TEST_F(CustomCommandsTest, SavedBindingsReadBackEqual)
{
    commands.Load();
    commands.SetKeys("Jump", {"J", "Space"});
    // An entry without keys has to survive the file too, or the default keys of Talk would come
    // back after a restart.
    commands.SetKeys("Talk", {});
    Run("saved = GameEngine.Commands:Save()");
    EXPECT_TRUE(state->GetGlobals()["saved"].GetBoolean());
    const std::string text = user.ReadFile("Commands.xml");
    EXPECT_NE(text.find("signature=\"serialization::archive\""), std::string::npos);
    EXPECT_NE(text.find("<GameCommands"), std::string::npos);
    EXPECT_NE(text.find("<Commands"), std::string::npos);
    EXPECT_NE(text.find("<first>Jump</first>"), std::string::npos);

    // A second object on the same information starts without bindings, so what it holds after Load
    // can only come from the files.
    LSD::CustomCommands other(information);
    EXPECT_TRUE(other.Load());
    EXPECT_EQ(other.GetCustomBindings(), commands.GetCustomBindings());
    EXPECT_EQ(other.GetKeys("Jump"), (Keys{"J", "Space"}));

    // An unwritable place fails.
    information.userDirectory = user.Join("missing/folder");
    EXPECT_FALSE(commands.Save());
}

TEST_F(CustomCommandsTest, CorruptFilesReturnFalseWithWhatWasRead)
{
    commands.Load();
    // The opening of the archive up to the map, with no closing tags. Every row built on it
    // therefore ends in the middle of the document.
    const std::string head = "<?xml version=\"1.0\"?><!DOCTYPE boost_serialization>"
                             "<boost_serialization signature=\"serialization::archive\" version=\"18\">"
                             "<GameCommands class_id=\"0\" tracking_level=\"0\" version=\"0\">"
                             "<Commands class_id=\"1\" tracking_level=\"0\" version=\"0\">";
    const std::string jump = "<item class_id=\"2\" tracking_level=\"0\" version=\"0\"><first>Jump</first>"
                             "<second class_id=\"3\" tracking_level=\"0\" version=\"0\"><count>1</count>"
                             "<item_version>0</item_version><item>K</item></second></item>";
    // The kept value is an upper limit, not an exact count. Two rows promise more items than the
    // one that follows, and the last promises 2^62 keys with none behind it. A reader that
    // reserved memory by these counts would fail before it noticed the missing data.
    const struct
    {
        const char* name;
        std::string text;
        std::size_t kept;
    } rows[] = {
        {"not xml", "garbage", 0},
        {"truncated", head + "<count>2</count><item_version>0</item_version>" + jump, 1},
        {"huge map", head + "<count>4000000000</count><item_version>0</item_version>" + jump, 1},
        {"huge list", head + "<count>1</count><item_version>0</item_version><item class_id=\"2\" "
                             "tracking_level=\"0\" version=\"0\"><first>Jump</first><second class_id=\"3\" "
                             "tracking_level=\"0\" version=\"0\"><count>4611686018427387904</count>",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        user.WriteFile("Commands.xml", row.text);
        EXPECT_FALSE(commands.Load());
        EXPECT_EQ(commands.GetDefaultBindings().size(), 3u);
        // The rows reuse one object. The last row allows no entry where the row before allows one,
        // so Load must not carry over earlier custom bindings.
        EXPECT_LE(commands.GetCustomBindings().size(), row.kept);
    }
}

TEST_F(CustomCommandsTest, ParsersGetTheManagerAndThePlayerFile)
{
    IPT::CommandManager manager;
    LSD::GameCommandCustomization customization(commands, &manager);
    IPT::CommandParser parser;
    customization.CustomizeCommands(parser);
    EXPECT_EQ(parser.GetCommandManager(), &manager);
    // The player has no Commands.xml yet, so the parameter is left out entirely, not set to an
    // empty path.
    EXPECT_EQ(parser.GetStyleSheetParameters().count("externalFile"), 0u);

    TST::TempDir root;
    // The folder name has a two-byte UTF-8 letter, a space and brackets, to exercise the encoding
    // of the path.
    information.userDirectory = root.MakeDir("Ren\xC3\xA9 (x)");
    commands.Save();
    IPT::CommandParser second;
    customization.CustomizeCommands(second);
    const std::string expected = "'file:///" + root.Path().substr(1) + "/Ren%C3%A9 %28x%29/Commands.xml'";
    EXPECT_EQ(second.GetStyleSheetParameters().at("externalFile"), expected);

    // A binding file loaded afterwards runs its script once, in the
    // engine's manager.
    manager.SetLuaState(state);
    const std::string bindings =
        root.WriteFile("Bindings.xml", "<commands><lua>loads = (loads or 0) + 1</lua></commands>");
    ASSERT_TRUE(second.LoadFile(bindings));
    EXPECT_EQ(manager.GetScript(), "loads = (loads or 0) + 1");
    // The script adds one each time it runs, so a second run would leave 2 here.
    EXPECT_EQ(state->GetGlobals()["loads"].GetNumber(), 1);

    // Backslashes become slashes, while the drive colon and the characters _ - . stay as they are.
    // The whole value stands in single quotes, so an apostrophe in the path must be encoded, as
    // %27, or it would end the value early.
    const struct
    {
        const char* path;
        const char* value;
    } rows[] = {
        {"C:\\Users\\x\\Commands.xml", "'file:///C:/Users/x/Commands.xml'"},
        {"/home/a_b-c.d/Commands.xml", "'file:///home/a_b-c.d/Commands.xml'"},
        {"C:\\it's\\a+b", "'file:///C:/it%27s/a%2Bb'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(LSD::GameCommandCustomization::MakeExternalFileParameter(row.path), row.value);
    }
}

} // namespace
