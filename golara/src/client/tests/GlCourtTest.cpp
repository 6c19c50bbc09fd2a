// The soccer sample on a real X display: the built client starts the module
// with --nomenu, the court's floor and the avatar show through the court's
// camera, and the focus moved with xdotool reaches the sport's
// "OnWindowFocusDeactivated" and "OnWindowFocusActivated". Screens are read
// back with xwd and ImageMagick. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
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
#include "testsupport/WaitUntil.h"
#include "testsupport/ToolRun.h"

namespace {

std::string Output(const std::string& command)
{
    return TST::RunCommand(command).output;
}

using TST::FileExists;
using TST::PixelAt;
using TST::ReadWholeFile;

using GlCourtTest = TST::HeldSampleTest;

TEST_F(GlCourtTest, TheCourtShowsAndTheFocusReachesTheSport)
{
    const std::string dir = out.Path();
    // The sample holds its exit until the test has looked.
    pid = TST::StartHeldSample(GOLARA_DELIVERABLE_DIR, GOLARA_CLIENT_PATH, GOLARA_LAUNCH_PASSPHRASE, "Golara", dir);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    ASSERT_TRUE(TST::WaitUntil([&] { return FileExists(dir + "/court") || FileExists(dir + "/status"); }, 90000))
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
    EXPECT_TRUE(TST::WaitUntil([&] { return count("sample: focus deactivated") == 1; }, 20000)) << ReadWholeFile(log);
    EXPECT_EQ(std::system(("xdotool windowmap --sync " + id + " windowfocus --sync " + id).c_str()), 0);
    EXPECT_TRUE(TST::WaitUntil([&] { return count("sample: focus activated") == 1; }, 20000)) << ReadWholeFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(count("sample: focus deactivated"), 1);
    EXPECT_EQ(count("sample: focus activated"), 1);

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return FileExists(dir + "/status"); }, 60000)) << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(dir + "/status"), "0\n") << ReadWholeFile(log);
    const std::string text = ReadWholeFile(log);
    for (const char* line : {"sample: StartMatchOnline 7 3", "sample: IsPrimaryClient false", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
