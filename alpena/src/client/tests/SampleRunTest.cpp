// The ski sample from deliverable/: the built client runs the module
// headless, and the sample's script reports what the race engine answers.
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alpena/src/common/Actions.h"
#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/SampleRun.h"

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
          "race: Alpena time trial: go", "race: 1. Ghost 3.433 s", "race: 2. Skier 3.583 s",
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

// Each line of the run that begins with `prefix`, from the prefix on.
std::vector<std::string> LinesOf(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (std::size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
        lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}

// The session's races run on one skier, each from the reset: with the same
// inputs each one is the first again, to the step and the state.
TEST(AlpenaSampleRunTest, ThreeRacesOfOneSessionWithTheSameInputsGiveTheSameTime)
{
    TST::TempDir home;
    ::setenv("Brisk_SAMPLE_AUTORACE", "1", 1);
    ::unsetenv("Brisk_SAMPLE_TIMETRIAL");
    ::setenv("Brisk_SAMPLE_RACES", "3", 1);
    const TST::CommandRun run = TST::RunHeadlessSample(ALPENA_DELIVERABLE_DIR, ALPENA_CLIENT_PATH,
                                                       ALPENA_LAUNCH_PASSPHRASE, "Alpena", home.Path());
    ::unsetenv("Brisk_SAMPLE_RACES");
    EXPECT_EQ(TST::SampleTimeOut(run), "");
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> finishes = LinesOf(run.output, "race: Skier finished in ");
    // The race lines first: a report may keep only the start of the message.
    std::string races;
    for (const std::string& line : LinesOf(run.output, "race: "))
        races += line + "\n";
    ASSERT_EQ(finishes.size(), 3u) << races << "\n" << run.output;
    EXPECT_EQ(finishes[0], "race: Skier finished in 3.433 s (step 206)");
    for (const char* race : {"race 1 of 3: ", "race 2 of 3: ", "race 3 of 3: "})
        EXPECT_NE(run.output.find(std::string("race: ") + race + "206 steps, 3.433 s, hash 5bcd69fd"),
                  std::string::npos)
            << race << "\n" << run.output;
}

// A skier who never reaches the finish (stuck across the slope) does not
// keep the race running for good: at the race's time-out he did not finish.
TEST(AlpenaSampleRunTest, ARaceStillRunningAtItsTimeOutEndsWithoutAFinish)
{
    TST::TempDir home;
    ::setenv("Brisk_SAMPLE_AUTORACE", "1", 1);
    ::unsetenv("Brisk_SAMPLE_TIMETRIAL");
    ::setenv("Brisk_SAMPLE_TIMEOUT", "2", 1);
    const TST::CommandRun run = TST::RunHeadlessSample(ALPENA_DELIVERABLE_DIR, ALPENA_CLIENT_PATH,
                                                       ALPENA_LAUNCH_PASSPHRASE, "Alpena", home.Path());
    ::unsetenv("Brisk_SAMPLE_TIMEOUT");
    EXPECT_EQ(TST::SampleTimeOut(run), "");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* line : {"race: Skier did not finish (time-out, 2 s)", "race: 1. Skier DNF", "race: done"})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find("race: Skier finished in"), std::string::npos) << run.output;
}

// A ghost file forged with the header's words and performance saying 0.017 s,
// and moves (one a step, as the sample records them) of the given positions.
void ForgeGhost(const std::string& path, int moves, const std::function<SPM::V3d(int)>& position)
{
    GhostAndReplay::Ghost ghost;
    ghost.header.sport = "Ski";
    ghost.header.ghostName = "Best run";
    ghost.header.gameMap = "Slope";
    ghost.header.gameType = "TimeTrial";
    ghost.header.performanceInMs = 17;
    ghost.header.additionalInfos = "steps 1 finish 001 hash 00000000";
    ghost.startDate = 100000;
    for (int k = 1; k <= moves; ++k) {
        const std::uint64_t date = ghost.startDate + static_cast<std::uint64_t>(std::lround(k * 1000.0 / 60.0));
        const Alpena::Common::MoveAction move(7, date, position(k), SPM::V3d(780, -195, 0), SPM::V3d(0, 1, 0),
                                              SPM::V3d(1, 0, 0), 0, 0, 0);
        NET::Data record;
        NET::Serializer::ToData(move, record);
        std::string bytes(1, static_cast<char>(Alpena::Common::kMoveAction));
        bytes.append(record.GetBytes(), record.GetSize());
        ghost.messages.push_back({date, {static_cast<char>(NFW::Client::kActionMessage),
                                         NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data())}});
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    GhostAndReplay::WriteGhost(out, ghost);
}

// The time trial times a ghost by its replayed run, whatever its header
// says: a straight run down the slope is ranked by the step its states
// cross the finish; a run of states that are no states never finishes.
TEST(AlpenaSampleRunTest, AGhostIsTimedByItsMovesNotByItsHeader)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        const char* name;
        std::function<SPM::V3d(int)> position;
        const char* ghostLine;
        std::vector<const char*> ranking;
    };
    // 13 units a step from the start line at -950: past the finish (900) at step 143.
    const auto straight = [](int k) { return SPM::V3d(-950.0f + 13.0f * k, 237.5f - 3.25f * k, 0.0f); };
    // 8.62 a step: past it at step 215, the sample skier's own finish.
    const auto alongside = [](int k) { return SPM::V3d(-950.0f + 8.62f * k, 237.5f - 2.155f * k, 0.0f); };
    const Row rows[] = {
        {"a lying header", straight, "race: Ghost finished in 2.383 s (step 143)", {"race: 1. Ghost 2.383 s"}},
        {"NaN and 3e38 positions",
         [nan](int k) { return k % 2 ? SPM::V3d(nan, nan, nan) : SPM::V3d(3e38f, 3e38f, 3e38f); },
         "race: Ghost did not finish", {"race: 2. Ghost DNF"}},
        {"a tie shares the place", alongside, "race: Ghost finished in 3.583 s (step 215)",
         {"race: 1. Ghost 3.583 s", "race: 1. Skier 3.583 s"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TST::TempDir home;
        const std::string file = home.Path() + "/forged.replay";
        ForgeGhost(file, 240, row.position);
        ::setenv("Brisk_SAMPLE_AUTORACE", "1", 1);
        ::setenv("Brisk_SAMPLE_TIMETRIAL", "1", 1);
        ::setenv("Brisk_SAMPLE_GHOST", file.c_str(), 1);
        const TST::CommandRun run = TST::RunHeadlessSample(ALPENA_DELIVERABLE_DIR, ALPENA_CLIENT_PATH,
                                                           ALPENA_LAUNCH_PASSPHRASE, "Alpena", home.Path());
        ::unsetenv("Brisk_SAMPLE_GHOST");
        EXPECT_EQ(TST::SampleTimeOut(run), "");
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("race: ghost loaded from " + file + ": Ski, Slope, 17 ms, \"steps 1 finish 001"),
                  std::string::npos)
            << run.output;
        std::vector<const char*> lines = row.ranking;
        lines.insert(lines.end(), {row.ghostLine, "race: done"});
        for (const char* line : lines)
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
        EXPECT_EQ(run.output.find("race: Ghost finished in 0.017 s"), std::string::npos) << run.output;
    }
}

} // namespace
