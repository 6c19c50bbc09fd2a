// The live match demo, run as a user runs it: every step's line in order,
// and a refused connection ending at the lobby.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ToolRun.h"

namespace {

TEST(MatchDemoTest, AMatchFromTheLobbyToTheExit)
{
    const TST::CommandRun run = TST::RunCommand(std::string(ARBOR_MATCH_DEMO) + " 2>/dev/null");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "lobby: connected\n"
                          "game created: 5\n"
                          "game started: MSd\n"
                          "start-load: received\n"
                          "clock: synchronized\n"
                          "match: started\n"
                          "actions: 3 sent, 3 echoed\n"
                          "keep-alives: answered\n"
                          "exit: sent\n");
}

TEST(MatchDemoTest, NothingListeningAndAWrongOption)
{
    const TST::CommandRun refused = TST::RunCommand(std::string(ARBOR_MATCH_DEMO) + " --refuse 2>/dev/null");
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_EQ(refused.output, "lobby: connect failed\n");

    // The usage line goes to standard error, nothing to standard output.
    const TST::CommandRun wrong = TST::RunCommand(std::string(ARBOR_MATCH_DEMO) + " --frames 2>&1 >/dev/null");
    EXPECT_EQ(wrong.status, 2) << wrong.output;
    EXPECT_NE(wrong.output.find("usage: arbor-match-demo [--refuse]\n"), std::string::npos) << wrong.output;
}

} // namespace
