// The tennis engine started by the starter as the program starts a module
// (over the null renderer): what its start leaves for the scripts and which
// levels get the physics loop.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/client/RacqelGameEngine.h"
#include "racqel/src/client/RacqelInitializer.h"
#include "racqel/src/client/RacqelLevelComponent.h"
#include "arbor/src/client/tests/support/ModuleFixture.h"
#include "racqel/src/common/TrajectoryManager.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/ModuleStart.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TestFactory = ArborTest::BareModuleFactory<ArborTest::BareModuleInitializer<Racqel::Initializer>>;

// GoogleTest builds a new fixture object for each test, so dir, and the configuration written into
// it, belong to one test. Start() has to be called by the test itself, before anything that needs
// the engine.
class StartedEngineTest : public ArborTest::ModuleFixture
{
protected:
    Racqel::GameEngine& Start()
    {
        // The static factory outlives a single test, so its configuration is assigned again on
        // each call and points into the current test's directory.
        static TestFactory factory;
        factory.configuration = dir.WriteFile("brisk.cfg", "[Server]\nName=main.invalid\nPort=7000\nTimeServerPort=0\n");
        // The cast gives null both when no engine comes back and when it is of another type. A
        // throw ends the test here, because the ASSERT macros cannot be used in a function that
        // returns a value.
        auto* const engine = dynamic_cast<Racqel::GameEngine*>(GAFTest::StartModule("TennisTest", factory));
        if (!engine)
            throw std::runtime_error("the tennis module did not start");
        return *engine;
    }
    // The answer travels through the Lua global "result". Indexing a nil part of a dotted path is
    // a Lua error, which fails the EXPECT and prints the expression.
    bool IsTable(const std::string& expression)
    {
        LuaPlus::LuaState* const state = LUA::GetGlobalState();
        EXPECT_EQ(state->DoString(("result = type(" + expression + ") == 'table'").c_str()), 0) << expression;
        return state->GetGlobal("result").GetBoolean();
    }

    TST::TempDir dir;
};

TEST_F(StartedEngineTest, TheStartLeavesTheDictionaryTablesAndTheTennisLevelsLoop)
{
    // A name is planted first, so the version and index checks below run against a dictionary that
    // was not empty when the module started.
    HSM::Dictionary::GetInstance()->Clear();
    HSM::Dictionary::GetInstance()->AddName("Skier");
    Racqel::GameEngine& engine = Start();
    HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
    EXPECT_EQ(dictionary->GetVersion(), 1u);
    EXPECT_EQ(dictionary->GetIndex("Referee"), 1u);
    EXPECT_EQ(dictionary->GetIndex("master_Avatar_4"), 10u);
    HSM::Dictionary::ReleaseInstance();
    HSM::Dictionary::ReleaseInstance();

    EXPECT_TRUE(IsTable("GameEngine.Network"));
    EXPECT_TRUE(IsTable("TrajectoryManager"));
    EXPECT_TRUE(IsTable("Event"));
    ASSERT_NE(engine.GetTrajectoryManager(), nullptr);
    // Compared by address: collision callbacks reach the event definitions through the trajectory
    // manager, so it must hold the engine's own manager and not a second one.
    EXPECT_EQ(engine.GetTrajectoryManager()->GetEventDefManager(), &engine.GetEventDefManager());

    // The level engine's post-load step makes the components of the level.
    LSD::LevelEngine& levels = *engine.GetLevelEngine();
    const SYS::Symbol levelType = SYS::Symbol::FromCString("LevelType");
    levels.ClearLevel();
    // The attribute holds the symbol's index, not its text, and must be set before the post-load
    // step that reads the level.
    levels.GetCurrentLevel()->SetAttribute(levelType, SYS::Symbol::FromCString("City").GetIndex());
    levels.PostLoadLevelGlobalInitializations();
    EXPECT_EQ(levels.GetCurrentLevel()->GetComponent(Racqel::RacqelLevelComponent::Name()), nullptr);
    levels.ClearLevel();
    levels.GetCurrentLevel()->SetAttribute(levelType, SYS::Symbol::FromCString("Tennis").GetIndex());
    levels.PostLoadLevelGlobalInitializations();
    EXPECT_NE(levels.GetCurrentLevel()->GetComponent(Racqel::RacqelLevelComponent::Name()), nullptr);
    EXPECT_TRUE(IsTable("universe.Level.Components.RacqelLevelComponent"));
}

TEST_F(StartedEngineTest, EachFrameRunsTheScriptsHookOnceAndPollsNoServer)
{
    Racqel::GameEngine& engine = Start();
    HSM::Dictionary::ReleaseInstance();
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    // "Arbor or {}" keeps a table that already exists, so only its Compute entry is replaced.
    ASSERT_EQ(state->DoString("order = {}\n"
                              "Arbor = Arbor or {}\n"
                              "Arbor.Compute = function() order[#order + 1] = 'compute' end"),
              0);
    engine.ComputeFrame();
    engine.ComputeFrame();
    ASSERT_EQ(state->DoString("result = table.concat(order, ' ')"), 0);
    // Two frames must leave exactly two words; a hook run twice a frame would leave four.
    EXPECT_EQ(std::string(state->GetGlobal("result").GetString()), "compute compute");
    EXPECT_FALSE(engine.GetNetwork().IsConnected());
}

} // namespace
