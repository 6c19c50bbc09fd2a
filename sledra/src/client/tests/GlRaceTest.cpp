// The Sledra race sample on a real X display, driven automatically: a capture
// during the time trial shows the blue iced track, the red sled and, beside it, the green ghost sled of the time trial, each at the point the sample projects it to;
// the ghost is the client's replay of the ghost file the race saved; the run
// reaches its result and ends with code 0. Without a display the
// test skips, unless Brisk_REQUIRE_GL=1 makes that a failure.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/RaceSampleCheck.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using GlSledRaceTest = TST::HeldSampleTest;

TEST_F(GlSledRaceTest, TheRaceShowsItsTrackAndCompetitorsAtTheirProjectedPoints)
{
    TST::RaceLook look;
    look.game = "Sledra";
    look.windowTitle = "LumenfieldPark";
    look.mode = "time trial";
    look.competitors = {{"sled", [](const TST::Rgb& p) { return TST::Leads(p, 'r'); }}, {"ghostSled", [](const TST::Rgb& p) { return TST::Leads(p, 'g'); }}};
    look.track = [](const TST::Rgb& p) { return TST::Leads(p, 'b'); };
    look.partedPixels = 30;
    std::string log;
    TST::CheckRaceOnScreen(look, SLEDRA_DELIVERABLE_DIR, SLEDRA_CLIENT_PATH, SLEDRA_LAUNCH_PASSPHRASE, out.Path(), pid, log);
    const std::string text = TST::ReadWholeFile(log);
    // The ghost shown is the client's replay of the file the race saved:
    // each replayed move put it where the race had been at that step.
    for (const char* line : {"race: ghost saved in ", "race: ghost loaded from ", " 0 differ from the recorded ones",
                             "race: Sledra time trial: result", "race: 1. ", "race: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

} // namespace
