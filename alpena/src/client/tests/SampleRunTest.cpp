// The ski sample from deliverable/: the built client runs the module
// headless, and the sample's script reports what the race engine answers.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"
#include "testsupport/SampleRun.h"

namespace {

TEST(AlpenaSampleRunTest, TheSampleRaceChecksTheEngineAndExits)
{
    TST::TempDir home;
    // The race after the checks, then the time trial against its ghost, run
    // with the automatic driver and end the run.
    ::setenv("Brisk_SAMPLE_AUTORACE", "1", 1);
    ::setenv("Brisk_SAMPLE_TIMETRIAL", "1", 1);
    const TST::CommandRun run = TST::RunHeadlessSample(ALPENA_DELIVERABLE_DIR, ALPENA_CLIENT_PATH,
                                                       ALPENA_LAUNCH_PASSPHRASE, "Alpena", home.Path());
    EXPECT_EQ(TST::SampleTimeOut(run), "");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"sample: start trigger 0.20000000298023224", "sample: finish trigger 0",
                             "sample: waypoints 2", "sample: computing false", "sample: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("sample: race camera Chase"), std::string::npos) << run.output;
    // The skier is raced by the ski physics, one of its 1/60 s steps a race
    // step, through both gates. The ghost shown at each step of the time
    // trial is where the race put the skier's body at that step: none
    // differs, and the hashes of the two runs of states are one.
    for (const char* line :
         {"race: Skier finished in 3.433 s (step 206)", "race: ghost recorded: 206 steps, 3.433 s, hash 5bcd69fd",
          "race: Alpena time trial: go", "race: 1. Ghost 3.433 s", "race: 2. Skier 3.533 s",
          "race: ghost replayed: 206 steps, 0 differ from the recorded ones, hash 5bcd69fd", "race: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find("missed gate"), std::string::npos) << run.output;
    // That ghost went through the match client: recorded, saved to a file in
    // the user's folder and replayed from that file.
    const std::string savedLine = "race: ghost saved in ";
    const std::size_t at = run.output.find(savedLine);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::size_t from = at + savedLine.size();
    const std::string file = run.output.substr(from, run.output.find('\n', from) - from);
    EXPECT_EQ(file.rfind(home.Path() + "/", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 7), ".replay") << file;
    EXPECT_TRUE(std::ifstream(file, std::ios::binary).good()) << file;
    EXPECT_NE(run.output.find("race: ghost loaded from " + file + ": Ski, "), std::string::npos) << run.output;
}

} // namespace
