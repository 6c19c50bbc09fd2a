// The script interface's tuning and callbacks, and the track's locators, over
// a Lua state of their own.
#include <string>

#include <gtest/gtest.h>

#include "sledra/src/client/LocatorsManager.h"
#include "sledra/src/client/LuaInterface.h"
#include "sledra/src/client/SequenceState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Each stub notes its call in a global, `calls` or `computed`, and compares self with its own
// table, so a test sees both that the call came and that the right receiver was passed. The nine
// friction numbers run from 1 to 9 without a repeat, so a mixed-up direction or surface reads as a
// wrong value.
const char* const kTuningScript = R"(
CollisionTriggerManager = { Compute = function(self) computed = (self == CollisionTriggerManager) end }
InterfaceHelper = { UpdateCollisionWidgets = function(self, t, n, l)
  calls = (calls or '') .. 'widgets:' .. tostring(self == InterfaceHelper) .. ',' .. tostring(t) .. ',' .. tostring(n)
    .. ',' .. tostring(l) .. ';' end }
Sledra = { TricksConfig = { AerodynamismInfluence = 0.25, SuperCollision = 0.5 } }
Sledra.Sounds = {
  UpdateBorderAlert = function(self, near, left, d)
    calls = (calls or '') .. 'alert:' .. tostring(self == Sledra.Sounds) .. ',' .. tostring(near) .. ','
      .. tostring(left) .. ',' .. d .. ';' end,
  OnBorderImpact = function() end }
function GetSledFromId(id) return nil end
GameDesigners = { FinishFrictionFactor = 2, FinishSpeedInKMH = 30, elasticity = 0.4,
  MinTimeBetweenTwoBorderTouchInMs = 300, Gravity = 9.81, MotionBlurMinimumBlur = 0.1,
  MotionBlurMaxSpeedInducedBlur = 0.2, MotionBlurMinBlurSpeedKMH = 40, MotionBlurMaxBlurSpeedKMH = 120,
  MotionBlurBoostBlurAddition = 0.3, MotionBlurBlurLossPerSecond = 0.05, RelocationPeriodicityInMs = 200,
  InterpolationTimeMs = 150, MaxDistanceBeforeTeleportInMeters = 8, InterpolationSpeedIncrementInMetersPerFrame = 0.5,
  AccelerationPhaseDuration = 3, WaitDurationBeforeAcceleration = 1.5 }
GameSettings = { GetSledSet = function(self)
  return { lateralCollisionDistance = 1.2, lateralNearCollisionDistance = 2.5,
    friction = { frontal = { solid = 1, semifluid = 2, fluid = 3 }, lateral = { solid = 4, semifluid = 5, fluid = 6 },
                 wall = { solid = 7, semifluid = 8, fluid = 9 } } } end }
)";

class SledraScriptTest : public testing::Test
{
protected:
    SledraScriptTest() : lua(LuaPlus::LuaState::Create(true, false)), script(Sledra::LuaInterface::GetInstance()) {}
    // The interface goes before the state: after a load it holds references into that state, which
    // have to be dropped while it is still open. Releasing the instance also gives the next test
    // an interface with no tuning loaded.
    ~SledraScriptTest() override
    {
        Sledra::LuaInterface::ReleaseInstance();
        LuaPlus::LuaState::Destroy(lua);
    }

    // ASSERT_EQ returns from Run alone, so a test goes on after a script that fails, with the
    // failure recorded and the code printed.
    void Run(const std::string& code) { ASSERT_EQ(lua->DoString(code.c_str()), 0) << code; }
    // A global that is nil or not a string reads as empty text.
    std::string Text(const char* global) { return lua->GetGlobal(global).IsString() ? lua->GetGlobal(global).GetString() : ""; }

    LuaPlus::LuaState* lua;
    Sledra::LuaInterface* script;
    TST::LogCapture log;
};

TEST_F(SledraScriptTest, TheTuningIsReadFromTheScriptsTables)
{
    // Held by reference through both loads: the later checks see new values without asking again,
    // so a load has to write into this same object.
    const Sledra::Tuning& tuning = script->GetTuning();
    EXPECT_EQ(0.0f, tuning.gravity.y);
    EXPECT_EQ(0.0f, tuning.wall.fluid);
    Run(kTuningScript);
    script->LoadFromLua(nullptr, lua);
    EXPECT_EQ(0.0f, tuning.gravity.x);
    // The script gives gravity as a positive size; the load turns it into a vector along y with
    // the sign reversed, 9.81 to -9.81.
    EXPECT_EQ(-9.81f, tuning.gravity.y);
    EXPECT_EQ(0.0f, tuning.gravity.z);
    EXPECT_EQ(300, tuning.MinTimeBetweenTwoBorderTouchInMs);
    EXPECT_EQ(0.25f, tuning.AerodynamismInfluence);
    EXPECT_EQ(0.5f, tuning.SuperCollision);
    // One sample from each friction row. These come from the table that GetSledSet returns, not
    // from a global one.
    EXPECT_EQ(1.0f, tuning.frontal.solid);
    EXPECT_EQ(6.0f, tuning.lateral.fluid);
    EXPECT_EQ(8.0f, tuning.wall.semifluid);
    EXPECT_EQ(2.5f, tuning.lateralNearCollisionDistance);
    EXPECT_EQ(1.5f, tuning.WaitDurationBeforeAcceleration);
    EXPECT_EQ(8.0f, tuning.MaxDistanceBeforeTeleportInMeters);

    // A second load takes every value and reference anew.
    Run("GameDesigners.Gravity = 1; GameDesigners.AccelerationPhaseDuration = 9\n"
        "CollisionTriggerManager = { Compute = function() second = true end }");
    script->LoadFromLua(nullptr, lua);
    EXPECT_EQ(-1.0f, tuning.gravity.y);
    EXPECT_EQ(9.0f, tuning.AccelerationPhaseDuration);
    script->ComputeCollisionTriggers();
    // The script replaced the whole CollisionTriggerManager table. `second` shows that the call
    // reached the new function, and `computed` staying nil shows that the old one did not run.
    EXPECT_TRUE(lua->GetGlobal("second").GetBoolean());
    EXPECT_TRUE(lua->GetGlobal("computed").IsNil());
}

TEST_F(SledraScriptTest, AFailingSledSetIsLoggedAndKeepsWhatWasReadBefore)
{
    Run(kTuningScript);
    // Gravity changes together with the failing function, so the test can tell what is read before
    // the sled set (-5 arrives) from what depends on it (friction stays 0).
    Run("GameDesigners.Gravity = 5; GameSettings.GetSledSet = function() error('no sled set') end");
    script->LoadFromLua(nullptr, lua);
    EXPECT_EQ(-5.0f, script->GetTuning().gravity.y);
    EXPECT_EQ(0.0f, script->GetTuning().frontal.solid);
    bool logged = false;
    // Lua's error() puts the chunk's position before its text, so the reason is searched for
    // inside the message while only the prefix has to stand at the start.
    for (const auto& entry : log.Entries())
        logged = logged || (entry.message.rfind("Unable to load the LUA variables : ", 0) == 0
                            && entry.message.find("no sled set") != std::string::npos && entry.level == "ERROR");
    EXPECT_TRUE(logged) << log.Dump();
}

TEST_F(SledraScriptTest, TheBorderAlertCallsTheWidgetsThenTheSounds)
{
    Run(kTuningScript);
    script->LoadFromLua(nullptr, lua);
    script->UpdateBorderAlert(true, false, true, 35.0f);
    // The first `true` of each entry is the self check. The widgets then get all three flags,
    // true, false, true; the sounds get the last two and the distance, false, true, 35.
    EXPECT_EQ("widgets:true,true,false,true;alert:true,false,true,35;", Text("calls"));
    EXPECT_EQ(nullptr, script->GetSledFromId(4));
    // A table with no object behind it gives null, just as the nil of the first script does.
    Run("function GetSledFromId(id) return { name = 'no object' } end");
    script->LoadFromLua(nullptr, lua);
    EXPECT_EQ(nullptr, script->GetSledFromId(4));
    // The load accepts a Compute that is a number; the exception comes only when it is called.
    Run("CollisionTriggerManager.Compute = 5");
    script->LoadFromLua(nullptr, lua);
    EXPECT_THROW(script->ComputeCollisionTriggers(), LuaPlus::LuaException);
}

TEST_F(SledraScriptTest, TheSequenceStateHasNoCommandsBeforeTheyLoad)
{
    Sledra::SequenceState sequence;
    LuaPlus::LuaObject table;
    table.AssignNewTable(lua);
    lua->GetGlobals().SetObject("training", table);
    sequence.RegisterLuaMethods(table);
    // The method is called with a dot and its table passed by hand. Registration also has to leave
    // an `__object` entry in the table, and GetCommands answers nil while no commands are loaded.
    Run("nothing = training.GetCommands(training) == nil and training.__object ~= nil");
    EXPECT_TRUE(lua->GetGlobal("nothing").GetBoolean());
    // Computing without commands has to return normally; an exception here would fail the test.
    sequence.Compute();
}

class SledraLocatorsTest : public SledraScriptTest
{
protected:
    SledraLocatorsTest() : locators(Sledra::LocatorsManager::GetInstance()) {}
    // Runs before the base destructor, so the locators are released while the Lua state still
    // exists.
    ~SledraLocatorsTest() override { Sledra::LocatorsManager::ReleaseInstance(); }

    Sledra::LocatorsManager* locators;
};

TEST_F(SledraLocatorsTest, LocatorsAreSortedByIndexInMetresAndHolesAreSkipped)
{
    // Keys 3, 1 and 2 stand out of order because Lua walks a table in no fixed order and the
    // result must be sorted. Positions are in centimetres: 250 becomes 2.5 and -1000 becomes -10.
    // The other three entries are unusable: a string key, a number in place of a table, and the
    // key 2.5.
    Run("function RetrieveTrackInfo(level) asked = level\n"
        "  return { locators = { [3] = { pos = { 0, 0, 300 } }, [1] = { pos = { 250, 0, -1000 } },"
        "    [2] = { pos = { 0, 100, 0 } }, x = { pos = { 1, 1, 1 } }, [4] = 7, [2.5] = { pos = { 1, 1, 1 } } } } end");
    locators->RetrieveTrackInfo(lua, "Track01");
    EXPECT_EQ("Track01", Text("asked"));
    ASSERT_EQ(3u, locators->GetLocatorCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i + 1, locators->GetLocator(i).index);
    EXPECT_EQ(2.5f, locators->GetLocator(0).position.x);
    EXPECT_EQ(0.0f, locators->GetLocator(0).position.y);
    EXPECT_EQ(-10.0f, locators->GetLocator(0).position.z);
    EXPECT_EQ(1.0f, locators->GetLocator(1).position.y);
    // One warning for each unusable entry, while the good ones around them are still kept.
    EXPECT_EQ(3, log.Count("Track locator entry skipped: not an integer key with a table", "WARN"));

    Run("function RetrieveTrackInfo() error('no track') end");
    EXPECT_THROW(locators->RetrieveTrackInfo(lua, "Track01"), LuaPlus::LuaException);
    // The three locators of the first call are gone although the second one threw, so a failed
    // retrieval does not leave the earlier track in place.
    EXPECT_EQ(0u, locators->GetLocatorCount());
}

} // namespace
