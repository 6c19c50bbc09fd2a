// The engine's frame, its state switches, its render pacing and its components.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/RealTimeComponent.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/ipt/ControlAdapters.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/SoundFiles.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/IdleFramePacer.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace {

class CountingComponent : public GAF::GameEngineComponent
{
public:
    bool Initialize(GAF::GameEngine&) override
    {
        ++initialized;
        return true;
    }
    void Compute() override
    {
        ++computed;
        if (removeSelfOn)
            removeSelfOn->RemoveComponent(this);
    }
    void Release() override { ++released; }

    int initialized = 0;
    int computed = 0;
    int released = 0;
    GAF::GameEngine* removeSelfOn = nullptr;
};

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LUA::CreateGlobalState();
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        engine = new GAFTest::TestEngine(initializer);
        GAF::GameEngine::SetCurrent(engine);
        engine->Initialize();
        Renderer().ResetCounts();
    }

    void TearDown() override
    {
        GAF::GameEngine::SetCurrent(nullptr);
        delete engine;
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
    }

    DPY::CountingRenderer& Renderer() { return static_cast<DPY::CountingRenderer&>(*core->GetRenderer()); }

    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }

    double Number(const char* name) { return state->GetGlobals()[name].GetNumber(); }
    std::string Text(const char* name) { return state->GetGlobals()[name].ToString(); }

    // A state whose Lua handlers append to the global text "trace".
    void MakeTracedState(GAF::State& s, const std::string& tag)
    {
        s.CreateLuaTable(state);
        state->GetGlobals().SetObject(tag.c_str(), s.GetLuaObject());
        Run(tag + ".OnStart = function(self) trace = (trace or '') .. '+" + tag + "' end\n" + tag +
            ".OnStop = function(self) trace = (trace or '') .. '-" + tag + "' end");
    }

    GAFTest::EngineInitializer initializer;
    LuaPlus::LuaState* state = nullptr;
    DPY::Core* core = nullptr;
    GAF::GameEngine* engine = nullptr;
};

TEST_F(EngineTest, LateFrameCatchesUpByOnePeriodOnly)
{
    const uint32_t period = 10;
    engine->SetLastRenderTime(1000);
    EXPECT_FALSE(engine->TimedRenderAt(1009, period));
    EXPECT_EQ(Renderer().GetPresentCount(), 0u);

    // 3.5 periods late: renders and keeps only one period of the delay.
    EXPECT_TRUE(engine->TimedRenderAt(1035, period));
    EXPECT_EQ(engine->GetLastRenderTime(), 1025);
    // The caught-up period renders at once, then one render a period again.
    EXPECT_TRUE(engine->TimedRenderAt(1036, period));
    EXPECT_EQ(engine->GetLastRenderTime(), 1035);
    EXPECT_FALSE(engine->TimedRenderAt(1044, period));
    EXPECT_TRUE(engine->TimedRenderAt(1045, period));
    EXPECT_EQ(Renderer().GetBeginCount(), 3u);
    EXPECT_EQ(Renderer().GetEndCount(), 3u);
    EXPECT_EQ(Renderer().GetPresentCount(), 3u);
    EXPECT_EQ(Renderer().GetClearCount(), 3u);
    EXPECT_EQ(Renderer().GetLastClearMode(), 3u);
}

// A sphere in front of the camera, counting its visibility tests.
class SeenElement : public WLD::AbstractTreeElement
{
public:
    SeenElement() : sphere(SPM::V3d(0, 0, 10), 1.0f) {}
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool IsVisible(const CLN::GeometricObject_ABC& query) const override
    {
        ++tests;
        return AbstractTreeElement::IsVisible(query);
    }
    bool AddToRenderLayer(int32_t, int32_t) override { return true; }

    CLN::Sphere sphere;
    mutable int tests = 0;
};

// A state that collects the visible elements of its world every frame, as
// the render engine's scene does.
class WorldState : public GAF::State
{
public:
    WorldState() : world(SPM::V3d(-1000, -1000, -1000), SPM::V3d(1000, 1000, 1000), 1, 1)
    {
        camera.SetNearFar(1.0f, 100.0f);
        camera.SetFieldOfView(90.0f);
        camera.SetAspect(1.0f);
        world.AddLeaf(element);
    }
    ~WorldState() override { world.RemoveLeaf(element); }
    void RenderScene(int, int) override
    {
        seen.clear();
        world.CollectVisible(camera, 0, seen);
    }

    SeenElement element;
    WLD::SpatialBinaryTree world;
    SPM::CameraNode camera;
    WLD::ElementList seen;
};

// An element found visible is held for a few loop frames, then tested again:
// the loop counts the frames the hold is measured in, rendering does not.
TEST_F(EngineTest, LoopFramesAgeTheVisibilityMemory)
{
    // Away from the first frames, where every element counts as just seen.
    const uint32_t start = 100000;
    SYS::SetFrameNumber(start);
    WorldState world;
    engine->SetNextState(world);
    engine->Update();
    engine->SetLastRenderTime(0);
    EXPECT_TRUE(engine->TimedRenderAt(10, 10));
    EXPECT_EQ(SYS::FrameRateTracker::GetFrameNumber(), start);
    EXPECT_EQ(world.element.tests, 1);
    EXPECT_EQ(world.seen.size(), 1u);

    const uint32_t hold = world.element.GetVisibilityHoldTime();
    for (uint32_t frame = 1; frame < hold; ++frame) {
        SYS::AdvanceFrameNumber();
        engine->TimedRenderAt(10 + 10 * int64_t(frame), 10);
    }
    EXPECT_EQ(world.element.tests, 1);
    EXPECT_EQ(world.seen.size(), 1u);
    SYS::AdvanceFrameNumber();
    engine->TimedRenderAt(10 + 10 * int64_t(hold), 10);
    EXPECT_EQ(SYS::FrameRateTracker::GetFrameNumber(), start + hold);
    EXPECT_EQ(world.element.tests, 2);
    EXPECT_EQ(world.seen.size(), 1u);
    engine->SetNextState(engine->GetNullState());
    engine->Update();
}

class ThrowingState : public GAF::State
{
public:
    void Compute() override
    {
        if (armed)
            throw std::runtime_error("state failed");
    }
    bool armed = false;
};

// The input frame ends also when the update leaves by an exception, which
// then goes on to the loop's caller.
TEST_F(EngineTest, LoopEndsTheInputFrameWhenTheUpdateThrows)
{
    IPT::AllBinaryControl* const chord = IPT::DeviceManager::GetInstance()->CreateAllBinary();
    ThrowingState throwing;
    engine->SetNextState(throwing);
    GAF::Loop();
    chord->SetUsed();
    throwing.armed = true;
    EXPECT_THROW(GAF::Loop(), std::runtime_error);
    EXPECT_FALSE(chord->IsUsed());
    throwing.armed = false;
    engine->SetNextState(engine->GetNullState());
    engine->Update();
    IPT::DeviceManager::DestroyInstance();
}

TEST_F(EngineTest, UnlimitedRateRendersEveryFrame)
{
    engine->SetLastRenderTime(500);
    for (int64_t now : {500, 500, 501})
        EXPECT_TRUE(engine->TimedRenderAt(now, 0));
    EXPECT_EQ(engine->GetLastRenderTime(), 501);
    EXPECT_EQ(Renderer().GetPresentCount(), 3u);
}

namespace {

// A frame of the loop handler that only renders, at the test's clock.
GAF::GameEngine* renderingEngine = nullptr;
int64_t* renderingNow = nullptr;
void RenderingFrame()
{
    renderingEngine->TimedRenderAt(*renderingNow += 10, 10);
}

} // namespace

// The loop rate stays; only the drawing of a picture that stopped changing
// waits for the idle rate.
TEST_F(EngineTest, ARepeatedPictureIsDrawnAtTheIdleRateAndAChangedOneAtOnce)
{
    SYS::LoopHandler::Instance().SetIdleRedrawRate(4);
    Renderer().SetDrawingDigest(7);
    engine->SetLastRenderTime(0);
    int64_t now = 0;
    const auto second = [&] {
        const uint32_t before = Renderer().GetPresentCount();
        for (int i = 0; i < 100; ++i)
            engine->TimedRenderAt(now += 10, 10);
        return Renderer().GetPresentCount() - before;
    };
    // The first frame and its repeats up to idle (the fourth at 40 ms), then
    // one every 250 ms: at 290, 540 and 790 ms.
    EXPECT_EQ(second(), SYS::IdleFramePacer::kRepeatsBeforeIdle + 1 + 3);
    // Outside a game state the loop itself waits for that redraw (790 + 250).
    EXPECT_EQ(SYS::LoopHandler::Instance().GetIdleUntil(), 1040u);
    EXPECT_EQ(second(), 4u);
    // Only the first of these pictures reached the window: it shows it still.
    EXPECT_EQ(Renderer().GetWindowPresentCount(), 1u);
    // A message (an expose, a resize) gets even a repeated picture there.
    SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
    const SYS::LoopHandler::VoidCallback previous = loop.loopCallback;
    renderingEngine = engine;
    renderingNow = &now;
    loop.loopCallback = &RenderingFrame;
    loop.Wake();
    loop.Step();
    loop.loopCallback = previous;
    EXPECT_EQ(Renderer().GetWindowPresentCount(), 2u);
    // The idle redraw finds the change; from then on every frame is drawn.
    Renderer().SetDrawingDigest(8);
    engine->TimedRenderAt(now += 250, 10);
    uint64_t digest = 8;
    for (int i = 0; i < 10; ++i) {
        Renderer().SetDrawingDigest(++digest);
        EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10)) << i;
    }
    // Without a digest (a renderer that cannot tell) every frame is drawn.
    Renderer().SetDrawingDigest(0);
    EXPECT_EQ(second(), 100u);
    SYS::LoopHandler::Instance().SetIdleRedrawRate(0);
    Renderer().SetDrawingDigest(7);
    EXPECT_EQ(second(), 100u);
    SYS::LoopHandler::Instance().IdleUntil(0);
}

// Without idle pacing nothing compares the pictures: the frames go without
// their digest, and pacing turned on again counts repeats only from the
// first digested frame on.
TEST_F(EngineTest, WithoutIdlePacingTheFramesGoUndigested)
{
    SYS::LoopHandler::Instance().SetIdleRedrawRate(0);
    Renderer().SetDrawingDigest(7);
    engine->SetLastRenderTime(0);
    int64_t now = 0;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10));
    EXPECT_FALSE(Renderer().IsFrameDigestWanted());
    EXPECT_FALSE(Renderer().GetPresentedFrameSignature().digested);

    SYS::LoopHandler::Instance().SetIdleRedrawRate(4);
    const uint32_t window = Renderer().GetWindowPresentCount();
    // The frame that turns the digest on is still drawn without it; the
    // first digested one and its repeats up to idle are drawn and probed,
    // then drawing waits.
    for (uint32_t i = 0; i < SYS::IdleFramePacer::kRepeatsBeforeIdle + 2; ++i)
        EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10)) << i;
    EXPECT_TRUE(Renderer().IsFrameDigestWanted());
    EXPECT_TRUE(Renderer().GetPresentedFrameSignature().digested);
    EXPECT_EQ(Renderer().GetWindowPresentCount(), window + 2) << "the undigested frame and the first digested one";
    EXPECT_FALSE(engine->TimedRenderAt(now += 10, 10));
    SYS::LoopHandler::Instance().SetIdleRedrawRate(0);
    SYS::LoopHandler::Instance().IdleUntil(0);
}

// A frame expected to repeat the picture is probed first (digested, not
// drawn); one found changed is drawn by the next frame.
TEST_F(EngineTest, AnExpectedRepeatIsProbedAndDrawnOnlyWhenItChanged)
{
    SYS::LoopHandler::Instance().SetIdleRedrawRate(4);
    Renderer().SetDrawingDigest(7);
    engine->SetLastRenderTime(0);
    int64_t now = 0;
    struct Counts
    {
        uint32_t presents, window, probes;
    };
    const auto counts = [&] {
        return Counts{Renderer().GetPresentCount(), Renderer().GetWindowPresentCount(), Renderer().GetProbeCount()};
    };
    // The first frame is drawn; so is its first repeat, which shows that it
    // repeats; the two after it up to idle are probed.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10));
    Counts c = counts();
    EXPECT_EQ(c.presents, 4u);
    EXPECT_EQ(c.window, 1u);
    EXPECT_EQ(c.probes, 2u);
    // An idle redraw of the same picture: a probe only.
    EXPECT_TRUE(engine->TimedRenderAt(now += 250, 10));
    EXPECT_EQ(counts().probes, c.probes + 1);
    EXPECT_EQ(counts().presents, c.presents + 1);
    EXPECT_EQ(counts().window, c.window);
    // One that finds a change counts nothing; the next frame draws it.
    c = counts();
    Renderer().SetDrawingDigest(8);
    EXPECT_TRUE(engine->TimedRenderAt(now += 250, 10));
    EXPECT_EQ(counts().probes, c.probes + 1);
    EXPECT_EQ(counts().presents, c.presents);
    EXPECT_EQ(counts().window, c.window);
    EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10));
    EXPECT_EQ(counts().probes, c.probes + 1);
    EXPECT_EQ(counts().presents, c.presents + 1);
    EXPECT_EQ(counts().window, c.window + 1);
    // Its confirming frame is a probe, and drawing waits again.
    EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10));
    EXPECT_EQ(counts().probes, c.probes + 2);
    EXPECT_EQ(counts().window, c.window + 1);
    EXPECT_FALSE(engine->TimedRenderAt(now += 10, 10));
    // A changing picture is probed only at the idle redraw that finds it:
    // following the change before, it is taken for an animation at once.
    c = counts();
    uint64_t digest = 8;
    Renderer().SetDrawingDigest(++digest);
    EXPECT_TRUE(engine->TimedRenderAt(now += 250, 10));
    for (int i = 0; i < 10; ++i) {
        Renderer().SetDrawingDigest(++digest);
        EXPECT_TRUE(engine->TimedRenderAt(now += 10, 10)) << i;
    }
    EXPECT_EQ(counts().probes, c.probes + 1);
    EXPECT_EQ(counts().window, c.window + 10);
    SYS::LoopHandler::Instance().SetIdleRedrawRate(0);
    SYS::LoopHandler::Instance().IdleUntil(0);
}

TEST_F(EngineTest, FailedBeginSkipsTheRenderAndThePresent)
{
    Renderer().SetCanRender(false);
    engine->Render();
    EXPECT_EQ(Renderer().GetBeginCount(), 1u);
    EXPECT_EQ(Renderer().GetEndCount(), 0u);
    EXPECT_EQ(Renderer().GetPresentCount(), 0u);
}

TEST_F(EngineTest, OldStateStopsBeforeNewStartsAndSwitchFrameDoesNotRender)
{
    GAF::State a;
    GAF::State b;
    MakeTracedState(a, "A");
    MakeTracedState(b, "B");
    engine->SetNextState(a);
    engine->Update();
    engine->SetNextState(b);
    engine->Update();
    EXPECT_EQ(Text("trace"), "+A-A+B");
    EXPECT_EQ(&engine->GetCurrentState(), &b);
    EXPECT_EQ(Renderer().GetBeginCount(), 0u);
}

// A state's start that asks for another state: both switches in one frame.
class ChainingState : public GAF::State
{
public:
    void Start() override
    {
        GAF::State::Start();
        if (next)
            GAF::GameEngine::GetCurrent()->SetNextState(*next);
    }
    GAF::State* next = nullptr;
};

TEST_F(EngineTest, SwitchRequestedByAStartRunsInTheSameFrame)
{
    ChainingState a;
    GAF::State b;
    MakeTracedState(a, "A");
    MakeTracedState(b, "B");
    a.next = &b;
    engine->SetNextState(a);
    engine->Update();
    EXPECT_EQ(Text("trace"), "+A-A+B");
    EXPECT_EQ(&engine->GetCurrentState(), &b);
    EXPECT_EQ(Renderer().GetBeginCount(), 0u);
}

TEST_F(EngineTest, PauseAndUnpauseDoNotRerunOnStart)
{
    GAF::GameState game;
    GAF::PauseState pause;
    MakeTracedState(game, "G");
    MakeTracedState(pause, "P");
    engine->SetNextState(game);
    engine->Update();

    engine->PushModalState(pause);
    engine->Update();
    GAF::State& modal = engine->GetCurrentState();
    EXPECT_TRUE(modal.IsInPause());
    EXPECT_TRUE(modal.IsGameState());
    EXPECT_EQ(modal.GetDeltaTime(), 0u);

    modal.CloseModal();
    engine->Update();
    EXPECT_EQ(&engine->GetCurrentState(), &game);
    EXPECT_EQ(Text("trace"), "+G+P-P");
}

TEST_F(EngineTest, BugReportSwitchedTwiceReturnsToThePreviousState)
{
    GAF::State menu;
    engine->SetNextState(menu);
    engine->Update();
    engine->GetCurrentState().SwitchBugReport();
    engine->Update();
    EXPECT_NE(&engine->GetCurrentState(), &menu);
    engine->GetCurrentState().SwitchBugReport();
    engine->Update();
    EXPECT_EQ(&engine->GetCurrentState(), &menu);
}

// A bug report over a pause: closing it returns to the pause, which is still
// the one pushed, and closing that returns to the game.
TEST_F(EngineTest, ModalOverModalClosesBackInOrder)
{
    GAF::GameState game;
    GAF::PauseState pause;
    MakeTracedState(game, "G");
    MakeTracedState(pause, "P");
    engine->SetNextState(game);
    engine->Update();
    engine->PushModalState(pause);
    engine->Update();
    GAF::State* const paused = &engine->GetCurrentState();

    paused->SwitchBugReport();
    engine->Update();
    EXPECT_NE(&engine->GetCurrentState(), paused);
    engine->GetCurrentState().SwitchBugReport();
    engine->Update();
    ASSERT_EQ(&engine->GetCurrentState(), paused);
    EXPECT_TRUE(paused->IsInPause());

    paused->CloseModal();
    engine->Update();
    EXPECT_EQ(&engine->GetCurrentState(), &game);
    EXPECT_EQ(Text("trace"), "+G+P-P");
}

TEST_F(EngineTest, StateHandlersTolerateMissingTablesAndNonFunctions)
{
    GAF::State bare;
    GAF::State numeric;
    numeric.CreateLuaTable(state);
    state->GetGlobals().SetObject("N", numeric.GetLuaObject());
    Run("N.OnStart = 5");
    engine->SetNextState(bare);
    engine->Update();
    engine->SetNextState(numeric);
    engine->Update();
    EXPECT_EQ(&engine->GetCurrentState(), &numeric);
    Run("popup = N:CanShowPopup()");
    EXPECT_TRUE(state->GetGlobals()["popup"].GetBoolean());
}

TEST_F(EngineTest, FixedDeltaTimeTruncates)
{
    GAF::State s;
    s.SetFixedDeltaTime(16.9f);
    EXPECT_EQ(s.GetDeltaTime(), 16u);
    GAF::PauseState p;
    p.SetFixedDeltaTime(16.9f);
    EXPECT_EQ(p.GetDeltaTime(), 0u);
}

TEST_F(EngineTest, MenuStateWithoutMenusWarns)
{
    TST::LogCapture capture;
    GAF::MenuState menu;
    menu.Start();
    EXPECT_TRUE(capture.Contains("No menu affected to this Menustate", "WARN"));
    EXPECT_EQ(menu.GetFirstMenu(), "");
    EXPECT_TRUE(capture.Contains("No menu affected to this Menustate", "ERROR"));
}

TEST_F(EngineTest, ComponentsAddedLateAreInitializedAndMayRemoveThemselves)
{
    CountingComponent* const late = new CountingComponent;
    engine->AddComponent(late);
    EXPECT_EQ(late->initialized, 1);

    CountingComponent* const leaving = new CountingComponent;
    leaving->removeSelfOn = engine;
    engine->AddComponent(leaving);
    engine->Update();
    EXPECT_EQ(leaving->computed, 1);
    EXPECT_EQ(leaving->released, 1);
    EXPECT_EQ(late->computed, 1);
    engine->Update();
    EXPECT_EQ(leaving->computed, 1);
    delete leaving;
}

TEST_F(EngineTest, StandardComponentsHaveTheirLuaTables)
{
    Run("rt = type(GameEngine.RealTime.AddLuaCallback)\ncomp = type(GameEngine.Components.Create)");
    EXPECT_EQ(Text("rt"), "function");
    EXPECT_EQ(Text("comp"), "function");
}

TEST_F(EngineTest, LuaComponentRunsItsFunctionsAndReportsErrorsEveryFrame)
{
    TST::LogCapture capture;
    Run("c = GameEngine.Components:Create()\n"
        "computed = 0\n"
        "c:SetCompute(function() computed = computed + 1 end)\n"
        "c:Register()\n"
        "bad = GameEngine.Components:Create()\n"
        "bad:SetCompute(function() error('broken compute') end)\n"
        "bad:Register()\n"
        "idle = GameEngine.Components:Create()\n"
        "idle:Register()");
    engine->Update();
    engine->Update();
    EXPECT_EQ(Number("computed"), 2);
    int reports = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.find("broken compute") != std::string::npos)
            ++reports;
    EXPECT_GE(reports, 2);

    Run("c:Register()\nc:Unregister()");
    engine->Update();
    EXPECT_EQ(Number("computed"), 2);

    // Registered twice when the engine goes: deleted once.
    Run("c:Register()\nc:Register()");
    engine->Update();
    EXPECT_EQ(Number("computed"), 4);
}

TEST_F(EngineTest, ScriptComponentsAreDeletedWithTheEngineAndTheirTablesReleased)
{
    // Never registered, taken back, and still registered when the engine goes.
    Run("never = GameEngine.Components:Create()\n"
        "back = GameEngine.Components:Create() back:Register() back:Unregister()\n"
        "kept = GameEngine.Components:Create() kept:Register()");
    GAF::GameEngine::SetCurrent(nullptr);
    delete engine;
    engine = nullptr;
    for (const char* call : {"never:Register()", "back:SetCompute(print)", "kept:Unregister()"})
        EXPECT_NE(state->DoString(call), 0) << call;
}

TEST_F(EngineTest, FramesMoveTheMusicPlayerToTheNextSong)
{
    SND::SoundManager* const sound = SND::SoundManager::GetInstance();
    SND::Testing::OpenNullDevice(*sound);
    // Passes of the stream thread by hand, frames by the engine.
    sound->GetStreamManager().SetRunning(false);
    const TST::TempDir dir;
    SND::Testing::WavShape shape;
    shape.bits = 8;
    shape.rate = 8000;
    shape.seconds = 0.2;
    dir.WriteFile("a.wav", SND::Testing::WavFile(shape));
    dir.WriteFile("b.wav", SND::Testing::WavFile(shape));
    SND::MusicPlayer& player = sound->GetMusicPlayer();
    player.SetEmitter(sound->GetEmitter("Music", false));
    player.SetDirectory(dir.Path());
    ASSERT_EQ(player.GetCount(), 2u);
    player.Play();
    const SND::AbstractSound* const first = player.GetCurrentSound();
    // The song plays in real time: a generous ceiling for a loaded machine.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (player.GetCurrentSound() == first && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sound->GetStreamManager().RunPass();
        engine->Update();
    }
    EXPECT_EQ(player.GetCurrentPosition(), 1);
    EXPECT_NE(player.GetCurrentSound(), first);
    EXPECT_TRUE(player.GetEmitter()->IsPlaying());
    sound->Shutdown();
    SND::SoundManager::ReleaseInstance();
}

TEST(ScreenshotNameTest, PrefixThenDateAndTime)
{
    std::tm local{};
    local.tm_year = 113;
    local.tm_mon = 7;
    local.tm_mday = 28;
    local.tm_hour = 15;
    local.tm_min = 24;
    local.tm_sec = 7;
    EXPECT_EQ(GAF::GameEngine::FormatScreenshotName("screen", local), "screen130828_1524_07");
}

TEST_F(EngineTest, MenuStateWithAFirstMenuNameWarnsOfTheSideEffect)
{
    TST::LogCapture capture;
    engine->SetMenuState("Options");
    EXPECT_TRUE(capture.Contains("Side effect : 'Options' set as first Menu.", "WARN"));
    EXPECT_EQ(&engine->GetNextState(), &engine->GetMenuState());
}

class RealTimeTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        timers = new GAF::RealTimeComponent(&clock);
        engine->AddComponent(timers);
        Run("RT = GameEngine.RealTime");
    }

    TST::ManualClock clock{1000.0};
    GAF::RealTimeComponent* timers = nullptr;
};

TEST_F(RealTimeTest, NumbersStartAtOneAndDueCallsRunOnce)
{
    Run("calls = 0\n"
        "first = RT:AddLuaCallback(function() calls = calls + 1 end, 0)\n"
        "second = RT:AddGameStateLuaCallback(function() calls = calls + 10 end, 2.9)");
    EXPECT_EQ(Number("first"), 1);
    EXPECT_EQ(Number("second"), 2);
    timers->Compute();
    EXPECT_EQ(Number("calls"), 1);
    clock.Advance(1);
    timers->Compute();
    EXPECT_EQ(Number("calls"), 1);
    clock.Advance(1);
    timers->Compute();
    timers->Compute();
    EXPECT_EQ(Number("calls"), 11);
    EXPECT_EQ(timers->GetNumEntries(), 0u);
}

TEST_F(RealTimeTest, FailingCallIsReportedOnceAndDoesNotBlockTheOthers)
{
    TST::LogCapture capture;
    Run("after = 0\n"
        "RT:AddLuaCallback(function() error('timer failure') end, 0)\n"
        "RT:AddLuaCallback(function() after = after + 1 end, 0)");
    timers->Compute();
    timers->Compute();
    EXPECT_EQ(Number("after"), 1);
    int reports = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.message.find("timer failure") != std::string::npos)
            ++reports;
    EXPECT_GE(reports, 1);
    EXPECT_EQ(timers->GetNumEntries(), 0u);
}

TEST_F(RealTimeTest, CallsAddedOrCancelledDuringTheWalk)
{
    Run("order = ''\n"
        "own = RT:AddLuaCallback(function() order = order .. 'a'; RT:CancelLuaCallback(own)\n"
        "  RT:AddLuaCallback(function() order = order .. 'c' end, 0) end, 0)\n"
        "RT:AddLuaCallback(function() order = order .. 'b' end, 0)");
    TST::LogCapture capture;
    timers->Compute();
    EXPECT_EQ(Text("order"), "abc");
    EXPECT_TRUE(capture.Contains("Unable to cancel CPU Delayed Action 1 (not found in list)", "INFO"));
}

// Scripts arm their next tick from every tick: that takes nothing from the
// collected heap once the list has its room.
TEST_F(RealTimeTest, ACallArmingItsNextTickTakesNoHeapBlock)
{
    Run("ticks = 0\n"
        "function Tick() ticks = ticks + 1 RT:AddLuaCallback(Tick, 1) end\n"
        "RT:AddLuaCallback(Tick, 1)");
    for (int i = 0; i < 3; ++i) {
        clock.Advance(1);
        timers->Compute();
    }
    const std::uint64_t before = SYS::GarbageCollector::CountBytesTakenOnThisThread();
    for (int i = 0; i < 50; ++i) {
        clock.Advance(1);
        timers->Compute();
    }
    EXPECT_EQ(SYS::GarbageCollector::CountBytesTakenOnThisThread() - before, 0u);
    EXPECT_EQ(Number("ticks"), 53);
    EXPECT_EQ(timers->GetNumEntries(), 1u);
}

TEST_F(RealTimeTest, GameStateCallsAreDroppedWhenLeavingAGameState)
{
    Run("kept = 0\ndropped = 0\n"
        "RT:AddGameStateLuaCallback(function() dropped = 1 end, 10000)\n"
        "RT:AddLuaCallback(function() kept = 1 end, 10000)");
    GAF::GameState game;
    GAF::State menu;
    engine->SetNextState(game);
    engine->Update();
    engine->SetNextState(menu);
    engine->Update();
    clock.Advance(10000);
    timers->Compute();
    EXPECT_EQ(Number("kept"), 1);
    EXPECT_EQ(Number("dropped"), 0);
}

TEST_F(RealTimeTest, BadArgumentsRaiseLuaErrors)
{
    EXPECT_NE(state->DoString("RT:AddLuaCallback(function() end, 'soon')"), 0);
    EXPECT_NE(state->DoString("RT:CancelLuaCallback('one')"), 0);
}

} // namespace
