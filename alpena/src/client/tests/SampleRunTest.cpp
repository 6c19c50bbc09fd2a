// The ski sample from deliverable/: the built client runs the module
// headless, and the sample's script reports what the race engine answers.
#include <string>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "testsupport/ToolRun.h"

namespace {

TEST(AlpenaSampleRunTest, TheSampleRaceChecksTheEngineAndExits)
{
    TST::TempDir home;
    const std::string command = std::string("cd '") + ALPENA_DELIVERABLE_DIR + "' && env HOME='" + home.Path() +
                                "' XDG_RUNTIME_DIR='" + home.Path() + "' XDG_DATA_HOME='" + home.Path() +
                                "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy Brisk_START_GAME=Alpena timeout 120 '" +
                                ALPENA_CLIENT_PATH + "' '--passphrase=" + ALPENA_LAUNCH_PASSPHRASE +
                                "' --nomenu 2>&1";
    const TST::CommandRun run = TST::RunCommand(command);
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"sample: start trigger 0.20000000298023224", "sample: finish trigger 0",
                             "sample: waypoints 2", "sample: computing false", "sample: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("sample: race camera Chase"), std::string::npos) << run.output;
}

} // namespace
