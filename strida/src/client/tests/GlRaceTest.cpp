// The Strida race sample on a real X display, driven automatically: a capture
// during the race shows the red running track and the blue and the yellow runner in their lanes, each at the point the sample projects it to;
// the run reaches its result and ends with code 0. Without a display the
// test skips, unless Brisk_REQUIRE_GL=1 makes that a failure.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/RaceSampleCheck.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using GlSprintRaceTest = TST::HeldSampleTest;

TEST_F(GlSprintRaceTest, TheRaceShowsItsTrackAndCompetitorsAtTheirProjectedPoints)
{
    TST::RaceLook look;
    look.game = "Strida";
    look.windowTitle = "LumenfieldPark";
    look.mode = "race";
    look.competitors = {{"runnerBlue", [](const TST::Rgb& p) { return TST::Leads(p, 'b'); }}, {"runnerYellow", [](const TST::Rgb& p) { return p.r >= 90 && p.g >= 75 && p.b + 60 <= p.g; }}};
    look.track = [](const TST::Rgb& p) { return TST::Leads(p, 'r'); };
    look.partedPixels = 0;
    std::string log;
    TST::CheckRaceOnScreen(look, STRIDA_DELIVERABLE_DIR, STRIDA_CLIENT_PATH, STRIDA_LAUNCH_PASSPHRASE, out.Path(), pid, log);
    const std::string text = TST::ReadWholeFile(log);
    for (const char* line : {"race: Strida race: result", "race: 1. ", "race: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

} // namespace
