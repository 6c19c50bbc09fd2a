// The soccer sample on a real X display: the built client starts the module
// with --nomenu, the court's floor and the avatar show through the court's
// camera, and the focus moved with xdotool reaches the sport's
// "OnWindowFocusDeactivated" and "OnWindowFocusActivated". Screens are read
// back with xwd and ImageMagick. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ScreenCheck.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WaitUntil.h"
#include "library/dev/src/testsupport/ToolRun.h"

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
    ASSERT_TRUE(TST::WaitUntil([&] { return FileExists(dir + "/court") || FileExists(dir + "/status"); },
                               TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the sample's checks to end\n" << ReadWholeFile(log);
    ASSERT_TRUE(FileExists(dir + "/court")) << "the run ended before its checks did\n" << ReadWholeFile(log);

    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty(); }, 60000))
        << "timed out waiting for a shown window named LumenfieldPark";
    const std::string png = dir + "/court.png";
    // The camera looks down at the pitch from 7 m up behind the near goal
    // with a vertical field of 60 degrees: the grass fills the bottom, the
    // court's avatar at the origin shows its blue shirt (120 up) at 320,250,
    // and the top rows are the sky, the module's background colour.
    TST::Rgb floor, avatar, sky;
    const auto isSky = [](const TST::Rgb& c) { return c.r >= 150 && c.g >= 180 && c.b >= 215 && c.b <= 255; };
    const auto shown = [&] {
        floor = PixelAt(png, 320, 470);
        avatar = PixelAt(png, 320, 250);
        sky = PixelAt(png, 320, 10);
        return floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 30 && avatar.b >= 64 &&
               avatar.b >= avatar.r + 48 && avatar.b >= avatar.g + 48 && isSky(sky);
    };
    EXPECT_TRUE(TST::WaitForCapture(id, png, shown)) << "timed out waiting for the court on the screen";
    EXPECT_EQ(Output("identify -format '%wx%h' '" + png + "'"), "640x480");
    EXPECT_TRUE(floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 30)
        << "the grass at 320,470 is (" << floor.r << "," << floor.g << "," << floor.b << ")";
    EXPECT_TRUE(avatar.b >= 64 && avatar.b >= avatar.r + 48 && avatar.b >= avatar.g + 48)
        << "the avatar's shirt at 320,250 is (" << avatar.r << "," << avatar.g << "," << avatar.b << ")";
    EXPECT_TRUE(isSky(sky)) << "above the horizon the sky (170 200 235) is (" << sky.r << "," << sky.g << "," << sky.b
                            << ")";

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
    EXPECT_TRUE(TST::WaitUntil([&] { return count("sample: focus deactivated") == 1; }, 60000))
        << "timed out waiting for \"sample: focus deactivated\"\n" << ReadWholeFile(log);
    EXPECT_EQ(std::system(("xdotool windowmap --sync " + id + " windowfocus --sync " + id).c_str()), 0);
    EXPECT_TRUE(TST::WaitUntil([&] { return count("sample: focus activated") == 1; }, 60000))
        << "timed out waiting for \"sample: focus activated\"\n" << ReadWholeFile(log);

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return FileExists(dir + "/status"); }, 120000))
        << "timed out waiting for the client to exit\n" << ReadWholeFile(log);
    EXPECT_EQ(ReadWholeFile(dir + "/status"), "0\n") << ReadWholeFile(log);
    // Over the whole run, each change of focus was reported once.
    EXPECT_EQ(count("sample: focus deactivated"), 1);
    EXPECT_EQ(count("sample: focus activated"), 1);
    const std::string text = ReadWholeFile(log);
    for (const char* line : {"sample: StartMatchOnline 7 3", "sample: IsPrimaryClient false", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
