// The tennis sample on a real X display: the built client starts the module
// with --nomenu, the court's floor shows through the court's camera while the
// tennis physics loop runs, and the run ends with code 0. Screens are read
// back with xwd and ImageMagick. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/ScreenCheck.h"
#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

// Polls every 100 ms, at most `seconds`.
template <class Condition>
bool WaitForSeconds(Condition condition, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

class GlTennisCourtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = TST::MissingScreenTools();
        if (!missing.empty()) {
            if (TST::ScreenRequired())
                FAIL() << missing << " (Brisk_REQUIRE_GL=1)";
            GTEST_SKIP() << "needs an X display with xdotool, xwd and ImageMagick: " << missing;
        }
    }

    void TearDown() override
    {
        if (pid > 0 && ::kill(pid, 0) == 0)
            ::kill(pid, SIGTERM);
    }

    TST::TempDir out;
    int pid = 0;
};

TEST_F(GlTennisCourtTest, TheCourtShowsWhileThePhysicsLoopRuns)
{
    const std::string dir = out.Path();
    // Holds the sample's exit until the test has looked, then ends the run.
    std::ofstream(dir + "/check.lua") << "SampleHoldExit = true\n"
                                         "local dir = '" << dir << "'\n"
                                         "local function Has(f) local h = io.open(dir .. '/' .. f) "
                                         "if h then h:close() return true end return false end\n"
                                         "local ticks, shown = 0, 0\n"
                                         "local function Tick()\n"
                                         "  ticks = ticks + 1\n"
                                         "  if SampleDone then shown = shown + 1 end\n"
                                         "  if shown == 3 then io.open(dir .. '/court', 'w'):close() end\n"
                                         "  if Has('quit') or ticks > 600 then StartGame('Exit')\n"
                                         "  else GameEngine.RealTime:AddLuaCallback(Tick, 100) end\n"
                                         "end\n"
                                         "GameEngine.RealTime:AddLuaCallback(Tick, 100)\n";
    const std::string command =
        std::string("cd '") + RACQEL_DELIVERABLE_DIR + "' && ( env -u Brisk_D3D9_BACKEND HOME='" + dir +
        "' XDG_RUNTIME_DIR='" + dir + "' XDG_DATA_HOME='" + dir +
        "' SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 Brisk_START_GAME=Racqel '" +
        RACQEL_CLIENT_PATH + "' '--passphrase=" + RACQEL_LAUNCH_PASSPHRASE +
        "' --render-api d3d9 --window --width 640 --height 480 --nomenu --run-script-at-start '" + dir +
        "/check.lua' >'" + dir + "/client.log' 2>&1; echo $? >'" + dir + "/status' ) >/dev/null 2>&1 & echo $!";
    pid = std::atoi(TST::RunCommand(command).output.c_str());
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    ASSERT_TRUE(WaitForSeconds(
        [&] { return TST::FileExists(dir + "/court") || TST::FileExists(dir + "/status"); }, 90))
        << TST::ReadWholeFile(log);
    ASSERT_TRUE(TST::FileExists(dir + "/court")) << TST::ReadWholeFile(log);

    const std::string id = TST::FindShownWindow("LumenfieldPark");
    ASSERT_FALSE(id.empty()) << "no shown window named LumenfieldPark";
    const std::string png = dir + "/court.png";
    ASSERT_TRUE(TST::GrabWindow(id, png));
    EXPECT_EQ(TST::RunCommand("identify -format '%wx%h' '" + png + "'").output, "640x480");
    // The camera looks along +z from 1000 back and 100 up with a vertical
    // field of 60 degrees: the court's floor fills the bottom of the screen,
    // above the horizon is the background.
    const TST::Rgb floor = TST::PixelAt(png, 320, 470);
    const TST::Rgb sky = TST::PixelAt(png, 320, 10);
    EXPECT_TRUE(floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48)
        << "the floor at 320,470 is (" << floor.r << "," << floor.g << "," << floor.b << ")";
    EXPECT_LT(sky.g, 48) << "above the horizon: the background";

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(WaitForSeconds([&] { return TST::FileExists(dir + "/status"); }, 60)) << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
    const std::string text = TST::ReadWholeFile(log);
    for (const char* line : {"sample: component RacqelLevelComponent", "sample: UpdatePhysics dt 10", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
