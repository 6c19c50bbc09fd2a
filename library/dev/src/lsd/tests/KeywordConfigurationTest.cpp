/*
 * Writes small keyword XML files into a temporary directory, loads them through a
 * KeywordConfiguration and checks the groups, conditions and log lines that come out. The fixture
 * mounts the directory as a search root and hands a Lua state over through the loader information,
 * so both are in place before a test loads. Tests read the parsed data with Find and the outcome
 * for an element with Select, whose last argument says whether Lua chunks may run. Problems in a
 * keyword file show up in the log and not as a return value, which is why the tests count log
 * lines.
 */
#include "library/dev/src/lsd/KeywordConfiguration.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using SYS::Symbol;

class KeywordConfigurationTest : public ::testing::Test
{
protected:
    // The configuration member was already built from information at this point. Filling in the
    // state and the roots here is still in time, because the files are read by the load call
    // inside each test.
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true);
        information.state = state;
        information.roots["Models"] = "Models";
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
    }
    // The file system object is shared by the whole process. The search root of this test has to
    // go and the disk file system has to be the default again, or later tests would look into a
    // directory that no longer exists.
    void TearDown() override
    {
        SYS::MultiFileSystem::Instance().Reset();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        LuaPlus::LuaState::Destroy(state);
    }

    // An unknown group and an unknown word both give null. The pointer leads into the
    // configuration's own map, so it must not be kept across a reload, which replaces the groups.
    const LSD::AnimKeyword* Find(const std::string& group, const char* word) const
    {
        const auto found = keywords.GetGroups().find(group);
        if (found == keywords.GetGroups().end())
            return nullptr;
        const auto keyword = found->second.find(Symbol::FromCString(word));
        return keyword == found->second.end() ? nullptr : &keyword->second;
    }

    // Sorts the selected words by spelling, so that expectations do not depend on the iteration
    // order of the set.
    std::vector<std::string> Select(const LSD::AttributeHolder& attributes, const std::vector<std::string>& groups,
                                    bool lua) const
    {
        LSD::KeywordSet result;
        keywords.SelectKeywords(result, attributes, groups, lua);
        std::vector<std::string> words;
        for (const Symbol word : result)
            words.push_back(word.ToString());
        std::sort(words.begin(), words.end());
        return words;
    }

    TST::TempDir dir;
    TST::LogCapture log;
    LuaPlus::LuaState* state = nullptr;
    LSDTest::TestLoaderInformation information;
    // Members are built in the order of their declaration, so information must stay above this
    // line.
    LSD::KeywordConfiguration keywords{information};
};

using Words = std::vector<std::string>;

TEST_F(KeywordConfigurationTest, RootIsTheDefaultGroupAndGroupsMergeByName)
{
    dir.WriteFile("Models/keywords.xml",
                  "<keywords>"
                  "<anim word=\"Idle\" condition=\"IsIdle\">this is not Lua (</anim>"
                  "<anim word=\"Shared\" condition=\"First\"/>"
                  "<anim condition=\"NoWord\"/>"
                  "<anim word=\"Always\">return true</anim>"
                  "<anim word=\"Broken\">return (</anim>"
                  "<group name=\"walk\"><anim word=\"Stride\" condition=\"IsWalking\"/></group>"
                  "<group><anim word=\"Shared\" condition=\"Second\"/></group>"
                  "</keywords>");
    keywords.LoadKeywordDefinitions();
    EXPECT_EQ(log.Count("Loading keywords definitions: Models/keywords.xml", "INFO", "Quarrow.LSD"), 1);

    // The attribute wins over the text, which is not even compiled.
    const LSD::AnimKeyword* const idle = Find("default", "Idle");
    ASSERT_TRUE(idle);
    EXPECT_EQ(idle->condition, Symbol::FromCString("IsIdle"));
    EXPECT_TRUE(idle->luaCondition.IsNil());
    // Root and unnamed group are one "default" group: one keyword, updated twice.
    ASSERT_EQ(keywords.GetGroups().size(), 2u);
    // The four are Idle, Shared, Always and Broken. The entry without a word is not stored, and
    // the second Shared updates the first instead of adding a fifth.
    EXPECT_EQ(keywords.GetGroups().at("default").size(), 4u);
    EXPECT_EQ(Find("default", "Shared")->condition, Symbol::FromCString("Second"));
    EXPECT_TRUE(Find("default", "Always")->luaCondition.IsFunction());
    // A chunk that does not compile is logged and leaves no condition.
    ASSERT_TRUE(Find("default", "Broken"));
    EXPECT_TRUE(Find("default", "Broken")->luaCondition.IsNil());
    int errors = 0;
    for (const TST::LogEntry& entry : log.Entries())
        errors += entry.level == "ERROR" && entry.logger == "Quarrow.LSD";
    // The one error belongs to Broken. Had the text of Idle been compiled too, its open bracket
    // would have made this 2.
    EXPECT_EQ(errors, 1) << log.Dump();

    LSD::AttributeHolder element;
    element.SetAttribute(Symbol::FromCString("IsIdle"), 1);
    element.SetAttribute(Symbol::FromCString("IsWalking"), 1);
    element.SetAttribute(Symbol::FromCString("First"), 1);
    // IsWalking is set, but Stride lives in "walk", which was not asked for. Shared now depends on
    // Second, so First no longer selects it, and Always needs Lua.
    EXPECT_EQ(Select(element, {}, false), (Words{"Idle"}));
    // The default group takes part without being named, and a group that does not exist is passed
    // over.
    EXPECT_EQ(Select(element, {"walk", "missing"}, false), (Words{"Idle", "Stride"}));
    element.SetAttribute(Symbol::FromCString("Second"), 1);
    EXPECT_EQ(Select(element, {}, false), (Words{"Idle", "Shared"}));

    // With Lua allowed, the chunk runs; a keyword with neither condition
    // reports its failed call and does not match.
    log.Clear();
    EXPECT_EQ(Select(element, {}, true), (Words{"Always", "Idle", "Shared"}));
    EXPECT_FALSE(log.Entries().empty());

    // A reload replaces every group.
    dir.WriteFile("Models/keywords.xml", "<keywords><anim word=\"Only\" condition=\"X\"/></keywords>");
    keywords.LoadKeywordDefinitions();
    ASSERT_EQ(keywords.GetGroups().size(), 1u);
    EXPECT_EQ(keywords.GetGroups().at("default").size(), 1u);
}

TEST_F(KeywordConfigurationTest, LuaConditionsReadTheirResultAsABoolean)
{
    dir.WriteFile("Models/keywords.xml", "<k><anim word=\"Nil\">return nil</anim>"
                                         "<anim word=\"Zero\">return 0</anim>"
                                         "<anim word=\"False\">return false</anim>"
                                         "<anim word=\"Global\">return flag</anim>"
                                         "<anim word=\"Fails\">error('no luck')</anim></k>");
    keywords.LoadKeywordDefinitions();
    const LSD::AttributeHolder element;
    // Lua's own truth rule applies: 0 counts as true, while nil and false do not. The global flag
    // is not set yet and so reads as nil, and a chunk that raises counts as no match.
    EXPECT_EQ(Select(element, {}, true), (Words{"Zero"}));
    // The chunk reads the global each time it runs, so the next selection changes without a
    // reload.
    ASSERT_EQ(state->DoString("flag = 'yes'"), 0);
    EXPECT_EQ(Select(element, {}, true), (Words{"Global", "Zero"}));
    EXPECT_EQ(Select(element, {}, false), Words{});
    // Each selection has to leave the Lua stack as it found it, also after the chunk that raises.
    EXPECT_EQ(state->GetTop(), 0);
}

TEST_F(KeywordConfigurationTest, ExternalFileComesFirstAndTheNormalFileWinsForWhatItGives)
{
    // With this root set, the same relative name is looked up a second time below it, as
    // External/Models/keywords.xml.
    information.roots["ExternalRoot"] = "External";
    dir.WriteFile("External/Models/keywords.xml", "<k><anim word=\"Run\" condition=\"Old\">return true</anim>"
                                                  "<anim word=\"Jump\">return true</anim>"
                                                  "<anim word=\"ExternalOnly\" condition=\"E\"/></k>");
    dir.WriteFile("Models/keywords.xml", "<k><anim word=\"Run\" condition=\"New\"/>"
                                         "<anim word=\"Jump\" condition=\"J\"/></k>");
    keywords.LoadKeywordDefinitions();
    EXPECT_EQ(log.Count("Loading keywords definitions: External/Models/keywords.xml", "INFO"), 1);
    EXPECT_EQ(log.Count("Loading keywords definitions: Models/keywords.xml", "INFO"), 1);
    // The external file is read first and gives Old, then the normal file replaces it with New.
    // The reverse order would leave Old here.
    EXPECT_EQ(Find("default", "Run")->condition, Symbol::FromCString("New"));
    ASSERT_TRUE(Find("default", "ExternalOnly"));
    // The normal file gives Jump a condition; the external chunk stays beside it.
    EXPECT_EQ(Find("default", "Jump")->condition, Symbol::FromCString("J"));
    EXPECT_TRUE(Find("default", "Jump")->luaCondition.IsFunction());

    // A file nobody has changes nothing and says nothing.
    log.Clear();
    keywords.AddKeywordFile("Models/none.xml");
    EXPECT_TRUE(log.Entries().empty());
    // Run, Jump and ExternalOnly: the two files share one default group.
    EXPECT_EQ(keywords.GetGroups().at("default").size(), 3u);
}

TEST_F(KeywordConfigurationTest, MalformedFileKeepsWhatWasReadBefore)
{
    dir.WriteFile("Models/keywords.xml", "<k><anim word=\"Good\" condition=\"G\"/></k>");
    // The root tag is left open, which makes the file malformed.
    dir.WriteFile("Models/bad.xml", "<k><anim word=\"Bad\" condition=\"B\"/>");
    keywords.LoadKeywordDefinitions();
    keywords.AddKeywordFile("Models/bad.xml");
    // The loading line appears for a file that exists, even when it cannot be parsed. A missing
    // file stays silent.
    EXPECT_EQ(log.Count("Loading keywords definitions: Models/bad.xml", "INFO"), 1);
    // Only the word from the earlier file is checked; the test leaves open what becomes of Bad.
    ASSERT_TRUE(Find("default", "Good"));
}

} // namespace
