// The loading state: the scripts' loading functions in a coroutine resumed
// once a frame, the end of the loading, and the texture settings around it.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/LoadingState.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/sys/Coroutine.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// Drives a loading state through the engine's updates. Its Lua table is the global L, and the
// hooks add their names to the string "trace", so one comparison checks which hooks ran, in what
// order and how often. The table has to exist before the hooks are attached to it.
class LoadingStateTest : public GAFTest::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        loading.CreateLuaTable(state);
        state->GetGlobals().SetObject("L", loading.GetLuaObject());
        Run("trace = ''\n"
            "function L.OnStart(self) trace = trace .. 'start;' end\n"
            "function L.OnLoadingEnd(self) trace = trace .. 'end;' end\n"
            "function L.OnStop(self) trace = trace .. 'stop;' end");
    }

    // The "Loaded <name> in <n>ms" lines.
    static int CountLoaded(const TST::LogCapture& capture, const std::string& name)
    {
        int count = 0;
        const std::string prefix = "Loaded " + name + " in ";
        for (const TST::LogEntry& entry : capture.Entries()) {
            const std::string& m = entry.message;
            // Requires at least one character between the prefix and "ms": "Loaded default in
            // 12ms" counts, "Loaded default in ms" does not.
            if (entry.level == "INFO" && entry.logger == "Quarrow.GAF" && m.compare(0, prefix.size(), prefix) == 0 &&
                m.size() > prefix.size() + 2 && m.compare(m.size() - 2, 2, "ms") == 0)
                ++count;
        }
        return count;
    }

    GAF::LoadingState loading;
};

// The scene's camera the driver was left with goes with its engine at a
// module switch; the splash's quads restore the camera they find, so the
// load starts on the driver's own camera.
TEST_F(LoadingStateTest, TheLoadStartsOnTheDriversDefaultCamera)
{
    DPY::AbstractDriver* const driver = GAFTest::CurrentDriver();
    ASSERT_NE(nullptr, driver);
    SPM::CameraNode scene;
    // The driver now points at a local of this test. Going back to its own camera at the start of
    // the load also means it no longer refers to this one when the test ends.
    driver->SetCamera(&scene);
    engine->SetNextState(loading);
    engine->Update();
    EXPECT_EQ(&driver->GetDefaultCamera(), driver->GetCamera());
}

TEST_F(LoadingStateTest, LoadingWithoutFunctionsEndsInItsFirstPostCompute)
{
    TST::LogCapture capture;
    engine->SetNextState(loading);
    // Entering the state and loading take separate updates. After this one the state has started
    // and lifted the loop's limit, but no "Loaded" line exists yet; the next update runs the empty
    // load and ends it.
    engine->Update();
    EXPECT_TRUE(loading.IsLoading());
    EXPECT_TRUE(SYS::LoopHandler::Instance().IsUnlimited());
    EXPECT_EQ(engine->GetDeltaTime(), 0u);
    Run("popup = L:CanShowPopup()");
    EXPECT_FALSE(Global("popup").GetBoolean());
    EXPECT_EQ(CountLoaded(capture, "default"), 0);

    engine->Update();
    EXPECT_FALSE(loading.IsLoading());
    EXPECT_EQ(CountLoaded(capture, "default"), 1) << capture.Dump();
    EXPECT_EQ(Text("trace"), "start;end;");

    GAF::State next;
    // Leaving the state is what limits the loop again and calls OnStop. The end of the loading
    // alone does neither.
    engine->SetNextState(next);
    engine->Update();
    EXPECT_FALSE(SYS::LoopHandler::Instance().IsUnlimited());
    EXPECT_EQ(Text("trace"), "start;end;stop;");
}

// The loading's garbage is collected before it ends, while its screen still
// shows: the game's first frame finds the heap freshly collected.
TEST_F(LoadingStateTest, TheLoadingEndsWithAFullCollection)
{
    if (!SYS::GarbageCollector::IsBuiltIn())
        GTEST_SKIP() << "built without the collector";
    engine->SetNextState(loading);
    engine->Update();
    ASSERT_TRUE(loading.IsLoading());
    // Taken after the state has started, so only collections made by the update that ends the
    // loading are counted.
    const unsigned long before = SYS::GarbageCollector::GetNumFullCollections();
    engine->Update();
    EXPECT_FALSE(loading.IsLoading());
    EXPECT_GT(SYS::GarbageCollector::GetNumFullCollections(), before);
    EXPECT_TRUE(SYS::GarbageCollector::IsFreshlyCollected());
}

TEST_F(LoadingStateTest, NotAllowedToEndWaitsUntilAllowedAndEndsWithinTheCall)
{
    TST::LogCapture capture;
    // The loading function itself forbids the end. It runs once, as the single "load;" in the
    // trace shows, and the following updates only wait.
    Run("L:SetLoadingName('CityHall')\n"
        "L:AddLoadingFunction(function(self) self:SetAllowedToEnd(false); trace = trace .. 'load;' end)\n"
        "L:AddEndOfLoadingFunction(function(self) trace = trace .. 'after;' end)");
    engine->SetNextState(loading);
    engine->Update();
    for (int frame = 0; frame < 3; ++frame)
        engine->Update();
    EXPECT_TRUE(loading.IsLoading());
    EXPECT_EQ(CountLoaded(capture, "CityHall"), 0);
    EXPECT_EQ(Text("trace"), "start;load;");

    // The trace is copied in the same chunk, right after the call. Finding "end;after;" in the
    // copy shows that the loading ended inside SetAllowedToEnd and not in a later update.
    Run("L:SetAllowedToEnd(true)\nended = trace");
    EXPECT_EQ(Text("ended"), "start;load;end;after;");
    EXPECT_EQ(CountLoaded(capture, "CityHall"), 1);
    // The name lasts for one loading and falls back to "default" at its end.
    EXPECT_EQ(loading.GetLoadingName(), "default");
    EXPECT_NE(Fail("L:SetAllowedToEnd(1)").find("bad argument"), std::string::npos);
}

TEST_F(LoadingStateTest, FunctionsRunOnceInOrderAndErrorsAreSkipped)
{
    TST::LogCapture capture;
    // The second function throws and the third entry is not a function at all, yet the fourth
    // still runs. It also checks that the argument it receives is the table L itself.
    Run("L:AddLoadingFunction(function(self) trace = trace .. 'one;' end)\n"
        "L:AddLoadingFunction(function(self) error('load failed') end)\n"
        "L:AddLoadingFunction(42)\n"
        "L:AddLoadingFunction(function(self) trace = trace .. (self == L and 'self;' or 'other;') end)");
    engine->SetNextState(loading);
    engine->Update();
    engine->Update();
    EXPECT_EQ(Text("trace"), "start;one;self;end;");
    bool reported = false;
    for (const TST::LogEntry& entry : capture.Entries())
        reported = reported || entry.message.find("load failed") != std::string::npos;
    EXPECT_TRUE(reported);

    // A function added after the end runs in the next loading only.
    Run("L:AddLoadingFunction(function(self) trace = trace .. 'late;' end)");
    GAF::State other;
    engine->SetNextState(other);
    engine->Update();
    engine->SetNextState(loading);
    engine->Update();
    engine->Update();
    // "one;" and "self;" do not come back in the second loading: functions that have run are
    // dropped, and "late;" is the only one waiting.
    EXPECT_EQ(Text("trace"), "start;one;self;end;stop;start;late;end;");
}

TEST_F(LoadingStateTest, LoadingFunctionsGiveControlBackToTheLoop)
{
    // The loading screen's forced render yields like this.
    Run("steps = 0\nL:AddLoadingFunction(function(self) steps = 1; Yield(); steps = 2 end)");
    // Registering after the script is fine, because Lua looks up the global Yield when the
    // function runs. The plus sign turns the lambda into a plain function pointer.
    state->GetGlobals().RegisterDirect("Yield", +[] { SYS::CoroutineManager::Yield(); });
    engine->SetNextState(loading);
    engine->Update();
    // The first update starts the state and this one runs the function up to its Yield, so steps
    // is 1. The third update resumes it behind the Yield, sets 2 and ends the loading.
    engine->Update();
    EXPECT_EQ(Number("steps"), 1);
    EXPECT_TRUE(loading.IsLoading());
    engine->Update();
    EXPECT_EQ(Number("steps"), 2);
    EXPECT_FALSE(loading.IsLoading());
}

TEST_F(LoadingStateTest, StoppedBeforeItsEndTheLoadFinishesAtTheStop)
{
    Run("steps = 0\nL:AddLoadingFunction(function(self) steps = 1; Yield(); steps = 2 end)");
    state->GetGlobals().RegisterDirect("Yield", +[] { SYS::CoroutineManager::Yield(); });
    engine->SetNextState(loading);
    engine->Update();
    engine->Update();
    ASSERT_EQ(Number("steps"), 1);
    // As an initializer switch from a start script leaves the state.
    loading.Stop();
    // Stop carries the suspended function on to its end instead of dropping it, so the half behind
    // the Yield runs without another update.
    EXPECT_EQ(Number("steps"), 2);
    EXPECT_FALSE(loading.IsLoading());
}

// A state dropped mid-load without its Stop (its engine torn down) gives the
// loop its limit back: the next frames of the process are paced again.
TEST_F(LoadingStateTest, DroppedWhileLoadingTheLoopIsLimitedAgain)
{
    {
        // Started directly, without the engine, so nothing calls Stop and only the destructor can
        // give the limit back.
        GAF::LoadingState dropped;
        dropped.Start();
        ASSERT_TRUE(SYS::LoopHandler::Instance().IsUnlimited());
    }
    EXPECT_FALSE(SYS::LoopHandler::Instance().IsUnlimited());
}

// Works on the texture thread's shared instance. The checks at the top expect its initial
// settings, and the release at the end keeps the changed ones from reaching a later test.
TEST(DeferredLoadingStateSaverTest, SettingsComeBackAndUnloadingRestartsItsPeriod)
{
    DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    EXPECT_TRUE(thread->IsBackgroundLoading());
    EXPECT_TRUE(thread->IsHarvesting());
    EXPECT_TRUE(thread->IsLoadingOnFirstAccess());
    EXPECT_EQ(thread->GetHarvestPeriod(), 60u);
    EXPECT_EQ(thread->GetDeathAge(), 45u);
    EXPECT_EQ(thread->GetDelayBetweenLoads(), 0u);
    EXPECT_EQ(thread->GetNextHarvestTime(), DPY::TextureLoadingThread::Clock::time_point());

    // Changed from its initial true before the saver exists, so that the false found afterwards
    // shows the saved value coming back and not the initial one.
    thread->SetLoadOnFirstAccess(false);
    {
        GAF::DeferredLoadingStateSaver saver;
        thread->SetBackgroundLoading(false);
        thread->DisableHarvesting();
        saver.EnableDeferredLoading();
        EXPECT_TRUE(thread->IsBackgroundLoading());
        EXPECT_TRUE(thread->IsLoadingOnFirstAccess());
        // Switched off once more after the saver enabled it, so the true found after the block can
        // only be the saver's doing.
        thread->SetBackgroundLoading(false);
    }
    EXPECT_TRUE(thread->IsBackgroundLoading());
    EXPECT_FALSE(thread->IsLoadingOnFirstAccess());
    EXPECT_TRUE(thread->IsHarvesting());
    // The next harvest time was still the clock's zero point above. With a period of 60,
    // restarting it puts the next harvest 60 seconds ahead, and comparing with 59 leaves a second
    // for the test to run.
    const auto soon = DPY::TextureLoadingThread::Clock::now() + std::chrono::seconds(59);
    EXPECT_GT(thread->GetNextHarvestTime(), soon);

    // The opposite case: unloading is off when the saver is made and on inside the block, and it
    // has to be off again after it.
    thread->DisableHarvesting();
    {
        GAF::DeferredLoadingStateSaver saver;
        saver.EnableTextureUnloading();
        EXPECT_TRUE(thread->IsHarvesting());
    }
    EXPECT_FALSE(thread->IsHarvesting());
    DPY::TextureLoadingThread::ReleaseInstance();
}

} // namespace
