// The ski sample from deliverable/: the built client runs the module
// headless, and the sample's script reports what the race engine answers.
#include <string>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "testsupport/SampleRun.h"

namespace {

TEST(AlpenaSampleRunTest, TheSampleRaceChecksTheEngineAndExits)
{
    TST::TempDir home;
    const TST::CommandRun run = TST::RunHeadlessSample(ALPENA_DELIVERABLE_DIR, ALPENA_CLIENT_PATH,
                                                       ALPENA_LAUNCH_PASSPHRASE, "Alpena", home.Path());
    EXPECT_EQ(TST::SampleTimeOut(run), "");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"sample: start trigger 0.20000000298023224", "sample: finish trigger 0",
                             "sample: waypoints 2", "sample: computing false", "sample: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("sample: race camera Chase"), std::string::npos) << run.output;
}

} // namespace
