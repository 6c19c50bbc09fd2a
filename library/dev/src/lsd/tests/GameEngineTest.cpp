// The level game engine: its main-thread tasks, the pointed element, its
// start-up from loading to the game or the menu, and the deferred present.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/CameraMvt.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/GameEngineDebug.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/Recorder.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/MotionPathManager.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using TST::LogCapture;

// The budget is looked at between tasks and never cuts one short: the slow task moves the clock
// from 100 to 106, and the second then stays in the queue.
TEST(MainThreadTaskQueueTest, TaskPastTheBudgetLeavesTheNextForALaterRun)
{
    TST::ManualClock clock(100.0);
    LSD::MainThreadTaskQueue queue;
    std::vector<std::string> ran;
    queue.Post([&](SYS::RealTimeTimer&) {
        ran.push_back("slow");
        clock.Advance(6.0);
    });
    queue.Post([&](SYS::RealTimeTimer&) { ran.push_back("second"); });

    queue.Run(LSD::GameEngine::kMainThreadTaskBudgetMs, &clock);
    EXPECT_EQ(ran, std::vector<std::string>({"slow"}));
    EXPECT_EQ(queue.GetCount(), 1u);

    // A new run starts its budget from the clock's present time, 106, so the task left over gets
    // its turn.
    queue.Run(LSD::GameEngine::kMainThreadTaskBudgetMs, &clock);
    EXPECT_EQ(ran, std::vector<std::string>({"slow", "second"}));
}

// A task may post to the queue that is running it. The clock stands still here, so the budget
// cannot run out and the inner task is reached in the same run.
TEST(MainThreadTaskQueueTest, TasksPostedByATaskRunInTheSameRunWithinBudget)
{
    TST::ManualClock clock(0.0);
    LSD::MainThreadTaskQueue queue;
    int runs = 0;
    queue.Post([&](SYS::RealTimeTimer& timer) {
        ++runs;
        // The timer handed to a task carries the end of the whole run, start 0 plus budget 5, so a
        // long task can tell when to give way.
        EXPECT_DOUBLE_EQ(timer.GetEndTime(), 5.0);
        queue.Post([&](SYS::RealTimeTimer&) { ++runs; });
    });
    queue.Run(5, &clock);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(queue.GetCount(), 0u);
}

// After Detach the queue refuses work for good: what was pending is dropped, Post answers false,
// and a later Run finds nothing to do.
TEST(MainThreadTaskQueueTest, DetachedQueueDropsPendingAndLaterTasks)
{
    TST::ManualClock clock(0.0);
    LSD::MainThreadTaskQueue queue;
    int runs = 0;
    queue.Post([&](SYS::RealTimeTimer&) { ++runs; });
    queue.Detach();
    LogCapture log;
    EXPECT_FALSE(queue.Post([&](SYS::RealTimeTimer&) { ++runs; }));
    EXPECT_TRUE(log.Contains("Main thread task dropped: the game engine is gone", "WARN"));
    queue.Run(5, &clock);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(queue.GetCount(), 0u);
}

TEST(ElementOverlaysTest, FlagsDrawNamesStartingPointsAndAxes)
{
    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> element(world.Make("start"));
    element->SetAttribute(SYS::Symbol::FromCString("IsStartingPoint"), 1.0);
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::GetInstance();
    // The batch is shared by the whole process, so flags and records from other tests are cleared
    // before anything is counted.
    batch->ResetDebugFlags();
    batch->ClearRecorded();
    LSD::GameEngineDebug::DrawElementOverlays(*element);
    EXPECT_TRUE(batch->GetTexts().empty());
    EXPECT_TRUE(batch->GetQueuedVertices().empty());

    // All three flags go on together; the texts and vertices counted below are the sum of what
    // they draw.
    for (int flag : {21, 24, 25})
        batch->SetDebugFlag(flag, true);
    LSD::GameEngineDebug::DrawElementOverlays(*element);
    // Its name; the starting point's (empty) target and name; two sets of axes.
    ASSERT_EQ(batch->GetTexts().size(), 3u);
    EXPECT_EQ(batch->GetTexts()[0].text, "start");
    EXPECT_FLOAT_EQ(batch->GetTexts()[0].offset.y, -16.0f);
    EXPECT_EQ(batch->GetTexts()[1].text, "");
    EXPECT_FLOAT_EQ(batch->GetTexts()[1].offset.x, -32.0f);
    EXPECT_EQ(batch->GetTexts()[2].text, "start");
    EXPECT_FLOAT_EQ(batch->GetTexts()[2].offset.y, -48.0f);
    // Two sets of axes, each of three lines with two ends: 2 x 3 x 2 = 12 vertices.
    EXPECT_EQ(batch->GetQueuedVertices().size(), 12u);

    // The attribute stays but is zero, which counts as not being a starting point: its two texts
    // go and the element's own name remains.
    element->SetAttribute(SYS::Symbol::FromCString("IsStartingPoint"), 0.0);
    batch->ClearRecorded();
    LSD::GameEngineDebug::DrawElementOverlays(*element);
    EXPECT_EQ(batch->GetTexts().size(), 1u);
    batch->ResetDebugFlags();
    batch->ClearRecorded();
    DPY::BatchRenderer::ReleaseInstance();
}

// Having the attribute is not enough, as its value must differ from zero; a negative value counts
// as set. A null element gives null.
TEST(PointedElementTest, OnlyAnElementWithCanBePointedSetIsPointed)
{
    LSD::Parameters parameters;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    const SYS::Symbol key = SYS::Symbol::FromCString("CanBePointed");
    struct Case
    {
        const char* name;
        bool hasAttribute;
        double value;
        bool pointed;
    };
    const Case cases[] = {{"without", false, 0.0, false}, {"zero", true, 0.0, false}, {"one", true, 1.0, true},
                          {"negative", true, -2.0, true}};
    for (const Case& c : cases) {
        // A new element for each case, so that an attribute set in one row cannot leak into the
        // next.
        LSDTest::TestElement element(&parameters, &computations, &render);
        if (c.hasAttribute)
            element.SetAttribute(key, c.value);
        EXPECT_EQ(LSD::GameEngine::FindPointedElement(&element) != nullptr, c.pointed) << c.name;
    }
    EXPECT_EQ(LSD::GameEngine::FindPointedElement(nullptr), nullptr);
}

// With a driver, so that the debug camera can freeze.
class DrivenRenderer : public DPY::CountingRenderer
{
public:
    DrivenRenderer() { SetDriver(new DPY::CountingDriver); }
};

// The least module: the base classes, a plain game state.
class TestFactory : public LSD::Factory
{
public:
    LSD::GameEngineGameState* CreateGameState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                                              LSD::Parameters& parameters) override
    {
        return new LSD::GameEngineGameState(levelEngine, render, parameters);
    }
};

// Notes the order of the frame calls and counts the renderer's frames around the switch to the
// game state, then lets the base class do the work. Tests read the trace and the counters once
// they have driven the engine.
class TestGameEngine : public LSD::GameEngine
{
public:
    using LSD::GameEngine::GameEngine;
    LSD::Factory& GetFactory() override { return factory; }
    // Two marks, one on each side of the base call, so that a "present" between them shows the
    // picture was presented from inside ComputeFrame.
    void ComputeFrame() override
    {
        trace.push_back("compute");
        LSD::GameEngine::ComputeFrame();
        trace.push_back("computed");
    }
    void Render() override
    {
        trace.push_back("render");
        // The increment happens at each render of the game state, but the branch is taken at the
        // first one alone. The count is read before the base call, so the frame that this render
        // begins is not in it.
        if (GetGameState() && &GetCurrentState() == GetGameState() && !gameRenders++)
            beginsBeforeGame = static_cast<DPY::CountingRenderer*>(DPY::CurrentRenderer())->GetBeginCount();
        LSD::GameEngine::Render();
    }
    void Present() override
    {
        trace.push_back("present");
        LSD::GameEngine::Present();
        // Overwritten at each present until the game state has rendered, so the value left is that
        // of the last present before it.
        if (!gameRenders)
            beginsAtLastPresent = static_cast<DPY::CountingRenderer*>(DPY::CurrentRenderer())->GetBeginCount();
    }

    void SetGameTime(uint64_t value) { currentTime = value; }

    TestFactory factory;
    std::vector<std::string> trace;
    // The renderer's frames begun by the game state's first render and by
    // the last present before it.
    uint32_t gameRenders = 0, beginsBeforeGame = 0, beginsAtLastPresent = 0;
};

// Sets up a Lua state and a counting renderer in a temporary current folder, and leaves making the
// engine to each test, because parameters and files must be in place before it starts.
class LevelGameEngineTest : public ::testing::Test
{
protected:
    // Reading dir here relies on dir being declared before cwd: members are built in the order of
    // their declaration, not in that of this list.
    LevelGameEngineTest() : cwd(dir.Path()) {}

    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        // The renderer must be in place before an engine is initialized, which is why it is set
        // here and not in Start.
        DPY::Core::GetInstance()->SetRenderer(new DrivenRenderer);
    }

    void TearDown() override
    {
        // The order matters: the current engine pointer is cleared before the engine goes, and the
        // engine goes before the display core and the Lua state it works with. A test may have
        // reset the engine already; resetting an empty pointer does nothing.
        GAF::GameEngine::SetCurrent(nullptr);
        engine.reset();
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
    }

    // Makes the engine the current one before initializing it, then begins the loading. Tests that
    // must name a first level repeat these steps themselves, since the name has to be given
    // between Initialize and StartLoading.
    TestGameEngine& Start()
    {
        engine = std::make_unique<TestGameEngine>(initializer, parameters);
        GAF::GameEngine::SetCurrent(engine.get());
        engine->Initialize();
        engine->StartLoading();
        return *engine;
    }

    // Iterations until the current state is the given one, at most a hundred.
    bool RunUntil(GAF::State& target)
    {
        // The state is compared before each update, so a target already reached costs no
        // iteration. The bound keeps a state that never comes from hanging the test; the caller
        // then gets false.
        for (int i = 0; i < 100 && &engine->GetCurrentState() != &target; ++i)
            engine->Update();
        return &engine->GetCurrentState() == &target;
    }

    TST::TempDir dir;
    TST::ScopedCurrentDir cwd;
    GAFTest::EngineInitializer initializer;
    LSD::Parameters parameters;
    LuaPlus::LuaState* state = nullptr;
    std::unique_ptr<TestGameEngine> engine;
};

TEST_F(LevelGameEngineTest, NoMenuGoesFromLoadingToTheGameStateWithAnEmptyRootStack)
{
    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
    LogCapture log;
    Start();
    ASSERT_NE(engine->GetGameState(), nullptr);
    // Waiting for the loading state first shows that the engine passes through it and does not
    // jump straight to the game.
    ASSERT_TRUE(RunUntil(*engine->GetLoadingState()));
    ASSERT_TRUE(RunUntil(*engine->GetGameState()));
    EXPECT_TRUE(log.Contains("Application initialized", "INFO"));
    EXPECT_TRUE(log.Contains("Starting 'LoadGlobalData'"));
    // No menu may have been opened: either the window handler was never made, or its root stack is
    // empty.
    EXPECT_TRUE(GUI::WindowHandler::PeekInstance() == nullptr ||
                GUI::WindowHandler::PeekInstance()->GetRootHandler().IsEmpty());
}

// In-level widgets go under the engine's own main root, from the GUI's
// document cache.
TEST_F(LevelGameEngineTest, TheLevelEngineGetsTheMainRootAndTheGuiDocuments)
{
    // Taken before Start, so that the window handler is there when the engine connects its level
    // engine to the GUI's documents.
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    Start();
    LSD::LevelEngine* const levels = engine->GetLevelEngine();
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(engine->GetMainRoot(), nullptr);
    EXPECT_EQ(levels->GetInterfaceRoot(), engine->GetMainRoot());
    EXPECT_EQ(levels->GetLinks().documents, &gui->GetXMLManager());
    // The engine goes before the window handler is released, since its level engine holds a
    // pointer to that handler's document cache.
    engine.reset();
    GAF::GameEngine::SetCurrent(nullptr);
    GUI::WindowHandler::ReleaseInstance();
}

// The parameter is left unset here, and this alone makes the menu follow the loading in place of
// the game state.
TEST_F(LevelGameEngineTest, WithoutNoMenuTheMenuStateFollowsTheLoading)
{
    Start();
    ASSERT_TRUE(RunUntil(*engine->GetLoadingState()));
    ASSERT_TRUE(RunUntil(engine->GetMenuState()));
}

TEST_F(LevelGameEngineTest, LoadStateWithoutLevelStillEndsInTheGameState)
{
    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
    Start();
    ASSERT_TRUE(RunUntil(*engine->GetGameState()));
    // The loading state is entered a second time, from the game and with no level named; it must
    // still finish and lead back to the game.
    engine->SetNextState(*engine->GetLoadingState());
    ASSERT_TRUE(RunUntil(*engine->GetLoadingState()));
    ASSERT_TRUE(RunUntil(*engine->GetGameState()));
}

// A first level the player chose (--firstlevel, [General] FirstLevel, a
// session's way back) that is not there: the scripts are told and the menu
// comes in place of an empty game. The built-in default missing is no fault.
TEST_F(LevelGameEngineTest, AChosenFirstLevelThatIsNotThereBringsTheMenuAndTellsTheScripts)
{
    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
    // The script function is defined before the engine starts and stores the name it receives in a
    // global, which the test reads at the end.
    ASSERT_EQ(state->DoString("function OnLevelLoadFailed(name) told = name end"), 0);
    // Start is not used because the level name must be set after Initialize and before
    // StartLoading.
    engine = std::make_unique<TestGameEngine>(initializer, parameters);
    GAF::GameEngine::SetCurrent(engine.get());
    engine->Initialize();
    engine->SetFirstLevelName("Nope");
    LogCapture log;
    engine->StartLoading();
    ASSERT_TRUE(RunUntil(*engine->GetLoadingState()));
    ASSERT_TRUE(RunUntil(engine->GetMenuState()));
    // A few more iterations show that the menu lasts and that no change to the game state was
    // still waiting.
    for (int i = 0; i < 5; ++i)
        engine->Update();
    EXPECT_EQ(&engine->GetCurrentState(), &engine->GetMenuState()) << "and stays there";
    const LuaPlus::LuaObject told = state->GetGlobals()["told"];
    ASSERT_TRUE(told.IsString());
    EXPECT_STREQ(told.GetString(), "Nope");
    EXPECT_TRUE(log.Contains("The level 'Nope' could not be loaded: back to the menu", "WARN"));
}

// Presenting is put off: Render leaves a finished picture behind, and the next ComputeFrame
// presents it before the following render. The first ComputeFrame finds no picture waiting, so the
// trace has a single "present", between the second "compute" and its "computed".
TEST_F(LevelGameEngineTest, FrameRenderedInOneIterationIsPresentedInTheNextBeforeItsRender)
{
    Start();
    // Start and the loading it begins may have left marks of their own; the trace must begin with
    // the two iterations below.
    engine->trace.clear();
    engine->ComputeFrame();
    engine->Render();
    EXPECT_TRUE(engine->IsFrameRendered());
    engine->ComputeFrame();
    engine->Render();
    const std::vector<std::string> expected = {"compute", "computed", "render", "compute", "present",
                                               "computed", "render"};
    EXPECT_EQ(engine->trace, expected);
}

// One batch for the engine's life: a flag switched from Lua stays on across
// frames, and what it queues is drawn once a frame.
// The end of a level's loading draws the level once, never shown, so that
// the driver's uploads and shader code are done on the loading screen: the
// game state's first frame follows a frame begun and ended after the last
// present, and the next picture presented is the game's.
TEST_F(LevelGameEngineTest, ALevelIsDrawnUnseenBeforeTheGameStatesFirstFrame)
{
    // The smallest level the loader takes, written to the current folder so that the name "Plain"
    // is found.
    dir.WriteFile("Plain.lvl", "<level format=\"1\"/>");
    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
    engine = std::make_unique<TestGameEngine>(initializer, parameters);
    GAF::GameEngine::SetCurrent(engine.get());
    engine->Initialize();
    engine->SetFirstLevelName("Plain");
    engine->StartLoading();
    ASSERT_TRUE(RunUntil(*engine->GetGameState()));
    // The state can become current at the end of an update, before it has rendered, so a few more
    // updates are allowed for its first render.
    for (int i = 0; i < 3 && !engine->gameRenders; ++i)
        engine->Update();
    ASSERT_NE(engine->gameRenders, 0u);
    ASSERT_NE(engine->GetLevelEngine()->GetCurrentLevel(), nullptr);
    auto* const renderer = static_cast<DPY::CountingRenderer*>(DPY::CurrentRenderer());
    // For example, with 12 frames begun at the last present, the count must be 13 when the game
    // state first renders: the extra one is the level drawn unseen. The game's own frame is not in
    // it yet.
    EXPECT_EQ(engine->beginsBeforeGame, engine->beginsAtLastPresent + 1) << "one unseen frame before the game's";
    EXPECT_EQ(renderer->GetEndCount(), renderer->GetBeginCount()) << "every frame begun is ended";
    // The count is taken after the game's first render, which is not shown yet; one update must
    // then present exactly once.
    const uint32_t presents = renderer->GetPresentCount();
    engine->Update();
    EXPECT_EQ(renderer->GetPresentCount(), presents + 1) << "the game's first frame is the next presented";
}

TEST_F(LevelGameEngineTest, DebugFlagsSwitchedFromLuaDrawAndFlushEachFrame)
{
    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
    LogCapture log;
    Start();
    // PeekInstance gives null when there is no batch and does not make one, so this shows that the
    // engine did.
    DPY::BatchRenderer* const batch = DPY::BatchRenderer::PeekInstance();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(RunUntil(*engine->GetGameState()));
    ASSERT_NE(engine->GetGameRender().GetCurrentCamera(), nullptr);
    ASSERT_EQ(state->DoString("GameEngine:SetDebugDrawFlag(0, true)"), 0);
    EXPECT_EQ(log.Count("No debug drawing to switch"), 0);
    EXPECT_TRUE(batch->IsDebugFlagSet(0));
    // Counted as a difference because the loading may have flushed the batch before: two renders
    // must add exactly two.
    const unsigned before = batch->GetNumFlushes();
    engine->Render();
    engine->Render();
    // The world axes, queued and drawn in each frame.
    EXPECT_EQ(batch->GetNumFlushes(), before + 2);
    EXPECT_TRUE(batch->GetQueuedVertices().empty());
    EXPECT_EQ(DPY::BatchRenderer::PeekInstance(), batch);
    ASSERT_EQ(state->DoString("GameEngine:SetDebugDrawFlag(0, false)"), 0);
    // With the flag off nothing is queued, and a render without queued vertices adds no flush.
    engine->Render();
    EXPECT_EQ(batch->GetNumFlushes(), before + 2);
    // The engine is ended here and not left to TearDown, so that the batch can be seen to go with
    // it.
    GAF::GameEngine::SetCurrent(nullptr);
    engine.reset();
    EXPECT_EQ(DPY::BatchRenderer::PeekInstance(), nullptr);
}

TEST_F(LevelGameEngineTest, ShownFramesAreTimed)
{
    // Each call takes the time and the processor time in milliseconds, and a frame is the step
    // between two calls. Three calls thus make two frames, 16 and 34 ms, with mean 25 and worst
    // 34; the processor steps are 4 and 6, with mean 5 and worst 6.
    LSD::FrameTimes times;
    EXPECT_EQ(times.GetFigures().frames, 0u);
    times.OnFrameAt(1000.0, 50.0);
    times.OnFrameAt(1016.0, 54.0);
    times.OnFrameAt(1050.0, 60.0);
    const LSD::FrameTimes::Figures figures = times.GetFigures();
    EXPECT_EQ(figures.frames, 2u);
    EXPECT_DOUBLE_EQ(figures.meanMs, 25.0);
    EXPECT_DOUBLE_EQ(figures.worstMs, 34.0);
    EXPECT_DOUBLE_EQ(figures.cpuMeanMs, 5.0);
    EXPECT_DOUBLE_EQ(figures.cpuWorstMs, 6.0);
    EXPECT_DOUBLE_EQ(figures.p99Ms, 34.0);
    EXPECT_EQ(times.Describe(), "frames 2 mean 25.000 p99 34.000 worst 34.000 cpu-mean 5.000 cpu-worst 6.000");
    // A reset also forgets the last time, so the next call starts a new series and adds no frame.
    times.Reset();
    times.OnFrameAt(5.0, 1.0);
    EXPECT_EQ(times.GetFigures().frames, 0u);

    // 1 % of long frames leave the 99th percentile at the others; a frame
    // longer than the histogram counts in its last bucket.
    double now = 5.0;
    // 198 frames of 10 ms, one of 80 and one of 5000 make 200. Rank 198 of them is the 99th
    // percentile, so it stays at 10, while the worst is kept exactly.
    for (int i = 0; i < 198; ++i)
        times.OnFrameAt(now += 10.0, 1.0);
    times.OnFrameAt(now += 80.0, 1.0);
    times.OnFrameAt(now += 5000.0, 1.0);
    EXPECT_NEAR(times.GetFigures().p99Ms, 10.0, 0.11);
    EXPECT_DOUBLE_EQ(times.GetFigures().worstMs, 5000.0);
    // Now there are 201 frames, and 99 % of them is 198.99. That asks for rank 199, which is the
    // 80 ms frame.
    times.OnFrameAt(now += 5000.0, 1.0);
    EXPECT_NEAR(times.GetFigures().p99Ms, 80.0, 0.11);
    times.Reset();

    // A renderer that cannot tell what reached the window has every present counted.
    times.OnPresented(0, false);
    times.OnPresented(0, false);
    EXPECT_EQ(times.GetFigures().frames, 1u);
    times.Reset();

    // The engine's own, read from Lua: frames that reached the window, not a
    // repeated picture left out of it nor a probe.
    Start();
    auto* const renderer = static_cast<DPY::CountingRenderer*>(DPY::CurrentRenderer());
    // A fixed digest makes every picture look the same to the renderer, so that skipping repeated
    // presents, once switched on, has something to skip.
    renderer->SetDrawingDigest(7);
    const auto frame = [this] {
        engine->Render();
        engine->Present();
    };
    // These two reach the window and make one timed frame. The third is a repeated picture and the
    // fourth belongs to a probe, so both are left out and the window count stays at 2.
    frame();
    frame();
    renderer->SetSkipRepeatedPresent(true);
    frame();
    ASSERT_TRUE(renderer->BeginProbeFrame());
    frame();
    EXPECT_TRUE(renderer->EndProbeFrame());
    ASSERT_EQ(renderer->GetWindowPresentCount(), 2u);
    ASSERT_EQ(state->DoString("times = GameEngine:GetFrameTimes()"), 0);
    // rfind with position 0 tests for a prefix. The times after it come from real running and
    // cannot be foreseen, so the frame count alone is compared.
    EXPECT_EQ(std::string(state->GetGlobals()["times"].GetString()).rfind("frames 1 mean ", 0), 0u);
    // A frame after the probe reaches the window again and is timed, which brings the count to
    // two.
    frame();
    ASSERT_EQ(state->DoString("times = GameEngine:GetFrameTimes()"), 0);
    EXPECT_EQ(std::string(state->GetGlobals()["times"].GetString()).rfind("frames 2 mean ", 0), 0u);
    ASSERT_EQ(state->DoString("GameEngine:ResetFrameTimes() times = GameEngine:GetFrameTimes()"), 0);
    EXPECT_EQ(std::string(state->GetGlobals()["times"].GetString()).rfind("frames 0 ", 0), 0u);
}

TEST_F(LevelGameEngineTest, InitialLoadingNameAndLoadingNamesQueueLevels)
{
    Start();
    engine->SetInitialLoadingName("Forest");
    EXPECT_EQ(engine->GetLoadingName(), "Forest");
    EXPECT_TRUE(engine->IsLoadingNamePending());
    // An empty name is not kept as such: the loading name falls back to "Init" and nothing is left
    // pending.
    engine->SetInitialLoadingName("");
    EXPECT_EQ(engine->GetLoadingName(), "Init");
    EXPECT_FALSE(engine->IsLoadingNamePending());
    // Goes to the loading state itself, which is why the name is read back from there and not from
    // the engine.
    engine->SetLoadingName("Beach");
    EXPECT_EQ(engine->GetLoadingState()->GetLoadingName(), "Beach");
}

TEST_F(LevelGameEngineTest, StatesAreNamedInTheGameEngineTable)
{
    Start();
    // Lua's pairs promises no order, so the names are sorted before they are joined; otherwise the
    // comparison could fail from one run to the next.
    ASSERT_EQ(state->DoString("names = {} for k, v in pairs(GameEngine.States) do names[#names + 1] = k end "
                              "table.sort(names) joined = table.concat(names, ',')"),
              0);
    EXPECT_EQ(std::string(state->GetGlobals()["joined"].GetString()), "Game,Loading,Menu,Pause");
}

TEST_F(LevelGameEngineTest, TaskPostedAfterTheEngineIsGoneIsDropped)
{
    Start();
    // The copied pointer keeps the queue alive after the engine. The engine detaches it on its way
    // out, so a late post is refused and does not run against an engine that no longer exists.
    const LSD::MainThreadTaskQueuePtr tasks = engine->GetMainThreadTasks();
    engine.reset();
    LogCapture log;
    EXPECT_FALSE(tasks->Post([](SYS::RealTimeTimer&) {}));
    EXPECT_TRUE(log.Contains("Main thread task dropped: the game engine is gone", "WARN"));
}

} // namespace

namespace {

TEST_F(LevelGameEngineTest, FirstLevelFromTheConfigurationUnlessTheOptionNamesOne)
{
    struct Case
    {
        const char* config;
        const char* option;
        const char* expected;
    };
    // The option wins over the file, and a [General] section without the key gives the built-in
    // "Empty". In the last row there is no [General] section at all, and then the option is not
    // taken either.
    const Case cases[] = {{"[General]\nFirstLevel=Forest\n", "", "Forest"},
                          {"[General]\nFirstLevel=Forest\n", "Beach", "Beach"},
                          {"[General]\nTitle=x\n", "", "Empty"},
                          {"[Other]\nFirstLevel=Forest\n", "Beach", "Empty"}};
    for (const Case& c : cases) {
        dir.WriteFile("game.cfg", c.config);
        // The options belong to the fixture's initializer and are loaded again for each row. A new
        // engine then reads them with ReadConfiguration alone, without being initialized.
        ASSERT_TRUE(initializer.GetOptions().Load(dir.Path() + "/game.cfg"));
        parameters.firstLevel = c.option;
        engine = std::make_unique<TestGameEngine>(initializer, parameters);
        engine->ReadConfiguration();
        EXPECT_EQ(engine->GetFirstLevelName(), c.expected) << c.config << " / " << c.option;
        engine.reset();
    }
}

} // namespace

namespace {

// Frames of nothing: recordings start without a display driver.
class NoFrames : public LSD::RecorderFrameSource
{
public:
    // The number of releases tells how many recordings have ended, since each one lets go of its
    // last frame when it stops.
    void KeepLastFrame() override { ++kept; }
    void ReleaseLastFrame() override { ++released; }
    const DPY::Image* GetLastFrameImage() override { return nullptr; }
    bool SaveDefaultTarget(const std::string&) override { return false; }
    int kept = 0;
    int released = 0;
};

// Starts the engine for each test and gives it a frame source without pictures, so that scripts
// can be run against it at once. The tests call the engine's Lua functions and read the effect on
// the C++ side.
class LevelGameScriptTest : public LevelGameEngineTest
{
protected:
    void SetUp() override
    {
        LevelGameEngineTest::SetUp();
        Start();
        engine->SetRecorderFrameSource(&frames);
    }
    void TearDown() override
    {
        // Ends a recording that a test left running while the engine still exists; the base class
        // then destroys it.
        engine->StopRecording();
        LevelGameEngineTest::TearDown();
    }
    // A failed assertion here leaves this helper alone: the calling test goes on, with the failure
    // recorded along with the code that was run.
    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }

    NoFrames frames;
};

TEST_F(LevelGameScriptTest, RecordingKindFollowsTheExtensionAndThePeriodTheRate)
{
    struct Case
    {
        const char* extension;
        bool imageList;
    };
    // The extension is compared with its case: ".gif" records a list of images, while ".GIF" is
    // not recognized as one and gets the other kind of recorder.
    const Case cases[] = {{".png", true}, {".gif", true}, {".avi", false}, {".GIF", false}};
    for (const Case& c : cases) {
        Run(std::string("GameEngine:StartRecording('") + dir.Path() + "', 'run', '" + c.extension + "', 25, false)");
        ASSERT_NE(engine->GetRecorder(), nullptr) << c.extension;
        EXPECT_EQ(dynamic_cast<LSD::ImageListRecorder*>(engine->GetRecorder()) != nullptr, c.imageList)
            << c.extension;
        // Recording fixes the step of the game to the rate asked for: 1000 ms / 25 frames = 40 ms.
        EXPECT_FLOAT_EQ(engine->GetCurrentState().GetFixedDeltaTime(), 40.0f) << c.extension;
    }
    // Each start ended the recording before it.
    EXPECT_EQ(frames.released, 3);
    // Stopping also gives the state back its unset period; without that the game would go on in
    // steps of 40 ms.
    Run("GameEngine:StopRecording()");
    EXPECT_EQ(frames.released, 4);
    EXPECT_EQ(engine->GetRecorder(), nullptr);
    EXPECT_EQ(engine->GetCurrentState().GetFixedDeltaTime(), GAF::State::kUnsetDeltaTime);
}

TEST_F(LevelGameScriptTest, RecordingRateThatIsNotPositiveStartsNothing)
{
    // "0/0" is not-a-number in Lua. It compares false with everything, so a mere test for zero or
    // less would let it through.
    for (const char* rate : {"0", "-5", "0/0"}) {
        LogCapture log;
        Run(std::string("GameEngine:StartRecording('") + dir.Path() + "', 'run', '.png', " + rate + ", false)");
        EXPECT_EQ(engine->GetRecorder(), nullptr) << rate;
        EXPECT_TRUE(log.Contains("Recording refused: the frame rate must be a positive number", "ERROR")) << rate;
        EXPECT_EQ(engine->GetCurrentState().GetFixedDeltaTime(), GAF::State::kUnsetDeltaTime) << rate;
    }
}

TEST_F(LevelGameScriptTest, OutlineRadiusTakesWholeNumbersAndRefusesWhatAnIntCannotHold)
{
    Renderer::RenderEngine& render = engine->GetRenderEngine();
    // A fraction is cut towards zero, so 3.7 gives 3.
    Run("GameEngine:SetOutlineRadius(3.7)");
    EXPECT_EQ(render.GetOutlineRadius(), 3);
    // Not-a-number, both infinities, a number too large, one that is just below the lowest 32-bit
    // integer, and a string. Each must raise a script error, and the radius must still be 3
    // afterwards.
    for (const char* radius : {"0/0", "1/0", "-1/0", "1e10", "-2147483649", "'wide'"}) {
        const std::string code = std::string("GameEngine:SetOutlineRadius(") + radius + ")";
        EXPECT_NE(state->DoString(code.c_str()), 0) << radius;
        EXPECT_EQ(render.GetOutlineRadius(), 3) << radius;
    }
}

TEST_F(LevelGameScriptTest, BloomValuesOutOfRangeOnlyReachTheEnvironment)
{
    Renderer::RenderEngine& render = engine->GetRenderEngine();
    // The starting values are read, not written down here, so the test holds whatever the defaults
    // are.
    const float power = render.GetBloom().GetPower();
    const uint32_t passes = render.GetBloom().GetBlurPassCount();
    // Both values are refused by the bloom effect, which keeps what it had, yet the environment
    // stores them as they were given. The values 2 and 3 further down are accepted in both places.
    Run("GameEngine:SetBloomPower(5) GameEngine:SetBloomBlurPassCount(10)");
    EXPECT_FLOAT_EQ(render.GetBloom().GetPower(), power);
    EXPECT_EQ(render.GetBloom().GetBlurPassCount(), passes);
    EXPECT_FLOAT_EQ(render.GetCurrentEnvironment().GetBloomPower(), 5.0f);
    EXPECT_EQ(render.GetCurrentEnvironment().GetBloomBlurPassCount(), 10u);
    Run("GameEngine:SetBloomPower(2) GameEngine:SetBloomBlurPassCount(3)");
    EXPECT_FLOAT_EQ(render.GetBloom().GetPower(), 2.0f);
    EXPECT_EQ(render.GetBloom().GetBlurPassCount(), 3u);
}

TEST_F(LevelGameScriptTest, EffectSettersWriteTheLiveValueAndTheEnvironments)
{
    Renderer::RenderEngine& render = engine->GetRenderEngine();
    const Renderer::Environment& environment = render.GetCurrentEnvironment();
    Run("GameEngine:SetWeatherDensity(0.5) GameEngine:SetWeatherSpeed(3) GameEngine:SetWeatherAlpha(0.25)"
        "GameEngine:SetWeatherWind(7) GameEngine:SetWeatherSize({40, 60})"
        "GameEngine:SetMotionBlurVelocity(0.75) GameEngine:SetMotionBlurCenter({0.2, 0.8})"
        "GameEngine:SetNameMinDistance(10) GameEngine:SetNameMidDistance(20) GameEngine:SetNameMaxDistance(30)"
        "GameEngine:SetFovFor3DTextScaleComputation(45)"
        "GameEngine:SetBloomColorFilter('FF804020') GameEngine:SetShadowsColor('80000000')");
    // The environment's values are read while this table is built, so it must come after the
    // setters have run. Motion blur velocity has no environment value to compare, so its own
    // number stands in that column.
    const struct
    {
        const char* expression;
        double expected;
        double environmentValue;
    } cases[] = {
        {"GameEngine:GetWeatherDensity()", 0.5, environment.GetWeatherDensity()},
        {"GameEngine:GetWeatherSpeed()", 3.0, environment.GetWeatherSpeed()},
        {"GameEngine:GetWeatherAlpha()", 0.25, environment.GetWeatherAlpha()},
        {"GameEngine:GetWeatherWind()", 7.0, environment.GetWeatherWind()},
        {"GameEngine:GetWeatherSize()[1]", 40.0, environment.GetWeatherWidth()},
        {"GameEngine:GetWeatherSize()[2]", 60.0, environment.GetWeatherHeight()},
        {"GameEngine:GetMotionBlurVelocity()", 0.75, 0.75},
        {"GameEngine:GetNameMaxDistance()", 30.0, render.GetNameMaxDistance()},
        {"GameEngine:GetBloomColorFilter().red", 128.0, environment.GetBloomFilterColor().red * 255.0},
        {"GameEngine:GetBloomColorFilter().alpha", 255.0, environment.GetBloomFilterColor().alpha * 255.0},
    };
    // Each value is checked twice: through the Lua getter for the live effect, and in the
    // environment. Colours are strings of alpha, red, green and blue, so 'FF804020' has alpha 255
    // and red 0x80 = 128.
    for (const auto& c : cases) {
        Run(std::string("value = ") + c.expression);
        EXPECT_NEAR(state->GetGlobals()["value"].GetNumber(), c.expected, 1e-3) << c.expression;
        EXPECT_NEAR(c.environmentValue, c.expected, 1e-3) << c.expression;
    }
    EXPECT_FLOAT_EQ(render.GetMotionBlur().GetCenterX(), 0.2f);
    EXPECT_FLOAT_EQ(render.GetNameMinDistance(), 10.0f);
    EXPECT_FLOAT_EQ(render.GetNameMidDistance(), 20.0f);
    EXPECT_FLOAT_EQ(render.GetFovFor3DTextScaleComputation(), 45.0f);
    // The first pair of '80000000' is the alpha: 0x80 = 128, stored as 128 / 255.
    EXPECT_NEAR(environment.GetShadowColor().alpha, 128.0 / 255.0, 1e-3);

    // An empty weather texture name reaches the environment only.
    Run("GameEngine:SetWeatherTextureByName('Rain.dds') GameEngine:SetWeatherTextureByName('')");
    Run("name = GameEngine:GetWeatherTextureName()");
    EXPECT_STREQ(state->GetGlobals()["name"].GetString(), "Rain.dds");
    EXPECT_EQ(environment.GetWeatherTexture(), "");
}

TEST_F(LevelGameScriptTest, TextureFunctionsBackgroundAndMenusTable)
{
    Run("loaded = GameEngine:IsTextureLoaded('Nothing.dds') menus = type(Menus)");
    EXPECT_FALSE(state->GetGlobals()["loaded"].GetBoolean());
    EXPECT_STREQ(state->GetGlobals()["menus"].GetString(), "table");
    // The name alone is enough to get a texture object, though no such file was written; an empty
    // name takes the background away again.
    Run("GameEngine:SetBackgroundTexture('Sky')");
    EXPECT_NE(engine->GetBackgroundTexture(), nullptr);
    Run("GameEngine:SetBackgroundTexture('')");
    EXPECT_EQ(engine->GetBackgroundTexture(), nullptr);
    // Textures that cannot load and environments that do not exist change nothing.
    Run("GameEngine:CompressTexture('Later.dds') GameEngine:AddTextureToComposer('A.dds', 'FFFFFFFF')"
        "GameEngine:ComposeTexture('Composed', 0) GameEngine:ComposeTexture('Composed', 1/0)"
        "GameEngine:ComposeTexture('Composed', 0/0) GameEngine:BlendToEnvironment('Missing', 100)"
        "GameEngine:RestoreCurrentEnvironment(100)");
    // A blend to an environment that does not exist must not start. The same script also composes
    // at sizes zero, infinity and not-a-number, and has to come through without an error.
    EXPECT_FALSE(engine->GetRenderEngine().IsBlending());
    // The size must be a table of two numbers, as in {40, 60}; a plain number raises a script
    // error.
    EXPECT_NE(state->DoString("GameEngine:SetWeatherSize(5)"), 0);
}

TEST_F(LevelGameScriptTest, VisibleElementsAreNilWithoutALevel)
{
    ASSERT_EQ(engine->GetLevelEngine()->GetCurrentLevel(), nullptr);
    Run("kind = type(GameEngine:GetVisibleElements())");
    EXPECT_STREQ(state->GetGlobals()["kind"].GetString(), "nil");
    // ClearLevel leaves an empty level in place, not none, and so the answer changes from nil to a
    // table.
    engine->GetLevelEngine()->ClearLevel();
    Run("kind = type(GameEngine:GetVisibleElements())");
    EXPECT_STREQ(state->GetGlobals()["kind"].GetString(), "table");
}

TEST_F(LevelGameScriptTest, PostProcessAverageOfSixMsIsTooSlow)
{
    LogCapture log;
    // The average is the total over the frames: 30.0 / 5 = 6.0 is too slow, while 29.9 / 5 = 5.98
    // is fast. The limit itself counts as slow.
    EXPECT_FALSE(LSD::GameEngine::IsPostProcessAverageFast(30.0, 5));
    EXPECT_TRUE(log.Contains("PostProcesses average timing = 6.000 Ms", "INFO"));
    EXPECT_TRUE(LSD::GameEngine::IsPostProcessAverageFast(29.9, 5));
    // The answer depends on how fast the machine is, so it is not checked; the log shows that the
    // measure was made on 5 frames.
    Run("fast = GameEngine:ShouldUsePostProcess()");
    EXPECT_TRUE(log.Contains("Checking PostProcesses timing on 5 frames", "INFO"));
}

TEST_F(LevelGameScriptTest, UploadTextureRefusesEmptyNamesAndKeepsTheCookieOutOfTheLog)
{
    LogCapture log;
    // The third argument is the session cookie. The whole log is searched for it afterwards, so
    // that no message, not even the refusal, repeats it.
    Run("GameEngine:UploadTexture('', '', 'secret-session')");
    EXPECT_TRUE(log.Contains("AsyncTextureUploader() : Empty texture name", "ERROR"));
    EXPECT_EQ(log.Dump().find("secret-session"), std::string::npos);
}

TEST_F(LevelGameScriptTest, SetLoadStateWithoutANameQueuesNoLevel)
{
    // A number is not taken as a level name: the change of state is queued all the same, and the
    // loading name stays "Init". No update runs, so the next state is compared and not the current
    // one.
    Run("GameEngine:SetLoadState(5)");
    EXPECT_EQ(&engine->GetNextState(), engine->GetLoadingState());
    EXPECT_EQ(engine->GetLoadingState()->GetLoadingName(), "Init");
    Run("GameEngine:SetGameState() message('ignored') GameEngine:ReloadShaders(1, 2)");
    EXPECT_EQ(&engine->GetNextState(), engine->GetGameState());
}

} // namespace

namespace {

TEST_F(LevelGameScriptTest, TheDebugCameramanSurvivesCameraResetsButNotClearingThemAll)
{
    Camera::CameraDirector* const director = engine->GetCameraMovement().GetDirector();
    ASSERT_NE(director, nullptr);
    ASSERT_NE(engine->GetGameState()->GetDebugCameraman(), nullptr);
    EXPECT_EQ(director->FindCameramanByLuaName("cameradebug"), engine->GetGameState()->GetDebugCameraman());
    // The cameraman can also be reached from scripts as a global table, whose name is the one the
    // director finds it by.
    Run("kept = type(cameradebug) == 'table'");
    EXPECT_TRUE(state->GetGlobals()["kept"].GetBoolean());

    // Resetting the cameras spares the debug cameraman, but clearing them all does not. After that
    // the game state must hold null and not a pointer to a cameraman that is gone.
    engine->ResetCameras();
    EXPECT_NE(engine->GetGameState()->GetDebugCameraman(), nullptr);
    Run("GameEngine:ClearCameramen()");
    EXPECT_EQ(engine->GetGameState()->GetDebugCameraman(), nullptr);
    EXPECT_EQ(director->FindCameramanByLuaName("cameradebug"), nullptr);
    // Its table stays with scripts but reaches nothing.
    EXPECT_NE(state->DoString("cameradebug:SetMode(1)"), 0);

    // A new one replaces it, and once more after a reset.
    engine->GetGameState()->CreateDebugCameraman(state, engine->GetCameraMovement());
    // Made twice in a row; the second must take the place of the first, or the director would hold
    // two of the same name.
    engine->GetGameState()->CreateDebugCameraman(state, engine->GetCameraMovement());
    size_t named = 0;
    // The comparison adds 0 or 1, which counts the cameramen of that name.
    for (const Camera::Cameraman* cameraman : director->GetCameramen())
        named += cameraman->GetLuaName() == "cameradebug";
    EXPECT_EQ(named, 1u);
}

TEST_F(LevelGameScriptTest, ReloadingCommandsRereadsTheLevelsCommandSets)
{
    const std::string commands = engine->GetLoaderInformation().GetDataRoot("Commands");
    dir.WriteFile(SYS::JoinPath(commands, "Race.xml"),
                  "<bindings><command_group name='Race'><binary_command name='Boost'/></command_group></bindings>");
    // ClearLevel gives an empty current level when there is none yet, and the command set needs a
    // level to be added to.
    if (!engine->GetLevelEngine()->GetCurrentLevel())
        engine->GetLevelEngine()->ClearLevel();
    LSD::Level* const level = engine->GetLevelEngine()->GetCurrentLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(level->AddCommandSet("Race.xml", "Race"));
    // The same file now names another command. The level still holds what it read before, until
    // the reload.
    dir.WriteFile(SYS::JoinPath(commands, "Race.xml"),
                  "<bindings><command_group name='Race'><binary_command name='Brake'/></command_group></bindings>");
    engine->ReloadCommands();
    // The category is fetched again after the reload and not kept from before, because the reload
    // may have replaced it.
    ASSERT_NE(level->GetCommandSetCategory(0), nullptr);
    EXPECT_TRUE(level->GetCommandSetCategory(0)->HasBinaryCommand("Brake"));
    EXPECT_FALSE(level->GetCommandSetCategory(0)->HasBinaryCommand("Boost"));
}

// The toggle returns the new state. While it is on, the driver holds a copy of the camera, so that
// culling stays with the copy while the view moves on.
TEST_F(LevelGameScriptTest, TwoDebugCameraTogglesFreezeAndReleaseTheCullingCamera)
{
    DPY::AbstractDriver* const driver = DPY::CurrentRenderer()->GetDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(engine->GetDebug().ToggleDebugCamera());
    EXPECT_TRUE(driver->IsDebugCameraOn());
    EXPECT_NE(driver->GetDebugCameraCopy(), nullptr);
    EXPECT_FALSE(engine->GetDebug().ToggleDebugCamera());
    EXPECT_FALSE(driver->IsDebugCameraOn());
}

TEST_F(LevelGameScriptTest, TexturesShownForDebugAreRequestedAndListed)
{
    // The file does not exist, but asking for it still makes an entry in the texture handler, and
    // the debug list points at that same entry.
    Run("GameEngine:ShowTextureForDebug('Missing.dds')");
    ASSERT_EQ(engine->GetDebug().GetTexturesShownForDebug().size(), 1u);
    EXPECT_EQ(engine->GetDebug().GetTexturesShownForDebug()[0],
              DPY::CurrentRenderer()->GetTextureHandler().FindTexture("Missing.dds"));
    // Point sampling for inspection.
    EXPECT_EQ(engine->GetDebug().GetTexturesShownForDebug()[0]->GetFilter(), 0u);
    LogCapture log;
    Run("GameEngine:DumpTexturesNames()");
    const size_t count = DPY::CurrentRenderer()->GetTextureHandler().GetTextureCount();
    char header[64];
    // The spaces around the closing bracket are part of the logged text, and the line is written
    // at error level; both must match.
    std::snprintf(header, sizeof header, "AllTexturesNames List (count = %d ) ", static_cast<int>(count));
    EXPECT_TRUE(log.Contains(header, "ERROR"));
    Run("GameEngine:ClearTextureShownForDebug()");
    EXPECT_TRUE(engine->GetDebug().GetTexturesShownForDebug().empty());
}

} // namespace

namespace {

TEST_F(LevelGameEngineTest, ElementsReachTheEnginesPathsClockAndPickingHandler)
{
    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
    Start();
    ASSERT_TRUE(RunUntil(*engine->GetGameState()));
    // A reference to the one shared set of services, so it stays usable after the engine is gone
    // and shows what the engine cleared.
    LSD::ElementEngineServices& services = LSD::GetElementEngineServices();
    EXPECT_EQ(services.motionPaths, engine->GetMotionPathManager());
    ASSERT_NE(services.gameTime, nullptr);
    // The services hold a pointer to the engine's clock, not a copy of it, so a new time is seen
    // at once.
    engine->SetGameTime(1234);
    EXPECT_EQ(*services.gameTime, 1234u);

    // The level engine's player hears of what the engine's handler points.
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LSDTest::TestElement element(&parameters, &computations, &render);
    engine->GetPickingHandler().SetPickedElement(&element);
    EXPECT_EQ(engine->GetLevelEngine()->GetPlayer().GetPointedElement(), &element);
    // Pointing at nothing is passed on too; otherwise the player would keep the address of the
    // former element.
    engine->GetPickingHandler().SetPickedElement(nullptr);
    EXPECT_EQ(engine->GetLevelEngine()->GetPlayer().GetPointedElement(), nullptr);

    // The engine must clear what it put into the shared services, or elements that outlive it
    // would read its path manager and clock after they are gone.
    engine.reset();
    EXPECT_EQ(services.motionPaths, nullptr);
    EXPECT_EQ(services.gameTime, nullptr);
}

// Adds a current level and objects read from XML, which the fixture owns. An object meant to be
// ambient gets its attribute before its entry is read.
class LevelGameSoundsTest : public LevelGameScriptTest
{
protected:
    void SetUp() override
    {
        LevelGameScriptTest::SetUp();
        LSD::LevelEngine& levels = *engine->GetLevelEngine();
        if (!levels.GetCurrentLevel())
            levels.ClearLevel();
        level = levels.GetCurrentLevel();
        ASSERT_NE(level, nullptr);
    }
    void TearDown() override
    {
        // Each object leaves the level before it is deleted, and all this happens before the base
        // class destroys the engine and the level with it.
        for (LSD::Object* object : objects) {
            level->RemoveElement(object);
            delete object;
        }
        LevelGameScriptTest::TearDown();
    }
    // An object of the current level read from its entry.
    LSD::Object& Add(const std::string& entry, bool ambient)
    {
        auto* object = new LSD::Object(engine->GetLoaderInformation(), &computations, &render);
        object->Initialize(definition);
        // Without this attribute the object gets no ambient sound component, even if its entry
        // names a sound.
        if (ambient)
            object->SetAttribute(LSD::Key::HasAmbientSound, 1.0);
        const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(entry.data(), entry.size()));
        object->ReadFromXml(*document->GetRoot());
        object->SetLevel(level);
        level->AddObject(object);
        objects.push_back(object);
        return *object;
    }
    static LSD::AmbientSoundComponent* Ambient(LSD::Element& element)
    {
        // Null both when there is no such component and when it is of another type, since a
        // dynamic_cast of null is null.
        return dynamic_cast<LSD::AmbientSoundComponent*>(element.GetComponent("AmbientSound"));
    }

    LSD::ObjectDef definition{"Bird", "object"};
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    LSD::Level* level = nullptr;
    std::vector<LSD::Object*> objects;
};

TEST_F(LevelGameSoundsTest, ReloadingSoundsStopsTheAmbientSoundsAndStartsThemAgain)
{
    // Three situations: a component with a sound, a component without one, and a sound without a
    // component. Only the first can become active.
    LSD::Object& water = Add("<object name='fountain'><sound>Water</sound></object>", true);
    LSD::Object& silent = Add("<object name='nest'/>", true);
    LSD::Object& plain = Add("<object name='rock'><sound>Wind</sound></object>", false);
    ASSERT_NE(Ambient(water), nullptr);
    ASSERT_NE(Ambient(silent), nullptr);
    EXPECT_EQ(Ambient(plain), nullptr);

    Run("universe:PlayAmbientSounds()");
    EXPECT_TRUE(Ambient(water)->IsActive());
    EXPECT_FALSE(Ambient(silent)->IsActive());

    LogCapture log;
    engine->ReloadSounds();
    // The sound is active before and after the reload, so its state alone would not show that it
    // had stopped; the log line does.
    EXPECT_TRUE(log.Contains("Stop ambient sound Water", "INFO"));
    EXPECT_TRUE(Ambient(water)->IsActive());
    EXPECT_FALSE(Ambient(silent)->IsActive());

    // The script's switch and the engine's are the same.
    Run("universe:StopAmbientSounds()");
    EXPECT_FALSE(Ambient(water)->IsActive());
    engine->GetLevelEngine()->ActivateAmbientSounds();
    EXPECT_TRUE(Ambient(water)->IsActive());
}

TEST_F(LevelGameSoundsTest, TheGameStateUpdatesTheLevelsCommandSetsEachFrame)
{
    const std::string commands = engine->GetLoaderInformation().GetDataRoot("Commands");
    dir.WriteFile(SYS::JoinPath(commands, "Race.xml"),
                  "<bindings><command_group name='Race'><binary_command name='Boost'/></command_group></bindings>");
    ASSERT_TRUE(level->AddCommandSet("Race.xml", "Race"));
    IPT::CommandCategory* const race = level->GetCommandSetCategory(0);
    ASSERT_NE(race, nullptr);
    const IPT::Command& boost = race->GetBinaryCommand("Boost");
    // Frame 41 advanced by one is 42, the stamp expected on the command. A number set by hand
    // keeps it apart from any stamp left by earlier frames.
    SYS::SetFrameNumber(41);
    SYS::AdvanceFrameNumber();
    engine->GetGameState()->ComputeLevel();
    EXPECT_EQ(boost.GetStamp(), 42u);
}

} // namespace
