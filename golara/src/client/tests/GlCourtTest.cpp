// The soccer sample on a real X display: the built client starts the module
// with --nomenu, the court's floor and the avatar show through the court's
// camera, and the focus moved with xdotool reaches the sport's
// "OnWindowFocusDeactivated" and "OnWindowFocusActivated". Screens are read
// back with xwd and ImageMagick. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/ScreenCheck.h"
#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

std::string Output(const std::string& command)
{
    return TST::RunCommand(command).output;
}

// Polls every 100 ms, at most `seconds`.
template <class Condition>
bool WaitFor(Condition condition, int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

using TST::FileExists;
using TST::PixelAt;
using TST::ReadWholeFile;

class GlCourtTest : public ::testing::Test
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

TEST_F(GlCourtTest, TheCourtShowsAndTheFocusReachesTheSport)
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
        std::string("cd '") + GOLARA_DELIVERABLE_DIR + "' && ( env -u Brisk_D3D9_BACKEND HOME='" + dir +
        "' XDG_RUNTIME_DIR='" + dir + "' XDG_DATA_HOME='" + dir +
        "' SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 Brisk_START_GAME=Golara '" +
        GOLARA_CLIENT_PATH + "' '--passphrase=" + GOLARA_LAUNCH_PASSPHRASE +
        "' --render-api d3d9 --window --width 640 --height 480 --nomenu --run-script-at-start '" + dir +
        "/check.lua' >'" + dir + "/client.log' 2>&1; echo $? >'" + dir + "/status' ) >/dev/null 2>&1 & echo $!";
    pid = std::atoi(Output(command).c_str());
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir + "/court") || FileExists(dir + "/status"); }, 90))
        << ReadWholeFile(log);
    ASSERT_TRUE(FileExists(dir + "/court")) << ReadWholeFile(log);

    const std::string id = TST::FindShownWindow("LumenfieldPark");
    ASSERT_FALSE(id.empty()) << "no shown window named LumenfieldPark";
    const std::string png = dir + "/court.png";
    ASSERT_TRUE(TST::GrabWindow(id, png));
    EXPECT_EQ(Output("identify -format '%wx%h' '" + png + "'"), "640x480");
    // The camera looks along +z from 1000 back and 100 up with a vertical
    // field of 60 degrees: the floor fills the bottom, and the avatar's box
    // at the origin shows above the floor between rows 262 and 283.
    const TST::Rgb floor = PixelAt(png, 320, 470);
    const TST::Rgb avatar = PixelAt(png, 320, 272);
    const TST::Rgb sky = PixelAt(png, 320, 10);
    EXPECT_TRUE(floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48)
        << "the floor at 320,470 is (" << floor.r << "," << floor.g << "," << floor.b << ")";
    EXPECT_TRUE(avatar.r >= 64 && avatar.r >= avatar.g + 48 && avatar.r >= avatar.b + 48)
        << "the avatar at 320,272 is (" << avatar.r << "," << avatar.g << "," << avatar.b << ")";
    EXPECT_LT(sky.g, 48) << "above the horizon: the background";

    // The window has the focus from its start, before the match's state
    // listens: hidden it loses it, shown and focused it has it back, each
    // reported once. Without a window manager xdotool moves the focus.
    const auto count = [&](const std::string& line) {
        const std::string text = ReadWholeFile(log);
        int n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(std::system(("xdotool windowunmap --sync " + id).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return count("sample: focus deactivated") == 1; }, 20)) << ReadWholeFile(log);
    EXPECT_EQ(std::system(("xdotool windowmap --sync " + id + " windowfocus --sync " + id).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return count("sample: focus activated") == 1; }, 20)) << ReadWholeFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(count("sample: focus deactivated"), 1);
    EXPECT_EQ(count("sample: focus activated"), 1);

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir + "/status"); }, 60)) << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(dir + "/status"), "0\n") << ReadWholeFile(log);
    const std::string text = ReadWholeFile(log);
    for (const char* line : {"sample: StartMatchOnline 7 3", "sample: IsPrimaryClient false", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
