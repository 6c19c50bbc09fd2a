// The athletics sample from deliverable/: the built client runs the module
// offline, headless, and the sample's script reports what the race placed.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

TEST(StridaSampleRunTest, TheSampleRaceRunsOfflineAndExits)
{
    TST::TempDir home;
    const std::string command = std::string("cd '") + STRIDA_DELIVERABLE_DIR + "' && env HOME='" + home.Path() +
                                "' XDG_RUNTIME_DIR='" + home.Path() + "' XDG_DATA_HOME='" + home.Path() +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy Brisk_START_GAME=Strida timeout 120 '" +
                                STRIDA_CLIENT_PATH + "' '--passphrase=" + STRIDA_LAUNCH_PASSPHRASE +
                                "' --nomenu 2>&1";
    const TST::CommandRun run = TST::RunCommand(command);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line :
         {"[ERROR Strida] - [Network] Connection to platform failed, initializing client anyway (for use in offline mode)",
          "[INFO Strida] - [Network] Connection failed.", "sample: loading ended", "sample: center 0 0 488",
          "sample: rail 25 0 0", "sample: commands table", "sample: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}

} // namespace
