// The "GameEngine" table: what scripts reach of the engine.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <new>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/InitializerFactory.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/snd/tests/TestSounds.h"
#include "library/dev/src/gaf/tests/support/ScopedStarter.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Timer.h"
#include "library/dev/src/sys/Date.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/tests/support/NestedEntities.h"

namespace {

// Records where the engine asks for the back buffer to be saved.
class RecordingRenderer : public DPY::CountingRenderer
{
public:
    // The path is recorded before the answer is given, so a save reported as failed is listed as
    // well.
    bool SaveScreenshot(const std::string& path) override
    {
        paths.push_back(path);
        return saves;
    }

    std::vector<std::string> paths;
    bool saves = true;
};

// Replaces PostCompute with a counter, so a test can tell whether an engine call completed a
// compute step on the current state.
class CountingState : public GAF::GameState
{
public:
    void PostCompute() override { ++postComputes; }
    int postComputes = 0;
};

class PausableEngine : public GAFTest::TestEngine
{
public:
    using GAFTest::TestEngine::TestEngine;
    // Null stands for a game without a pause state. The flag is read at each call, so a test can
    // turn pausing on midway.
    GAF::State* GetPauseState() override { return hasPause ? &pause : nullptr; }

    bool hasPause = false;
    GAF::PauseState pause;
};

// The C library's heap, as a program of its own gives the parser.
class PlainHeap : public XERCES_CPP_NAMESPACE::MemoryManager
{
public:
    void* allocate(XMLSize_t size) override
    {
        // malloc may answer null for a size of zero, which the next check would take for exhausted
        // memory; one byte avoids that.
        void* const block = std::malloc(size ? size : 1);
        if (!block)
            throw std::bad_alloc();
        return block;
    }
    void deallocate(void* block) override { std::free(block); }
    // Exceptions take their memory from this heap too, so the whole parse stays on it.
    XERCES_CPP_NAMESPACE::MemoryManager* getExceptionMemoryManager() override { return this; }
};

// Seconds the same parser takes to refuse a file in a plain program: its own
// heap and its default expansion limit, no collector.
double PlainRefusalSeconds(const std::string& path)
{
    // Declared ahead of the parser so that it is destroyed after it: the parser gives its blocks
    // back to this heap in its destructor.
    PlainHeap heap;
    XERCES_CPP_NAMESPACE::SecurityManager security;
    XERCES_CPP_NAMESPACE::XercesDOMParser parser(nullptr, &heap);
    // Without a security manager the parser sets no limit on entity expansions and would work
    // through the whole document.
    parser.setSecurityManager(&security);
    XERCES_CPP_NAMESPACE::HandlerBase fatalThrows;
    // HandlerBase throws on a fatal error. With no handler set, parse would return normally and
    // the refusal would go unnoticed.
    parser.setErrorHandler(&fatalThrows);
    const auto start = std::chrono::steady_clock::now();
    bool refused = false;
    try {
        parser.parse(path.c_str());
    } catch (...) {
        refused = true;
    }
    // A time is only worth comparing if the parse ended in a refusal.
    EXPECT_TRUE(refused);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Gives the starter a name to know; no game is created from it.
class NoInitializerFactory : public GAF::InitializerFactory
{
public:
    GAF::GameInitializer* Create() override { return nullptr; }
};

// Builds a script state, a display core and a current engine for each test, and lets the test
// drive the engine through Lua. Results travel through Lua globals: Run executes a chunk that
// assigns them, and Global and Text read them back.
class GameEngineLuaTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { XML::Initialize(); }

    void SetUp() override
    {
        // The script state is made first and destroyed last, so the core and the engine live
        // entirely within its lifetime.
        state = LUA::CreateGlobalState();
        core = DPY::Core::GetInstance();
        DPY::Core::PeekInstance()->SetRenderer(new DPY::CountingRenderer);
        engine = new PausableEngine(initializer);
        // The engine is made current before Initialize, so code reached from there can already
        // find it.
        GAF::GameEngine::SetCurrent(engine);
        engine->Initialize();
    }

    void TearDown() override
    {
        // Cleared before the delete, so that the current engine is not a dangling pointer while
        // the destructor runs.
        GAF::GameEngine::SetCurrent(nullptr);
        delete engine;
        // Only tests that called Sound have a manager to close. It goes after the engine, which
        // may still hold a music emitter until then.
        if (holdsSound)
        {
            SND::SoundManager::PeekInstance()->Shutdown();
            SND::SoundManager::ReleaseInstance();
        }
        DPY::Core::ReleaseInstance();
        LUA::DestroyGlobalState();
    }

    // Runs the code inside pcall and returns the error message, or an empty string on success. The
    // code shares the global scope, so its plain assignments can be read afterwards. pcall catches
    // run-time errors only: a chunk that does not compile shows up as a non-zero DoString result
    // instead.
    std::string Error(const std::string& code)
    {
        const std::string guarded = "ok, message = pcall(function() " + code + " end)";
        EXPECT_EQ(state->DoString(guarded.c_str()), 0);
        return Global("ok").GetBoolean() ? std::string() : Global("message").ToString();
    }
    // The ASSERT leaves Run, not the calling test, which goes on after the recorded failure.
    void Run(const std::string& code) { ASSERT_EQ(Error(code), "") << code; }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }
    std::string Text(const char* name) { return Global(name).ToString(); }

    void SwitchTo(GAF::State& next)
    {
        engine->SetNextState(next);
        SwitchPending();
    }
    // SetNextState and the pause calls only note a target; the change happens in SwitchState. The
    // loop repeats until the next and the current state are the same object, and does nothing if
    // they already are.
    void SwitchPending()
    {
        while (&engine->GetNextState() != &engine->GetCurrentState())
            engine->SwitchState();
    }

    // Notes that the manager is in use, so that TearDown shuts it down. Tests without sound skip
    // both steps.
    SND::SoundManager& Sound()
    {
        holdsSound = true;
        return *SND::SoundManager::GetInstance();
    }

    // Declared before the engine pointer's user code runs: the engine is built on this object, and
    // being a member it outlives the delete in TearDown.
    GAFTest::EngineInitializer initializer;
    LuaPlus::LuaState* state = nullptr;
    DPY::Core* core = nullptr;
    PausableEngine* engine = nullptr;
    bool holdsSound = false;
    TST::TempDir temp;
};

TEST_F(GameEngineLuaTest, ScreenshotsAreSavedThroughTheRenderer)
{
    RecordingRenderer* const renderer = new RecordingRenderer;
    core->SetRenderer(renderer);
    const std::string dir = temp.Join("shots");
    TST::LogCapture capture;
    // Three ways to name the file: 'shot' gets .jpg added, 'shot.png' keeps its own extension, and
    // with no name one is generated.
    Run("named = GameEngine:TakeScreenshot('" + dir + "', 'shot')\n"
        "kept = GameEngine:TakeScreenshot('" + dir + "', 'shot.png')\n"
        "automatic = GameEngine:TakeScreenshot('" + dir + "')");
    EXPECT_EQ(Text("named"), dir + "/shot.jpg");
    EXPECT_EQ(Text("kept"), dir + "/shot.png");
    // The generated name is checked by its shape, since its digits differ from run to run:
    // screen010203_0405_06.jpg would match.
    EXPECT_TRUE(std::regex_match(Text("automatic"), std::regex(dir + "/screen\\d{6}_\\d{4}_\\d{2}\\.jpg")))
        << Text("automatic");
    // The script is told the same paths the renderer was given, in the same order.
    EXPECT_EQ(renderer->paths, (std::vector<std::string>{dir + "/shot.jpg", dir + "/shot.png", Text("automatic")}));
    EXPECT_TRUE(capture.Contains("Saved screenshot " + dir + "/shot.jpg", "INFO"));

    // Without arguments: the configured directory and the automatic name.
    const std::string pictures = temp.MakeDir("pictures");
    const std::string config = temp.WriteFile("brisk.cfg", "[General]\nScreenShotDir = " + pictures + "\n");
    // The options are loaded first, because InitializeScreenshotPath is what carries the
    // configured directory over to the engine's default.
    ASSERT_TRUE(initializer.GetOptions().Load(config));
    initializer.InitializeScreenshotPath();
    Run("default = GameEngine:TakeScreenshot()");
    EXPECT_TRUE(std::regex_match(Text("default"), std::regex(pictures + "/screen\\d{6}_\\d{4}_\\d{2}\\.jpg")))
        << Text("default");

    // From here the renderer reports failure: the script must get an empty text, not the path that
    // was tried.
    renderer->saves = false;
    Run("failed = GameEngine:TakeScreenshot('" + dir + "', 'lost')");
    EXPECT_EQ(Text("failed"), "");
    // Called with a dot, the engine is passed by hand as argument 1, so the table in the place of
    // the directory is argument 2.
    EXPECT_NE(Error("GameEngine.TakeScreenshot(GameEngine, {})").find("bad argument #2"), std::string::npos);
}

// The game time that plays stamp, advanced by hand.
class GameClock : public SYS::TimeSource
{
public:
    // The timer is the process's: a start may have left a frame limit or a
    // speed on it, which would bend the stamps.
    GameClock() : coefficient(SYS::Timer::Instance().GetCoefficient()),
                  maxFrameDuration(SYS::Timer::Instance().GetMaxFrameDuration())
    {
        // With a coefficient of 1 and no frame limit, an advance of 100 moves the stamps by
        // exactly 100.
        SYS::Timer::Instance().SetCoefficient(1.0f);
        SYS::Timer::Instance().SetMaxFrameDuration(0);
        // The source is set before Reset, so the timer starts from this clock's time and not from
        // the one it used before.
        SYS::Timer::Instance().SetTimeSource(this);
        SYS::Timer::Instance().Reset();
    }
    ~GameClock() override
    {
        // The timer lets go of this object first, since it is about to disappear; then the saved
        // speed and frame limit go back.
        SYS::Timer::Instance().SetTimeSource(nullptr);
        SYS::Timer::Instance().SetCoefficient(coefficient);
        SYS::Timer::Instance().SetMaxFrameDuration(maxFrameDuration);
    }
    void Reset() override {}
    double GetTime() override { return now; }
    void Advance(double ms)
    {
        // Changing the source alone is not enough for the stamps: the timer takes over the new
        // time in Update.
        now += ms;
        SYS::Timer::Instance().Update();
    }

private:
    // Both saved values are read in the initializer list, before the constructor body overwrites
    // them.
    const float coefficient;
    const uint32_t maxFrameDuration;
    double now = 0.0;
};

TEST_F(GameEngineLuaTest, MusicFollowsTheSetMusicRules)
{
    SND::SoundManager& sound = Sound();
    SND::Testing::OpenNullDevice(sound);
    SND::Testing::AddSilentSound(sound, "Theme");
    SND::Testing::AddSilentSound(sound, "Calm");
    // Local to the test, so the timer is restored before TearDown takes the engine and the sound
    // manager down.
    GameClock clock;
    Run("GameEngine:PlayMusic('Theme')");
    SND::Emitter* const music = engine->GetMusicEmitter();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetGroup()->GetName(), "BackMusicSource");
    EXPECT_EQ(music->GetSoundName(), "Theme");
    EXPECT_TRUE(music->IsPlaying());
    // The play stamp tells a restart from music left alone: it changes only when the emitter is
    // played again.
    const uint32_t first = music->GetPlayStamp();

    // The music already playing is left alone, unless a fade is running.
    clock.Advance(100);
    Run("GameEngine:PlayMusic('Theme')");
    // 100 ms have passed and the stamp is still the first one, so the second call did not restart
    // the music.
    EXPECT_EQ(engine->GetMusicEmitter()->GetPlayStamp(), first);
    sound.GetStreamManager().SetRunning(false);
    // Puts a fade on the playing emitter by hand, so that the same call as before now meets the
    // exception to the rule.
    SND::PlayingCallback::Start(music->GetSound(), music->GetFadeIn(), *music);
    Run("GameEngine:PlayMusic('Theme')");
    // The clock has not moved since the advance of 100, so a restart now is stamped first + 100.
    EXPECT_EQ(engine->GetMusicEmitter()->GetPlayStamp(), first + 100);

    // An empty name restarts the music that is there.
    clock.Advance(100);
    Run("GameEngine:PlayMusic('')");
    // Two advances of 100 make first + 200: the empty name did restart the music.
    EXPECT_EQ(engine->GetMusicEmitter()->GetPlayStamp(), first + 200);
    EXPECT_TRUE(engine->GetMusicEmitter()->IsPlaying());

    // Presetting puts the music in place without playing it. The script reads the state in the
    // same chunk, before anything else can start it.
    Run("GameEngine:PresetMusic('Calm') presetPlaying = GameEngine:GetMusicSource():IsPlaying()");
    EXPECT_FALSE(Global("presetPlaying").GetBoolean());
    EXPECT_EQ(engine->GetMusicEmitter()->GetSoundName(), "Calm");
    // Unpausing starts the preset music and pausing holds it again, so the emitter must end up
    // paused and still be the engine's.
    Run("GameEngine:UnpauseMusic() GameEngine:PauseMusic()");
    EXPECT_TRUE(engine->GetMusicEmitter()->IsPaused());

    // An unknown name stops the music and plays nothing.
    SND::Emitter* const calm = engine->GetMusicEmitter();
    Run("GameEngine:PlayMusic('Unknown') source = GameEngine:GetMusicSource()");
    EXPECT_EQ(engine->GetMusicEmitter(), nullptr);
    EXPECT_TRUE(calm->IsStopped());
    EXPECT_TRUE(Global("source").IsNil());

    Run("GameEngine:PlayMusic('Theme') GameEngine:StopMusic()");
    // StopMusic also drops the emitter; it does not merely silence it.
    EXPECT_EQ(engine->GetMusicEmitter(), nullptr);
    // Only the end is compared, as Lua may put the position of the call in front of the message.
    EXPECT_THAT(Error("GameEngine.PlayMusic(GameEngine, {})"),
                testing::EndsWith("bad argument #2 to 'PlayMusic' (bad argument)"));
}

TEST_F(GameEngineLuaTest, ReloadingSoundsReadsTheFilesAgainAndKeepsTheMusic)
{
    SND::SoundManager& sound = Sound();
    SND::Testing::OpenNullDevice(sound);
    // The handler stands in for a real decoder, as theme.wav below contains nothing but the four
    // letters RIFF.
    sound.RegisterSoundFormatHandler("Wav", new SND::Testing::SilentFormatHandler);
    const char* const definitions = "<RCC><qresource><sound name=\"Theme\"><file>theme.wav</file></sound>"
                                    "</qresource></RCC>";
    // No c.wav is written: reading a definition does not need the sound's file, and Click is not
    // played here.
    temp.WriteFile("Sounds/Sounds.xml",
                   "<RCC><qresource><sound name=\"Click\"><file>c.wav</file></sound></qresource></RCC>");
    temp.WriteFile("Music/Musics.xml", definitions);
    temp.WriteFile("Music/theme.wav", "RIFF");
    // The same definition as in the Music directory, so that Theme is met twice within one reload.
    temp.WriteFile("External/Music/Musics.xml", definitions);
    // The directories set below are relative and are looked up from here.
    TST::ScopedCurrentDir inside(temp.Path());
    initializer.SetDirectory("Sounds", "Sounds");
    initializer.SetDirectory("Music", "Music");
    initializer.SetDirectory("ExternalRoot", "External");
    // A script's definition is not in the files: reloading keeps it.
    sound.AddSoundProperties(sound.CreateBasicSoundProperties("Scripted", "Sounds", "scripted.wav"));
    TST::LogCapture capture;
    // The music starts between two reloads, so the second one has to bring its definition back
    // while it plays.
    Run("GameEngine:ReloadSounds() GameEngine:PlayMusic('Theme') GameEngine:ReloadSounds()");

    ASSERT_NE(engine->GetMusicEmitter(), nullptr);
    EXPECT_EQ(engine->GetMusicEmitter()->GetSoundName(), "Theme");
    EXPECT_TRUE(engine->GetMusicEmitter()->IsPlaying());
    // The external root's files first; its missing sounds file is skipped.
    const std::vector<std::string> once{"External/Music/Musics.xml", "Sounds/Sounds.xml", "Music/Musics.xml"};
    // Each reload adds its three files to the list, which is not cleared in between: six entries
    // after two reloads.
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(sound.GetLoadedDefinitionFiles(), twice);
    // Each name appears once, although Theme is defined in two files and both were read twice.
    EXPECT_EQ(sound.GetSoundNameList(), (std::vector<std::string>{"Click", "Scripted", "Theme"}));
    EXPECT_TRUE(capture.Contains("Registering an already existing sound property Theme", "ERROR"));
}

TEST_F(GameEngineLuaTest, SoundsPlayOnTheScriptGroup)
{
    SND::SoundManager& sound = Sound();
    SND::Testing::OpenNullDevice(sound);
    SND::Testing::AddSilentSound(sound, "Click");
    // The empty name is accepted without an error and adds no emitter, hence the count of 1 below.
    Run("GameEngine:PlaySound('Click') GameEngine:PlaySound('')");
    SND::EmitterGroup* const group = sound.FindGroup("Generic2DSource");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetEmitterCount(), 1u);
    // The reference is used across the stops and plays that follow, so the group has to keep this
    // emitter alive when it is stopped.
    SND::Emitter& emitter = **group->GetEmitters().begin();
    EXPECT_TRUE(emitter.IsPlaying());
    // Another sound's name must leave this one playing; only the matching name stops it.
    Run("GameEngine:StopNamedSounds('Other')");
    EXPECT_TRUE(emitter.IsPlaying());
    Run("GameEngine:StopNamedSounds('Click')");
    EXPECT_TRUE(emitter.IsStopped());
    Run("GameEngine:PlaySound('Click')");
    // The same emitter plays again: a stopped one is reused for the next sound.
    EXPECT_TRUE(emitter.IsPlaying());
    Run("GameEngine:StopSounds()");
    EXPECT_TRUE(emitter.IsStopped());
}

TEST_F(GameEngineLuaTest, StatesAndPauses)
{
    CountingState play;
    // The state needs its Lua table before it can be published as a global, since that table is
    // what scripts pass to SetNextState.
    play.CreateLuaTable(state);
    state->GetGlobals().SetObject("play", play.GetLuaObject());
    Run("GameEngine:SetNextState(play)");
    EXPECT_EQ(&engine->GetNextState(), &play);
    SwitchPending();
    Run("current = GameEngine:GetCurrentState()");
    // Scripts get back the very table they passed in, not a new wrapper around the state.
    EXPECT_EQ(Global("current"), play.GetLuaObject());

    // Nothing to switch to: ignored.
    Run("GameEngine:SetNextState({}) GameEngine:SetNextState(nil)");
    // Neither an empty table nor nil names a state; both calls return without an error and the
    // target stays as it was.
    EXPECT_EQ(&engine->GetNextState(), &play);

    // hasPause is still false, so there is no pause state to go to. The flag is read at once, and
    // the current state is checked again after any pending switch.
    Run("GameEngine:Pause() paused = GameEngine:IsInPause()");
    SwitchPending();
    EXPECT_FALSE(Global("paused").GetBoolean());
    EXPECT_EQ(&engine->GetCurrentState(), &play);

    engine->hasPause = true;
    Run("GameEngine:SwitchPause()");
    SwitchPending();
    // Asked in a chunk of its own, after the switch: a pause is only a pending target until then.
    Run("paused = GameEngine:IsInPause()");
    EXPECT_TRUE(Global("paused").GetBoolean());
    // From a pause, SwitchPause leads back to the state that was interrupted. Pause and Unpause
    // below make the same round trip by separate calls.
    Run("GameEngine:SwitchPause()");
    SwitchPending();
    EXPECT_EQ(&engine->GetCurrentState(), &play);
    Run("GameEngine:Pause()");
    SwitchPending();
    Run("GameEngine:Unpause()");
    SwitchPending();
    EXPECT_EQ(&engine->GetCurrentState(), &play);

    const int before = play.postComputes;
    Run("GameEngine:ForceRender()");
    // Forcing a render must not run the state's PostCompute.
    EXPECT_EQ(play.postComputes, before);
}

TEST_F(GameEngineLuaTest, ExitTargetsAreTheStartersFactories)
{
    // Registered by address, so it has to outlive the scoped starter; being static, it does.
    static NoInitializerFactory factory;
    GAFTest::ScopedStarter scoped;
    GAF::Starter& starter = scoped.Get();
    starter.RegisterInitializerFactory("EngineLuaTestGame", &factory);
    Run("known = GameEngine:CanExitTo('EngineLuaTestGame') unknown = GameEngine:CanExitTo('Nowhere')\n"
        "GameEngine:SetExitTarget('EngineLuaTestGame') GameEngine:SetMustExit()");
    EXPECT_TRUE(Global("known").GetBoolean());
    EXPECT_FALSE(Global("unknown").GetBoolean());
    // The target is stored on the engine and is also passed on to the starter, which uses it to
    // choose the next game.
    EXPECT_EQ(engine->GetExitTarget(), "EngineLuaTestGame");
    EXPECT_EQ(starter.GetNextInitializer(), "EngineLuaTestGame");
}

TEST_F(GameEngineLuaTest, PathsAddressesAndTheBuild)
{
    initializer.SetDirectory("Commands", "Data/Commands");
    // One chunk gathers all results in globals. The calls on its last line have no result to
    // check: it is enough that they raise no error.
    Run("commands = GameEngine:GetPath('Commands') unknown = GameEngine:GetPath('Nope')\n"
        "base, advert, update, cas = GameEngine:GetBaseUrl(), GameEngine:GetAdvertBaseUrl(), "
        "GameEngine:GetUpdateUrl(), GameEngine:GetCasUrl()\n"
        "download = GameEngine:GetDownloadBaseUrl('Quillon')\n"
        "versionCount = select('#', GameEngine:GetGameVersion())\n"
        "major, minor = GameEngine:GetGameVersion()\n"
        "year = GameEngine:GetBuildDate('%Y')\n"
        "resolution = GameEngine:GetCurrentResolution()\n"
        "accurate, delta, now = GameEngine:GetAccurateTime(), GameEngine:GetDeltaTime(), GameEngine:GetCurrentTime()\n"
        "GameEngine:AddMessage('note', true) GameEngine:UpdateMemoryInfos() GameEngine:ResetMemoryInfos()");
    EXPECT_EQ(Text("commands"), "Data/Commands");
    EXPECT_EQ(Text("unknown"), "");
    for (const char* name : {"base", "advert", "update", "cas", "download"}) {
        SCOPED_TRACE(name);
        // Addresses that are not configured reach the script as nil.
        EXPECT_TRUE(Global(name).IsNil());
    }
    // select('#') counts results even when they are nil, so this pins the call to exactly two
    // values.
    EXPECT_EQ(Global("versionCount").GetNumber(), 2);
    EXPECT_EQ(Global("major").GetNumber(), 0);
    EXPECT_EQ(Global("minor").GetNumber(), 1);
    EXPECT_EQ(Text("year"), std::to_string(SYS::Date().GetYear()));
    ASSERT_TRUE(Global("resolution").IsTable());
    // The script layer's 2D vector: x and y at 1 and 2.
    EXPECT_TRUE(Global("resolution")[1].IsNumber());
    EXPECT_TRUE(Global("resolution")[2].IsNumber());
    // A plain table without methods: scripts read the numbers by index.
    EXPECT_TRUE(Global("resolution").GetMetaTable().IsNil());
    EXPECT_TRUE(Global("accurate").IsNumber());
    EXPECT_TRUE(Global("now").IsNumber());
    EXPECT_TRUE(Global("GameEngine")["window"].IsTable());
    EXPECT_NE(Error("GameEngine.AddMessage(GameEngine, {})").find("bad argument #2"), std::string::npos);
    // A nil name is an argument error, unlike the unknown name above, which gives an empty text.
    EXPECT_NE(Error("GameEngine.GetPath(GameEngine, nil)").find("bad argument #2"), std::string::npos);
}

TEST_F(GameEngineLuaTest, CommonCommandsOnceLoaded)
{
    // Asking before the commands are loaded gives nil and no error. ReloadCommands is what fills
    // them in.
    Run("before = GameEngine:GetCommands()");
    EXPECT_TRUE(Global("before").IsNil());
    engine->ReloadCommands();
    Run("name = GameEngine:GetCommands():GetName()\n"
        "idle = IPT:GetIdleTime()\n"
        "joypads = #IPT.Joypads");
    EXPECT_EQ(Text("name"), "COMMON");
    // The input table is published with the commands.
    EXPECT_TRUE(Global("idle").IsNumber());
    EXPECT_EQ(Global("joypads").ToNumber(), 0);
}

TEST_F(GameEngineLuaTest, StyleSheetResultIsTheRootText)
{
    const std::string xml = temp.WriteFile("data.xml", "<items><item>lumen</item></items>");
    // The template matches the document root and joins "Hello " with the item's text, lumen. The
    // script gets the text of the result element without its tags.
    const std::string xsl = temp.WriteFile(
        "show.xsl", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:template match=\"/\"><result>Hello <xsl:value-of select=\"items/item\"/></result>"
                    "</xsl:template></xsl:stylesheet>");
    Run("text = GameEngine:InterpretXMLWithExternalStyleSheet('" + xml + "', '" + xsl + "')\n"
        "missing = GameEngine:InterpretXMLWithExternalStyleSheet('" + temp.Join("none.xml") + "', '" + xsl + "')");
    EXPECT_EQ(Text("text"), "Hello lumen");
    // A document that cannot be read gives nil and lets the script go on.
    EXPECT_TRUE(Global("missing").IsNil());
}

// Under incremental collection, as the client runs, a document of nested
// entities costs a script what it costs a plain program of the same parser:
// refused at the expansion limit (it took 20 times as long, the collector
// busy with the parser's large blocks).
TEST_F(GameEngineLuaTest, NestedEntitiesCostAScriptNoMoreThanAPlainParse)
{
    // The declarations leave the document type open, so it is closed here before the one element
    // that refers to the outermost entity.
    const std::string xml = temp.WriteFile("lolz.xml", XMLTEST::NestedEntityDeclarations("lolz") + "]>\n<lolz>&lol9;</lolz>\n");
    const std::string xsl = temp.WriteFile(
        "copy.xsl", "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                    "<xsl:template match=\"/\"><xsl:copy-of select=\".\"/></xsl:template></xsl:stylesheet>");
    // Measured before incremental collection is switched on, so the baseline is free of it.
    const double plain = PlainRefusalSeconds(xml);
    SYS::GarbageCollector::EnableIncremental();
    TST::LogCapture capture;
    const auto start = std::chrono::steady_clock::now();
    Run("laughs = GameEngine:InterpretXMLWithExternalStyleSheet('" + xml + "', '" + xsl + "')");
    const double script = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(Global("laughs").IsNil());
    // nil alone would also fit a missing file or a broken style sheet; the logged message shows
    // that the expansion limit ended the parse.
    bool limited = false;
    for (const TST::LogEntry& entry : capture.Entries())
        limited = limited || (entry.level == "FATAL" && entry.message.find("entity expansions") != std::string::npos);
    EXPECT_TRUE(limited) << capture.Dump();
    // Loosely: a busy machine slows both alike.
    EXPECT_LT(script, 3 * plain + 0.5) << "plain parse " << plain << " s";
}

// The browser must only ever get web addresses: a file or a program named by a
// script is not opened.
TEST_F(GameEngineLuaTest, OnlyWebAddressesAreOpened)
{
    const std::string opened = temp.Join("opened.txt");
    const std::string opener = temp.WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
    // Without the execute bit the search through PATH would pass over the script.
    chmod(opener.c_str(), 0755);
    const char* const path = std::getenv("PATH");
    // The test's directory comes first, so its opener is found before an installed one; the rest
    // of the path stays usable. The new value is put together before the variable changes.
    TST::ScopedEnv withOpener("PATH", (temp.Join("bin") + ":" + (path ? path : "/usr/bin:/bin")).c_str());
    TST::LogCapture capture;
    Run("GameEngine:LaunchWebBrowser('file:///etc/passwd')\n"
        "GameEngine:LaunchWebBrowser('" + opener + "')\n"
        "GameEngine:LaunchWebBrowser('https://example.test/news?id=3')");
    // Both the file: address and the bare program path are turned down, each with its own warning.
    EXPECT_EQ(capture.Count("LaunchWebBrowser opens http and https addresses only", "WARN"), 2);
    // The opener runs as a program of its own: a generous ceiling for its line.
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Looks every 10 ms and leaves as soon as there is text, so the 30 seconds are spent only when
    // nothing gets written.
    while (text.empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = temp.ReadFile("opened.txt");
    }
    // The whole file is compared: the accepted address is its only line, with the query passed on
    // unchanged.
    EXPECT_EQ(text, "https://example.test/news?id=3\n");
}

TEST_F(GameEngineLuaTest, CameraReadyClosesTheLoadingScreenShownOnTop)
{
    CountingState play;
    SwitchTo(play);
    GAF::LoadingScreen screen;
    // No loading screen is set yet, so the call has nothing to close and must not touch the state.
    Run("GameEngine:CameraReadyToDisplay()");
    EXPECT_EQ(play.postComputes, 0);

    engine->SetLoadingScreen(&screen);
    GUI::RootHandler& roots = GUI::WindowHandler::PeekInstance()->GetRootHandler();
    // The screen is made known to the engine and its dialog is put on top; the call acts when both
    // hold.
    roots.Push(&screen.GetDialog());
    Run("GameEngine:CameraReadyToDisplay()");
    // Closing the screen runs one PostCompute on the current state and takes the dialog off the
    // top.
    EXPECT_EQ(play.postComputes, 1);
    EXPECT_NE(roots.GetTop(), &screen.GetDialog());
    // The screen is still set but its dialog is no longer on top, so a repeated call does nothing
    // and the count stays at 1.
    Run("GameEngine:CameraReadyToDisplay()");
    EXPECT_EQ(play.postComputes, 1);
    // The screen is a local and is gone before TearDown deletes the engine, which must not keep a
    // pointer to it.
    engine->SetLoadingScreen(nullptr);
}

} // namespace
