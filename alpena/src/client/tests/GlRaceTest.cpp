// The Alpena race sample on a real X display, driven automatically: a capture
// during the time trial shows the snow slope, the red skier and, beside it, the green ghost skier of the time trial, each at the point the sample projects it to;
// the ghost is the client's replay of the ghost file the race saved; the run
// reaches its result and ends with code 0. Without a display the
// test skips, unless Brisk_REQUIRE_GL=1 makes that a failure.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/RaceSampleCheck.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using GlSkiRaceTest = TST::HeldSampleTest;

TEST_F(GlSkiRaceTest, TheRaceShowsItsTrackAndCompetitorsAtTheirProjectedPoints)
{
    TST::RaceLook look;
    look.game = "Alpena";
    look.windowTitle = "LumenfieldPark";
    look.mode = "time trial";
    look.competitors = {{"Player", [](const TST::Rgb& p) { return TST::Leads(p, 'r'); }}, {"ghostSkier", [](const TST::Rgb& p) { return TST::Leads(p, 'g'); }}};
    look.track = [](const TST::Rgb& p) { return p.r >= 150 && p.g >= 150 && p.b >= 150; };
    look.partedPixels = 30;
    std::string log;
    TST::CheckRaceOnScreen(look, ALPENA_DELIVERABLE_DIR, ALPENA_CLIENT_PATH, ALPENA_LAUNCH_PASSPHRASE, out.Path(), pid, log);
    const std::string text = TST::ReadWholeFile(log);
    // The ghost shown is the client's replay of the file the race saved:
    // each replayed move put it where the race had been at that step.
    for (const char* line : {"race: ghost saved in ", "race: ghost loaded from ", " 0 differ from the recorded ones",
                             "race: Alpena time trial: result", "race: 1. ", "race: done"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

} // namespace
