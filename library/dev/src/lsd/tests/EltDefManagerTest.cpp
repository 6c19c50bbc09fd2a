// The registry's look-up order and empty definition, agent defaults and the
// level initializers' patterns.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lua.hpp>

#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/LevelInitializer.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Each test gets its own Lua state, temporary directory and registry, so definitions made in one
// test can't answer a look-up in another. A test writes ".def" files into the directory and lets
// the registry find them by name.
class EltDefManagerTest : public ::testing::Test
{
protected:
    EltDefManagerTest()
    {
        information.state = LuaPlus::LuaState::Create(true);
        information.factory = &factory;
        // With the temporary directory as a root, looking up "Bob" reaches the "Bob.def" that
        // WriteDef put there.
        information.roots["ModelsDefinitions"] = dir.Join("");
        // The registry takes its loader from the factory when it is made.
        registry = std::make_unique<LSD::EltDefManager>(information, nullptr, nullptr);
    }
    ~EltDefManagerTest() override { LuaPlus::LuaState::Destroy(information.state); }

    // The file name and the name inside the file are the same here. A second call for one name
    // replaces the file, and the temporary stream closes at the end of the statement, so the text
    // is on disk before a look-up reads it.
    void WriteDef(const std::string& name, const std::string& type)
    {
        std::ofstream(dir.Join(name + ".def")) << "<defs><def type='" << type << "' name='" << name << "'/></defs>";
    }
    // Goes through the registry rather than constructing the agent, so the result is the
    // registered one. It is null when the look-up gives something other than an agent, the empty
    // definition included, which is why callers assert on it.
    LSD::AgentDef* MakeAgent(const std::string& name, const std::string& type = "Agent")
    {
        WriteDef(name, type);
        return dynamic_cast<LSD::AgentDef*>(registry->FindDefinition(name));
    }

    TST::TempDir dir;
    LSD::Factory factory;
    LSDTest::TestLoaderInformation information;
    std::unique_ptr<LSD::EltDefManager> registry;
};

TEST_F(EltDefManagerTest, FindDefinitionPrefersRegisteredAgentsThenFilesThenTheEmptyOne)
{
    ASSERT_NE(registry->GetDefinitionLoader(), nullptr);
    LSD::AgentDef* const bob = MakeAgent("Bob");
    ASSERT_NE(bob, nullptr);
    // A file of that name now says object: the registered agent still wins.
    WriteDef("Bob", "object");
    EXPECT_EQ(registry->FindDefinition("Bob"), bob);

    WriteDef("Crate", "object");
    LSD::EltDef_ABC* const crate = registry->FindDefinition("Crate");
    ASSERT_NE(dynamic_cast<LSD::ObjectDef*>(crate), nullptr);
    // The same pointer means the second look-up returns the definition registered by the first and
    // doesn't load the file again.
    EXPECT_EQ(registry->FindDefinition("Crate"), crate);
    EXPECT_EQ(registry->GetElementDefinition("Crate"), crate);

    LSD::EltDef_ABC* const empty = registry->GetEmptyDefinition();
    EXPECT_EQ(empty->GetName(), "EmptyGeneratedDef");
    EXPECT_EQ(registry->GetEmptyDefinition(), empty);
    EXPECT_EQ(registry->FindDefinition("Nowhere"), empty);
    // FindDefinition falls back to the empty definition, while GetElementDefinition reports an
    // unknown name as null.
    EXPECT_EQ(registry->GetElementDefinition("Nowhere"), nullptr);
    // The empty definition isn't entered in the map under its own name, so it can't be mistaken
    // for a loaded one.
    EXPECT_EQ(registry->GetElementDefinition("EmptyGeneratedDef"), nullptr);
}

TEST_F(EltDefManagerTest, AnObjectThenAnAgentOfOneNameKeepsTheObject)
{
    TST::LogCapture log;
    WriteDef("A", "object");
    LSD::EltDef_ABC* const object = registry->FindDefinition("A");
    // The file is called A2 but defines "A". Looking up "A" would return the object already
    // registered, so only a differently named file can bring in the clashing agent.
    std::ofstream(dir.Join("A2.def")) << "<defs><def type='Agent' name='A'/></defs>";
    registry->FindDefinition("A2");
    EXPECT_TRUE(log.Contains("The element definition already exists: A", "WARN"));
    EXPECT_EQ(registry->FindDefinition("A"), object);
    EXPECT_FALSE(registry->RegisterObject(nullptr));
    EXPECT_FALSE(registry->RegisterAgent(nullptr));
}

TEST_F(EltDefManagerTest, AgentDefaultsAndTheExactNpcType)
{
    const LSD::AgentDef* const npc = MakeAgent("Guard", "NPC");
    // No file word gives an agent the type text npc; scripts and modules can.
    LSD::AgentDef walker("Walker", "npc");
    // This agent doesn't come from a loader, so its defaults have to be set by hand before they
    // are read.
    walker.SetDefaultAttributes();
    const LSD::AgentDef* const lower = &walker;
    ASSERT_NE(npc, nullptr);
    // The file word was "NPC", yet the type name is the general one for agents.
    EXPECT_EQ(npc->GetTypeName(), "agent");
    const struct
    {
        const char* key;
        double value;
    } defaults[] = {{"AnimSpeed", 1}, {"IsHuman", 1}, {"CanWalk", 1}, {"CurrentSpeed", 200}, {"RotationSpeed", 90}};
    for (const auto& row : defaults) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(npc->GetAttribute(SYS::Symbol::FromCString(row.key)), row.value);
        EXPECT_EQ(lower->GetAttribute(SYS::Symbol::FromCString(row.key)), row.value);
    }
    // The comparison with "NPC" is case-sensitive: "npc" gets the five shared defaults above but
    // not IsNPC.
    EXPECT_EQ(npc->GetAttribute(SYS::Symbol::FromCString("IsNPC")), 1);
    EXPECT_FALSE(lower->HasAttribute(SYS::Symbol::FromCString("IsNPC")));
}

TEST_F(EltDefManagerTest, InitializersMatchWholeNamesAndSurviveBadPatterns)
{
    lua_State* const L = information.state->GetCState();
    // The Lua function appends its argument to a global table, which lets the test see from C++
    // what Run passed to it.
    ASSERT_EQ(luaL_dostring(L, "called = {} function record(name) table.insert(called, name) end"), 0);
    const LuaPlus::LuaObject record = information.state->GetGlobals()["record"];
    const LSD::LevelInitializer stadium("Stadium.*", record);
    EXPECT_TRUE(stadium.Matches("Stadium01"));
    // The pattern has to cover the whole name. A mere search would find "Stadium" inside
    // "MyStadium" and wrongly accept it.
    EXPECT_FALSE(stadium.Matches("MyStadium"));
    stadium.Run("Stadium01");
    // Lua sequences start at 1, so this is the first recorded call.
    EXPECT_EQ(information.state->GetGlobals()["called"][1].GetString(), std::string("Stadium01"));

    TST::LogCapture log;
    // The group is never closed, so the pattern can't be compiled. Such an initializer matches
    // nothing, not even a name equal to its own text.
    const LSD::LevelInitializer broken("Stadium(", record);
    EXPECT_FALSE(broken.Matches("Stadium("));
    EXPECT_FALSE(broken.Matches("Stadium01"));
    // The capture started before the constructor ran, so this counts errors from construction and
    // from both Matches calls: a bad pattern is reported once, not once per level name.
    int errors = 0;
    for (const auto& line : log.Entries())
        errors += line.level == "ERROR";
    EXPECT_EQ(errors, 1) << log.Dump();

    // A Lua error raised by the callback must stay inside Run instead of reaching the caller as a
    // C++ exception.
    ASSERT_EQ(luaL_dostring(L, "function fails(name) error('broken ' .. name) end"), 0);
    const LSD::LevelInitializer failing(".*", information.state->GetGlobals()["fails"]);
    EXPECT_NO_THROW(failing.Run("Stadium01"));
}

} // namespace
