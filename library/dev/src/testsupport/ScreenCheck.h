#pragma once

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace TST {

// What a test of the built client on an X display lacks ("" when it has it
// all): a display SDL draws on, xdotool, xwd and ImageMagick.
inline std::string MissingScreenTools()
{
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string video = driver ? driver : "";
    if (!display || !*display || video == "dummy" || video == "offscreen")
        return "no X display";
    for (const char* tool : {"xdotool", "xwd", "convert"})
        if (RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").status != 0)
            return std::string("no ") + tool;
    return "";
}

// Brisk_REQUIRE_GL=1 turns a missing display into a failure instead of a skip.
inline bool ScreenRequired()
{
    const char* required = std::getenv("Brisk_REQUIRE_GL");
    return required && std::string(required) == "1";
}

inline bool FileExists(const std::string& path)
{
    return std::ifstream(path).good();
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Rgb
{
    int r = -1, g = -1, b = -1;
};

// One pixel of an image file, read with ImageMagick; -1s when unreadable.
inline Rgb PixelAt(const std::string& image, int x, int y)
{
    const std::string text = RunCommand("convert '" + image + "' -crop 1x1+" + std::to_string(x) + "+" +
                                        std::to_string(y) + " +repage -depth 8 txt:- 2>/dev/null")
                                 .output;
    Rgb pixel;
    const std::size_t open = text.find('(');
    if (open != std::string::npos)
        std::sscanf(text.c_str() + open, "(%d,%d,%d", &pixel.r, &pixel.g, &pixel.b);
    return pixel;
}

// The first shown window of that title, "" when there is none.
inline std::string FindShownWindow(const std::string& title)
{
    const std::string found =
        RunCommand("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null | head -1").output;
    return found.substr(0, found.find('\n'));
}

// The window's content written to a PNG file; false when xwd or convert fails.
inline bool GrabWindow(const std::string& window, const std::string& png)
{
    return RunCommand("xwd -silent -id " + window + " | convert xwd:- '" + png + "'").status == 0;
}

// Captures the window into `png` until `shows` accepts the capture or
// `milliseconds` pass: a frame takes its time to reach the screen. False
// when no capture was accepted; `png` then holds the last one.
template <typename Shows>
bool WaitForCapture(const std::string& window, const std::string& png, Shows shows, int milliseconds = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (GrabWindow(window, png) && shows())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Starts the built client on a sample of `deliverable` with --nomenu in a
// 640x480 window, its output in dir/client.log and its exit code in
// dir/status (renamed into place, so it is never read half written). The
// sample holds its exit (SampleHoldExit): once its checks are done
// ("SampleDone") the file dir/court appears, and the run ends once dir/quit
// does (or after kHeldSampleCeilingSeconds). Answers the pid of the run, 0
// when it failed.
// The wall-clock ceiling on a held sample run, generous for a loaded machine.
constexpr int kHeldSampleCeilingSeconds = 270;

// `extraLua` runs first in the start script (a sample's options, the test's
// own watchers).
inline int StartHeldSample(const std::string& deliverable, const std::string& client, const std::string& passphrase,
                           const std::string& game, const std::string& dir, const std::string& extraLua = "")
{
    std::ofstream(dir + "/check.lua") << extraLua << "\nSampleHoldExit = true\n"
                                         "local dir = '" << dir << "'\n"
                                         "local function Has(f) local h = io.open(dir .. '/' .. f) "
                                         "if h then h:close() return true end return false end\n"
                                         "local began, told = os.time(), false\n"
                                         "local function Tick()\n"
                                         "  if SampleDone and not told then\n"
                                         "    told = true\n"
                                         "    io.open(dir .. '/court', 'w'):close()\n"
                                         "  end\n"
                                         "  if Has('quit') or os.time() - began > "
                                      << kHeldSampleCeilingSeconds
                                      << " then StartGame('Exit')\n"
                                         "  else GameEngine.RealTime:AddLuaCallback(Tick, 100) end\n"
                                         "end\n"
                                         "GameEngine.RealTime:AddLuaCallback(Tick, 100)\n";
    const std::string command =
        "cd '" + deliverable + "' && ( env -u Brisk_D3D9_BACKEND HOME='" + dir + "' XDG_RUNTIME_DIR='" + dir +
        "' XDG_DATA_HOME='" + dir + "' SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 Brisk_START_GAME=" +
        game + " '" + client + "' '--passphrase=" + passphrase +
        "' --render-api d3d9 --window --width 640 --height 480 --nomenu --run-script-at-start '" + dir +
        "/check.lua' >'" + dir + "/client.log' 2>&1; echo $? >'" + dir + "/status.part'; mv '" + dir +
        "/status.part' '" + dir + "/status' ) >/dev/null 2>&1 & echo $!";
    return std::atoi(RunCommand(command).output.c_str());
}

// A test of a sample run on screen: skipped without the display and tools
// (failed under Brisk_REQUIRE_GL=1); the run a test started is stopped after it.
class HeldSampleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string missing = MissingScreenTools();
        if (!missing.empty()) {
            if (ScreenRequired())
                FAIL() << missing << " (Brisk_REQUIRE_GL=1)";
            GTEST_SKIP() << "needs an X display with xdotool, xwd and ImageMagick: " << missing;
        }
    }

    void TearDown() override
    {
        if (pid > 0 && ::kill(pid, 0) == 0)
            ::kill(pid, SIGTERM);
    }

    TempDir out;
    int pid = 0;
};

} // namespace TST
