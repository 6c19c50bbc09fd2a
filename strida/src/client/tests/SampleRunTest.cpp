// The athletics sample from deliverable/: the built client runs the module
// offline, headless, and the sample's script reports what the race placed.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/SampleRun.h"

namespace {

TEST(StridaSampleRunTest, TheSampleRaceRunsOfflineAndExits)
{
    TST::TempDir home;
    // The race after the checks runs with its automatic driver and ends the run.
    ::setenv("Brisk_SAMPLE_AUTORACE", "1", 1);
    const TST::CommandRun run = TST::RunHeadlessSample(STRIDA_DELIVERABLE_DIR, STRIDA_CLIENT_PATH,
                                                       STRIDA_LAUNCH_PASSPHRASE, "Strida", home.Path());
    EXPECT_EQ(TST::SampleTimeOut(run), "");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"[ERROR Strida] - [Network] Connection to platform failed, initializing client anyway (for use in offline mode)",
          "[INFO Strida] - [Network] Connection failed.", "sample: loading ended", "sample: center 0 0 488",
          "sample: rail 25 0 0", "sample: commands table", "sample: done",
          "race: Strida race: go", "race: Blue finished in 5.200 s (step 520)",
          "race: Yellow finished in 5.330 s (step 533)", "race: 1. Blue 5.200 s", "race: 2. Yellow 5.330 s",
          "race: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

} // namespace
