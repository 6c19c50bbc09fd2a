// The race's design parameters as the scripts give them.
#include <string>

#include <gtest/gtest.h>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/client/MultiplayerPhysics.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using Alpena::AlpenaLuaAccessor;

// Gives each test its own Lua state and an unloaded record, so that scripts, values and warnings
// do not carry over.
class LuaAccessorTest : public testing::Test
{
protected:
    ~LuaAccessorTest() override { LuaPlus::LuaState::Destroy(lua); }

    void Run(const std::string& code) { ASSERT_EQ(0, lua->DoString(code.c_str())) << code; }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    TST::LogCapture log;
    AlpenaLuaAccessor record;
};

// Leaves some tables and keys out on purpose, so one load shows values read, references found,
// zeros for the gaps and the warnings they cause.
TEST_F(LuaAccessorTest, ValuesAndReferencesComeFromTheScripts)
{
    Run("GameDesigners = { Physics = { MaximumBounceSpeed = 12, BorderRebound = 0.5,"
        "  SpeedTurn = { Flying = 1.5, Falling = 2.5 }, Friction = { CXThreshold = 7 } },"
        "  Locators = { BranchingZoneSize = 9.9 }, Network = { MaxToleratedLagInMs = -300.7 },"
        "  Model = { EnableRearSmoothing = true, EnableSkisOutOfTheSnow = false },"
        "  MotionBlur = { BlurLossPerSecond = 0.125 } }"
        "Alpena = { Locators = { GetLocatorBranches = function() end }, Sound = { OnBackFall = function() end },"
        "  LocalCheckpointMissed = function() end }"
        "CollisionTriggerManager = { Compute = function() end }"
        "function GetCentrifugeForce() end function GetTurnSpeed() end function Respawn() end");
    EXPECT_FALSE(record.IsLoaded());
    record.Load(lua);
    EXPECT_TRUE(record.IsLoaded());
    EXPECT_EQ(record.maximumBounceSpeed, 12.0f);
    // Derived on load from 12, not a key of the scripts.
    EXPECT_EQ(record.maximumBounceSpeedSquared, 144.0f);
    // Not read from the scripts either. The literal is the float just above 1.0f / 60, so a step
    // computed by that division would not compare equal.
    EXPECT_EQ(record.physicsStep, 0.016666669f);
    EXPECT_EQ(record.physicsStep, AlpenaLuaAccessor::kPhysicsStep);
    EXPECT_EQ(record.borderRebound, 0.5f);
    EXPECT_EQ(record.flyingTurnSpeed, 1.5f);
    EXPECT_EQ(record.fallingTurnSpeed, 2.5f);
    EXPECT_EQ(record.cxThreshold, 7.0f);
    // Integers drop the fraction toward zero: 9.9 becomes 9 and -300.7 becomes -300, where
    // rounding down would give -301.
    EXPECT_EQ(record.branchingZoneSize, 9);
    EXPECT_EQ(record.maxToleratedLagInMs, -300);
    EXPECT_TRUE(record.enableRearSmoothing);
    EXPECT_FALSE(record.enableSkisOutOfTheSnow);
    EXPECT_EQ(record.blurLossPerSecond, 0.125f);
    // Keys the scripts left out read 0.
    EXPECT_EQ(record.turnAttenuation, 0.0f);
    EXPECT_EQ(record.maxSlowFallSpeed, 0.0f);

    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::ScriptTable).IsTable());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::Locators).IsTable());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::GetLocatorBranches).IsFunction());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::OnBackFall).IsFunction());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::CollisionTriggerCompute).IsFunction());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::GetCentrifugeForce).IsFunction());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::GetTurnSpeed).IsFunction());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::Respawn).IsFunction());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::LocalCheckpointMissed).IsFunction());
    // Its table, Alpena, is there and only the key is absent, so the reference is nil. The same
    // goes for OnFrontFall in Sound.
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::LocalCheckpointPassed).IsNil());
    EXPECT_TRUE(record.Get(AlpenaLuaAccessor::OnFrontFall).IsNil());
    // Absent "AnimTransitions": one warning for its two functions and its stop.
    EXPECT_EQ(log.Count("Missing Lua table AnimTransitions: its design values read 0 and its references stay empty",
                        "WARN", "Quarrow.Alpena"),
              1);
    // A nested table is named by its full path. Physics is present and gets no warning, while
    // SpeedThreshold inside it is absent and gets its own.
    EXPECT_EQ(log.Count("Missing Lua table GameDesigners.Fall: its design values read 0 and its references stay empty", "WARN"), 1);
    EXPECT_EQ(log.Count("Missing Lua table GameDesigners.Physics: its design values read 0 and its references stay empty", "WARN"), 0);
    EXPECT_EQ(log.Count("Missing Lua table GameDesigners.Physics.SpeedThreshold: its design values read 0 and its references stay empty", "WARN"), 1);
}

// An empty Lua state is a valid input: the load completes, numbers read 0, flags read false and
// every reference is nil.
TEST_F(LuaAccessorTest, WithoutGameDesignersEverythingReadsZeroWithOneWarning)
{
    record.Load(lua);
    // Loaded means that the scripts were asked, not that they had anything to give; otherwise each
    // access would load and warn again.
    EXPECT_TRUE(record.IsLoaded());
    EXPECT_EQ(record.maximumBounceSpeedSquared, 0.0f);
    EXPECT_EQ(record.branchingZoneSize, 0);
    EXPECT_FALSE(record.enableRearSmoothing);
    // The step keeps its constant value even here, so the physics does not get a step of 0.
    EXPECT_EQ(record.physicsStep, 0.016666669f);
    // Goes through the whole enumeration, so a reference added before ReferenceCount is covered
    // without a change here.
    for (std::size_t i = 0; i < AlpenaLuaAccessor::ReferenceCount; ++i)
        EXPECT_TRUE(record.Get(static_cast<AlpenaLuaAccessor::Reference>(i)).IsNil()) << i;
    // The message is matched as a whole, so a warning about a nested table under another path
    // would not be counted here.
    EXPECT_EQ(log.Count("Missing Lua table GameDesigners: its design values read 0 and its references stay empty",
                        "WARN"),
              1);
    EXPECT_EQ(log.Count("Missing Lua table Alpena: its design values read 0 and its references stay empty", "WARN"), 1);
}

// The physics holds on to the record it was given and marks it as not loaded when the players are
// cleared. That flag is what makes the engine read the scripts again on its next access.
TEST_F(LuaAccessorTest, ClearingThePlayersAsksForTheScriptsAgain)
{
    Alpena::MultiplayerPhysics physics(record);
    // A new object starts paused at normal speed; computing has to be resumed explicitly.
    EXPECT_FALSE(physics.IsComputing());
    EXPECT_EQ(physics.GetGameSpeed(), 1.0f);
    EXPECT_EQ(physics.GetTargetGameSpeed(), 1.0f);
    EXPECT_EQ(physics.GetSpeedChangeRate(), 0.01f);
    Run("GameDesigners = { Physics = { MaximumBounceSpeed = 3 } }");
    // Loaded first, so that the false below comes from ClearAllPlayers and not from a record that
    // was never filled.
    record.Load(lua);
    physics.ClearAllPlayers();
    // Clearing only drops the flag; the scripts are not read at this point.
    EXPECT_FALSE(record.IsLoaded());
}

} // namespace
