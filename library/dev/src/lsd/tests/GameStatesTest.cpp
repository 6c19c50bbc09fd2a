// The full-screen fader and the level engine's game and loading states.
#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

#if LUMEN_USE_GC
#include <gc/gc.h>
#endif

#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/lsd/FullScreenFader.h"
#include "library/dev/src/lsd/GameStates.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Parameters.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Drives the fader and the level engine's states by hand, with time steps and calls chosen by each
// test, and reads the outcome through getters, Lua globals and the shared parameters. Fader
// callbacks are Lua functions in a state that the fixture creates and destroys around each test.
// The state tests build a LevelEngine over fake computations and a fake render, then call Start
// and Stop themselves. Texture loading settings and collection counts are process-wide, so they
// outlast a fixture.
class FaderTest : public ::testing::Test
{
public:
    // A fade from inside the first fade's callback.
    void Restart() { fader.Start(clear, white, 10, pendingCallback); }

protected:
    FaderTest() : state(LuaPlus::LuaState::Create(true)) {}
    ~FaderTest() override
    {
        // Members are destroyed only after this body, so both holders of Lua objects are emptied
        // first; otherwise they would release their references into a destroyed state.
        fader = LSD::FullScreenFader();
        pendingCallback = LuaPlus::LuaObject();
        LuaPlus::LuaState::Destroy(state);
    }

    // A failed ASSERT returns from this helper only: the test is marked failed, yet its next lines
    // still run.
    void Run(const std::string& code) { ASSERT_EQ(luaL_dostring(state->GetCState(), code.c_str()), 0) << code; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    const LSD::FullScreenFader::Colour clear{0.0f, 0.0f, 0.0f, 0.0f};
    const LSD::FullScreenFader::Colour white{1.0f, 1.0f, 1.0f, 1.0f};
    LuaPlus::LuaState* state;
    LSD::FullScreenFader fader;
    LuaPlus::LuaObject pendingCallback;
};

TEST_F(FaderTest, ProgressesByThePeriodAndCallsItsCallbackOnceAfterTheEnd)
{
    EXPECT_FALSE(fader.IsActive());
    Run("calls = 0 function onEnd() calls = calls + 1 end");
    fader.Start(clear, white, 100, Global("onEnd"));
    EXPECT_FLOAT_EQ(fader.GetProgress(), 0.0f);
    fader.Update(25.0f);
    EXPECT_FLOAT_EQ(fader.GetProgress(), 0.25f);
    EXPECT_FLOAT_EQ(fader.GetCurrentColour()[3], 0.25f);
    // A quarter of 255 is 63.75 and the expected 0x40 is 64, so truncating that product to 63
    // would fail. All four channels match because each runs from 0 to 1.
    EXPECT_EQ(fader.GetCurrentArgb(), 0x40404040u);
    fader.Update(75.0f);
    // Exactly 1 is still the last step of the fade.
    EXPECT_TRUE(fader.IsActive());
    EXPECT_EQ(Global("calls").GetInteger(), 0);
    // Elapsed time is now 101 of 100; only going past the end finishes the fade and runs the
    // callback.
    fader.Update(1.0f);
    EXPECT_FALSE(fader.IsActive());
    EXPECT_EQ(Global("calls").GetInteger(), 1);
    fader.Update(100.0f);
    EXPECT_EQ(Global("calls").GetInteger(), 1);
}

TEST_F(FaderTest, ZeroDurationEndsAtItsNextUpdateEvenWithAZeroPeriod)
{
    Run("ended = false function onEnd() ended = true end");
    // Dividing time by duration would give 0/0 for the first period and 16/0 for the second. NaN
    // fails every ordering comparison, so a bare "progress above 1" check would never end the
    // first fade.
    for (const float dt : {0.0f, 16.0f}) {
        Run("ended = false");
        fader.Start(clear, white, 0, Global("onEnd"));
        fader.Update(dt);
        EXPECT_FALSE(fader.IsActive()) << dt;
        EXPECT_TRUE(Global("ended").GetBoolean()) << dt;
    }
}

// The registered function takes no object, so it reaches the fixture through this pointer, which
// is valid only during the test that set it.
FaderTest* restartTarget = nullptr;
void RestartFade()
{
    restartTarget->Restart();
}

TEST_F(FaderTest, CallbackStartingAFadeKeepsTheNewCallback)
{
    Run("second = 0 function onSecond() second = second + 1 end");
    const LuaPlus::LuaObject onSecond = Global("onSecond");
    Run("function onFirst() restart() end");
    restartTarget = this;
    state->GetGlobals().RegisterDirect("restart", &RestartFade);
    // Has to be set before the update that ends the first fade, because Restart reads it from
    // inside that update.
    pendingCallback = onSecond;
    fader.Start(clear, white, 10, Global("onFirst"));
    // 20 exceeds the duration of 10, so onFirst runs here and starts the second fade before Update
    // returns. Resetting the fader's callback or activity after the call would wipe out that new
    // fade.
    fader.Update(20.0f);
    EXPECT_TRUE(fader.IsActive());
    fader.Update(20.0f);
    EXPECT_FALSE(fader.IsActive());
    EXPECT_EQ(Global("second").GetInteger(), 1);
}

TEST_F(FaderTest, NilOrFailingCallbacksStillEndTheFade)
{
    fader.Start(clear, white, 10, LuaPlus::LuaObject());
    fader.Update(20.0f);
    EXPECT_FALSE(fader.IsActive());

    Run("function broken() error('fade failed') end");
    // The Lua error has to stay inside Update: the fade still ends, and the failure shows up only
    // in the log.
    TST::LogCapture log;
    fader.Start(clear, white, 10, Global("broken"));
    fader.Update(20.0f);
    EXPECT_FALSE(fader.IsActive());
    EXPECT_TRUE(log.Contains("Exception stack trace:", "ERROR"));
}

class StatesTest : public ::testing::Test
{
protected:
    StatesTest()
    {
        // The engine is built from this information, so the Lua state must be in place first; that
        // is why the engine is held by pointer and created in the body.
        information.state = LuaPlus::LuaState::Create(true);
        levelEngine.reset(new LSD::LevelEngine(information, &computations, &render, nullptr));
    }
    ~StatesTest() override
    {
        // The engine goes before the Lua state it was built with. The fakes it points to are
        // members and outlive it.
        levelEngine.reset();
        LuaPlus::LuaState::Destroy(information.state);
    }

    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    std::unique_ptr<LSD::LevelEngine> levelEngine;
};

TEST_F(StatesTest, StoppingTheGameStateTurnsPickingOff)
{
    LSD::GameEngineGameState game(*levelEngine, render, information.parameters);
    // Set after the state was constructed and read back from the same object, so Stop has to act
    // on these parameters and not on a copy.
    information.parameters[LSD::Parameters::EnablePicking] = LSD::Parameters::Value::Of(true);
    EXPECT_TRUE(game.IsGameState());
    game.Start();
    game.Stop();
    EXPECT_FALSE(information.parameters.IsTrue(LSD::Parameters::EnablePicking));
}

#if LUMEN_USE_GC
// The game state's start collects the garbage made since the last full
// collection: right after the loading's own, there is none to collect.
TEST_F(StatesTest, StartingTheGameStateCollectsUnlessTheHeapIsFreshlyCollected)
{
    LSD::GameEngineGameState game(*levelEngine, render, information.parameters);
    SYS::GarbageCollector::FullCollect();
    // Read after the explicit collection, so an equal count later means that Start added none.
    const unsigned long afterLoading = SYS::GarbageCollector::GetNumFullCollections();
    game.Start();
    EXPECT_EQ(SYS::GarbageCollector::GetNumFullCollections(), afterLoading);
    game.Stop();

    // Back from a pause, with garbage made meanwhile (and no collection of
    // the collector's own in between).
    GC_disable();
    // The loop allocates more than twice kFreshCollectionBytes, whatever its value: if it were 64
    // KiB, made would take 0, 64 and 128 KiB, giving three blocks. The returned pointers are
    // dropped, so the blocks are garbage at once.
    const std::size_t kBlock = 64 * 1024;
    for (std::size_t made = 0; made <= 2 * SYS::GarbageCollector::kFreshCollectionBytes; made += kBlock)
        SYS::GarbageCollector::AllocateCollectable(kBlock);
    // Needed before Start, since even an explicit collection does nothing while the collector is
    // disabled.
    GC_enable();
    const unsigned long beforeRestart = SYS::GarbageCollector::GetNumFullCollections();
    game.Start();
    EXPECT_GT(SYS::GarbageCollector::GetNumFullCollections(), beforeRestart);
    game.Stop();
}
#endif

TEST_F(StatesTest, LoadingKeepsModelsOnCreateAndGivesTheTextureSettingsBack)
{
    DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    for (const bool deferred : {false, true}) {
        // Both settings are switched on again in each round, so the values checked after Stop
        // can't be leftovers of the round before.
        thread->SetBackgroundLoading(true);
        thread->SetLoadOnFirstAccess(true);
        information.parameters[LSD::Parameters::DeferedLevelLoading] = LSD::Parameters::Value::Of(deferred);
        LSD::LoadingState loading(information);
        loading.Start();
        // Background loading follows the parameter during the load: off in the first round, on in
        // the second.
        EXPECT_EQ(thread->IsBackgroundLoading(), deferred);
        EXPECT_FALSE(thread->IsLoadingOnFirstAccess());
        EXPECT_TRUE(information.parameters.IsTrue(LSD::Parameters::LoadModelsOnCreate));
        // PostCompute advances the loading, and the loop ends only once IsLoading turns false.
        while (loading.IsLoading())
            loading.PostCompute();
        loading.Stop();
        // True in both rounds, although the first one had it switched off by Start, so Stop must
        // restore the earlier value.
        EXPECT_TRUE(thread->IsBackgroundLoading()) << deferred;
        EXPECT_TRUE(thread->IsLoadingOnFirstAccess()) << deferred;
        EXPECT_FALSE(information.parameters.IsTrue(LSD::Parameters::LoadModelsOnCreate));
    }
    DPY::TextureLoadingThread::ReleaseInstance();
}

TEST_F(StatesTest, LoadingStateFreezesFromItsScriptTable)
{
    LSD::LoadingState loading(information);
    // The table has to exist before it is published as a global; the colon calls below then pass
    // it as self and reach this very object.
    loading.CreateLuaTable(information.state);
    information.state->GetGlobals().SetObject("loading", loading.GetLuaObject());
    ASSERT_EQ(luaL_dostring(information.state->GetCState(), "loading:Freeze()"), 0);
    EXPECT_TRUE(loading.IsFrozen());
    ASSERT_EQ(luaL_dostring(information.state->GetCState(), "loading:Unfreeze()"), 0);
    EXPECT_FALSE(loading.IsFrozen());
}

} // namespace
