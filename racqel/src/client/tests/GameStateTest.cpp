// The tennis in-game state: its start reads the game design's stroke table
// and lob heights, its interface is loaded hidden, its stop hides it.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "racqel/src/client/GameEngineGameState.h"
#include "racqel/src/common/BallFunction.h"
#include "racqel/src/common/BallTrajectoryParameters.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Starts and stops the tennis in-game state over a temporary directory that stands for the game's
// data. Start reads two design scripts through the shared file system and fills the stroke table
// and lob heights, which the tests then read from their global places. The interface is tested
// only for the case where its file is absent. Since the file system, the table and the heights
// outlive a test, the fixture resets the table and the heights on both sides of it and restores
// the file system at the end.
class TennisGameStateTest : public testing::Test
{
protected:
    TennisGameStateTest()
    {
        information.state = lua;
        levelEngine = std::make_unique<LSD::LevelEngine>(information, &computations, &render, nullptr);
        state = std::make_unique<Racqel::GameEngineGameState>(*levelEngine, render, information.parameters);
        SYS::MultiFileSystem::Instance().AddSearchRoot(dir.Path());
        // Clears what an earlier test in the same process may have loaded; the test without
        // scripts expects zeros and would otherwise see old values.
        Racqel::Common::BallTrajectoryParameters::Instance().Reset();
        Racqel::Common::ResetLobHeights();
    }
    ~TennisGameStateTest() override
    {
        // The state was built on a reference to the level engine, so it goes first; the Lua state
        // goes after the engine.
        state.reset();
        levelEngine.reset();
        LuaPlus::LuaState::Destroy(lua);
        Racqel::Common::BallTrajectoryParameters::Instance().Reset();
        Racqel::Common::ResetLobHeights();
        SYS::MultiFileSystem::Instance().Reset();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    }

    TST::LogCapture log;
    TST::TempDir dir;
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    std::unique_ptr<LSD::LevelEngine> levelEngine;
    std::unique_ptr<Racqel::GameEngineGameState> state;
};

TEST_F(TennisGameStateTest, StartReadsTheStrokeTableAndTheLobHeights)
{
    // The paths are relative to the temporary directory, which is a search root, so Start finds
    // the files there. They must be written before Start.
    dir.WriteFile("Scripts/GameDesign/BallTrajectory.lua",
                  "return { speedPerUnitOfPower = 0.5, flatStroke = { Roll = -0.3, lengthCoeff1 = 0.3 } }");
    dir.WriteFile("Scripts/GameDesign/BallLobFunction.lua", "return { topAltitudeNormal_Offset = 500 }");
    state->Start();
    const auto& table = Racqel::Common::BallTrajectoryParameters::Instance();
    // 0.5 has an exact float form and can be compared exactly; -0.3 has none, hence the tolerant
    // comparison for Roll.
    EXPECT_EQ(table.GetSpeedPerUnitOfPower(), 0.5f);
    EXPECT_FLOAT_EQ(table.GetEntry(3, 1).Roll, -0.3f);
    EXPECT_EQ(Racqel::Common::GetTopAltitudeOffset(Racqel::Common::kLobNormal), 500.0);
}

TEST_F(TennisGameStateTest, StartWithoutTheScriptsKeepsTheZeros)
{
    // Missing scripts are not fatal: Start returns and the values stay as the reset left them.
    state->Start();
    EXPECT_EQ(Racqel::Common::BallTrajectoryParameters::Instance().GetSpeedPerUnitOfPower(), 0.0f);
    EXPECT_EQ(Racqel::Common::GetTopAltitudeOffset(Racqel::Common::kLobNormal), 0.0);
}

TEST_F(TennisGameStateTest, WithoutAnInterfaceFileNothingIsKeptAndStopGoesOn)
{
    state->OnGlobalDataLoaded();
    EXPECT_EQ(state->GetIngameInterface(), nullptr);
    // Stop is called with no interface to hide and without a Start before it, and must cope with
    // the null pointer.
    state->Stop();
    EXPECT_EQ(state->GetIngameInterface(), nullptr);
}

} // namespace
