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

#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

bool HasTool(const char* tool)
{
    return TST::RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").status == 0;
}

std::string Output(const std::string& command)
{
    return TST::RunCommand(command).output;
}

bool Exists(const std::string& path)
{
    return std::ifstream(path).good();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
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

struct Rgb
{
    int r = -1, g = -1, b = -1;
};

Rgb Pixel(const std::string& png, int x, int y)
{
    const std::string text = Output("convert '" + png + "' -crop 1x1+" + std::to_string(x) + "+" +
                                         std::to_string(y) + " +repage -depth 8 txt:- 2>/dev/null");
    Rgb pixel;
    const std::size_t open = text.find('(');
    if (open != std::string::npos)
        std::sscanf(text.c_str() + open, "(%d,%d,%d", &pixel.r, &pixel.g, &pixel.b);
    return pixel;
}

class GlCourtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        const bool drawable = display && *display && !(driver && (std::string(driver) == "dummy" ||
                                                                   std::string(driver) == "offscreen"));
        if (!drawable || !HasTool("xdotool") || !HasTool("xwd") || !HasTool("convert")) {
            if (const char* required = std::getenv("Brisk_REQUIRE_GL"); required && std::string(required) == "1")
                FAIL() << "no X display, xdotool, xwd or convert (Brisk_REQUIRE_GL=1)";
            GTEST_SKIP() << "needs an X display with xdotool, xwd and ImageMagick";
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
    ASSERT_TRUE(WaitFor([&] { return Exists(dir + "/court") || Exists(dir + "/status"); }, 90)) << ReadAll(log);
    ASSERT_TRUE(Exists(dir + "/court")) << ReadAll(log);

    const std::string window = Output("xdotool search --onlyvisible --name '^LumenfieldPark$' | head -1");
    ASSERT_FALSE(window.empty()) << "no shown window named LumenfieldPark";
    const std::string id = window.substr(0, window.find('\n'));
    const std::string png = dir + "/court.png";
    ASSERT_EQ(std::system(("xwd -silent -id " + id + " | convert xwd:- '" + png + "'").c_str()), 0);
    EXPECT_EQ(Output("identify -format '%wx%h' '" + png + "'"), "640x480");
    // The camera looks along +z from 1000 back and 100 up with a vertical
    // field of 60 degrees: the floor fills the bottom, and the avatar's box
    // at the origin shows above the floor between rows 262 and 283.
    const Rgb floor = Pixel(png, 320, 470);
    const Rgb avatar = Pixel(png, 320, 272);
    const Rgb sky = Pixel(png, 320, 10);
    EXPECT_TRUE(floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48)
        << "the floor at 320,470 is (" << floor.r << "," << floor.g << "," << floor.b << ")";
    EXPECT_TRUE(avatar.r >= 64 && avatar.r >= avatar.g + 48 && avatar.r >= avatar.b + 48)
        << "the avatar at 320,272 is (" << avatar.r << "," << avatar.g << "," << avatar.b << ")";
    EXPECT_LT(sky.g, 48) << "above the horizon: the background";

    // The window has the focus from its start, before the match's state
    // listens: hidden it loses it, shown and focused it has it back, each
    // reported once. Without a window manager xdotool moves the focus.
    const auto count = [&](const std::string& line) {
        const std::string text = ReadAll(log);
        int n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(std::system(("xdotool windowunmap --sync " + id).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return count("sample: focus deactivated") == 1; }, 20)) << ReadAll(log);
    EXPECT_EQ(std::system(("xdotool windowmap --sync " + id + " windowfocus --sync " + id).c_str()), 0);
    EXPECT_TRUE(WaitFor([&] { return count("sample: focus activated") == 1; }, 20)) << ReadAll(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(count("sample: focus deactivated"), 1);
    EXPECT_EQ(count("sample: focus activated"), 1);

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(WaitFor([&] { return Exists(dir + "/status"); }, 60)) << ReadAll(log);
    EXPECT_EQ(ReadAll(dir + "/status"), "0\n") << ReadAll(log);
    const std::string text = ReadAll(log);
    for (const char* line : {"sample: StartMatchOnline 7 3", "sample: IsPrimaryClient false", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
