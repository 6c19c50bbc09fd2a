// The tennis sample on a real X display: the built client starts the module
// with --nomenu, the court's floor shows through the court's camera while the
// tennis physics loop runs, and the run ends with code 0. Screens are read
// back with xwd and ImageMagick. Without a display the test skips, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/ScreenCheck.h"
#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"
#include "testsupport/WaitUntil.h"

namespace {

using GlTennisCourtTest = TST::HeldSampleTest;

TEST_F(GlTennisCourtTest, TheCourtShowsWhileThePhysicsLoopRuns)
{
    const std::string dir = out.Path();
    // The sample holds its exit until the test has looked.
    pid = TST::StartHeldSample(RACQEL_DELIVERABLE_DIR, RACQEL_CLIENT_PATH, RACQEL_LAUNCH_PASSPHRASE, "Racqel", dir);
    ASSERT_GT(pid, 0);
    const std::string log = dir + "/client.log";
    ASSERT_TRUE(TST::WaitUntil(
        [&] { return TST::FileExists(dir + "/court") || TST::FileExists(dir + "/status"); },
        TST::kHeldSampleCeilingSeconds * 1000))
        << "timed out waiting for the sample's checks to end\n" << TST::ReadWholeFile(log);
    ASSERT_TRUE(TST::FileExists(dir + "/court")) << "the run ended before its checks did\n" << TST::ReadWholeFile(log);

    std::string id;
    ASSERT_TRUE(TST::WaitUntil([&] { return !(id = TST::FindShownWindow("LumenfieldPark")).empty(); }, 60000))
        << "timed out waiting for a shown window named LumenfieldPark";
    const std::string png = dir + "/court.png";
    // The camera looks along +z from 1000 back and 100 up with a vertical
    // field of 60 degrees: the court's floor fills the bottom of the screen,
    // above the horizon is the background.
    TST::Rgb floor, sky;
    const auto shown = [&] {
        floor = TST::PixelAt(png, 320, 470);
        sky = TST::PixelAt(png, 320, 10);
        return floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48 && sky.g < 48;
    };
    EXPECT_TRUE(TST::WaitForCapture(id, png, shown)) << "timed out waiting for the court on the screen";
    EXPECT_EQ(TST::RunCommand("identify -format '%wx%h' '" + png + "'").output, "640x480");
    EXPECT_TRUE(floor.g >= 64 && floor.g >= floor.r + 48 && floor.g >= floor.b + 48)
        << "the floor at 320,470 is (" << floor.r << "," << floor.g << "," << floor.b << ")";
    EXPECT_LT(sky.g, 48) << "above the horizon: the background";

    std::ofstream(dir + "/quit").close();
    ASSERT_TRUE(TST::WaitUntil([&] { return TST::FileExists(dir + "/status"); }, 120000))
        << "timed out waiting for the client to exit\n" << TST::ReadWholeFile(log);
    EXPECT_EQ(TST::ReadWholeFile(dir + "/status"), "0\n") << TST::ReadWholeFile(log);
    const std::string text = TST::ReadWholeFile(log);
    for (const char* line : {"sample: component RacqelLevelComponent", "sample: UpdatePhysics dt 10", "sample: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

} // namespace
