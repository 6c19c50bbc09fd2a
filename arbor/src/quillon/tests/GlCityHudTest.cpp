// The city's overlays in the running client on a real X display: the sample
// level shows the city overlay, and the keys of Commands/GameCommands.xml
// (pressed with xdotool) switch to the character selection, the character
// creation, back to the city and to none. Each check reads a colour of the window's capture
// (ImageMagick's import) at a point computed from the rectangles the start
// script reads from the client. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gd.h>
#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"
#include "library/dev/src/testsupport/WaitUntil.h"

extern char** environ;

namespace {

const char kTitle[] = "LumenfieldPark";

struct Rgb
{
    int r, g, b;
};

// The button colours of deliverable/Interface/IngameElements.ui.
const Rgb kCityButton = {0x20, 0x60, 0xd0};
const Rgb kSelectButton = {0x30, 0xb0, 0x40};
const Rgb kCreateButton = {0xc0, 0x30, 0x90};
const Rgb kBlack = {0, 0, 0};

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
};

// One reading of the start script: the shown overlay (or "none"), its
// title's and its button's rectangles, at a tick.
struct Reading
{
    int tick = -1;
    std::string shown;
    Rect title, button;
};

bool HasTool(const char* tool)
{
    return TST::RunCommand(std::string("command -v ") + tool + " >/dev/null 2>&1").status == 0;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Every tick (100 ms of the real-time clock) the overlay shown, written whole
// into "hud"; "quit" ends the client (or the script's ceiling).
std::string StartScript(const std::string& dir)
{
    return "local dir = [==[" + dir + "]==]\n" + R"LUA(
local overlays = {
  { "InCityInterface", "cityTitle", "cityMap" },
  { "SelectCharacter", "selectTitle", "selectPlay" },
  { "CreateCharacter", "createTitle", "createDone" },
}
local function Has(file)
  local f = io.open(dir .. "/" .. file, "r")
  if f then f:close() return true end
  return false
end
local function Rect(w)
  return string.format("%d %d %d %d", w:GlobalPositionX(), w:GlobalPositionY(), w:GetWidth(), w:GetHeight())
end
local ticks, began = 0, os.time()
local function Tick()
  ticks = ticks + 1
  local text = "tick " .. ticks .. "\n"
  local main = GUI.Main
  for _, o in ipairs(overlays) do
    local root = main and main:Find(o[1])
    if root and root:GetWidth() > 0 then
      text = text .. "shown " .. o[1] .. "\ntitle " .. Rect(root:Find(o[2])) .. "\nbutton " .. Rect(root:Find(o[3])) .. "\n"
    end
  end
  local f = io.open(dir .. "/hud.part", "w")
  f:write(text)
  f:close()
  os.rename(dir .. "/hud.part", dir .. "/hud")
  -- A wall-clock ceiling, generous for a loaded machine.
  if Has("quit") or os.time() - began > 270 then
    StartGame("Exit")
  else
    GameEngine.RealTime:AddLuaCallback(Tick, 100)
  end
end
GameEngine.RealTime:AddLuaCallback(Tick, 100)
)LUA";
}

Rect ParseRect(std::istringstream& in)
{
    Rect r;
    in >> r.x >> r.y >> r.w >> r.h;
    return r;
}

class GlCityHudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !HasTool("xdotool") || !HasTool("import")) {
            if (const char* required = std::getenv("Brisk_REQUIRE_GL"); required && std::string(required) == "1")
                FAIL() << "no X display, xdotool or import (Brisk_REQUIRE_GL=1)";
            GTEST_SKIP() << "needs an X display with xdotool and ImageMagick's import";
        }
        // Private, or the client ignores it and serves its command socket in
        // the user's shared folder, where any other client's commands reach it.
        std::filesystem::permissions(home.MakeDir("runtime"), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        home.WriteFile("check.lua", StartScript(home.Path()));
        const std::string command =
            "cd " + ShellQuoted(LUMEN_DELIVERABLE_DIR) + " && exec env -u Brisk_D3D9_BACKEND HOME=" +
            ShellQuoted(home.Path()) + " XDG_RUNTIME_DIR=" + ShellQuoted(home.Join("runtime")) +
            " XDG_CONFIG_HOME=" + ShellQuoted(home.Join(".config")) + " XDG_DATA_HOME=" +
            ShellQuoted(home.Join(".local/share")) +
            " SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 " + ShellQuoted(LUMEN_CLIENT_PATH) +
            " " + ShellQuoted(std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE) +
            " --render-api d3d9 --window --width 1280 --height 720 --nomenu --firstlevel=Sample"
            " --run-script-at-start " + ShellQuoted(home.Join("check.lua")) + " >" +
            ShellQuoted(home.Join("client.log")) + " 2>&1";
        std::vector<std::string> args = {"/bin/sh", "-c", command};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Log() const { return home.ReadFile("client.log"); }

    Reading Read() const
    {
        Reading reading;
        std::istringstream lines(home.ReadFile("hud"));
        std::string line;
        reading.shown = "none";
        while (std::getline(lines, line)) {
            std::istringstream in(line);
            std::string key;
            in >> key;
            if (key == "tick")
                in >> reading.tick;
            else if (key == "shown")
                in >> reading.shown;
            else if (key == "title")
                reading.title = ParseRect(in);
            else if (key == "button")
                reading.button = ParseRect(in);
        }
        return reading;
    }

    // Waits for the overlay to be reported shown; the captures then wait for
    // it on the screen.
    bool WaitForShown(const std::string& name, Reading& reading)
    {
        return TST::WaitUntil(
            [&] {
                reading = Read();
                return reading.shown == name;
            },
            120000);
    }

    bool FindWindow()
    {
        return TST::WaitUntil(
            [&] {
                windowId = TST::RunCommand(std::string("xdotool search --onlyvisible --name '^") + kTitle +
                                           "$' 2>/dev/null")
                               .output;
                windowId = windowId.substr(0, windowId.find('\n'));
                return !windowId.empty();
            },
            120000);
    }

    gdImagePtr Capture()
    {
        const std::string shot = home.Join("shot.png");
        if (std::system(("import -silent -window " + windowId + " " + ShellQuoted(shot) + " 2>/dev/null").c_str()) != 0)
            return nullptr;
        FILE* file = std::fopen(shot.c_str(), "rb");
        if (!file)
            return nullptr;
        gdImagePtr image = gdImageCreateFromPng(file);
        std::fclose(file);
        return image;
    }

    static Rgb At(gdImagePtr image, int x, int y)
    {
        const int pixel = gdImageGetTrueColorPixel(image, x, y);
        return {gdTrueColorGetRed(pixel), gdTrueColorGetGreen(pixel), gdTrueColorGetBlue(pixel)};
    }

    static bool Near(const Rgb& a, const Rgb& b)
    {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }

    // Pixels of the rectangle far from black: the title's text.
    static int TextPixels(gdImagePtr image, const Rect& r)
    {
        int count = 0;
        for (int y = r.y; y < r.y + r.h; ++y)
            for (int x = r.x; x < r.x + r.w; ++x) {
                const Rgb c = At(image, x, y);
                count += c.r > 48 || c.g > 48 || c.b > 48;
            }
        return count;
    }

    // The button's corners inside its frame and its middle left show the
    // colour, and the title holds text; retried while the window redraws.
    void ExpectOverlay(const Reading& reading, const Rgb& colour, const char* what)
    {
        const Rect& b = reading.button;
        const std::vector<std::pair<int, int>> points = {
            {b.x + 3, b.y + 3}, {b.x + b.w - 4, b.y + b.h - 4}, {b.x + 6, b.y + b.h / 2}};
        std::string seen;
        int text = 0;
        const bool shown = TST::WaitUntil(
            [&] {
                gdImagePtr image = Capture();
                if (!image)
                    return false;
                bool all = true;
                seen.clear();
                for (const auto& [x, y] : points) {
                    const Rgb c = At(image, x, y);
                    seen += " (" + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(c.r) + "," +
                            std::to_string(c.g) + "," + std::to_string(c.b) + ")";
                    all = all && Near(c, colour);
                }
                text = TextPixels(image, reading.title);
                gdImageDestroy(image);
                return all && text > 20;
            },
            60000);
        EXPECT_TRUE(shown) << what << ": button " << b.x << "," << b.y << " " << b.w << "x" << b.h << " shows" << seen
                           << "; title text pixels " << text;
    }

    // The colour at a point, once it is that colour (or the last one seen).
    void ExpectColourAt(int x, int y, const Rgb& colour, const char* what)
    {
        Rgb seen = {-1, -1, -1};
        const bool shown = TST::WaitUntil(
            [&] {
                gdImagePtr image = Capture();
                if (!image)
                    return false;
                seen = At(image, x, y);
                gdImageDestroy(image);
                return Near(seen, colour);
            },
            60000);
        EXPECT_TRUE(shown) << what << ": at " << x << "," << y << " the window shows " << seen.r << "," << seen.g << ","
                           << seen.b;
    }

    // Holds the key down until the overlay is reported shown: the client reads
    // the keyboard's state once a frame, and a press shorter than a slow frame
    // is never seen.
    bool PressUntilShown(const char* key, const std::string& overlay, Reading& reading)
    {
        EXPECT_EQ(std::system(("xdotool windowfocus --sync " + windowId).c_str()), 0);
        EXPECT_EQ(std::system((std::string("xdotool keydown ") + key).c_str()), 0);
        const bool shown = WaitForShown(overlay, reading);
        EXPECT_EQ(std::system((std::string("xdotool keyup ") + key).c_str()), 0);
        return shown;
    }

    int WaitForExit()
    {
        int status = -1;
        const bool ended = TST::WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 120000);
        if (!ended)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    TST::TempDir home;
    pid_t pid = -1;
    std::string windowId;
};

TEST_F(GlCityHudTest, TheCityOverlayShowsOnTheLevelAndTheKeysSwitchTheOverlays)
{
    ASSERT_TRUE(FindWindow()) << "timed out waiting for a window named " << kTitle << "\n" << Log();
    Reading city;
    ASSERT_TRUE(WaitForShown("InCityInterface", city)) << "timed out waiting for the city overlay\n" << Log();
    ExpectOverlay(city, kCityButton, "the city overlay");

    // The keys switch; the previous overlay goes (the buttons share their place).
    const struct
    {
        const char* key;
        const char* overlay;
        Rgb button;
    } steps[] = {{"F6", "SelectCharacter", kSelectButton},
                 {"F7", "CreateCharacter", kCreateButton},
                 {"F5", "InCityInterface", kCityButton}};
    Reading last = city;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_TRUE(PressUntilShown(step.key, step.overlay, last))
            << "timed out waiting for " << step.key << " to show " << step.overlay << "\n" << Log();
        ExpectOverlay(last, step.button, step.overlay);
    }

    // None: where the last button was, the black of the sky again.
    Reading none;
    ASSERT_TRUE(PressUntilShown("F8", "none", none)) << "timed out waiting for F8 to hide the overlays\n" << Log();
    ExpectColourAt(last.button.x + 3, last.button.y + 3, kBlack, "no overlay");

    home.WriteFile("quit", "");
    EXPECT_EQ(WaitForExit(), 0) << Log();
    const std::string log = Log();
    for (const char* name : {"InCityInterface", "SelectCharacter", "CreateCharacter"})
        EXPECT_EQ(log.find(std::string("Unable to load widget '") + name + "'"), std::string::npos) << log;
}

} // namespace
