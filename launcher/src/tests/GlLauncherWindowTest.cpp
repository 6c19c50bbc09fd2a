// The skinned launcher window on a real X display: it fades in, the areas
// show their hover, pressed and disabled images under the pointer moved by
// xdotool, and a released area does what its target says. Screens are read
// back with ImageMagick's import. Without a display the tests skip, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gd.h>
#include <gtest/gtest.h>

#include "platform/msgbox/MsgBox.h"
#include "launcher/src/tests/support/LauncherSession.h"

namespace {

const char kCaption[] = "Launcher Skin Check";

struct Rgb
{
    int r, g, b;
};

int MainColour(const Rgb& c)
{
    return gdTrueColor(c.r, c.g, c.b);
}

// The skin: 200 x 100 on the window, the areas' other images beside and below.
const Rgb kBackground = {60, 60, 60};
const Rgb kStart = {0, 0, 200};
const Rgb kStartHover = {0, 200, 0};
const Rgb kStartPressed = {200, 200, 0};
const Rgb kStartDisabled = {30, 30, 30};
const Rgb kClose = {200, 0, 0};
const Rgb kCloseHover = {200, 0, 200};

std::string PngBytes(gdImagePtr image)
{
    int size = 0;
    void* data = gdImagePngPtr(image, &size);
    std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(size));
    gdFree(data);
    return bytes;
}

void Fill(gdImagePtr image, int left, int top, int right, int bottom, const Rgb& colour)
{
    gdImageFilledRectangle(image, left, top, right, bottom, MainColour(colour));
}

std::string MainImage()
{
    gdImagePtr image = gdImageCreateTrueColor(300, 200);
    Fill(image, 0, 0, 299, 199, kBackground);
    Fill(image, 20, 20, 79, 59, kStart);
    Fill(image, 20, 120, 79, 159, kStartHover);
    Fill(image, 220, 20, 279, 59, kStartPressed);
    Fill(image, 220, 120, 279, 159, kStartDisabled);
    Fill(image, 120, 20, 179, 59, kClose);
    Fill(image, 120, 120, 179, 159, kCloseHover);
    const std::string bytes = PngBytes(image);
    gdImageDestroy(image);
    return bytes;
}

// Opaque but for a transparent corner.
std::string AlphaImage()
{
    gdImagePtr image = gdImageCreate(300, 200);
    for (int i = 0; i < 256; ++i)
        gdImageColorAllocate(image, i, i, i);
    gdImageFilledRectangle(image, 0, 0, 299, 199, 255);
    gdImageFilledRectangle(image, 0, 80, 19, 99, 0);
    const std::string bytes = PngBytes(image);
    gdImageDestroy(image);
    return bytes;
}

bool HasTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

// The ids of the shown windows of that exact name, one a line; empty when none is shown.
std::string ShownWindows(const std::string& name)
{
    return Output("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null");
}

class GlLauncherWindowTest : public LauncherTest::SessionTest
{
protected:
    void SetUp() override
    {
        if (!MsgBox::HasDisplay() || !HasTool("xdotool") || !HasTool("import")) {
            if (const char* required = std::getenv("Brisk_REQUIRE_GL"); required && std::string(required) == "1")
                FAIL() << "no X display, xdotool or import (Brisk_REQUIRE_GL=1)";
            GTEST_SKIP() << "needs an X display with xdotool and ImageMagick's import";
        }
        ReleaseKeys();
        server.Serve("/launcher/skin/main.png", MainImage());
        server.Serve("/launcher/skin/alpha.png", AlphaImage());
        const std::string xml = LauncherXml();
        const std::string skin =
            std::string("<interface size=\"200,100\" caption=\"") + kCaption +
            "\" main=\"skin/main.png\" alpha=\"skin/alpha.png\">"
            "<area coords=\"20,20,80,60\" deltas=\"200,0,0,100,200,100\" href=\"launcher:start\"/>"
            "<area coords=\"120,20,180,60\" deltas=\"0,100,0,100,0,100\" href=\"launcher:close\"/>"
            "</interface>";
        const std::size_t start = xml.find("<interface");
        const std::size_t end = xml.find("</interface>", start) + 12;
        server.Serve("/launcher/launcher.php", xml.substr(0, start) + skin + xml.substr(end));
        interfaceXml = xml.substr(0, start) + skin + xml.substr(end);
        windowed = true;
    }

    void TearDown() override
    {
        if (MsgBox::HasDisplay() && HasTool("xdotool"))
            ReleaseKeys();
    }

    // An Escape that closes the focused window can leave the display's key
    // down: xdotool presses it on the focused window, then fails to release
    // it on the window gone. Each new window would read it as pressed and
    // close at once, in this program or the next one on the display.
    static void ReleaseKeys() { (void)std::system("xdotool keyup Escape >/dev/null 2>&1"); }

    // Has the server been asked for the path?
    bool Asked(const std::string& path)
    {
        return LauncherTest::WaitUntil([&] { return server.CountFor(path) > 0; }, 30000);
    }

    // The window's top left on the screen, once it is mapped.
    bool FindWindow()
    {
        const bool found = LauncherTest::WaitUntil([&] {
            windowId = ShownWindows(kCaption);
            windowId = windowId.substr(0, windowId.find('\n'));
            return !windowId.empty();
        });
        if (!found)
            return false;
        const std::string geometry = Output("xdotool getwindowgeometry --shell " + windowId);
        const std::size_t x = geometry.find("X=");
        const std::size_t y = geometry.find("Y=");
        if (x == std::string::npos || y == std::string::npos)
            return false;
        left = std::atoi(geometry.c_str() + x + 2);
        top = std::atoi(geometry.c_str() + y + 2);
        return true;
    }

    // Colour of a window point as the screen shows it.
    Rgb ScreenAt(int x, int y)
    {
        const std::string shot = program.Join("screen.png");
        Rgb colour = {-1, -1, -1};
        if (std::system(("import -silent -window root " + shot + " 2>/dev/null").c_str()) != 0)
            return colour;
        FILE* file = std::fopen(shot.c_str(), "rb");
        if (!file)
            return colour;
        gdImagePtr image = gdImageCreateFromPng(file);
        std::fclose(file);
        if (!image)
            return colour;
        const int pixel = gdImageGetTrueColorPixel(image, left + x, top + y);
        colour = {gdTrueColorGetRed(pixel), gdTrueColorGetGreen(pixel), gdTrueColorGetBlue(pixel)};
        gdImageDestroy(image);
        return colour;
    }

    static bool Near(const Rgb& a, const Rgb& b)
    {
        return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
    }

    // Waits until the point shows the colour (the window redraws on its own time).
    bool Shows(int x, int y, const Rgb& expected, const char* what)
    {
        Rgb seen = {-1, -1, -1};
        if (LauncherTest::WaitUntil([&] { return Near(seen = ScreenAt(x, y), expected); }, 30000))
            return true;
        ADD_FAILURE() << "timed out waiting for " << what << ": at " << x << "," << y << " the screen shows " << seen.r << "," << seen.g << ","
                      << seen.b << ", not " << expected.r << "," << expected.g << "," << expected.b;
        return false;
    }

    void Xdotool(const std::string& arguments)
    {
        EXPECT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }
    // Escape pressed on the window and released on the display, which
    // outlives it; the press's status is not a result: it may have closed
    // the window already.
    void PressEscape()
    {
        const std::string command = "xdotool keydown --window " + windowId + " Escape >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
        ReleaseKeys();
    }
    // Escape to the focused window, which closes it: the closing is what is
    // waited for.
    void CloseWithEscape()
    {
        Xdotool("windowfocus --sync " + windowId);
        PressEscape();
        EXPECT_TRUE(LauncherTest::WaitUntil([&] { return ShownWindows(kCaption).empty(); }, 60000))
            << "timed out waiting for Escape to close the window";
    }
    void MoveTo(int x, int y)
    {
        Xdotool("mousemove " + std::to_string(left + x) + " " + std::to_string(top + y));
    }

    // Runs the session on this thread (the window thread) and drives it from another.
    void RunDriven(const std::function<void()>& drive)
    {
        ReleaseKeys();
        std::thread driver([&] {
            if (!FindWindow()) {
                ADD_FAILURE() << "no window named \"" << kCaption << "\" appeared";
                std::_Exit(1);
            }
            // The pointer starts outside (a previous session may have left it over an area).
            Xdotool("mousemove 0 0");
            drive();
        });
        Run();
        driver.join();
    }

    const std::string& ServedInterface() const { return interfaceXml; }

    std::string interfaceXml;
    std::string windowId;
    int left = 0;
    int top = 0;
};

TEST_F(GlLauncherWindowTest, TheSkinFadesInAndTheStartAreaStartsTheGame)
{
    RunDriven([&] {
        // Faded in: the skin's own colours; the alpha image's zero is black.
        Shows(5, 5, kBackground, "the skin");
        Shows(10, 90, {0, 0, 0}, "the transparent corner");
        // The feed has nothing to install: the start area becomes active.
        Shows(50, 40, kStart, "the active start area");
        Shows(150, 40, kClose, "the close area");
        MoveTo(150, 40);
        Shows(150, 40, kCloseHover, "the close area under the pointer");
        MoveTo(50, 40);
        Shows(50, 40, kStartHover, "the start area under the pointer");
        Shows(150, 40, kClose, "the close area once left");
        Xdotool("mousedown 1");
        Shows(50, 40, kStartPressed, "the pressed start area");
        Xdotool("mouseup 1");
    });
    const std::vector<std::string> lines = StartedLines();
    ASSERT_EQ(lines.size(), 3u) << "the released start area starts the game";
    EXPECT_EQ(lines[1], std::string("--passphrase=") + LUMEN_LAUNCH_PASSPHRASE);
    EXPECT_TRUE(log.Contains("Launcher window faded in after 17 ticks"));
    EXPECT_TRUE(log.Contains("Update Buttons: Start "));
}

TEST_F(GlLauncherWindowTest, TheCloseAreaAndEscapeEndWithoutAGame)
{
    // The update check is still under way: the start area stays disabled and cannot be pressed.
    const std::string xml = LauncherXml("<serverlist><server id=\"main\" title=\"Main\"><Name>Main</Name>"
                                        "<UpdateURL>" + server.Url("/slow.php") + "</UpdateURL></server></serverlist>");
    const std::string served = ServedInterface();
    server.Serve("/launcher/launcher.php", served.substr(0, served.find("<serverlist")) +
                                               xml.substr(xml.find("<serverlist")));
    server.ServeSlowly("/slow.php", "<rss><channel><title>Up to date</title></channel></rss>", 20, 500);
    RunDriven([&] {
        Shows(50, 40, kStartDisabled, "the inactive start area");
        MoveTo(50, 40);
        Xdotool("click 1");
        Shows(50, 40, kStartDisabled, "the inactive start area under the pointer");
        MoveTo(150, 40);
        Shows(150, 40, kCloseHover, "the close area under the pointer");
        Xdotool("click 1");
    });
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));

    server.Serve("/launcher/launcher.php", served);
    RunDriven([&] {
        Shows(50, 40, kStart, "the active start area");
        CloseWithEscape();
    });
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

TEST_F(GlLauncherWindowTest, PressingTheUpdateAreaMakesBothAreasInactiveUntilTheWorkerReports)
{
    const std::string xml = ServedInterface();
    std::string withUpdate = xml;
    const std::string close = "href=\"launcher:close\"";
    withUpdate.replace(withUpdate.find(close), close.size(), "href=\"launcher:update\"");
    const std::string deltas = "deltas=\"0,100,0,100,0,100\"";
    withUpdate.replace(withUpdate.find(deltas), deltas.size(), "deltas=\"0,100,0,100,100,100\"");
    withUpdate = withUpdate.substr(0, withUpdate.find("<serverlist")) +
                 "<serverlist><server id=\"main\" title=\"Main\"><Name>Main</Name><UpdateURL>" +
                 server.Url("/update.php") + "</UpdateURL></server></serverlist></launcher>";
    server.Serve("/launcher/launcher.php", withUpdate);
    // One package, unsigned: it is downloaded but never started.
    server.Serve("/patch_1006.zip", "package");
    server.Serve("/update.php", "<rss><channel><item><enclosure url=\"" + server.Url("/patch_1006.zip") +
                                    "\" length=\"7\" to=\"1006\"/></item></channel></rss>");
    RunDriven([&] {
        // Only the update area is active.
        Shows(50, 40, kStartDisabled, "the inactive start area");
        Shows(150, 40, kClose, "the active update area");
        MoveTo(150, 40);
        Shows(150, 40, kCloseHover, "the update area under the pointer");
        view.HoldBoxes(true);
        Xdotool("click 1");
        // The package is not started: the failure's box, then the window stays until Escape.
        EXPECT_TRUE(LauncherTest::WaitUntil([&] { return !view.Messages().empty(); }));
        Xdotool("windowfocus --sync " + windowId);
        // While the box is open the window takes no keys.
        Xdotool("key --window " + windowId + " Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(ShownWindows(kCaption).empty())
            << "Escape reached the window behind the box";
        view.HoldBoxes(false);
        // The box closes on the worker's side a moment later: an Escape that
        // comes before it is dropped, so press until the window goes.
        const bool closed = LauncherTest::WaitUntil([&] {
            if (ShownWindows(kCaption).empty())
                return true;
            PressEscape();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return ShownWindows(kCaption).empty();
        });
        if (!closed) {
            // The loop would never end: fail now rather than at the time-out.
            ADD_FAILURE() << "Escape did not close the window once the box had gone";
            std::_Exit(1);
        }
    });
    const std::vector<std::string> lines = log.Lines();
    const auto offered = std::find(lines.begin(), lines.end(), "Update Buttons:  Update\n");
    ASSERT_NE(offered, lines.end());
    const auto pressed = std::find(offered, lines.end(), "Update Buttons:  \n");
    ASSERT_NE(pressed, lines.end()) << "the press makes both areas inactive";
    const auto signature = std::find_if(pressed, lines.end(), [](const std::string& line) {
        return line.find("patch_1006") != std::string::npos;
    });
    EXPECT_NE(signature, lines.end()) << "the worker goes on with the package after the press";
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
}

TEST_F(GlLauncherWindowTest, TheServerTreeChoosesAndThePageIsShown)
{
    // Rows of 18 pixels from the tree's top + 1: the group, then its servers.
    const std::string xml =
        std::string("<launcher><interface size=\"200,100\" caption=\"") + kCaption +
        "\" main=\"skin/main.png\" alpha=\"skin/alpha.png\">"
        "<servertree coords=\"100,0,200,70\"/><iframe coords=\"100,70,200,100\" src=\"about:blank\"/>"
        "<area coords=\"20,20,80,60\" deltas=\"0,100,0,100,0,100\" href=\"launcher:close\"/></interface>"
        "<serverlist default=\"s2\"><group title=\"Europe\">"
        "<server id=\"s1\" title=\"One\"><Name>One</Name><UpdateURL>" + server.Url("/one.php") + "</UpdateURL></server>"
        "<server id=\"s2\" title=\"Two\"><Name>Two</Name><UpdateURL>" + server.Url("/two.php") + "</UpdateURL></server>"
        "</group></serverlist></launcher>";
    server.Serve("/launcher/launcher.php", xml);
    const std::string upToDate = "<rss><channel><title>Up to date</title></channel></rss>";
    server.Serve("/one.php", upToDate);
    server.Serve("/two.php", upToDate);
    const Rgb selected = {0, 120, 215};
    const Rgb white = {255, 255, 255};
    RunDriven([&] {
        // The list's default is selected, and checked.
        Shows(190, 46, selected, "the default server's row");
        Shows(190, 28, white, "the other server's row");
        EXPECT_TRUE(Asked("/two.php"));
        EXPECT_EQ(server.CountFor("/one.php"), 0u);
        // The group's row selects its first child.
        MoveTo(190, 10);
        Xdotool("click 1");
        Shows(190, 28, selected, "the group's first child");
        Shows(190, 46, white, "the row left");
        EXPECT_TRUE(Asked("/one.php"));
        // The embedded page (blank, white) in its rectangle.
        Shows(150, 85, white, "the embedded page");
        // Escape with the tree last clicked acts as the close area.
        CloseWithEscape();
    });
    EXPECT_FALSE(std::filesystem::exists(StartedFile()));
    EXPECT_TRUE(log.Contains("Server chosen: One"));
}

} // namespace

namespace {

// The splash picture's main colour and the popup's name.
const Rgb kSplash = {0x1F, 0x4E, 0x79};
const char kSplashName[] = "Lumenfield Park";

TEST_F(GlLauncherWindowTest, TheSplashShowsWhileTheInterfaceIsFetchedAndGoesOnceTheWindowHasFadedIn)
{
    // The splash fades in 3 s after the worker starts; the interface file is
    // held until the splash has been seen, however long that takes.
    server.ServeHeld("/launcher/launcher.php", ServedInterface());
    std::thread driver([&] {
        std::string splashId;
        const bool shown = LauncherTest::WaitUntil([&] {
            splashId = ShownWindows(kSplashName);
            splashId = splashId.substr(0, splashId.find('\n'));
            return !splashId.empty();
        }, 60000);
        if (!shown) {
            std::string lines;
            for (const std::string& line : log.Lines())
                lines += line;
            ADD_FAILURE() << "no splash appeared; the launcher's log:\n" << lines;
            std::_Exit(1);
        }
        const std::string geometry = Output("xdotool getwindowgeometry --shell " + splashId);
        left = std::atoi(geometry.c_str() + geometry.find("X=") + 2);
        top = std::atoi(geometry.c_str() + geometry.find("Y=") + 2);
        const int splashLeft = left, splashTop = top;
        Shows(5, 5, kSplash, "the splash");
        EXPECT_EQ(server.CountFor("/launcher/launcher.php"), 1u) << "the splash shows while the interface is fetched";
        EXPECT_EQ(server.CountFor("/update.php"), 0u) << "the splash comes before the window";
        EXPECT_FALSE(log.Contains("Launcher window")) << "the splash comes before the window";
        server.Release();

        if (!FindWindow()) {
            ADD_FAILURE() << "no window named \"" << kCaption << "\" appeared";
            std::_Exit(1);
        }
        EXPECT_TRUE(LauncherTest::WaitUntil([&] { return log.Contains("Launcher window faded in after 17 ticks"); }));
        EXPECT_TRUE(LauncherTest::WaitUntil([&] {
            return ShownWindows(kSplashName).empty();
        })) << "the splash is removed once the window has faded in";
        // The splash's corner lies outside the smaller launcher window: the bare screen now.
        const int windowLeft = left, windowTop = top;
        left = splashLeft;
        top = splashTop;
        EXPECT_TRUE(LauncherTest::WaitUntil([&] { return !Near(ScreenAt(5, 5), kSplash); }, 30000))
            << "timed out waiting for the splash to leave the screen";
        left = windowLeft;
        top = windowTop;
        Shows(5, 5, kBackground, "the skin");
        CloseWithEscape();
    });
    Run();
    driver.join();
    const std::vector<std::string> lines = log.Lines();
    const auto fades = std::find(lines.begin(), lines.end(), "Splash fades in\n");
    const auto fadedIn = std::find(fades, lines.end(), "Launcher window faded in after 17 ticks\n");
    const auto removed = std::find(fadedIn, lines.end(), "Splash removed\n");
    EXPECT_NE(removed, lines.end()) << "splash faded in, then the window, then the splash removed";
}

} // namespace
