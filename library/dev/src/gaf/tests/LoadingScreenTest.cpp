// The loading screen: its bar over the reference times of the last loading
// of the same name, the ".bar" files, its rationed yields and its widgets.
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gaf/LoadingState.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Label.h"
#include "library/dev/src/gui/ProgressBar.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseCursorManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/sys/Coroutine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/ManualClock.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// "LoadingScreenDialog" has every widget the screen looks for, while "Bare" has none and serves
// the missing widget test. The text "Loading..." matters too: it is what the label shows at the
// start and what Clean brings back.
const char* const kLoadingBar = R"(<?xml version="1.0"?>
<ui version="5.0">
 <widget class="QDialog" name="LoadingScreenDialog">
  <widget class="GUI::Frame" name="LoadingBackground">
   <property name="textureSet"><textures name="CityHall"/></property>
  </widget>
  <widget class="QLabel" name="LoadingTitle"/>
  <widget class="QLabel" name="Label"><property name="text"><string>Loading...</string></property></widget>
  <widget class="QProgressBar" name="ProgressBar"/>
 </widget>
 <widget class="QDialog" name="Bare"/>
</ui>
)";

// Runs a real screen inside the engine fixture, with time moved by hand and TMPDIR pointing into a
// temporary directory, so reference files of one test never meet those of another. Times come out
// exact because the clock moves only when a test advances it.
class LoadingScreenTest : public GAFTest::EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        uiPath = temp.WriteFile("Interface/LoadingBar.ui", kLoadingBar);
        screen.reset(new GAF::LoadingScreen(&clock));
        screen->Load(uiPath, "LoadingScreenDialog");
        ASSERT_NE(screen->GetRootWidget(), nullptr);
        // The signals are joined into one string, so a single comparison checks their order and
        // their number together.
        for (const char* signal : {"LoadingStart", "LoadingStep", "LoadingEnd"})
            screen->GetRootWidget()->Connect(signal, [this, signal] { signals += std::string(signal) + ";"; });
    }

    void TearDown() override
    {
        // The screen is destroyed while the engine of the base fixture still exists, and while the
        // string its signal handlers append to is still alive.
        screen.reset();
        EngineFixture::TearDown();
    }

    std::string LoadingDirectory() const { return SYS::JoinPath(SYS::GetTempPath(), "Loading"); }

    // Writes the bytes as given, which lets a test plant a damaged archive. The directory is
    // created here because no earlier loading may have made it.
    void WriteReference(const std::string& name, const std::string& content)
    {
        SYS::CreateDirectories(LoadingDirectory());
        std::ofstream(GAF::LoadingScreen::GetReferenceTimesPath(name), std::ios::binary) << content;
    }

    // Serializes with the screen's own writer and passes the text to the overload above. Callers
    // spell out the Times type to pick this overload. A failed assertion here leaves only this
    // helper, not the test that called it.
    void WriteReference(const std::string& name, const GAF::LoadingScreen::Times& times)
    {
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(GAF::LoadingScreen::WriteReferenceTimes(out, times, error)) << error;
        WriteReference(name, out.str());
    }

    GAF::LoadingScreen::Times ReadReference(const std::string& name)
    {
        std::ifstream in(GAF::LoadingScreen::GetReferenceTimesPath(name), std::ios::binary);
        GAF::LoadingScreen::Times times;
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a failure the test goes on with whatever was read.
        EXPECT_TRUE(GAF::LoadingScreen::ReadReferenceTimes(in, times, error)) << error;
        return times;
    }

    // What the screen asks of the bar; the bar itself clamps its fill to 0..1.
    float Shown() const
    {
        // The ratio may exceed 1: a value of 5 over a maximum of 4 gives 1.25.
        const GUI::ProgressBar* const bar = screen->GetProgressBar();
        return bar->GetValue() / bar->GetMaximum();
    }

    // Runs the body as a loading coroutine; the number of resumes it took.
    static int ResumesToFinish(const std::function<void()>& body)
    {
        SYS::Coroutine coroutine(body, "Test loading");
        int resumes = 0;
        // The first resume starts the body and each yield costs one more, so a body that yields
        // twice takes 3. The cap of 100 keeps a body that never ends from hanging the test.
        while (!coroutine.IsFinished() && resumes < 100) {
            coroutine.Resume();
            ++resumes;
        }
        return resumes;
    }

    TST::TempDir temp;
    // Built from the path of temp, so it has to be declared after it.
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    // The screen keeps the address of this clock, so the clock is declared before it and outlives
    // it.
    TST::ManualClock clock{1000.0};
    std::string uiPath;
    std::unique_ptr<GAF::LoadingScreen> screen;
    std::string signals;
};

// Without reference times the bar assumes 100 steps of equal size. The clock moves 5 ms before
// each of the three step changes, and those moments are what the file has to hold at the end.
TEST_F(LoadingScreenTest, FirstLoadingMovesLinearlyAndLeavesOneTimeAStep)
{
    TST::LogCapture capture;
    IPT::MouseCursorManager* const cursors = IPT::DeviceManager::GetInstance()->GetMouse().GetCursorManager();
    screen->Start("CityHall");
    EXPECT_TRUE(capture.Contains("No reference time for loading screen \"CityHall\" (No such file or directory)",
                                 "WARN", "Quarrow.GAF"))
        << capture.Dump();
    EXPECT_EQ(screen->GetStepCount(), 100u);
    EXPECT_EQ(Roots().GetTop(), &screen->GetDialog());
    EXPECT_EQ(SYS::GetLoadingTracker(), screen.get());
    // Checked first so that the comparison below cannot pass with two null cursors.
    ASSERT_NE(cursors->GetCurrentCursor(), nullptr);
    EXPECT_EQ(cursors->GetCurrentCursor(), cursors->Get("Wait"));
    EXPECT_EQ(screen->GetLabel()->GetText(), "Loading...");

    clock.Advance(5);
    // Goes through the global tracker, as loading code does, and moves from step 0 to step 1:
    // 1/100 of the bar.
    SYS::GetLoadingTracker()->Step();
    EXPECT_FLOAT_EQ(Shown(), 0.01f);
    clock.Advance(5);
    screen->SetStep(10);
    EXPECT_FLOAT_EQ(Shown(), 0.10f);

    clock.Advance(5);
    // Stop takes one final step, from 10 to 11, which accounts for the third LoadingStep signal
    // although the test itself moved the bar only twice.
    screen->Stop();
    EXPECT_TRUE(Roots().IsEmpty());
    EXPECT_NE(SYS::GetLoadingTracker(), screen.get());
    EXPECT_EQ(cursors->GetCurrentCursor(), cursors->Get("Default"));
    // The cursors pointer belongs to the device manager, so it must not be used past this line.
    IPT::DeviceManager::DestroyInstance();
    EXPECT_EQ(signals, "LoadingStart;LoadingStep;LoadingStep;LoadingStep;LoadingEnd;");

    // Steps 0 to 10 and the final step 11.
    const GAF::LoadingScreen::Times times = ReadReference("CityHall");
    // Times count from Start, not from the clock's 1000. Step 0 is at 0 and step 1 at 5; the jump
    // to step 10 gives steps 2 to 10 the same 10, and the final step is at 15.
    ASSERT_EQ(times.size(), 12u);
    EXPECT_DOUBLE_EQ(times[0], 0.0);
    EXPECT_DOUBLE_EQ(times[1], 5.0);
    EXPECT_DOUBLE_EQ(times[2], 10.0);
    EXPECT_DOUBLE_EQ(times[10], 10.0);
    EXPECT_DOUBLE_EQ(times[11], 15.0);
}

TEST_F(LoadingScreenTest, ReferenceTimesShapeTheBar)
{
    // Four entries make four steps, and the bar follows time rather than step number. Step 1 was
    // reached at 1000 of 4000 and shows 0.25, step 2 at 3000 shows 0.75, and step 3 at 4000 shows
    // 1. Past the last entry the step count decides: 4/4 is 1 and 5/4 is 1.25.
    WriteReference("Stadium", GAF::LoadingScreen::Times{0, 1000, 3000, 4000});
    TST::LogCapture capture;
    screen->Start("Stadium");
    EXPECT_EQ(capture.Count("No reference time for loading screen \"Stadium\" (No such file or directory)"), 0);
    EXPECT_EQ(screen->GetStepCount(), 4u);
    EXPECT_FLOAT_EQ(screen->GetProgressBar()->GetMaximum(), 4.0f);
    const float expected[] = {0.25f, 0.75f, 1.0f, 1.0f, 1.25f};
    for (uint32_t step = 1; step <= 5; ++step) {
        SCOPED_TRACE(step);
        screen->SetStep(step);
        EXPECT_FLOAT_EQ(Shown(), expected[step - 1]);
    }
}

TEST_F(LoadingScreenTest, JumpRecordsTheSameTimeForTheStepsItSkips)
{
    screen->Start("Jump");
    clock.Advance(100);
    screen->SetStep(1);
    clock.Advance(100);
    screen->SetStep(2);
    clock.Advance(300);
    screen->SetStep(5);
    // The move from step 2 to step 5 happens at 500, so the skipped steps 3 and 4 get 500 along
    // with step 5. Each step keeps an entry, and the index into the list stays the step number.
    EXPECT_EQ(screen->GetCurrentTimes(), (GAF::LoadingScreen::Times{0, 100, 200, 500, 500, 500}));

    // A script's huge step count cannot make it record billions of times.
    screen->SetMax(4000000000u);
    screen->SetFull();
    // Only the recorded times are bounded. The current step still reaches the full 4000000000,
    // which fits in 32 unsigned bits.
    EXPECT_LE(screen->GetCurrentTimes().size(), 70000u);
    EXPECT_EQ(screen->GetCurrentStep(), 4000000000u);
}

TEST_F(LoadingScreenTest, ForcedRendersYieldAtMostEveryFiftyMilliseconds)
{
    // Two renders 10 ms apart yield once; one 60 ms later yields again.
    const int resumes = ResumesToFinish([this] {
        screen->ForceRender();
        clock.Advance(10);
        screen->ForceRender();
        clock.Advance(60);
        screen->ForceRender();
    });
    // The first render yields, the one at 10 ms does not, and the one at 70 ms does. Two yields
    // plus the resume that started the body make 3.
    EXPECT_EQ(resumes, 3);

    // Outside a coroutine nothing yields (nor logs that it cannot).
    TST::LogCapture capture;
    // Moves past the 50 ms limit, so that only the absence of a coroutine can hold the yield back.
    clock.Advance(60);
    screen->ForceRender();
    EXPECT_FALSE(capture.Contains("Must be in a coroutine to yield")) << capture.Dump();
}

TEST_F(LoadingScreenTest, TextsRenderOnlyWhenTheyChangeWhileShown)
{
    screen->Start("Texts");
    // Two of these calls yield, hence 3 resumes. "Loading..." is already shown and "Quietly" asks
    // for no update, so the first yield comes from "Loudly" and the second from the first
    // "Stadium". The clock is advanced before each title so that the 50 ms limit cannot be what
    // suppresses the repeated one.
    const int resumes = ResumesToFinish([this] {
        screen->SetText("Loading...");
        screen->SetTextNoUpdate("Quietly");
        screen->SetText("Loudly");
        clock.Advance(60);
        screen->SetTitle("Stadium");
        clock.Advance(60);
        screen->SetTitle("Stadium");
    });
    EXPECT_EQ(resumes, 3);
    EXPECT_EQ(screen->GetLabel()->GetText(), "Loudly");
    EXPECT_EQ(screen->GetTitle()->GetText(), "Stadium");

    screen->Clean();
    EXPECT_EQ(screen->GetLabel()->GetText(), "Loading...");
    EXPECT_EQ(screen->GetLoadingName(), "");
}

TEST_F(LoadingScreenTest, BackgroundFollowsTheLoadingName)
{
    LuaPlus::LuaObject globals = state->GetGlobals();
    screen->RegisterLuaMethods(globals);
    // The handlers are added to the LoadingScreen table, so this has to run after
    // RegisterLuaMethods has created it.
    Run("called = ''\n"
        "function LoadingScreen.OnLoadingScreenFound() called = called .. 'found;' end\n"
        "function LoadingScreen.OnDefaultLoadingScreenFallback() called = called .. 'default;' end");
    GUI::Frame& background = *screen->GetBackground();
    TST::LogCapture capture;
    screen->SetBackgroundAccordingToName("CityHall");
    EXPECT_EQ(background.GetTextureSet(), SYS::Symbol::FromCString("CityHall"));
    screen->SetBackgroundAccordingToName("Nowhere");
    EXPECT_EQ(background.GetTextureSet(), GUI::Frame::DefaultTextureSet());
    EXPECT_EQ(Text("called"), "found;default;");
    EXPECT_TRUE(capture.Contains("Texture set Nowhere unavailable for loading screen, using default one", "INFO"));
    EXPECT_EQ(capture.Count("Texture set CityHall unavailable for loading screen, using default one"), 0);

    // A missing handler costs a warning and nothing more: the call still returns normally.
    Run("LoadingScreen.OnLoadingScreenFound = nil");
    screen->SetBackgroundAccordingToName("CityHall");
    EXPECT_TRUE(capture.Contains("No function named OnLoadingScreenFound in LoadingScreen table", "WARN"));
}

TEST_F(LoadingScreenTest, BadReferenceFilesGiveLinearProgress)
{
    // The fields after the signature are the archive version, the entry count, the item version
    // and the entries. The first row promises 4 entries and holds 2, so the read runs out of
    // input. Huge or negative counts have to end the same way, as a failed read and not as an
    // attempt to hold that many entries.
    const struct
    {
        const char* content;
        // Null when the file must be refused but the wording of the reason is not checked.
        const char* error;
    } cases[] = {
        {"22 serialization::archive 5 4 0 0 1000", "input stream error"},
        {"hello world", "invalid signature"},
        {"", "invalid signature"},
        {"22 serialization::archive 5 1000000000000 0 1 2", "input stream error"},
        {"18446744073709551615 serialization::archive 5 1 0 0", "invalid signature"},
        {"22 serialization::archive 5 2 0 nan 1", nullptr},
        {"22 serialization::archive 5 2 0 1e999 1", nullptr},
        {"22 serialization::archive 250 1 0 0", nullptr},
        {"22 serialization::archive 5 -1 0 1 2 3", "input stream error"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.content);
        WriteReference("Broken", row.content);
        TST::LogCapture capture;
        screen->LoadReferenceTimes("Broken");
        const std::string prefix = "No reference time for loading screen \"Broken\" (";
        std::string warning;
        // Other messages may be logged as well, so the warning is picked by level and prefix. The
        // reason in brackets is compared only afterwards.
        for (const TST::LogEntry& entry : capture.Entries())
            if (entry.level == "WARN" && entry.message.compare(0, prefix.size(), prefix) == 0)
                warning = entry.message;
        ASSERT_FALSE(warning.empty()) << capture.Dump();
        if (row.error) {
            EXPECT_EQ(warning, prefix + row.error + ")");
        }
        // A refused file leaves no partial times behind. The screen falls back to 100 equal steps,
        // which puts step 3 at 0.03.
        EXPECT_TRUE(screen->GetReferenceTimes().empty());
        EXPECT_EQ(screen->GetStepCount(), 100u);
        EXPECT_FLOAT_EQ(screen->GetProgressFraction(3), 0.03f);
    }
}

TEST_F(LoadingScreenTest, EqualFirstAndLastTimesMoveTheBarLinearly)
{
    // The times span 7 - 7 = 0, so they cannot be used as a divisor. The step count takes over:
    // step 1 of 3 gives 1/3. The single entry below is the same case with one step, going from 0
    // to 1/1.
    WriteReference("Flat", GAF::LoadingScreen::Times{7, 7, 7});
    screen->LoadReferenceTimes("Flat");
    EXPECT_EQ(screen->GetStepCount(), 3u);
    EXPECT_FLOAT_EQ(screen->GetProgressFraction(1), 1.0f / 3.0f);
    WriteReference("Single", GAF::LoadingScreen::Times{0});
    screen->LoadReferenceTimes("Single");
    EXPECT_FLOAT_EQ(screen->GetProgressFraction(0), 0.0f);
    EXPECT_FLOAT_EQ(screen->GetProgressFraction(1), 1.0f);
}

TEST_F(LoadingScreenTest, ArchivesOfVersionFiveAndOfThisBoostBothRead)
{
    WriteReference("Old", "22 serialization::archive 5 4 0 0 1000.5 3000 4000\n");
    EXPECT_EQ(ReadReference("Old"), (GAF::LoadingScreen::Times{0, 1000.5, 3000, 4000}));

    // 0.1 and 1/3 have no exact binary form, so the exact comparison passes only if enough digits
    // are written for each double to be read back unchanged.
    const GAF::LoadingScreen::Times precise{0, 0.1, 1.0 / 3.0, 123456.789012345678};
    WriteReference("Precise", precise);
    EXPECT_EQ(ReadReference("Precise"), precise);
    // Whatever archive version this Boost writes: the signature, the count,
    // the item version and the entries, with no class header between.
    std::ifstream in(GAF::LoadingScreen::GetReferenceTimesPath("Precise"));
    std::vector<std::string> tokens{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    // Two tokens for the signature, one each for the archive version, the count and the item
    // version, and four entries make 9. A class header would add more. The version in tokens[2] is
    // left unchecked because it depends on the Boost in use.
    ASSERT_EQ(tokens.size(), 9u);
    EXPECT_EQ(tokens[0] + " " + tokens[1], "22 serialization::archive");
    EXPECT_EQ(tokens[3], "4");
    EXPECT_EQ(tokens[4], "0");
}

TEST_F(LoadingScreenTest, NamesStayInsideTheLoadingDirectory)
{
    // Slashes, backslashes and line breaks each become one underscore, while dots, blanks and
    // brackets stay. "../../escape" therefore turns into ".._.._escape", a plain file name. Even
    // ".." can stay, since the suffix makes it "...bar".
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {
        {"CityHall", "CityHall"},
        {"City Hall-2.v1 (night)", "City Hall-2.v1 (night)"},
        {"../../escape", ".._.._escape"},
        {"a\\b", "a_b"},
        {"line\nbreak", "line_break"},
        {"..", ".."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GAF::LoadingScreen::ToSafeFileName(row.name), row.file);
        EXPECT_EQ(GAF::LoadingScreen::GetReferenceTimesPath(row.name),
                  SYS::JoinPath(LoadingDirectory(), std::string(row.file) + ".bar"));
    }

    // Repeats the check through a real loading, where Stop writes the file under the converted
    // name.
    screen->Start("../../escape");
    screen->Stop();
    EXPECT_TRUE(std::ifstream(SYS::JoinPath(LoadingDirectory(), ".._.._escape.bar")).good());
    EXPECT_FALSE(std::ifstream(temp.Join("escape.bar")).good());
}

TEST_F(LoadingScreenTest, UnwritableReferenceFileIsOnlyLogged)
{
    // A plain file now occupies the directory's name, so the directory cannot be made and the
    // reference file cannot be opened. Stop must still return normally.
    std::ofstream(LoadingDirectory()) << "a file where the directory should be";
    TST::LogCapture capture;
    screen->Start("Blocked");
    screen->Stop();
    const std::string prefix = "Could not write reference time in \"" + GAF::LoadingScreen::GetReferenceTimesPath("Blocked");
    bool logged = false;
    // Only the start of the message is compared, because what follows the path is not fixed by
    // this test.
    for (const TST::LogEntry& entry : capture.Entries())
        logged = logged || (entry.level == "WARN" && entry.message.compare(0, prefix.size(), prefix) == 0);
    EXPECT_TRUE(logged) << capture.Dump();
}

TEST_F(LoadingScreenTest, MissingWidgetsAreReportedAndSkipped)
{
    TST::LogCapture capture;
    GAF::LoadingScreen bare(&clock);
    bare.Load(uiPath, "Bare");
    for (const char* pattern : {"Label", ".*Title$", ".*Background.*", "ProgressBar"})
        EXPECT_TRUE(capture.Contains(std::string("Widget::Find failed on pattern ") + pattern + "; WidgetName='Bare'",
                                     "ERROR"))
            << pattern;
    // Each call reaches for a widget that was not found. None may fail, and the loading must still
    // run from Start to Stop.
    bare.Start("Bare");
    bare.SetText("Nothing to show it");
    bare.SetStep(3);
    bare.SetBackgroundAccordingToName("Bare");
    bare.Stop();
    EXPECT_EQ(bare.GetLabel(), nullptr);

    // A screen file that cannot be read leaves an empty dialog.
    GAF::LoadingScreen none(&clock);
    none.Load(temp.Join("Interface/Missing.ui"), "LoadingScreenDialog");
    EXPECT_EQ(none.GetRootWidget(), nullptr);
}

TEST_F(LoadingScreenTest, LuaTable)
{
    LuaPlus::LuaObject globals = state->GetGlobals();
    screen->RegisterLuaMethods(globals);
    screen->Start("CityHall");
    // SetMax replaces the 100 default steps with 20, and IncrementStep moves from step 0 to step
    // 1. SetFull further down then jumps to the maximum, 20.
    Run("name = LoadingScreen:GetLoadingName()\nLoadingScreen:SetMax(20)\nLoadingScreen:IncrementStep()\n"
        "LoadingScreen:ForceRenderNoCompute()\nLoadingScreen:SetText('From Lua')");
    EXPECT_EQ(Text("name"), "CityHall");
    EXPECT_EQ(screen->GetStepCount(), 20u);
    EXPECT_EQ(screen->GetCurrentStep(), 1u);
    EXPECT_EQ(screen->GetLabel()->GetText(), "From Lua");
    EXPECT_NE(Fail("LoadingScreen:SetMax('many')").find("bad argument"), std::string::npos);
    Run("LoadingScreen:SetFull()");
    EXPECT_EQ(screen->GetCurrentStep(), 20u);
    // No Stop was called, yet the screen is no longer the global loading tracker once the bar is
    // full.
    EXPECT_NE(SYS::GetLoadingTracker(), screen.get());
}

TEST_F(LoadingScreenTest, LoadingStateDrivesTheScreen)
{
    GAF::LoadingState loading;
    loading.CreateLuaTable(state);
    loading.SetLoadingScreen(screen.get());
    loading.SetLoadingName("Harbour");
    // The first update enters the state, which starts the screen under the name set above. The
    // second one runs the loading to its end, and switching to another state then takes the screen
    // down.
    engine->SetNextState(loading);
    engine->Update();
    EXPECT_EQ(screen->GetLoadingName(), "Harbour");
    EXPECT_EQ(screen->GetStepCount(), 100u);
    EXPECT_EQ(Roots().GetTop(), &screen->GetDialog());
    engine->Update();

    GAF::State next;
    engine->SetNextState(next);
    engine->Update();
    EXPECT_TRUE(Roots().IsEmpty());
    // The end of the loading fills the bar at step 100 and Stop adds step 101, so the ratio is
    // 101/100. Steps 0 to 101 make the 102 recorded times below.
    EXPECT_FLOAT_EQ(Shown(), 1.01f);
    // Step 0, the full bar at 100 and the final step.
    EXPECT_EQ(ReadReference("Harbour").size(), 102u);
}

// A load that pushes a screen of its own over the loading screen (the level's
// overlay) leaves that screen up: the loading screen leaves from under it,
// quietly; one that is no longer on the stack is no fault either.
TEST_F(LoadingScreenTest, StopLeavesAScreenPushedOverItAndLogsNoError)
{
    GUI::Root overlay;
    TST::LogCapture capture;
    screen->Start("Harbour");
    Roots().Push(&overlay);
    screen->Stop();
    EXPECT_EQ(Roots().GetTop(), &overlay);
    EXPECT_FALSE(Roots().Contains(&screen->GetDialog()));
    // The overlay is a local of this test, so the test takes it off the stack itself. That also
    // leaves the stack empty for the second case.
    Roots().Pop();

    screen->Start("Harbour");
    // Removes the loading dialog before Stop, which then finds nothing of its own on the stack.
    Roots().Pop();
    screen->Stop();
    EXPECT_TRUE(Roots().IsEmpty());
    for (const TST::LogEntry& entry : capture.Entries())
        EXPECT_NE(entry.level, "ERROR") << entry.message;
}

} // namespace
